/*
 * Builds unions, intersections, duplicate-free and filtered views over sequences of COM elements,
 * fetching from the inputs as the result is read. The merges rely on inputs that run from the
 * largest element to the smallest under the comparer they are given. A caller's GetNext or Peek
 * enters SequenceBase, which handles termination and the element fetched ahead, and then reaches
 * the derived Fetch_, which pulls from the inputs. A result holds its inputs and advances them, so
 * they should not be read elsewhere meanwhile; Clone clones them for the same reason. The
 * functions at the end create the results and settle what a null input means.
 */
#include <vosk_SortedSequences.h>

#include <Faulter_Errors.h>
#include <Holdwell_ComObj.h>

#include <algorithm>
#include <utility>
#include <vector>

namespace vosk {
namespace {

using Element = Holdwell::CoPtr<IUnknown>;
using Comparer = Holdwell::CoPtrC<ICompare>;
using Status = Holdwell::CoPtr<IQueryTerminateStatus>;

// The sign drives the merges: below zero when a ranks under b, zero when the two count as equal
// even if they are different objects.
int CompareElements(const Comparer& comparer, const Element& a, const Element& b)
{
    return comparer->Compare(Holdwell::CoPtrC<IUnknown>(a.Get(), true),
                             Holdwell::CoPtrC<IUnknown>(b.Get(), true));
}

// What every result shares: the terminate status, polled before each element, and
// one element fetched ahead for Peek. A derived class fetches with Fetch_ and hands
// the status on to its inputs with PassStatus_.
class SequenceBase : public Holdwell::UnknownImplBase, public ISequence
{
public:
    // The end shows only by trying to fetch, so this may read from the inputs. Nothing is lost, as
    // Peek keeps the element for the next GetNext. Termination also counts as the end.
    bool AtEnd() const override
    {
        Element element;
        return !Peek(element);
    }
    bool GetNext(Element& element) override
    {
        // Tested before the element ahead, so that after termination not even an element already
        // fetched is handed out.
        if (Stopped())
            return false;
        if (m_bAhead) {
            element = std::move(m_Ahead);
            m_Ahead.Reset();
            m_bAhead = false;
            return true;
        }
        return Fetch_(element);
    }
    // Repeated calls give the same element, since a new one is fetched only when none is waiting.
    // On false the caller's element is left as it was.
    bool Peek(Element& element) const override
    {
        if (Stopped())
            return false;
        // Fetching ahead changes the object but not the order of elements a reader gets, hence the
        // cast in a const method.
        auto* self = const_cast<SequenceBase*>(this);
        if (!m_bAhead)
            self->m_bAhead = self->Fetch_(self->m_Ahead);
        if (m_bAhead)
            element = m_Ahead;
        return m_bAhead;
    }
    void SetTerminateStatus(Status status) override
    {
        m_pStatus = status;
        PassStatus_(status);
    }

protected:
    HRESULT QueryInterface_(REFIID iid, void** object) override
    {
        if (Holdwell::AnswerInterface<ISequence>(iid, this, object))
            return S_OK;
        *object = nullptr;
        return E_NOINTERFACE;
    }
    virtual bool Fetch_(Element& element) = 0;
    virtual void PassStatus_(const Status&) {}

    bool Stopped() const { return m_pStatus && m_pStatus->IsTerminated(); }
    // For Clone: the state of the base.
    void CopyBase(const SequenceBase& other)
    {
        m_pStatus = other.m_pStatus;
        m_bAhead = other.m_bAhead;
        // The inputs have already moved past this element, so a clone without it would skip one.
        m_Ahead = other.m_Ahead;
    }
    void SwapBase(SequenceBase& other)
    {
        std::swap(m_pStatus, other.m_pStatus);
        std::swap(m_bAhead, other.m_bAhead);
        m_Ahead.Swap(other.m_Ahead);
    }
    template <class Self>
    static Self& SameClass(const SequencePtr& other)
    {
        // A null pointer fails the cast too and ends in the same exception. The Swap methods call
        // this first, so a mismatch leaves both sequences unchanged.
        auto* same = dynamic_cast<Self*>(other.Get());
        if (!same)
            Faulter::ThrowException("vosk::ISequence::Swap needs two sequences of the same class");
        return *same;
    }
    static SequencePtr CloneOf(const SequencePtr& sequence)
    {
        return sequence ? sequence->Clone() : SequencePtr();
    }

private:
    Status m_pStatus;
    bool m_bAhead = false;
    Element m_Ahead;
};

template <class T, class... A>
SequencePtr Make(A&&... args)
{
    return SequencePtr(new Holdwell::UnknownImplT<T>(std::forward<A>(args)...));
}

// Takes the place of a null input where the caller is to get a usable object.
class EmptySequence : public SequenceBase
{
public:
    SequencePtr Clone() const override { return Make<EmptySequence>(); }
    void Swap(const SequencePtr& other) override { SwapBase(SameClass<EmptySequence>(other)); }

protected:
    bool Fetch_(Element&) override { return false; }
};

// The inputs wait in a heap by their first elements, the largest on top;
// inputs added unsorted join it when the next element is read.
class MergeOrSequence : public SequenceBase
{
public:
    explicit MergeOrSequence(Comparer comparer) : m_pComparer(std::move(comparer)) {}

