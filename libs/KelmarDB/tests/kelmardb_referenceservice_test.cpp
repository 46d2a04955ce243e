// The document reference service on an SQLite file, bound as a session binds it:
// the session's own reference service (which the document service tells after saves
// and deletions) and its lookup service send their requests to the handler under test.
#include "kelmardb_cascadetesting.h"
#include "kelmardb_savetesting.h"

#include "requests/kelmardb_drh_referenceservice.h"

#include <kelmardb_requesthandlers.h>

#include <kelmardoc_documentlookupservice.h>
#include <kelmardoc_documentreferenceservice.h>

#include <Askwell_Sets.h>
#include <Ledgerly_LogFile.h>
#include <Tablora_Connection.h>
#include <Tablora_DynamicRequests.h>

#include <kelmar/testing/Files.h>
#include <kelmar/testing/ResourceLanguage.h>

namespace KelmarDBTest {
namespace {

// Checks what the reference request handler resolves, caches, stores and returns when it is
// reached by named requests. The fixture opens a database, builds a session on it, binds the
// handler to kURI and offers the request, reference and lookup services to the session's
// environment. Tests fill the source tables by plain SQL or by saving documents, call Send and
// read the results or the tables back. Plain SQL tells no service, so with caching on the handler
// can answer from an earlier state, and the cache tests build on that. The raw handler pointer
// serves calls made without a request, such as reading the cache count.
constexpr const char16_t* kURI = u"Kelmar/DocumentReferenceService";

using RequestPtr = Holdwell::CoPtr<Askwell::IDynamicRequest>;
using Params = std::vector<std::pair<const char16_t*, ZEPT::VariantValue>>;

String Repeated(char16_t c, int n)
{
    // The text passes through c_str(), so c must not be 0, and a negative n would become a huge
    // size in the cast.
    return String(std::u16string(static_cast<size_t>(n), c).c_str());
}

// The interface of the object a result holds; null for none.
template <class I>
Holdwell::CoPtr<I> Object(const ZEPT::VariantValue& value)
{
    Holdwell::CoPtr<IUnknown> object;
    if (!value.IsNull())
        ZEPT::Convert(object, value);
    return object.IsNull() ? Holdwell::CoPtr<I>() : Holdwell::CoPtr<I>(object);
}

class ReferenceService : public ::testing::Test
{
protected:
    ReferenceService()
    {
        // The tests compare message texts in English, such as "Could not find segment with
        // id=SEG.", so the language is fixed first.
        KelmarTest::SetResourceLanguage(u"ENU");
        KelmarTest::WriteFile(path, "");
        const Holdwell::CoPtr<Tablora::DBConnection> opened = Tablora::DBConnection::Create(false);
        opened->Open(SQLiteConnString(path));
        connection = Holdwell::CoPtr<Tablora::IConnection>(opened);
        RunScript(*connection, "refservicetables.sql");
        definitions = LoadDefinitions("refservice_defs.xml");
        store = std::make_unique<SaveSession>(connection, definitions, u"U-KIM", false);
        KelmarTest::Environment* environment = store->session->environment.Get();
        requests = Tablora::CreateDynamicRequestService(environment);
        const Holdwell::CoPtr<Askwell::IDynamicRequestHandler> bound =
            KelmarDB::CreateDynamicRequestHandler_DocumentReferenceService(environment);
        // The cast is unchecked and holds only while the factory creates exactly this class.
        handler = static_cast<KelmarDB::DocumentReferenceService::DynamicRequestHandler*>(bound.Get());
        Holdwell::CoPtr<Askwell::IDynamicRequestHandlerBinder>(requests)->BindHandler(kURI, bound);
        // The two services created below are given nothing but the environment, so the request
        // service through which they reach the handler has to be offered there.
        environment->Offer(uuidT<Askwell::IDynamicRequestService>::uuid(), requests.Get());
        const Holdwell::CoPtr<KelmarDoc::IDocumentReferenceService> references =
            KelmarDoc::Create_DocumentReferenceService(environment);
        environment->Offer(uuidT<KelmarDoc::IDocumentReferenceService>::uuid(), references.Get());
        const Holdwell::CoPtr<KelmarDoc::IDocumentLookupService> lookup =
            KelmarDoc::Create_DocumentLookupService(environment);
        environment->Offer(uuidT<KelmarDoc::IDocumentLookupService>::uuid(), lookup.Get());
    }
    ~ReferenceService() override
    {
        // The request service was created on the environment that the session in store holds, so
        // it is released first, then the store, and the connection is closed last.
        requests = nullptr;
        store = nullptr;
        connection->Close();
    }

