/*
 * Checks how long an iterator joined to a shared mutex lock keeps the mutex: while a copy is left,
 * not at all when empty, and not to be given up from another thread. Since the mutex can be taken
 * again by its own thread, the first two tests use Taker, whose second thread shows whether it is
 * really free.
 */
#include <Loomtrace_MTIterator.h>

#include <Holdwell_MultiThreading.h>
#include <vosk_Arrays.h>

#include <kelmar/testing/Raised.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <optional>
#include <string>
#include <thread>

namespace {

using Loomtrace::MTIteratorT_;
using Loomtrace::SharedThreadMutexLock;

// Whether another thread takes the mutex within `ms` milliseconds; a thread that did
// not is left waiting and gets it later (joined by `Taker`'s destructor).
class Taker
{
public:
    explicit Taker(Holdwell::ThreadMutex& mutex)
        : m_Thread([this, &mutex] {
              mutex.Acquire();
              m_bTaken = true;
              mutex.Release();
          })
    {}
    ~Taker() { m_Thread.join(); }
    bool TakenWithin(int ms)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        // Polls every 5 ms and returns early on success, so a long limit costs time just on
        // failure, while an expected false uses up the whole limit.
        while (!m_bTaken && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return m_bTaken;
    }

private:
    // Declared before m_Thread so that the flag is initialised before the thread that sets it
    // starts.
    std::atomic<bool> m_bTaken{false};
    std::thread m_Thread;
};

vosk::IteratorT_<int> Numbers(const vosk::ArrayT<int>& numbers)
{
    return vosk::IteratorT_<int>(vosk::ArrayIteratorT<int>(&numbers));
}

TEST(MTIterator, CopiesShareTheLockUntilTheLastIsGone)
{
    Holdwell::ThreadMutex mutex;
    vosk::ArrayT<int> numbers;
    numbers.Add(1);
    numbers.Add(2);
    std::optional<MTIteratorT_<int>> it;
    it.emplace(SharedThreadMutexLock::Create(&mutex, __FILE__, __LINE__), Numbers(numbers));
    vosk::IteratorT_<int> handle = it->AsIterator(); // a clone on the heap shares the lock
    EXPECT_EQ(1, *handle);
    Taker taker(mutex);
    EXPECT_FALSE(taker.TakenWithin(100));
    // The heap clone behind `handle` still shares the lock, so dropping the first iterator must
    // not free the mutex.
    it.reset();
    EXPECT_FALSE(taker.TakenWithin(100));
    handle.Next();
    EXPECT_EQ(2, handle.c_At());
    // Drops the last share. It also has to happen before `taker` is destroyed, because its join
    // waits until the other thread gets the mutex.
    handle = vosk::IteratorT_<int>();
    EXPECT_TRUE(taker.TakenWithin(5000));
}

TEST(MTIterator, AnEmptyIteratorHoldsNoLock)
{
    Holdwell::ThreadMutex mutex;
    MTIteratorT_<int> empty(SharedThreadMutexLock::Create(&mutex, __FILE__, __LINE__),
                            vosk::IteratorT_<int>());
    EXPECT_FALSE(empty.HoldsLock());
    EXPECT_TRUE(empty.AtEnd());
    Taker taker(mutex);
    EXPECT_TRUE(taker.TakenWithin(5000));
}

TEST(MTIterator, ReleaseOnAForeignThreadIsAnAssertion)
{
    Holdwell::ThreadMutex mutex;
    vosk::ArrayT<int> numbers;
    numbers.Add(7);
    MTIteratorT_<int> it(SharedThreadMutexLock::Create(&mutex, __FILE__, __LINE__), Numbers(numbers));
    // std::launch::async forces a separate thread; a deferred call would run inside get() on the
    // owning thread and raise nothing.
    const std::string raised = std::async(std::launch::async, [&] {
                                   return KelmarTest::RaisedText([&] { it.ReleaseLock(); });
                               }).get();
    EXPECT_EQ("lock released on its own thread", KelmarTest::AssertedCondition(raised));
    EXPECT_TRUE(it.AtEnd());
    // The mutex stayed with this thread, which gives it back itself.
    EXPECT_EQ(1, mutex.GetLockCount());
    mutex.Release();
}

} // namespace
