#include "kelmaridxstream_TermSupport.h"

#include <KelmarIdxStream_IndexTermInserter.h>

#include <Holdwell_RefPtr.h>
#include <vosk_Updatable.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace KelmarIdxStreamTest {
namespace {

using KelmarIdxStream::IndexTermInserter;
using KelmarIdxStream::IndexTermInserterPtr;
using KelmarIdxStream::Transaction;

IndexTermInserter::WordSetPtrC Words(std::initializer_list<const char16_t*> words)
{
    auto* set = new KelmarDoc::WordSet;
    for (const char16_t* word : words)
        set->Add(String(word));
    return IndexTermInserter::WordSetPtrC(set);
}

// A synonym set of these rings.
KelmarIdx::SynonymSetPtr Rings(std::initializer_list<std::initializer_list<const char16_t*>> rings)
{
    KelmarIdx::SynonymSetPtr set(new KelmarIdx::SynonymSet(true));
    int n = 0;
    for (const auto& ring : rings) {
        const String id = String(u"ring") + String(Textura::StringT<char>(std::to_string(++n).c_str()));
        set->CreateSynonymRing(id);
        for (const char16_t* word : ring)
            set->AddSynonym(word, id);
    }
    return set;
}

// Hears the progress events.
struct Listener
{
    std::vector<int> docPointers;
    std::vector<int> terms;
    void DocPointers(IndexTermInserter*, std::int32_t count) { docPointers.push_back(count); }
    void Terms(IndexTermInserter*, std::int32_t count) { terms.push_back(count); }
};

struct InserterFixture : TermFixture
{
    RecordingStoragePtr recording{new Holdwell::UnknownImplT<RecordingStorage>()};
    IndexTermInserterPtr inserter =
        IndexTermInserter::Create(index, KelmarIdxStream::IndexTermStoragePtr(recording));
    KelmarDoc::DocumentPtr document = NewDocument(u"1");

