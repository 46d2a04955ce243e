// The evaluation context of one index query: what every expression node of the query
// reads while it is reduced and evaluated (the index, the index query with its
// comparison case, thesaurus service and terminate status, the two doc-pointer
// comparers), and a stack whose top holds the comparer in force.
//
// The query entry makes one context per query and pushes the comparer of the chosen
// granularity; nodes push their own elements with TempContextPush, which pops them
// again on every path. A context belongs to the thread that runs its query.
#pragma once

#include "KelmarIdxStream_Index.h"

#include <KelmarIdx_Enums.h>
#include <KelmarIdx_IndexProxies.h>

#include <Holdwell_AutoPtr.h>
#include <Holdwell_CoPtr.h>
#include <vosk_Compare.h>
#include <vosk_QueryTerminateStatus.h>
#include <vosk_Stacks.h>

#include <cstdint>

namespace KelmarDef {
class IndexDef;
}

namespace KelmarIdxStream_QueryLanguage {

class Context
{
public:
    // Neither may be empty (an assertion failure naming the one that is).
    Context(const Holdwell::CoPtrC<KelmarIdxStream::Index>& index,
            const Holdwell::CoPtrC<KelmarIdx::IIndexQuery>& indexQuery);
    // A copy, as the doc-pointer matchers keep one for their life: the same index,
    // index query and comparers made so far (one made later is the copy's own), the
    // case flag once decided, and a stack of its own with the same elements.
    Context(const Context&) = default;
    Context& operator=(const Context&) = delete;

    Holdwell::CoPtrC<KelmarIdxStream::Index> GetIndex() const { return m_pIndex; }
    Holdwell::AutoPtrC<KelmarDef::IndexDef> GetIndexDef() const;
    unsigned long GetLanguage() const;

    // Asked of the index query at every call.
    KelmarIdx::ComparisonCaseEnum GetComparisonCase() const;
    Holdwell::CoPtr<IUnknown> GetThesService() const;
    Holdwell::CoPtr<vosk::IQueryTerminateStatus> GetQueryTerminateStatus() const;
    // 1 for ccCaseInsensitive, 0 for ccCaseSensitive (any other case is an assertion
    // failure), decided at the first call and kept for the context's life.
    int GetSystemComparisonCaseFlag() const;

    // The comparers of doc pointers by document and by data: made at the first call,
    // then the same objects for the context's life.
    Holdwell::CoPtrC<vosk::ICompare> GetCompareDocuments_() const;
    Holdwell::CoPtrC<vosk::ICompare> GetCompareData_() const;

    void Push(const Holdwell::CoPtr<IUnknown>& element) { m_Stack.Push(element); }
    // An empty stack is the array's assertion failure "m_nCount > 0".
    void Pop() { m_Stack.Pop(); }
    // The element `depth` places below the top (0: the top); outside the stack the
    // array's assertion failure "0 <= index" or "index < m_nCount".
    Holdwell::CoPtr<IUnknown> Peek(int depth) const { return m_Stack.Peek(depth); }
    void EmptyStack() { m_Stack.Empty(); }
    bool IsEmptyStack() const { return m_Stack.IsEmpty(); }

private:
    vosk::StackT<Holdwell::CoPtr<IUnknown>> m_Stack;
    Holdwell::CoPtrC<KelmarIdxStream::Index> m_pIndex;
    Holdwell::CoPtrC<KelmarIdx::IIndexQuery> m_pIndexQuery;
    mutable Holdwell::CoPtrC<vosk::ICompare> m_pCompareDocuments;
    mutable Holdwell::CoPtrC<vosk::ICompare> m_pCompareData;
    mutable std::int32_t m_nSystemComparisonCaseFlag = -1;
};

// Pushes an element onto the context's stack for the guard's life.
class TempContextPush
{
public:
    TempContextPush(Context& context, const Holdwell::CoPtr<IUnknown>& element) : m_Context(context)
    {
        m_Context.Push(element);
    }
    ~TempContextPush() { m_Context.Pop(); }
    TempContextPush(const TempContextPush&) = delete;
    TempContextPush& operator=(const TempContextPush&) = delete;

private:
    Context& m_Context;
};

} // namespace KelmarIdxStream_QueryLanguage
