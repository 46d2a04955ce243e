// The counting of RefObjects by their pointers: in place, through a pointer class
// that reaches RefObject at a fixed offset, or through the object's functions, through
// any other pointer class. Both must give the same counts, hook calls, notifications
// and destructions, in the same order.
#include "Holdwell_TestSupport.h"

#include "Holdwell_AutoPtr.h"
#include "Holdwell_RefObject.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

using namespace Holdwell;
using Log = std::vector<std::string>;

// Reached from a pointer of this class, a RefObject is counted through its functions.
class IProbe : public virtual RefObjectBase
{
public:
    virtual void Note(const std::string& what) = 0;

protected:
    ~IProbe() = default;
};

// A plain object: no hook, no override. Every kind below derives from it, so that a
// Probe pointer reaches each at the same fixed offset.
class Probe : public RefObject, public IProbe
{
public:
    Probe(std::string name, Log* log) : m_name(std::move(name)), m_log(log) {}
    ~Probe() override { Note("destroyed"); }
    void Note(const std::string& what) override { m_log->push_back(m_name + " " + what); }

private:
    std::string m_name;
    Log* m_log;
};

class HookedProbe : public Probe
{
public:
    HookedProbe(std::string name, Log* log) : Probe(std::move(name), log) { CallBeforeRelease_(); }
    void DoBeforeRelease_() override
    {
        Note("hook");
        AddRef_(); // a nested reference only counts
        Release_();
    }
};

// Overrides every counting function and notification, and says so.
class LoggedProbe : public Probe
{
public:
    LoggedProbe(std::string name, Log* log, bool hook = false) : Probe(std::move(name), log)
    {
        CallCountingOverrides_();
        if (hook)
            CallBeforeRelease_();
    }
    int AddRef_() override
    {
        Note("addref");
        return RefObject::AddRef_();
    }
    int Release_() override
    {
        Note("release");
        return RefObject::Release_();
    }
    void AttachedToPointer_(void*) override { Note("attach"); }
    void DetachedFromPointer_(void*) override { Note("detach"); }
    void DoBeforeRelease_() override { Note("hook"); }
};

// RefObject reached through AutoObject: the class itself knows only the protocol,
// which it reaches through a virtual base.
class Shape : public IProbe
{
public:
    Shape(std::string name, Log* log) : m_name(std::move(name)), m_log(log) {}
    ~Shape() { Note("destroyed"); }
    void Note(const std::string& what) override { m_log->push_back(m_name + " " + what); }

private:
    std::string m_name;
    Log* m_log;
};

class HookedBase : public RefObject
{
public:
    HookedBase() { CallBeforeRelease_(); }
    void DoBeforeRelease_() override { dynamic_cast<IProbe*>(this)->Note("hook"); }
};

using PlainShape = AutoObject<Shape>;
using HookedShape = AutoObject<Shape, HookedBase>;

// A class that overrides without saying so.
class Unsaid : public Probe
{
public:
    using Probe::Probe;
    int AddRef_() override
    {
        Note("addref");
        return RefObject::AddRef_();
    }
};

static_assert(Private::kPlainCounting<Probe> && Private::kPlainCounting<const Probe>);
static_assert(Private::kPlainCounting<HookedProbe> && Private::kPlainCounting<PlainShape>);
static_assert(Private::kPlainCounting<HookedShape> && Private::kPlainCounting<RefObject>);
static_assert(!Private::kPlainCounting<LoggedProbe> && !Private::kPlainCounting<Unsaid>);
static_assert(!Private::kPlainCounting<IProbe> && !Private::kPlainCounting<Shape>);
class Beneath : public virtual RefObject
{};
static_assert(!Private::kPlainCounting<Beneath>); // no fixed offset

