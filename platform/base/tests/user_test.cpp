/*
 * Checks the user name and folder functions against what the system and the environment report, so
 * no login name is hard-coded. The name tests compute their expectation separately, from the
 * password database or USER. The folder test walks a table of environments, setting HOME and
 * XDG_DATA_HOME through a scope object that puts both back before the next row.
 */
#include "platform/user.h"

#include "platform/codepage.h"
#include "platform/syserror.h"

#include <gtest/gtest.h>

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace platform;

// What the system itself says about the effective user.
std::u16string SystemLoginName()
{
    if (const passwd* entry = ::getpwuid(::geteuid()); entry && entry->pw_name)
        return FromUtf8(entry->pw_name);
    // Reached when the effective user has no password entry; with USER unset too the result is
    // empty, which the first test rejects.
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
    // Counted in UTF-16 units with the terminator: a login name "anna" needs 5.
    const auto needed = static_cast<std::uint32_t>(expected.size() + 1);

    std::uint32_t size = 0;
    SetLastError(0);
    EXPECT_FALSE(GetUserNameW(nullptr, &size));
    EXPECT_EQ(err::InsufficientBuffer, GetLastError());
    EXPECT_EQ(needed, size);

    // The filler shows whether the failing call wrote anything: every unit must still be '#'
    // afterwards.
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

// Sets or clears environment variables for a scope.
class Environment
{
public:
    ~Environment()
    {
        // Newest first, so a name set twice ends with the value it had before the first Set.
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it)
            it->second ? (void)::setenv(it->first.c_str(), it->second->c_str(), 1)
                       : (void)::unsetenv(it->first.c_str());
    }
    void Set(const char* name, const char* value)
    {
        const char* before = std::getenv(name);
        // Copied before setenv, which may invalidate the pointer getenv gave; nullopt keeps
        // "unset" apart from "set but empty".
        saved_.emplace_back(name, before ? std::optional<std::string>(before) : std::nullopt);
        value ? (void)::setenv(name, value, 1) : (void)::unsetenv(name);
    }

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST(UserFolders, ComeFromTheEnvironmentElseThePasswordDatabase)
{
    const passwd* entry = ::getpwuid(::getuid());
    ASSERT_NE(nullptr, entry);
    // Copied because a later getpwuid call may overwrite the entry.
    const std::string databaseHome = entry->pw_dir;
    struct Case
    {
        const char* home;
        const char* dataHome;
        std::string expectedHome;
        std::string expectedData;
    } cases[] = {
        {"/home/anna", nullptr, "/home/anna", "/home/anna/.local/share"},
        {"/home/anna", "/srv/daten", "/home/anna", "/srv/daten"},
        {"/home/anna", "relativ/daten", "/home/anna", "/home/anna/.local/share"}, // only absolute counts
        {"/home/anna", "", "/home/anna", "/home/anna/.local/share"},
        {"", nullptr, databaseHome, databaseHome + "/.local/share"},
        {nullptr, "/srv/daten", databaseHome, "/srv/daten"},
    };
    for (const Case& c : cases) {
        Environment environment;
        environment.Set("HOME", c.home);
        environment.Set("XDG_DATA_HOME", c.dataHome);
        EXPECT_EQ(c.expectedHome, HomeFolder()) << (c.home ? c.home : "(unset)");
        EXPECT_EQ(c.expectedData, UserDataFolder()) << (c.dataHome ? c.dataHome : "(unset)");
    }
}

} // namespace