    // The value as the field TI of the root block, handed in whole.
    void AddField(const char16_t* value, const char16_t* tag = u"TI", const char16_t* section = u"TI")
    {
        const KelmarDoc::BlockPtr root = document->GetRootBlock();
        root->SetChildFieldValue(tag, value);
        KelmarDoc::FieldPtrC field;
        ASSERT_TRUE(root->FindChildField(tag, field, false));
        const TestTermSourcePtr source = Source(root, section, value);
        source->field = field;
        inserter->Add(Holdwell::CoPtrC<IUnknown>(source));
    }
    // What the storage received since the last call, sorted.
    std::vector<std::string> Received()
    {
        std::vector<std::string> terms;
        terms.swap(recording->terms);
        std::sort(terms.begin(), terms.end());
        return terms;
    }
    bool Updating() const
    {
        const Holdwell::CoPtr<vosk::IUpdatable> updatable(index);
        return updatable->IsUpdating();
    }
};

using Terms = std::vector<std::string>;

TEST(IndexTermInserter, WordsPassStopWordsBoundsPositiveWordsAndRingsInThatOrder)
{
    struct Case
    {
        const char16_t* value;
        Terms received;
    };
    const Case cases[] = {
        {u"und", {}},                      // stop and positive: the stop word wins
        {u"DER", {}},                      // stop words ignore case
        {u"ab", {"TI ab@0"}},              // short, but positive
        {u"zu", {"TI zu@0"}},              // short, positive in the document
        {u"xy", {}},                       // short
        {u"ok", {"TI OK@0", "TI okay@0"}}, // short and positive, with its ring
        {u"Baum", {"TI Baum@0"}},
        // The ring in its own spelling, each word once (a ring's words are not
        // bounded), then what only the document's ring adds.
        {u"haus", {"TI Geb\xE4ude@0", "TI Haus@0", "TI Hausgemeinschaft@0", "TI Heim@0", "TI H\xFCtte@0"}},
        {u"H\u00fctte", {"TI H\xFCtte@0", "TI haus@0"}},
        // Longer than 8: cut, and not expanded although a ring holds it.
        {u"Hausgemeinschaft", {"TI Hausgeme(...)@0"}},
    };
    for (const Case& c : cases) {
        InserterFixture f;
        f.inserter->SetStopWords(Words({u"und", u"der"}));
        f.inserter->SetPositiveWords(Words({u"und", u"ab", u"ok"}));
        f.inserter->SetSynonyms(
            Rings({{u"Haus", u"Geb\u00e4ude", u"Heim", u"Hausgemeinschaft"}, {u"OK", u"okay"}}));
        f.document->AddDynamicPositiveWord(String(u"zu"));
        f.document->SetDynamicSynonymSet(Rings({{u"haus", u"H\u00fctte"}}));
        f.inserter->BeginProcessing(f.document);
        f.AddField(c.value);
        EXPECT_EQ(f.Received(), c.received) << Text(String(c.value));
        EXPECT_EQ(f.inserter->GetTermCount(), static_cast<int>(c.received.size()));
        f.inserter->EndProcessing();
    }
}

// A stop word set or a ring put in place by a listener of the progress while a value
// is read (at its 500th token of 600) filters or expands the tokens after it, in a
// storage that receives every term and in the index's own, which is shown the tokens a
// run ahead of their terms.
TEST(IndexTermInserter, AWordSetOrRingPutInPlaceWhileAValueIsReadActsOnTheTokensAfterIt)
{
    struct Setter
    {
        IndexTermInserter* inserter = nullptr;
        bool ring = false;
        void OnDocPointers(IndexTermInserter*, std::int32_t)
        {
            if (ring)
                inserter->SetSynonyms(Rings({{u"bridge", u"pons"}}));
            else
                inserter->SetStopWords(Words({u"bridge"}));
        }
    };
    std::u16string value;
    for (int i = 0; i < 600; ++i)
        value += i % 2 ? u"bridge " : u"abbey ";
    // The last 100 tokens hold 50 bridges: dropped, or each one more term.
    for (const bool own : {false, true}) {
        for (const auto& [ring, terms] : {std::pair{false, 550}, std::pair{true, 650}}) {
            InserterFixture f;
            if (own)
                f.inserter = IndexTermInserter::Create(f.index);
            Setter setter{f.inserter.Get(), ring};
            f.inserter->OnDocPointerProgress.Bind<Setter, &Setter::OnDocPointers>(&setter);
            f.inserter->BeginProcessing(f.document);
            f.AddField(value.c_str());
            f.inserter->EndProcessing();
            EXPECT_EQ(f.inserter->GetTermCount(), terms) << own << ring;
            if (!own) {
                EXPECT_EQ(static_cast<int>(f.Received().size()), terms) << ring;
            }
        }
    }
}

TEST(IndexTermInserter, FieldTextIsCutIntoNumberedTokensButTimeRangesAndGeneratedTermsStayWhole)
{
    InserterFixture f;
    f.inserter->SetStopWords(Words({u"der"}));
    f.inserter->BeginProcessing(f.document);
    f.AddField(u"Abbey der  Bridge");
    EXPECT_EQ(f.Received(), (Terms{"TI Abbey@0", "TI Bridge@2"}));
    f.AddField(u"1900 /50", u"DT", u"DT");
    EXPECT_EQ(f.Received(), (Terms{"DT 1900 /50@0"}));

    // A generated term and one without a field skip every filter.
    const TestTermSourcePtr generated = f.Source(f.document->GetRootBlock(), u"TI", u"der");
    generated->kind = KelmarDoc::itkManual;
    generated->field = f.document->GetRootBlock()->GetChildField(0);
    f.inserter->Add(Holdwell::CoPtrC<IUnknown>(generated));
    f.inserter->Add(Holdwell::CoPtrC<IUnknown>(f.Source(f.document->GetRootBlock(), u"TI", u"x")));
    EXPECT_EQ(f.Received(), (Terms{"TI der@0", "TI x@0"}));

    // A negative section bound falls back to the index definition's; its own wins.
    const auto section = f.IndexSection(u"TI");
    const_cast<KelmarDef::IndexSection*>(section.Get())->SetMinTermLength(1);
    f.AddField(u"xy");
    EXPECT_EQ(f.Received(), (Terms{"TI xy@0"}));

    // A blank value still reaches the storage and counts.
    f.inserter->Add(Holdwell::CoPtrC<IUnknown>(f.Source(f.document->GetRootBlock(), u"TI", u" ")));
    EXPECT_EQ(f.Received(), (Terms{"TI  @0"}));
    EXPECT_EQ(f.inserter->GetDocPointerCount(), 7);
    EXPECT_EQ(f.inserter->GetTermCount(), 7);
    // A term the storage refuses is not counted.
    EXPECT_EQ(RaisedText([&] {
                  f.inserter->Add(
                      Holdwell::CoPtrC<IUnknown>(f.Source(f.document->GetRootBlock(), u"TI", u"FAIL")));
              }),
              "storage failed");
    EXPECT_EQ(f.inserter->GetTermCount(), 7);
    f.inserter->EndProcessing();
}

TEST(IndexTermInserter, ADocumentKeyOfTheDocumentIdSectionBecomesTheKeyOfItsRootBlock)
{
    TermFixture f;
    const IndexTermInserterPtr inserter = IndexTermInserter::Create(f.index);
    const KelmarDoc::DocumentPtr document = f.NewDocument(u"1");
    const Holdwell::RefPtr<Transaction> t(new Transaction(f.index));
    inserter->BeginProcessing(document);
    const TestTermSourcePtr known = f.Source(document->GetRootBlock(), u"Document_Id", u"AKTE    00000007x");
    const TestTermSourcePtr unknown = f.Source(document->GetRootBlock(), u"Document_Id", u"NONE    00000007");
    inserter->Add(Holdwell::CoPtrC<IUnknown>(known));
    inserter->Add(Holdwell::CoPtrC<IUnknown>(unknown));
    inserter->EndProcessing();
    t->Commit();
    EXPECT_EQ(Text(known->value), "FOND    00000007x");
    EXPECT_EQ(Text(unknown->value), "NONE    00000007");
    EXPECT_EQ(f.Tree(u"Document_Id"),
              "count 2\nFOND    00000007x t0 n0 1:1@0\nNONE    00000007 t0 n0 1:1@0\n");
}

TEST(IndexTermInserter, ProgressIsReportedEvery500DocPointersAnd1000TermsAndAtTheEnd)
{
    InserterFixture f;
    Listener listener;
    f.inserter->OnDocPointerProgress.Bind<Listener, &Listener::DocPointers>(&listener);
    f.inserter->OnTermProgress.Bind<Listener, &Listener::Terms>(&listener);
    const auto index = [&](int terms) {
        f.inserter->BeginProcessing(f.document);
        for (int i = 0; i < terms; ++i)
            f.inserter->Add(Holdwell::CoPtrC<IUnknown>(f.Source(f.document->GetRootBlock(), u"TI", u"w")));
        f.inserter->EndProcessing();
    };
    index(1499);
    EXPECT_EQ(listener.docPointers, (std::vector<int>{500, 1000, 1499}));
    EXPECT_EQ(listener.terms, (std::vector<int>{1000, 1499}));
    EXPECT_EQ(f.inserter->GetDocPointerCount(), 1499);
    EXPECT_EQ(f.inserter->GetTermCount(), 1499);
    listener = Listener();
    index(600);
    EXPECT_EQ(listener.docPointers, (std::vector<int>{500, 600}));
    EXPECT_EQ(listener.terms, (std::vector<int>{600}));
    EXPECT_FALSE(f.Updating());
}

TEST(IndexTermInserter, IndexingADocumentAgainReplacesItsTermsAndStampsTheIndex)
{
    TermFixture f;
    const IndexTermInserterPtr inserter = IndexTermInserter::Create(f.index);
    const KelmarDoc::DocumentPtr document = f.NewDocument(u"1");
    Chronel::DateTime changed;
    changed.Combine(2024, 5, 17, 10, 30, 0, 0);
    document->SetChangeDate(changed);
    const auto index = [&](const char16_t* term) {
        const Holdwell::RefPtr<Transaction> t(new Transaction(f.index));
        inserter->BeginProcessing(document);
        inserter->Add(Holdwell::CoPtrC<IUnknown>(f.Source(document->GetRootBlock(), u"TI", term)));
        inserter->EndProcessing();
        t->Commit();
    };
    index(u"Abbey");
    index(u"Abbey");
    // Only the last doc info's pointers are left; a descriptor left without any
    // leaves the index.
    EXPECT_EQ(f.Tree(u"TI"), "count 1\nAbbey t0 n0 2:2@0\n");
    index(u"Bridge");
    EXPECT_EQ(f.Tree(u"TI"), "count 1\nBridge t0 n0 3:3@0\n");
    EXPECT_TRUE(f.index->GetTimeStamp(document->GetDocumentDefID()) == changed);
}

// Only a document whose key sorts above every indexed one is known to be new
// without a search: one below the last, new or indexed before, and the last one
// again are removed first; so is one that another inserter indexed after the
// inserter's own last one.
TEST(IndexTermInserter, ADocumentBelowTheLastIndexedOneOrTheLastAgainIsRemovedFirst)
{
    TermFixture f;
    const IndexTermInserterPtr inserter = IndexTermInserter::Create(f.index);
    const IndexTermInserterPtr other = IndexTermInserter::Create(f.index);
    const auto index = [&](const char16_t* number, const char16_t* title, const IndexTermInserterPtr& by) {
        const KelmarDoc::DocumentPtr document = f.NewDocument(number);
        const Holdwell::RefPtr<Transaction> t(new Transaction(f.index));
        by->BeginProcessing(document);
        by->Add(Holdwell::CoPtrC<IUnknown>(f.Source(document->GetRootBlock(), u"TI", title)));
        by->EndProcessing();
        t->Commit();
    };
    index(u"2", u"Abbey", inserter);
    index(u"1", u"Bridge", inserter);
    index(u"3", u"Crown", inserter);
    index(u"1", u"Dome", inserter);
    index(u"3", u"Abbey", inserter);
    // Bridge and Crown left with their documents' first doc infos.
    EXPECT_EQ(f.Tree(u"TI"), "count 2\nAbbey t0 n0 1:1@0 5:5@0\nDome t0 n0 4:4@0\n");
    index(u"4", u"Bridge", other);
    index(u"4", u"Crown", inserter);
    EXPECT_EQ(f.Tree(u"TI"), "count 3\nAbbey t0 n0 1:1@0 5:5@0\nCrown t0 n0 7:7@0\nDome t0 n0 4:4@0\n");
}

// The storage finds each section's hierarchical delimiter once per document: the
// sections of one document keep their own, and a delimiter of the index definition
// changed before the next document splits that document's values.
TEST(IndexTermInserter, HierarchicalDelimitersAreReadAnewForEveryDocument)
{
    TermFixture f;
    const IndexTermInserterPtr inserter = IndexTermInserter::Create(f.index);
    Holdwell::AutoPtr<KelmarDef::IndexDef> indexDef;
    ASSERT_TRUE(f.definitions->FindIndexDef(String(u"Main"), indexDef));
    const auto index = [&](const char16_t* number, const char16_t* title) {
        const KelmarDoc::DocumentPtr document = f.NewDocument(number);
        const Holdwell::RefPtr<Transaction> t(new Transaction(f.index));
        inserter->BeginProcessing(document);
        inserter->Add(Holdwell::CoPtrC<IUnknown>(f.Source(document->GetRootBlock(), u"TI", title)));
        inserter->Add(Holdwell::CoPtrC<IUnknown>(f.Source(document->GetRootBlock(), u"HI", u"1/2")));
        inserter->Add(Holdwell::CoPtrC<IUnknown>(f.Source(document->GetRootBlock(), u"TI", title)));
        inserter->EndProcessing();
        t->Commit();
    };
    index(u"1", u"Abbey/Bridge");
    const std::string levels = f.Tree(u"HI");
    indexDef->SetHierarchicalDescriptorDelimiter(String(u"/"));
    index(u"2", u"Crown/Dome");
    EXPECT_EQ(levels, "count 1\n1 t0 n1\n  2 t2 n0 1:1@0\n");
    EXPECT_EQ(f.Tree(u"TI"),
              "count 2\nAbbey/Bridge t0 n0 1:1@0 1:1@0\nCrown t0 n1\n  Dome t0 n0 2:2@0 2:2@0\n");
}

TEST(IndexTermInserter, ADocumentPoursItsFieldsThroughTheInserterIntoTheIndex)
{
    TermFixture f;
    const IndexTermInserterPtr inserter = IndexTermInserter::Create(f.index);
    const KelmarDoc::DocumentPtr document = f.NewDocument(u"1");
    // A word longer than the bound of 8 is cut, a shorter one than 3 dropped; either
    // keeps its place in the count of positions.
    document->GetRootBlock()->SetChildFieldValue(u"TI", u"Abbey Hausgemeinschaft Bridge");
    f.NewChild(document, u"2")->SetChildFieldValue(u"TI", u"Crown ab Abbey");
    const Holdwell::RefPtr<Transaction> t(new Transaction(f.index));
    document->GetIndexTerms(KelmarDoc::IIndexTermInserterPtr(inserter));
    t->Commit();
    // The document walks its child block first: that block's terms arrive first and
    // give it the first block info.
    EXPECT_EQ(f.Tree(u"TI"), "count 4\nAbbey t0 n0 1:1@2 1:2@0\nBridge t0 n0 1:2@2\nCrown t0 n0 1:1@0\n"
                             "Hausgeme(...) t0 n0 1:2@1\n");
    EXPECT_EQ(inserter->GetTermCount(), 5);
}

// The index's own storage takes a value's tokens as text, the inserter reading the
// tokens a run ahead of their terms; a word set that holds none of them sends each
// through its source instead. Both file the same doc pointers, whatever the tokens'
// order and repeats, across commits and after a rollback; tokens of a later run keep
// their numbers in the value.
TEST(IndexTermInserter, TokensTakenAsTextAreFiledAsTokensThroughTheirSource)
{
    const struct
    {
        const char16_t* root;
        const char16_t* child;
        // Terms met once, each with the number its doc pointers carry.
        std::vector<std::pair<std::string, std::string>> numbered;
    } cases[] = {
        {u"Abbey Bridge Crown Dome", u"Abbey Bridge", {{"Dome", "@3"}}}, // in order
        {u"Dome Abbey Crown Bridge", u"Crown Abbey", {}},                // out of order
        {u"Abbey Abbey Bridge Abbey Abbey", u"Abbey Abbey", {}},         // repeated
        {u"Abbey Hausgemeinschaft ab Bridge", u"ab Crown", {}},          // cut and dropped
        {u"Abbey", u"Abbey", {}},                                        // one token
        // more tokens than the inserter reads ahead at once, new and met before
        {u"Abbey Bridge Crown Dome Abbey Bridge Crown Dome Elm Fen Abbey Gate Bridge Heath Isle Crown Jetty "
         u"Keep Dome Lane Mill Abbey Nave",
         u"Crown Abbey Bridge Crown Dome Abbey Bridge Crown Dome Elm Fen Abbey Gate Bridge Heath Isle Oak",
         {{"Jetty", "@16"}, {"Nave", "@22"}, {"Oak", "@16"}}},
    };
    for (const auto& c : cases) {
        std::string trees[2];
        for (const bool throughSource : {false, true}) {
            TermFixture f;
            const IndexTermInserterPtr inserter = IndexTermInserter::Create(f.index);
            if (throughSource)
                inserter->SetStopWords(Words({u"zzz"}));
            for (const auto& [key, commit] : {std::pair{u"1", true}, std::pair{u"2", false},
                                              std::pair{u"3", true}, std::pair{u"4", true}}) {
                const KelmarDoc::DocumentPtr document = f.NewDocument(key);
                document->GetRootBlock()->SetChildFieldValue(u"TI", c.root);
                f.NewChild(document, u"2")->SetChildFieldValue(u"TI", c.child);
                const Holdwell::RefPtr<Transaction> t(new Transaction(f.index));
                document->GetIndexTerms(KelmarDoc::IIndexTermInserterPtr(inserter));
                if (commit)
                    t->Commit();
                else
                    t->Rollback();
            }
            trees[throughSource] = f.Tree(u"TI");
        }
        EXPECT_EQ(trees[0], trees[1]) << Text(String(c.root));
        EXPECT_NE(trees[0].find("Abbey"), std::string::npos) << trees[0];
        for (const auto& [term, number] : c.numbered) {
            const std::size_t at = trees[0].find("\n" + term + " ");
            ASSERT_NE(at, std::string::npos) << term << "\n" << trees[0];
            const std::string line = trees[0].substr(at + 1, trees[0].find('\n', at + 1) - at - 1);
            // Documents 1, 3 and 4, each with the term at that number.
            std::size_t count = 0;
            for (std::size_t from = line.find(number); from != std::string::npos;
                 from = line.find(number, from + 1))
                ++count;
            EXPECT_EQ(count, 3u) << line;
        }
    }
}

TEST(IndexTermInserter, EachDocumentIsFilteredByItsOwnDynamicWordSets)
{
    InserterFixture f;
    const KelmarDoc::DocumentPtr second = f.NewDocument(u"2");
    f.document->AddDynamicStopWord(String(u"Abbey"));
    f.document->SetDynamicSynonymSet(Rings({{u"Bridge", u"Pont"}}));
    const auto index = [&](const KelmarDoc::DocumentPtr& document) {
        f.document = document;
        f.inserter->BeginProcessing(document);
        f.AddField(u"Abbey Bridge");
        f.inserter->EndProcessing();
        return f.Received();
    };
    EXPECT_EQ(index(f.document), (Terms{"TI Bridge@1", "TI Pont@1"}));
    EXPECT_EQ(index(second), (Terms{"TI Abbey@0", "TI Bridge@1"}));
}

TEST(IndexTermInserter, AFailedRemovalClosesTheUpdateBracketAgain)
{
    InserterFixture f;
    f.Impl().SetNeedsReopen();
    EXPECT_NE(RaisedText([&] { f.inserter->BeginProcessing(f.document); }), "<nothing raised>");
    EXPECT_FALSE(f.Updating());
    EXPECT_EQ(f.inserter->GetTermCount(), 0);
}

TEST(IndexTermInserter, WithoutIndexOrDocumentTheNullPointerErrorIsRaised)
{
    TermFixture f;
    const IndexTermInserterPtr inserter = IndexTermInserter::Create();
    EXPECT_TRUE(inserter->GetIndexDef().IsNull());
    const KelmarDoc::DocumentPtr document = f.NewDocument(u"1");
    for (const auto& raise : std::vector<std::function<void()>>{
             [&] { inserter->BeginProcessing(document); },
             [&] { inserter->EndProcessing(); },
             [&] { inserter->AddVirtualIndexTerm({}); },
             [&] { inserter->Add({}); },
             [&] {
                 inserter->Add(Holdwell::CoPtrC<IUnknown>(f.Source(document->GetRootBlock(), u"TI", u"x")));
             },
         })
        EXPECT_NE(RaisedText(raise).find("Attempt to dereference null pointer"), std::string::npos);
    EXPECT_EQ(KelmarTest::AssertedCondition(RaisedText(
                  [&] { IndexTermInserter::Create(f.index, KelmarIdxStream::IndexTermStoragePtr()); })),
              "!pStorage.IsEmpty()");

    // An item that is no term source cannot be cast.
    const IndexTermInserterPtr withIndex = IndexTermInserter::Create(f.index);
    EXPECT_NE(RaisedText([&] { withIndex->Add(Holdwell::CoPtrC<IUnknown>(f.index)); }).find("Could not cast"),
              std::string::npos);
    EXPECT_EQ(Text(withIndex->GetIndexDef()->GetID()), "Main");
    Holdwell::CoPtr<KelmarDoc::IIndexTermInserter> asInserter;
    Holdwell::CoPtr<KelmarIdx::IVirtualIndexTermsCollector> asCollector;
    EXPECT_GE(Holdwell::TryQueryInterface(asInserter, withIndex), 0);
    EXPECT_GE(Holdwell::TryQueryInterface(asCollector, withIndex), 0);
}

TEST(IndexTermInserter, CanIndexFieldDecidesByHierarchyAndReferenceRelevance)
{
    struct Case
    {
        bool wanted, hierarchical, reference, referenceKey;
        int relevance;
        bool result;
    };
    const Case cases[] = {
        {false, false, false, false, 1, true}, {false, true, false, false, 0, false},
        {true, true, false, false, 1, true},   {false, false, true, true, 1, true},
        {false, false, true, false, 0, true},  {false, false, true, false, 1, false},
        {false, false, true, false, 2, true},  {false, true, true, true, 0, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(KelmarIdxStream::CanIndexFieldOf(c.wanted, c.hierarchical, c.reference, c.referenceKey,
                                                   c.relevance),
                  c.result)
            << c.wanted << c.hierarchical << c.reference << c.referenceKey << c.relevance;

    InserterFixture f;
    const KelmarDoc::BlockPtr root = f.document->GetRootBlock();
    root->SetChildFieldValue(u"TI", u"Abbey");
    KelmarDoc::FieldPtr field;
    ASSERT_TRUE(root->FindChildField(u"TI", field, false));
    const Holdwell::AutoPtrC<KelmarDoc::Field> asked(field);
    EXPECT_TRUE(f.inserter->CanIndexField(asked));
    field->SetHierarchical(true);
    EXPECT_FALSE(f.inserter->CanIndexField(asked));
    f.inserter->SetIndexHierarchicalFields(true);
    EXPECT_TRUE(f.inserter->CanIndexField(asked));
}

TEST(IndexTermInserter, SettingsReachTheStorage)
{
    InserterFixture f;
    EXPECT_FALSE(f.inserter->isCandidateBuilding());
    f.inserter->SetCheckupIndex(Holdwell::CoPtrC<KelmarIdx::IIndex>(f.index));
    EXPECT_TRUE(f.inserter->isCandidateBuilding());
    EXPECT_TRUE(f.recording->checkup);
    f.inserter->SetCheckupIndex({});
    EXPECT_FALSE(f.inserter->isCandidateBuilding());
    f.inserter->SetIndex({});
    EXPECT_TRUE(f.recording->index.IsNull());
}

} // namespace
} // namespace KelmarIdxStreamTest
