// Key bounds, counts, the refresh of SQL destinations and reference links on the
// PostgreSQL server that scripts/pg-fixture starts, each test in a database of its
// own.
#include "kelmardb_pgdatabase.h"
#include "kelmardb_referencetesting.h"
#include "kelmardb_refreshtesting.h"

#include <kelmardoc_keyrange.h>
#include <kelmardoc_keyrangecollector.h>

#include <Askwell_Filter.h>

#include <kelmar/testing/TreePaths.h>

namespace KelmarDBTest {
namespace {

// Both bounds are whole key texts, a type padded with blanks to eight characters and then an
// eight-digit number. The calls below pass a range without a definition, as the type can be read
// from its keys.
KelmarDoc::KeyRange Range(const char16_t* from, const char16_t* to)
{
    return KelmarDoc::KeyRange(KelmarDef::BlockKey(from), KelmarDef::BlockKey(to));
}

TEST(DocumentCountsOnPostgreSQL, BoundsAndCountsReadTheDatabasesOwnOrder)
{
    OwnTestDatabase database(KelmarTest::TreePath(KELMAR_PG_FIXTURE), "kdbcount_");
    ASSERT_TRUE(database.Started()) << "the PostgreSQL fixture has not started";
    const Holdwell::CoPtr<Tablora::IConnection> connection = database.Open();
    // The tables have to exist before the session's service is asked for bounds and before rows
    // are inserted.
    RunScript(*connection, "docstore.sql");
    const KelmarDef::DefinitionSetPtr definitions = LoadDefinitions();
    const Holdwell::AutoPtr<DocSession> session(new DocSession(connection, definitions, u"U-KIM"));
    KelmarDB::DBDocumentService& service = *session->documents;
    Holdwell::CoPtrC<KelmarDef::IDocumentDef> deeds;
    ASSERT_TRUE(Holdwell::CoPtrC<KelmarDef::IDefinitionSet>(definitions)->FindDocumentDef(u"DOC", deeds));

    // Both keys start filled, so that the emptiness check after the two searches proves that a
    // search without a hit clears its key instead of leaving it alone.
    DocKey low(u"DOC     00000001"), high(u"DOC     00000001");
    EXPECT_FALSE(service.FindMinDocKey(deeds, nullptr, low));
    EXPECT_FALSE(service.FindMaxDocKey(deeds, nullptr, high));
    EXPECT_TRUE(low.IsEmpty() && high.IsEmpty());
    // Status 1 goes to 3, 5 and 7, status 2 to 5B, 10 and 10A. The two suffixed keys show whether
    // a bound or a count treats a suffix as part of its number.
    for (const auto& [key, status] : std::vector<std::pair<const char16_t*, int>>{{u"DOC     00000003", 1},
                                                                                  {u"DOC     00000005", 1},
                                                                                  {u"DOC     00000005B", 2},
                                                                                  {u"DOC     00000007", 1},
                                                                                  {u"DOC     00000010", 2},
                                                                                  {u"DOC     00000010A", 2}})
        InsertRow(*connection, u"KDBDOC_DEEDS",
                  {{u"DOCKEY", ZEPT::VariantValue(String(key))},
                   {u"LOCKSTATE", ZEPT::VariantValue(0)},
                   {u"STATUS", ZEPT::VariantValue(status)}});
    // The same variables, emptied by the searches above, are filled now. 10A is the highest key
    // because a longer text sorts after the text it begins with.
    EXPECT_TRUE(service.FindMinDocKey(deeds, nullptr, low));
    EXPECT_TRUE(service.FindMaxDocKey(deeds, nullptr, high));
    EXPECT_EQ(Text(low.GetText()), "DOC     00000003");
    EXPECT_EQ(Text(high.GetText()), "DOC     00000010A");

    const Holdwell::CoPtrC<Askwell::IFilter> either(
        Askwell::ParametrizedFilter::Create(u"STATUS = 1 OR STATUS = 2"));
    // The range names number 5 alone, yet 5 and 5B both count.
    EXPECT_EQ(
        service.GetDocumentCount(Range(u"DOC     00000005", u"DOC     00000005"), nullptr, KelmarDoc::arAny),
        2);
    // Between 4 and 7 lie 5, 5B and 7. If the filter were joined to the range without parentheses,
    // AND would bind tighter than OR: 5 and 7 from the range plus 5B, 10 and 10A from anywhere
    // would make 5.
    EXPECT_EQ(
        service.GetDocumentCount(Range(u"DOC     00000004", u"DOC     00000007"), either, KelmarDoc::arAny),
        3);
    // The first range finds 3 alone, the second 7, 10 and 10A, as the suffix rule holds for each
    // upper bound of a set too.
    KelmarDoc::KeyRangeSet set;
    set.AddRange(Range(u"DOC     00000001", u"DOC     00000003"));
    set.AddRange(Range(u"DOC     00000007", u"DOC     00000010"));
    EXPECT_EQ(service.GetDocumentCount(set, nullptr, KelmarDoc::arAny), 1 + 3);
    EXPECT_EQ(
        service.GetDocumentCount(KelmarDoc::DocumentSelectQuery(
            deeds, Holdwell::CoPtrC<Askwell::IFilter>(Askwell::ParametrizedFilter::Create(u"STATUS = 2")),
            u"", KelmarDoc::arAny, KelmarDoc::dacIgnoreLockState)),
        3);
    // The test itself stores no rights, and a count that asks for the read right still takes all
    // six rows.
    EXPECT_EQ(service.GetDocumentCount(deeds, nullptr, KelmarDoc::arRead), 6);
}

TEST(SqlDestRefreshOnPostgreSQL, AddedDestinationsAreFilledAndAFailingDocumentRollsBackAlone)
{
    // The braces deduce one element type, so both functions must keep the same signature. Each
    // gets a new database, so the rows of the first cannot reach the second.
    for (const auto check : {&CheckRefreshFillsAddedDestinations, &CheckFailingDocumentRollsBackAlone}) {
        OwnTestDatabase database(KelmarTest::TreePath(KELMAR_PG_FIXTURE), "kdbrefresh_");
        ASSERT_TRUE(database.Started()) << "the PostgreSQL fixture has not started";
        KelmarTest::TemporaryFolder folder{"kelmardb-refresh-pg"};
        // Declared last and therefore destroyed first, while the folder and the database it works
        // on still exist.
        RefreshStore store(database.Open(), folder.Path(""));
        check(store);
    }
}

// The server folds the table's names; the composer writes them as its catalogue has
// them.
TEST(ReferenceLinksOnPostgreSQL, TheRowsOfADocumentReachTheTable)
{
    OwnTestDatabase database(KelmarTest::TreePath(KELMAR_PG_FIXTURE), "kdblinks_");
    ASSERT_TRUE(database.Started()) << "the PostgreSQL fixture has not started";
    // The store goes before the database whose connection it was given, as locals are destroyed in
    // reverse order.
    ReferenceStore store(database.Open());
    CheckLinksAreStored(store);
}

} // namespace
} // namespace KelmarDBTest
