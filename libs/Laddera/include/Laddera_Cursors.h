// CursorT walks a skip list in key order, standing on the head (before the first
// element), on a node, or on the tail (after the last). It holds its node, so the
// node stays in memory while the cursor stands on it; every operation, copying and
// destroying included, holds the list's lock.
//
// A cursor remembers the list's commit count. Once an outermost commit has happened
// since, its next move first finds its way back by key: to the node that has the
// key now, or to the next greater key. The same happens when the node it stands on
// went stale through an outermost rollback, or was unlinked by a transaction still
// open (such a node has no neighbours left to step to).
//
// RangeCursorT adds a comparer that places nodes before, inside or after a range.
#pragma once

#include "Laddera_Compares.h"
#include "Laddera_Errors.h"
#include "Laddera_SkipListT.h"

#include <Holdwell_RefPtr.h>
#include <Loomtrace_ThreadDebugger.h>

namespace Laddera {

#define LADDERA_CURSOR_LOCK(list)                                                                            \
    Loomtrace::DbgThreadMutexLock lock_((list)->GetMutex_(), "Laddera_Cursors", __LINE__)

template <class T>
class CursorT
{
public:
    using List = SkipListT<T>;
    using Node = NodeT<T>;
    using NodeRef = Holdwell::RefPtr<Node>;
    using Element = typename T::Element;
    using Compare = NodeCompare<T>;

    // The node belongs to the list and is held under its lock: see First and Last.
    CursorT(List* pList, const NodeRef& pNode) : m_pList(pList)
    {
        LADDERA_CURSOR_LOCK(m_pList);
        m_pCurrent = pNode;
        m_nCommitCount = pList->GetCommitCount_();
    }
    // On the first element (the tail when the list is empty), respectively the last
    // (the head); the node is taken under the lock.
    static CursorT First(List* pList)
    {
        LADDERA_CURSOR_LOCK(pList);
        return CursorT(pList, pList->GetFirstNode());
    }
    static CursorT Last(List* pList)
    {
        LADDERA_CURSOR_LOCK(pList);
        return CursorT(pList, pList->GetLastNode());
    }
    CursorT(const CursorT& other) : m_pList(other.m_pList)
    {
        LADDERA_CURSOR_LOCK(m_pList);
        m_pCurrent = other.m_pCurrent;
        m_nCommitCount = other.m_nCommitCount;
    }
    CursorT& operator=(const CursorT& other)
    {
        if (this == &other)
            return *this;
        LADDERA_CURSOR_LOCK(other.m_pList);
        // Releasing the node held so far happens under the lock of its own list.
        NodeRef old = m_pCurrent;
        List* oldList = m_pList;
        m_pList = other.m_pList;
        m_pCurrent = other.m_pCurrent;
        m_nCommitCount = other.m_nCommitCount;
        if (oldList != m_pList) {
            LADDERA_CURSOR_LOCK(oldList);
            old = nullptr;
        }
        return *this;
    }
    ~CursorT()
    {
        LADDERA_CURSOR_LOCK(m_pList);
        m_pCurrent = nullptr;
    }

    // ---- position tests ----

    bool AtHead() const
    {
        LADDERA_CURSOR_LOCK(m_pList);
        return IsHead(m_pCurrent.Get());
    }
    bool AtTail() const
    {
        LADDERA_CURSOR_LOCK(m_pList);
        return IsTail(m_pCurrent.Get());
    }
    bool HasElement() const
    {
        LADDERA_CURSOR_LOCK(m_pList);
        return !m_pCurrent->IsTerminator();
    }
    bool IsFirst()
    {
        LADDERA_CURSOR_LOCK(m_pList);
        BringUpToDate();
        return m_pCurrent == m_pList->GetFirstNode();
    }
    bool IsLast()
    {
        LADDERA_CURSOR_LOCK(m_pList);
        BringUpToDate();
        return m_pCurrent == m_pList->GetLastNode();
    }

    // The element of the node the cursor stands on, as it is in memory.
    const Element& GetElement() { return PeekElement("Laddera::CursorT"); }

    // ---- moves: each answers the steps counted; a negative count goes the other way ----

    int MoveNext(int n = 1) { return n < 0 ? -Walk(-n, false, nullptr) : Walk(n, true, nullptr); }
    int MovePrev(int n = 1) { return n < 0 ? -Walk(-n, true, nullptr) : Walk(n, false, nullptr); }
    // Steps while the nodes match; the first node that does not is where the walk ends.
    int MoveNextWhile(Compare& compare, int n)
    {
        return n < 0 ? -Walk(-n, false, &compare) : Walk(n, true, &compare);
    }
    int MovePrevWhile(Compare& compare, int n)
    {
        return n < 0 ? -Walk(-n, true, &compare) : Walk(n, false, &compare);
    }

