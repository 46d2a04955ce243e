/*
 * Drives the logon throttle through simulated time, so rules measured in minutes are checked
 * without waiting. The fixture hands the throttle its clock and its sleep: a test moves `now`
 * forward by hand, and requested pauses are collected in `slept` instead of being waited for.
 * Failures are kept per pair of name and address, which decides refusal, and per name, which
 * decides the delay. The last two tests fill the table to its 4,096 pairs.
 */
#include <KelmarUserBackend_LogonThrottle.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using KelmarUserBackend::LogonThrottle;
using Clock = LogonThrottle::Clock;
using std::chrono::milliseconds;
using std::chrono::minutes;
using std::chrono::seconds;

Textura::StringW W(const std::string& text)
{
    // Each byte becomes one UTF-16 unit, so only ASCII text comes out right.
    const std::u16string wide(text.begin(), text.end());
    return Textura::StringW(wide.c_str());
}

std::string Number(int i)
{
    return "name" + std::to_string(i);
}

struct ThrottleTest : ::testing::Test
{
    Clock::time_point now = Clock::time_point() + std::chrono::hours(1);
    std::vector<Clock::duration> slept;
    // Both lambdas go through the fixture, so moving `now` shifts the throttle's time at once.
    LogonThrottle throttle{[this] { return now; }, [this](Clock::duration d) { slept.push_back(d); }};

    void Fail(const std::string& name, int times, const std::string& from = "10.0.0.1")
    {
        for (int i = 0; i < times; ++i)
            throttle.Failed(W(name), W(from));
    }
    bool Blocked(const std::string& name, const std::string& from = "10.0.0.1")
    {
        return throttle.IsBlocked(W(name), W(from));
    }
};

// The fifth failure comes at minute 3, so the block runs to minute 18: it holds at 17:59 and is
// over at 18:00 exactly.
TEST_F(ThrottleTest, FiveFailuresFromOneAddressBlockThatNameThereForFifteenMinutesAfterTheFifth)
{
    Fail("bob", 4);
    EXPECT_FALSE(Blocked("bob"));
    now += minutes(3);
    Fail("BOB", 1); // names compare ignoring case
    EXPECT_TRUE(Blocked("bob"));
    EXPECT_FALSE(Blocked("carol"));
    EXPECT_FALSE(Blocked("bob", "10.0.0.2")) << "the right password from elsewhere still logs on";
    EXPECT_FALSE(Blocked("bob", "")) << "nor from the store's own machine";
    now += minutes(10);
    Fail("bob", 3); // refused checks do not lengthen the block
    now += minutes(5) - seconds(1);
    EXPECT_TRUE(Blocked("bob"));
    now += seconds(1);
    EXPECT_FALSE(Blocked("bob"));
    // Had the three failures at minute 13 been kept, these four would make seven and block again.
    Fail("bob", 4); // counting starts afresh
    EXPECT_FALSE(Blocked("bob"));
}

TEST_F(ThrottleTest, FailuresOutsideTheWindowAndAfterASuccessOfThePairDoNotCount)
{
    Fail("bob", 4);
    // A failure exactly fifteen minutes old no longer counts, so the next four stand alone.
    now += minutes(15);
    Fail("bob", 4);
    EXPECT_FALSE(Blocked("bob"));
    throttle.Succeeded(W("Bob"), W("10.0.0.2")); // another pair's success resets nothing here
    Fail("bob", 1);
    EXPECT_TRUE(Blocked("bob"));
    now += minutes(15);
    Fail("bob", 4);
    throttle.Succeeded(W("Bob"), W("10.0.0.1"));
    Fail("bob", 4);
    EXPECT_FALSE(Blocked("bob"));
}

// A name's failures from all addresses together slow every check of it, growing with
// each failure up to a bound; nothing is refused for them.
TEST_F(ThrottleTest, TheFailuresOfANameFromAllAddressesSlowItsChecksUpToFourSeconds)
{
    const struct
    {
        int failures;
        Clock::duration delay;
    } cases[] = {
        {4, Clock::duration::zero()},
        {5, milliseconds(250)},
        {6, milliseconds(500)},
        {7, seconds(1)},
        {8, seconds(2)},
        {9, seconds(4)},
        {40, seconds(4)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.failures);
        // A new throttle per row keeps counts from adding up, but `slept` is shared and has to be
        // cleared before each pause.
        LogonThrottle fresh{[this] { return now; }, [this](Clock::duration d) { slept.push_back(d); }};
        for (int i = 0; i < c.failures; ++i)
            fresh.Failed(W("admin"), W("10.1.0." + std::to_string(i % 4 + 1)));
        // The delay doubles from the fifth failure on: the ninth gives 250 ms * 16 = 4 s, the
        // bound.
        EXPECT_EQ(fresh.Delay(W("ADMIN")), c.delay);
        EXPECT_EQ(fresh.Delay(W("carol")), Clock::duration::zero());
        EXPECT_FALSE(fresh.IsBlocked(W("admin"), W("10.9.9.9")));
        slept.clear();
        fresh.Pause(W("admin"));
        // A zero delay must not call the sleep at all.
        EXPECT_EQ(slept, c.delay == Clock::duration::zero() ? std::vector<Clock::duration>()
                                                            : std::vector<Clock::duration>{c.delay});
    }
    Fail("admin", 6, "10.1.0.1");
    now += minutes(15);
    EXPECT_EQ(throttle.Delay(W("admin")), Clock::duration::zero()) << "the window has passed";
}

TEST_F(ThrottleTest, AFullTableLetsGoOfTheOldestPairThatRefusesNothingAndNeverOfARefusingOne)
{
    Fail("admin", 5);
    Fail("first", 4);
    // With admin and first, 4,098 pairs compete for 4,096 places: first goes, then name0, while
    // admin is passed over because it refuses.
    for (int i = 0; i < 4096; ++i)
        throttle.Failed(W(Number(i)), W("10.0.0.1"));
    EXPECT_EQ(throttle.TrackedPairs(), 4096u);
    EXPECT_EQ(throttle.TrackedNames(), 4096u);
    EXPECT_TRUE(Blocked("admin")) << "4,096 other names do not free a refusing pair";
    Fail("first", 1); // its four earlier failures went with its entry
    EXPECT_FALSE(Blocked("first"));
    EXPECT_EQ(throttle.TrackedPairs(), 4096u);
}

TEST_F(ThrottleTest, WhenEveryPairRefusesTheFailureOfAnotherIsAnsweredAsRefused)
{
    for (int i = 0; i < 4096; ++i)
        Fail(Number(i), 5);
    EXPECT_EQ(throttle.TrackedPairs(), 4096u);
    // True means refused, although this pair has failed just once.
    EXPECT_TRUE(throttle.Failed(W("newcomer"), W("10.0.0.1")));
    EXPECT_FALSE(Blocked("newcomer")) << "a check of the pair is made, its failure is not kept";
    EXPECT_TRUE(Blocked(Number(0)));
    EXPECT_EQ(throttle.TrackedPairs(), 4096u);
    now += minutes(15); // the blocks end: entries can be let go again
    EXPECT_FALSE(throttle.Failed(W("newcomer"), W("10.0.0.1")));
    EXPECT_FALSE(Blocked(Number(0)));
}

} // namespace
