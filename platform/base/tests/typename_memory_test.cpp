/*
 * Checks readable type names, the system's memory figures and the LocalAlloc family. The figures
 * vary by machine, so they are only compared with zero and with each other.
 */
#include "platform/memory.h"
#include "platform/syserror.h"
#include "platform/typename.h"

#include <gtest/gtest.h>

#include <string>

namespace outer {
// A template inside a named namespace, so the expected name must show both the qualifier and the
// argument.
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
    // Text that cannot be demangled comes back unchanged.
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

TEST(Memory, LocalBlocksAreFixedAndFreedToNull)
{
    auto* zeroed = static_cast<unsigned char*>(platform::LocalAlloc(platform::LMEM_ZEROINIT, 64));
    ASSERT_NE(nullptr, zeroed);
    EXPECT_EQ(std::string(64, '\0'), std::string(reinterpret_cast<char*>(zeroed), 64));
    zeroed[63] = 1; // the handle is the memory itself
    EXPECT_EQ(nullptr, platform::LocalFree(zeroed));

    // A block of size 0 is still a real handle, distinct from failure, and has to be freed.
    void* empty = platform::LocalAlloc(platform::LMEM_FIXED, 0);
    EXPECT_NE(nullptr, empty);
    EXPECT_EQ(nullptr, platform::LocalFree(empty));
    EXPECT_EQ(nullptr, platform::LocalFree(nullptr));

    // Cleared so that the error below must come from the refused allocation.
    platform::SetLastError(0);
    EXPECT_EQ(nullptr, platform::LocalAlloc(0x0002, 8)); // movable blocks are not kept
    EXPECT_EQ(platform::err::InvalidParameter, platform::GetLastError());
}

} // namespace
