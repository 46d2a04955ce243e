// The fixtures of the index-term, title and check tests: the definition set of
// tests/data/indexing.xml, documents built on it, an index-term inserter that records
// what it receives, and a small in-memory index that answers the index check.
#pragma once

#include "kelmardoc_TestSupport.h"

#include "documents/kelmardoc_interfacequery.h"

#include <kelmardoc_block.h>
#include <kelmardoc_document.h>
#include <kelmardoc_field.h>
#include <kelmardoc_indexterms.h>

#include <Holdwell_ComObj.h>
#include <KelmarDef_DefinitionSet.h>
#include <KelmarDef_IndexDef.h>
#include <KelmarDef_IndexSection.h>
#include <KelmarDef_VirtualIndexTerm.h>
#include <KelmarIdx_Hits.h>
#include <KelmarIdx_IndexInterfaces.h>

#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace KelmarDocTest {

// A definition set read afresh from tests/data/indexing.xml (tests that change a
// definition read their own).
inline KelmarDef::DefinitionSetPtr LoadIndexingDefinitions()
{
    return LoadDefinitions("indexing.xml");
}

// The set is read on the first call and then shared by all callers in the process. A test that
// changed a definition in it would change it for the tests that run after it too.
inline const KelmarDef::DefinitionSetPtr& IndexingDefinitions()
{
    static const KelmarDef::DefinitionSetPtr set = LoadIndexingDefinitions();
    return set;
}

// EXPECT_TRUE does not end the test, so an unknown ID is reported with its name and the caller
// still goes on with the pointer returned here. A caller that dereferences it relies on the ID
// being in the set.
inline Holdwell::AutoPtrC<KelmarDef::IndexDef>
IndexDef(const char16_t* id, const KelmarDef::DefinitionSetPtr& set = IndexingDefinitions())
{
    Holdwell::AutoPtrC<KelmarDef::IndexDef> def;
    EXPECT_TRUE(set->FindIndexDef(String(id), def)) << Text(String(id));
    return def;
}

// Looks the section up in the definition set as a whole, not within one index definition. As in
// IndexDef, an unknown ID marks the test as failed but does not stop it.
inline KelmarDef::IndexSectionPtrC
IndexSection(const char16_t* id, const KelmarDef::DefinitionSetPtr& set = IndexingDefinitions())
{
    KelmarDef::IndexSectionPtrC section;
    EXPECT_TRUE(set->FindIndexSection(String(id), section)) << Text(String(id));
    return section;
}

// A document of UNITS ("UNITS", "UNITS.SUB", "UNITS.SUB.LEAF" name the block
// definitions) whose root block has the key value "1".
inline DocumentPtr NewUnitDocument(const KelmarDef::DefinitionSetPtr& set = IndexingDefinitions())
{
    DocumentPtr document(new KelmarDoc::Document(false));
    const BlockPtr root = document->CreateRootBlock(BlockDef(u"UNITS", set));
    root->SetChildFieldValue(u"KEY", u"1");
    return document;
}

