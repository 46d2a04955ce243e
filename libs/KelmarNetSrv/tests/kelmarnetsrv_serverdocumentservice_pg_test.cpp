// The server's document service on the PostgreSQL test server that scripts/pg-fixture
// starts: lock rows, the stamps and pool changes of saves, and 8 clients saving shared
// keys, each on a connection of its own.
#include "../../KelmarDB/tests/kelmardb_pgdatabase.h"
#include "kelmarnetsrv_docservicetesting.h"

#include <kelmar/testing/Raised.h>
#include <kelmar/testing/TreePaths.h>

#include <gtest/gtest.h>

namespace KelmarNetSrvTest {
namespace {

using KelmarDoc::lsFree;
using KelmarDoc::lsReadOnly;
using KelmarTest::RaisedText;

class DocServiceOnPostgreSQL : public ::testing::Test
{
protected:
    DocServiceOnPostgreSQL()
    {
        // Leaves store empty when the fixture is not running. Each test therefore asserts store
        // first, before it dereferences the optional.
        if (!database.Started())
            return;
        // Opened only to learn the connection string of the new database; the store is then built
        // from that text.
        const Holdwell::CoPtr<Tablora::IConnection> opened = database.Open();
        const std::string text = U8(opened->GetConnectionString().ToString());
        opened->Close();
        store.emplace(text);
        store->Start();
        // Empties the document pool after the start, so documents the server loaded for itself do
        // not take part in the tests.
        store->Service().DoBeforeLogoff();
    }

    // Declared before store and so destroyed after it: the server is gone before its database
    // goes.
    KelmarDBTest::OwnTestDatabase database{KelmarTest::TreePath(KELMAR_PG_FIXTURE), "kelmarnetsrv_docs_"};
    std::optional<DocServiceStore> store;
};

TEST_F(DocServiceOnPostgreSQL, LockRowsAreReadCachedAndSet)
{
    ASSERT_TRUE(store) << "the PostgreSQL fixture has not started";
    store->AsClient(u"U-KIM", [&] {
        ServerDocumentService& service = store->Service();
        store->Stored(1);
        store->Stored(2);
        KelmarDoc::DocumentLockInfo info;
        ASSERT_TRUE(service.FindDocumentLockInfo(store->Def(), Key(1), info));
        EXPECT_EQ(info.GetLockState(), lsFree);
        // Another connection locks the row: the cached record still answers.
        store->database->ExecuteCommand(
            String(u"UPDATE KNS_DEEDS SET LOCKSTATE=1, LOCKSESSIONID='U-OTTO' WHERE DOCKEY='DOC     00000001'"));
        ASSERT_TRUE(service.FindDocumentLockInfo(store->Def(), Key(1), info));
        EXPECT_EQ(info.GetLockState(), lsFree);
        // The cached record still says free, yet the refusal names U-OTTO, who stands only in the
        // row. Setting a lock thus goes by the database, not by the cache.
        EXPECT_EQ(RaisedText([&] { service.SetDocumentLock(store->Def(), Key(1), lsReadOnly); }),
                  "Could not set lock on document with Key=DOC     00000001, because it is locked by user U-OTTO");

        service.SetDocumentLock(store->Def(), Key(2), lsReadOnly);
        ASSERT_TRUE(service.FindDocumentLockInfo(store->Def(), Key(2), info));
        EXPECT_EQ(info.GetLockState(), lsReadOnly);
        // The lock is held in the name of U-TEAM, the user U-KIM acts as, not of U-KIM.
        EXPECT_EQ(U8(info.GetUserID().Get()), "U-TEAM");
        EXPECT_EQ(store->RowValue(u"LOCKSESSIONID", 2), "U-TEAM");
        EXPECT_FALSE(service.FindDocumentLockInfo(store->Def(), Key(99), info));
    });
}

TEST_F(DocServiceOnPostgreSQL, SavesStampAndReplaceThePooledCopy)
{
    ASSERT_TRUE(store) << "the PostgreSQL fixture has not started";
    // Stored by another user, so that the later save by U-KIM can show a kept creator beside a new
    // changer.
    store->AsClient(u"U-OTTO", [&] { store->Stored(2); });
    store->AsClient(u"U-KIM", [&] {
        ServerDocumentService& service = store->Service();
        const PersistentDocumentPtr created = store->Make(1);
        // No such user exists, so the save puts the saving client in as creator.
        created->SetCreatorID(KelmarUser::UserID(String(u"U-GONE")));
        created->SetMayAddToDocumentPool(false);
        created->Save(Markwell::XMLUTF8);
        EXPECT_EQ(store->RowValue(u"CREATORID", 1), "U-KIM");
        EXPECT_EQ(store->RowValue(u"OWNERID", 1), "U-TEAM");
        EXPECT_EQ(store->RowValue(u"CHANGERID", 1), "U-KIM");

        // A pooled copy of the stored document, which nothing else holds, and a
        // client's own copy of it.
        PersistentDocumentPtr pooled;
        ASSERT_TRUE(service.FindDocumentByKeyForUser(store->Def(), Key(2), true, pooled, {}));
        service.AddDocumentToPool(pooled);
        // The pool must be the only holder. A document still held elsewhere would move to the
        // referenced set on removal and would still be found.
        pooled.Reset();
        const KelmarDB::DBDocumentPtr sent(service.CreateDocument());
        // Loads into a separate object instead of asking the service's find, which would hand back
        // the pooled one.
        ASSERT_TRUE(sent->LoadByKey(store->Def(), Key(2), {}));
        sent->GetRootBlock()->SetChildFieldValue(u"TITLE", String(u"Sent"));
        sent->SetMayAddToDocumentPool(false);
        sent->Save(Markwell::XMLUTF8);
        PersistentDocumentPtr found;
        // Nothing is found for two reasons: the save dropped the pooled copy, and the sent
        // document may not enter in its place.
        EXPECT_FALSE(service.FindDocumentInPool(Key(2), found));
        EXPECT_EQ(store->RowValue(u"DOCTITLE", 2), "Sent");
        EXPECT_EQ(store->RowValue(u"CREATORID", 2), "U-OTTO");
        EXPECT_EQ(store->RowValue(u"CHANGERID", 2), "U-KIM");
    });
}

TEST_F(DocServiceOnPostgreSQL, ConcurrencySavesAndFindsOfSharedKeys)
{
    ASSERT_TRUE(store) << "the PostgreSQL fixture has not started";
    // The SQLite test of the same name first cuts the pool to one connection and passes false;
    // here the server's limits stay as they are.
    SaveSharedKeysFromManyThreads(*store, true);
}

} // namespace
} // namespace KelmarNetSrvTest
