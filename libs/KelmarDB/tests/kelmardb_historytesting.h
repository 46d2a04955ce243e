// What the history tests share on SQLite and on the PostgreSQL test server: the
// tables of tests/data/historytables.sql in the types the schema's stylesheets
// write for the dialect, a session over the test's connection whose environment
// gives the definitions of tests/data/history_defs.xml (with the built-in storage
// definitions), the client user "U-KIM" and a user service that knows "kim", and
// the master rows the tests write themselves.
#pragma once

#include "kelmardb_servicetesting.h"

#include <kelmardb_dbhistoryservice.h>
#include <kelmardb_localdatabase.h>

#include <kelmardoc_session.h>

#include <KelmarDef_XMLDefReader.h>
#include <KelmarUser_Functions.h>
#include <Tablora_FieldValues.h>

#include <kelmar/testing/Files.h>
#include <kelmar/testing/UserStore.h>

#include <string>
#include <vector>

namespace KelmarDBTest {

// The service environment of the history session: the definitions as the session
// sees them (KelmarDoc::ISession), the client agent and the user service.
class HistoryEnvironment : public KelmarTest::Environment, public KelmarDoc::ISession
{
public:
    using KelmarTest::Environment::AddRef;
    using KelmarTest::Environment::QueryInterface;
    using KelmarTest::Environment::Release;

    HRESULT GetService(REFIID iid, void** service) override
    {
        if (IsEqualGUID(iid, uuidT<KelmarDoc::ISession>::uuid()))
            return QueryInterface(iid, service);
        return KelmarTest::Environment::GetService(iid, service);
    }

    void DiscardCache() override {}
    KelmarDoc::ConnectionDef GetConnDef() const override { return {}; }
    Holdwell::CoPtrC<KelmarDef::IDefinitionSet> GetDefinitionSet() const override { return definitions; }
    Holdwell::AutoPtr<KelmarDoc::DocumentService> GetDocumentService() const override
    {
        return session->GetDocumentService();
    }
    KelmarDoc::SessionPtr GetSession() const override
    {
        KelmarDoc::SessionPtr held;
        held.Attach(session, true);
        return held;
    }
    Holdwell::CoPtrC<KelmarDef::IDefinitionSet> GetStorageDefinitionSet() const override { return storage; }
    void SetConnDef(const KelmarDoc::ConnectionDef&) override {}
    void SetDefinitionSet(const Holdwell::CoPtrC<KelmarDef::IDefinitionSet>& set) override
    {
        definitions = set;
    }

    KelmarDoc::Session* session = nullptr; // the owner, not held
    Holdwell::CoPtrC<KelmarDef::IDefinitionSet> definitions;
    Holdwell::CoPtrC<KelmarDef::IDefinitionSet> storage;

protected:
    HRESULT QueryInterface_(REFIID iid, void** object) override
    {
        if (Holdwell::AnswerInterface<KelmarDoc::ISession>(iid, this, object))
            return S_OK;
        return KelmarTest::Environment::QueryInterface_(iid, object);
    }
};

template <class RefBase = Holdwell::RefObject>
class HistorySessionT : public ServiceSessionT<RefBase>
{
public:
    explicit HistorySessionT(Holdwell::CoPtr<Tablora::IConnection> connection)
        : ServiceSessionT<RefBase>(std::move(connection)),
          environment(new Holdwell::UnknownImplT<HistoryEnvironment>),
          users(new Holdwell::UnknownImplT<KelmarTest::FakeBackEnd>)
    {
        environment->session = this;
        const KelmarDef::DefinitionSetPtr set = KelmarDef::CreateDefinitionSet(false);
        KelmarDef::XMLDefReader reader(false);
        reader.ReadFromURL(String((std::string(KELMAR_TEST_DATA) + "/history_defs.xml").c_str()), set);
        environment->definitions = set;
        environment->storage = KelmarDoc::CreateStorageDefinitionSet();
        users->users.push_back(KelmarTest::MakeRow({{u"ID", u"U-KIM"}, {u"NAME", u"kim"}}));
        environment->SetUserService(KelmarUser::CreateUserService(
            environment.Get(), Holdwell::CoPtr<KelmarUser::IUserServiceImpl>(users)));
        environment->Agent().userID = u"U-KIM";
    }
    ~HistorySessionT() override
    {
        // The services hold the environment without a reference.
        this->m_pHistoryService = nullptr;
        environment->SetUserService({});
    }

    Holdwell::CoPtr<vosk::IServiceEnvironment> GetServices() const override
    {
        return Holdwell::CoPtr<vosk::IServiceEnvironment>(environment);
    }
    KelmarDB::DBHistoryService& History() { return *this->GetHistoryService_(); }

