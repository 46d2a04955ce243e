/*
 * Drives the indexer and the bulk-load inserter built on top of it, from single fields to
 * incremental loads. Most tests send the terms to a recording storage, which keeps them as text,
 * can run a callback for each term and fails on demand; the others write into the index itself,
 * where rollback and replacement can be seen. Bound listeners answer the indexer's questions or
 * throw from within its events. After a failure the tests look at everything a document touches:
 * counts, transaction, update state, the document's lock and its held-back notifications. The
 * bulk-load tests then decide through the same listeners whether a document reached the indexer.
 */
#include "kelmaridxstream_IndexerSupport.h"

#include <KelmarIdxStream_Indexer.h>

#include <kelmardoc_keyrangecollector.h>

#include <Faulter_Errors.h>
#include <Holdwell_RefPtr.h>
#include <vosk_Updatable.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace KelmarIdxStreamTest {
namespace {

using KelmarIdxStream::IndexDocumentInserter;
using KelmarIdxStream::Indexer;
using KelmarIdxStream::IndexerBase;
using KelmarIdxStream::IndexTermInserter;
using KelmarIdxStream::IndexTermInserterPtr;
using Terms = std::vector<std::string>;
using DocumentPtrC = Holdwell::AutoPtrC<KelmarDoc::Document>;

struct IndexerFixture : TermFixture
{
    // Members are initialised in the order of their declaration: the inserter is built from the
    // recording storage and the indexer from the inserter, so these three lines must keep their
    // order.
    RecordingStoragePtr recording{new Holdwell::UnknownImplT<RecordingStorage>()};
    IndexTermInserterPtr inserter;
    Holdwell::AutoPtr<Indexer> indexer;

    // Over the recording storage, or with `intoIndex` over the index itself.
    explicit IndexerFixture(const char* file = "indexer.xml", const char16_t* indexDefID = u"Main",
                            bool intoIndex = false)
        : TermFixture(1033, file, indexDefID),
          inserter(intoIndex
                       ? IndexTermInserter::Create(index)
                       : IndexTermInserter::Create(index, KelmarIdxStream::IndexTermStoragePtr(recording))),
          indexer(new Holdwell::AutoObject<Indexer>(inserter))
    {
        // The inserter received the index when it was created; the indexer has to be given it
        // separately.
        indexer->SetIndex(index);
    }

