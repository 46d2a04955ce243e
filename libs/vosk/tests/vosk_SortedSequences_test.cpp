/*
 * Exercises the sequence combinators (union, intersection, duplicate removal, filter) and
 * GetElements on short lists of integers. Numbers is the source sequence: it wraps each integer in
 * a fresh Number object when it is peeked, and ValueOf gets the integer back through INumber.
 * ByValue and Even supply the ordering and the filter condition, both working through ValueOf. The
 * tests build inputs with Of, pass them to a combinator and drain the result with Read, so
 * expectations are plain integer vectors. Inputs to the ordered combinators are written largest
 * first, because Numbers does not sort.
 */
#include <vosk_Arrays.h>
#include <vosk_SortedSequences.h>

#include <Holdwell_ComObj.h>

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

namespace {

// The protected, non-virtual destructor stops anyone deleting through an INumber pointer; lifetime
// is left to reference counting.
struct INumber : public IUnknown
{
    virtual int Value() const = 0;

protected:
    ~INumber() = default;
};

} // namespace

// Placed at global scope, which is why the unnamed namespace is closed above and opened again
// below; INumber is still visible here.
PLATFORM_DEFINE_UUID(INumber, 0x1C5E0B77, 0x2A94, 0x4E61, 0x8B, 0x0D, 0x93, 0x47, 0x6A, 0xF2, 0x15, 0xC8);

namespace {

using vosk::SequencePtr;
using Element = Holdwell::CoPtr<IUnknown>;

class Number : public Holdwell::UnknownImplBase, public INumber
{
public:
    explicit Number(int value) : m_nValue(value) {}
    int Value() const override { return m_nValue; }

protected:
    HRESULT QueryInterface_(REFIID iid, void** object) override
    {
        if (Holdwell::AnswerInterface<INumber>(iid, this, object))
            return S_OK;
        *object = nullptr;
        // A refused interface leaves the out pointer null, as COM requires, so a caller never sees
        // a stale value.
        return E_NOINTERFACE;
    }

private:
    int m_nValue;
};

// The element must answer INumber: the converted pointer is dereferenced without a null check, so
// only sequences of Number objects may be compared, filtered or read here.
int ValueOf(const Holdwell::CoPtrC<IUnknown>& element)
{
    const Holdwell::CoPtrC<INumber> number(element);
    return number->Value();
}

// Numbers by value; the sequences hand them out largest first, as the engine's
// doc-pointer sequences do.
class ByValue : public Holdwell::UnknownImplBase, public vosk::ICompare
{
public:
    int Compare(const Holdwell::CoPtrC<IUnknown>& a, const Holdwell::CoPtrC<IUnknown>& b) const override
    {
        ++calls;
        // Three-way result without subtracting the values, which could overflow: 5 against 3 gives
        // 1 - 0 = 1, 3 against 5 gives 0 - 1 = -1, equal values give 0.
        return (ValueOf(a) > ValueOf(b)) - (ValueOf(a) < ValueOf(b));
    }
    mutable int calls = 0;

protected:
    HRESULT QueryInterface_(REFIID iid, void** object) override
    {
        if (Holdwell::AnswerInterface<vosk::ICompare>(iid, this, object))
            return S_OK;
        *object = nullptr;
        return E_NOINTERFACE;
    }
};

class Even : public Holdwell::UnknownImplBase, public vosk::_IMatch
{
public:
    bool Match(Holdwell::CoPtrC<IUnknown> item) const override { return ValueOf(item) % 2 == 0; }

protected:
    HRESULT QueryInterface_(REFIID iid, void** object) override
    {
        if (Holdwell::AnswerInterface<vosk::_IMatch>(iid, this, object))
            return S_OK;
        *object = nullptr;
        return E_NOINTERFACE;
    }
};

class Stop : public Holdwell::UnknownImplBase, public vosk::IQueryTerminateStatus
{
public:
    bool IsTerminated() const override { return stopped; }
    // Public so that a test can flip it between two reads of a sequence.
    std::atomic<bool> stopped{false};

protected:
    HRESULT QueryInterface_(REFIID iid, void** object) override
    {
        if (Holdwell::AnswerInterface<vosk::IQueryTerminateStatus>(iid, this, object))
            return S_OK;
        *object = nullptr;
        return E_NOINTERFACE;
    }
};

// The given numbers in the given order, polling its status as every sequence does.
class Numbers : public Holdwell::UnknownImplBase, public vosk::ISequence
{
public:
    explicit Numbers(std::vector<int> values) : m_Values(std::move(values)) {}

