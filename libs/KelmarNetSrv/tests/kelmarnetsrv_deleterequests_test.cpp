// "DeleteDocument" over real HTTP on loopback against a started server on an SQLite
// store whose deeds have two detail tables: refusals, owned locks, the pool, the
// detail rows, the history, a failing detail delete and the lock weighed as the row
// holds it.
#include "kelmarnetsrv_deletetesting.h"

namespace KelmarNetSrvTest {
namespace {

class DeleteRequestsTest : public ::testing::Test, public DocumentServer
{
protected:
    DeleteRequestsTest() : DocumentServer(std::string(), "kelmarnetsrv_sqldest_defs.xml") { Start(); }

    DeleteCases cases{*this};
};

TEST_F(DeleteRequestsTest, RefusalsLocksAndDetailRows)
{
    cases.RefusalsLocksAndDetailRows();
}

TEST_F(DeleteRequestsTest, AFailedDetailDeleteChangesNothing)
{
    cases.AFailedDetailDeleteChangesNothing({u"CREATE TRIGGER KEEP_WITNESSES BEFORE DELETE ON KNS_WITNESSES "
                                             u"BEGIN SELECT RAISE(ABORT, 'kept'); END"});
}

TEST_F(DeleteRequestsTest, TheLockIsTheRowsAndNoRecordOutlivesTheDelete)
{
    cases.TheLockIsTheRowsAndNoRecordOutlivesTheDelete();
}

} // namespace
} // namespace KelmarNetSrvTest
