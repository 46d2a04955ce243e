// The thesaurus model's round trip through the thesaurus handler on the PostgreSQL
// test server.
#include "kelmardb_pgdatabase.h"
#include "kelmardb_thesaurustesting.h"

#include <kelmar/testing/TreePaths.h>

namespace KelmarDBTest {
namespace {

class ThesaurusOnPostgreSQL : public Thesaurus
{
protected:
    Holdwell::CoPtr<Tablora::IConnection> OpenStore() override { return database.Open(); }

    OwnTestDatabase database{KelmarTest::TreePath(KELMAR_PG_FIXTURE), "kdbthes_"};
};

TEST_F(ThesaurusOnPostgreSQL, TheModelSavesAThesaurusThatAFreshModelLoadsLevelByLevel)
{
    ASSERT_TRUE(database.Started()) << "the PostgreSQL fixture has not started";
    ModelRoundTrip();
}

} // namespace
} // namespace KelmarDBTest
