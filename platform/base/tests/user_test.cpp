#include "platform/user.h"

#include "platform/codepage.h"
#include "platform/syserror.h"

#include <gtest/gtest.h>

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace {

using namespace platform;

// What the system itself says about the effective user.
std::u16string SystemLoginName()
{
    if (const passwd* entry = ::getpwuid(::geteuid()); entry && entry->pw_name)
        return FromUtf8(entry->pw_name);
    const char* user = std::getenv("USER");
    return user ? FromUtf8(user) : std::u16string();
}

TEST(UserName, IsTheEffectiveUsersLoginName)
{
    const std::u16string expected = SystemLoginName();
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(expected, UserName());
}

TEST(UserName, AsksForTheLengthFirstThenFillsTheBuffer)
{
    const std::u16string expected = SystemLoginName();
    const auto needed = static_cast<std::uint32_t>(expected.size() + 1);

    std::uint32_t size = 0;
    SetLastError(0);
    EXPECT_FALSE(GetUserNameW(nullptr, &size));
    EXPECT_EQ(err::InsufficientBuffer, GetLastError());
    EXPECT_EQ(needed, size);

    std::u16string room(needed, u'#');
    size = needed - 1; // one unit short: the terminator does not fit
    EXPECT_FALSE(GetUserNameW(room.data(), &size));
    EXPECT_EQ(needed, size);
    EXPECT_EQ(std::u16string(needed, u'#'), room);

    size = needed;
    ASSERT_TRUE(GetUserNameW(room.data(), &size));
    EXPECT_EQ(needed, size);
    EXPECT_EQ(expected, std::u16string(room.c_str()));

    SetLastError(0);
    EXPECT_FALSE(GetUserNameW(room.data(), nullptr));
    EXPECT_EQ(err::InvalidParameter, GetLastError());
}

} // namespace
