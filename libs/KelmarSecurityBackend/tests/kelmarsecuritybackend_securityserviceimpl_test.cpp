// The SQL security store on an SQLite file, and built a second time (with
// KELMAR_PG_FIXTURE) on the PostgreSQL test server that scripts/pg-fixture starts:
// the read side, the effective user permissions and the security batches, each read
// back with plain SQL. On PostgreSQL the tables live in schema public and are dropped
// before and after each case.
#include "kelmarsecuritybackend_securityserviceimpl.h"
#include "kelmarsecuritybackend_storetesting.h"

#include <kelmar/testing/Files.h>
#include <kelmar/testing/Raised.h>
#include <kelmar/testing/TreePaths.h>

#include <filesystem>
#include <fstream>

#ifdef KELMAR_PG_FIXTURE
#include <barrier>
#include <map>
#include <mutex>
#include <thread>
#endif

#ifdef KELMAR_PG_FIXTURE
// TEST_F expands this macro before it forms the test's name, so the same cases are reported under
// a different suite name in each build.
#define StoreSuite PostgreSQLStore
#else
#define StoreSuite SQLiteStore
#endif

namespace KelmarSecurityBackendTest {
namespace {

using KelmarDef::AccessType;
using Pairs = std::vector<vosk::PairT<StringW, StringW>>;

// Gives each case a fresh database and a store on it. On SQLite the freshness comes from a new
// temporary folder, on PostgreSQL from dropping the tables, since the server outlives the case.
class StoreSuite : public ::testing::Test
{
protected:
    StoreSuite() : fixture(Open(folder.Path("security.db"))) {}
    ~StoreSuite() override
    {
#ifdef KELMAR_PG_FIXTURE
        // This must come before Close, because the drops run on the same connection.
        DropTables(*fixture.connection);
#endif
        fixture.connection->Close();
    }

    static void DropTables(Tablora::DBConnection& connection)
    {
        // A table that a new case creates has to be added here, or it stays on the server and
        // disturbs the next case. IF EXISTS is needed because not every case creates all of them.
        for (const char* table : {"DOCUMENT_PERMISSIONS2", "TABLE_PERMISSIONS2", "EFFECTIVE_USER_PERMISSION",
                                  "ARCHIV", "OLDARCH", "NOOWNER", "OLD_FORMAT", "NO_VALUE"})
            connection.ExecuteCommand(W(std::string("DROP TABLE IF EXISTS ") + table));
    }

    static Holdwell::CoPtr<Tablora::DBConnection> Open(const std::filesystem::path& file)
    {
#ifdef KELMAR_PG_FIXTURE
        // This branch returns before the SQLite code below, so `file` goes unused in the
        // PostgreSQL build.
        const Holdwell::CoPtr<Tablora::DBConnection> server = OpenServer();
        DropTables(*server);
        return server;
#endif
        KelmarTest::WriteFile(file, ""); // the provider opens existing files only
        const Holdwell::CoPtr<Tablora::DBConnection> connection = Tablora::DBConnection::Create(false);
        connection->Open(W("Provider=SQLite;Data Source=" + file.string()));
        return connection;
    }

#ifdef KELMAR_PG_FIXTURE
    // A further connection to the test server.
    static Holdwell::CoPtr<Tablora::DBConnection> OpenServer()
    {
        // The first line of this file is the whole connection string. A file that cannot be opened
        // leaves `text` empty as well and ends in the same error.
        std::ifstream settings(KelmarTest::TreePath(KELMAR_PG_FIXTURE) + "/connection");
        std::string text;
        std::getline(settings, text);
        if (text.empty())
            throw std::runtime_error("the PostgreSQL fixture has not started");
        const Holdwell::CoPtr<Tablora::DBConnection> server = Tablora::DBConnection::Create(false);
        server->Open(W(text));
        return server;
    }
#endif

    // Takes the six parts in the order of UpdateSecurity's parameters, so that a case can write {}
    // for each part it does not use.
    void Update(std::vector<vosk::PairT<DocKey, UserID>> owners, std::vector<StringW> deletedDocuments,
                std::vector<StringW> deletedTables,
                std::vector<vosk::PairT<DocKey, KelmarSecurity::DACLPtrC>> documents,
                std::vector<vosk::PairT<StringW, KelmarSecurity::DACLPtrC>> tables, Pairs copies)
    {
        fixture.store->UpdateSecurity(Seq(std::move(owners)), Seq(std::move(deletedDocuments)),
                                      Seq(std::move(deletedTables)), Seq(std::move(documents)),
                                      Seq(std::move(tables)), Seq(std::move(copies)));
    }

