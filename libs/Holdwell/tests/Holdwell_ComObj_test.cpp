/*
 * Tests COM-style objects: interface queries, reference counts, aggregation, GUID order and
 * counting under contention. Objects report their end by raising an int that the test owns, so a
 * test can tell one destruction from none or two. A new object starts with one reference, which
 * the first CoPtr or AutoPtr takes over without adding another; the expected counts all build on
 * that. In the aggregation tests Outer owns an Inner whose counting and queries go to the outer
 * object.
 */
#include "Holdwell_TestInterfaces.h"
#include "Holdwell_TestSupport.h"

#include "Holdwell_AutoPtr.h"
#include "Holdwell_CoPtr.h"
#include "Holdwell_RefObject.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace {

using namespace Holdwell;
using HoldwellTest::FooBar;
using HoldwellTest::IOdd;

TEST(UnknownImpl, QueryInterfaceAnswersIUnknownWithOneIdentity)
{
    int destroyed = 0;
    auto* object = new UnknownImplT<FooBar>(&destroyed);
    IFoo* foo = object;
    IBar* bar = object;

    void* fromFoo = nullptr;
    void* fromBar = nullptr;
    EXPECT_EQ(S_OK, foo->QueryInterface(IID_IUnknown, &fromFoo));
    EXPECT_EQ(S_OK, bar->QueryInterface(IID_IUnknown, &fromBar));
    EXPECT_EQ(fromFoo, fromBar);
    EXPECT_EQ(static_cast<IUnknown*>(object->GetUnknown_()), fromFoo);
    // The creator's reference plus one for each of the two successful queries.
    EXPECT_EQ(3, object->GetRefCount());

    void* asBar = nullptr;
    EXPECT_EQ(S_OK, foo->QueryInterface(uuidT<IBar>::uuid(), &asBar));
    EXPECT_EQ(bar, asBar);
    EXPECT_EQ(4, object->GetRefCount());

    // Anything else is exactly what the class answers.
    void* none = &destroyed;
    EXPECT_EQ(E_NOTIMPL, foo->QueryInterface(uuidT<IOdd>::uuid(), &none));
    EXPECT_EQ(E_NOINTERFACE, foo->QueryInterface(uuidT<IMissing>::uuid(), &none));
    // It pointed at destroyed before the calls, so null here shows that a refused query clears the
    // result.
    EXPECT_EQ(nullptr, none);
    EXPECT_EQ(E_POINTER, foo->QueryInterface(IID_IUnknown, nullptr));
    EXPECT_EQ(4, object->GetRefCount());

    // Each Release returns the count left. The three queried references go first and the creator's
    // last, through whichever interface is at hand, since all share one count.
    EXPECT_EQ(3u, static_cast<IUnknown*>(fromFoo)->Release());
    EXPECT_EQ(2u, static_cast<IUnknown*>(fromBar)->Release());
    EXPECT_EQ(1u, bar->Release());
    EXPECT_EQ(0, destroyed);
    EXPECT_EQ(0u, foo->Release()); // the destructor's AddRef/Release pair destroys nothing more
    EXPECT_EQ(1, destroyed);
}

// An object that an outer one may aggregate.
class Inner : public AggregatableUnknownImplBase, public IBar
{
public:
    Inner(IUnknown* outer, int* destroyed) : AggregatableUnknownImplBase(outer), m_destroyed(destroyed) {}
    int Bar() const override { return 20; }

protected:
    // Standing alone, the object takes and drops a reference to itself while dying, which must not
    // destroy it a second time. When aggregated, GetUnknown_ is the outer object, so the pair is
    // left out.
    ~Inner() override
    {
        if (!IsAggregated()) {
            GetUnknown_()->AddRef();
            GetUnknown_()->Release();
        }
        ++*m_destroyed;
    }
    HRESULT QueryInterface_(REFIID iid, void** object) override
    {
        return AnswerInterface<IBar>(iid, this, object) ? S_OK : E_NOINTERFACE;
    }

private:
    int* m_destroyed;
};