// One entry per term source received: "<section> <tag or -> '<value>'", with
// " @<adjacency>" when the adjacency is not 0 and " manual" for itkManual.
class RecordingInserter : public Holdwell::UnknownImplBase,
                          public KelmarDoc::IIndexTermInserter,
                          public KelmarIdx::IVirtualIndexTermsCollector
{
public:
    // `collector` decides only what QueryInterface_ answers. The class derives from
    // IVirtualIndexTermsCollector in either case, but with false that interface is refused, so
    // code under test meets an inserter that takes no virtual terms.
    RecordingInserter(Holdwell::AutoPtrC<KelmarDef::IndexDef> indexDef, bool collector)
        : m_pIndexDef(indexDef), m_bCollector(collector)
    {}

    // A new inserter held by `holder`.
    static RecordingInserter* Create(KelmarDoc::IIndexTermInserterPtr& holder,
                                     Holdwell::AutoPtrC<KelmarDef::IndexDef> indexDef, bool collector = true)
    {
        // The raw pointer lets the test read the recorded lists, which the interface in `holder`
        // does not show. It carries no reference of its own, so it may be used only while `holder`
        // or another counted pointer keeps the object alive.
        auto* inserter = new Holdwell::UnknownImplT<RecordingInserter>(indexDef, collector);
        holder = KelmarDoc::IIndexTermInserterPtr(inserter);
        return inserter;
    }

    // A persistent term is written "term '<value>'".
    void Add(const Holdwell::CoPtrC<IUnknown>& term) override
    {
        // The persistent interface is asked for first. A term that answers it is recorded by its
        // value alone and returns early, so it adds nothing to `sources`.
        if (const auto persistent = KelmarDoc::Private::QueryOrEmpty<KelmarDoc::IIndexTerm>(term)) {
            terms.push_back("term '" + Text(persistent->GetTermValue()) + "'");
            return;
        }
        const Holdwell::CoPtrC<KelmarDoc::IIndexTermSource> source(term);
        std::string entry = Text(source->GetIndexSection()->GetID()) + " ";
        // A source without a field, so with no path to show, is written with "-". For section S,
        // path A, value x, adjacency 2 and the manual kind, the finished entry reads "S A 'x' @2
        // manual"; with adjacency 0 and another kind it is just "S A 'x'".
        entry += source->GetField().IsNull() ? std::string("-") : Text(source->GetField()->GetPathInBlock());
        entry += " '" + Text(source->GetTermValue()) + "'";
        if (source->GetTermAdjacency() != 0)
            entry += " @" + std::to_string(source->GetTermAdjacency());
        if (source->GetKind() == KelmarDoc::itkManual)
            entry += " manual";
        terms.push_back(entry);
        // A clone is kept instead of the received object, so the test looks at the source as it
        // was at this call. Since "begin", "end" and persistent terms go into `terms` alone, an
        // index into `terms` is not in general an index into `sources`.
        sources.push_back(source->CreateClone());
    }
    void BeginProcessing(const Holdwell::AutoPtrC<KelmarDoc::Document>&) override
    {
        // The marker goes into the same list as the terms, so one comparison of `terms` also
        // proves that the terms came between the start and the end of processing.
        terms.push_back("begin");
    }
    bool CanIndexField(const Holdwell::AutoPtrC<KelmarDoc::Field>& field) const override
    {
        // An empty refusedTag refuses nothing. Otherwise the field's own tag is compared, not the
        // path that Add writes, so a member of a group is refused by its tag whatever group it
        // stands in.
        return refusedTag.empty() || Text(field->GetTagID()) != refusedTag;
    }
    void EndProcessing() override { terms.push_back("end"); }
    Holdwell::AutoPtrC<KelmarDef::IndexDef> GetIndexDef() const override { return m_pIndexDef; }
    void AddVirtualIndexTerm(Holdwell::AutoPtrC<KelmarDef::VirtualIndexTerm> term) override
    {
        collected.push_back(Text(term->GetPrimaryFieldTagID()));
    }

    std::vector<std::string> terms;
    // Clones of the received term sources in the order of arrival, for tests that need more of a
    // source than its text entry shows.
    std::vector<Holdwell::CoPtr<KelmarDoc::IIndexTermSource>> sources;
    std::vector<std::string> collected;
    std::string refusedTag;

protected:
    HRESULT QueryInterface_(REFIID iid, void** object) override
    {
        if (Holdwell::AnswerInterface<KelmarDoc::IIndexTermInserter>(iid, this, object))
            return S_OK;
        // The flag is tested before the interface is offered: AnswerInterface would otherwise
        // succeed, because the class does implement the collector.
        if (m_bCollector &&
            Holdwell::AnswerInterface<KelmarIdx::IVirtualIndexTermsCollector>(iid, this, object))
            return S_OK;
        *object = nullptr;
        // COM requires the out pointer to be null when an interface is refused, hence the reset
        // before this result.
        return E_NOINTERFACE;
    }

private:
    Holdwell::AutoPtrC<KelmarDef::IndexDef> m_pIndexDef;
    bool m_bCollector;
};