// The steps every kind goes through, with pointers of class H: copies, assignments,
// moves, a replaced target, resets, a raw attach, the last release. The log gets
// the object's count after each step.
template <class H, class Make>
Log RunSteps(Make make)
{
    Log log;
    auto count = [&](const char* step, const auto& pointer) {
        const RefObjectBase* object = pointer.Get();
        log.push_back(std::string(step) + " " + std::to_string(object ? object->GetRefCount_() : -1));
    };
    {
        H a(make("a", &log));
        count("adopted", a);
        H b(a);
        count("copied", a);
        H c;
        c = b;
        count("assigned", a);
        H d(std::move(c));
        count("moved", a);
        b = d; // the same target: nothing happens
        count("same", a);
        H e(make("e", &log));
        e = a; // a's object gains its reference before e's own goes
        count("replaced", a);
        H f(make("f", &log));
        f = std::move(b); // f's object goes, b's reference passes to f
        count("move-replaced", a);
        d.Reset();
        count("reset", a);
        H g;
        g.Attach(a.Get(), true);
        count("attached", a);
        g.Attach(nullptr, false);
        e = nullptr;
        f.Reset();
        count("dropped", a);
    }
    log.push_back("end");
    return log;
}

TEST(PlainCounting, InPlaceAndThroughFunctionsGiveTheSameCountsCallsAndOrder)
{
    struct Case
    {
        const char* kind;
        std::function<Log()> inPlace, throughFunctions;
    } cases[] = {
        {"plain", [] { return RunSteps<AutoPtr<Probe>>([](auto n, Log* l) { return new Probe(n, l); }); },
         [] { return RunSteps<AutoPtr<IProbe>>([](auto n, Log* l) { return new Probe(n, l); }); }},
        {"hooked",
         [] { return RunSteps<AutoPtr<Probe>>([](auto n, Log* l) { return new HookedProbe(n, l); }); },
         [] { return RunSteps<AutoPtr<IProbe>>([](auto n, Log* l) { return new HookedProbe(n, l); }); }},
        {"overriding",
         [] { return RunSteps<AutoPtr<Probe>>([](auto n, Log* l) { return new LoggedProbe(n, l); }); },
         [] { return RunSteps<AutoPtr<IProbe>>([](auto n, Log* l) { return new LoggedProbe(n, l); }); }},
        {"overriding with hook",
         [] { return RunSteps<AutoPtr<Probe>>([](auto n, Log* l) { return new LoggedProbe(n, l, true); }); },
         [] {
             return RunSteps<AutoPtr<IProbe>>([](auto n, Log* l) { return new LoggedProbe(n, l, true); });
         }},
        {"const plain",
         [] { return RunSteps<AutoPtrC<Probe>>([](auto n, Log* l) { return new Probe(n, l); }); },
         [] { return RunSteps<AutoPtrC<IProbe>>([](auto n, Log* l) { return new Probe(n, l); }); }},
        {"completed",
         [] { return RunSteps<AutoPtr<PlainShape>>([](auto n, Log* l) { return new PlainShape(n, l); }); },
         [] { return RunSteps<AutoPtr<Shape>>([](auto n, Log* l) { return new PlainShape(n, l); }); }},
        {"completed with hook",
         [] { return RunSteps<AutoPtr<HookedShape>>([](auto n, Log* l) { return new HookedShape(n, l); }); },
         [] { return RunSteps<AutoPtr<Shape>>([](auto n, Log* l) { return new HookedShape(n, l); }); }},
    };
    for (const auto& c : cases) {
        const Log expected = c.throughFunctions();
        EXPECT_EQ(expected, c.inPlace()) << c.kind;
        EXPECT_EQ("end", expected.back()) << c.kind;
    }

    // The general routine's record for the overriding kind, as the protocol orders it.
    const Log overriding = cases[2].throughFunctions();
    const Log head(overriding.begin(), overriding.begin() + 9);
    EXPECT_EQ((Log{"a attach", "adopted 1", "a attach", "a addref", "copied 2", "a attach", "a addref",
                   "assigned 3", "a detach"}),
              head);
}

TEST(PlainCounting, TheHookRunsOnlyOnTheOutermostReleaseOfAnObjectThatAskedForIt)
{
    Log log;
    {
        AutoPtr<Probe> hooked(new HookedProbe("h", &log));
        AutoPtr<Probe> plain(new Probe("p", &log));
        AutoPtr<Probe> copy(hooked);
        copy = plain; // hooked's release: not the last, still outermost
        EXPECT_EQ(1, hooked->GetRefCount_());
        EXPECT_EQ(2, plain->GetRefCount_());
    }
    EXPECT_EQ((Log{"h hook", "p destroyed", "h hook", "h destroyed"}), log);
}

