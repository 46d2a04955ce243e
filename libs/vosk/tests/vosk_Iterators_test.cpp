/*
 * Tests the iterator and inserter handles, the adapters that convert elements, and the snapshot
 * iterator. A handle wraps a counted implementation: copying an iterator handle clones its
 * position, while copies of an inserter handle go on filling the same target. Empty iterator
 * handles answer questions about position but raise when asked for an element or a step. Lists of
 * small numbers serve as sources and targets, so a wrong position shows directly in the value
 * read.
 */
#include "vosk_TestSupport.h"

#include "vosk_Inserters.h"
#include "vosk_Iterators.h"
#include "vosk_Lists.h"
#include "vosk_SnapshotIterator.h"

#include <Holdwell_ComObj.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

struct IShape : public IUnknown
{
    virtual int Corners() const = 0;

protected:
    // Protected and not virtual, so outside code cannot delete through an IShape pointer; the
    // object's life is ended by Release.
    ~IShape() = default;
};

struct IColour : public IUnknown
{
protected:
    ~IColour() = default;
};

// Square answers by id, so the two ids must differ: the failing conversion to IColour relies on
// its id not matching IShape.
PLATFORM_DEFINE_UUID(IShape, 0x5E1D7A20, 0x0001, 0x4A10, 0x91, 0, 0, 0, 0, 0, 0, 1);
PLATFORM_DEFINE_UUID(IColour, 0x5E1D7A20, 0x0002, 0x4A10, 0x91, 0, 0, 0, 0, 0, 0, 2);