// Aggregates an Inner and answers IBar with it.
class Outer : public UnknownImplBase, public IFoo
{
public:
    // GetUnknown_ can be called here because the base class is constructed before m_inner. The
    // inner object is given that pointer as its outer one.
    explicit Outer(int* destroyed) : m_inner(new UnknownImplT<Inner>(GetUnknown_(), destroyed)) {}
    int Foo() const override { return 10; }
    UnknownImplT<Inner>* GetInner() const { return m_inner; }

protected:
    // No reference is held on the inner object, since its counting goes to this one. It therefore
    // has to be destroyed explicitly, and exactly once.
    ~Outer() override { m_inner->Destroy_(); }
    HRESULT QueryInterface_(REFIID iid, void** object) override
    {
        if (AnswerInterface<IFoo>(iid, this, object))
            return S_OK;
        if (iid == uuidT<IBar>::uuid()) {
            // The conversion to IBar* must come before the store into void*, because the caller
            // reads the result back as an IBar*. The AddRef lands on the outer object's count,
            // which the caller's Release later lowers.
            IBar* bar = m_inner;
            bar->AddRef();
            *object = bar;
            return S_OK;
        }
        return E_NOINTERFACE;
    }

private:
    UnknownImplT<Inner>* m_inner;
};

TEST(AggregatableUnknownImpl, AnAggregatedObjectCountsOnTheOuterOne)
{
    int destroyed = 0;
    auto* outerObject = new UnknownImplT<Outer>(&destroyed);
    CoPtr<IFoo> outer(outerObject);
    UnknownImplT<Inner>* inner = outerObject->GetInner();
    EXPECT_TRUE(inner->IsAggregated());
    EXPECT_EQ(outerObject->GetUnknown_(), inner->GetUnknown_());

    IBar* bar = inner;
    EXPECT_EQ(2u, bar->AddRef()); // the outer object's count
    // Asking the inner object for its count gives the outer one's: 1 held by the CoPtr and 1 from
    // the AddRef above.
    EXPECT_EQ(2, inner->GetRefCount());
    void* foo = nullptr;
    EXPECT_EQ(S_OK, bar->QueryInterface(uuidT<IFoo>::uuid(), &foo)); // asked of the outer object
    EXPECT_EQ(outer.Get(), foo);
    EXPECT_EQ(3, inner->GetRefCount());
    static_cast<IFoo*>(foo)->Release();
    bar->Release();
    {
        CoPtr<IBar> viaOuter(outer); // the outer object hands out the inner interface
        EXPECT_EQ(20, viaOuter->Bar());
    }
    // The query took a reference for viaOuter and the end of the scope gave it back, so only the
    // CoPtr named outer is left.
    EXPECT_EQ(1, inner->GetRefCount());
    outer.Reset();
    EXPECT_EQ(1, destroyed); // the inner object, destroyed by the outer one
}

TEST(AggregatableUnknownImpl, WithoutAnOuterObjectItCountsItself)
{
    int destroyed = 0;
    auto* object = new UnknownImplT<Inner>(nullptr, &destroyed);
    EXPECT_FALSE(object->IsAggregated());
    EXPECT_EQ(static_cast<IUnknown*>(static_cast<AggregatableUnknownImplBase*>(object)),
              object->GetUnknown_());
    CoPtr<IBar> bar(object);
    CoPtr<IUnknown> unknown = object->GetUnknown();
    // One reference is held by bar, which took over the creator's, and one by unknown.
    EXPECT_EQ(2, object->GetRefCount());
    unknown.Reset();
    bar.Reset();
    EXPECT_EQ(1, destroyed);
}

// A stand-alone outer object for the stack: Release only lowers the number and never deletes, and
// every interface id is answered with the object itself.
class CountingUnknown : public IUnknown
{
public:
    HRESULT QueryInterface(REFIID, void** object) override
    {
        *object = this;
        ++count;
        return S_OK;
    }
    std::uint32_t AddRef() override { return static_cast<std::uint32_t>(++count); }
    std::uint32_t Release() override { return static_cast<std::uint32_t>(--count); }
    int count = 1;
};

