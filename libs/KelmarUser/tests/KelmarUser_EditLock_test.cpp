#include <KelmarUser_EditLock.h>

#include <kelmar/testing/Raised.h>
#include <kelmar/testing/Text.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

using KelmarUser::UserID;
using KelmarUser::UserServiceEditLock;

const char* const kLocked = "User service could not be locked, because it is already locked by user 'alice'";
const char* const kNotBob = "User service could not be unlocked, because it is not locked by user 'bob'";
const char* const kNotAlice = "User service could not be unlocked, because it is not locked by user 'alice'";

struct Step
{
    bool lock;
    const char16_t* caller;
    const char* error; // nullptr: accepted
};

struct Sequence
{
    const char* name;
    std::vector<Step> steps;
    const char16_t* holder; // after the last step
    int count;
};

TEST(EditLock, SequencesOfLocksAndUnlocks)
{
    const std::vector<Sequence> cases = {
        {"a second user cannot lock or unlock",
         {{true, u"alice", nullptr}, {true, u"bob", kLocked}, {false, u"bob", kNotBob}},
         u"alice",
         1},
        {"two locks need two unlocks",
         {{true, u"alice", nullptr},
          {true, u"alice", nullptr},
          {false, u"alice", nullptr},
          {true, u"bob", kLocked},
          {false, u"alice", nullptr},
          {true, u"bob", nullptr}},
         u"bob",
         1},
        {"an unlock at count 0 is refused and changes nothing",
         {{false, u"alice", kNotAlice},
          {false, u"",
           "User service could not be unlocked, because it is "
           "not locked by user ''"},
          {true, u"bob", nullptr}},
         u"bob",
         1},
        {"the lock compares ids exactly",
         {{true, u"alice", nullptr}, {true, u"Alice", kLocked}},
         u"alice",
         1},
        {"the empty id holds the lock against others",
         {{true, u"", nullptr},
          {true, u"alice",
           "User service could not be locked, because it is already "
           "locked by user ''"},
          {false, u"", nullptr},
          {true, u"alice", nullptr}},
         u"alice",
         1},
    };
    for (const Sequence& c : cases) {
        SCOPED_TRACE(c.name);
        UserServiceEditLock lock;
        for (const Step& step : c.steps) {
            const UserID caller(Textura::StringW(step.caller));
            const std::string error = KelmarTest::RaisedTextOr(
                [&] { step.lock ? lock.LockEdit(caller) : lock.UnLockEdit(caller); }, "");
            EXPECT_EQ(error, step.error ? step.error : "");
        }
        EXPECT_EQ(lock.GetHolder().Get(), Textura::StringW(c.holder));
        EXPECT_EQ(lock.GetCount(), c.count);
    }
}

// The lock names a session of a user: another session of the same user is another
// holder. A live holder keeps it; once its session has ended (it logged off without
// unlocking, or timed out) the next session that asks takes it. Whether the holder
// lives is asked only when another session wants the lock, and with the lock's mutex
// free: the test may ask the store, which another thread may be waiting on.
TEST(EditLock, ALockOfAnEndedSessionIsFreeAndOneOfALiveSessionHolds)
{
    std::set<std::u16string> live{u"S1", u"S2"};
    std::vector<std::u16string> asked;
    bool mutexFree = true;
    UserServiceEditLock* self = nullptr;
    UserServiceEditLock lock([&](const Textura::StringW& session) {
        asked.push_back(KelmarTest::Wide(session));
        mutexFree = mutexFree && std::async(std::launch::async, [&] {
                                     return self->GetCount();
                                 }).wait_for(std::chrono::seconds(5)) == std::future_status::ready;
        return live.count(KelmarTest::Wide(session)) != 0;
    });
    self = &lock;
    const UserID alice(Textura::StringW(u"alice"));
    const UserID bob(Textura::StringW(u"bob"));
    lock.LockEdit(alice, u"S1");
    lock.LockEdit(alice, u"S1");
    EXPECT_TRUE(asked.empty());
    EXPECT_EQ(KelmarTest::RaisedText([&] { lock.LockEdit(bob, u"S2"); }), kLocked);
    EXPECT_EQ(KelmarTest::RaisedText([&] { lock.LockEdit(alice, u"S3"); }), kLocked);
    EXPECT_EQ(KelmarTest::RaisedText([&] { lock.UnLockEdit(alice, u"S3"); }), kNotAlice);
    EXPECT_EQ(asked, (std::vector<std::u16string>{u"S1", u"S1"}));
    EXPECT_EQ(lock.GetCount(), 2);

    live.erase(u"S1");
    lock.LockEdit(bob, u"S2");
    EXPECT_EQ(lock.GetHolder().Get(), Textura::StringW(u"bob"));
    EXPECT_EQ(lock.GetCount(), 1);
    EXPECT_EQ(KelmarTest::RaisedText([&] { lock.UnLockEdit(alice, u"S1"); }), kNotAlice);
    lock.UnLockEdit(bob, u"S2");
    EXPECT_EQ(lock.GetCount(), 0);
    EXPECT_TRUE(mutexFree);
}

TEST(EditLock, ConcurrencyTwoThreadsNeverBothHoldIt)
{
    UserServiceEditLock lock;
    std::atomic<int> holders{0};
    std::atomic<bool> overlap{false};
    auto run = [&](const char16_t* name) {
        const UserID me{Textura::StringW(name)};
        for (int taken = 0; taken < 10000;) {
            try {
                lock.LockEdit(me);
            } catch (...) {
                std::this_thread::yield();
                continue;
            }
            if (holders.fetch_add(1) != 0)
                overlap = true;
            holders.fetch_sub(1);
            lock.UnLockEdit(me);
            ++taken;
        }
    };
    std::thread a(run, u"alice");
    std::thread b(run, u"bob");
    a.join();
    b.join();
    EXPECT_FALSE(overlap.load());
    EXPECT_EQ(lock.GetCount(), 0);
}

} // namespace
