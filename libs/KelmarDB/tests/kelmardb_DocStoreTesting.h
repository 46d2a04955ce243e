// What the tests of the SQL document store share: a session base with the two-tier
// document service over one connection the test opened (SQLite or the PostgreSQL
// test server), a small environment (client agent, users, definition set, connection
// provider, a recording key generator, a data log), the master tables of
// tests/data/docstore.sql and the definitions of tests/data/docstore_defs.xml:
//
//   | type | table         | columns                                            |
//   |------|---------------|----------------------------------------------------|
//   | DOC  | KDBDOC_DEEDS  | every standard column, TITLE VARCHAR(10)           |
//   | NOTE | KDBDOC_NOTES  | no LOCKDATE, CHANGERID, OWNERID, STATUS            |
//
// Users: U-KIM, U-ANNA, U-ADMIN (an administrator) and U-DEPUTY, who represents
// U-KIM.
#pragma once

#include "kelmardb_servicetesting.h"
#include "kelmardb_sqlscript.h"

#include <kelmardb_dbdocument.h>
#include <kelmardb_dbdocumentservice.h>

#include <kelmardoc_clock.h>
#include <kelmardoc_datalogs.h>
#include <kelmardoc_session.h>

#include <KelmarDef_DefinitionSet.h>
#include <KelmarDef_XMLDefReader.h>
#include <Askwell_Filter.h>
#include <KelmarUser_Functions.h>
#include <Tablora_Command.h>
#include <Tablora_FieldValues.h>

#include <kelmar/testing/Files.h>
#include <kelmar/testing/Raised.h>
#include <kelmar/testing/TreePaths.h>
#include <kelmar/testing/UserStore.h>

#include <chrono>
#include <memory>

namespace KelmarDBTest {

using DocKey = KelmarDef::DocKey;
using PersistentDocumentPtr = KelmarDoc::PersistentDocumentPtr;

inline KelmarDef::DefinitionSetPtr LoadDefinitions(const char* file = "docstore_defs.xml")
{
    const KelmarDef::DefinitionSetPtr set = KelmarDef::CreateDefinitionSet(false);
    KelmarDef::XMLDefReader reader(false);
    reader.ReadFromURL(String((KelmarTest::TreePath(KELMAR_TEST_DATA) + "/" + file).c_str()), set);
    return set;
}

// The statements of a fixture script, then the catalogue read again.
inline void RunScript(Tablora::IConnection& connection, const std::string& file)
{
    RunStatements(connection, KelmarTest::ReadFile(KelmarTest::TreePath(KELMAR_TEST_DATA) + "/" + file));
    connection.QueryDBSchema();
}

// Hands out block keys "<segment> 0000000n" from n = 7 on, recording the segment,
// and records the keys marked used unless `recordUsed` is off (a benchmark's).
class RecordingKeyGenerator : public Holdwell::UnknownImplBase, public KelmarDoc::IKeyGenerator
{
public:
    using Holdwell::UnknownImplBase::AddRef;
    using Holdwell::UnknownImplBase::QueryInterface;
    using Holdwell::UnknownImplBase::Release;

    KelmarDef::BlockKey GenerateKey(const String& segment) override
    {
        asked.push_back(Text(segment));
        return KelmarDef::BlockKey(segment, String(std::to_string(next++).c_str()));
    }
    void LockReturnKey(const KelmarDef::BlockKey&) override {}
    void MarkKeyUsed(const KelmarDef::BlockKey& key) override
    {
        if (recordUsed)
            used.push_back(Text(key.GetText()));
    }
    void ReturnKey(const KelmarDef::BlockKey&) override {}
    void ReturnBlockKeys(const Holdwell::AutoPtrC<KelmarDoc::Block>&, bool) override {}
    void UnlockReturnKey(const KelmarDef::BlockKey&) override {}

    int next = 7;
    Strings asked, used;
    bool recordUsed = true;

protected:
    HRESULT QueryInterface_(REFIID iid, void** object) override
    {
        if (Holdwell::AnswerInterface<KelmarDoc::IKeyGenerator>(iid, this, object))
            return S_OK;
        *object = nullptr;
        return E_NOINTERFACE;
    }
};

// A data log whose one write file is a real journal in a file of the test's.
class FileDataLog : public Holdwell::UnknownImplBase, public KelmarDoc::IDataLogService
{
public:
    using Holdwell::UnknownImplBase::AddRef;
    using Holdwell::UnknownImplBase::QueryInterface;
    using Holdwell::UnknownImplBase::Release;