    // A clean document AKTE with TI "Abbey Bridge" and HI "12".
    template <class D = KelmarDoc::Document, class... A>
    Holdwell::AutoPtr<D> Document(const char16_t* number, A... args) const
    {
        Holdwell::AutoPtr<D> document;
        // Without further arguments the document is built as D(false). Other types pass their own:
        // ClonableDocument its fixture, TestDocument a flag.
        if constexpr (sizeof...(A) == 0)
            document = Holdwell::AutoPtr<D>(new D(false));
        else
            document = Holdwell::AutoPtr<D>(new D(args...));
        Fill(*document, number);
        document->GetRootBlock()->SetChildFieldValue(u"TI", u"Abbey Bridge");
        document->GetRootBlock()->SetChildFieldValue(u"HI", u"12");
        // Comes after the fields are set, so that a document found dirty later was changed by the
        // indexing and not by this set-up.
        document->SetClearState();
        return document;
    }
    bool Updating() const
    {
        // Still true after a call would mean that the indexer left an update of the index open.
        const Holdwell::CoPtr<vosk::IUpdatable> updatable(index);
        return updatable->IsUpdating();
    }
    Terms Sorted() const
    {
        // Sorts a copy. The recording keeps the order of arrival, which the test of the "keymiss"
        // terms compares.
        Terms terms = recording->terms;
        std::sort(terms.begin(), terms.end());
        return terms;
    }
    std::vector<int> Counts() const
    {
        // The expected vectors in the tests follow this order: doc pointers, terms, skipped
        // documents, indexed documents.
        return {indexer->GetDocPointerCount(), indexer->GetTermCount(), indexer->GetSkippedDocumentsCount(),
                indexer->GetIndexedDocumentsCount()};
    }
};

// Answers the indexer's questions and hears what the broadcasters deliver.
struct Listener
{
    bool indexIt = true;
    bool clone = false;
    std::vector<std::string> asked;
    std::vector<int> delivered;
    void BeforeIndex(IndexerBase*, DocumentPtrC document, bool& flag)
    {
        // The flag arrives as true, so a document is indexed unless a listener objects.
        EXPECT_TRUE(flag);
        asked.push_back("index " + Text(document->GetKey().GetText()));
        flag = indexIt;
    }
    void QueryClone(IndexerBase*, const KelmarDef::DocKey& key, bool& flag)
    {
        // Here the default is the other way round: without an answer the given document itself is
        // indexed.
        EXPECT_FALSE(flag);
        asked.push_back("clone " + Text(key.GetText()));
        flag = clone;
    }
    void Broadcast(const ZEPT::Notifications::Broadcaster*, const ZEPT::Notifications::Message& message)
    {
        delivered.push_back(message.id);
    }
};

// A document whose clone is a new document of the same content.
class ClonableDocument : public KelmarDoc::Document
{
public:
    // Only the address of the fixture is kept, so the fixture has to outlive the document and may
    // not move.
    explicit ClonableDocument(const IndexerFixture* fixture) : Document(false), m_pFixture(fixture) {}
    KelmarDoc::DocumentPtr CreateClone() const override
    {
        // Nothing is copied from this object. The clone is built afresh as number 1 with the
        // fixture's standard fields, so it has the same content only while this document is number
        // 1 and unchanged. It gets the fixture too and can be cloned in turn.
        return KelmarDoc::DocumentPtr(m_pFixture->Document<ClonableDocument>(u"1", m_pFixture));
    }

private:
    const IndexerFixture* m_pFixture;
};

TEST(Indexer, AnEmptyTermInserterFailsTheAssertion)
{
    // The raised text quotes the failed condition, and the test looks for that part only.
    EXPECT_NE(RaisedText([] {
                  Holdwell::AutoObject<Indexer> indexer{IndexTermInserterPtr()};
              }).find("!pIndexTermInserter.IsEmpty()"),
              std::string::npos);
}

TEST(Indexer, ADocumentRefusedBeforeIndexingOnlyCountsAsSkipped)
{
    IndexerFixture f;
    Listener listener;
    listener.indexIt = false;
    f.indexer->OnBeforeIndexDocument.Bind<Listener, &Listener::BeforeIndex>(&listener);
    f.indexer->OnQueryIndexClone.Bind<Listener, &Listener::QueryClone>(&listener);
    const auto document = f.Document(u"1");
    f.indexer->IndexDocument(document);
    // Only one question was asked: the refusal comes before the indexer asks about a clone.
    EXPECT_EQ(listener.asked, (std::vector<std::string>{"index " + Text(document->GetKey().GetText())}));
    EXPECT_EQ(f.Counts(), (std::vector<int>{0, 0, 1, 0}));
    EXPECT_TRUE(f.recording->terms.empty());
    EXPECT_TRUE(f.index->IsEmpty());
    // The term inserter was not even configured.
    EXPECT_TRUE(f.inserter->OnTermProgress.IsEmpty());
    EXPECT_FALSE(document->IsDirty());
}

TEST(Indexer, AClonedDocumentIsIndexedWhileTheOneGivenStaysUnlockedAndUnchanged)
{
    IndexerFixture f;
    Listener listener;
    listener.clone = true;
    f.indexer->OnQueryIndexClone.Bind<Listener, &Listener::QueryClone>(&listener);
    const auto document = f.Document<ClonableDocument>(u"1", &f);
    int seen = 0;
    // Runs in the middle of IndexDocument, the only time at which the lock can be observed.
    f.recording->onTerm = [&](const SourcePtrC& source) {
        // Counted because the expectations in this callback would pass unnoticed if it never ran.
        ++seen;
        EXPECT_NE(source->GetDocument().Get(), document.Get());
        EXPECT_TRUE(source->GetDocument()->IsDirtyStateLocked());
        EXPECT_FALSE(document->IsDirtyStateLocked());
    };
    f.indexer->IndexDocument(document);
    EXPECT_EQ(listener.asked, (std::vector<std::string>{"clone " + Text(document->GetKey().GetText())}));
    // HI holds "12" but gives no term here; the two terms are the words of TI with their positions
    // 0 and 1.
    EXPECT_EQ(f.Sorted(), (Terms{"TI Abbey@0", "TI Bridge@1"}));
    EXPECT_EQ(seen, 2);
    EXPECT_FALSE(document->IsDirty());
    // The last number stays 0: IndexDocument does not count the document as indexed, which is left
    // to AddIndexedDocument.
    EXPECT_EQ(f.Counts(), (std::vector<int>{2, 2, 0, 0}));
}

TEST(Indexer, IndexingADocumentAgainReplacesItsTerms)
{
    // Writes into the index itself, because the recording storage shows only what was sent and not
    // what was replaced.
    IndexerFixture f("indexer.xml", u"Main", true);
    const auto document = f.Document(u"1");
    f.indexer->IndexDocument(document);
    document->GetRootBlock()->SetChildFieldValue(u"TI", u"Crown");
    f.indexer->IndexDocument(document);
    // A single entry is left. Had the second run only added its terms, "Abbey" and "Bridge" would
    // still be listed.
    EXPECT_EQ(f.Tree(u"TI"), "count 1\nCrown t0 n0 2:2@0\n");
    EXPECT_FALSE(f.Updating());
}

// Which references are resolved, and which "keymiss" terms follow.
TEST(Indexer, BrokenReferencesBecomeKeyMissTermsInTheOrderReported)
{
    struct Case
    {
        const char* what;
        const char* file;
        const char16_t* indexDef;
        // A persistent document is a TestDocument with a session; otherwise a plain document
        // without one is indexed.
        bool persistent;
        bool service;
        bool candidates;
        int realized;
        Terms keyMiss;
    };
    // The first row meets every condition and each later row changes just one of them. A missing
    // section still lets the references be resolved once and only suppresses the terms, while the
    // last three rows resolve nothing at all.
    const Case cases[] = {
        {"both have the section",
         "indexer.xml",
         u"Main",
         true,
         true,
         false,
         1,
         {"keymiss HI 12@0", "keymiss TI Abbey Bridge@0"}},
        {"the index definition lacks it", "indexer.xml", u"Other", true, true, false, 1, {}},
        {"the definition set lacks it", "terms.xml", u"Main", true, true, false, 1, {}},
        {"not persistent", "indexer.xml", u"Main", false, true, false, 0, {}},
        {"no reference service", "indexer.xml", u"Main", true, false, false, 0, {}},
        {"building candidates", "indexer.xml", u"Main", true, true, true, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        IndexerFixture f(c.file, c.indexDef);
        const TestSessionPtr session(new Holdwell::AutoObject<TestSession>());
        const TestReferenceServicePtr references(new Holdwell::UnknownImplT<TestReferenceService>());
        // The expected terms follow this order, HI before TI, and are compared unsorted.
        references->brokenTags = {u"HI", u"TI"};
        if (c.service)
            session->environment->references = references;
        // Giving the inserter an index to check against is what makes it build candidates.
        if (c.candidates)
            f.inserter->SetCheckupIndex(Holdwell::CoPtrC<KelmarIdx::IIndex>(f.index));
        DocumentPtrC document = f.Document(u"1");
        if (c.persistent) {
            const auto persistent = f.Document<TestDocument>(u"1", false);
            // The reference service hangs on the session's environment, so the document needs this
            // session to lead the indexer to it.
            persistent->SetSession(session.Get());
            document = persistent;
        }
        f.indexer->IndexDocument(document);
        Terms keyMiss;
        // With start position 0, rfind can only match at the beginning, so this keeps the terms
        // with that prefix and leaves out the ordinary ones.
        for (const std::string& term : f.recording->terms)
            if (term.rfind("keymiss ", 0) == 0)
                keyMiss.push_back(term);
        EXPECT_EQ(keyMiss, c.keyMiss);
        EXPECT_EQ(references->realized, c.realized);
        // Caching is switched on for the indexer's life and given back at its end.
        f.indexer = Holdwell::AutoPtr<Indexer>();
        // Where no reference was resolved, not a single call is expected. Caching is thus switched
        // on when first needed and not when the indexer is created, and there is nothing to give
        // back.
        const std::vector<bool> caching = c.realized ? std::vector<bool>{true, false} : std::vector<bool>{};
        EXPECT_EQ(references->cachingCalls, caching);
    }
}

// One indexer meeting documents of both kinds in turn resolves the references of each
// persistent one alone.
TEST(Indexer, ReferencesOfEachPersistentDocumentAreResolvedAmongOthers)
{
    IndexerFixture f("indexer.xml", u"Main");
    const TestSessionPtr session(new Holdwell::AutoObject<TestSession>());
    const TestReferenceServicePtr references(new Holdwell::UnknownImplT<TestReferenceService>());
    session->environment->references = references;
    // All persistent documents share one session and with it one service, so its counter adds up
    // over the whole run.
    const auto persistent = [&](const char16_t* number) {
        const auto document = f.Document<TestDocument>(number, false);
        document->SetSession(session.Get());
        return DocumentPtrC(document);
    };
    const DocumentPtrC documents[] = {f.Document(u"1"), persistent(u"2"), f.Document(u"3"), f.Document(u"4"),
                                      persistent(u"5")};
    // Running totals: documents 2 and 5 are persistent and raise the total to 1 and 2. The plain
    // ones between them must neither use the service left from document 2 nor prevent its use for
    // document 5.
    const int realizedAfter[] = {0, 1, 1, 1, 2};
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        f.indexer->IndexDocument(documents[i]);
        EXPECT_EQ(references->realized, realizedAfter[i]);
    }
}

TEST(Indexer, AFailingDocumentLeavesDocumentIndexAndCountsAsTheyWere)
{
    IndexerFixture f;
    // A first document makes the counts differ from zero, so that restoring them can be told from
    // resetting them.
    f.indexer->IndexDocument(f.Document(u"1"));
    const std::vector<int> before = f.Counts();
    const auto document = f.Document(u"2");
    // The word "FAIL" makes the recording storage raise "storage failed" while the document is
    // being indexed.
    document->GetRootBlock()->SetChildFieldValue(u"TI", u"Crown FAIL");
    // Changing the title made the document dirty; it has to be clean again for the later check to
    // say anything about the indexing.
    document->SetClearState();
    Listener listener;
    document->GetNotificationBroadcaster().OnBroadcast.Bind<Listener, &Listener::Broadcast>(&listener);
    // A notification raised while the document is locked is held back, then dropped.
    f.recording->onTerm = [&](const SourcePtrC&) {
        document->GetNotificationBroadcaster().Broadcast(4711, ZEPT::VariantValue());
    };
    EXPECT_EQ(RaisedText([&] { f.indexer->IndexDocument(document); }), "storage failed");
    EXPECT_EQ(f.Counts(), before);
    // The update and the transaction are separate brackets around a document, and both must be
    // closed on the way out of a failure.
    EXPECT_FALSE(f.Updating());
    EXPECT_FALSE(f.Impl().InTransaction());
    EXPECT_FALSE(document->IsDirty());
    EXPECT_FALSE(document->IsDirtyStateLocked());
    EXPECT_TRUE(listener.delivered.empty());
    // An empty delivery list alone could mean that the message is still waiting; this shows that
    // it was discarded.
    EXPECT_TRUE(document->GetNotificationBroadcaster().GetPendingMessage().IsNull());
    // Unlocked again: a broadcast now is delivered at once.
    document->GetNotificationBroadcaster().Broadcast(4712, ZEPT::VariantValue());
    EXPECT_EQ(listener.delivered, (std::vector<int>{4712}));
}

TEST(Indexer, FailedIndexChangesAreRolledBackAndResetClearsTheCounts)
{
    // With the index itself as target, a rollback has something to undo.
    IndexerFixture f("indexer.xml", u"Main", true);
    struct Failing
    {
        void Progress(IndexerBase*, std::int32_t) { Faulter::ThrowException(u"listener failed"); }
    } failing;
    // The final report of the document's doc pointers comes after its terms are in
    // the index.
    f.indexer->OnDocPointerProgress.Bind<Failing, &Failing::Progress>(&failing);
    EXPECT_EQ(RaisedText([&] { f.indexer->IndexDocument(f.Document(u"1")); }), "listener failed");
    EXPECT_TRUE(f.index->IsEmpty());
    // The listener throws at each report, so it has to go before the next document can succeed.
    f.indexer->OnDocPointerProgress.Clear();
    f.indexer->IndexDocument(f.Document(u"1"));
    // These two counters are raised by the caller, independently of the call to IndexDocument
    // before.
    f.indexer->AddSkippedDocument();
    f.indexer->AddIndexedDocument();
    // The first attempt got as far as its terms but adds nothing: the counts are 2, 2 and not 4,
    // 4.
    EXPECT_EQ(f.Counts(), (std::vector<int>{2, 2, 1, 1}));
    f.indexer->Reset();
    EXPECT_EQ(f.Counts(), (std::vector<int>{0, 0, 0, 0}));
}

// Inside an open transaction a document's changes join it, to be written by its
// commit; a document that fails leaves that transaction unable to commit, as the
// rollback of a nested transaction leaves it.
TEST(Indexer, InsideAnOpenTransactionADocumentJoinsItAndAFailureSpoilsIt)
{
    IndexerFixture f("indexer.xml", u"Main", true);
    using KelmarIdxStream::Transaction;
    {
        const Holdwell::RefPtr<Transaction> outer(new Transaction(f.index));
        f.indexer->IndexDocument(f.Document(u"1"));
        // The document's own nested transaction is closed again; what remains is the outer one.
        EXPECT_EQ(1, f.Impl().GetTransactionLevel());
        outer->Commit();
    }
    EXPECT_FALSE(f.index->IsEmpty());
    struct Failing
    {
        void Progress(IndexerBase*, std::int32_t) { Faulter::ThrowException(u"listener failed"); }
    } failing;
    // Bound only now, so that the first document could go through and be committed.
    f.indexer->OnDocPointerProgress.Bind<Failing, &Failing::Progress>(&failing);
    const Holdwell::RefPtr<Transaction> outer(new Transaction(f.index));
    EXPECT_EQ(RaisedText([&] { f.indexer->IndexDocument(f.Document(u"2")); }), "listener failed");
    // The failure ended the nested level only. The outer transaction stays open, and its owner
    // learns of the failure from Commit().
    EXPECT_EQ(1, f.Impl().GetTransactionLevel());
    EXPECT_EQ(RaisedText([&] { outer->Commit(); }),
              "The skip list transaction cannot be committed: a change inside it failed and was rolled "
              "back. Roll the transaction back.");
}

TEST(Indexer, IndexFieldIndexesTheFieldsAutomaticTerms)
{
    IndexerFixture f;
    const auto document = f.Document(u"1");
    KelmarDoc::FieldPtrC field;
    // Fatal, because the calls below cannot work without the field.
    ASSERT_TRUE(document->GetRootBlock()->FindChildField(u"TI", field, false));
    f.indexer->IndexField(field, KelmarDoc::Field::imAllIndexTerms, 0);
    EXPECT_EQ(f.Sorted(), (Terms{"TI Abbey@0", "TI Bridge@1"}));
    // Indexing a field counts its doc pointers and terms but leaves both document counters alone.
    EXPECT_EQ(f.Counts(), (std::vector<int>{2, 2, 0, 0}));
    EXPECT_FALSE(f.Updating());
}

TEST(Indexer, AFailingFieldClosesBracketAndTransactionAndLeavesTheCounts)
{
    IndexerFixture f;
    const auto document = f.Document(u"1");
    document->GetRootBlock()->SetChildFieldValue(u"TI", u"Crown FAIL");
    KelmarDoc::FieldPtrC field;
    ASSERT_TRUE(document->GetRootBlock()->FindChildField(u"TI", field, false));
    EXPECT_EQ(RaisedText([&] { f.indexer->IndexField(field, KelmarDoc::Field::imAllIndexTerms, 0); }),
              "storage failed");
    EXPECT_EQ(f.Counts(), (std::vector<int>{0, 0, 0, 0}));
    // IndexField opens a processing bracket on the inserter; left open, it would carry over into
    // the next call.
    EXPECT_FALSE(f.inserter->IsProcessing());
    EXPECT_FALSE(f.Updating());
    EXPECT_FALSE(f.Impl().InTransaction());
    // Nothing stays half open: the next field goes through.
    document->GetRootBlock()->SetChildFieldValue(u"TI", u"Crown");
    // Removes whatever the failed attempt had already recorded. The field object found earlier is
    // used again and shows the new title.
    f.recording->terms.clear();
    f.indexer->IndexField(field, KelmarDoc::Field::imAllIndexTerms, 0);
    EXPECT_EQ(f.Sorted(), (Terms{"TI Crown@0"}));
}

// A child block without a title takes its parent's as a hierarchical field while
// the document is indexed, and loses it again, on success and on failure alike.
TEST(Indexer, HierarchicalFieldsExistOnlyWhileTheDocumentIsIndexed)
{
    // The same steps run once to the end and once into the failure, so the clean-up is checked on
    // both ways out.
    for (const char16_t* title : {u"Abbey", u"Abbey FAIL"}) {
        SCOPED_TRACE(Text(String(title)));
        IndexerFixture f;
        // The parent's title is passed down to the child only with this option on.
        f.inserter->SetIndexHierarchicalFields(true);
        const KelmarDoc::DocumentPtr document = f.NewDocument(u"1");
        document->GetRootBlock()->SetChildFieldValue(u"TI", title);
        const KelmarDoc::BlockPtr child = f.NewChild(document, u"2");
        document->SetClearState();
        std::vector<std::string> seen;
        // Notes the block type along with the value, since the parent and the child yield the same
        // words and could not be told apart otherwise.
        f.recording->onTerm = [&](const SourcePtrC& source) {
            seen.push_back(Text(source->GetTermBlock()->GetBlockDef()->GetID()) + " " +
                           Text(source->GetTermValue()));
        };
        const bool fails = String(title) != String(u"Abbey");
        if (fails)
            EXPECT_EQ(RaisedText([&] { f.indexer->IndexDocument(DocumentPtrC(document)); }),
                      "storage failed");
        else
            f.indexer->IndexDocument(DocumentPtrC(document));
        // The child's copy of the title gave its term (the failing one fails there).
        EXPECT_NE(std::find(seen.begin(), seen.end(), "AKTE.FILE Abbey"), seen.end());
        EXPECT_FALSE(child->ContainsChildField(u"TI"));
        // Adding and removing the child's title must not count as a change to the document.
        EXPECT_FALSE(document->IsDirty());
    }
}

// ---- the bulk-load inserter ----

// Hears the inserter's events.
struct InserterListener
{
    // All kinds of events go into one list, so the order between them can be checked too.
    std::vector<std::string> events;
    void Added(IndexDocumentInserter*, KelmarDoc::PersistentDocumentPtr document, std::int32_t count)
    {
        events.push_back("added " + Text(document->GetKey().GetText()) + " " + std::to_string(count));
    }
    void Error(IndexDocumentInserter*, KelmarDoc::PersistentDocumentPtr document, const String& message)
    {
        events.push_back("error " + Text(document->GetKey().GetText()) + " " + Text(message));
    }
    void Warning(IndexDocumentInserter*, const String& message)
    {
        events.push_back("warning " + Text(message));
    }
};

struct BulkFixture : IndexerFixture
{
    Listener listener;
    InserterListener heard;
    Chronel::DateTime changed;

