/*
 * Checks the two matchers that filter doc pointers: one drops a document when a term of a given
 * section matches an expression, the other keeps a document whose key lies in one of several key
 * range sets. MatcherFixture opens an index in memory on a definition set read from XML, then
 * enters documents, blocks and terms in one transaction. Tests make doc pointers with Item and
 * pass them to a matcher, directly or through a filtered sequence. Two test doubles record what
 * happens inside: the definition set counts segment look-ups, and the term test lists the texts it
 * was asked. Together they show that block types are cached and that only terms of the wanted
 * section are tested.
 */
#include "kelmaridxstream_TestContent.h"

#include "query/kelmaridxstream_docpointermatchers.h"

#include <KelmarIdxStream_DocPointerComparers.h>
#include <KelmarIdxStream_DocPointerSequences.h>

#include <Holdwell_RefPtr.h>
#include <vosk_SortedSequences.h>

#include <kelmar/testing/InertDefinitions.h>
#include <kelmar/testing/TreePaths.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace KelmarIdxStreamTest {
namespace {

using KelmarIdxStream::CoDocPointer;
using KelmarIdxStream::CoDocPointer_MatchByExpression;
using KelmarIdxStream::CoDocPointer_MatchByKeyRangeSet;
using KelmarIdxStream::DocPointer;
using KelmarIdxStream_QueryLanguage::Context;

// The definition set of tests/data/matchers.xml, counting the segment look-ups.
class CountingDefinitions : public KelmarTest::InertDefinitionSet
{
public:
    // Loads the real definitions once; the two look-ups overridden below go to this set, and the
    // remaining behaviour comes from the inert base apart from GetLanguage.
    CountingDefinitions()
    {
        m_pSet = KelmarDef::CreateDefinitionSet(true);
        KelmarDef::XMLDefReader reader(true);
        reader.ReadFromURL(Wide(KelmarTest::TreePath(KELMAR_TEST_DATA) + "/matchers.xml"), m_pSet);
    }

    using KelmarTest::InertDefinitionSet::FindIndexDef;
    using KelmarTest::InertDefinitionSet::FindSegment;
    // An override hides the base's other overloads of the same name, so the using declarations
    // above are needed to keep them callable.
    bool FindIndexDef(const String& id, Holdwell::AutoPtrC<KelmarDef::IndexDef>& out) const override
    {
        return Holdwell::CoPtrC<KelmarDef::IDefinitionSet>(m_pSet)->FindIndexDef(id, out);
    }
    bool FindSegment(const LightString& id, Holdwell::CoPtrC<KelmarDef::ISegment>& out) const override
    {
        // Counted before the search, so a look-up that finds nothing, as for LOSE, counts as well.
        ++segmentLookups;
        return Holdwell::CoPtrC<KelmarDef::IDefinitionSet>(m_pSet)->FindSegment(id, out);
    }
    unsigned long GetLanguage() const override { return m_pSet->GetLanguage(); }

    // Mutable because FindSegment is const in the interface.
    mutable int segmentLookups = 0;

protected:
    HRESULT QueryInterface_(REFIID iid, void** object) override
    {
        // COM expects the out pointer to be null when E_NOINTERFACE is returned, hence the reset
        // below.
        if (Holdwell::AnswerInterface<KelmarDef::IDefinitionSet>(iid, this, object))
            return S_OK;
        *object = nullptr;
        return E_NOINTERFACE;
    }

private:
    KelmarDef::DefinitionSetPtr m_pSet;
};

// Minimal query for the Context. The matchers are built straight from a section ID or from key
// range sets, so no test here parses its text; both services are null.
class FixedQuery : public KelmarIdx::Private::ValueObjectT<KelmarIdx::IIndexQuery>
{
public:
    String GetQueryText() const override { return String(u"Titel[TI] = 'x' AND NOT Ort[PL] = 'Berlin'"); }
    KelmarIdx::ComparisonCaseEnum GetComparisonCase() const override { return KelmarIdx::ccCaseSensitive; }
    Holdwell::CoPtr<IUnknown> GetThesService() const override { return {}; }
    Holdwell::CoPtr<vosk::IQueryTerminateStatus> GetQueryTerminateStatus() const override { return {}; }

protected:
    HRESULT QueryInterface_(REFIID iid, void** object) override
    {
        if (Holdwell::AnswerInterface<KelmarIdx::IIndexQuery>(iid, this, object))
            return S_OK;
        *object = nullptr;
        return E_NOINTERFACE;
    }
};

// The right side of AND NOT: a term text equal to the value, the texts it was asked.
class EqualsText : public Holdwell::UnknownImplBase, public KelmarIdxStream_QueryLanguage::IContextMatch
{
public:
    explicit EqualsText(const char16_t* value) : m_Value(value) {}

