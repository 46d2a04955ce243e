// What the save, delete and rollback tests share on SQLite and on the PostgreSQL
// test server: the tables of tests/data/savetables.sql with the definitions of
// tests/data/save_defs.xml, the document-store tests' session over them with
// recording fakes in its environment (access control, key service, reference
// service and cache), a log of the statements the connection ran, and the stored
// state as text, to show that a failure changed nothing.
//
//   | type   | table          | holds                                           |
//   |--------|----------------|-------------------------------------------------|
//   | SAVE   | KDBSAVE_DOCS   | every standard column, TITLE, SHELF; history    |
//   |        | KDBSAVE_PLACES | PLACE of every block; refuses the name "refused" |
//   | BARE   | KDBSAVE_BARE   | the required columns only                       |
//   | NOBLOB | KDBSAVE_NOBLOB | no BLOB                                         |
#pragma once

#include "kelmardb_cascadetesting.h"
#include "kelmardb_historytesting.h"

#include <kelmar/testing/SecurityStoreStub.h>
#include <kelmardb_dbhistoryblobtable.h>
#include <kelmardb_dbhistoryservice.h>

#include <kelmardoc_block.h>
#include <kelmardoc_documentinserter.h>
#include <kelmardoc_documentqueries.h>
#include <kelmardoc_documentreferenceservice.h>
#include <kelmardoc_keyservice.h>

#include <Actwell_ScriptProcessor.h>
#include <Actwell_ScriptableObject.h>
#include <KelmarSecurity_ACL.h>
#include <KelmarSecurity_Functions.h>
#include <KelmarSecurity_SecurityService.h>

#include <cctype>
#include <functional>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace KelmarDBTest {

// Every document belongs to U-KIM; the users of `readOnly` may only read, those of
// `granted` hold the access given.
class OwnerSecurityStore : public KelmarTest::SecurityStoreStub
{
public:
    KelmarSecurity::DACLPtrC GetDocumentDACL(const DocKey&) override
    {
        const Holdwell::CoPtr<KelmarSecurity::IDACL> dacl = KelmarSecurity::CreateDACL();
        for (const char16_t* user : readOnly)
            dacl->AddACE(KelmarUser::SIDSpec::UID(KelmarUser::UserID(user)), KelmarDef::Read);
        for (const auto& [user, access] : granted)
            dacl->AddACE(KelmarUser::SIDSpec::UID(KelmarUser::UserID(user)), access);
        return dacl;
    }
    KelmarUser::UserID GetDocumentOwner(const DocKey&) override { return KelmarUser::UserID(u"U-KIM"); }
    KelmarSecurity::DACLPtrC GetTableDACL(const StringW&) override { return KelmarSecurity::CreateDACL(); }

    std::vector<const char16_t*> readOnly;
    std::vector<std::pair<const char16_t*, KelmarDef::AccessType>> granted;
};

// Records the documents handed to it unless `record` is off (a benchmark's), and
// keeps the ignore-suffix flag it is given, recording each call.
class RecordingKeyService : public Holdwell::UnknownImplBase, public KelmarDoc::IKeyService
{
public:
    using Holdwell::UnknownImplBase::AddRef;
    using Holdwell::UnknownImplBase::QueryInterface;
    using Holdwell::UnknownImplBase::Release;

    bool FindKeyRangeByDocKey(const KelmarDef::DocKey&, KelmarDoc::UserKeyRange&, bool) override
    {
        return false;
    }
    bool GetIgnoreKeySuffixes() const override { return ignore; }
    void SetCurrentKeyForKeyRange(const KelmarDoc::UserKeyRange&, const KelmarDef::DocKey&) override {}
    void SetIgnoreKeySuffixes(bool value) override
    {
        ignore = value;
        sent.push_back(std::string("SetIgnoreKeySuffixes(Value=") + (value ? "true" : "false") + ")");
    }
    void UpdateAllDocumentsOwnerFromKeyRange(KelmarUser::UserID) override {}
    void UpdateCurrentKeysFromDocument(Holdwell::AutoPtrC<KelmarDoc::Document> document) override
    {
        if (record)
            documents.push_back(Text(document->GetKey().GetText()));
    }
    void UpdateDocumentsOwnerFromKeyRange(KelmarUser::UserID, Textura::StringT<char16_t>) override {}

