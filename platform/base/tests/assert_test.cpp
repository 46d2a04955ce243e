#include "platform/assert.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace {

struct Raised
{
    std::string text;
};

[[noreturn]] void Handler(const char* condition, const char* file, int line)
{
    throw Raised{std::string(condition) + "@" + file + ":" + std::to_string(line)};
}

TEST(Assert, DefaultHandlerThrowsTheAssertionText)
{
    try {
        platform::AssertFailed("a > b", "unit", 12);
        FAIL();
    } catch (const std::logic_error& e) {
        EXPECT_STREQ("ASSERTION FAILED:\r\n\r\na > b\r\n\r\nFILE=unit\r\nLINE=12", e.what());
    }
}

TEST(Assert, AnInstalledHandlerReceivesTheFailureAndCanBeRemoved)
{
    EXPECT_EQ(nullptr, platform::SetAssertHandler(&Handler));
    try {
        PLATFORM_ASSERT(1 == 2, "unit");
        FAIL();
    } catch (const Raised& r) {
        EXPECT_EQ(0u, r.text.find("1 == 2@unit:"));
    }
    EXPECT_EQ(&Handler, platform::SetAssertHandler(nullptr));
    EXPECT_THROW(platform::AssertFailed("x", "y", 1), std::logic_error);
}

} // namespace
