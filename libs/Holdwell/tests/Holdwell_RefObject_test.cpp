#include "Holdwell_TestSupport.h"

#include "Holdwell_RefObject.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace Shapes {
// A class of its own namespace, to see the readable name.
class Circle : public Holdwell::RefObject
{};
} // namespace Shapes

namespace {

using namespace Holdwell;

// Records its hook calls; DoBeforeRelease_ does what the test asks of it.
class Hooked : public RefObject
{
public:
    enum class HookEnum
    {
        Nothing,
        TakeAndDrop, // adds a reference and drops it again
        Keep,        // adds a reference and keeps it
    };

    Hooked(HookEnum hook, int& destroyed, int& hookCalls)
        : hookCalls(hookCalls), m_hook(hook), m_destroyed(destroyed)
    {
        CallBeforeRelease_();
    }
    ~Hooked() override { ++m_destroyed; }

    void DoBeforeRelease_() override
    {
        ++hookCalls;
        if (m_hook == HookEnum::TakeAndDrop) {
            AddRef_();
            Release_(); // nested: only counts
        } else if (m_hook == HookEnum::Keep && !m_kept) {
            m_kept = true;
            AddRef_();
        }
    }

    int& hookCalls;

private:
    HookEnum m_hook;
    bool m_kept = false;
    int& m_destroyed;
};

TEST(RefObject, ReleaseRunsTheHookBeforeEveryOutermostRelease)
{
    struct Case
    {
        Hooked::HookEnum hook;
        int result;    // of the release from 1
        int destroyed; // afterwards
    } cases[] = {
        {Hooked::HookEnum::Nothing, 0, 1},
        {Hooked::HookEnum::TakeAndDrop, 0, 1}, // destroyed exactly once
        {Hooked::HookEnum::Keep, 1, 0},        // survives on the kept reference
    };
    for (const auto& c : cases) {
        int destroyed = 0, hookCalls = 0;
        auto* object = new Hooked(c.hook, destroyed, hookCalls);
        EXPECT_EQ(c.result, object->Release_());
        EXPECT_EQ(1, hookCalls);
        EXPECT_EQ(c.destroyed, destroyed);
        if (c.destroyed == 0) {
            // The release depth is back at 0: the next release is outermost again.
            EXPECT_EQ(0, object->Release_());
            EXPECT_EQ(2, hookCalls);
            EXPECT_EQ(1, destroyed);
        }
    }
}

// Takes and drops a reference in its destructor, as cleanup code may.
class CountsWhileDying : public Hooked
{
public:
    using Hooked::Hooked;
    ~CountsWhileDying() override
    {
        AddRef_();
        EXPECT_EQ(0xFFFF, Release_());
    }
};

TEST(RefObject, ReferencesTakenByTheDestructorNeitherRunTheHookNorDestroyAgain)
{
    int destroyed = 0, hookCalls = 0;
    auto* object = new CountsWhileDying(Hooked::HookEnum::Nothing, destroyed, hookCalls);
    EXPECT_EQ(2, object->AddRef_());
    EXPECT_EQ(1, object->Release_());
    EXPECT_EQ(0, object->Release_());
    EXPECT_EQ(2, hookCalls); // one per outermost release, none from the destructor
    EXPECT_EQ(1, destroyed);
}

// Overrides the hook without asking for it: its releases never call it.
class Unasked : public RefObject
{
public:
    explicit Unasked(int& hookCalls) : m_hookCalls(hookCalls) {}
    void DoBeforeRelease_() override { ++m_hookCalls; }

private:
    int& m_hookCalls;
};

TEST(RefObject, AnObjectThatDidNotAskForTheHookReleasesWithoutIt)
{
    int hookCalls = 0;
    auto* object = new Unasked(hookCalls);
    EXPECT_EQ(2, object->AddRef_());
    EXPECT_EQ(1, object->Release_());
    EXPECT_EQ(0, object->Release_());
    EXPECT_EQ(0, hookCalls);
}

// Counts its destructions; no hook.
class Counted : public RefObject
{
public:
    explicit Counted(std::atomic<int>& destroyed) : m_destroyed(destroyed) {}
    ~Counted() override { m_destroyed.fetch_add(1); }

private:
    std::atomic<int>& m_destroyed;
};

// Threads copy and drop pointers to one object while the creator drops its own, so
// that the last release races new references taken from the others: the object goes
// exactly once, after every thread has let it go.
TEST(RefObject, ConcurrencyTheLastReleaseRacingNewReferencesDestroysOnce)
{
    for (int round = 0; round < 20; ++round) {
        std::atomic<int> destroyed{0};
        std::atomic<bool> go{false};
        AutoPtr<Counted> creator(new Counted(destroyed));
        std::vector<std::thread> threads;
        for (int t = 0; t < 8; ++t) {
            threads.emplace_back([held = creator, &go]() mutable {
                while (!go.load())
                    std::this_thread::yield();
                for (int i = 0; i < 2000; ++i) {
                    AutoPtr<Counted> copy = held;
                    AutoPtr<Counted> again(copy);
                    copy.Reset();
                }
                held.Reset();
            });
        }
        go.store(true);
        creator.Reset();
        for (auto& thread : threads)
            thread.join();
        EXPECT_EQ(1, destroyed.load()) << "round " << round;
    }
}

TEST(RefObject, BaseOperationsAndClassNames)
{
    int destroyed = 0, hookCalls = 0;
    auto* object = new Hooked(Hooked::HookEnum::Nothing, destroyed, hookCalls);
    RefObjectBase* base = object;
    EXPECT_EQ(1, base->GetRefCount_());
    EXPECT_FALSE(base->IsThreadSafe());
    EXPECT_EQ(0, base->GetPointerCount_());
    EXPECT_EQ(nullptr, GetClassName_(nullptr));
    const RefObjectBase* circle = new Shapes::Circle;
    EXPECT_STREQ("Shapes::Circle", GetClassName_(circle));
    EXPECT_EQ(GetClassName_(circle), GetClassName_(circle)); // made once per class
    const_cast<RefObjectBase*>(circle)->Release_();
    base->Release_();
    EXPECT_EQ(1, destroyed);
}

// A class that declares its own abstract operations beside the protocol, completed
// by AutoObject with RefObject's implementation.
class IShape : public virtual RefObjectBase
{
public:
    virtual int Corners() const = 0;

protected:
    ~IShape() = default;
};

class Square : public IShape
{
public:
    explicit Square(std::vector<std::string>* log) : m_log(log) {}
    int Corners() const override { return 4; }
    ~Square() { m_log->push_back("~Square"); }

private:
    std::vector<std::string>* m_log;
};

TEST(AutoObject, CompletesAnAbstractClassIntoACountedObject)
{
    std::vector<std::string> log;
    AutoPtr<AutoObject<Square>> square(new AutoObject<Square>(&log));
    IShape* shape = square.Get();
    EXPECT_EQ(4, shape->Corners());
    EXPECT_EQ(2, shape->AddRef_()); // reaches RefObject's implementation
    EXPECT_EQ(1, shape->Release_());
    EXPECT_STREQ("Holdwell::AutoObject<(anonymous namespace)::Square, Holdwell::RefObject>",
                 GetClassName_(shape));
    square.Reset();
    EXPECT_EQ(std::vector<std::string>{"~Square"}, log);

    auto* circle = new AutoObjectBase<Shapes::Circle>();
    AutoPtr<RefObject> self = circle->Self_(); // attaches with a new reference
    EXPECT_EQ(2, circle->GetRefCount_());
    circle->Release_();
}

} // namespace