    Strings documents;
    bool record = true;
    bool ignore = false;
    Strings sent;

protected:
    HRESULT QueryInterface_(REFIID iid, void** object) override
    {
        if (Holdwell::AnswerInterface<KelmarDoc::IKeyService>(iid, this, object))
            return S_OK;
        *object = nullptr;
        return E_NOINTERFACE;
    }
};

// Records the requests "StoreReferenceLinks DocKey=..." and "DiscardCacheForSource
// Key=..." unless `record` is off (a benchmark's); raises "links refused" for the
// first with `refuse`.
class RecordingReferences : public Holdwell::UnknownImplBase,
                            public KelmarDoc::IDocumentReferenceService,
                            public KelmarDoc::IDocumentReferenceCache
{
public:
    using Holdwell::UnknownImplBase::AddRef;
    using Holdwell::UnknownImplBase::QueryInterface;
    using Holdwell::UnknownImplBase::Release;
    using FieldPtr = Holdwell::AutoPtr<KelmarDoc::Field>;
    using DataPtrC = Holdwell::CoPtrC<ZEPT::IProperties>;

    bool ApplyReferenceData(FieldPtr, DataPtrC) override { return false; }
    bool GetReferenceData(Holdwell::AutoPtrC<KelmarDoc::Field>, KelmarDef::DocKey&, KelmarDef::BlockKey&,
                          DataPtrC&) override
    {
        return false;
    }
    bool GetReferenceDataSet(const KelmarDef::DocKey&, DataPtrC&) override { return false; }
    bool FindReferenceSource(Holdwell::AutoPtrC<KelmarDef::Reference>, const String&, KelmarDef::DocKey&,
                             KelmarDef::BlockKey&) override
    {
        return false;
    }
    bool FindReferenceSourceDocuments(const KelmarDef::DocKey&,
                                      vosk::InserterT_<const KelmarDef::DocKey&>) override
    {
        return false;
    }
    bool RealizeBlockReferences(Holdwell::AutoPtr<KelmarDoc::Block>, bool,
                                const KelmarDoc::OnBrokenReference&) override
    {
        return false;
    }
    bool RealizeReference(FieldPtr, KelmarDef::DocKey&, KelmarDef::BlockKey&,
                          const KelmarDoc::OnBrokenReference&) override
    {
        return false;
    }
    void StoreReferenceLinks(const KelmarDef::DocKey& key) override
    {
        if (record)
            requests.push_back("StoreReferenceLinks DocKey=" + Text(key.GetText()));
        if (refuse)
            Faulter::ThrowException(u"links refused");
    }
    bool GetCachingEnabled() override { return true; }
    void SetCachingEnabled(bool) override {}
    void DiscardCache() override {}
    void DiscardCacheForSource(const KelmarDef::DocKey& key) override
    {
        if (record)
            requests.push_back("DiscardCacheForSource Key=" + Text(key.GetText()));
    }
    bool GetCachedReferenceData(Holdwell::AutoPtrC<KelmarDoc::Field>, KelmarDef::DocKey&,
                                KelmarDef::BlockKey&, DataPtrC&) override
    {
        return false;
    }
    void PreloadReferenceDataSet(const KelmarDef::DocKey&) override {}

    Strings requests;
    bool refuse = false;
    bool record = true;

protected:
    HRESULT QueryInterface_(REFIID iid, void** object) override
    {
        if (Holdwell::AnswerInterface<KelmarDoc::IDocumentReferenceService>(iid, this, object) ||
            Holdwell::AnswerInterface<KelmarDoc::IDocumentReferenceCache>(iid, this, object))
            return S_OK;
        *object = nullptr;
        return E_NOINTERFACE;
    }
};

// The statements a connection ran, each with "[tx] " in front when it ran inside a
// transaction.
class StatementLog
{
public:
    explicit StatementLog(Tablora::IConnection& connection) : m_Connection(connection)
    {
        Tablora::OnExecuteSQLHandler handler;
        handler.Bind<StatementLog, &StatementLog::OnExecute>(this);
        connection.SetOnExecuteSQL(handler);
    }
    ~StatementLog() { m_Connection.SetOnExecuteSQL({}); }
    StatementLog(const StatementLog&) = delete;
    StatementLog& operator=(const StatementLog&) = delete;