TEST(AggregatedUnknown, ForwardsToTheOuterObjectAndAssertsWithoutOne)
{
    CountingUnknown outer;
    AggregatedUnknown part(&outer);
    // The result is 2, not 3: constructing the part took no reference on the outer object.
    EXPECT_EQ(2u, part.AddRef());
    EXPECT_EQ(2, part.GetRefCount());
    EXPECT_EQ(1u, part.Release());
    EXPECT_EQ(&outer, part.GetUnknown_());

    AggregatedUnknown orphan;
    void* object = nullptr;
    // The line numbers belong to the expected assertion texts, so they must follow the assertions
    // when those move.
    struct Case
    {
        std::function<void()> call;
        int line;
    } cases[] = {
        {[&] { orphan.QueryInterface(IID_IUnknown, &object); }, 212},
        {[&] { orphan.AddRef(); }, 219},
        {[&] { orphan.Release(); }, 226},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HoldwellTest::AssertionText("m_pUnkOuter != NULL", "holdwell_comobj", c.line),
                  HoldwellTest::RaisedText(c.call));
}

TEST(CompareGUIDs, OrdersByTheFirstDifferingByte)
{
    const GUID a = {0x01020304, 0x0506, 0x0708, {1, 2, 3, 4, 5, 6, 7, 8}};
    GUID b = a;
    EXPECT_EQ(0, CompareGUIDs(a, b));
    // Only the last byte differs now, 8 against 9, so the comparison has to reach the end of the
    // GUID.
    b.Data4[7] = 9;
    EXPECT_LT(CompareGUIDs(a, b), 0);
    EXPECT_GT(CompareGUIDs(b, a), 0);
    // Data1 is little-endian in memory: its lowest byte comes first.
    const GUID c = {0x01020305, 0x0506, 0x0708, {1, 2, 3, 4, 5, 6, 7, 8}};
    const GUID d = {0x02020304, 0x0506, 0x0708, {1, 2, 3, 4, 5, 6, 7, 8}};
    // In memory c begins 05 03 02 01 and d begins 04 03 02 02. The first byte decides, so d sorts
    // first although its Data1 is the larger number.
    EXPECT_LT(CompareGUIDs(d, c), 0);
}

// Eight threads copy and drop pointers to one object for a second. The counts end
// exact and the object is destroyed once, by whichever thread lets it go last.
TEST(Counting, EightThreadsShareOneObjectWithoutLosingACount)
{
    int destroyed = 0;
    auto* com = new UnknownImplT<FooBar>(&destroyed);
    struct Plain : public RefObject
    {
        ~Plain() override { ++*destroyed; }
        int* destroyed = nullptr;
    };
    int plainDestroyed = 0;
    auto* plain = new Plain;
    plain->destroyed = &plainDestroyed;

    CoPtr<IFoo> shared(com);
    AutoPtr<Plain> sharedPlain(plain);
    std::atomic<bool> stop{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        // Capturing by value gives each thread its own reference to both objects; mutable lets it
        // reset its copy.
        threads.emplace_back([shared, sharedPlain, &stop]() mutable {
            while (!stop.load(std::memory_order_acquire)) {
                for (int i = 0; i < 100; ++i) {
                    CoPtr<IFoo> copy = shared;
                    // Built from another interface type, so this pointer comes from a query, while
                    // the line above only copies.
                    CoPtr<IBar> other(copy);
                    EXPECT_EQ(2, other->Bar());
                    AutoPtr<Plain> plainCopy = sharedPlain;
                }
            }
            shared.Reset(); // the last of these releases destroys the COM object
        });
    }
    // From here on only the threads' captured pointers keep the COM object alive. None lets go
    // before stop is set, so destroyed can be read as 0 below while they run.
    shared.Reset();
    std::this_thread::sleep_for(std::chrono::seconds(1));
    EXPECT_EQ(0, destroyed);
    stop = true;
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(1, destroyed);
    // The threads' captured pointers went with their lambdas, leaving sharedPlain as the one
    // holder. It also keeps the raw pointer valid for this call.
    EXPECT_EQ(1, plain->GetRefCount_());
    sharedPlain.Reset();
    EXPECT_EQ(1, plainDestroyed);
}

} // namespace