    bool CanInitDataLogFile() override { return !file.IsNull(); }
    Holdwell::CoPtr<KelmarDoc::IDataLogWriteFile> GetDataLogWriteFile() override { return file; }
    void InitDataLogFile() override {}

    Holdwell::CoPtr<KelmarDoc::IDataLogWriteFile> file;

protected:
    HRESULT QueryInterface_(REFIID iid, void** object) override
    {
        if (Holdwell::AnswerInterface<KelmarDoc::IDataLogService>(iid, this, object))
            return S_OK;
        *object = nullptr;
        return E_NOINTERFACE;
    }
};

class DocSession;

// The session as the environment offers it (held without a reference: the session
// owns the environment), and the connection provider over the session's connection.
class DocEnvironment : public KelmarTest::Environment,
                       public KelmarDoc::ISession,
                       public Tablora::IConnectionProvider
{
public:
    using KelmarTest::Environment::AddRef;
    using KelmarTest::Environment::QueryInterface;
    using KelmarTest::Environment::Release;

    void DiscardCache() override {}
    KelmarDoc::ConnectionDef GetConnDef() const override { return connDef; }
    Holdwell::CoPtrC<KelmarDef::IDefinitionSet> GetDefinitionSet() const override { return definitions; }
    Holdwell::AutoPtr<KelmarDoc::DocumentService> GetDocumentService() const override;
    KelmarDoc::SessionPtr GetSession() const override;
    Holdwell::CoPtrC<KelmarDef::IDefinitionSet> GetStorageDefinitionSet() const override
    {
        return storageDefinitions;
    }
    void SetConnDef(const KelmarDoc::ConnectionDef&) override {}
    void SetDefinitionSet(const Holdwell::CoPtrC<KelmarDef::IDefinitionSet>&) override {}

    Holdwell::CoPtr<Tablora::IConnection> GetConnection() const override { return connection; }
    void ReleaseConnectionForThread() override {}
    void ReserveConnectionForThread() override {}

    HRESULT GetService(REFIID iid, void** service) override
    {
        if (IsEqualGUID(iid, uuidT<KelmarDoc::ISession>::uuid()) ||
            IsEqualGUID(iid, uuidT<Tablora::IConnectionProvider>::uuid()))
            return QueryInterface(iid, service);
        if (IsEqualGUID(iid, uuidT<KelmarDef::IDefinitionSet>::uuid()))
            return const_cast<KelmarDef::IDefinitionSet*>(definitions.Get())->QueryInterface(iid, service);
        return KelmarTest::Environment::GetService(iid, service);
    }

    DocSession* session = nullptr;
    // Default-constructed unless a test sets options.
    KelmarDoc::ConnectionDef connDef;
    Holdwell::CoPtrC<KelmarDef::IDefinitionSet> definitions;
    // Empty unless a test keeps settings documents in the store.
    Holdwell::CoPtrC<KelmarDef::IDefinitionSet> storageDefinitions;
    Holdwell::CoPtr<Tablora::IConnection> connection;

protected:
    HRESULT QueryInterface_(REFIID iid, void** object) override
    {
        if (Holdwell::AnswerInterface<KelmarDoc::ISession>(iid, this, object) ||
            Holdwell::AnswerInterface<Tablora::IConnectionProvider>(iid, this, object))
            return S_OK;
        return KelmarTest::Environment::QueryInterface_(iid, object);
    }
};

// A session base over the held connection with the two-tier document service; the
// client user is `user` until a test sets another.
class DocSession : public KelmarDB::DBSessionBase, public Holdwell::RefObject
{
public:
    DocSession(Holdwell::CoPtr<Tablora::IConnection> connection,
               Holdwell::CoPtrC<KelmarDef::IDefinitionSet> set, const char16_t* user)
        : environment(new Holdwell::UnknownImplT<DocEnvironment>),
          users(new Holdwell::UnknownImplT<KelmarTest::FakeBackEnd>),
          keys(new Holdwell::UnknownImplT<RecordingKeyGenerator>),
          dataLog(new Holdwell::UnknownImplT<FileDataLog>), held(new HeldConnection(this, connection)),
          documents(new KelmarDB::DBDocumentService(this))
    {
        environment->session = this;
        environment->definitions = set;
        environment->connection = connection;
        environment->Agent().userID = user;
        for (const char16_t* id : {u"U-KIM", u"U-ANNA", u"U-ADMIN", u"U-DEPUTY"})
            users->users.push_back(KelmarTest::MakeRow({{u"ID", id}, {u"NAME", id + 2}}));
        users->groups.push_back(KelmarTest::MakeRow({{u"ID", u"G-ADM"}, {u"NAME", u"Administrator"}}));
        users->memberships.push_back(KelmarTest::MakeRow({{u"USERID", u"U-ADMIN"}, {u"GROUPID", u"G-ADM"}}));
        users->representations.push_back(
            KelmarTest::MakeRow({{u"REPRESENTING_USERID", u"U-DEPUTY"}, {u"REPRESENTED_USERID", u"U-KIM"}}));
        environment->SetUserService(KelmarUser::CreateUserService(
            environment.Get(), Holdwell::CoPtr<KelmarUser::IUserServiceImpl>(users)));
        environment->Offer(uuidT<KelmarDoc::IKeyGenerator>::uuid(),
                           static_cast<KelmarDoc::IKeyGenerator*>(keys.Get()));
        environment->Offer(uuidT<KelmarDoc::IDataLogService>::uuid(),
                           static_cast<KelmarDoc::IDataLogService*>(dataLog.Get()));
        AfterConstruction();
    }
    ~DocSession() override
    {
        documents = nullptr;
        held = nullptr;
        environment->ClearOffers();
        environment->SetUserService({});
        environment->session = nullptr;
    }

