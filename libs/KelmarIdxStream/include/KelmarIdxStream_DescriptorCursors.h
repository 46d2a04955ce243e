// Descriptor cursors: a walk over the descriptors of one location (a section's top
// level, or the nested descriptors of one parent), the range of the "Descriptors"
// list whose elements share that location; and the compares that searches and
// filtered fetches hand to the list.
//
// Every fetch empties its inserter first and then adds in the order of the walk; a
// count below 0 means no limit. A cursor whose index has closed is detached: at
// start and at end, finding, moving and fetching nothing.
#pragma once

#include "KelmarIdxStream_CursorLinks.h"
#include "KelmarIdxStream_Descriptors.h"
#include "KelmarIdxStream_Index.h"

#include <KelmarIdx_IndexInterfaces.h>
#include <KelmarIdx_SectionSpec.h>
#include <KelmarIdx_TermUnit.h>

#include <Holdwell_CoPtr.h>
#include <Holdwell_ComObj.h>
#include <Holdwell_RefPtr.h>
#include <Laddera_Compares.h>
#include <Laddera_Cursors.h>
#include <Laddera_SkipListT.h>
#include <vosk_Match.h>

namespace KelmarIdxStream {

using DescriptorSkipList = Laddera::SkipListT<DescriptorSkipListTraits>;
using DescriptorElementCompare = Laddera::ElementCompare<DescriptorSkipListTraits>;

// A term sought by the sort comparison of terms: the sign of the term minus the
// element's (whole, or the element's beginning when partial).
class DescriptorTermUnitSortKey : public DescriptorElementCompare
{
public:
    DescriptorTermUnitSortKey(const KelmarIdx::TermUnit& term, unsigned long language,
                              KelmarIdx::ComparisonCaseEnum comparisonCase, bool partial)
        : m_Term(term), m_nLanguage(language), m_Case(comparisonCase), m_bPartial(partial)
    {}
    int Compare(const DescriptorPtr& element) override;

protected:
    KelmarIdx::TermUnit m_Term;
    unsigned long m_nLanguage;
    KelmarIdx::ComparisonCaseEnum m_Case;
    bool m_bPartial;
};

// The same by the search comparison, or by the sort comparison in sort mode.
class DescriptorTermUnitSearchKey : public DescriptorTermUnitSortKey
{
public:
    DescriptorTermUnitSearchKey(const KelmarIdx::TermUnit& term, unsigned long language,
                                KelmarIdx::ComparisonCaseEnum comparisonCase, bool partial, bool sortMode)
        : DescriptorTermUnitSortKey(term, language, comparisonCase, partial), m_bSortMode(sortMode)
    {}
    int Compare(const DescriptorPtr& element) override;

private:
    bool m_bSortMode;
};

// 0 for a descriptor that the matcher (when there is one) accepts and whose term text
// holds the filter (when there is one), case ignored; else -1.
class MatchDescriptorsAdapter : public DescriptorElementCompare
{
public:
    MatchDescriptorsAdapter(const Holdwell::CoPtrC<vosk::_IMatch>& matcher,
                            const Textura::StringT<char16_t>& filter)
        : m_pMatcher(matcher), m_Filter(filter)
    {}
    int Compare(const DescriptorPtr& element) override;

private:
    Holdwell::CoPtrC<vosk::_IMatch> m_pMatcher;
    Textura::StringT<char16_t> m_Filter;
};

// The range of one location: the element keys that begin with the location's key
// compare 0, the others by the sign of the location's key minus theirs.
class DescriptorLocationKey : public vosk::ICompareBinaryKey
{
public:
    DescriptorLocationKey(const Index& index, const KelmarIdx::DescriptorLocation& location);
    DescriptorLocationKey(const DescriptorLocationKey& other) : m_Prefix(other.m_Prefix) {}
    DescriptorLocationKey& operator=(const DescriptorLocationKey&) = delete;
    virtual ~DescriptorLocationKey() = default;