// The condition of the assertion that `raise` fails.
inline std::string Asserted(const std::function<void()>& raise)
{
    return KelmarTest::AssertedCondition(KelmarTest::RaisedText(raise));
}

// ---- a small index: sections by ID, each with its terms and, per term, whether each
// of its hits is reliable. Every term a section is asked for is written into `asked`.

[[noreturn]] inline void NotUsed()
{
    // Throwing makes an unexpected call show up in the test instead of going on with an invented
    // result. As the function is marked noreturn, the stubs that call it can have any return type
    // and need no return statement.
    throw std::logic_error("not used by the document layer's checks");
}

// A cursor over the hits of one term, each given only by its reliability. It keeps no position:
// the one working read starts at the first hit on every call, and the moving and peeking methods
// throw.
class FakeHitCursor : public Holdwell::UnknownImplBase, public KelmarIdx::ITermHitCursor
{
public:
    explicit FakeHitCursor(std::vector<bool> hits) : m_Hits(std::move(hits)) {}

    // The hits the matcher accepts, up to count, from the start.
    void GetNextElements(KelmarIdx::TermHitInserter& inserter, Holdwell::CoPtrC<vosk::_IMatch> matcher,
                         int count) override
    {
        // `count` limits the hits accepted, not those looked at. With hits {false, true, true}, a
        // matcher that takes reliable hits and count 1, the first hit is refused, the second is
        // added, and the loop ends before the third is created. With count 0 no hit is created at
        // all.
        inserter.Empty();
        for (std::size_t i = 0; i < m_Hits.size() && inserter.Count() < count; ++i) {
            // The hits differ only in the last argument, the reliability; the numbers are the same
            // and the texts empty for each of them. A matcher can therefore tell them apart by
            // reliability alone.
            const KelmarIdx::TermHitPtr hit = KelmarIdx::CreateTermHit(
                1, 1, 1, 0, String(), String(), String(), String(), String(), m_Hits[i]);
            if (matcher->Match(Holdwell::CoPtrC<IUnknown>(hit)))
                inserter.Add(hit);
        }
    }
    bool AtFirst() const override { NotUsed(); }
    bool AtEnd() const override { NotUsed(); }
    bool AtLast() const override { NotUsed(); }
    bool AtStart() const override { NotUsed(); }
    Holdwell::CoPtr<KelmarIdx::ITermHitCursor> CreateClone() const override { NotUsed(); }
    // The overload without a matcher throws, so a check that reads hits without filtering them is
    // noticed.
    void GetNextElements(KelmarIdx::TermHitInserter&, int) override { NotUsed(); }
    void GetPrevElements(KelmarIdx::TermHitInserter&, int) override { NotUsed(); }
    void GetPrevElements(KelmarIdx::TermHitInserter&, Holdwell::CoPtrC<vosk::_IMatch>, int) override
    {
        NotUsed();
    }
    Holdwell::CoPtr<KelmarIdx::IIndex> GetIndex() const override { NotUsed(); }
    void MoveFirst() override { NotUsed(); }
    void MoveLast() override { NotUsed(); }
    int MoveNext(int) override { NotUsed(); }
    int MovePrev(int) override { NotUsed(); }
    void PeekNextElements(KelmarIdx::TermHitInserter&, int) const override { NotUsed(); }
    void PeekPrevElements(KelmarIdx::TermHitInserter&, int) const override { NotUsed(); }
    Holdwell::CoPtr<KelmarIdx::ITermHit> PeekTermHit() const override { NotUsed(); }

protected:
    HRESULT QueryInterface_(REFIID iid, void** object) override
    {
        if (Holdwell::AnswerInterface<KelmarIdx::ITermHitCursor>(iid, this, object))
            return S_OK;
        *object = nullptr;
        return E_NOINTERFACE;
    }

private:
    std::vector<bool> m_Hits;
};

// One term of a section. It can give its hit count and a cursor at the start of its hits;
// everything else about it, such as its ID, location, or order among other terms, throws when
// asked for.
class FakeDescriptor : public Holdwell::UnknownImplBase, public KelmarIdx::IDescriptor
{
public:
    explicit FakeDescriptor(std::vector<bool> hits) : m_Hits(std::move(hits)) {}