    RequestPtr Send(const char16_t* name, const Params& params = {}) const
    {
        // The request is executed at once and handed back, so its results are read from the same
        // object. An exception raised by the handler passes through to the test, which the
        // RaisedText checks need.
        const RequestPtr request = requests->CreateRequest();
        request->SetURI(kURI);
        request->SetName(name);
        for (const auto& [param, value] : params)
            request->SetParam(param, value);
        request->Execute();
        return request;
    }
    // Hides the namespace's Text inside the fixture and its tests, which is why conversions to
    // std::string are written KelmarDBTest::Text.
    static ZEPT::VariantValue Text(const char16_t* text) { return ZEPT::VariantValue(String(text)); }
    // "DocKey|BlockKey" of FindReferenceSource, or "none" without a result.
    std::string Find(const char16_t* segment, const char16_t* reference, const char16_t* key) const
    {
        const RequestPtr request = Send(
            u"FindReferenceSource",
            {{u"SegmentID", Text(segment)}, {u"ReferenceID", Text(reference)}, {u"ReferenceKey", Text(key)}});
        // Without this check a failed lookup would read as "|", since both keys default to empty.
        // A document key without a block key gives "DOC     00000001|", which differs from "none".
        if (!HasResult(request))
            return "none";
        return KelmarDBTest::Text(ZEPT::GetStringProperty(request->GetResults(), u"DocKey", String())) + "|" +
               KelmarDBTest::Text(ZEPT::GetStringProperty(request->GetResults(), u"BlockKey", String()));
    }
    static bool HasResult(const RequestPtr& request)
    {
        // A request without a results object and one whose results lack "Result" both count as
        // having none. The null test comes first so that ContainsProperty is not given a null
        // object.
        return !request->GetResults().IsNull() && ZEPT::ContainsProperty(request->GetResults(), u"Result");
    }
    void SetCaching(bool on) const { Send(u"SetCachingEnabled", {{u"Value", ZEPT::VariantValue(on)}}); }
    // Goes straight to the connection: no service hears of the change and no cache entry is
    // dropped, unlike a save or a deletion through the document service.
    void Exec(const String& sql) const { connection->ExecuteCommand(sql); }
    // Each row comes back as one text, its columns joined by "|" and a null column written as
    // NULL.
    Strings Select(const char16_t* sql) const { return Rows(*connection, sql); }

    // A saved target ZIEL with the values of AREF (repeated) and DREF.
    PersistentDocumentPtr SaveTarget(int number, std::initializer_list<const char16_t*> arefs,
                                     const char16_t* dref = nullptr)
    {
        // The key is padded on both sides: "ZIEL" and 5 make "ZIEL    00000005", the form in which
        // tests query it.
        const PersistentDocumentPtr document = store->Service().CreateDocument(
            store->Def(u"ZIEL"), DocKey(u"ZIEL", String(std::to_string(number).c_str())));
        // An empty text still creates a field, so a test can show that empty references give no
        // link; a null dref creates no DREF at all.
        for (const char16_t* value : arefs)
            document->GetRootBlock()->CreateChildField(u"AREF", String(value));
        if (dref)
            document->GetRootBlock()->CreateChildField(u"DREF", String(dref));
        // Saving also stores the links, as the document service then tells the reference service.
        // Sources have to be saved before the target that names them, or their keys resolve to
        // nothing.
        document->Save(Markwell::XMLUTF8);
        return document;
    }
    // A saved source AKTE with its signature and title.
    PersistentDocumentPtr SaveSource(int number, const char16_t* signature, const char16_t* title = u"T")
    {
        const PersistentDocumentPtr document = store->Service().CreateDocument(
            store->Def(u"AKTE"), DocKey(u"AKTE", String(std::to_string(number).c_str())));
        document->GetRootBlock()->CreateChildField(u"TITEL", String(title));
        // AREF keys are matched with this value, whereas DREF keys name the document key itself.
        document->GetRootBlock()->CreateChildField(u"SIGNATUR", String(signature));
        document->Save(Markwell::XMLUTF8);
        return document;
    }