    void OnExecute(const Tablora::IConnection* connection, const String& text)
    {
        std::string line = Text(text).substr(0, 30);
        lines.push_back((connection->InTransaction() ? "[tx] " : "") + line.substr(0, line.find(" (")));
        if (onStatement)
            onStatement(Text(text));
    }

    Strings lines;
    std::function<void(const std::string&)> onStatement;

private:
    Tablora::IConnection& m_Connection;
};

// The session of the save tests on one connection, as `user`, with the fakes in
// its environment.
class SaveSession
{
public:
    // Without `recordReferences` the test offers a reference service of its own.
    SaveSession(const Holdwell::CoPtr<Tablora::IConnection>& connection,
                const KelmarDef::DefinitionSetPtr& definitions, const char16_t* user,
                bool recordReferences = true)
        : security(new Holdwell::UnknownImplT<OwnerSecurityStore>),
          keyService(new Holdwell::UnknownImplT<RecordingKeyService>),
          references(new Holdwell::UnknownImplT<RecordingReferences>),
          session(new DocSession(connection, definitions, user)), m_Definitions(definitions)
    {
        m_Security = KelmarSecurity::Create_SecurityService(
            session->environment.Get(), Holdwell::CoPtr<KelmarSecurity::ISecurityServiceImpl>(security));
        session->environment->Offer(uuidT<KelmarSecurity::ISecurityService>::uuid(), m_Security.Get());
        session->environment->Offer(uuidT<KelmarDoc::IKeyService>::uuid(),
                                    static_cast<KelmarDoc::IKeyService*>(keyService.Get()));
        if (recordReferences)
            session->environment->Offer(uuidT<KelmarDoc::IDocumentReferenceService>::uuid(),
                                        static_cast<KelmarDoc::IDocumentReferenceService*>(references.Get()));
    }
    ~SaveSession()
    {
        Veto(false);
        session = nullptr;
        m_Security = nullptr;
    }
    SaveSession(const SaveSession&) = delete;
    SaveSession& operator=(const SaveSession&) = delete;

    KelmarDB::DBDocumentService& Service() { return *session->documents; }
    Holdwell::CoPtrC<KelmarDef::IDocumentDef> Def(const char16_t* type) const
    {
        Holdwell::CoPtrC<KelmarDef::IDocumentDef> def;
        EXPECT_TRUE(Holdwell::CoPtrC<KelmarDef::IDefinitionSet>(m_Definitions)->FindDocumentDef(type, def));
        return def;
    }
    // A new pooled document of the type with the title and, in its root block, the
    // places.
    PersistentDocumentPtr Make(const char16_t* type, int number, const char16_t* title,
                               std::initializer_list<const char16_t*> places = {})
    {
        const PersistentDocumentPtr document =
            Service().CreateDocument(Def(type), DocKey(type, String(std::to_string(number).c_str())));
        // Set once the field is in its block: only then does it count as the title.
        document->GetRootBlock()->CreateChildField(u"TITLE", String());
        document->GetRootBlock()->SetChildFieldValue(u"TITLE", String(title));
        for (const char16_t* place : places)
            document->GetRootBlock()->CreateChildField(u"PLACE", String(place));
        return document;
    }
    // A child block PART of the root block, its key from the key generator.
    KelmarDoc::BlockPtr AddPart(KelmarDoc::Document& document)
    {
        Holdwell::CoPtrC<KelmarDef::IBlockDef> def;
        EXPECT_TRUE(
            Holdwell::CoPtrC<KelmarDef::IDefinitionSet>(m_Definitions)->FindBlockDef(u"SAVE.PART", def));
        const KelmarDoc::BlockPtr part = document.GetRootBlock()->CreateChildBlock(def);
        part->SetKey(session->keys->GenerateKey(def->GetSegmentID()));
        return part;
    }
    // With `on`, the type's "OnAllowSave" script refuses every save; off drops the
    // script processor (it holds the session and the documents).
    void Veto(bool on)
    {
        if (!m_Processor.IsNull()) {
            m_Processor->EmptyScriptStorage();
            m_Processor->Reset();
            session->SetScriptProcessor({});
            m_Processor = nullptr;
        }
        if (!on)
            return;
        m_Processor = Actwell::NewScriptProcessor(true);
        session->SetScriptProcessor(m_Processor);
        Holdwell::CoPtr<KelmarDef::IDocumentDef> def;
        ASSERT_TRUE(m_Definitions->FindDocumentDef(u"SAVE", def));
        const Actwell::EventScriptCollectionPtr collection =
            def->GetScriptableObject()->GetScriptCollection(String(), Actwell::sstCommonAndUser);
        collection->Empty(false);
        collection->SetUserEventScript(
            u"OnAllowSave", u"Function SAVE_OnAllowSave()\nSAVE_OnAllowSave = False\nEnd Function\n");
    }
    KelmarDB::DBHistoryBlobTable& History()
    {
        return *session->GetHistoryService_()->GetHistoryBlobTable(Def(u"SAVE"));
    }