    // Both bases bring in the IUnknown methods. Forwarding them to UnknownImplBase gives the
    // object one reference count, whichever base pointer is used.
    HRESULT QueryInterface(REFIID iid, void** object) override
    {
        return Holdwell::UnknownImplBase::QueryInterface(iid, object);
    }
    std::uint32_t AddRef() override { return Holdwell::UnknownImplBase::AddRef(); }
    std::uint32_t Release() override { return Holdwell::UnknownImplBase::Release(); }
    bool MatchText(Context&, const String& text) const override
    {
        // Noted before comparing, so texts that do not match are listed too, as "Hamburg" is in
        // the first test. The context plays no part in the answer.
        asked.push_back(Text(text));
        return vosk::HashTableTraits_Default<char16_t>::Equal(text, m_Value);
    }

    mutable std::vector<std::string> asked;

protected:
    HRESULT QueryInterface_(REFIID iid, void** object) override
    {
        if (Holdwell::AnswerInterface<KelmarIdxStream_QueryLanguage::IContextMatch>(iid, this, object))
            return S_OK;
        *object = nullptr;
        return E_NOINTERFACE;
    }

private:
    String m_Value;
};

// An index in memory on the counting definitions with four documents:
//   doc info 1  blocks 1 "FOND    1" and 11 "AKTE    11"    PL "Berlin"
//   doc info 2  block 2 "AKTE    2"                         PL "Hamburg"
//   doc info 3  blocks 3 "SERIE   3" and 4 "LOSE    4"      no term in PL
//   doc info 5  block 5 "SERIE   5"                         PL "Berlin"
// and the term "x" of TI in documents 1, 3 and 5; every term's doc pointer lies in
// the block of the document's own ID. LOSE has no segment.
struct MatcherFixture
{
    // Members are built in the order declared: content and context both take family.index in their
    // initializers, so family has to stay ahead of them.
    FamilyFixture family;
    Holdwell::CoPtr<Holdwell::UnknownImplT<CountingDefinitions>> definitions{
        new Holdwell::UnknownImplT<CountingDefinitions>};
    IndexContent content{family.index.Get()};
    Context context{Holdwell::CoPtrC<KelmarIdxStream::Index>(family.index),
                    Holdwell::CoPtrC<KelmarIdx::IIndexQuery>(
                        Holdwell::CoPtr<KelmarIdx::IIndexQuery>(new Holdwell::UnknownImplT<FixedQuery>))};

