// What the history tests share on SQLite and on the PostgreSQL test server: the
// tables of tests/data/historytables.sql in the types the schema's stylesheets
// write for the dialect, the document-store tests' session (client user U-KIM, whose
// name is "KIM") with the definitions of tests/data/history_defs.xml, and the master
// rows the tests write themselves.
#pragma once

#include "kelmardb_DocStoreTesting.h"

#include <kelmardb_dbhistoryservice.h>
#include <kelmardb_localdatabase.h>

#include <Tablora_FieldValues.h>

#include <kelmar/testing/Files.h>
#include <kelmar/testing/TreePaths.h>

#include <string>
#include <vector>

namespace KelmarDBTest {

// The session of the document-store tests over the test's connection, with the
// history definitions.
inline Holdwell::AutoPtr<DocSession> HistorySession(const Holdwell::CoPtr<Tablora::IConnection>& connection)
{
    return Holdwell::AutoPtr<DocSession>(
        new DocSession(connection, LoadDefinitions("history_defs.xml"), u"U-KIM"));
}

// The fixture's tables in the dialect's types ("Date", "Binary"), run by the
// upload of new local databases in one transaction.
inline void MakeHistoryTables(const String& connectionString, const char* dateType, const char* binaryType)
{
    std::string script = KelmarTest::ReadFile(KelmarTest::TreePath(KELMAR_TEST_DATA "/historytables.sql"));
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