    void MoveFirst()
    {
        LADDERA_CURSOR_LOCK(m_pList);
        m_pCurrent = m_pList->GetFirstNode();
    }
    void MoveLast()
    {
        LADDERA_CURSOR_LOCK(m_pList);
        m_pCurrent = m_pList->GetLastNode();
    }
    // The first node whose Compare is not positive; true when it compares equal.
    bool Seek(Compare& compare)
    {
        LADDERA_CURSOR_LOCK(m_pList);
        return m_pList->FindNode_(compare, m_pCurrent);
    }
    // The last node whose Compare is not negative; true when it compares equal.
    bool SeekLast(Compare& compare)
    {
        LADDERA_CURSOR_LOCK(m_pList);
        return m_pList->FindLastNode_(compare, m_pCurrent);
    }

    // Steps one node at a time inside the combined comparer's primary range, counting
    // the nodes the combined comparer matches, until n are counted.
    template <class C>
    int MoveNextMatching(C& combined, int n)
    {
        return MoveMatching(combined, n, true);
    }
    template <class C>
    int MovePrevMatching(C& combined, int n)
    {
        return MoveMatching(combined, n, false);
    }

    // ---- bulk reads: the collection is emptied, then filled in walking order ----

    // While the nodes match `compare`; a negative count means no limit.
    template <class Collection>
    void GetElements(Collection& collection, Compare& compare, int count = -1)
    {
        Collect(collection, &compare, nullptr, count, true);
    }
    template <class Collection>
    void GetElementsBackward(Collection& collection, Compare& compare, int count = -1)
    {
        Collect(collection, &compare, nullptr, count, false);
    }
    // Inside the primary range, the nodes the combined comparer matches.
    template <class Collection, class C>
    void GetMatchingElements(Collection& collection, C& combined, int count = -1)
    {
        Collect(collection, &combined.GetPrimary(), &combined, count, true);
    }
    // Backwards the walk goes on to the head: the primary range is not consulted.
    template <class Collection, class C>
    void GetMatchingElementsBackward(Collection& collection, C& combined, int count = -1)
    {
        Collect(collection, nullptr, &combined, count, false);
    }
    template <class Collection>
    void GetAll(Collection& collection, int count = -1)
    {
        Collect(collection, nullptr, nullptr, count, true);
    }
    template <class Collection>
    void GetAllBackward(Collection& collection, int count = -1)
    {
        Collect(collection, nullptr, nullptr, count, false);
    }

    List* GetList() const { return m_pList; }

protected:
    static bool IsHead(Node* p) { return p->IsTerminator() && p->GetBackwardRef(0) == -1; }
    static bool IsTail(Node* p) { return p->IsTerminator() && p->GetForwardRef(0) == -1; }

    const Element& PeekElement(const char* typeName)
    {
        LADDERA_CURSOR_LOCK(m_pList);
        if (IsHead(m_pCurrent.Get()))
            ErrPeekElementAtHead(typeName);
        if (IsTail(m_pCurrent.Get()))
            ErrPeekElementAtTail(typeName);
        return m_pCurrent->GetElement();
    }

    // Finds the way back after a commit, a rollback or an unlinking of the node.
    void BringUpToDate()
    {
        Node* p = m_pCurrent.Get();
        const bool stale = p->GetGeneration_() != m_pList->GetGeneration_();
        const bool unlinked = !p->IsTerminator() && p->GetForwardRef(0) == -1;
        if (!stale && !unlinked && m_nCommitCount == m_pList->GetCommitCount_())
            return;
        m_nCommitCount = m_pList->GetCommitCount_();
        if (IsHead(p))
            m_pCurrent = NodeRef(m_pList->GetHead_(), true);
        else if (IsTail(p))
            m_pCurrent = NodeRef(m_pList->GetTail_(), true);
        else
            m_pList->FindNode_(p->GetElementKey(), m_pCurrent);
    }

    // Up to n steps; a step onto a sentinel, or onto a node `compare` does not match,
    // ends the walk there uncounted. The node reference changes once, at the end.
    int Walk(int n, bool forward, Compare* compare)
    {
        LADDERA_CURSOR_LOCK(m_pList);
        BringUpToDate();
        Node* x = m_pCurrent.Get();
        int count = 0;
        if (!(forward ? IsTail(x) : IsHead(x))) {
            while (count < n) {
                x = forward ? x->GetNext(0) : x->GetPrev(0);
                VOSK_ASSERT(x != nullptr, "x != NULL", "Laddera_Cursors", __LINE__);
                if (x->IsTerminator() || (compare && compare->Compare(x) != 0))
                    break;
                ++count;
            }
        }
        m_pCurrent = NodeRef(x, true);
        return count;
    }

    template <class C>
    int MoveMatching(C& combined, int n, bool forward)
    {
        LADDERA_CURSOR_LOCK(m_pList);
        BringUpToDate();
        int count = 0;
        while (count < n) {
            Walk(1, forward, nullptr);
            Node* x = m_pCurrent.Get();
            if (x->IsTerminator() || combined.GetPrimary().Compare(x) != 0)
                break;
            if (combined.Compare(x) == 0)
                ++count;
        }
        return count;
    }