    Holdwell::CoPtr<HistoryEnvironment> environment;
    Holdwell::CoPtr<KelmarTest::FakeBackEnd> users;
};

using HistorySession = HistorySessionT<>;

// The fixture's tables in the dialect's types ("Date", "Binary"), run by the
// upload of new local databases in one transaction.
inline void MakeHistoryTables(const String& connectionString, const char* dateType, const char* binaryType)
{
    std::string script = KelmarTest::ReadFile(KELMAR_TEST_DATA "/historytables.sql");
    for (const auto& [mark, type] :
         {std::pair<std::string, const char*>{"@DATE@", dateType}, {"@BINARY@", binaryType}})
        for (std::size_t at; (at = script.find(mark)) != std::string::npos;)
            script.replace(at, mark.size(), type);
    KelmarDB_MSAccessHelpers::UploadSqlSchema(connectionString, String(script.c_str()));
}

inline Chronel::DateTime Date(int year, int month, int day, int hour, int minute, int second,
                              int milliseconds)
{
    Chronel::DateTime date;
    date.Combine(year, month, day, hour, minute, second, milliseconds);
    return date;
}

// A master row as the tests write it; the optional columns go only into a table
// that has them.
struct MasterRow
{
    const char16_t* key;
    std::string blob = std::string("\x00\x01stored\xff", 9);
    int blobLength = -1; // the blob's size
    int encoding = 1;
    const char16_t* title = u"A title";
    Chronel::DateTime created = Date(2020, 1, 2, 3, 4, 5, 678);
    const char16_t* creator = u"U-KIM";
    Chronel::DateTime changed = Date(2021, 6, 7, 8, 9, 10, 111);
    const char16_t* changer = u"U-CHANGER";
    const char16_t* owner = u"U-OWNER";
    int status = 2;
};

inline void WriteMaster(const Holdwell::CoPtr<Tablora::IConnection>& connection, const String& table,
                        const MasterRow& row)
{
    using Value = Tablora::IParameters::Value;
    const bool optional = connection->GetTableDefs()->ColumnExists(table, u"STATUS");
    const auto insert = connection->CreateCommand();
    insert->SetTemplateCommandText(
        u"INSERT INTO {" + table +
        u"} (DOCKEY, DOCTITLE, CRDATE, CREATORID, CHDATE, BLOB, BLOBLEN, BLOBENCODING" +
        (optional ? u", CHANGERID, OWNERID, STATUS) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"
                  : u") VALUES (?, ?, ?, ?, ?, ?, ?, ?)"));
    Tablora::IParameters* params = insert->GetParams_();
    params->CreateParam_(u"DOCKEY", Value(KelmarDef::DocKey(row.key).GetText()));
    params->CreateParam_(u"DOCTITLE", Value(String(row.title)));
    params->CreateParam_(u"CRDATE", Value(row.created));
    params->CreateParam_(u"CREATORID", Value(String(row.creator)));
    params->CreateParam_(u"CHDATE", Value(row.changed));
    params->CreateBlobParam(u"BLOB", row.blob.data(), static_cast<int>(row.blob.size()));
    params->CreateParam_(u"BLOBLEN",
                         Value(row.blobLength < 0 ? static_cast<int>(row.blob.size()) : row.blobLength));
    params->CreateParam_(u"BLOBENCODING", Value(row.encoding));
    if (optional) {
        params->CreateParam_(u"CHANGERID", Value(String(row.changer)));
        params->CreateParam_(u"OWNERID", Value(String(row.owner)));
        params->CreateParam_(u"STATUS", Value(row.status));
    }
    insert->Execute();
}

// Moves a snapshot to a date of the test's choosing, so that snapshots taken within
// one millisecond still have an order.
inline void SetSnapshotDate(const Holdwell::CoPtr<Tablora::IConnection>& connection,
                            const String& historyTable, const Vexbind::COMID& id,
                            const Chronel::DateTime& date)
{
    using Value = Tablora::IParameters::Value;
    const auto update = connection->CreateCommand();
    update->SetTemplateCommandText(u"UPDATE {" + historyTable + u"} SET SNAPSHOTDATE=? WHERE ID=?");
    update->GetParams_()->CreateParam_(u"SNAPSHOTDATE", Value(date));
    update->GetParams_()->CreateParam_(u"ID", Value(id.GetString()));
    update->Execute();
}

// The ids of a table's snapshots of one key, oldest first.
inline std::vector<Vexbind::COMID> SnapshotIDs(const Holdwell::CoPtr<Tablora::IConnection>& connection,
                                               const String& historyTable, const char16_t* key)
{
    const auto select = connection->CreateCommand();
    select->SetTemplateCommandText(u"SELECT ID FROM {" + historyTable +
                                   u"} WHERE DOCKEY=? ORDER BY SNAPSHOTDATE");
    select->GetParams_()->CreateParam_(u"DOCKEY",
                                       Tablora::IParameters::Value(KelmarDef::DocKey(key).GetText()));
    std::vector<Vexbind::COMID> ids;
    const auto rows = select->OpenRecordset(0, adOpenStatic, adLockReadOnly, adUseClient);
    for (; !rows->GetEOF(); rows->MoveNext())
        ids.emplace_back(Tablora::GetStringValue(Tablora::FieldsC(rows->GetFields()), 0));
    return ids;
}

} // namespace KelmarDBTest