    Holdwell::CoPtr<KelmarIdx::ITermHitCursor> GetTermHitsBegin() const override
    {
        // Each call makes a new cursor with its own copy of the hits, so a cursor stays usable
        // after the descriptor is released.
        return Holdwell::CoPtr<KelmarIdx::ITermHitCursor>(new Holdwell::UnknownImplT<FakeHitCursor>(m_Hits));
    }
    int CompareContent(unsigned long, KelmarIdx::ComparisonCaseEnum,
                       const Holdwell::CoPtrC<KelmarIdx::IDescriptor>&) const override
    {
        NotUsed();
    }
    int CompareContent(unsigned long, KelmarIdx::ComparisonCaseEnum, const KelmarIdx::DescriptorLocation&,
                       const KelmarIdx::TermUnit&) const override
    {
        NotUsed();
    }
    int CompareID(int) const override { NotUsed(); }
    int CompareLocation(unsigned long, const KelmarIdx::DescriptorLocation&) const override { NotUsed(); }
    int CompareSectionDisplayLabel(unsigned long, const Textura::LightStringT<char16_t>&) const override
    {
        NotUsed();
    }
    int CompareSectionDisplayLabelPartial(unsigned long,
                                          const Textura::LightStringT<char16_t>&) const override
    {
        NotUsed();
    }
    int SortCompareTermUnit(unsigned long, KelmarIdx::ComparisonCaseEnum,
                            const KelmarIdx::TermUnit&) const override
    {
        NotUsed();
    }
    int SortCompareTermUnitPartial(unsigned long, KelmarIdx::ComparisonCaseEnum,
                                   const KelmarIdx::TermUnit&) const override
    {
        NotUsed();
    }
    int SearchCompareTermUnit(unsigned long, KelmarIdx::ComparisonCaseEnum,
                              const KelmarIdx::TermUnit&) const override
    {
        NotUsed();
    }
    int SearchCompareTermUnitPartial(unsigned long, KelmarIdx::ComparisonCaseEnum,
                                     const KelmarIdx::TermUnit&) const override
    {
        NotUsed();
    }
    // Counts reliable and unreliable hits alike: {false, true} gives 2. Telling them apart needs
    // the cursor and a matcher.
    int GetTermHitCount() const override { return static_cast<int>(m_Hits.size()); }
    Holdwell::CoPtr<KelmarIdx::ITermHitCursor> GetTermHitsEnd() const override { NotUsed(); }
    int GetID() const override { NotUsed(); }
    KelmarIdx::DescriptorLocation GetLocation() const override { NotUsed(); }
    int GetNestedDescriptorCount() const override { NotUsed(); }
    Holdwell::CoPtr<KelmarIdx::IDescriptorCursor> GetNestedDescriptorsBegin() const override { NotUsed(); }
    Holdwell::CoPtr<KelmarIdx::IDescriptorCursor> GetNestedDescriptorsEnd() const override { NotUsed(); }
    int GetParentDescriptorID() const override { NotUsed(); }
    Holdwell::CoPtr<KelmarIdx::IDescriptor> GetParentDescriptor() override { NotUsed(); }
    Holdwell::CoPtrC<KelmarIdx::IDescriptor> GetParentDescriptor() const override { NotUsed(); }
    Holdwell::CoPtr<KelmarIdx::ISection> GetSection() override { NotUsed(); }
    Holdwell::CoPtrC<KelmarIdx::ISection> GetSection() const override { NotUsed(); }
    String GetSectionDisplayLabel() const override { NotUsed(); }
    String GetSectionID() const override { NotUsed(); }
    KelmarIdx::SectionSpec GetSectionSpec() const override { NotUsed(); }
    KelmarIdx::TermUnit GetTermUnit() const override { NotUsed(); }
    String GetTermUnitText() const override { NotUsed(); }
    bool IsReversed() const override { NotUsed(); }

protected:
    HRESULT QueryInterface_(REFIID iid, void** object) override
    {
        if (Holdwell::AnswerInterface<KelmarIdx::IDescriptor>(iid, this, object))
            return S_OK;
        *object = nullptr;
        return E_NOINTERFACE;
    }

private:
    std::vector<bool> m_Hits;
};