    // Adds elements while there is one, `within` (when given) matches, and the count
    // allows; `match` (when given) picks which of them are added and counted. A walk
    // past more nodes than the file can hold ends with a corruption error.
    template <class Collection>
    void Collect(Collection& collection, Compare* within, Compare* match, int count, bool forward)
    {
        LADDERA_CURSOR_LOCK(m_pList);
        BringUpToDate();
        collection.clear();
        if (!within && !match && m_pList->CanWalkFile_()) {
            m_pCurrent = m_pList->CollectFromFile_(m_pCurrent, collection, count, forward);
            return;
        }
        // Without a count the walk would go round a circle of links for ever.
        const long long bound = m_pList->MaxDataNodes_();
        long long visited = 0;
        while (count != 0) {
            Node* x = m_pCurrent.Get();
            if (x->IsTerminator() || (within && within->Compare(x) != 0))
                break;
            if (++visited > bound)
                ErrCorruptRecord(x->GetPosition(), "leads back into the chain of nodes");
            if (!match || match->Compare(x) == 0) {
                collection.push_back(x->GetElement());
                if (count > 0)
                    --count;
            }
            Walk(1, forward, nullptr);
        }
    }

    List* m_pList;
    NodeRef m_pCurrent;
    unsigned long long m_nCommitCount = 0;
};

template <class T>
class RangeCursorT : public CursorT<T>
{
    using Base = CursorT<T>;

public:
    using typename Base::Compare;
    using typename Base::Element;
    using typename Base::Node;

    // A copy of the cursor over the range of nodes that compare equal with `key`.
    template <class K>
    RangeCursorT(const Base& cursor, const K& key)
        : Base(cursor), m_pRange(Holdwell::RefPtr<Compare>(new CompareAdapter<T, K>(key)))
    {}
    RangeCursorT(const RangeCursorT& other) : Base(other), m_pRange(other.m_pRange) {}
    RangeCursorT& operator=(const RangeCursorT& other)
    {
        Base::operator=(other);
        m_pRange = other.m_pRange;
        return *this;
    }
    ~RangeCursorT() = default;

    bool SeekFirst() { return Base::Seek(*m_pRange); }
    bool SeekLast() { return Base::SeekLast(*m_pRange); }

    bool IsBeforeRange() const
    {
        LADDERA_CURSOR_LOCK(this->m_pList);
        return RangePos(this->m_pCurrent.Get()) < 0;
    }
    bool IsAfterRange() const
    {
        LADDERA_CURSOR_LOCK(this->m_pList);
        return RangePos(this->m_pCurrent.Get()) > 0;
    }
    bool IsInRange() const
    {
        LADDERA_CURSOR_LOCK(this->m_pList);
        return RangePos(this->m_pCurrent.Get()) == 0;
    }
    bool IsAtRangeStart() { return IsAtRangeEdge(false); }
    bool IsAtRangeEnd() { return IsAtRangeEdge(true); }

    const Element& GetElement()
    {
        LADDERA_CURSOR_LOCK(this->m_pList);
        const int pos = RangePos(this->m_pCurrent.Get());
        if (pos < 0)
            ErrPeekElementAtHead("Laddera::RangeCursorT");
        if (pos > 0)
            ErrPeekElementAtTail("Laddera::RangeCursorT");
        return this->m_pCurrent->GetElement();
    }

private:
    // Below 0 before the range, 0 inside, above 0 after it.
    int RangePos(Node* p) const
    {
        if (Base::IsHead(p))
            return -1;
        if (Base::IsTail(p))
            return 1;
        return -m_pRange->Compare(p);
    }

    bool IsAtRangeEdge(bool end)
    {
        LADDERA_CURSOR_LOCK(this->m_pList);
        this->BringUpToDate();
        if (this->m_pCurrent == (end ? this->m_pList->GetLastNode() : this->m_pList->GetFirstNode()))
            return true;
        RangeCursorT beyond(*this);
        if (end)
            beyond.MoveNext(1);
        else
            beyond.MovePrev(1);
        const int pos = RangePos(beyond.m_pCurrent.Get());
        return end ? pos > 0 : pos < 0;
    }

    Holdwell::RefPtr<Compare> m_pRange;
};

template <class T>
CursorT<T> SkipListT<T>::GetFirst()
{
    return CursorT<T>::First(this);
}

template <class T>
CursorT<T> SkipListT<T>::GetLast()
{
    return CursorT<T>::Last(this);
}

template <class T>
template <class K>
RangeCursorT<T> SkipListT<T>::GetRangeFirst(const K& key)
{
    RangeCursorT<T> cursor(CursorT<T>::First(this), key);
    cursor.SeekFirst();
    return cursor;
}

template <class T>
template <class K>
RangeCursorT<T> SkipListT<T>::GetRangeLast(const K& key)
{
    RangeCursorT<T> cursor(CursorT<T>::Last(this), key);
    cursor.SeekLast();
    return cursor;
}

} // namespace Laddera
