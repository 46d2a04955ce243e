// The history statements on the PostgreSQL server that scripts/pg-fixture starts, in
// a database of this test's own: the copy binds its values in the select list, and
// the dates it binds come back exactly, so that a snapshot is found by the date a
// listing gave.
#include "kelmardb_historytesting.h"

#include <kelmar/testing/ResourceLanguage.h>
#include <kelmar/testing/TreePaths.h>

#include <fstream>

namespace KelmarDBTest {
namespace {

using BlobPtr = Holdwell::AutoPtr<KelmarDoc::HistoryBlob>;

TEST(HistoryOnPostgreSQL, SnapshotsAreCopiedAndFoundAgainByTheirDates)
{
    KelmarTest::SetResourceLanguage(u"ENU");
    std::ifstream file(KelmarTest::TreePath(KELMAR_PG_FIXTURE) + "/connection");
    std::string server;
    std::getline(file, server);
    ASSERT_FALSE(server.empty()) << "the PostgreSQL fixture has not started";
    const auto admin = Tablora::CreateConnection();
    admin->Open(String(server.c_str()));
    admin->ExecuteCommand(String(u"DROP DATABASE IF EXISTS kelmardb_history"));
    admin->ExecuteCommand(String(u"CREATE DATABASE kelmardb_history"));
    const std::size_t at = server.find("Database=postgres;");
    ASSERT_NE(std::string::npos, at);
    std::string own = server;
    own.replace(at, 18, "Database=kelmardb_history;");
    MakeHistoryTables(String(own.c_str()), "TIMESTAMP(3)", "BYTEA");

    {
        const Holdwell::CoPtr<Tablora::DBConnection> connection = Tablora::DBConnection::Create(false);
        connection->Open(String(own.c_str()));
        const Holdwell::AutoPtr<DocSession> session = HistorySession(connection);
        KelmarDB::DBHistoryService& history = *session->GetHistoryService_();
        const KelmarDef::DocKey key(u"Archiv  00000001");
        WriteMaster(connection, u"ARCHIV", {key.GetText().c_str()});
        WriteMaster(connection, u"OBJMODEL", {u"RootProp00000007"});
        KelmarDB::DBHistoryBlobTable& archiv = *history.GetHistoryBlobTable(String(u"Archiv"));
        // One snapshot at a date of the test's, one at the date the copy bound.
        archiv.CreateHistoryBlob(key);
        SetSnapshotDate(connection, u"ARCHIV_HIST",
                        SnapshotIDs(connection, u"ARCHIV_HIST", key.GetText().c_str())[0],
                        Date(2024, 3, 1, 10, 0, 0, 123));
        archiv.CreateHistoryBlob(key);
        history.GetHistoryBlobTable(String(u"OBJMODEL"))
            ->CreateHistoryBlob(KelmarDef::DocKey(u"RootProp00000007"));

        vosk::ArrayT<BlobPtr> listed;
        vosk::ArrayInserterT<BlobPtr> into(&listed);
        ASSERT_TRUE(history.GetHistory(into, key, true));
        ASSERT_EQ(listed.Count(), 2);
        for (int i = 0; i < listed.Count(); ++i) {
            const BlobPtr& entry = listed[i];
            BlobPtr found;
            ASSERT_TRUE(history.GetHistoryBlob(key, entry->GetDate(), found));
            EXPECT_EQ(found->GetDate(), entry->GetDate());
            EXPECT_EQ(Text(found->GetChangerID().Get()), "U-CHANGER");
            EXPECT_EQ(found->GetDocumentStatus(), 2);
            EXPECT_EQ(Text(found->GetUserName()), "KIM");
        }
        vosk::ArrayT<unsigned char> bytes;
        ASSERT_TRUE(archiv.GetHistoryBlobBytes(listed[0]->GetID(), bytes));
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(&bytes[0]), bytes.Count()),
                  MasterRow{nullptr}.blob);
        Chronel::DateTime last;
        ASSERT_TRUE(archiv.GetLastHistoryDate(key, last));
        EXPECT_EQ(last, listed[0]->GetDate());

        // The snapshot taken exactly at the date stays.
        archiv.ClearHistoryBeforeDate(listed[0]->GetDate());
        EXPECT_EQ(archiv.GetDocumentHistoryCount(key), 1);
        EXPECT_EQ(history.GetHistoryBlobTable(String(u"OBJMODEL"))
                      ->GetDocumentHistoryCount(KelmarDef::DocKey(u"RootProp00000007")),
                  1);
        connection->Close();
    }
    admin->ExecuteCommand(String(u"DROP DATABASE kelmardb_history"));
}

} // namespace
} // namespace KelmarDBTest