    int GetSessionType() const override { return 0; }
    Holdwell::CoPtr<vosk::IServiceEnvironment> GetServices() const override
    {
        return Holdwell::CoPtr<vosk::IServiceEnvironment>(environment);
    }
    Holdwell::AutoPtr<KelmarDoc::ConnectionService> GetConnectionService() const override
    {
        return Holdwell::AutoPtr<KelmarDoc::ConnectionService>(held);
    }
    Holdwell::AutoPtr<KelmarDoc::DocumentService> GetDocumentService() const override
    {
        return Holdwell::AutoPtr<KelmarDoc::DocumentService>(documents);
    }
    Holdwell::AutoPtr<KelmarDoc::SecurityService> GetSecurityService() const override { return {}; }

    void SetUser(const char16_t* user) { environment->Agent().userID = user; }
    // What the session grants new documents by default; the document layer's own
    // answer is Full.
    KelmarDoc::AccessRight GetDefaultAccessForDocument(KelmarDoc::PersistentDocumentPtrC) const override
    {
        return defaultAccess;
    }
    KelmarDoc::AccessRight defaultAccess = KelmarDoc::arFull;

    Holdwell::CoPtr<DocEnvironment> environment;
    Holdwell::CoPtr<KelmarTest::FakeBackEnd> users;
    Holdwell::CoPtr<RecordingKeyGenerator> keys;
    Holdwell::CoPtr<FileDataLog> dataLog;
    Holdwell::AutoPtr<HeldConnection> held;
    Holdwell::AutoPtr<KelmarDB::DBDocumentService> documents;
};

inline Holdwell::AutoPtr<KelmarDoc::DocumentService> DocEnvironment::GetDocumentService() const
{
    return session->GetDocumentService();
}

inline KelmarDoc::SessionPtr DocEnvironment::GetSession() const
{
    return session->KelmarDoc::Session::Self();
}

// A master row as the tests write it: the document's blob (UTF-16 or UTF-8,
// deflated or plain) and the columns given, each a text, an integer, a date or NULL.
struct Column
{
    const char16_t* name;
    ZEPT::VariantValue value;
};

inline void InsertRow(Tablora::IConnection& connection, const String& table,
                      const std::vector<Column>& columns)
{
    String names, marks;
    const Holdwell::CoPtr<Tablora::DBCommand> command =
        Tablora::DBCommand::Create(Holdwell::CoPtrC<Tablora::IConnection>(&connection, true));
    for (const Column& column : columns) {
        names += String(names.IsEmpty() ? u"" : u", ") + column.name;
        marks += String(marks.IsEmpty() ? u"?" : u", ?");
    }
    command->SetTemplateCommandText(u"INSERT INTO {" + table + u"} (" + names + u") VALUES (" + marks + u")");
    for (const Column& column : columns) {
        if (column.value.GetCategory() == ZEPT::vcByteArray) {
            ZEPT::ByteArray bytes;
            ZEPT::Convert(bytes, column.value);
            command->GetParams_()->CreateBlobParam(column.name, bytes.GetData(), bytes.Count());
        } else {
            command->GetParams_()->CreateParam_(column.name, column.value);
        }
    }
    command->Execute();
}

inline ZEPT::VariantValue Blob(const KelmarDoc::Document& document, Markwell::XMLEncoding encoding,
                               bool compress)
{
    ZEPT::ByteArray bytes;
    document.WriteToXMLBlob(bytes, encoding, compress);
    return ZEPT::VariantValue(bytes);
}

inline ZEPT::VariantValue Bytes(const std::string& text)
{
    ZEPT::ByteArray bytes;
    for (char c : text)
        bytes.Add(static_cast<unsigned char>(c));
    return ZEPT::VariantValue(bytes);
}

// The document as XML text without the stamp of the writing, for comparing two
// documents.
inline std::string Xml(const KelmarDoc::Document& document)
{
    Textura::StringT<char> text;
    document.WriteToXMLBlob(text);
    std::string xml(text.c_str(), static_cast<std::size_t>(text.Length()));
    const std::size_t start = xml.find("<kx:ContentInfo>");
    const std::size_t end = xml.find("</kx:ContentInfo>");
    if (start != std::string::npos && end != std::string::npos)
        xml.erase(start, end - start);
    return xml;
}

inline Chronel::DateTime Date(int year, int month, int day, int hour = 0, int minute = 0)
{
    SYSTEMTIME time{};
    time.wYear = static_cast<WORD>(year);
    time.wMonth = static_cast<WORD>(month);
    time.wDay = static_cast<WORD>(day);
    time.wHour = static_cast<WORD>(hour);
    time.wMinute = static_cast<WORD>(minute);
    Chronel::DateTime date;
    date.Copy(time);
    return date;
}

// Stores the document as a row of its master table (deflated UTF-16 content), free
// or locked by `holder`.
inline void StoreRow(Tablora::IConnection& connection, const KelmarDoc::Document& document, int lockState = 0,
                     const char16_t* holder = u" ")
{
    InsertRow(connection, document.GetDocumentDef()->GetSqlDest(),
              {{u"DOCKEY", ZEPT::VariantValue(document.GetKey().GetText())},
               {u"LOCKSTATE", ZEPT::VariantValue(lockState)},
               {u"LOCKSESSIONID", ZEPT::VariantValue(String(holder))},
               {u"BLOB", Blob(document, Markwell::XMLUTF16, true)}});
}

// The document layer's steady clock, moved on by the test.
class SteadyClock
{
public:
    SteadyClock() : m_Previous(KelmarDoc::SetSteadyTimeFunction(&Read))
    {
        Now() = std::chrono::steady_clock::now();
    }
    ~SteadyClock() { KelmarDoc::SetSteadyTimeFunction(m_Previous); }
    SteadyClock(const SteadyClock&) = delete;
    SteadyClock& operator=(const SteadyClock&) = delete;