// One section with its terms. It answers FindDescriptor and the number of terms, and logs each
// term it is asked for in the list that belongs to the FakeIndex.
class FakeSection : public Holdwell::UnknownImplBase, public KelmarIdx::ISection
{
public:
    // Per term, the reliability of each of its hits.
    using Terms = std::map<std::string, std::vector<bool>>;

    // `asked` is kept as a reference, not copied, so the section must not be used after the index
    // that owns the list is gone.
    FakeSection(Terms terms, std::vector<std::string>& asked) : m_Terms(std::move(terms)), m_Asked(asked) {}

    bool FindDescriptor(const KelmarIdx::TermUnit& term, KelmarIdx::ComparisonCaseEnum comparisonCase,
                        bool partial, Holdwell::CoPtr<KelmarIdx::IDescriptor>& descriptor,
                        bool bySortKey) const override
    {
        // Reset before the search, so that a miss leaves the caller with a null descriptor and not
        // with the one of an earlier lookup.
        descriptor.Reset();
        std::string entry = Text(term.GetTerm());
        // The plain entry stands for a case-insensitive search for the whole term, not by sort
        // key. Any other combination is marked, so a test that expects bare terms in `asked` also
        // fails when the caller changes the way it searches.
        if (comparisonCase != KelmarIdx::ccCaseInsensitive || partial || bySortKey)
            entry += " (flags)";
        // Logged before the map is searched, so terms that are not found appear in the list as
        // well.
        m_Asked.push_back(entry);
        // The flags do not influence the result. The map compares the text exactly, so a test has
        // to list a term in the very spelling the code under test asks for: "abc" does not find
        // "Abc".
        const auto found = m_Terms.find(Text(term.GetTerm()));
        if (found == m_Terms.end())
            return false;
        descriptor = Holdwell::CoPtr<KelmarIdx::IDescriptor>(
            new Holdwell::UnknownImplT<FakeDescriptor>(found->second));
        return true;
    }
    int CompareID(const Textura::LightStringT<char16_t>&) const override { NotUsed(); }
    int CompareIDPartial(const Textura::LightStringT<char16_t>&) const override { NotUsed(); }
    int CompareKey(unsigned long, const KelmarIdx::SectionSpec&) const override { NotUsed(); }
    int CompareLabel(unsigned long, const Textura::LightStringT<char16_t>&) const override { NotUsed(); }
    int CompareLabelPartial(unsigned long, const Textura::LightStringT<char16_t>&) const override
    {
        NotUsed();
    }
    // Counts the distinct terms, whatever number of hits they have. A term with an empty list of
    // hits counts too, and FindDescriptor finds it.
    int GetDescriptorCount() const override { return static_cast<int>(m_Terms.size()); }
    Holdwell::CoPtr<KelmarIdx::IIndex> GetIndex() const override { NotUsed(); }
    Holdwell::CoPtr<KelmarIdx::IDescriptorCursor> GetDescriptorsBegin() const override { NotUsed(); }
    Holdwell::CoPtr<KelmarIdx::IDescriptorCursor> GetDescriptorsEnd() const override { NotUsed(); }
    String GetDisplayLabel() const override { NotUsed(); }
    String GetID() const override { NotUsed(); }
    Holdwell::AutoPtrC<KelmarDef::IndexSection> GetIndexSection() const override { NotUsed(); }
    KelmarIdx::SectionSpec GetSectionSpec() const override { NotUsed(); }
    KelmarDef::FieldTypeEnum GetType() const override { NotUsed(); }

protected:
    HRESULT QueryInterface_(REFIID iid, void** object) override
    {
        if (Holdwell::AnswerInterface<KelmarIdx::ISection>(iid, this, object))
            return S_OK;
        *object = nullptr;
        return E_NOINTERFACE;
    }

private:
    Terms m_Terms;
    // Refers to FakeIndex::asked; all sections made by one index append to the same list.
    std::vector<std::string>& m_Asked;
};