    // Declared before path, which is initialized from it.
    KelmarTest::TemporaryFolder folder{"kelmardb-refservice"};
    std::string path = folder.Path("store.db");
    Holdwell::CoPtr<Tablora::IConnection> connection;
    KelmarDef::DefinitionSetPtr definitions;
    std::unique_ptr<SaveSession> store;
    Holdwell::CoPtr<Askwell::IDynamicRequestService> requests;
    // Holds no reference. The object lives through its binding in requests, so the pointer must
    // not be used once that is released.
    KelmarDB::DocumentReferenceService::DynamicRequestHandler* handler = nullptr;
};

TEST_F(ReferenceService, KeysResolveByTheirSourceKind)
{
    Exec(u"INSERT INTO KDBRS_AKTEN (DOCKEY, SIGNATUR) VALUES ('AKTE    00000001', 'Akte 12')");
    Exec(u"INSERT INTO KDBRS_AKTEN (DOCKEY, SIGNATUR) VALUES ('AKTE    00000002', '" + Repeated(u'x', 50) +
         u"')");
    // A leading slash does not split the key: the whole text becomes the document key and the
    // block key stays empty. The string has to outlive the cases, which keep only a pointer to its
    // characters.
    const std::string slashFirst =
        KelmarDBTest::Text(KelmarDef::DocKey(u"/DOC     00000001").GetText()) + "|";
    // 60 characters, of which the first 50 are the signature of document 2. The lookup finds that
    // document only if the key is cut to 50 characters before it is compared.
    const String longKey = Repeated(u'x', 50) + Repeated(u'y', 10);
    struct Case
    {
        const char16_t* segment;
        const char16_t* reference;
        String key;
        const char* expected;
    };
    // KREF keys carry both keys, split at the slash, and need no row. "AKTE 3" is normalized and
    // returned as document and block key although no such row was inserted, so DREF asks no table
    // either. AREF searches SIGNATUR, and "Akte 12 ;" finds "Akte 12" because the trailing
    // separator is dropped.
    const Case cases[] = {
        {u"ZIEL", u"AREF", String(), "none"},
        {u"BZIEL", u"KREF", String(u"DOC     00000001/BLK     00000002"),
         "DOC     00000001|BLK     00000002"},
        {u"BZIEL", u"KREF", String(u"DOC     00000001"), "DOC     00000001|"},
        {u"BZIEL", u"KREF", String(u"/DOC     00000001"), slashFirst.c_str()},
        {u"ZIEL", u"DREF", String(u"NIX     00000001"), "none"},
        {u"ZIEL", u"DREF", String(u"AKTE 3"), "AKTE    00000003|AKTE    00000003"},
        {u"ZIEL", u"AREF", String(u"Akte 12 ;"), "AKTE    00000001|AKTE    00000001"},
        {u"ZIEL", u"AREF", String(u"Akte 13"), "none"},
        {u"ZIEL", u"AREF", longKey, "AKTE    00000002|AKTE    00000002"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(KelmarDBTest::Text(c.key));
        EXPECT_EQ(Find(c.segment, c.reference, c.key.c_str()), c.expected);
    }
    // Both keys start out filled, so the check below shows that an empty reference key clears them
    // instead of leaving old values behind.
    KelmarDef::DocKey docKey(u"AKTE    00000001");
    KelmarDef::BlockKey blockKey(u"AKTE    00000001");
    Holdwell::CoPtrC<KelmarDef::ISegment> segment;
    ASSERT_TRUE(
        Holdwell::CoPtrC<KelmarDef::IDefinitionSet>(definitions)->FindSegment(String(u"ZIEL"), segment));
    Holdwell::AutoPtrC<KelmarDef::Reference> reference;
    ASSERT_TRUE(segment->FindReference(String(u"AREF"), reference));
    EXPECT_FALSE(handler->ResolveReferenceSource(connection, reference, String(), docKey, blockKey));
    EXPECT_TRUE(docKey.IsEmpty() && blockKey.IsEmpty());
}

TEST_F(ReferenceService, IconClassVariantsAreSearchedInOrderAndTheEarliestMatchWins)
{
    // "25F23(LION)(+12)" gives 25F23(LION), "25F23( )", 25F23: the later variant is
    // stored as well, and the earlier one must win.
    Exec(u"INSERT INTO KDBRS_BILDER (DOCKEY, ICON) VALUES ('BILD    00000001', '25F23')");
    // Document 2 holds the first variant and document 1 the last, so taking the first row by key
    // or by insertion would give the wrong one.
    Exec(u"INSERT INTO KDBRS_BILDER (DOCKEY, ICON) VALUES ('BILD    00000002', '25F23(LION)')");
    EXPECT_EQ(Find(u"ZIEL", u"BREF", u"25F23(LION)(+12)"), "BILD    00000002|BILD    00000002");
    // Caching is off here, so the next lookup sees the deletion and falls back to the later
    // variant 25F23.
    Exec(u"DELETE FROM KDBRS_BILDER WHERE DOCKEY='BILD    00000002'");
    EXPECT_EQ(Find(u"ZIEL", u"BREF", u"25F23(LION)(+12)"), "BILD    00000001|BILD    00000001");
    EXPECT_EQ(Find(u"ZIEL", u"BREF", u"31A"), "none");
}

// Rows are changed behind the handler's back, so an answer that no longer fits the table must have
// come from the cache.
TEST_F(ReferenceService, TheCacheAnswersRepeatedLookupsInOrderOfUse)
{
    const RequestPtr initial = Send(u"GetCachingEnabled");
    // The default is the opposite of the expected value, so a missing property fails the check as
    // well.
    EXPECT_FALSE(ZEPT::GetBoolProperty(initial->GetResults(), u"Result", true));
    Exec(u"INSERT INTO KDBRS_BILDER (DOCKEY, ICON) VALUES ('BILD    00000001', '11HH')");
    Exec(u"INSERT INTO KDBRS_AKTEN (DOCKEY, SIGNATUR) VALUES ('AKTE    00000001', 'A1')");

    // Off: every lookup asks the table.
    EXPECT_EQ(Find(u"ZIEL", u"BREF", u"11HH"), "BILD    00000001|BILD    00000001");
    EXPECT_EQ(handler->GetCacheCount(), 0);

    SetCaching(true);
    EXPECT_TRUE(ZEPT::GetBoolProperty(Send(u"GetCachingEnabled")->GetResults(), u"Result", false));
    EXPECT_EQ(Find(u"ZIEL", u"BREF", u"11HH"), "BILD    00000001|BILD    00000001");
    EXPECT_EQ(Find(u"ZIEL", u"AREF", u"A1"), "AKTE    00000001|AKTE    00000001");
    EXPECT_EQ(Find(u"ZIEL", u"AREF", u"A2"), "none");
    // One entry for each distinct lookup: 11HH, A1 and A2. A lookup that found nothing is kept
    // too.
    EXPECT_EQ(handler->GetCacheCount(), 3);
    // Gone from the table, still answered: no statement ran. "11H" has the same
    // candidates (11H, 11HH) in the other order.
    Exec(u"DELETE FROM KDBRS_BILDER");
    EXPECT_EQ(Find(u"ZIEL", u"BREF", u"11HH"), "BILD    00000001|BILD    00000001");
    EXPECT_EQ(Find(u"ZIEL", u"BREF", u"11H"), "BILD    00000001|BILD    00000001");
    EXPECT_EQ(handler->GetCacheCount(), 3);

    // For a source: its entries and the misses go, others stay; an empty key is nothing.
    Send(u"DiscardCacheForSource", {{u"Key", Text(u"")}});
    EXPECT_EQ(handler->GetCacheCount(), 3);
    Send(u"DiscardCacheForSource", {{u"Key", Text(u"BILD    00000001")}});
    // The 11HH entry goes with its source and the A2 miss goes because a changed source might now
    // match it; A1 belongs to another document and stays, so 3 becomes 1.
    EXPECT_EQ(handler->GetCacheCount(), 1);
    EXPECT_EQ(Find(u"ZIEL", u"BREF", u"11HH"), "none");
    Exec(u"DELETE FROM KDBRS_AKTEN");
    // The row is gone, so this answer can only be the entry that survived.
    EXPECT_EQ(Find(u"ZIEL", u"AREF", u"A1"), "AKTE    00000001|AKTE    00000001");

    SetCaching(false);
    // Switching off empties the cache, and switching on again starts with nothing, so A1 is then
    // looked up in the emptied table.
    EXPECT_EQ(handler->GetCacheCount(), 0);
    SetCaching(true);
    EXPECT_EQ(handler->GetCacheCount(), 0);
    EXPECT_EQ(Find(u"ZIEL", u"AREF", u"A1"), "none");

    // The bound: the first of 7001 distinct lookups is the one dropped.
    Send(u"DiscardCache");
    KelmarDef::DocKey docKey;
    const Holdwell::CoPtrC<KelmarDef::IDocumentDef> def = store->Def(u"AKTE");
    // The loop includes the capacity itself, which makes one lookup more than fits. KDBRS_AKTEN is
    // empty at this point, so all of them are misses, and misses count towards the bound like
    // hits.
    for (int i = 0; i <= KelmarDB::DocumentReferenceService::DynamicRequestHandler::kCacheCapacity; ++i)
        handler->FindSourceDocKey(connection, def, u"SIGNATUR", {String(std::to_string(i).c_str())}, docKey);
    EXPECT_EQ(handler->GetCacheCount(),
              KelmarDB::DocumentReferenceService::DynamicRequestHandler::kCacheCapacity);
    Exec(u"INSERT INTO KDBRS_AKTEN (DOCKEY, SIGNATUR) VALUES ('AKTE    00000009', '0')");
    Exec(u"INSERT INTO KDBRS_AKTEN (DOCKEY, SIGNATUR) VALUES ('AKTE    00000008', '1')");
    // "1" is still the cached miss; "0" was dropped and asks the table.
    EXPECT_FALSE(handler->FindSourceDocKey(connection, def, u"SIGNATUR", {String(u"1")}, docKey));
    // Has to follow the check of "1": storing "0" again pushes out the oldest entry, and asked
    // first it would have dropped "1", whose lookup would then find the new row.
    EXPECT_TRUE(handler->FindSourceDocKey(connection, def, u"SIGNATUR", {String(u"0")}, docKey));

    // The cast names the base through which the handler becomes an IUnknown, as the class has more
    // than one interface; the discard interface is then obtained from there.
    const Holdwell::CoPtr<vosk::IDiscardCache> discard(
        Holdwell::CoPtr<IUnknown>(static_cast<Askwell::IDynamicRequestHandler*>(handler), true));
    EXPECT_TRUE(discard->DiscardCache());
    EXPECT_EQ(handler->GetCacheCount(), 0);
}

TEST_F(ReferenceService, StoredLinksAreOnePerResolvingOccurrence)
{
    SaveSource(1, u"A1");
    SaveSource(2, u"A2");
    // Six fields give four rows: A1 twice, A2 once and DREF once, while the empty value and the
    // unknown A404 give none.
    const PersistentDocumentPtr target = SaveTarget(5, {u"A1", u"", u"A404", u"A2", u"A1"}, u"AKTE 2");
    // Sorting by field and key frees the comparison from the insert order; the two A1 rows tie,
    // but they are equal.
    EXPECT_EQ(
        Select(u"SELECT TARGET_DOCTYPE, TARGET_DOCKEY, TARGET_BLOCKKEY, TARGET_FIELD, TARGET_KEY, "
               u"SOURCE_DOCTYPE, SOURCE_DOCKEY, SOURCE_BLOCKKEY, SOURCE_KEY FROM DOC_REFERENCE_LINKS "
               u"ORDER BY TARGET_FIELD, TARGET_KEY"),
        (Strings{"ZIEL|ZIEL    00000005|ZIEL    00000005|AREF|A1|AKTE|AKTE    00000001|AKTE    00000001|NULL",
                 "ZIEL|ZIEL    00000005|ZIEL    00000005|AREF|A1|AKTE|AKTE    00000001|AKTE    00000001|NULL",
                 "ZIEL|ZIEL    00000005|ZIEL    00000005|AREF|A2|AKTE|AKTE    00000002|AKTE    00000002|NULL",
                 "ZIEL|ZIEL    00000005|ZIEL    00000005|DREF|AKTE 2|AKTE|AKTE    00000002|AKTE    "
                 "00000002|NULL"}));

    // The result is a set of source documents, so the four rows shrink to two keys. They are
    // sorted before comparing, so the set's own order does not matter.
    const RequestPtr sources =
        Send(u"FindReferenceSourceDocuments", {{u"DocKey", Text(u"ZIEL    00000005")}});
    Strings keys;
    for (auto it =
             Askwell::WrapStringsetAsIterator(Object<Askwell::IStringset>(sources->GetResult(u"Result")));
         !it.AtEnd(); it.Next())
        keys.push_back(KelmarDBTest::Text(it.c_At()));
    std::sort(keys.begin(), keys.end());
    EXPECT_EQ(keys, (Strings{"AKTE    00000001", "AKTE    00000002"}));

    // A failing insert keeps the old rows.
    Exec(u"CREATE TRIGGER KDBRS_REFUSE BEFORE INSERT ON DOC_REFERENCE_LINKS "
         u"BEGIN SELECT RAISE(ABORT, 'refused'); END");
    // SQLite's RAISE(ABORT) undoes only the statement that failed. For the four old rows to
    // survive, a deletion made before the insert has to be rolled back with it, and the error
    // still has to reach the caller.
    EXPECT_FALSE(RaisedText([&] {
                     Send(u"StoreReferenceLinks", {{u"DocKey", Text(u"ZIEL    00000005")}});
                 }).empty());
    EXPECT_EQ(Select(u"SELECT COUNT(*) FROM DOC_REFERENCE_LINKS"), Strings{"4"});
    Exec(u"DROP TRIGGER KDBRS_REFUSE");

    // A key whose document does not exist loses its rows and gets none.
    Exec(u"UPDATE DOC_REFERENCE_LINKS SET TARGET_DOCKEY='ZIEL    00000006'");
    // All four rows now carry the key of a target that was never saved, so a count of 0 shows both
    // that they were removed and that none were added.
    Send(u"StoreReferenceLinks", {{u"DocKey", Text(u"ZIEL    00000006")}});
    EXPECT_EQ(Select(u"SELECT COUNT(*) FROM DOC_REFERENCE_LINKS"), Strings{"0"});
}

TEST_F(ReferenceService, WithoutTheLinkTableTheLinkRequestsDoNothing)
{
    Exec(u"DROP TABLE DOC_REFERENCE_LINKS");
    // The table was dropped by plain SQL, so the schema is read again for the connection to know
    // that it is gone.
    connection->QueryDBSchema();
    SaveSource(1, u"A1");
    // The save reaches the link request as well, so an insert into the dropped table would raise
    // here.
    SaveTarget(5, {u"A1"});
    const RequestPtr sources =
        Send(u"FindReferenceSourceDocuments", {{u"DocKey", Text(u"ZIEL    00000005")}});
    // Without the table there is no result at all, not an empty set.
    EXPECT_FALSE(HasResult(sources));
}

TEST_F(ReferenceService, ADeletedSourceStopsResolving)
{
    SetCaching(true);
    SaveSource(1, u"A1");
    // Puts A1 into the cache, so the lookup after the deletion fails unless that entry is dropped.
    EXPECT_EQ(Find(u"ZIEL", u"AREF", u"A1"), "AKTE    00000001|AKTE    00000001");
    // Deleting through the service, unlike plain SQL, lets the reference service discard what it
    // holds for this source.
    store->Service().DeleteDocument(store->Def(u"AKTE"), DocKey(u"AKTE", u"1"));
    EXPECT_EQ(Find(u"ZIEL", u"AREF", u"A1"), "none");
    SaveTarget(5, {u"A1"});
    // A target with a reference that no longer resolves is still saved; it just gets no link row.
    EXPECT_EQ(Select(u"SELECT COUNT(*) FROM DOC_REFERENCE_LINKS"), Strings{"0"});
}

TEST_F(ReferenceService, ReferenceDataComesFromTheSourceTables)
{
    // The spaces around the title show that values are trimmed, and "Koeln" below does the same
    // for the detail table.
    Exec(u"INSERT INTO KDBRS_AKTEN (DOCKEY, SIGNATUR, TITEL) VALUES ('AKTE    00000001', 'A1', '  Titel  ')");
    Exec(u"INSERT INTO KDBRS_ORTE (DOC_ID, NR, NAME) VALUES ('AKTE    00000001', 1, 'Bonn')");
    // There are two detail rows for one field; AORT is expected from the row with NR 2.
    Exec(u"INSERT INTO KDBRS_ORTE (DOC_ID, NR, NAME) VALUES ('AKTE    00000001', 2, ' Koeln ')");
    const auto data = [&](const char16_t* segment, const char16_t* reference, const char16_t* key) {
        return Send(
            u"GetReferenceData",
            {{u"SegmentID", Text(segment)}, {u"ReferenceID", Text(reference)}, {u"ReferenceKey", Text(key)}});
    };
    const RequestPtr found = data(u"ZIEL", u"AREF", u"A1");
    EXPECT_EQ(KelmarDBTest::Text(ZEPT::GetStringProperty(found->GetResults(), u"DocKey", String())),
              "AKTE    00000001");
    EXPECT_EQ(KelmarDBTest::Text(ZEPT::GetStringProperty(found->GetResults(), u"BlockKey", String())),
              "AKTE    00000001");
    // "Result" is itself a property object with the values, while the resolved DocKey and BlockKey
    // stand beside it in the request's results.
    const auto values = Object<ZEPT::IProperties>(found->GetResult(u"Result"));
    ASSERT_FALSE(values.IsNull());
    EXPECT_EQ(KelmarDBTest::Text(ZEPT::GetStringProperty(values, u"ATITEL", String())), "Titel");
    EXPECT_EQ(KelmarDBTest::Text(ZEPT::GetStringProperty(values, u"AORT", String())), "Koeln");
    EXPECT_EQ(KelmarDBTest::Text(ZEPT::GetStringProperty(values, u"SOURCE_DOCKEY", String())),
              "AKTE    00000001");

    for (const char16_t* key : {u"", u"A404"})
        EXPECT_FALSE(HasResult(data(u"ZIEL", u"AREF", key)));
    // A source whose value fields have no destination: the key resolves, no values.
    EXPECT_FALSE(HasResult(data(u"ZIEL", u"DREF", u"AKTE 1")));

    // An unknown segment or reference raises an error, whereas a key that merely does not resolve
    // ends without a result.
    EXPECT_EQ(RaisedText([&] { data(u"SEG", u"AREF", u"A1"); }), "Could not find segment with id=SEG.");
    EXPECT_EQ(RaisedText([&] { data(u"ZIEL", u"NOREF", u"A1"); }),
              "Could not find reference definition with id=NOREF in segment ZIEL.");
}

TEST_F(ReferenceService, TheDataSetHoldsOneEntryPerLinkName)
{
    const RequestPtr empty = Send(u"GetReferenceDataSet", {{u"DocKey", Text(u"ZIEL    00000005")}});
    const auto none = Object<ZEPT::IProperties>(empty->GetResult(u"Result"));
    // A document without links gives an empty set, not a missing result as GetReferenceData does
    // for an unresolved key.
    ASSERT_FALSE(none.IsNull());
    EXPECT_EQ(none->PropertyCount(), 0);

    SaveSource(1, u"A1", u" Erste ");
    SaveSource(2, u"A2", u"Zweite");
    // Entries are named segment/reference/key, so the second A1 falls on "ZIEL/AREF/A1" again and
    // three occurrences make two entries.
    SaveTarget(5, {u"A1", u"A2", u"A1"});
    // Changed after the links were stored, so "Erste neu" shows that the values are read from the
    // source table at the time of the request.
    Exec(u"UPDATE KDBRS_AKTEN SET TITEL='Erste neu' WHERE DOCKEY='AKTE    00000001'");
    const std::string log = folder.Path("program.log");
    Ledgerly::OpenLogFile(String(std::u16string(log.begin(), log.end()).c_str()),
                          Ledgerly::GetDefaultBufferLimit(), Ledgerly::GetDefaultFlushTimerInterval());
    // The log is open for this one request only, so the line counted below comes from it. It is
    // closed before the file is read so that buffered lines have been written.
    const RequestPtr set = Send(u"GetReferenceDataSet", {{u"DocKey", Text(u"ZIEL    00000005")}});
    Ledgerly::CloseLogFile();
    // AKTE keeps ORT in a detail table: one line for the one source type.
    const std::string logged = KelmarTest::ReadFile(log);
    const std::string line = "*** Detailed info is not supported and skipped ***";
    // Must stop the test on failure: otherwise the next search would start at npos + 1, which
    // wraps to 0. That search begins one character after the first hit, so finding nothing proves
    // a single line for two sources of type AKTE.
    ASSERT_NE(logged.find(line), std::string::npos);
    EXPECT_EQ(logged.find(line, logged.find(line) + 1), std::string::npos);
    const auto entries = Object<ZEPT::IProperties>(set->GetResult(u"Result"));
    ASSERT_FALSE(entries.IsNull());
    EXPECT_EQ(entries->PropertyCount(), 2);
    const auto first = Object<ZEPT::IProperties>(ZEPT::GetProperty(entries, u"ZIEL/AREF/A1"));
    ASSERT_FALSE(first.IsNull());
    EXPECT_EQ(KelmarDBTest::Text(ZEPT::GetStringProperty(first, u"ATITEL", String())), "Erste neu");
    EXPECT_EQ(KelmarDBTest::Text(ZEPT::GetStringProperty(first, u"SOURCE_DOCKEY", String())),
              "AKTE    00000001");
    // ORT lies in a detail table, which the data set skips, while GetReferenceData does return it.
    EXPECT_FALSE(ZEPT::ContainsProperty(first, u"AORT"));
    EXPECT_TRUE(ZEPT::ContainsProperty(entries, u"ZIEL/AREF/A2"));
}

TEST_F(ReferenceService, NamesFromDefinitionsAreCheckedAndQuoted)
{
    // A crafted column never reaches a definition set: the definitions are refused
    // as they are read, so no statement can run with it.
    EXPECT_EQ(RaisedText([&] { LoadDefinitions("refservice_evil_defs.xml"); }),
              "SQL name 'NAME\" OR \"X\"' of 'NAME' is not allowed: it could change the statement it is "
              "used in.");
    // The table has a column "MY NAME" and a column MY with different values. Only a quoted name
    // finds 'a' and not 'b'; a name cut at the space would search MY and do the reverse.
    Exec(u"INSERT INTO KDBRS_LEER (DOCKEY, \"MY NAME\", MY) VALUES ('LEER    00000001', 'a', 'b')");
    EXPECT_EQ(Find(u"ZIEL", u"LREF", u"a"), "LEER    00000001|LEER    00000001");
    EXPECT_EQ(Find(u"ZIEL", u"LREF", u"b"), "none");
}

} // namespace
} // namespace KelmarDBTest
