#include "platform/memory.h"
#include "platform/typename.h"

#include <gtest/gtest.h>

namespace outer {
template <class T>
struct Holder
{};
struct Item
{};
} // namespace outer

namespace {

TEST(TypeName, IsDemangled)
{
    EXPECT_EQ("outer::Holder<outer::Item>", platform::TypeName<outer::Holder<outer::Item>>());
    EXPECT_EQ("int", platform::TypeName(typeid(int)));
    EXPECT_EQ("not a mangled name", platform::DemangleTypeName("not a mangled name"));
}

TEST(Memory, FiguresAreConsistent)
{
    platform::MemoryStatus m = platform::GetMemoryStatus();
    EXPECT_GT(m.totalPhysical, 0u);
    EXPECT_GT(m.availablePhysical, 0u);
    EXPECT_LE(m.availablePhysical, m.totalPhysical);
    EXPECT_GT(m.totalVirtual, m.availableVirtual);
    EXPECT_GT(m.availableVirtual, 0u);
}

} // namespace