    Holdwell::CoPtr<OwnerSecurityStore> security;
    Holdwell::CoPtr<RecordingKeyService> keyService;
    Holdwell::CoPtr<RecordingReferences> references;
    Holdwell::AutoPtr<DocSession> session;

private:
    KelmarDef::DefinitionSetPtr m_Definitions;
    Holdwell::CoPtr<KelmarSecurity::ISecurityService> m_Security;
    Actwell::ScriptProcessorPtr m_Processor;
};

// The bytes of a binary column as hexadecimal.
inline std::string HexBlob(const Tablora::FieldsC& fields, const char16_t* column)
{
    vosk::ArrayT<unsigned char> bytes;
    if (!fields->FieldIsNull(column))
        Tablora::GetBlobValue(fields, column, bytes);
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    for (int i = 0; i < bytes.Count(); ++i)
        hex += std::string{digits[bytes[i] >> 4], digits[bytes[i] & 15]};
    return hex;
}

// Every stored row of the SAVE type, blobs included: master rows, detail rows and
// snapshots (by key and content, in a fixed order).
inline Strings StoredState(const Tablora::IConnection& connection)
{
    Strings state =
        Rows(connection, u"SELECT DOCKEY, LOCKSTATE, LOCKSESSIONID, BLOBLEN, DOCTITLE, TITLE, SHELF, "
                         u"CHANGERID FROM KDBSAVE_DOCS ORDER BY DOCKEY");
    for (const auto& [select, label] :
         {std::pair<const char16_t*, const char*>{u"SELECT BLOB FROM KDBSAVE_DOCS ORDER BY DOCKEY", "blob "},
          {u"SELECT BLOB FROM KDBSAVE_DOCS_HIST ORDER BY DOCKEY, SNAPSHOTDATE, ID", "snapshot "}}) {
        const Holdwell::CoPtr<Tablora::IRecordset> rows =
            connection.OpenRecordset(String(select), adOpenStatic, adLockReadOnly, adUseClient);
        for (; !rows->GetEOF(); rows->MoveNext())
            state.push_back(label + HexBlob(Tablora::FieldsC(rows->GetFields()), u"BLOB"));
    }
    for (const std::string& row :
         Rows(connection,
              u"SELECT DOC_ID, BLOCK_ID, NAME FROM KDBSAVE_PLACES ORDER BY DOC_ID, BLOCK_ID, NAME"))
        state.push_back("place " + row);
    for (const std::string& row :
         Rows(connection, u"SELECT DOCKEY, BLOBLEN FROM KDBSAVE_DOCS_HIST ORDER BY DOCKEY, SNAPSHOTDATE, ID"))
        state.push_back("history " + row);
    return state;
}

inline Strings Places(const Tablora::IConnection& connection)
{
    return Rows(connection, u"SELECT DOC_ID, NAME FROM KDBSAVE_PLACES ORDER BY DOC_ID, NAME");
}

inline int CountRows(const Tablora::IConnection& connection, const char16_t* select)
{
    const Strings rows = Rows(connection, select);
    return rows.empty() ? -1 : std::stoi(rows[0]);
}

// Whether the root block had the place.
inline bool RemovePlace(KelmarDoc::Document& document, const char16_t* name)
{
    KelmarDoc::FieldPtr field;
    if (!document.GetRootBlock()->FindChildFieldByValue(u"PLACE", String(name), field))
        return false;
    document.GetRootBlock()->RemoveChildNode(KelmarDoc::DocNodePtr(field));
    return true;
}