    // Termination looks the same as exhaustion. Peek asks AtEnd and GetNext asks Peek, so a
    // stopped sequence refuses all three.
    bool AtEnd() const override { return Stopped() || m_nAt >= m_Values.size(); }
    // The clone gets its own values and position, so reading one does not move the other, but both
    // poll the same status object.
    SequencePtr Clone() const override
    {
        auto* clone = new Holdwell::UnknownImplT<Numbers>(m_Values);
        clone->m_nAt = m_nAt;
        clone->m_pStatus = m_pStatus;
        return SequencePtr(clone);
    }
    bool GetNext(Element& element) override
    {
        if (!Peek(element))
            return false;
        // Advances only after a successful Peek, so the position never passes the end.
        ++m_nAt;
        return true;
    }
    bool Peek(Element& element) const override
    {
        if (AtEnd())
            return false;
        // Two peeks at the same position yield different objects with equal values, so elements
        // have to be matched by the comparer, not by pointer. The cast names INumber as the base
        // through which the object becomes an IUnknown.
        auto* number = new Holdwell::UnknownImplT<Number>(m_Values[m_nAt]);
        element = Element(static_cast<INumber*>(number));
        return true;
    }
    void Swap(const SequencePtr&) override {}
    void SetTerminateStatus(Holdwell::CoPtr<vosk::IQueryTerminateStatus> status) override
    {
        m_pStatus = status;
    }

protected:
    HRESULT QueryInterface_(REFIID iid, void** object) override
    {
        if (Holdwell::AnswerInterface<vosk::ISequence>(iid, this, object))
            return S_OK;
        *object = nullptr;
        return E_NOINTERFACE;
    }

private:
    // With no status set, the sequence is never stopped.
    bool Stopped() const { return m_pStatus && m_pStatus->IsTerminated(); }

