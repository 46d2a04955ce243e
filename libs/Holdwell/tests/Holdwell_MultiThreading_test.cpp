/*
 * Checks the mutex that can be switched off, its scoped lock and the no-op FakeMutex, mostly
 * through GetLockCount. Tests that need a second thread join it before they end, and some use
 * atomics to see how far it got. In them a wrong lock state shows as a hang or a wrong value.
 * Expected error texts contain a file name and a line number and must match exactly.
 */
#include "Holdwell_TestSupport.h"

#include "Holdwell_MultiThreading.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <stdexcept>
#include <string>
#include <thread>

namespace {

using namespace Holdwell;

TEST(ThreadMutex, DisabledItDoesNothing)
{
    // Three acquisitions against one release do not matter here: a disabled mutex counts neither,
    // so the count is 0 and not 2.
    ThreadMutex mutex(false);
    for (int i = 0; i < 3; ++i)
        mutex.Acquire();
    mutex.Release();
    EXPECT_EQ(0, mutex.GetLockCount());
    EXPECT_FALSE(mutex.IsEnabled());
}

TEST(ThreadMutex, ConcurrencyIsRecursiveAndCountsNestedAcquisitions)
{
    // Declared volatile, so the calls below compile only while Acquire, Release and GetLockCount
    // accept a volatile object.
    volatile ThreadMutex mutex(true);
    mutex.Acquire();
    mutex.Acquire();
    EXPECT_EQ(2, mutex.GetLockCount());
    std::atomic<bool> acquired{false};
    std::thread other([&] {
        mutex.Acquire(); // waits until both acquisitions are released
        acquired = true;
        EXPECT_EQ(1, mutex.GetLockCount());
        mutex.Release();
    });
    mutex.Release();
    // Gives the other thread time to get in wrongly after one of two releases. A slow thread can
    // hide such an error but cannot make a correct mutex fail.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(acquired.load());
    mutex.Release();
    other.join();
    EXPECT_TRUE(acquired.load());
    EXPECT_EQ(0, mutex.GetLockCount());
}

TEST(ThreadMutex, EnablingTwiceKeepsOneLockAndSwapMovesIt)
{
    ThreadMutex first(false);
    first.SetEnabled(true);
    first.Acquire();
    first.SetEnabled(true); // no change: the acquisition survives
    EXPECT_EQ(1, first.GetLockCount());

    ThreadMutex second(false);
    first.Swap(second);
    EXPECT_FALSE(first.IsEnabled());
    EXPECT_EQ(0, first.GetLockCount());
    EXPECT_TRUE(second.IsEnabled());
    EXPECT_EQ(1, second.GetLockCount());
    // The acquisition made through first now belongs to second, so it is released there.
    second.Release();
}

// The locks stay where they are: a swap must leave each lock held exactly as often
// as its new count says, or the other thread below would wait for ever.
TEST(ThreadMutex, ConcurrencySwapOfTwoHeldMutexesExchangesTheirAcquisitions)
{
    ThreadMutex first(true);
    ThreadMutex second(true);
    first.Acquire();
    first.Acquire();
    second.Acquire();
    first.Swap(second);
    EXPECT_EQ(1, first.GetLockCount());
    EXPECT_EQ(2, second.GetLockCount());
    first.Release();
    second.Release();
    second.Release();
    // A new thread is needed: the mutex is recursive, so this thread could acquire a lock it still
    // holds and notice nothing.
    std::thread other([&] {
        first.Acquire();
        second.Acquire();
        EXPECT_EQ(1, first.GetLockCount());
        EXPECT_EQ(1, second.GetLockCount());
        second.Release();
        first.Release();
    });
    other.join();

    ThreadMutex disabled(false);
    disabled.Swap(first); // an enabled, free mutex moves over; the disabled one has none held
    EXPECT_TRUE(disabled.IsEnabled());
    EXPECT_FALSE(first.IsEnabled());
    EXPECT_EQ(0, disabled.GetLockCount());
}

TEST(ThreadMutex, ReleasingAMutexNobodyHoldsRaises)
{
    ThreadMutex mutex(true);
    const std::string expected = HoldwellTest::AssertionText("m_pImpl != 0", "holdwell_multithreading", 70);
    EXPECT_EQ(expected, HoldwellTest::RaisedText([&] { mutex.Release(); }));
    mutex.Acquire();
    mutex.Release();
    // Acquiring and releasing once brings back the unheld state, and the refused release does not
    // push the count below 0.
    EXPECT_EQ(expected, HoldwellTest::RaisedText([&] { mutex.Release(); }));
    EXPECT_EQ(0, mutex.GetLockCount());
}

TEST(ThreadMutex, DestroyingReleasesTheOwnAcquisitions)
{
    auto* mutex = new ThreadMutex(true);
    mutex->Acquire();
    mutex->Acquire();
    delete mutex; // still held twice by this thread: released, then destroyed

    ThreadMutex disabling(true);
    disabling.Acquire();
    disabling.SetEnabled(false);
    EXPECT_EQ(0, disabling.GetLockCount());
}

TEST(ThreadMutex, ConcurrencyDestroyingWaitsForALockAnotherThreadHolds)
{
    auto* mutex = new ThreadMutex(true);
    std::atomic<bool> held{false};
    std::atomic<bool> released{false};
    std::thread holder([&] {
        mutex->Acquire();
        held = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        // Set before Release, so a delete that waits for the lock finds it true.
        released = true;
        mutex->Release();
    });
    // The delete must start while the lock is held, or the test would show nothing about waiting.
    while (!held.load())
        std::this_thread::yield();
    delete mutex; // must neither unlock the holder's lock nor free it under the holder
    EXPECT_TRUE(released.load());
    holder.join();
}

TEST(ThreadMutexLock, HoldsForTheScopeOnEveryPath)
{
    ThreadMutex mutex(true);
    try {
        ThreadMutexLock lock(&mutex, __FILE__, __LINE__);
        EXPECT_EQ(1, mutex.GetLockCount());
        throw std::runtime_error("leave");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(0, mutex.GetLockCount());

    EXPECT_EQ(HoldwellTest::AssertionText("m_pMutex != NULL", "Holdwell_MultiThreading", 83),
              HoldwellTest::RaisedText([] { ThreadMutexLock lock(nullptr, __FILE__, __LINE__); }));

    // FakeMutex keeps the enabled flag but locks nothing: the count stays 0 under a lock, while
    // Swap still exchanges the flag.
    FakeMutex fake(true);
    FakeMutex other(false);
    FakeMutexLock fakeLock(fake, __FILE__, __LINE__);
    EXPECT_EQ(0, fake.GetLockCount());
    fake.Swap(other);
    EXPECT_FALSE(fake.IsEnabled());
    EXPECT_TRUE(other.IsEnabled());
}

TEST(IGetThreadMutex, CarriesTheIdOtherModulesAskFor)
{
    const GUID& id = uuidT<IGetThreadMutex>::uuid();
    const GUID expected = {0xB0963064, 0x51DB, 0x4F12, {0x97, 0xD1, 0xBE, 0xF7, 0x0B, 0x75, 0x38, 0x20}};
    EXPECT_EQ(0, std::memcmp(&expected, &id, sizeof(GUID)));
}

} // namespace