inline KelmarDef::DefinitionSetPtr SaveDefinitions()
{
    return LoadDefinitions("save_defs.xml");
}

// Each failed save leaves the stored rows, blobs and snapshots byte for byte as they
// were: a detail row the table refuses, a refused save right (its reason is the
// error), an "OnAllowSave" veto (an abort, no statement run). A new document whose
// first save failed is still new, and its next save inserts it once.
inline void CheckFailedSavesChangeNothing(const Holdwell::CoPtr<Tablora::IConnection>& connection)
{
    RunScript(*connection, "savetables.sql");
    SaveSession s(connection, SaveDefinitions(), u"U-KIM");
    const PersistentDocumentPtr stored = s.Make(u"SAVE", 1, u"First", {u"Alpha", u"Beta"});
    stored->Save(Markwell::XMLUTF8);
    stored->GetRootBlock()->SetChildFieldValue(u"TITLE", u"Second");
    stored->Save(Markwell::XMLUTF8);
    // The row, its blob, one snapshot's blob, the place row of the root block (its
    // first place) and the snapshot's history row.
    ASSERT_EQ(StoredState(*connection).size(), 5u);

    const KelmarUser::UserID anna(u"U-ANNA");
    KelmarSecurity::AccessInfo refusal;
    ASSERT_FALSE([&] {
        s.security->readOnly = {u"U-ANNA"};
        const bool allowed = KelmarSecurity::CanSaveDocument(s.session->GetServices().Get(), stored->GetKey(),
                                                             false, anna, &refusal);
        s.security->readOnly.clear();
        return allowed;
    }());
    struct Case
    {
        const char* name;
        std::function<void(KelmarDoc::Document&)> arrange;
        std::string error; // empty: the database's own
        bool abort;
        bool refusesNew; // a new document may be saved by every existing user
    };
    int number = 10;
    for (const Case& c : std::vector<Case>{
             {"a refused detail row",
              [](KelmarDoc::Document& d) {
                  // The first place of a block is the one its row takes.
                  for (const char16_t* place : {u"Alpha", u"Beta", u"Gamma"})
                      RemovePlace(d, place);
                  d.GetRootBlock()->CreateChildField(u"PLACE", String(u"refused"));
              },
              "", false, true},
             {"a refused save right",
              [&](KelmarDoc::Document&) {
                  s.security->readOnly = {u"U-ANNA"};
                  s.session->SetUser(u"U-ANNA");
              },
              Text(refusal.GetReason()), false, false},
             {"an OnAllowSave veto", [&](KelmarDoc::Document&) { s.Veto(true); }, "", true, true},
         }) {
        SCOPED_TRACE(c.name);
        const Strings before = StoredState(*connection);
        stored->GetRootBlock()->SetChildFieldValue(u"TITLE", u"Third");
        c.arrange(*stored);
        const StatementLog log(*connection);
        const Faulter::ExceptionInfoPtr error = KelmarTest::Raised([&] { stored->Save(Markwell::XMLUTF8); });
        ASSERT_FALSE(error.IsNull());
        EXPECT_EQ(error->IsAbortException(), c.abort);
        if (!c.error.empty()) {
            EXPECT_EQ(error->GetMessage(), c.error);
        }
        if (c.abort) {
            EXPECT_EQ(log.lines, Strings{});
        }
        EXPECT_EQ(StoredState(*connection), before);

        s.Veto(false);
        s.security->readOnly.clear();
        s.session->SetUser(u"U-KIM");
        stored->Reload();
        if (!c.refusesNew)
            continue;

        // A new document: still new after the failure, inserted once by the next save.
        const PersistentDocumentPtr fresh = s.Make(u"SAVE", ++number, u"Fresh", {u"Gamma"});
        c.arrange(*fresh);
        EXPECT_FALSE(KelmarTest::RaisedText([&] { fresh->Save(Markwell::XMLUTF8); }).empty());
        EXPECT_TRUE(fresh->IsNew());
        EXPECT_EQ(StoredState(*connection), before);
        s.Veto(false);
        if (RemovePlace(*fresh, u"refused"))
            fresh->GetRootBlock()->CreateChildField(u"PLACE", String(u"Gamma"));
        fresh->Save(Markwell::XMLUTF8);
        EXPECT_FALSE(fresh->IsNew());
        EXPECT_EQ(CountRows(*connection, (u"SELECT COUNT(*) FROM KDBSAVE_DOCS WHERE DOCKEY='" +
                                          fresh->GetKey().GetText() + u"'")
                                             .c_str()),
                  1);
        EXPECT_EQ(Rows(*connection,
                       (u"SELECT NAME FROM KDBSAVE_PLACES WHERE DOC_ID='" + fresh->GetKey().GetText() + u"'")
                           .c_str()),
                  Strings{"Gamma"});
    }
}