    void Advance(std::chrono::seconds seconds) const { Now() += seconds; }

private:
    static std::chrono::steady_clock::time_point& Now()
    {
        static std::chrono::steady_clock::time_point now;
        return now;
    }
    static std::chrono::steady_clock::time_point Read() { return Now(); }

    KelmarDoc::SteadyTimeFunction m_Previous;
};

// Two sessions on one database: a lock that A sets refuses B's lock change, and B's
// save check sees it once B's cached record of the free document has expired.
inline void CheckLocksAcrossSessions(const Holdwell::CoPtr<Tablora::IConnection>& first,
                                     const Holdwell::CoPtr<Tablora::IConnection>& second)
{
    const KelmarDef::DefinitionSetPtr definitions = LoadDefinitions();
    Holdwell::CoPtrC<KelmarDef::IDocumentDef> deeds;
    ASSERT_TRUE(Holdwell::CoPtrC<KelmarDef::IDefinitionSet>(definitions)->FindDocumentDef(u"DOC", deeds));
    const Holdwell::AutoPtr<DocSession> a(new DocSession(first, definitions, u"U-KIM"));
    const Holdwell::AutoPtr<DocSession> b(new DocSession(second, definitions, u"U-ANNA"));
    const DocKey key(u"DOC     00000042");
    StoreRow(*first, *a->documents->CreateDocument(deeds, key));
    const SteadyClock clock;

    const KelmarUser::UserID anna(u"U-ANNA");
    EXPECT_TRUE(b->documents->CanSaveDocument(key, false, anna, nullptr));
    a->documents->SetDocumentLock(deeds, key, KelmarDoc::lsReadOnly);
    EXPECT_EQ(KelmarTest::RaisedText([&] { b->documents->SetDocumentLock(deeds, key, KelmarDoc::lsFree); }),
              "Could not set lock on document with Key=DOC     00000042, because it is locked by user U-KIM");
    clock.Advance(std::chrono::seconds(5));
    EXPECT_TRUE(b->documents->CanSaveDocument(key, false, anna, nullptr)) << "the record B cached";
    clock.Advance(std::chrono::seconds(6));
    EXPECT_FALSE(b->documents->CanSaveDocument(key, false, anna, nullptr)) << "read again after expiry";
    EXPECT_TRUE(a->documents->CanSaveDocument(key, false, KelmarUser::UserID(u"U-KIM"), nullptr));
    a->documents->SetDocumentLock(deeds, key, KelmarDoc::lsFree);
}

// The DOCKEY of every row of the table that the filter keeps, each once, in key order.
inline Strings KeysKept(const Holdwell::CoPtr<Tablora::DBConnection>& connection, const String& table,
                        const Holdwell::CoPtrC<Askwell::IFilter>& filter)
{
    const Holdwell::CoPtr<Tablora::DBCommand> command =
        Tablora::DBCommand::Create(Holdwell::CoPtrC<Tablora::IConnection>(connection));
    command->SetTemplateCommandText(u"SELECT DISTINCT DOCKEY FROM {" + table + u"} WHERE " +
                                    filter->GetSQL() + u" ORDER BY DOCKEY");
    Askwell::QueryParamArray params;
    filter->AppendParamsTo(params);
    command->CreateParams(params);
    Strings rows;
    const Holdwell::CoPtr<Tablora::IRecordset> set =
        command->OpenRecordset(0, adOpenStatic, adLockReadOnly, adUseClient);
    for (; !set->GetEOF(); set->MoveNext())
        rows.push_back(Text(Tablora::GetStringValue(Tablora::FieldsC(set->GetFields()), 0)));
    return rows;
}

// An SQLite file with the master tables and a session on it as U-KIM.
class DocStore : public ::testing::Test
{
protected:
    void SetUp() override
    {
        KelmarTest::WriteFile(path, "");
        connection = Tablora::DBConnection::Create(false);
        connection->Open(SQLiteConnString(path));
        RunScript(*connection, "docstore.sql");
        definitions = LoadDefinitions();
        session = Holdwell::AutoPtr<DocSession>(new DocSession(connection, definitions, u"U-KIM"));
    }
    void TearDown() override
    {
        session = nullptr;
        connection->Close();
    }