namespace {

using voskTest::AssertionText;
using voskTest::RaisedText;
using voskTest::Walk;
using Ints = std::vector<int>;

class Square : public Holdwell::UnknownImplBase, public IShape
{
public:
    int Corners() const override { return 4; }

protected:
    HRESULT QueryInterface_(REFIID iid, void** object) override
    {
        // COM requires a null out pointer along with E_NOINTERFACE, so a refused request must not
        // leave the caller a stale pointer.
        if (Holdwell::AnswerInterface<IShape>(iid, this, object))
            return S_OK;
        *object = nullptr;
        return E_NOINTERFACE;
    }
};

vosk::ListT<int> Numbers(int n)
{
    vosk::ListT<int> list;
    for (int i = 1; i <= n; ++i)
        list.AddTail(i);
    return list;
}

// Position questions, Reset and cloning work with nothing behind the handle, and the clone is a
// real object at its end, not null. The operators report 303, 312 and 322 instead of the 135 and
// 153 of c_At and Next, so they carry their own checks.
TEST(IteratorT_, EmptyHandleIsAnIteratorOverNothing)
{
    vosk::IteratorT_<int> empty;
    EXPECT_TRUE(empty.AtEnd());
    EXPECT_FALSE(empty.AtLast());
    EXPECT_FALSE(empty.HasCurrent());
    empty.Reset();
    Holdwell::RefPtr<vosk::IteratorT<int>> clone = empty.CreateIteratorClone();
    EXPECT_TRUE(clone->AtEnd());
    struct Case
    {
        int line;
        std::function<void()> call;
    };
    const Case cases[] = {
        {135, [&] { empty.c_At(); }}, {153, [&] { empty.Next(); }}, {303, [&] { ++empty; }},
        {312, [&] { empty++; }},      {322, [&] { *empty; }},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RaisedText(c.call), AssertionText("!m_pIt.IsEmpty()", "vosk_Iterators", c.line));
}

// Being at the beginning and at the end at once means there is no element, so neither AtFirst nor
// AtLast may hold.
TEST(BiIteratorT_, EmptyHandleIsAnIteratorOverNothing)
{
    vosk::BiIteratorT_<int> empty;
    EXPECT_TRUE(empty.AtBegin());
    EXPECT_TRUE(empty.AtEnd());
    EXPECT_FALSE(empty.AtFirst());
    EXPECT_FALSE(empty.AtLast());
    empty.ResetToFirst();
    empty.ResetToLast();
    EXPECT_TRUE(empty.CreateBiIteratorClone()->AtBegin());
    EXPECT_TRUE(empty.CreateIteratorClone()->AtEnd());
    struct Case
    {
        int line;
        std::function<void()> call;
    };
    const Case cases[] = {
        {390, [&] { empty.c_At(); }},
        {408, [&] { empty.Next(); }},
        {416, [&] { empty.Prev(); }},
        {585, [&] { *empty; }},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RaisedText(c.call), AssertionText("!m_pIt.IsEmpty()", "vosk_Iterators", c.line));
}

TEST(IteratorT_, HandlesOwnTheirPositionAndCopiesClone)
{
    const vosk::ListT<int> list = Numbers(5);
    vosk::ListIteratorT<int> source = list.GetFirstIterator();
    source.Next();
    source.Next();
    vosk::IteratorT_<int> handle(source);
    source.Next();
    EXPECT_EQ(*handle, 3); // the source moved on, the handle did not

    vosk::IteratorT_<int> copy(handle);
    ++copy;
    EXPECT_EQ(*handle, 3);
    EXPECT_EQ(*copy, 4);

    // Postfix ++ returns a handle that keeps the old position, 4, while copy itself moves to 5.
    // GetNext below likewise delivers 5 first and steps afterwards, which leaves no current
    // element.
    vosk::IteratorT_<int> old = copy++;
    EXPECT_EQ(*old, 4);
    EXPECT_EQ(*copy, 5);
    EXPECT_TRUE(copy.AtLast());
    EXPECT_EQ(copy.GetNext(), 5);
    EXPECT_FALSE(copy.HasCurrent());

    copy = handle; // assignment clones as well
    copy.Next();
    EXPECT_EQ(*handle, 3);
    handle.Reset();
    EXPECT_EQ(Walk(handle), (Ints{1, 2, 3, 4, 5}));
}

// From 3 the handle steps back to 2 and is copied; the copy goes on to 1 without moving it.
// Walking the forward clone to its end later leaves the handle on 1.
TEST(BiIteratorT_, BoundHandleForwardsBothWays)
{
    const vosk::ListT<int> list = Numbers(3);
    vosk::BiIteratorT_<int> handle(list.GetLastIterator());
    EXPECT_TRUE(handle.AtLast());
    handle.Prev();
    vosk::BiIteratorT_<int> copy(handle);
    copy.Prev();
    EXPECT_TRUE(copy.AtFirst());
    EXPECT_EQ(*handle, 2);
    handle.ResetToFirst();
    EXPECT_EQ(handle.c_At(), 1);
    Holdwell::RefPtr<vosk::IteratorT<int>> forward = handle.CreateIteratorClone();
    EXPECT_EQ(Walk(vosk::IteratorT_<int>(forward)), (Ints{1, 2, 3}));
    EXPECT_EQ(*handle, 1);
}

// A reference taken and dropped during destruction must not destroy it again.
class ProbeIterator : public vosk::Private::CountedT<vosk::IteratorT<int>>
{
public:
    explicit ProbeIterator(int* destroyed) : m_destroyed(destroyed) {}
    // The last reference is already gone when this runs. With a plain counter the pair would go
    // from 0 to 1 and back to 0 and delete the object again; CountedT has to prevent that. The
    // increment records each run.
    ~ProbeIterator() override
    {
        AddRef();
        Release();
        ++*m_destroyed;
    }
    bool AtEnd() const override { return true; }
    bool AtLast() const override { return false; }
    int c_At() const override { return 0; }
    Holdwell::RefPtr<vosk::IteratorT<int>> CreateIteratorClone() const override
    {
        return Holdwell::RefPtr<vosk::IteratorT<int>>(new ProbeIterator(m_destroyed));
    }
    void Next() override {}
    void Reset() override {}

private:
    int* m_destroyed;
};

TEST(IteratorT_, LastReleaseDestroysTheIteratorExactlyOnce)
{
    int destroyed = 0;
    {
        Holdwell::RefPtr<vosk::IteratorT<int>> first(new ProbeIterator(&destroyed));
        Holdwell::RefPtr<vosk::IteratorT<int>> second = first;
        // Two pointers hold the object, so AddRef answers 3 and Release 2. The later
        // second.Reset() is the pointer's own and gives up a reference, whereas second->Reset()
        // would call the iterator.
        EXPECT_EQ(first->AddRef(), 3);
        EXPECT_EQ(first->Release(), 2);
        second.Reset();
        EXPECT_EQ(destroyed, 0);
    }
    EXPECT_EQ(destroyed, 1);
}

// The clone of an empty handle is an object that is itself empty, so its Count raises the same
// check, 29, as the handle's.
TEST(InserterT_, EmptyHandleRefusesAllButCloning)
{
    vosk::InserterT_<const int&> empty;
    EXPECT_TRUE(empty.IsEmpty());
    Holdwell::RefPtr<vosk::InserterT<const int&>> clone = empty.CreateInserterClone();
    EXPECT_EQ(RaisedText([&] { clone->Count(); }), AssertionText("!m_pIns.IsEmpty()", "vosk_Inserters", 29));
    EXPECT_EQ(RaisedText([&] { empty.Add(1); }), AssertionText("!m_pIns.IsEmpty()", "vosk_Inserters", 21));
    EXPECT_EQ(RaisedText([&] { empty.Count(); }), AssertionText("!m_pIns.IsEmpty()", "vosk_Inserters", 29));
    EXPECT_EQ(RaisedText([&] { empty.Empty(); }), AssertionText("!m_pIns.IsEmpty()", "vosk_Inserters", 47));
}

// A producer takes the handle by value and may copy it.
void Produce(vosk::InserterT_<int> into, int from, int to)
{
    vosk::InserterT_<int> copy = into;
    // Odd numbers go through the parameter and even ones through its copy. The list reads 1 2 3 4
    // only if both deliver to it at once and neither holds elements back.
    for (int i = from; i <= to; ++i)
        (i % 2 ? into : copy).Add(i);
}

TEST(InserterT_, CopiesDeliverIntoTheSameTarget)
{
    vosk::ListT<int> list;
    vosk::InserterT_<int> handle{vosk::ListInserterT<int>(&list)};
    Produce(handle, 1, 4);
    EXPECT_EQ(Walk(list.GetFirstIterator()), (Ints{1, 2, 3, 4}));
    EXPECT_EQ(handle.Count(), 4);
    handle.Empty();
    EXPECT_TRUE(list.IsEmpty());
}

struct Label
{
    static std::string Convert(int value) { return "#" + std::to_string(value); }
};

TEST(IteratorAdapterT, ConvertsEachElementAsItIsRead)
{
    const vosk::ListT<int> list = Numbers(3);
    vosk::IteratorAdapterT<vosk::ListIteratorT<int>, std::string, Label> labels(list.GetFirstIterator());
    labels.Next();
    // The clone has its own position: it moves on to 3 while the original stays on 2.
    Holdwell::RefPtr<vosk::IteratorT<std::string>> clone = labels.CreateIteratorClone();
    clone->Next();
    EXPECT_EQ(labels.c_At(), "#2");
    EXPECT_EQ(clone->c_At(), "#3");
    EXPECT_TRUE(clone->AtLast());
    labels.Reset();
    EXPECT_EQ(Walk(vosk::IteratorT_<std::string>(labels)), (std::vector<std::string>{"#1", "#2", "#3"}));

    // The default traits use the target's converting constructor.
    vosk::IteratorAdapterT<vosk::ListIteratorT<int>, double> halves(list.GetLastIterator());
    EXPECT_EQ(halves.c_At(), 3.0);
}

// The conversion comes before the add to the inner inserter, so a failure leaves the list as it
// was. Square offers IShape and is delivered; it does not offer IColour, and that add raises.
TEST(InserterAdapterT, ConvertsOnAddAndDeliversNothingWhenTheConversionFails)
{
    using Shapes = vosk::ListT<Holdwell::CoPtr<IShape>>;
    using Into = vosk::InserterT_<Holdwell::CoPtr<IShape>>;
    Shapes shapes;
    vosk::InserterAdapterT<Into, Holdwell::CoPtr<IUnknown>> adapter{Into(vosk::ListInserterT(&shapes))};
    Holdwell::CoPtr<IUnknown> square((new Holdwell::UnknownImplT<Square>)->GetUnknown_());
    adapter.Add(square);
    EXPECT_EQ(adapter.Count(), 1);
    EXPECT_EQ(shapes.GetFirstIterator().cref_At()->Corners(), 4);

    using Colours = vosk::ListT<Holdwell::CoPtr<IColour>>;
    using IntoColours = vosk::InserterT_<Holdwell::CoPtr<IColour>>;
    Colours colours;
    vosk::InserterAdapterT<IntoColours, Holdwell::CoPtr<IUnknown>> refusing{
        IntoColours(vosk::ListInserterT(&colours))};
    Holdwell::RefPtr<vosk::InserterT<Holdwell::CoPtr<IUnknown>>> clone = refusing.CreateInserterClone();
    const std::string text = RaisedText([&] { clone->Add(square); });
    // Searching backwards from position 0 can match only at the start, so this checks the prefix
    // and leaves the rest of the text open.
    EXPECT_EQ(text.rfind("Could not cast from Holdwell::CoPtr<IUnknown> to Holdwell::CoPtr<IColour>", 0), 0u)
        << text;
    EXPECT_EQ(refusing.Count(), 0);
}

} // namespace

TEST(SnapshotIteratorT, ClonesShareTheCopyAndTheEndIsFinal)
{
    std::vector<int> source{1, 2, 3};
    vosk::IteratorT_<int> it = vosk::MakeSnapshotIterator(source);
    source.clear(); // the iterator walks its own copy
    it.Next();
    vosk::IteratorT_<int> clone = it; // a clone starts where its original stands
    // Walking the clone must not move its original, so the next walk gives the same two elements.
    EXPECT_EQ(Walk(clone), (Ints{2, 3}));
    EXPECT_EQ(Walk(it), (Ints{2, 3}));
    it.Reset();
    EXPECT_EQ(Walk(it), (Ints{1, 2, 3}));

    // Next at the end does nothing here, whereas the hash table's iterator raises; reading an
    // element at the end still raises.
    vosk::IteratorT_<int> end = vosk::MakeSnapshotIterator(std::vector<int>{7});
    end.Next();
    end.Next(); // stays at the end
    EXPECT_TRUE(end.AtEnd());
    EXPECT_EQ(RaisedText([&] { end.c_At(); }), AssertionText("!AtEnd()", "vosk_SnapshotIterator", 31));
}