    MatcherFixture()
    {
        // The index must be open on the counting definitions before the lists and terms below are
        // filled.
        family.index->OpenInMemory(Holdwell::CoPtrC<KelmarDef::IDefinitionSet>(definitions), String(kIndexID),
                                   String(u"Main"));
        // Spans all insertions below; they are committed together at the end of the constructor.
        const Holdwell::RefPtr<KelmarIdxStream::Transaction> t(
            new KelmarIdxStream::Transaction(family.index));
        // Enters one element in a list and its ID in the matching map. The map holds the element's
        // key, not the element, so the two insertions belong together: with just one of them, list
        // and map would disagree.
        const auto record = [&](IndexImpl::BlockInfoList& list, IndexImpl::KeysByID& byID, int id,
                                const char16_t* docKey, const char16_t* blockKey) {
            const KelmarIdxStream::BlockInfoPtr element = list.GetTraits()->CreateElement();
            element->SetID(id);
            element->SetDocKey(KelmarDef::DocKey(String(docKey)).GetText());
            element->SetBlockKey(KelmarDef::BlockKey(String(blockKey)).GetText());
            list.Insert(element);
            byID.Insert(id, list.GetTraits()->GetElementKey(element));
        };
        IndexImpl& x = content.Impl();
        // A doc info uses its document key as block key too. There is no doc info 4 or 11; these
        // IDs exist only as blocks.
        for (const auto& [id, docKey] : std::vector<std::pair<int, const char16_t*>>{
                 {1, u"FOND    1"}, {2, u"AKTE    2"}, {3, u"SERIE   3"}, {5, u"SERIE   5"}})
            record(*x.GetDocInfos(), x.GetDocInfosByID(), id, docKey, docKey);
        // Blocks 11 and 4 carry a document key of another type than their own: AKTE 11 lies in
        // FOND 1, LOSE 4 in SERIE 3. The tests use them to tell the document from the block.
        for (const auto& [id, docKey, blockKey] :
             std::vector<std::tuple<int, const char16_t*, const char16_t*>>{{1, u"FOND    1", u"FOND    1"},
                                                                            {11, u"FOND    1", u"AKTE    11"},
                                                                            {2, u"AKTE    2", u"AKTE    2"},
                                                                            {3, u"SERIE   3", u"SERIE   3"},
                                                                            {4, u"SERIE   3", u"LOSE    4"},
                                                                            {5, u"SERIE   5", u"SERIE   5"}})
            record(*x.GetBlockInfos(), x.GetBlockInfosByID(), id, docKey, blockKey);
        content.AddTerm(u"x", {1, 3, 5}, u"TI");
        content.AddTerm(u"Berlin", {1, 5}, u"PL");
        content.AddTerm(u"Hamburg", {2}, u"PL");
        t->Commit();
    }