    void AddUnsorted(const SequencePtr& input)
    {
        if (!input)
            return;
        // An input that joins after SetTerminateStatus gets the status here. Without one set, the
        // input keeps whatever status it has.
        if (m_pStatus_)
            input->SetTerminateStatus(m_pStatus_);
        m_Pending.push_back(input);
    }
    // Moves the waiting inputs into the heap, reading the first element of each. Inputs already
    // there keep their place, so it may be called again after more were added; one that yields
    // nothing is dropped.
    void Sort()
    {
        for (const SequencePtr& input : m_Pending) {
            Input entry{input, {}};
            // The head must be there before push_heap, which compares heads.
            if (input->GetNext(entry.head)) {
                m_Heap.push_back(std::move(entry));
                std::push_heap(m_Heap.begin(), m_Heap.end(), After{m_pComparer});
            }
        }
        m_Pending.clear();
    }

    SequencePtr Clone() const override
    {
        const SequencePtr clone = Make<MergeOrSequence>(m_pComparer);
        auto& copy = dynamic_cast<MergeOrSequence&>(*clone);
        copy.CopyBase(*this);
        copy.m_pStatus_ = m_pStatus_;
        // Copied in array order, the entries form a valid heap at once. The heads are taken along
        // because the cloned inputs already stand behind them.
        for (const Input& input : m_Heap)
            copy.m_Heap.push_back({CloneOf(input.sequence), input.head});
        for (const SequencePtr& input : m_Pending)
            copy.m_Pending.push_back(CloneOf(input));
        return clone;
    }
    void Swap(const SequencePtr& other) override
    {
        auto& same = SameClass<MergeOrSequence>(other);
        SwapBase(same);
        std::swap(m_pComparer, same.m_pComparer);
        std::swap(m_pStatus_, same.m_pStatus_);
        m_Heap.swap(same.m_Heap);
        m_Pending.swap(same.m_Pending);
    }

protected:
    // Equal elements from different inputs all come out: inputs 9, 5 and 7, 5 give 9, 7, 5, 5.
    // UniqueSequence is there to drop the repeats.
    bool Fetch_(Element& element) override
    {
        if (!m_Pending.empty())
            Sort();
        if (m_Heap.empty())
            return false;
        // pop_heap puts the entry with the largest head last, outside the heap. There its head can
        // be replaced without breaking the order; push_heap then takes the entry back in, or
        // pop_back removes an input that has run out.
        std::pop_heap(m_Heap.begin(), m_Heap.end(), After{m_pComparer});
        Input& top = m_Heap.back();
        element = std::move(top.head);
        top.head.Reset();
        if (top.sequence->GetNext(top.head))
            std::push_heap(m_Heap.begin(), m_Heap.end(), After{m_pComparer});
        else
            m_Heap.pop_back();
        return true;
    }
    void PassStatus_(const Status& status) override
    {
        // Kept here as well because the base's own member is private and AddUnsorted needs the
        // status for later inputs.
        m_pStatus_ = status;
        for (Input& input : m_Heap)
            input.sequence->SetTerminateStatus(status);
        for (const SequencePtr& input : m_Pending)
            input->SetTerminateStatus(status);
    }

private:
    struct Input
    {
        SequencePtr sequence;
        Element head;
    };
    // The heap's order: a below b when a's head is the smaller, so that the largest
    // head is on top.
    struct After
    {
        const Comparer& comparer;
        bool operator()(const Input& a, const Input& b) const
        {
            return CompareElements(comparer, a.head, b.head) < 0;
        }
    };

    Comparer m_pComparer;
    Status m_pStatus_;
    std::vector<Input> m_Heap;
    std::vector<SequencePtr> m_Pending;
};

// Yields the elements of a that have an equal in b, walking both downwards in step. The objects
// returned are those of a.
class MergeAndSequence : public SequenceBase
{
public:
    MergeAndSequence(Comparer comparer, SequencePtr a, SequencePtr b)
        : m_pComparer(std::move(comparer)), m_pA(std::move(a)), m_pB(std::move(b))
    {}