    BulkFixture() : IndexerFixture("indexer.xml", u"Main", true)
    {
        // Persistent() repeats these values, so a document with later = 0 carries exactly this
        // time and compares equal to the stamp it leaves.
        changed.Combine(2024, 5, 17, 10, 30, 0, 0);
        // The question is asked for each document that reaches the indexer, which makes
        // listener.asked the record of what was passed on.
        indexer->OnBeforeIndexDocument.Bind<Listener, &Listener::BeforeIndex>(&listener);
    }
    Holdwell::AutoPtr<IndexDocumentInserter> Inserter(bool incremental)
    {
        // Each inserter made here works on the fixture's one indexer, so counts and listeners are
        // shared with it.
        Holdwell::AutoPtr<IndexDocumentInserter> inserter(new Holdwell::AutoObject<IndexDocumentInserter>(
            KelmarIdxStream::IndexerPtr(indexer), incremental));
        inserter->OnDocumentAdded.Bind<InserterListener, &InserterListener::Added>(&heard);
        return inserter;
    }
    // A clean persistent document changed at `changed` plus `later` days.
    KelmarDoc::PersistentDocumentPtr Persistent(const char16_t* number, int later = 0, bool dirty = false)
    {
        const auto document = Document<TestDocument>(number, false);
        Chronel::DateTime date;
        // The days are simply added to the 17th, so later may be at most 14 before the month runs
        // out.
        date.Combine(2024, 5, 17 + later, 10, 30, 0, 0);
        document->SetChangeDate(date);
        // Set last, after the fields and the change date, so that the document is left in the
        // state the test asked for.
        if (dirty)
            document->SetDirtyState();
        else
            document->SetClearState();
        return document;
    }
};

TEST(IndexDocumentInserter, IncrementalLoadsIndexOnlyDocumentsThatNeedIt)
{
    struct Case
    {
        const char* what;
        bool incremental;
        bool dirty;
        int later;    // days after the stamp
        bool noStamp; // the index has none for the definition
        bool known;   // the index holds the document
        bool inSet;   // its root block lies in a key-range set of the index
        bool indexed;
    };
    // Taken together, an incremental load leaves a document out only if it is clean, no newer than
    // the stamp of its definition, and either known to the index or covered by a key-range set. A
    // change date equal to the stamp counts as unchanged. Without a stamp nothing can be compared,
    // so the document is indexed.
    const Case cases[] = {
        {"not incremental", false, false, 0, false, true, false, true},
        {"dirty", true, true, 0, false, true, false, true},
        {"changed later", true, false, 1, false, true, false, true},
        {"unchanged and known", true, false, 0, false, true, false, false},
        {"no stamp for its definition", true, false, 0, true, true, false, true},
        {"unchanged but unknown", true, false, 0, false, false, false, true},
        {"unchanged, unknown, in a key-range set", true, false, 0, false, false, true, false},
        {"in a key-range set but changed later", true, false, 1, false, false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BulkFixture f;
        // Document 9 gives the definition its stamp; document 1 is known as well.
        f.indexer->IndexDocument(f.Persistent(u"9"));
        if (c.known)
            f.indexer->IndexDocument(f.Persistent(u"1"));
        // Has to follow the indexing above, which is what sets the stamps.
        if (c.noStamp)
            f.Impl().GetTimeStamps().clear();
        if (c.inSet) {
            KelmarDoc::KeyRangeSetPtr set(new KelmarDoc::KeyRangeSet());
            // The range 1-5 takes in number 1, the document added below.
            set->LoadFromString(String(u"(FOND) 1-5"), true);
            vosk::ArrayT<KelmarDoc::KeyRangeSetPtrC> sets;
            sets.Add(KelmarDoc::KeyRangeSetPtrC(set));
            f.index->SetKeyRangeSets(vosk::ArrayIteratorT<KelmarDoc::KeyRangeSetPtrC>(&sets, 0));
        }
        // Drops the questions asked for the documents of the set-up; what follows comes from Add
        // alone.
        f.listener.asked.clear();
        const auto inserter = f.Inserter(c.incremental);
        const auto document = f.Persistent(u"1", c.later, c.dirty);
        inserter->Add(document, KelmarDoc::DocumentInserter::DocumentInfoPtr());
        EXPECT_EQ(f.listener.asked.size(), c.indexed ? 1u : 0u);
        // Counted, and reported, whether indexed or not.
        EXPECT_EQ(inserter->GetNumberOfDocumentsIndexed(), 1);
        EXPECT_EQ(f.heard.events,
                  (std::vector<std::string>{"added " + Text(document->GetKey().GetText()) + " 1"}));
    }
}

TEST(IndexDocumentInserter, StampsAreCollectedUntilTheOutermostBracketCloses)
{
    BulkFixture f;
    const auto inserter = f.Inserter(true);
    const auto document = f.Persistent(u"1");
    inserter->BeginProcessing();
    // The second bracket lies inside the first, so the first EndProcessing() below closes only the
    // inner one.
    inserter->BeginProcessing();
    inserter->Add(document, KelmarDoc::DocumentInserter::DocumentInfoPtr());
    inserter->EndProcessing();
    // A default DateTime means that the index has no stamp for this definition yet.
    EXPECT_TRUE(f.index->GetTimeStamp(document->GetDocumentDefID()) == Chronel::DateTime());
    inserter->EndProcessing();
    // The stamp is the document's change date, not the time of the load.
    EXPECT_TRUE(f.index->GetTimeStamp(document->GetDocumentDefID()) == f.changed);
}

TEST(IndexDocumentInserter, AFailingDocumentIsReportedButACancelAlwaysReachesTheCaller)
{
    BulkFixture f;
    struct Failing
    {
        bool cancel = false;
        void BeforeIndex(IndexerBase*, DocumentPtrC document, bool&)
        {
            // Only the document numbered 2 fails, so the same listener lets document 3 through.
            if (document->GetRootBlock()->GetChildFieldValue(u"KEY") != String(u"2"))
                return;
            if (cancel)
                Faulter::Abort();
            Faulter::ThrowException(u"refused");
        }
    } failing;
    f.indexer->OnBeforeIndexDocument.Bind<Failing, &Failing::BeforeIndex>(&failing);
    const auto inserter = f.Inserter(false);
    // An empty info stands for an insert without a warning.
    const KelmarDoc::DocumentInserter::DocumentInfoPtr none;
    // Unheard, the error passes unchanged.
    EXPECT_EQ(RaisedText([&] { inserter->Add(f.Persistent(u"2"), none); }), "refused");
    inserter->OnAddError.Bind<InserterListener, &InserterListener::Error>(&f.heard);
    inserter->OnInsertWarning.Bind<InserterListener, &InserterListener::Warning>(&f.heard);
    f.heard.events.clear();
    const auto second = f.Persistent(u"2");
    const auto third = f.Persistent(u"3");
    // With an error listener bound, Add() returns normally and the load can go on with the next
    // document.
    inserter->Add(second, none);
    // The warning is reported before the document is announced as added. The count in that event
    // is 1, so the failed document was not counted.
    inserter->Add(third, KelmarDoc::DocumentInsertWarningInfo::Create(String(u"locked by Anna")));
    EXPECT_EQ(f.heard.events,
              (std::vector<std::string>{"error " + Text(second->GetKey().GetText()) + " refused",
                                        "warning locked by Anna",
                                        "added " + Text(third->GetKey().GetText()) + " 1"}));
    // The error listener is still bound, yet a cancel is not turned into an error event; otherwise
    // the user could not stop a load.
    failing.cancel = true;
    const Faulter::ExceptionInfoPtr cancel =
        KelmarTest::Raised([&] { inserter->Add(f.Persistent(u"2"), none); });
    // Fatal, because the next line uses the exception.
    ASSERT_FALSE(cancel.IsNull());
    EXPECT_TRUE(cancel->IsAbortException());
    // Skipped documents count in the indexer.
    inserter->Skip(String(u"no right"));
    EXPECT_EQ(inserter->GetSkippedDocumentsCount(), 1);
    EXPECT_EQ(f.indexer->GetSkippedDocumentsCount(), 1);
}

} // namespace
} // namespace KelmarIdxStreamTest