    // Document and block are given separately, so Item(1, 11) is a pointer to document 1 through
    // its block 11.
    Holdwell::CoPtr<IUnknown> Item(int docInfoID, int blockInfoID) const
    {
        return Holdwell::CoPtr<IUnknown>(CoDocPointer::Create(
            family.index.Get(), DocPointer(1, docInfoID, blockInfoID, docInfoID, 0, true)));
    }
    // Each call makes a new matcher. The caller can keep the test object to read afterwards which
    // texts were asked.
    Holdwell::CoPtr<CoDocPointer_MatchByExpression> NotBerlin(const Holdwell::CoPtr<EqualsText>& test) const
    {
        return CoDocPointer_MatchByExpression::Create(
            context, String(u"PL"), Holdwell::CoPtrC<KelmarIdxStream_QueryLanguage::IContextMatch>(test));
    }
};

Holdwell::CoPtr<EqualsText> Berlin()
{
    return Holdwell::CoPtr<EqualsText>(new Holdwell::UnknownImplT<EqualsText>(u"Berlin"));
}

// Turns a missing section into "-", so that the case table can state it as text.
std::string SectionID(const Holdwell::AutoPtrC<KelmarDef::IndexSection>& section)
{
    return section ? Text(section->GetID()) : std::string("-");
}

TEST(DocPointerMatchers, TheExpressionMatcherKeepsADocumentUnlessOneOfItsTermsInTheSectionMatches)
{
    MatcherFixture f;
    const auto test = Berlin();
    // One matcher serves all cases, since the repeated block types at the end of the table must
    // meet what the earlier ones left in its cache.
    const auto matcher = f.NotBerlin(test);
    struct Case
    {
        int docInfo, blockInfo;
        const char* blockTypeSection; // what the block type carries under "PL"
        bool kept;
        const char* what;
    };
    const Case cases[] = {
        {1, 1, "PL", false, "an index entry of the segment; Berlin in PL"},
        {1, 11, "PL", false, "a virtual index term named PL; Berlin comes from block 1"},
        {2, 2, "PL", true, "only Hamburg in PL"},
        {3, 3, "-", true, "a segment without PL, a document without PL"},
        {3, 4, "-", true, "no segment, a document without PL"},
        {5, 5, "-", false, "a segment without PL, but Berlin in PL of the document"},
        // Later doc pointers of the block types met above: answered from the cache.
        {3, 3, "-", true, "SERIE again"},
        {3, 4, "-", true, "LOSE again"},
        {1, 1, "PL", false, "FOND again"},
    };
    // Each round asks for the block type's section through Match and again through
    // GetBlockTypeSection, yet nine rounds lead to 4 look-ups. Term tests are repeated: document 1
    // comes up three times and asks "Berlin" each time, while document 3 has no term in PL and
    // asks nothing.
    for (const Case& k : cases) {
        EXPECT_EQ(k.kept, matcher->Match(Holdwell::CoPtrC<IUnknown>(f.Item(k.docInfo, k.blockInfo))))
            << k.what;
        KelmarIdxStream::BlockInfoPtr block;
        // Fatal on failure, because block is dereferenced right below.
        ASSERT_TRUE(f.family.index->FindBlockInfoByID(k.blockInfo, block));
        // The type comes from the block's key, not the document's: block 11 is looked up as AKTE
        // although its document is a FOND.
        EXPECT_EQ(k.blockTypeSection, SectionID(matcher->GetBlockTypeSection(
                                          KelmarDef::BlockKey(block->GetBlockKey()).GetType())))
            << k.what;
    }
    // FOND, AKTE, SERIE and LOSE: each asked of the definition set once.
    EXPECT_EQ(4, f.definitions->segmentLookups);
    // Only terms of PL were tested, the walk stopping at the first that matched.
    EXPECT_EQ(std::vector<std::string>({"Berlin", "Berlin", "Hamburg", "Berlin", "Berlin"}), test->asked);
}

// Titel = 'x' AND NOT Ort = 'Berlin': the filtered sequence of the left side's hits
// keeps the document that has no place at all and drops those whose place is Berlin.
TEST(DocPointerMatchers, AndNotKeepsTheHitsWhoseDocumentHasNoMatchingTerm)
{
    MatcherFixture f;
    KelmarIdxStream::DocPointerArrayPtr titles(new KelmarIdxStream::DocPointerArray);
    // Documents 1, 3 and 5 are those that hold the term "x" of TI.
    for (int document : {1, 3, 5})
        titles->Add(DocPointer(1, document, document, document, 0, true));
    const auto kept = vosk::Create_FilteredSequence(
        Holdwell::CoPtrC<vosk::_IMatch>(f.NotBerlin(Berlin())),
        KelmarIdxStream::ArrayDocPointerSequence::Create(f.family.index.Get(), titles));
    std::vector<int> documents;
    // GetNext runs on until the matcher accepts a hit and returns false when none is left: 1 is
    // dropped, 3 handed out, 5 dropped.
    for (Holdwell::CoPtr<IUnknown> item; kept->GetNext(item);)
        documents.push_back(Holdwell::CoPtr<KelmarIdxStream::IDocPointer>(item)->GetDocInfoID());
    EXPECT_EQ(std::vector<int>({3}), documents);
}

TEST(DocPointerMatchers, KeyRangeSetsHoldTheDocumentKeyOfTheDocInfo)
{
    MatcherFixture f;
    const auto set = [](const char16_t* text) {
        KelmarDoc::KeyRangeSetPtr made(new KelmarDoc::KeyRangeSet());
        made->LoadFromString(String(text), true);
        return KelmarDoc::KeyRangeSetPtrC(made);
    };
    vosk::ArrayT<KelmarDoc::KeyRangeSetPtrC> sets;
    // Builds a matcher from the sets present at the time of the call, so the calls before the
    // first Add get none and the one for two gets both.
    const auto matcher = [&] {
        return CoDocPointer_MatchByKeyRangeSet::Create(
            vosk::ArrayIteratorT<KelmarDoc::KeyRangeSetPtrC>(&sets, 0), f.context);
    };
    const auto kept = [&](const Holdwell::CoPtr<CoDocPointer_MatchByKeyRangeSet>& m, int docInfo, int block) {
        return m->Match(Holdwell::CoPtrC<IUnknown>(f.Item(docInfo, block)));
    };
    // No sets reject every doc pointer.
    EXPECT_FALSE(kept(matcher(), 1, 1));
    EXPECT_FALSE(matcher()->Contains(KelmarDef::BlockKey(u"FOND", u"1")));

    // With these ranges the keys of a doc info and its block can disagree: FOND 1 lies in 1-5,
    // while AKTE 11 lies outside 1-9. The pointer to document 1 through block 11 is thus kept only
    // if the document's key decides.
    sets.Add(set(u"(AKTE) 1-9"));
    sets.Add(set(u"(FOND) 1-5"));
    const auto two = matcher();
    EXPECT_EQ(2, two->GetRanges().Count());
    // The doc info's key, not the block's: doc info 1 is FOND 1, also through block 11
    // (AKTE 11, which no set holds).
    EXPECT_TRUE(kept(two, 1, 11));
    EXPECT_TRUE(kept(two, 2, 2));  // AKTE 2: the first set
    // The number 3 lies in both ranges, but the type SERIE occurs in neither set; type and number
    // must both fit.
    EXPECT_FALSE(kept(two, 3, 3)); // SERIE 3: neither
    // Contains takes a key directly, without a doc pointer; 6 is just past the end of 1-5.
    EXPECT_FALSE(two->Contains(KelmarDef::BlockKey(u"FOND", u"6")));
}

TEST(DocPointerMatchers, AnItemThatIsNoDocPointerIsAnInvalidCast)
{
    MatcherFixture f;
    // Without sets the matcher would reject any doc pointer, yet it still has to raise for a
    // foreign item instead of returning false.
    vosk::ArrayT<KelmarDoc::KeyRangeSetPtrC> none;
    const Holdwell::CoPtr<vosk::_IMatch> matchers[] = {
        Holdwell::CoPtr<vosk::_IMatch>(f.NotBerlin(Berlin())),
        Holdwell::CoPtr<vosk::_IMatch>(CoDocPointer_MatchByKeyRangeSet::Create(
            vosk::ArrayIteratorT<KelmarDoc::KeyRangeSetPtrC>(&none, 0), f.context))};
    // A genuine COM object that is no doc pointer, so the failure comes from the cast and not from
    // a null item.
    const Holdwell::CoPtrC<IUnknown> comparer{
        Holdwell::CoPtr<IUnknown>(KelmarIdxStream::CoDocPointer_CompareByBlock::Create())};
    for (const auto& matcher : matchers) {
        // Searching backward from position 0 can only match at the very start, so a result of 0
        // means the text begins with this phrase; otherwise rfind returns npos.
        EXPECT_EQ(0u, RaisedText([&] { matcher->Match(comparer); }).rfind("Could not cast from ", 0));
        // The matchers answer _IMatch and IUnknown only.
        void* object = &object;
        EXPECT_EQ(E_NOINTERFACE,
                  matcher->QueryInterface(uuidT<KelmarIdxStream::IDocPointer>::uuid(), &object));
        // The pointer started out non-null, so null here shows that QueryInterface itself cleared
        // it.
        EXPECT_EQ(nullptr, object);
    }
}

} // namespace
} // namespace KelmarIdxStreamTest
