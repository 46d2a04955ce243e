/*
 * Checks the reference counting of MTRefObject: the counts returned, destruction at zero,
 * contention between threads and the optional release hook. The helper classes report through
 * references to the test's locals, because the object is gone by the time the last results are
 * read.
 */
#include <Loomer_MTRefObject.h>

#include <gtest/gtest.h>

#include <atomic>
#include <barrier>
#include <thread>
#include <vector>

namespace {

class Counted : public Loomer::MTRefObject
{
public:
    Counted(bool threadSafe, std::atomic<int>& destroyed) : MTRefObject(threadSafe), m_Destroyed(destroyed) {}
    ~Counted() override { ++m_Destroyed; }

private:
    std::atomic<int>& m_Destroyed;
};

TEST(MTRefObject, CountsAlikeWhetherThreadSafeOrNot)
{
    for (bool threadSafe : {true, false}) {
        std::atomic<int> destroyed{0};
        auto* object = new Counted(threadSafe, destroyed);
        EXPECT_EQ(threadSafe, object->IsThreadSafe());
        EXPECT_EQ(1, object->GetRefCount_());
        EXPECT_EQ(2, object->AddRef_());
        EXPECT_EQ(1, object->Release_());
        EXPECT_EQ(0, object->GetPointerCount_());
        EXPECT_EQ(0, destroyed);
        EXPECT_EQ(0, object->Release_());
        EXPECT_EQ(1, destroyed);
    }
}

TEST(MTRefObject, SelfAddsAReference)
{
    std::atomic<int> destroyed{0};
    Loomer::MTRefObjectPtr owner;
    // Attach with false takes over the reference the object was created with, so the count stays 1
    // and the two Self_ calls raise it to 2 and 3.
    owner.Attach(new Counted(true, destroyed), false);
    {
        Loomer::MTRefObjectPtr self = owner->Self_();
        EXPECT_EQ(2, owner->GetRefCount_());
        const Loomer::MTRefObject& constant = *owner;
        Loomer::MTRefObjectPtrC selfC = constant.Self_();
        EXPECT_EQ(3, owner->GetRefCount_());
    }
    EXPECT_EQ(1, owner->GetRefCount_());
    owner = Loomer::MTRefObjectPtr();
    EXPECT_EQ(1, destroyed);
}

TEST(MTRefObject, EightThreadsContendingDestroyItExactlyOnce)
{
    for (int round = 0; round < 20; ++round) {
        std::atomic<int> destroyed{0};
        auto* object = new Counted(true, destroyed);
        constexpr int kThreads = 8;
        // Starts at 1 because creation already gave one reference: 1 + 7 makes 8, one for each
        // thread.
        for (int i = 1; i < kThreads; ++i)
            object->AddRef_(); // one reference per thread
        // Holds the threads back until all eight have arrived, so that their loops overlap instead
        // of running one after another.
        std::barrier start(kThreads);
        std::vector<std::thread> threads;
        for (int i = 0; i < kThreads; ++i) {
            threads.emplace_back([&] {
                start.arrive_and_wait();
                for (int n = 0; n < 2000; ++n) {
                    // The thread's own reference keeps the count above zero through these pairs,
                    // so only the final releases can destroy the object.
                    object->AddRef_();
                    object->Release_();
                }
                object->Release_(); // the last one destroys it
            });
        }
        for (std::thread& t : threads)
            t.join();
        EXPECT_EQ(1, destroyed);
    }
}

// Counts the calls of its release hook, which it asks for or not.
class Hooked : public Loomer::MTRefObject
{
public:
    Hooked(bool asks, int& calls, int& countSeen) : MTRefObject(false), m_calls(calls), m_countSeen(countSeen)
    {
        // The hook is asked for per object; merely overriding DoBeforeRelease_ is not enough, as
        // the round with asks false checks.
        if (asks)
            CallBeforeRelease_();
    }
    void DoBeforeRelease_() override
    {
        ++m_calls;
        m_countSeen = GetRefCount_();
    }

private:
    int& m_calls;
    int& m_countSeen;
};

TEST(MTRefObject, RunsTheReleaseHookBeforeEveryReleaseOnlyWhereAskedFor)
{
    for (bool asks : {true, false}) {
        SCOPED_TRACE(asks);
        int calls = 0, countSeen = 0;
        auto* object = new Hooked(asks, calls, countSeen);
        object->AddRef_();
        object->Release_();
        EXPECT_EQ(asks ? 1 : 0, calls);
        // AddRef_ made the count 2, and the hook sees it undiminished; at the last release it sees
        // 1, so the object is still intact then.
        EXPECT_EQ(asks ? 2 : 0, countSeen); // before the count drops
        object->Release_();
        EXPECT_EQ(asks ? 2 : 0, calls);
        EXPECT_EQ(asks ? 1 : 0, countSeen);
    }
}

TEST(ThreadSafeRefObject, IsAlwaysThreadSafe)
{
    auto* object = new Loomer::ThreadSafeRefObject;
    EXPECT_TRUE(object->IsThreadSafe());
    Loomer::ThreadSafeRefObjectPtr self = object->Self_();
    EXPECT_EQ(2, object->GetRefCount_());
    // Gives back the reference from creation; self holds the last one and destroys the object when
    // the test ends.
    object->Release_();
}

} // namespace
