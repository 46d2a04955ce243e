// The batch processors on the PostgreSQL server that scripts/pg-fixture starts: the
// statements of locking, freeing and a forced status change under an extra filter
// in that dialect, with its dates and the blank holder of a freed row.
#include "kelmardb_batchtesting.h"
#include "kelmardb_pgdatabase.h"

#include <Askwell_Filter.h>
#include <Askwell_QueryParam.h>

#include <kelmar/testing/TreePaths.h>

namespace KelmarDBTest {
namespace {

// The store fixture in a database of its own on the server, as ctest runs the tests
// side by side.
class PgDocStore : public DocStore
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(database.Started()) << "the PostgreSQL fixture has not started";
        // The own database hands out the connections it opens as the data-access
        // layer's connection class.
        const Holdwell::CoPtr<Tablora::IConnection> opened = database.Open();
        connection =
            Holdwell::CoPtr<Tablora::DBConnection>(static_cast<Tablora::DBConnection*>(opened.Get()), true);
        RunScript(*connection, "docstore.sql");
        definitions = LoadDefinitions();
        session = Holdwell::AutoPtr<DocSession>(new DocSession(connection, definitions, u"U-KIM"));
    }
    // The own database closes its connections when it is dropped.
    void TearDown() override { session = nullptr; }

    OwnTestDatabase database{KelmarTest::TreePath(KELMAR_PG_FIXTURE), "kdbbatch_"};
};

using BatchOnPostgreSQL = BatchTesting<PgDocStore>;

TEST_F(BatchOnPostgreSQL, LockingFreeingAndAForcedStatusChangeUnderAFilter)
{
    ASSERT_TRUE(connection);
    Put(Key(1), lsFree, u" ", 0, u"Akte");
    Put(Key(2), lsNoReadWrite, u"Bob", 0, u"Akte");
    Put(Key(3), lsFree, u" ", 0, u"Brief");
    const Holdwell::CoPtrC<Askwell::IFilter> filter(Askwell::ParametrizedFilter::Create(
        u"TITLE=?", Askwell::QueryParam(u"TITLE", Askwell::QueryValue(String(u"Akte")))));

    Lock(lsNoReadWrite)->ProcessKeyRange(Range(Key(1), Key(3)), filter);
    EXPECT_EQ(m_Log.lines,
              (Strings{"'DOC     00000002'\t\t[ERROR]: fail to change state Locked to Locked (document "
                       "is currently being edited by another user)"}));
    EXPECT_EQ(Read(Key(1)).holder, "U-KIM");
    EXPECT_TRUE(Read(Key(1)).lockDate == g_Now);
    EXPECT_EQ(Read(Key(2)).holder, "Bob");
    EXPECT_EQ(Read(Key(3)).lock, lsFree);

    Status(KelmarDoc::dsPublished, true)->ProcessKeyRange(Range(Key(1), Key(3)), filter);
    EXPECT_EQ(Read(Key(1)).status, KelmarDoc::dsPublished);
    EXPECT_EQ(Read(Key(2)).status, KelmarDoc::dsNew) << "another user's lock";
    EXPECT_EQ(Read(Key(3)).status, KelmarDoc::dsNew);

    Lock(lsFree)->ProcessKeyRange(Range(Key(1), Key(1)), {});
    EXPECT_EQ(Read(Key(1)).lock, lsFree);
    EXPECT_EQ(Read(Key(1)).holder, " ");
    EXPECT_FALSE(connection->InTransaction());
}

} // namespace
} // namespace KelmarDBTest
