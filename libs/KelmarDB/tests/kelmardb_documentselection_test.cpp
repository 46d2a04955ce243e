// Selections of stored documents into documents and proxies on an SQLite file: the
// calls an inserter receives, reading backwards, the lock criterion, pooled
// documents in use, bad rows and their handler, and stopping on request.
#include "kelmardb_DocStoreTesting.h"

#include <kelmardoc_documentinserter.h>
#include <kelmardoc_documentinsertinfo.h>
#include <kelmardoc_documentproxy.h>
#include <kelmardoc_documentqueries.h>

namespace KelmarDBTest {
namespace {

using KelmarTest::RaisedText;

// "Reset", "Alloc 0", "Add <key>[ <message>]", "Skip <key>", in order.
class RecordingInserter : public Holdwell::RefObject, public KelmarDoc::DocumentInserter
{
public:
    void Add(PersistentDocumentPtr document, DocumentInfoPtr info) override
    {
        calls.push_back("Add " + Text(document->GetKey().GetText()) +
                        (info ? " " + Text(info->GetMessage()) : ""));
        documents.push_back(document);
    }
    void Alloc(int count) override { calls.push_back("Alloc " + std::to_string(count)); }
    void Reset() override { calls.push_back("Reset"); }
    void Skip(const String& reason) const override { calls.push_back("Skip " + Text(reason)); }

    mutable Strings calls;
    std::vector<PersistentDocumentPtr> documents;
};

class RecordingProxies : public KelmarDoc::DocumentProxyInserter
{
public:
    RecordingProxies() { OnDocumentSkipped.Bind<RecordingProxies, &RecordingProxies::Skipped>(this); }
    void Add(Holdwell::CoPtr<KelmarDoc::IDocumentProxy> proxy, DocumentInfoPtr info) override
    {
        calls.push_back("Add " + Text(proxy->GetDocKey().GetText()) +
                        (info ? " " + Text(info->GetMessage()) : ""));
        proxies.push_back(proxy);
    }
    void Alloc(int count) override { calls.push_back("Alloc " + std::to_string(count)); }
    void Reset() override { calls.push_back("Reset"); }
    void Skipped(const KelmarDoc::DocumentProxyInserter*, const String& key)
    {
        calls.push_back("Skip " + Text(key));
    }

