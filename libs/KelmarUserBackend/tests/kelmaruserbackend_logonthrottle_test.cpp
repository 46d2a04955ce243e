#include <KelmarUserBackend_LogonThrottle.h>

#include <gtest/gtest.h>

#include <string>

namespace {

using KelmarUserBackend::LogonThrottle;
using Clock = LogonThrottle::Clock;
using std::chrono::minutes;
using std::chrono::seconds;

std::u16string Number(int i)
{
    const std::string text = "name" + std::to_string(i);
    return std::u16string(text.begin(), text.end());
}

struct ThrottleTest : ::testing::Test
{
    Clock::time_point now = Clock::time_point() + std::chrono::hours(1);
    LogonThrottle throttle{[this] { return now; }};

    void Fail(const char16_t* name, int times)
    {
        for (int i = 0; i < times; ++i)
            throttle.Failed(Textura::StringW(name));
    }
    bool Blocked(const char16_t* name) { return throttle.IsBlocked(Textura::StringW(name)); }
};

TEST_F(ThrottleTest, FiveFailuresBlockTheNameForFifteenMinutesAfterTheFifth)
{
    Fail(u"bob", 4);
    EXPECT_FALSE(Blocked(u"bob"));
    now += minutes(3);
    Fail(u"BOB", 1); // names compare ignoring case
    EXPECT_TRUE(Blocked(u"bob"));
    EXPECT_FALSE(Blocked(u"carol"));
    now += minutes(10);
    Fail(u"bob", 3); // refused checks do not lengthen the block
    now += minutes(5) - seconds(1);
    EXPECT_TRUE(Blocked(u"bob"));
    now += seconds(1);
    EXPECT_FALSE(Blocked(u"bob"));
    Fail(u"bob", 4); // counting starts afresh
    EXPECT_FALSE(Blocked(u"bob"));
}

TEST_F(ThrottleTest, FailuresOutsideTheWindowAndAfterASuccessDoNotCount)
{
    Fail(u"bob", 4);
    now += minutes(15);
    Fail(u"bob", 4);
    EXPECT_FALSE(Blocked(u"bob"));
    throttle.Succeeded(Textura::StringW(u"Bob"));
    Fail(u"bob", 4);
    EXPECT_FALSE(Blocked(u"bob"));
    Fail(u"bob", 1);
    EXPECT_TRUE(Blocked(u"bob"));
}

TEST_F(ThrottleTest, AtMost4096NamesAreTrackedTheOldestDroppedFirst)
{
    Fail(u"first", 4);
    for (int i = 0; i < 4095; ++i)
        throttle.Failed(Textura::StringW(Number(i).c_str()));
    EXPECT_EQ(throttle.TrackedNames(), 4096u);
    Fail(u"newcomer", 1);
    EXPECT_EQ(throttle.TrackedNames(), 4096u);
    Fail(u"first", 1); // its four earlier failures went with its entry
    EXPECT_FALSE(Blocked(u"first"));
}

} // namespace