    SequencePtr Clone() const override
    {
        const SequencePtr clone = Make<MergeAndSequence>(m_pComparer, CloneOf(m_pA), CloneOf(m_pB));
        auto& copy = dynamic_cast<MergeAndSequence&>(*clone);
        copy.CopyBase(*this);
        // The head of b has left its input but may still match, so the clone needs it together
        // with the flag.
        copy.m_bHaveB = m_bHaveB;
        copy.m_HeadB = m_HeadB;
        return clone;
    }
    void Swap(const SequencePtr& other) override
    {
        auto& same = SameClass<MergeAndSequence>(other);
        SwapBase(same);
        std::swap(m_pComparer, same.m_pComparer);
        m_pA.Swap(same.m_pA);
        m_pB.Swap(same.m_pB);
        std::swap(m_bHaveB, same.m_bHaveB);
        m_HeadB.Swap(same.m_HeadB);
    }

protected:
    // An element of b stays until one of a is above it, so that every element of a
    // equal to it passes.
    bool Fetch_(Element& element) override
    {
        Element a;
        // With a = 7, 7, 5 and b = 8, 7: 8 is above 7 and is dropped, both 7s pass against the
        // same head, then 5 drops the 7 and b has run out.
        while (m_pA->GetNext(a)) {
            for (;;) {
                // Once b has nothing left, no later element of a can match, so the rest of a need
                // not be read.
                if (!m_bHaveB && !(m_bHaveB = m_pB->GetNext(m_HeadB)))
                    return false;
                const int c = CompareElements(m_pComparer, a, m_HeadB);
                if (c == 0) {
                    element = std::move(a);
                    return true;
                }
                // a above b's head: no element of b left equals it.
                if (c > 0)
                    break;
                // Here a is below b's head, and later elements of a are no larger, so this head is
                // finished; a itself is compared with the next one.
                m_bHaveB = false;
                m_HeadB.Reset();
            }
        }
        return false;
    }
    void PassStatus_(const Status& status) override
    {
        m_pA->SetTerminateStatus(status);
        m_pB->SetTerminateStatus(status);
    }

private:
    Comparer m_pComparer;
    SequencePtr m_pA;
    SequencePtr m_pB;
    bool m_bHaveB = false;
    Element m_HeadB;
};

// Drops an element equal to the one given out before it, so the first of a run survives. Only
// neighbours are compared: 7, 7, 5 gives 7, 5, but 7, 5, 7 stays whole, which is why the input
// should be sorted.
class UniqueSequence : public SequenceBase
{
public:
    UniqueSequence(Comparer comparer, SequencePtr input)
        : m_pComparer(std::move(comparer)), m_pInput(std::move(input))
    {}

    SequencePtr Clone() const override
    {
        const SequencePtr clone = Make<UniqueSequence>(m_pComparer, CloneOf(m_pInput));
        auto& copy = dynamic_cast<UniqueSequence&>(*clone);
        copy.CopyBase(*this);
        copy.m_bHaveLast = m_bHaveLast;
        copy.m_Last = m_Last;
        return clone;
    }
    void Swap(const SequencePtr& other) override
    {
        auto& same = SameClass<UniqueSequence>(other);
        SwapBase(same);
        std::swap(m_pComparer, same.m_pComparer);
        m_pInput.Swap(same.m_pInput);
        std::swap(m_bHaveLast, same.m_bHaveLast);
        m_Last.Swap(same.m_Last);
    }

protected:
    bool Fetch_(Element& element) override
    {
        Element next;
        while (m_pInput->GetNext(next)) {
            // The flag guards the first element, when m_Last holds nothing to compare with.
            if (m_bHaveLast && CompareElements(m_pComparer, next, m_Last) == 0)
                continue;
            // Stored before the move below, which may leave next empty.
            m_Last = next;
            m_bHaveLast = true;
            element = std::move(next);
            return true;
        }
        return false;
    }
    void PassStatus_(const Status& status) override { m_pInput->SetTerminateStatus(status); }

private:
    Comparer m_pComparer;
    SequencePtr m_pInput;
    bool m_bHaveLast = false;
    Element m_Last;
};

// Passes on what the matcher accepts, in input order and with repeats, so the input need not be
// sorted. One fetch may read many rejected elements.
class FilteredSequence : public SequenceBase
{
public:
    FilteredSequence(Holdwell::CoPtrC<_IMatch> matcher, SequencePtr input)
        : m_pMatcher(std::move(matcher)), m_pInput(std::move(input))
    {}