// A new document whose key is stored already is refused with the store's own text
// naming the key, whether its insert ran alone (BARE) or in a transaction with its
// detail rows (SAVE); the stored rows stay as they were and the document stays new.
inline void CheckANewDocumentOfAStoredKeyIsRefusedWithTheStoresText(
    const Holdwell::CoPtr<Tablora::IConnection>& connection)
{
    RunScript(*connection, "savetables.sql");
    SaveSession s(connection, SaveDefinitions(), u"U-KIM");
    for (const char16_t* type : {u"BARE", u"SAVE"}) {
        SCOPED_TRACE(Text(type));
        const bool detail = type == std::u16string_view(u"SAVE");
        const auto make = [&](const char16_t* title, const char16_t* place) {
            return detail ? s.Make(type, 4, title, {place}) : s.Make(type, 4, title);
        };
        make(u"First", u"Alpha")->Save(Markwell::XMLUTF8);
        const Strings before = StoredState(*connection);
        const Strings bare = Rows(*connection, u"SELECT DOCKEY, BLOBLEN FROM KDBSAVE_BARE ORDER BY DOCKEY");
        const PersistentDocumentPtr twin = make(u"Second", u"Beta");
        EXPECT_EQ(KelmarTest::RaisedText([&] { twin->Save(Markwell::XMLUTF8); }),
                  "Document with key='" + Text(twin->GetKey().GetText()) +
                      "' already exists in database.\r\nPlease check your selected KeyRange");
        EXPECT_TRUE(twin->IsNew());
        EXPECT_EQ(StoredState(*connection), before);
        EXPECT_EQ(Rows(*connection, u"SELECT DOCKEY, BLOBLEN FROM KDBSAVE_BARE ORDER BY DOCKEY"), bare);
    }
}

// A save killed (SIGKILL) between the master UPDATE and the detail inserts leaves
// the stored rows as they were. The child saves through a connection of its own and
// is held by the statement handler right after the master statement ran.
inline void CheckKilledSaveChangesNothing(const Holdwell::CoPtr<Tablora::IConnection>& connection,
                                          const std::function<Holdwell::CoPtr<Tablora::IConnection>()>& open)
{
    RunScript(*connection, "savetables.sql");
    SaveSession s(connection, SaveDefinitions(), u"U-KIM");
    const PersistentDocumentPtr document = s.Make(u"SAVE", 1, u"First", {u"Alpha"});
    document->Save(Markwell::XMLUTF8);
    document->GetRootBlock()->SetChildFieldValue(u"TITLE", u"Second");
    document->Save(Markwell::XMLUTF8);
    const Strings before = StoredState(*connection);

    int held[2];
    ASSERT_EQ(pipe(held), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(held[0]);
        const Holdwell::CoPtr<Tablora::IConnection> own = open();
        SaveSession writer(own, SaveDefinitions(), u"U-KIM");
        PersistentDocumentPtr found;
        writer.Service().FindDocumentByKey(writer.Def(u"SAVE"), document->GetKey(), found, {}, false);
        found->GetRootBlock()->SetChildFieldValue(u"TITLE", u"Killed");
        RemovePlace(*found, u"Alpha");
        found->GetRootBlock()->CreateChildField(u"PLACE", String(u"Omega"));
        StatementLog log(*own);
        log.onStatement = [&](std::string text) {
            // The dialect may fold and qualify the table's name.
            for (char& c : text)
                c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            if (text.rfind("UPDATE ", 0) == 0 && text.find("KDBSAVE_DOCS\"") < text.find(" SET ")) {
                const char mark = 'x';
                if (write(held[1], &mark, 1) == 1)
                    for (;;)
                        pause();
            }
        };
        KelmarTest::RaisedTextOr([&] { found->Save(Markwell::XMLUTF8); }, "");
        _exit(3);
    }
    close(held[1]);
    pollfd wait{held[0], POLLIN, 0};
    ASSERT_EQ(poll(&wait, 1, 60000), 1) << "the child never reached the master row";
    char mark = 0;
    EXPECT_EQ(read(held[0], &mark, 1), 1);
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    close(held[0]);
    EXPECT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(StoredState(*connection), before);
}