    Strings calls;
    std::vector<Holdwell::CoPtr<KelmarDoc::IDocumentProxy>> proxies;
};

class DocumentSelection : public DocStore
{
protected:
    void Store(const char16_t* key, const char16_t* title, int lockState = 0, const char16_t* holder = u" ")
    {
        StoreRow(*connection, *Unpooled(u"DOC", key, title), lockState, holder);
    }
    KelmarDoc::DocumentSelectQuery
    All(KelmarDoc::DocAdditionCriterionEnum criterion = KelmarDoc::dacIgnoreLockState,
        const char16_t* filter = u"")
    {
        return KelmarDoc::DocumentSelectQuery(u"", Def(u"DOC"),
                                              FilterPtrC(Askwell::ParametrizedFilter::Create(filter)),
                                              u"DOCKEY", KelmarDoc::arAny, criterion, false);
    }
    using FilterPtrC = Holdwell::CoPtrC<Askwell::IFilter>;
};

TEST_F(DocumentSelection, EmptySelectionsAndReadingBackwards)
{
    RecordingInserter documents;
    Service().SelectDocuments(documents, All(), {});
    EXPECT_EQ(documents.calls, (Strings{"Reset", "Alloc 0"}));
    RecordingProxies proxies;
    KelmarDoc::DocumentProxyFactory factory;
    Service().SelectDocuments(proxies, factory, All(), {});
    EXPECT_EQ(proxies.calls, Strings{"Reset"});

    for (const char16_t* key : {u"DOC     00000001", u"DOC     00000002", u"DOC     00000003"})
        Store(key, u"t");
    const KelmarDoc::DocumentRangeQuery last(
        u"", Def(u"DOC"), nullptr, u"DOCKEY", KelmarDoc::DocumentRangeQuery::dirLast, 2,
        KelmarDoc::DocumentAnchor(), KelmarDoc::arAny, u"DOCKEY", KelmarDoc::dacIgnoreLockState, false);
    RecordingInserter page;
    Service().SelectDocuments(page, last, {});
    EXPECT_EQ(page.calls, (Strings{"Reset", "Add DOC     00000002", "Add DOC     00000003"}));
    EXPECT_EQ(Text(page.documents[1]->GetRootBlock()->GetChildFieldValue(u"TITLE")), "t");
}

TEST_F(DocumentSelection, LockedRowsAreSkippedOrWarnedAbout)
{
    Store(u"DOC     00000001", u"free");
    Store(u"DOC     00000002", u"anna's", 1, u"U-ANNA");
    Store(u"DOC     00000003", u"kim's", 2, u"U-KIM");
    Store(u"DOC     00000004", u"anna's", 2, u"U-ANNA");
    const Strings expected{"Reset", "Add DOC     00000001", "Skip DOC     00000002",
                           "Add DOC     00000003 document 'DOC     00000003' is locked",
                           "Skip DOC     00000004"};
    RecordingInserter documents;
    Service().SelectDocuments(documents, All(KelmarDoc::dacConsiderLockState), {});
    EXPECT_EQ(documents.calls, expected);
    RecordingProxies proxies;
    KelmarDoc::DocumentProxyFactory factory;
    Service().SelectDocuments(proxies, factory, All(KelmarDoc::dacConsiderLockState), {});
    EXPECT_EQ(proxies.calls, expected);
    // Ignoring the lock state, every row arrives.
    RecordingInserter all;
    Service().SelectDocuments(all, All(), {});
    EXPECT_EQ(all.calls.size(), 5u);
}

TEST_F(DocumentSelection, APooledDocumentInUseIsDeliveredAsItIs)
{
    Store(u"DOC     00000001", u"stored");
    PersistentDocumentPtr pooled;
    ASSERT_TRUE(
        Service().FindDocumentByKey(Def(u"DOC"), DocKey(u"DOC     00000001"), pooled, nullptr, false));
    pooled->GetRootBlock()->SetChildFieldValue_(u"TITLE", u"edited");
    ASSERT_TRUE(pooled->IsDirty());
    RecordingInserter documents;
    Service().SelectDocuments(documents, All(), {});
    ASSERT_EQ(documents.documents.size(), 1u);
    EXPECT_EQ(documents.documents[0].Get(), pooled.Get());
    EXPECT_EQ(Text(documents.documents[0]->GetRootBlock()->GetChildFieldValue(u"TITLE")), "edited");
}

TEST_F(DocumentSelection, ABadRowGoesToTheHandlerAndTheNextRowIsRead)
{
    Store(u"DOC     00000001", u"one");
    InsertRow(*connection, u"KDBDOC_DEEDS",
              {{u"DOCKEY", ZEPT::VariantValue(String(u"DOC     00000002"))},
               {u"LOCKSTATE", ZEPT::VariantValue(0)},
               {u"BLOB", Bytes("this is no document")}});
    Store(u"DOC     00000003", u"three");
    Strings errors;
    struct Handler
    {
        Strings* errors;
        void On(KelmarDoc::DocumentService*, const String& message) { errors->push_back(Text(message)); }
    } handler{&errors};
    KelmarDoc::DocumentService::OnError onError;
    onError.Bind<Handler, &Handler::On>(&handler);
    RecordingInserter documents;
    Service().SelectDocuments(documents, All(), onError);
    EXPECT_EQ(documents.calls, (Strings{"Reset", "Add DOC     00000001", "Add DOC     00000003"}));
    ASSERT_EQ(errors.size(), 1u);

    RecordingInserter unhandled;
    EXPECT_EQ(RaisedText([&] { Service().SelectDocuments(unhandled, All(), {}); }), errors[0]);
    EXPECT_EQ(unhandled.calls, (Strings{"Reset", "Add DOC     00000001"}));

    // A termination request stops before the next row.
    RecordingInserter stopped;
    struct Stop
    {
        RecordingInserter* inserter;
        void On(const KelmarDoc::DocumentInserter*, bool& terminate)
        {
            terminate = inserter->calls.size() >= 2;
        }
    } stop{&stopped};
    stopped.OnQueryTerminateStatus.Bind<Stop, &Stop::On>(&stop);
    Service().SelectDocuments(stopped, All(), onError);
    EXPECT_EQ(stopped.calls, (Strings{"Reset", "Add DOC     00000001"}));
}

// An SQL query reads only the documents the user holds its right on, in the order
// its statement gives; the others reach Skip.
TEST_F(DocumentSelection, SqlQueriesHonourTheirAccessRight)
{
    const char16_t* titles[] = {u"e", u"d", u"c", u"b", u"a"};
    for (int i = 0; i < 5; ++i) {
        const String key = String(u"DOC     0000000") + String(std::to_string(i + 1).c_str());
        StoreRow(*connection, *Unpooled(u"DOC", key.c_str(), titles[i]));
        connection->ExecuteCommand(u"UPDATE KDBDOC_DEEDS SET DOCTITLE='" + String(titles[i]) +
                                   u"' WHERE DOCKEY='" + key + u"'");
    }
    connection->ExecuteCommand(
        String(u"CREATE TABLE EFFECTIVE_USER_PERMISSION (DOCKEY TEXT, USERID TEXT, PERMISSION INTEGER)"));
    connection->ExecuteCommand(
        String(u"INSERT INTO EFFECTIVE_USER_PERMISSION VALUES ('DOC     00000001', 'U-KIM', 1), "
               u"('DOC     00000002', 'U-KIM', 2), ('DOC     00000003', 'U-KIM', 3), "
               u"('DOC     00000005', 'U-KIM', 1), ('DOC     00000004', 'U-ANNA', 3)"));
    connection->QueryDBSchema();
    const auto query = [&](KelmarDoc::AccessRight right) {
        return KelmarDoc::DocumentSQLQuery(Def(u"DOC"), u"SELECT * FROM {KDBDOC_DEEDS} ORDER BY DOCTITLE", {},
                                           right, KelmarDoc::dacIgnoreLockState, false);
    };
    RecordingInserter read;
    Service().SelectDocuments(read, query(KelmarDoc::arRead), {});
    EXPECT_EQ(read.calls, (Strings{"Reset", "Add DOC     00000005", "Skip DOC     00000004",
                                   "Add DOC     00000003", "Skip DOC     00000002", "Add DOC     00000001"}));
    RecordingInserter any;
    Service().SelectDocuments(any, query(KelmarDoc::arAny), {});
    EXPECT_EQ(any.calls.size(), 6u);
    RecordingProxies proxies;
    KelmarDoc::DocumentProxyFactory factory;
    Service().SelectDocuments(proxies, factory, query(KelmarDoc::arRead), {});
    EXPECT_EQ(proxies.calls, read.calls);
}

} // namespace
} // namespace KelmarDBTest