    SequencePtr Clone() const override
    {
        const SequencePtr clone = Make<FilteredSequence>(m_pMatcher, CloneOf(m_pInput));
        // Apart from the element ahead and the status there is no state to carry over; the
        // position lies in the cloned input.
        dynamic_cast<FilteredSequence&>(*clone).CopyBase(*this);
        return clone;
    }
    void Swap(const SequencePtr& other) override
    {
        auto& same = SameClass<FilteredSequence>(other);
        SwapBase(same);
        std::swap(m_pMatcher, same.m_pMatcher);
        m_pInput.Swap(same.m_pInput);
    }

protected:
    bool Fetch_(Element& element) override
    {
        Element next;
        while (m_pInput->GetNext(next)) {
            if (m_pMatcher->Match(Holdwell::CoPtrC<IUnknown>(next.Get(), true))) {
                element = std::move(next);
                return true;
            }
        }
        return false;
    }
    void PassStatus_(const Status& status) override { m_pInput->SetTerminateStatus(status); }

private:
    Holdwell::CoPtrC<_IMatch> m_pMatcher;
    SequencePtr m_pInput;
};

// The functions below take a plain SequencePtr; a null one or another class of sequence ends in
// the exception.
MergeOrSequence& MergeOrOf(const SequencePtr& mergeOr)
{
    auto* sequence = dynamic_cast<MergeOrSequence*>(mergeOr.Get());
    if (!sequence)
        Faulter::ThrowException("vosk: the sequence is no union made by Create_MergeOrSequence");
    return *sequence;
}

} // namespace

SequencePtr Create_MergeOrSequence(const Comparer& comparer)
{
    return Make<MergeOrSequence>(comparer);
}

// The input is not read yet: it joins the heap at SortSequences or at the next fetch, whichever
// comes first.
void AddInputSequenceUnsorted(const SequencePtr& mergeOr, const SequencePtr& input)
{
    MergeOrOf(mergeOr).AddUnsorted(input);
}

void AddInputSequences(const SequencePtr& mergeOr, IteratorT_<SequencePtr> inputs)
{
    MergeOrSequence& sequence = MergeOrOf(mergeOr);
    for (; !inputs.AtEnd(); inputs.Next())
        sequence.AddUnsorted(inputs.c_At());
    // Reads the first element of each new input now rather than at the first fetch, including
    // inputs left waiting by earlier calls.
    sequence.Sort();
}

void SortSequences(const SequencePtr& mergeOr)
{
    MergeOrOf(mergeOr).Sort();
}

// A null side counts as empty, so the other is returned itself, without a wrapper; with both null
// the result is null.
SequencePtr Make_MergeOrSequence(const Comparer& comparer, const SequencePtr& a, const SequencePtr& b)
{
    if (!a)
        return b;
    if (!b)
        return a;
    const SequencePtr mergeOr = Create_MergeOrSequence(comparer);
    MergeOrSequence& sequence = MergeOrOf(mergeOr);
    sequence.AddUnsorted(a);
    sequence.AddUnsorted(b);
    sequence.Sort();
    return mergeOr;
}

// Nothing can be common with a null side, so the result is null, which GetElements reads as empty.
SequencePtr Create_MergeAnd2Sequence(const Comparer& comparer, const SequencePtr& a, const SequencePtr& b)
{
    if (!a || !b)
        return {};
    return Make<MergeAndSequence>(comparer, a, b);
}

// Unlike the intersection and the filter, this gives an empty sequence for a null input, so the
// caller can read the result without a null test.
SequencePtr Make_UniqueSequence(const Comparer& comparer, const SequencePtr& input)
{
    if (!input)
        return Make<EmptySequence>();
    return Make<UniqueSequence>(comparer, input);
}

SequencePtr Create_FilteredSequence(const Holdwell::CoPtrC<_IMatch>& matcher, const SequencePtr& input)
{
    if (!input)
        return {};
    return Make<FilteredSequence>(matcher, input);
}

// Returns how many elements were moved; fewer than count means the sequence ended or was
// terminated.
int GetElements(InserterT_<const Holdwell::CoPtr<IUnknown>&> inserter, const SequencePtr& sequence, int count)
{
    if (!sequence)
        return 0;
    int moved = 0;
    Element element;
    // The count is tested first, so no element beyond it is taken and lost, and a count of zero or
    // less reads nothing.
    while (moved < count && sequence->GetNext(element)) {
        inserter.Add(element);
        element.Reset();
        ++moved;
    }
    return moved;
}

} // namespace vosk