    KelmarDB::DBDocumentService& Service() { return *session->documents; }
    Holdwell::CoPtrC<KelmarDef::IDocumentDef> Def(const char16_t* type) const
    {
        Holdwell::CoPtrC<KelmarDef::IDocumentDef> def;
        EXPECT_TRUE(Holdwell::CoPtrC<KelmarDef::IDefinitionSet>(definitions)->FindDocumentDef(type, def));
        return def;
    }
    // A new document of the type with a TITLE field.
    PersistentDocumentPtr Make(const char16_t* type, const char16_t* key, const char16_t* title)
    {
        const PersistentDocumentPtr document = Service().CreateDocument(Def(type), DocKey(key));
        document->GetRootBlock()->CreateChildField(u"TITLE", String(title));
        return document;
    }
    // The same kept out of the pool: the source of a stored row.
    PersistentDocumentPtr Unpooled(const char16_t* type, const char16_t* key, const char16_t* title)
    {
        const PersistentDocumentPtr document = Service().CreateDocument();
        document->SetMayAddToDocumentPool(false);
        const KelmarDoc::BlockPtr root = document->CreateRootBlock(Def(type)->GetRootBlockDef());
        root->CreateChildField(u"NUM", DocKey(key).GetCode());
        root->CreateChildField(u"TITLE", String(title));
        return document;
    }

    KelmarTest::TemporaryFolder folder{"kelmardb-docstore"};
    std::filesystem::path path = folder.Path("store.db");
    Holdwell::CoPtr<Tablora::DBConnection> connection;
    KelmarDef::DefinitionSetPtr definitions;
    Holdwell::AutoPtr<DocSession> session;
};

} // namespace KelmarDBTest