TEST(PlainCounting, AnObjectWhosePointerClassShowsOverridesIsMarkedWhenAdopted)
{
    Log log;
    AutoPtr<Unsaid> unsaid(new Unsaid("u", &log));
    {
        AutoPtr<Probe> base(unsaid); // reaches the override
    }
    EXPECT_EQ((Log{"u addref"}), log);
    EXPECT_EQ(1, unsaid->GetRefCount_());
}

#ifndef NDEBUG
TEST(PlainCounting, AnOverrideNotSaidIsAnAssertionInTheDebugBuild)
{
    Log log;
    Unsaid* unsaid = new Unsaid("u", &log);
    const std::string expected = HoldwellTest::AssertionText(
        "Object of class (anonymous namespace)::Unsaid overrides counting functions or notifications "
        "without calling CallCountingOverrides_ in its constructor.",
        "Holdwell_AutoPtr", 131);
    AutoPtr<Probe> pointer;
    EXPECT_EQ(expected, HoldwellTest::RaisedText([&] { pointer.Attach(unsaid, true); }));
    EXPECT_EQ(expected, HoldwellTest::RaisedText([&] { pointer.Attach(unsaid, false); }));
    EXPECT_TRUE(pointer.IsNull()); // the refused attaches changed nothing
    EXPECT_EQ(1, unsaid->GetRefCount_());
    EXPECT_TRUE(log.empty());
    unsaid->Release_();
    EXPECT_EQ((Log{"u destroyed"}), log);
}
#endif

// Counts the calls of its overrides, from any thread.
class CountedCalls : public Probe
{
public:
    CountedCalls(Log* log, std::atomic<int>& calls) : Probe("c", log), m_calls(calls)
    {
        CallCountingOverrides_();
    }
    int AddRef_() override
    {
        m_calls.fetch_add(1);
        return RefObject::AddRef_();
    }
    int Release_() override
    {
        m_calls.fetch_sub(1);
        return RefObject::Release_();
    }

private:
    std::atomic<int>& m_calls;
};

// Eight threads copy one shared pointer, then each its own, while the creator and the
// shared pointer let go: the last release races new references taken by the others.
// A plain object is counted in place; an overriding one has the in-place change
// undone beside the other threads' calls. Every object goes exactly once, and its
// overrides see every reference taken given back (the creator's came with the object).
TEST(PlainCounting, ConcurrencyCopiesOfOneHandleAndTheLastReleaseRacingThem)
{
    for (const bool overriding : {false, true}) {
        for (int round = 0; round < 10; ++round) {
            std::atomic<int> calls{0}, done{0};
            std::atomic<bool> go{false};
            Log log;
            AutoPtr<Probe> creator(overriding ? new CountedCalls(&log, calls) : new Probe("p", &log));
            AutoPtr<Probe> shared(creator);
            std::vector<std::thread> threads;
            for (int t = 0; t < 8; ++t) {
                threads.emplace_back([&shared, held = creator, &go, &done]() mutable {
                    while (!go.load())
                        std::this_thread::yield();
                    for (int i = 0; i < 1000; ++i) {
                        AutoPtr<Probe> copy(shared);
                        AutoPtr<Probe> again = std::move(copy);
                        copy = again;
                    }
                    done.fetch_add(1);
                    for (int i = 0; i < 1000; ++i) {
                        AutoPtr<Probe> copy(held);
                        copy = held;
                    }
                    held.Reset();
                });
            }
            go.store(true);
            creator.Reset();
            while (done.load() < 8)
                std::this_thread::yield();
            shared.Reset();
            for (auto& thread : threads)
                thread.join();
            EXPECT_EQ((Log{std::string(overriding ? "c" : "p") + " destroyed"}), log) << round;
            EXPECT_EQ(overriding ? -1 : 0, calls.load()) << round;
        }
    }
}

} // namespace