    // Held by value only.
    int AddRef() override { return 1; }
    int Release() override { return 1; }
    int CompareBinaryKey(const vosk::BinaryKey& key) const override;

private:
    vosk::BinaryKey m_Prefix;
};

class DescriptorCursor : public Holdwell::UnknownImplBase,
                         public KelmarIdx::IDescriptorCursor,
                         public CursorIdentity
{
public:
    using Range = Laddera::RangeCursorT<DescriptorSkipListTraits>;
    using NodeCompare = Laddera::NodeCompare<DescriptorSkipListTraits>;

    // On the first (last) descriptor of the location in the list.
    static Holdwell::CoPtr<KelmarIdx::IDescriptorCursor> Create(const Index* index, DescriptorSkipList& list,
                                                                const KelmarIdx::DescriptorLocation& location,
                                                                bool atLast);

    HRESULT QueryInterface(REFIID iid, void** object) override
    {
        return Holdwell::UnknownImplBase::QueryInterface(iid, object);
    }
    std::uint32_t AddRef() override { return Holdwell::UnknownImplBase::AddRef(); }
    std::uint32_t Release() override { return Holdwell::UnknownImplBase::Release(); }

    bool AtFirst() const override;
    bool AtEnd() const override;
    bool AtLast() const override;
    bool AtStart() const override;
    Holdwell::CoPtr<KelmarIdx::IDescriptorCursor> CreateClone() const override;
    bool FindFirst(const KelmarIdx::TermUnit& term, KelmarIdx::ComparisonCaseEnum comparisonCase,
                   bool partial) override;
    bool FindLast(const KelmarIdx::TermUnit& term, KelmarIdx::ComparisonCaseEnum comparisonCase,
                  bool partial) override;
    KelmarIdx::DescriptorLocation GetLocation() const override { return m_Location; }
    void GetNextElements(KelmarIdx::DescriptorInserter& inserter, int count) override;
    void GetNextElements(KelmarIdx::DescriptorInserter& inserter, Holdwell::CoPtrC<vosk::_IMatch> matcher,
                         int count, const Textura::StringT<char16_t>& filter) override;
    void GetPrevElements(KelmarIdx::DescriptorInserter& inserter, Holdwell::CoPtrC<vosk::_IMatch> matcher,
                         int count, const Textura::StringT<char16_t>& filter) override;
    int MoveNext(Holdwell::CoPtrC<vosk::_IMatch> matcher, int count,
                 const Textura::StringT<char16_t>& filter) override;
    int MovePrev(Holdwell::CoPtrC<vosk::_IMatch> matcher, int count,
                 const Textura::StringT<char16_t>& filter) override;
    void GetNextElements(KelmarIdx::DescriptorInserter& inserter, Holdwell::CoPtrC<vosk::_IMatch> matcher,
                         int count) override;
    void GetPrevElements(KelmarIdx::DescriptorInserter& inserter, int count) override;
    void GetPrevElements(KelmarIdx::DescriptorInserter& inserter, Holdwell::CoPtrC<vosk::_IMatch> matcher,
                         int count) override;
    bool GetFindBySortKey() const override { return m_bFindBySortKey; }
    void MoveFirst() override;
    void MoveLast() override;
    int MoveNext(int count) override;
    int MovePrev(int count) override;
    Holdwell::CoPtr<KelmarIdx::IDescriptor> PeekDescriptor() const override;
    void PeekNextElements(KelmarIdx::DescriptorInserter& inserter, int count) const override;
    void PeekPrevElements(KelmarIdx::DescriptorInserter& inserter, int count) const override;
    void SetFindBySortKey(bool bySortKey) override { m_bFindBySortKey = bySortKey; }

protected:
    DescriptorCursor(Index* index, const KelmarIdx::DescriptorLocation& location, const Range& range,
                     const Holdwell::RefPtr<NodeCompare>& within);
    HRESULT QueryInterface_(REFIID iid, void** object) override;

private:
    // Every descriptor of the range from the position in one direction (up to
    // `count`, the matching ones only when `match` is given), moving past each.
    void Collect(Range& range, KelmarIdx::DescriptorInserter& inserter, MatchDescriptorsAdapter* match,
                 int count, bool forward) const;
    int Move(MatchDescriptorsAdapter* match, int count, bool forward);
    bool Find(const KelmarIdx::TermUnit& term, KelmarIdx::ComparisonCaseEnum comparisonCase, bool partial,
              bool last);

    IndexLink m_Index;
    KelmarIdx::DescriptorLocation m_Location;
    mutable Range m_Range;
    Holdwell::RefPtr<NodeCompare> m_pWithin;
    bool m_bFindBySortKey = false;
};

} // namespace KelmarIdxStream
