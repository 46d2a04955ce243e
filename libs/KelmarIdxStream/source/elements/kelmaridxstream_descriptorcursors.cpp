// Descriptor cursors and the compares of descriptor searches and filters.
#include <KelmarIdxStream_DescriptorCursors.h>

#include <KelmarDef_IndexDef.h>
#include <KelmarDef_IndexSection.h>

#include <Faulter_Errors.h>
#include <Textura_Functions.h>

namespace KelmarIdxStream {
namespace {

using Traits = DescriptorSkipListTraits;

// -sign(r): the compares answer the sought value minus the element.
int Negated(int r)
{
    // Works from the sign alone: 7 gives 0 - 1 = -1, -3 gives 1 - 0 = 1, and 0 stays 0. A plain -r
    // would overflow for the smallest int.
    return (r < 0) - (r > 0);
}

// An inserter as the list's collections look.
struct InserterCollection
{
    // A reference, not a copy: what the list pushes lands directly in the caller's inserter, which
    // must outlive this adapter.
    KelmarIdx::DescriptorInserter& inserter;
    void clear() { inserter.Empty(); }
    void push_back(const DescriptorPtr& descriptor)
    {
        inserter.Add(Holdwell::CoPtr<KelmarIdx::IDescriptor>(descriptor));
    }
};

} // namespace

// ---- the compares ----

int DescriptorTermUnitSortKey::Compare(const DescriptorPtr& element)
{
    // The element compares itself with the sought term, which is the opposite direction to the one
    // the list expects, hence the negation. The partial flag selects the element's prefix-style
    // compare instead of the full one.
    return Negated(m_bPartial ? element->SortCompareTermUnitPartial(m_nLanguage, m_Case, m_Term)
                              : element->SortCompareTermUnit(m_nLanguage, m_Case, m_Term));
}

int DescriptorTermUnitSearchKey::Compare(const DescriptorPtr& element)
{
    // In sort mode the search uses the order the elements are compared by for sorting, and the
    // search compares below are not reached.
    if (m_bSortMode)
        return DescriptorTermUnitSortKey::Compare(element);
    return Negated(m_bPartial ? element->SearchCompareTermUnitPartial(m_nLanguage, m_Case, m_Term)
                              : element->SearchCompareTermUnit(m_nLanguage, m_Case, m_Term));
}

int MatchDescriptorsAdapter::Compare(const DescriptorPtr& element)
{
    // The answer is only match (0) or no match (-1), never an order, so this compare can filter a
    // walk but cannot steer a search. A null matcher accepts the element and leaves the decision
    // to the filter.
    if (!m_pMatcher.IsNull() && !m_pMatcher->Match(Holdwell::CoPtrC<IUnknown>(element)))
        return -1;
    if (m_Filter.IsEmpty())
        return 0;
    // The user's locale, string sort, case ignored.
    const Textura::StringT<char16_t> text = element->GetTermUnitText();
    // A hit at any position, the very first included, counts as a match: position 0 or 5 gives 0,
    // and only the not-found answer of -1 gives -1.
    return Textura::FindNextEx(0x400, 0x1001, 0, text.c_str(), text.Length(), m_Filter.c_str(),
                               m_Filter.Length()) == -1
               ? -1
               : 0;
}

DescriptorLocationKey::DescriptorLocationKey(const Index& index,
                                             const KelmarIdx::DescriptorLocation& location)
{
    Holdwell::AutoPtrC<KelmarDef::IndexSection> section;
    if (const Holdwell::AutoPtrC<KelmarDef::IndexDef> definition = index.GetIndexDef())
        definition->Find(location.GetSectionID(), section);
    // This term unit serves only to obtain the section's exclude symbols. The prefix must be
    // written with the same symbols as the descriptors' full keys, or its bytes would not be the
    // beginning of theirs.
    const KelmarIdx::TermUnit symbols(section, Textura::StringT<char16_t>(), KelmarDef::ttText);
    m_Prefix = GetDescriptorLocationKey(index.GetLanguage(), location, symbols.GetExcludeSymbols());
}

int DescriptorLocationKey::CompareBinaryKey(const vosk::BinaryKey& key) const
{
    // Only as many bytes of the key as the prefix has take part, so every key that begins with the
    // prefix compares equal. With a prefix of 5 bytes, a key of 12 is compared by its first 5,
    // while a key of 3 is compared whole and cannot be equal.
    const int n = m_Prefix.Length();
    return vosk::CompareKeyBytes(m_Prefix.GetBytes(), n, key.GetBytes(), key.Length() < n ? key.Length() : n);
}

// ---- DescriptorCursor ----

Holdwell::CoPtr<KelmarIdx::IDescriptorCursor>
DescriptorCursor::Create(const Index* index, DescriptorSkipList& list,
                         const KelmarIdx::DescriptorLocation& location, bool atLast)
{
    const DescriptorLocationKey key(*index, location);
    // The same location key picks the starting range and becomes the compare that later finds and
    // walks use to stay inside the location.
    const Holdwell::RefPtr<NodeCompare> within(
        new Laddera::CompareAdapter<Traits, DescriptorLocationKey>(key));
    return Holdwell::CoPtr<KelmarIdx::IDescriptorCursor>(new Holdwell::UnknownImplT<DescriptorCursor>(
        const_cast<Index*>(index), location, atLast ? list.GetRangeLast(key) : list.GetRangeFirst(key),
        within));
}

DescriptorCursor::DescriptorCursor(Index* index, const KelmarIdx::DescriptorLocation& location,
                                   const Range& range, const Holdwell::RefPtr<NodeCompare>& within)
    : m_Index(index), m_Location(location), m_Range(range), m_pWithin(within)
{}

HRESULT DescriptorCursor::QueryInterface_(REFIID iid, void** object)
{
    if (Holdwell::AnswerInterface<KelmarIdx::IDescriptorCursor>(iid, this, object) ||
        Holdwell::AnswerInterface<vosk::IObjectWithID>(iid, this, object))
        return S_OK;
    *object = nullptr;
    return E_NOINTERFACE;
}

Holdwell::CoPtr<KelmarIdx::IDescriptorCursor> DescriptorCursor::CreateClone() const
{
    // The clone starts at the current position with its own copy of the range, so moving one
    // cursor leaves the other where it is. Both share the location compare.
    return Holdwell::CoPtr<KelmarIdx::IDescriptorCursor>(
        new Holdwell::UnknownImplT<DescriptorCursor>(m_Index.Get(), m_Location, m_Range, m_pWithin));
}

bool DescriptorCursor::AtEnd() const
{
    // A closed index counts as the end here and as the start in AtStart, so a loop in either
    // direction stops.
    if (m_Index.IsClosed() || m_Range.IsAfterRange())
        return true;
    if (m_Range.IsInRange())
        return false;
    Range probe(m_Range); // before a range that may be empty
    // The probe is a copy, so the question does not move the cursor. From before the range one
    // step forward lands on the first element, or outside if the range is empty, and then the
    // start is the end too.
    probe.MoveNext(1);
    return !probe.IsInRange();
}

bool DescriptorCursor::AtStart() const
{
    if (m_Index.IsClosed() || m_Range.IsBeforeRange())
        return true;
    if (m_Range.IsInRange())
        return false;
    Range probe(m_Range);
    // The mirror case: from after the range, one step back lands on the last element unless the
    // range is empty.
    probe.MovePrev(1);
    return !probe.IsInRange();
}

bool DescriptorCursor::AtFirst() const
{
    // Needs a real element under the cursor, so an empty range or a closed index gives false here
    // although AtStart gives true.
    return !m_Index.IsClosed() && m_Range.IsInRange() && m_Range.IsAtRangeStart();
}

bool DescriptorCursor::AtLast() const
{
    return !m_Index.IsClosed() && m_Range.IsInRange() && m_Range.IsAtRangeEnd();
}

bool DescriptorCursor::Find(const KelmarIdx::TermUnit& term, KelmarIdx::ComparisonCaseEnum comparisonCase,
                            bool partial, bool last)
{
    // This check has to come before the key is built, because the key takes its language from the
    // index.
    if (m_Index.IsClosed())
        return false;
    DescriptorTermUnitSearchKey key(term, m_Index.Get()->GetLanguage(), comparisonCase, partial,
                                    m_bFindBySortKey);
    // The location compare is joined with the term key, so a term filed under another section or
    // parent does not count as found.
    Laddera::CombinedCompare<Traits, DescriptorTermUnitSearchKey> combined(m_pWithin, &key);
    // The range cursor's own SeekLast takes no compare: the list cursor's is meant.
    return last ? m_Range.Laddera::CursorT<Traits>::SeekLast(combined) : m_Range.Seek(combined);
}

bool DescriptorCursor::FindFirst(const KelmarIdx::TermUnit& term,
                                 KelmarIdx::ComparisonCaseEnum comparisonCase, bool partial)
{
    return Find(term, comparisonCase, partial, false);
}

bool DescriptorCursor::FindLast(const KelmarIdx::TermUnit& term, KelmarIdx::ComparisonCaseEnum comparisonCase,
                                bool partial)
{
    return Find(term, comparisonCase, partial, true);
}

void DescriptorCursor::Collect(Range& range, KelmarIdx::DescriptorInserter& inserter,
                               MatchDescriptorsAdapter* match, int count, bool forward) const
{
    // Emptied before the early return, so a closed index or a count of 0 yields an empty inserter
    // and not the result of an earlier call.
    inserter.Empty();
    if (m_Index.IsClosed() || count == 0)
        return;
    // A walk begun just outside the range on the side it comes from starts on its edge.
    if (forward ? range.IsBeforeRange() : range.IsAfterRange()) {
        if (forward)
            range.MoveNext(1);
        else
            range.MovePrev(1);
    }
    // The range passed in is the one that moves: the Get methods hand in the cursor's own, the
    // Peek methods a copy.
    InserterCollection collection{inserter};
    if (!match) {
        if (forward)
            range.GetElements(collection, *m_pWithin, count);
        else
            range.GetElementsBackward(collection, *m_pWithin, count);
        return;
    }
    Laddera::CombinedCompare<Traits, MatchDescriptorsAdapter> combined(m_pWithin, match);
    if (forward) {
        range.GetMatchingElements(collection, combined, count);
        return;
    }
    // Backward the list's own walk would go on to the head: this one stops where the
    // range does, and after as many steps as the list has elements.
    for (long long steps = range.GetList()->GetCount(); count != 0 && steps >= 0 && range.IsInRange();
         --steps) {
        const DescriptorPtr element = range.GetElement();
        if (match->Compare(element) == 0) {
            collection.push_back(element);
            // Only a match uses up the count. With a count of 2 and the elements match, miss,
            // match, the walk takes three steps. A negative count is never lowered, so it sets no
            // limit.
            if (count > 0)
                --count;
        }
        range.MovePrev(1);
    }
}

int DescriptorCursor::Move(MatchDescriptorsAdapter* match, int count, bool forward)
{
    if (m_Index.IsClosed())
        return 0;
    // A negative count turns the direction round and the sign of the result with it: -3 forward
    // becomes 3 backward, and if only 2 steps succeed the caller gets -2.
    if (count < 0)
        return -Move(match, -count, !forward);
    // A step from outside the range would end, uncounted, one node further out.
    if (count == 0 || (forward ? m_Range.IsAfterRange() : m_Range.IsBeforeRange()))
        return 0;
    // Without a matcher the location compare alone bounds the walk; with one, the two are combined
    // as in Collect.
    if (!match)
        return forward ? m_Range.MoveNextWhile(*m_pWithin, count) : m_Range.MovePrevWhile(*m_pWithin, count);
    Laddera::CombinedCompare<Traits, MatchDescriptorsAdapter> combined(m_pWithin, match);
    return forward ? m_Range.MoveNextMatching(combined, count) : m_Range.MovePrevMatching(combined, count);
}

void DescriptorCursor::GetNextElements(KelmarIdx::DescriptorInserter& inserter, int count)
{
    // Walks the cursor's own range, so the next call continues where this one stopped.
    // PeekNextElements gives elements without moving.
    Collect(m_Range, inserter, nullptr, count, true);
}

void DescriptorCursor::GetNextElements(KelmarIdx::DescriptorInserter& inserter,
                                       Holdwell::CoPtrC<vosk::_IMatch> matcher, int count,
                                       const Textura::StringT<char16_t>& filter)
{
    // Built anew for each call from the caller's matcher and filter, so no filter carries over to
    // later moves.
    MatchDescriptorsAdapter match(matcher, filter);
    Collect(m_Range, inserter, &match, count, true);
}

void DescriptorCursor::GetPrevElements(KelmarIdx::DescriptorInserter& inserter,
                                       Holdwell::CoPtrC<vosk::_IMatch> matcher, int count,
                                       const Textura::StringT<char16_t>& filter)
{
    MatchDescriptorsAdapter match(matcher, filter);
    Collect(m_Range, inserter, &match, count, false);
}

void DescriptorCursor::GetNextElements(KelmarIdx::DescriptorInserter& inserter,
                                       Holdwell::CoPtrC<vosk::_IMatch> matcher, int count)
{
    GetNextElements(inserter, matcher, count, Textura::StringT<char16_t>());
}

void DescriptorCursor::GetPrevElements(KelmarIdx::DescriptorInserter& inserter, int count)
{
    Collect(m_Range, inserter, nullptr, count, false);
}

void DescriptorCursor::GetPrevElements(KelmarIdx::DescriptorInserter& inserter,
                                       Holdwell::CoPtrC<vosk::_IMatch> matcher, int count)
{
    GetPrevElements(inserter, matcher, count, Textura::StringT<char16_t>());
}

int DescriptorCursor::MoveNext(Holdwell::CoPtrC<vosk::_IMatch> matcher, int count,
                               const Textura::StringT<char16_t>& filter)
{
    MatchDescriptorsAdapter match(matcher, filter);
    // The matcher overloads and the plain ones share Move, so negative counts and closed indexes
    // behave alike in all of them.
    return Move(&match, count, true);
}

int DescriptorCursor::MovePrev(Holdwell::CoPtrC<vosk::_IMatch> matcher, int count,
                               const Textura::StringT<char16_t>& filter)
{
    MatchDescriptorsAdapter match(matcher, filter);
    return Move(&match, count, false);
}

int DescriptorCursor::MoveNext(int count)
{
    return Move(nullptr, count, true);
}

int DescriptorCursor::MovePrev(int count)
{
    return Move(nullptr, count, false);
}

void DescriptorCursor::MoveFirst()
{
    // On a closed index the move is silently ignored and the position stays as it was.
    if (!m_Index.IsClosed())
        m_Range.SeekFirst();
}

void DescriptorCursor::MoveLast()
{
    if (!m_Index.IsClosed())
        m_Range.SeekLast();
}

Holdwell::CoPtr<KelmarIdx::IDescriptor> DescriptorCursor::PeekDescriptor() const
{
    // Unlike the moves, which do nothing on a closed index, a peek has no element to answer with
    // and throws.
    if (m_Index.IsClosed())
        Faulter::ThrowAssertException("m_pIndex != NULL", "source\\kelmaridxstream_descriptors", __LINE__);
    return Holdwell::CoPtr<KelmarIdx::IDescriptor>(m_Range.GetElement());
}

void DescriptorCursor::PeekNextElements(KelmarIdx::DescriptorInserter& inserter, int count) const
{
    // The walk moves this copy, which is what lets a const method share Collect with the Get
    // methods.
    Range copy(m_Range);
    Collect(copy, inserter, nullptr, count, true);
}

void DescriptorCursor::PeekPrevElements(KelmarIdx::DescriptorInserter& inserter, int count) const
{
    Range copy(m_Range);
    Collect(copy, inserter, nullptr, count, false);
}

} // namespace KelmarIdxStream
