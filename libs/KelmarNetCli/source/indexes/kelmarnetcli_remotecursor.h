// What the bidirectional remote cursors (descriptors, sections, term hits) share:
// the edge statuses they keep of the server's cursor, the check of the one match
// they accept, and the fetch that takes every remaining element in answers of at
// most the server's batch size.
#pragma once

#include <kelmarnetcli_netindex.h>

#include <Faulter_Errors.h>
#include <Holdwell_CoPtr.h>
#include <KelmarIdx_Hits.h>
#include <KelmarNetBase_CursorEnums.h>
#include <Textura_Compare.h>
#include <vosk_Inserters.h>
#include <vosk_Match.h>

namespace KelmarNetCli::Private {

template <class R>
using Made = Holdwell::AutoObject<R, Holdwell::RefObject>;

// The order of cursor IDs: ordinal, case-sensitive.
inline int CompareCursorID(const Textura::StringT<char16_t>& own, const Textura::LightStringT<char16_t>& id)
{
    return Textura::StrCompareBinary(own.c_str(), own.Length(), id.c_str(), id.Length());
}

// A non-empty match must be the reliable-item match; `condition` names the check.
inline void CheckReliableMatch(const Holdwell::CoPtrC<vosk::_IMatch>& match, const char* condition,
                               const char* source, int line)
{
    if (match.IsNull())
        return;
    void* self = nullptr;
    if (const_cast<vosk::_IMatch*>(match.Get())
            ->QueryInterface(uuidT<KelmarIdx::MatchReliableIndexItem>::uuid(), &self) != S_OK)
        Faulter::ThrowAssertException(condition, source, line);
    const_cast<vosk::_IMatch*>(match.Get())->Release(); // the reference the answer added
}

// Hands every element on to the caller's inserter and leaves it as it is when a
// request empties it, so that later answers add to the earlier ones.
template <class A>
class AppendingInserterT : public vosk::Private::InserterImplT<AppendingInserterT<A>, A, vosk::InserterT<A>>
{
    using Base = vosk::Private::InserterImplT<AppendingInserterT<A>, A, vosk::InserterT<A>>;

public:
    explicit AppendingInserterT(vosk::InserterT<A>* target) : Base(target) {}
    void Add(A value) override
    {
        ++m_nAdded;
        this->m_pTarget->Add(value);
    }
    int Count() const override { return this->m_pTarget->Count(); }
    void Empty() override {}
    int Added() const { return m_nAdded; }

private:
    int m_nAdded = 0;
};

// A get of `count` elements (every remaining one when negative). The server hands
// over a bounded number per answer and says by an edge status short of or on the
// end it went towards that more remain; a negative count repeats the get until it
// does not, or until an answer brings nothing. `send(inserter)` sends one get and
// answers its edge status. The first answer empties the caller's inserter.
template <class A, class Send>
KelmarNet::CursorEdgeStatusEnum GetAll(vosk::InserterT<A>& inserter, int count, const Send& send)
{
    KelmarNet::CursorEdgeStatusEnum status = send(&inserter);
    if (count >= 0)
        return status;
    while (status == KelmarNet::cesBeforeEdge || status == KelmarNet::cesAtEdge) {
        AppendingInserterT<A> appending(&inserter);
        appending.AddRef(); // on the stack: the count never reaches zero
        status = send(&appending);
        if (appending.Added() == 0)
            break;
    }
    return status;
}

// An edge test of a remote cursor: the status asked for from the server (`fetch`)
// while unknown; at the edge or past it, or with `pastOnly` only past it.
template <class Fetch>
bool EdgeReached(const KelmarNet::CursorEdgeStatusEnum& status, const Fetch& fetch, bool pastOnly)
{
    if (status == KelmarNet::cesUnknown)
        fetch();
    return status == KelmarNet::cesAfterEdge || (!pastOnly && status == KelmarNet::cesAtEdge);
}

} // namespace KelmarNetCli::Private