    std::vector<int> m_Values;
    std::size_t m_nAt = 0;
    Holdwell::CoPtr<vosk::IQueryTerminateStatus> m_pStatus;
};

SequencePtr Of(std::vector<int> values)
{
    return SequencePtr(new Holdwell::UnknownImplT<Numbers>(std::move(values)));
}

Holdwell::CoPtrC<vosk::ICompare> Comparer()
{
    return Holdwell::CoPtrC<vosk::ICompare>(new Holdwell::UnknownImplT<ByValue>());
}

// Consumes the sequence, so a second Read of the same one gives nothing. A null sequence reads as
// empty; tests that care about the difference check IsNull themselves.
std::vector<int> Read(const SequencePtr& sequence)
{
    std::vector<int> values;
    Element element;
    while (sequence && sequence->GetNext(element))
        values.push_back(ValueOf(Holdwell::CoPtrC<IUnknown>(element.Get(), true)));
    return values;
}

using Values = std::vector<int>;

TEST(SortedSequences, MergeAndUniqueTakeTheirInputsLargestFirst)
{
    const auto comparer = Comparer();
    // The union keeps duplicates: 3 is in both inputs and comes out twice.
    EXPECT_EQ((Values{6, 5, 3, 3, 2, 1}),
              Read(vosk::Make_MergeOrSequence(comparer, Of({5, 3, 1}), Of({6, 3, 2}))));
    EXPECT_EQ((Values{3}), Read(vosk::Create_MergeAnd2Sequence(comparer, Of({5, 3, 1}), Of({6, 3, 2}))));
    // The single 3 of the second input answers for both 3s of the first.
    EXPECT_EQ((Values{3, 3}), Read(vosk::Create_MergeAnd2Sequence(comparer, Of({3, 3, 1}), Of({3}))));
    EXPECT_EQ((Values{3, 2, 1}), Read(vosk::Make_UniqueSequence(comparer, Of({3, 2, 2, 2, 1, 1}))));
    EXPECT_EQ((Values{4, 2}),
              Read(vosk::Create_FilteredSequence(
                  Holdwell::CoPtrC<vosk::_IMatch>(new Holdwell::UnknownImplT<Even>()), Of({5, 4, 3, 2, 1}))));
}

TEST(SortedSequences, ANullInputIsEmpty)
{
    const auto comparer = Comparer();
    const SequencePtr b = Of({2, 1});
    // With one input null, the union is the other input itself, the same pointer and not a wrapper
    // around it.
    EXPECT_EQ(b.Get(), vosk::Make_MergeOrSequence(comparer, {}, b).Get());
    EXPECT_EQ(b.Get(), vosk::Make_MergeOrSequence(comparer, b, {}).Get());
    // An intersection with a null input is null, not an empty sequence, so its caller must check
    // before using it. The filter below does the same.
    EXPECT_TRUE(vosk::Create_MergeAnd2Sequence(comparer, b, {}).IsNull());
    EXPECT_TRUE(vosk::Create_MergeAnd2Sequence(comparer, {}, b).IsNull());
    EXPECT_TRUE(
        vosk::Create_FilteredSequence(Holdwell::CoPtrC<vosk::_IMatch>(new Holdwell::UnknownImplT<Even>()), {})
            .IsNull());
    // Unlike the filter, duplicate removal turns a null input into a real sequence that is already
    // at its end.
    const SequencePtr unique = vosk::Make_UniqueSequence(comparer, {});
    ASSERT_FALSE(unique.IsNull());
    EXPECT_TRUE(unique->AtEnd());
    EXPECT_TRUE(Read(vosk::Create_MergeOrSequence(comparer)).empty());
}

TEST(SortedSequences, AUnionReadsInputsAddedUnsortedInOrder)
{
    const auto comparer = Comparer();
    const SequencePtr merged = vosk::Create_MergeOrSequence(comparer);
    vosk::AddInputSequenceUnsorted(merged, Of({1}));
    vosk::AddInputSequenceUnsorted(merged, Of({9, 4}));
    vosk::AddInputSequenceUnsorted(merged, Of({}));
    vosk::AddInputSequenceUnsorted(merged, Of({7, 4, 0}));
    // The inputs arrived with first elements 1, 9, none and 7. Sorting them once after the last
    // addition has to put 9 in front, and the empty input must do no harm.
    vosk::SortSequences(merged);
    Element first;
    ASSERT_TRUE(merged->Peek(first));
    EXPECT_EQ(9, ValueOf(Holdwell::CoPtrC<IUnknown>(first.Get(), true)));
    // Cloned before the original is drained, so the clone must still deliver all six values
    // afterwards. The Peek above must not have consumed the 9 either.
    const SequencePtr clone = merged->Clone();
    EXPECT_EQ((Values{9, 7, 4, 4, 1, 0}), Read(merged));
    EXPECT_EQ((Values{9, 7, 4, 4, 1, 0}), Read(clone));

    vosk::ArrayT<SequencePtr> inputs;
    inputs.Add(Of({8, 2}));
    inputs.Add(Of({5}));
    const SequencePtr all = vosk::Create_MergeOrSequence(comparer);
    // Read without a SortSequences call; the inputs' first elements, 8 and 5, are already in
    // descending order.
    vosk::AddInputSequences(all, vosk::ArrayIteratorT<SequencePtr>(&inputs, 0));
    EXPECT_EQ((Values{8, 5, 2}), Read(all));
}

TEST(SortedSequences, ATerminateStatusThatReportsTerminationStopsEverySequence)
{
    const auto comparer = Comparer();
    // Held by its concrete type so the loop can set the flag; the sequences get the same object
    // through its interface.
    const Holdwell::CoPtr<Holdwell::UnknownImplT<Stop>> stop(new Holdwell::UnknownImplT<Stop>());
    const auto even = Holdwell::CoPtrC<vosk::_IMatch>(new Holdwell::UnknownImplT<Even>());
    // Each of these has further elements after the first, so an end seen once the flag is set
    // comes from the status and not from running out. The last one nests a union inside a
    // duplicate remover.
    const SequencePtr sequences[] = {
        vosk::Make_MergeOrSequence(comparer, Of({5, 3, 1}), Of({6, 4, 2})),
        vosk::Create_MergeAnd2Sequence(comparer, Of({5, 3, 1}), Of({5, 3, 1})),
        vosk::Make_UniqueSequence(comparer, Of({3, 2, 2, 1})),
        vosk::Create_FilteredSequence(even, Of({6, 4, 2})),
        vosk::Make_UniqueSequence(comparer, vosk::Make_MergeOrSequence(comparer, Of({4, 2}), Of({3, 1}))),
    };
    for (const SequencePtr& sequence : sequences) {
        // The previous round left the flag set, which would make the first GetNext fail.
        stop->stopped = false;
        sequence->SetTerminateStatus(Holdwell::CoPtr<vosk::IQueryTerminateStatus>(stop.Get(), true));
        Element element;
        ASSERT_TRUE(sequence->GetNext(element));
        stop->stopped = true;
        EXPECT_TRUE(sequence->AtEnd());
        EXPECT_FALSE(sequence->GetNext(element));
        EXPECT_FALSE(sequence->Peek(element));
    }
}

TEST(SortedSequences, GetElementsMovesUpToTheCount)
{
    const auto comparer = Comparer();
    vosk::ArrayT<Element> got;
    const SequencePtr sequence = Of({5, 4, 3});
    // Three elements in batches of two: 2, then the remaining 1, then 0. A null sequence also
    // counts 0. The inserters all append to the same array, so its third element is 3.
    EXPECT_EQ(2, vosk::GetElements(vosk::ArrayInserterT<Element>(&got), sequence, 2));
    EXPECT_EQ(1, vosk::GetElements(vosk::ArrayInserterT<Element>(&got), sequence, 2));
    EXPECT_EQ(0, vosk::GetElements(vosk::ArrayInserterT<Element>(&got), sequence, 2));
    EXPECT_EQ(0, vosk::GetElements(vosk::ArrayInserterT<Element>(&got), {}, 2));
    ASSERT_EQ(3, got.Count());
    EXPECT_EQ(3, ValueOf(Holdwell::CoPtrC<IUnknown>(got[2].Get(), true)));
}

} // namespace