    // The order of these members matters. The constructor opens the database inside `folder`, so
    // `folder` must be built before `fixture`; destruction runs in reverse, so the folder goes
    // after the fixture.
    platform::TemporaryRegistry registry;
    KelmarTest::TemporaryFolder folder{"kelmarsecuritybackend"};
    StoreFixture fixture;
};

// ---- read side ---------------------------------------------------------------------------

TEST_F(StoreSuite, CheckDACLTablesFormatReportsOutdatedMissingAndUnsafeTablesInOrder)
{
    fixture.Create();
    std::vector<StringW> invalid;
    // The store reports through an inserter interface; this one appends to `invalid`, whose
    // address it is given, so the order of reporting can be checked.
    struct Collect : vosk::Private::InserterImplT<Collect, const StringW&, std::vector<StringW>>
    {
        using InserterImplT::InserterImplT;
        void Add(const StringW& name) override { m_pTarget->push_back(name); }
        void Empty() override { m_pTarget->clear(); }
        int Count() const override { return static_cast<int>(m_pTarget->size()); }
    };
    const auto check = [&](std::vector<StringW> names) {
        // The vector is shared by all calls of the lambda, so names from the previous call have to
        // go first.
        invalid.clear();
        fixture.store->CheckDACLTablesFormat(Seq(std::move(names)),
                                             vosk::InserterT_<const StringW&>(Collect(&invalid)));
        Strings out;
        for (const StringW& name : invalid)
            out.push_back(U8(name));
        return out;
    };
    // The first table is in order and must be absent from the answer; the other four keep their
    // input order. The last name fails the name check, yet is reported just like a missing table.
    EXPECT_EQ(check({u"DOCUMENT_PERMISSIONS2", u"OLD_FORMAT", u"NO_VALUE", u"MISSING", u"X; DROP TABLE Y"}),
              (Strings{"OLD_FORMAT", "NO_VALUE", "MISSING", "X; DROP TABLE Y"}));
    EXPECT_TRUE(check({}).empty());
}

TEST_F(StoreSuite, FindDocumentDACLAnswersOnlyTheDocumentsOwnRows)
{
    fixture.Create();
    // The pointer starts out set, so the null check below proves that a miss resets it.
    KelmarSecurity::DACLPtrC dacl = List({{SIDSpec::Everyone(), KelmarDef::Read}}, true);
    EXPECT_FALSE(fixture.store->FindDocumentDACL(Key("DOC", "1"), dacl));
    EXPECT_TRUE(dacl.IsNull());

    // The table's list names U2. The expected text below has U1 alone, which shows that the
    // table's rows are not mixed in.
    fixture.Run("INSERT INTO TABLE_PERMISSIONS2 VALUES ('ARCHIV', 0, 'U2', 2)");
    fixture.Entry(K("DOC", "1"), 0, "U1", 1);
    ASSERT_TRUE(fixture.store->FindDocumentDACL(Key("DOC", "1"), dacl));
    // Describe writes each entry as type:identifier=access and ends with "new" or "old" for the
    // list's flag.
    EXPECT_EQ(Describe(dacl), "0:U1=1 old");
}

TEST_F(StoreSuite, GetDocumentDACLOverlaysTheTablesListWithTheDocumentsRows)
{
    fixture.Create();
    // No definition: everyone Full, and not a statement.
    EXPECT_EQ(Describe(fixture.store->GetDocumentDACL(DocKey(StringW(u"XYZ     00000001")))), "2:=3 new");
    // The log is still empty, so the answer for an unknown type came without asking the database.
    EXPECT_TRUE(fixture.log.executed.empty());

    fixture.Run("INSERT INTO TABLE_PERMISSIONS2 VALUES ('ARCHIV', 0, 'U1', 1)");
    fixture.Run("INSERT INTO TABLE_PERMISSIONS2 VALUES ('ARCHIV', 0, 'U2', 2)");
    // The list is "new" although the table has stored rows: the flag looks at the document's rows,
    // and there are none yet.
    EXPECT_EQ(Describe(fixture.store->GetDocumentDACL(Key("DOC", "1"))), "0:U1=1 0:U2=2 2:=3 new");
    fixture.Entry(K("DOC", "1"), 0, "U1", 3);
    // The document's 3 replaces the table's 1 for U1; U2 and everyone come through from the layers
    // below.
    EXPECT_EQ(Describe(fixture.store->GetDocumentDACL(Key("DOC", "1"))), "0:U1=3 0:U2=2 2:=3 old");
}

TEST_F(StoreSuite, GetTableDACLStartsFromEveryoneWithTheDefaultAccess)
{
    fixture.Create();
    // No row is stored, so this is the seeded entry alone: everyone with 3, the default access for
    // this table.
    EXPECT_EQ(Describe(fixture.store->GetTableDACL(u"ARCHIV")), "2:=3 new");
    // The everyone row is stored with one blank and counts as everyone.
    fixture.Run("INSERT INTO TABLE_PERMISSIONS2 VALUES ('ARCHIV', 2, ' ', 0)");
    const KelmarSecurity::DACLPtrC dacl = fixture.store->GetTableDACL(u"ARCHIV");
    // A count of one shows that the stored row replaced the seeded everyone entry and was not
    // added beside it.
    EXPECT_EQ(dacl->GetCount(), 1);
    Holdwell::CoPtr<KelmarSecurity::IACE> everyone;
    ASSERT_TRUE(dacl->FindACE(SIDSpec::Everyone(), everyone));
    EXPECT_EQ(everyone->GetAccessType(), KelmarDef::None);
    // The stored blank is kept as the identifier; the entry counts as everyone because of its
    // type.
    EXPECT_EQ(U8(everyone->GetTrusteeID().Get()), " ");
    EXPECT_FALSE(dacl->IsNew());
}

TEST_F(StoreSuite, TheTypeNameIsTheKeysFirstEightCharactersWithoutTrailingBlanks)
{
    fixture.Create();
    // U1's entry serves as the marker: it appears below only if the key led to ARCHIV. A type that
    // was not found would give everyone Full and nothing else. In the second key, "DOC" and five
    // blanks fill the eight characters, and the rest is the tail.
    fixture.Run("INSERT INTO TABLE_PERMISSIONS2 VALUES ('ARCHIV', 0, 'U1', 1)");
    // "DOC" with and without blanks and a tail finds the table's list.
    for (const char16_t* text : {u"DOC", u"DOC     anything"})
        EXPECT_EQ(Describe(fixture.store->GetDocumentDACL(DocKey(StringW(text)))), "0:U1=1 2:=3 new")
            << U8(text);
}

TEST_F(StoreSuite, GetDocumentOwnerReadsTheOwnerColumnTheTableHas)
{
    fixture.Create();
    // Both owner columns are filled with different values, so the "O" expected below proves that
    // OWNERID is preferred to USERID.
    fixture.Run("INSERT INTO ARCHIV VALUES ('" + K("DOC", "1") + "', 'OLDUSER', 'O')");
    fixture.Run("INSERT INTO OLDARCH VALUES ('" + K("OLD", "1") + "', 'U1')");
    EXPECT_EQ(U8(fixture.store->GetDocumentOwner(Key("DOC", "1")).Get()), "O");
    EXPECT_EQ(U8(fixture.store->GetDocumentOwner(Key("OLD", "1")).Get()), "U1");
    fixture.log.executed.clear();
    // Two different reasons for an empty owner: the first key's table has neither column, the
    // second key's type has no definition. Neither may run a SELECT, which the emptied log
    // confirms.
    EXPECT_EQ(U8(fixture.store->GetDocumentOwner(Key("NOOWN", "1")).Get()), "");
    EXPECT_EQ(U8(fixture.store->GetDocumentOwner(Key("XYZ", "1")).Get()), "");
    EXPECT_TRUE(fixture.log.executed.empty());
}

TEST_F(StoreSuite, GetDocumentOwnerOfAnUnknownTableFails)
{
    // The definition still names ARCHIV, but the table is not created, so the lookup of its
    // columns raises the error.
    fixture.Create(true, false);
    EXPECT_EQ(KelmarTest::RaisedText([&] { fixture.store->GetDocumentOwner(Key("DOC", "1")); }),
              "Table 'ARCHIV' does not exist");
}

// ---- effective permissions ---------------------------------------------------------------------

TEST_F(StoreSuite, WithoutTheEffectiveTableNoOperationRunsAStatementOnIt)
{
    // The `false` leaves out the effective table; everything else is there, so the four calls
    // below run their normal course.
    fixture.Create(false);
    fixture.GroupList();
    fixture.log.executed.clear();
    fixture.store->RebuildDocumentPermissionsForUser(UserID(StringW(u"U1")));
    fixture.store->RebuildDocumentPermissionsForUser(UserID(StringW(u"U1")), Seq<StringW>({u"G1"}));
    // An empty key asks for all documents of the user, not for one.
    fixture.store->UpdateEffectiveUserDocumentPermissions(UserID(StringW(u"U1")), DocKey());
    Update({}, {}, {}, {{Key("DOC", "1"), List({{User(u"U1"), KelmarDef::Read}}, false)}}, {}, {});
    // The search is by table name in the statement text, so a mere SELECT on the table would fail
    // the case too.
    EXPECT_TRUE(fixture.log.With("EFFECTIVE_USER_PERMISSION").empty());
}

TEST_F(StoreSuite, ADocumentListGivesEveryUserButTheOwnerAndHisRepresentativeARow)
{
    fixture.Create();
    fixture.GroupList();
    fixture.log.executed.clear();
    // Written as a new list: all users recomputed in one statement.
    Update({}, {}, {}, {{Key("DOC", "1"), fixture.store->GetDocumentDACL(Key("DOC", "1"))}}, {}, {});
    // The owner O and his representative R have no row. U3 matches only the everyone entry with 0
    // and still gets a row: an access of 0 is stored, while finding no entry at all gives none.
    EXPECT_EQ(fixture.Effective(), (Strings{"A|3", "U1|3", "U2|1", "U3|0"}));
    // All four rows must go in through one statement.
    EXPECT_EQ(fixture.log.InsertsInto("EFFECTIVE_USER_PERMISSION").size(), 1u);
}

TEST_F(StoreSuite, RebuildingForAUserWritesItsRowsAndNoneForTheAdministrator)
{
    fixture.Create();
    fixture.GroupList();
    // A leftover row for the administrator. The rebuild has to delete it and write nothing in its
    // place, so A is absent from the result below.
    fixture.Run("INSERT INTO EFFECTIVE_USER_PERMISSION VALUES ('A', 'X', 3)");
    fixture.store->RebuildDocumentPermissionsForUser(UserID(StringW(u"A")));
    fixture.store->RebuildDocumentPermissionsForUser(UserID(StringW(u"U1")));
    EXPECT_EQ(fixture.Effective(), (Strings{"U1|3"}));

    // An unknown group name is skipped: the user's condition and one per known group.
    fixture.store->RebuildDocumentPermissionsForUser(UserID(StringW(u"U2")),
                                                     Seq<StringW>({u"G1", u"NOPE", u"G2"}));
    // U2 gets 1 although G2, whose entry is 2, was passed as well. The names passed in choose
    // which documents are visited; the row rule takes no group names.
    EXPECT_EQ(fixture.Effective(), (Strings{"U1|3", "U2|1"}));
    const Strings select = fixture.log.With("SELECT DISTINCT DOCKEY");
    // Must be an ASSERT: back() on an empty vector below would be undefined.
    ASSERT_FALSE(select.empty());
    // Each condition has two markers, type and value: U2, G1 and G2 make six. With NOPE included
    // there would be eight.
    EXPECT_EQ(std::count(select.back().begin(), select.back().end(), '?'), 6);
}

// "NAME=value" of each parameter, in order.
Strings Named(const std::vector<KelmarSecurityBackend::Param>& params)
{
    Strings out;
    for (const KelmarSecurityBackend::Param& param : params) {
        StringW value;
        // Values can be numbers or strings; turned into text, they can all be compared in one
        // list.
        ZEPT::Convert(value, param.value);
        out.push_back(U8(param.name) + "=" + U8(value));
    }
    return out;
}

TEST_F(StoreSuite, GroupsAfterAnUnknownGroupNameAreNumberedWithoutAGap)
{
    fixture.Create();
    std::vector<KelmarSecurityBackend::Param> params;
    // Users() is not part of the interface, so the case goes to the implementing class. The cast
    // holds because the store was created as that class.
    const auto& store = static_cast<const KelmarSecurityBackend::SecurityServiceImpl&>(*fixture.store);
    const StringW text = KelmarSecurityBackend::EffectivePermissionsProcessor::DocumentsOfUserQuery(
        store.Users(), UserID(StringW(u"U2")), {u"G1", u"NOPE", u"G2"}, params);
    // The user's pair has no number and the groups count from 0. G2 is third in the input but gets
    // 1; numbering by position would have given 2.
    EXPECT_EQ(Named(params), (Strings{"SID_TYPE=0", "SID_VALUE=U2", "SID_TYPE0=1", "SID_VALUE0=G1",
                                      "SID_TYPE1=1", "SID_VALUE1=G2"}));
    // The markers must match the six parameters in number, because they are bound by position.
    EXPECT_EQ(std::count(text.c_str(), text.c_str() + text.Length(), u'?'), 6);
}

TEST_F(StoreSuite, OneQualifyingUserIsWrittenByOneSingleRowInsertUnderTheFirstNumbers)
{
    fixture.Create();
    // Owned by the administrator: of the others only U2 finds an entry.
    fixture.Run("INSERT INTO ARCHIV (DOCKEY, OWNERID) VALUES ('" + K("DOC", "1") + "', 'A')");
    // There is no everyone entry on purpose, so that a user without an entry of his own finds no
    // access.
    const DACL dacl = List({{User(u"U2"), KelmarDef::Read}}, false);
    auto& store = static_cast<KelmarSecurityBackend::SecurityServiceImpl&>(*fixture.store);
    const ZEPT::IEditPropertiesPtr row = ZEPT::CreateEditProperties();
    int counter = 0;
    // The users are offered one by one, as for a whole document. A is the owner, and O, U1 and U3
    // find no entry, so four of the five calls must leave the counter and the properties alone.
    for (const char16_t* user : {u"A", u"O", u"U1", u"U2", u"U3"})
        store.AddEffectivePermission(counter, row, UserID(StringW(user)), Key("DOC", "1"),
                                     UserID(StringW(u"A")), dacl);
    EXPECT_EQ(counter, 1);
    std::vector<KelmarSecurityBackend::Param> params;
    for (ZEPT::Iterator_Pair_Prop it = row->PropertiesBegin(); !it.AtEnd(); it.Next())
        params.push_back({it.c_At().first, it.c_At().second});
    // U2 is the fourth user offered but gets the number 1: the counter rises only for a row that
    // is really added, and before the names are formed.
    EXPECT_EQ(Named(params), (Strings{"USERID_1=U2", "DOCKEY_1=" + K("DOC", "1"), "PERMISSION_1=1"}));

    fixture.log.executed.clear();
    Update({}, {}, {}, {{Key("DOC", "1"), dacl}}, {}, {});
    const Strings inserts = fixture.log.InsertsInto("EFFECTIVE_USER_PERMISSION");
    ASSERT_EQ(inserts.size(), 1u);
    // Three markers are one row of three columns, so no room is made for the users who were
    // skipped.
    EXPECT_EQ(std::count(inserts[0].begin(), inserts[0].end(), '?'), 3) << inserts[0];
    EXPECT_EQ(fixture.Effective(), Strings{"U2|1"});
}

TEST_F(StoreSuite, UpdatingAUsersRowsVisitsOnlyDocumentsThatNameTheUserOrHisGroups)
{
    fixture.Create();
    fixture.GroupList();
    fixture.Run("INSERT INTO ARCHIV (DOCKEY, OWNERID) VALUES ('" + K("DOC", "2") + "', 'O')");
    // DOC 2 gives everyone Full but names neither U2 nor a group of his, so this way of updating
    // does not visit it.
    fixture.Entry(K("DOC", "2"), 2, " ", 3);
    // No list stands behind this row. It has to vanish because the user's rows are cleared before
    // the new ones are written.
    fixture.Run("INSERT INTO EFFECTIVE_USER_PERMISSION VALUES ('U2', 'STALE', 2)");
    fixture.store->UpdateEffectiveUserDocumentPermissions(UserID(StringW(u"U2")), DocKey());
    // DOC 1 remains, found through a group entry. A row for DOC 2 would mean that everyone entries
    // had been searched as well.
    EXPECT_EQ(fixture.Select("SELECT USERID, DOCKEY, PERMISSION FROM EFFECTIVE_USER_PERMISSION"),
              (Strings{"U2|" + K("DOC", "1") + "|1"}));
}

// ---- updates ---------------------------------------------------------------------------

TEST_F(StoreSuite, SixEmptySequencesRunNoStatement)
{
    fixture.Create();
    fixture.log.executed.clear();
    Update({}, {}, {}, {}, {}, {});
    // An empty batch still opens and commits its transaction, and it looks up services; none of
    // that may show up as a statement.
    EXPECT_TRUE(fixture.log.executed.empty());
}

TEST_F(StoreSuite, DirtyDocumentListsAreStoredUnlessTheyEqualTheTablesList)
{
    fixture.Create();
    fixture.GroupList();
    // Puts an effective row in place, so that its removal can be seen further down.
    fixture.Run("INSERT INTO EFFECTIVE_USER_PERMISSION VALUES ('U1', '" + K("DOC", "1") + "', 3)");
    const KelmarSecurity::DACLPtrC table = List({{SIDSpec::Everyone(), KelmarDef::Full}}, false);
    // Equal and new: nothing written or deleted (the facade reads the table's list).
    fixture.log.executed.clear();
    // The list is marked new, so nothing is deleted, and it equals the table's, so nothing is
    // written.
    Update({}, {}, {}, {{Key("DOC", "1"), List({{SIDSpec::Everyone(), KelmarDef::Full}}, true)}}, {}, {});
    EXPECT_TRUE(fixture.log.With("DELETE").empty());
    EXPECT_TRUE(fixture.log.With("INSERT").empty());
    // The three rows from GroupList are still there: the store goes by the list's flag and does
    // not check it against the table.
    EXPECT_EQ(fixture.Select("SELECT COUNT(*) FROM DOCUMENT_PERMISSIONS2"), (Strings{"3"}));
    // Equal and not new: the rows and effective rows go.
    Update({}, {}, {}, {{Key("DOC", "1"), table}}, {}, {});
    // Same entries, other flag: the delete now runs before the comparison ends the work on this
    // document.
    EXPECT_EQ(fixture.Select("SELECT COUNT(*) FROM DOCUMENT_PERMISSIONS2"), (Strings{"0"}));
    EXPECT_TRUE(fixture.Effective().empty());
    // One entry more: every entry written, then recomputed.
    Update({}, {}, {},
           {{Key("DOC", "1"),
             List({{SIDSpec::Everyone(), KelmarDef::Full}, {User(u"U3"), KelmarDef::Read}}, true)}},
           {}, {});
    // Once a list differs from the table's, it is stored whole, including the everyone entry that
    // equals the default.
    EXPECT_EQ(fixture.Select("SELECT SID_TYPE, SID_VALUE, ACCESS_TYPE FROM DOCUMENT_PERMISSIONS2"),
              (Strings{"0|U3|1", "2| |3"}));
    // U3's own entry of 1 wins over the 3 for everyone, and the owner and his representative are
    // again left out.
    EXPECT_EQ(fixture.Effective(), (Strings{"A|3", "U1|3", "U2|3", "U3|1"}));
}

TEST_F(StoreSuite, DirtyTableListsStoreOnlyWhatDiffersFromTheDefault)
{
    fixture.Create();
    fixture.Run("INSERT INTO TABLE_PERMISSIONS2 VALUES ('ARCHIV', 0, 'U1', 1)");
    const auto rows = [&] {
        return fixture.Select("SELECT TABLE_NAME, SID_TYPE, SID_VALUE, ACCESS_TYPE FROM TABLE_PERMISSIONS2");
    };
    Update({}, {}, {}, {}, {{StringW(u"ARCHIV"), List({{SIDSpec::Everyone(), KelmarDef::Full}}, true)}}, {});
    // A new list equal to the default touches nothing, so the unrelated U1 row survives.
    EXPECT_EQ(rows(), (Strings{"ARCHIV|0|U1|1"}));
    Update({}, {}, {}, {}, {{StringW(u"ARCHIV"), List({{SIDSpec::Everyone(), KelmarDef::Full}}, false)}}, {});
    // Not new this time: the old row is deleted, and a list equal to the default writes nothing
    // back.
    EXPECT_TRUE(rows().empty());
    Update({}, {}, {}, {},
           {{StringW(u"ARCHIV"),
             List({{SIDSpec::Everyone(), KelmarDef::Read}, {User(u"U"), KelmarDef::Full}}, true)}},
           {});
    // Everyone with Read differs from the default of Full, so its row is needed, with the blank as
    // its value.
    EXPECT_EQ(rows(), (Strings{"ARCHIV|0|U|3", "ARCHIV|2| |1"}));
    Update({}, {}, {}, {},
           {{StringW(u"ARCHIV"),
             List({{SIDSpec::Everyone(), KelmarDef::Full}, {User(u"U"), KelmarDef::Read}}, false)}},
           {});
    // Both earlier rows are gone. Everyone is back at Full, which the default already supplies, so
    // only U's row is written.
    EXPECT_EQ(rows(), (Strings{"ARCHIV|0|U|1"}));
}

TEST_F(StoreSuite, CopiesTakeTheSourcesRowsOrTheTablesList)
{
    fixture.Create();
    fixture.GroupList();
    // The target starts with a row of its own, so the first copy can show that it is removed.
    fixture.Entry(K("DOC", "9"), 0, "U1", 1);
    const auto rowsOf = [&](const std::string& key) {
        return fixture.Select(
            "SELECT SID_TYPE, SID_VALUE, ACCESS_TYPE FROM DOCUMENT_PERMISSIONS2 WHERE DOCKEY='" + key + "'");
    };
    // Copied keys are normalised (here: trimmed).
    const StringW target = W(" " + K("DOC", "9") + " ");
    // From a document without rows: the receiving rows go, none come.
    Update({}, {}, {}, {}, {}, {{target, W(K("DOC", "5"))}});
    // The delete hits the row stored under the trimmed key, although the key was sent with blanks
    // around it.
    EXPECT_TRUE(rowsOf(K("DOC", "9")).empty());
    // From DOC 1: its rows.
    Update({}, {}, {}, {}, {}, {{target, W(" " + K("DOC", "1"))}});
    // All three entries of DOC 1 arrive, the everyone entry with its blank and an access of 0
    // included.
    EXPECT_EQ(rowsOf(K("DOC", "9")), (Strings{"1|G1|1", "1|G2|2", "2| |0"}));
    // With an empty source: the table's list.
    Update({}, {}, {}, {}, {}, {{target, StringW()}});
    // The three rows copied before are replaced by one. It equals the table's default and is
    // stored all the same.
    EXPECT_EQ(rowsOf(K("DOC", "9")), (Strings{"2| |3"}));
    // A deleted key string is used as sent.
    fixture.Entry(" " + K("DOC", "1"), 0, "U1", 1);
    // Unlike copied keys, this one keeps its leading blank and meets only the row stored with that
    // blank. If it were trimmed, the three rows of DOC 1 would go instead, which the last check
    // would notice.
    Update({}, {W(" " + K("DOC", "1"))}, {}, {}, {}, {});
    EXPECT_TRUE(rowsOf(" " + K("DOC", "1")).empty());
    EXPECT_EQ(rowsOf(K("DOC", "1")).size(), 3u);
}

TEST_F(StoreSuite, AFailureRollsBackTheWholeBatch)
{
    fixture.Create();
    // Dirty documents come before copies, so DOC 1 is already written when the copy with an empty
    // source asks for the missing definition and fails.
    EXPECT_EQ(KelmarTest::RaisedText([&] {
                  Update({}, {}, {}, {{Key("DOC", "1"), List({{User(u"U1"), KelmarDef::Read}}, true)}}, {},
                         {{StringW(u"XYZ     1"), StringW()}});
              }),
              "Document definition 'XYZ' is not found in definition file.");
    // The row for DOC 1 had been inserted inside the transaction; a count of 0 shows that it was
    // rolled back.
    EXPECT_EQ(fixture.Select("SELECT COUNT(*) FROM DOCUMENT_PERMISSIONS2"), (Strings{"0"}));
    EXPECT_TRUE(fixture.Effective().empty());
}

// ---- the mends ---------------------------------------------------------------------------

TEST_F(StoreSuite, ManyUsersGoInInChunksOfAtMostThreeHundredRows)
{
    // One thousand users, and below no groups, memberships or representations, so each user gets
    // exactly one row from the everyone entry. The document has no row in ARCHIV, so no user is
    // left out as owner.
    std::vector<KelmarTest::Row> many;
    for (int i = 0; i < 1000; ++i)
        many.push_back(MakeRow(
            {{u"ID", W("M" + std::to_string(i)).c_str()}, {u"NAME", W("m" + std::to_string(i)).c_str()}}));
    fixture.users->users = many;
    fixture.users->groups.clear();
    fixture.users->memberships.clear();
    fixture.users->representations.clear();
    fixture.Start();
    fixture.Create();
    fixture.log.executed.clear();
    Update({}, {}, {}, {{Key("DOC", "1"), List({{SIDSpec::Everyone(), KelmarDef::Read}}, true)}}, {}, {});
    EXPECT_EQ(fixture.Select("SELECT COUNT(*) FROM EFFECTIVE_USER_PERMISSION WHERE PERMISSION=1"),
              (Strings{"1000"}));
    const Strings inserts = fixture.log.InsertsInto("EFFECTIVE_USER_PERMISSION");
    // 1000 rows make three statements of 300 and one of 100. The ASSERT protects the access to
    // inserts[3].
    ASSERT_EQ(inserts.size(), 4u);
    // 300 rows with three columns each need 900 markers; the last 100 rows need 300.
    EXPECT_EQ(std::count(inserts[0].begin(), inserts[0].end(), '?'), 900);
    EXPECT_EQ(std::count(inserts[3].begin(), inserts[3].end(), '?'), 300);
}

TEST_F(StoreSuite, OwnerChangesWriteTheOwnerColumnAndRecomputeTheDocument)
{
    fixture.Create();
    fixture.GroupList();
    // OLDARCH has only USERID, so this key covers the second choice of owner column, while DOC 1
    // covers OWNERID.
    fixture.Run("INSERT INTO OLDARCH VALUES ('" + K("OLD", "1") + "', 'O')");
    // Fills the effective rows under the old owner O first, so the owner change has something to
    // correct.
    Update({}, {}, {}, {{Key("DOC", "1"), fixture.store->GetDocumentDACL(Key("DOC", "1"))}}, {}, {});
    // The third key's table has no owner column; it must be passed over without ending the batch.
    Update({{Key("OLD", "1"), UserID(StringW(u"U2"))},
            {Key("DOC", "1"), UserID(StringW(u"U1"))},
            {Key("NOOWN", "1"), UserID(StringW(u"U2"))}},
           {}, {}, {}, {}, {});
    EXPECT_EQ(fixture.Select("SELECT USERID FROM OLDARCH"), (Strings{"U2"}));
    EXPECT_EQ(fixture.Select("SELECT OWNERID FROM ARCHIV"), (Strings{"U1"}));
    // U1 is the owner now and has lost his row. O and R, left out before, are ordinary users and
    // get the 0 from the everyone entry.
    EXPECT_EQ(fixture.Effective(), (Strings{"A|3", "O|0", "R|0", "U2|1", "U3|0"}));
}

TEST_F(StoreSuite, ACopyIsRecomputedUnderTheReceivingOwner)
{
    fixture.Create();
    fixture.GroupList();
    fixture.Run("INSERT INTO ARCHIV (DOCKEY, OWNERID) VALUES ('" + K("DOC", "2") + "', 'U1')");
    Update({}, {}, {}, {{Key("DOC", "1"), fixture.store->GetDocumentDACL(Key("DOC", "1"))}}, {}, {});
    // The receiving key comes first in the pair, then the source.
    Update({}, {}, {}, {}, {}, {{Key("DOC", "2").GetText(), Key("DOC", "1").GetText()}});
    // DOC 2 belongs to U1, so U1 has no row, while O and R have one. Had the effective rows of DOC
    // 1 been copied, it would be the other way round.
    EXPECT_EQ(fixture.Select("SELECT USERID, PERMISSION FROM EFFECTIVE_USER_PERMISSION WHERE DOCKEY='" +
                             K("DOC", "2") + "'"),
              (Strings{"A|3", "O|0", "R|0", "U2|1", "U3|0"}));
}

TEST_F(StoreSuite, ARebuildWithGroupsWhoseInsertFailsKeepsTheUsersRows)
{
    // The effective table is left out here so that the case can create its own with a constraint.
    fixture.Create(false);
    // Read access cannot be stored: the insert of U2's row fails.
    fixture.Run("CREATE TABLE EFFECTIVE_USER_PERMISSION (USERID VARCHAR(36), DOCKEY VARCHAR(255), PERMISSION "
                "INTEGER CHECK (PERMISSION <> 1))");
    // The table was created by plain SQL, behind the back of the table definitions. They are read
    // anew, or the store would take the table for missing and skip the work.
    fixture.connection->GetTableDefs()->Invalidate();
    fixture.connection->QueryDBSchema();
    fixture.GroupList();
    // An access of 2 passes the constraint, but the rebuild computes 1 for U2, so it can delete
    // this row and then fail on its insert.
    fixture.Run("INSERT INTO EFFECTIVE_USER_PERMISSION VALUES ('U2', '" + K("DOC", "1") + "', 2)");
    EXPECT_THROW(
        fixture.store->RebuildDocumentPermissionsForUser(UserID(StringW(u"U2")), Seq<StringW>({u"G1"})),
        std::exception);
    // The old row is back, so the delete and the failed insert must belong to one transaction.
    EXPECT_EQ(fixture.Effective(), (Strings{"U2|2"}));
}

#ifdef KELMAR_PG_FIXTURE
// Each thread its own connection of the server, as the server's pool hands them out.
class ThreadProvider : public Holdwell::UnknownImplBase, public Tablora::IConnectionProvider
{
public:
    using Holdwell::UnknownImplBase::AddRef;
    using Holdwell::UnknownImplBase::QueryInterface;
    using Holdwell::UnknownImplBase::Release;
    std::map<std::thread::id, Holdwell::CoPtr<Tablora::IConnection>> connections;
    Holdwell::CoPtr<Tablora::IConnection> GetConnection() const override
    {
        // The main thread adds to the map while other threads look themselves up, so each access
        // during that time needs the lock.
        const std::lock_guard<std::mutex> lock(mutex);
        // at() throws for a thread that was not registered; operator[] would quietly add a null
        // connection.
        return connections.at(std::this_thread::get_id());
    }
    void ReleaseConnectionForThread() override {}
    void ReserveConnectionForThread() override {}
    // Mutable because GetConnection is const and still has to lock; public because the test takes
    // the same lock when it registers threads.
    mutable std::mutex mutex;

protected:
    HRESULT QueryInterface_(REFIID iid, void** object) override
    {
        if (Holdwell::AnswerInterface<Tablora::IConnectionProvider>(iid, this, object))
            return S_OK;
        *object = nullptr;
        return E_NOINTERFACE;
    }
};

TEST_F(StoreSuite, ConcurrencyBatchesOnTheirOwnConnectionsAllCommit)
{
    fixture.Create();
    const Holdwell::CoPtr<ThreadProvider> pool(new Holdwell::UnknownImplT<ThreadProvider>);
    // The main thread reads through the provider too, in the facade call below, so it needs an
    // entry of its own.
    pool->connections[std::this_thread::get_id()] = fixture.connection;
    std::vector<Holdwell::CoPtr<Tablora::DBConnection>> connections;
    for (int i = 0; i < 8; ++i)
        connections.push_back(OpenServer());
    // This removes all offers, not just the connection provider, so the definition set and the
    // facade have to be offered again.
    fixture.environment->ClearOffers();
    fixture.environment->Offer(uuidT<Tablora::IConnectionProvider>::uuid(),
                               static_cast<Tablora::IConnectionProvider*>(pool.Get()));
    fixture.environment->Offer(uuidT<KelmarDef::IDefinitionSet>::uuid(), fixture.definitions.Get());
    fixture.environment->Offer(uuidT<KelmarSecurity::ISecurityService>::uuid(), fixture.facade.Get());
    // The table's list once, before the threads, so that each reads it from the cache.
    fixture.facade->GetTableDACL(u"ARCHIV");
    std::vector<std::thread> threads;
    // The count must equal the number of threads. All eight wait here and then start their batches
    // together, which makes them overlap.
    std::barrier start(8);
    for (int i = 0; i < 8; ++i) {
        {
            // Held from before the thread starts until its connection is in the map, since the id
            // is known only after the start.
            const std::lock_guard<std::mutex> lock(pool->mutex);
            threads.emplace_back([&, i] {
                { // until the thread's connection is registered
                    // The lock is released again before the barrier. A thread that waited there
                    // while holding it would keep the others from arriving.
                    const std::lock_guard<std::mutex> inner(pool->mutex);
                }
                start.arrive_and_wait();
                // Each thread writes a document of its own, DOC 1 to DOC 8, so the batches share
                // tables but no keys.
                const DocKey key = Key("DOC", std::to_string(i + 1).c_str());
                fixture.store->UpdateSecurity(Seq<vosk::PairT<DocKey, UserID>>(), Seq<StringW>(),
                                              Seq<StringW>(),
                                              Seq<vosk::PairT<DocKey, KelmarSecurity::DACLPtrC>>(
                                                  {{key, List({{User(u"U1"), KelmarDef::Read}}, true)}}),
                                              Seq<vosk::PairT<StringW, KelmarSecurity::DACLPtrC>>(),
                                              Seq<vosk::PairT<StringW, StringW>>());
            });
            pool->connections[threads.back().get_id()] = connections[static_cast<std::size_t>(i)];
        }
    }
    // All threads must have ended before their connections are closed below.
    for (std::thread& thread : threads)
        thread.join();
    for (const Holdwell::CoPtr<Tablora::DBConnection>& connection : connections)
        connection->Close();
    // One entry for each of the eight documents: no batch was lost or rolled back.
    EXPECT_EQ(fixture.Select("SELECT COUNT(*) FROM DOCUMENT_PERMISSIONS2"), (Strings{"8"}));
    // Two effective rows for each of the eight documents.
    EXPECT_EQ(fixture.Select("SELECT COUNT(*) FROM EFFECTIVE_USER_PERMISSION"), (Strings{"16"}));
}
#endif

} // namespace
} // namespace KelmarSecurityBackendTest