// The entry point of the small index: FindSection leads to a FakeSection, its FindDescriptor to a
// FakeDescriptor, and that one's GetTermHitsBegin to a FakeHitCursor. Besides FindSection only
// GetSectionCount gives an answer; the other queries throw.
class FakeIndex : public Holdwell::UnknownImplBase, public KelmarIdx::IIndex
{
public:
    // By section ID.
    using Sections = std::map<std::string, FakeSection::Terms>;

    explicit FakeIndex(Sections sections) : m_Sections(std::move(sections)) {}

    // Gives the index out twice: the returned pointer owns it, while `index` is a plain pointer
    // for reading `asked` afterwards. The plain pointer is valid only as long as a counted one
    // exists.
    static Holdwell::CoPtrC<KelmarIdx::IIndex> Create(Sections sections, FakeIndex*& index)
    {
        index = new Holdwell::UnknownImplT<FakeIndex>(std::move(sections));
        return Holdwell::CoPtrC<KelmarIdx::IIndex>(index);
    }

    bool FindSection(const KelmarIdx::SectionSpec& spec,
                     Holdwell::CoPtr<KelmarIdx::ISection>& section) const override
    {
        // As in FakeSection::FindDescriptor, the result is cleared first, so a section that is not
        // found leaves null. A failed section lookup is not written into `asked`, which holds
        // terms only.
        section.Reset();
        const auto found = m_Sections.find(Text(spec.GetID()));
        if (found == m_Sections.end())
            return false;
        // A new section object with a copy of the terms is made for each lookup. Two lookups of
        // one section give different objects, but both log into the same `asked`.
        section = Holdwell::CoPtr<KelmarIdx::ISection>(
            new Holdwell::UnknownImplT<FakeSection>(found->second, asked));
        return true;
    }
    void Close() override { NotUsed(); }
    void ExportContent(KelmarIdx::ExportFormatType, const String&, vosk::IServiceEnvironment*,
                       const vosk::ArrayT<String>&, Holdwell::CoPtr<vosk::IProgress>, bool) const override
    {
        NotUsed();
    }
    bool FindDescriptorByID(int, Holdwell::CoPtr<KelmarIdx::IDescriptor>&) const override { NotUsed(); }
    Holdwell::CoPtrC<KelmarDef::IDefinitionSet> GetDefinitionSet() const override { NotUsed(); }
    Holdwell::AutoPtrC<KelmarDef::IndexDef> GetIndexDef() const override { NotUsed(); }
    String GetIndexDefID() const override { NotUsed(); }
    unsigned long GetLanguage() const override { NotUsed(); }
    int GetPlacement() const override { NotUsed(); }
    bool IsReadOnly() const override { NotUsed(); }
    std::int64_t GetSectionCount() const override { return static_cast<std::int64_t>(m_Sections.size()); }
    Holdwell::CoPtr<KelmarIdx::ISectionCursor> GetSectionsBegin() const override { NotUsed(); }
    Holdwell::CoPtr<KelmarIdx::ISectionCursor> GetSectionsEnd() const override { NotUsed(); }
    bool Query(const Holdwell::CoPtrC<KelmarIdx::IIndexQuery>&,
               Holdwell::CoPtr<KelmarIdx::IQueryCursor>&) const override
    {
        NotUsed();
    }

    // Mutable because FindSection is const and still hands this list to sections that append to
    // it. Entries stay in the order of the calls across all sections and are not tagged with the
    // section they came from.
    mutable std::vector<std::string> asked;

protected:
    HRESULT QueryInterface_(REFIID iid, void** object) override
    {
        if (Holdwell::AnswerInterface<KelmarIdx::IIndex>(iid, this, object))
            return S_OK;
        *object = nullptr;
        return E_NOINTERFACE;
    }

private:
    Sections m_Sections;
};

} // namespace KelmarDocTest