// A rollback whose detail insert is refused (a unique index that another document's
// place now takes) leaves the rows and the history as they were.
inline void CheckFailedRollbackChangesNothing(const Holdwell::CoPtr<Tablora::IConnection>& connection)
{
    RunScript(*connection, "savetables.sql");
    SaveSession s(connection, SaveDefinitions(), u"U-KIM");
    const PersistentDocumentPtr document = s.Make(u"SAVE", 1, u"First", {u"Alpha"});
    document->Save(Markwell::XMLUTF8);
    RemovePlace(*document, u"Alpha");
    document->GetRootBlock()->CreateChildField(u"PLACE", String(u"Beta"));
    document->Save(Markwell::XMLUTF8);
    connection->ExecuteCommand(String(u"CREATE UNIQUE INDEX KDBSAVE_PLACES_NAME ON KDBSAVE_PLACES (NAME)"));
    connection->ExecuteCommand(
        String(u"INSERT INTO KDBSAVE_PLACES (DOC_ID, NAME) VALUES ('OTHER', 'Alpha')"));
    const Strings before = StoredState(*connection);
    const std::vector<Vexbind::COMID> ids =
        SnapshotIDs(connection, u"KDBSAVE_DOCS_HIST", document->GetKey().GetText().c_str());
    ASSERT_EQ(ids.size(), 1u);
    EXPECT_FALSE(
        KelmarTest::RaisedText([&] { s.History().RollbackDocument(document->GetKey(), ids[0]); }).empty());
    EXPECT_EQ(StoredState(*connection), before);
}

// A document saved through one session is found by another.
inline void CheckSavedDocumentIsSeenByAnotherSession(const Holdwell::CoPtr<Tablora::IConnection>& first,
                                                     const Holdwell::CoPtr<Tablora::IConnection>& second)
{
    RunScript(*first, "savetables.sql");
    second->QueryDBSchema();
    SaveSession a(first, SaveDefinitions(), u"U-KIM");
    SaveSession b(second, SaveDefinitions(), u"U-ANNA");
    const PersistentDocumentPtr document = a.Make(u"SAVE", 1, u"Shared", {u"Alpha"});
    const DocKey key = document->GetKey();
    EXPECT_FALSE(b.Service().DocumentExists(b.Def(u"SAVE"), key, false));
    document->Save(Markwell::XMLUTF8);
    EXPECT_TRUE(b.Service().DocumentExists(b.Def(u"SAVE"), key, false));
    PersistentDocumentPtr found;
    ASSERT_TRUE(b.Service().FindDocumentByKey(b.Def(u"SAVE"), key, found, {}, true));
    EXPECT_EQ(Xml(*found), Xml(*document));
    EXPECT_FALSE(found->IsNew());

    // B's selection reads the row itself: its pool, which holds B's copy, is left out.
    KelmarDoc::DocumentSelectQuery query(u"", b.Def(u"SAVE"), nullptr, u"", KelmarDoc::arAny,
                                         KelmarDoc::dacIgnoreLockState, false);
    query.SetAllowAddToPool(false);
    KelmarDoc::DocumentArrayInserter::DocumentArray selected;
    KelmarDoc::DocumentArrayInserter inserter(selected, false);
    b.Service().SelectDocuments(inserter, query, {});
    ASSERT_EQ(selected.Count(), 1);
    EXPECT_NE(selected[0].Get(), found.Get());
    EXPECT_EQ(Xml(*selected[0]), Xml(*document));
    EXPECT_FALSE(selected[0]->IsNew());
}

} // namespace KelmarDBTest
