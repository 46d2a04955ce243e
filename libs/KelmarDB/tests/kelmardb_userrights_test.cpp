// The user-rights filter of document selections: the rows of the represented user
// with a permission that grants the right, on an SQLite file.
#include "kelmardb_DocStoreTesting.h"

#include <Askwell_Filter.h>
#include <Askwell_QueryParam.h>

namespace KelmarDBTest {
namespace {

using FilterPtrC = Holdwell::CoPtrC<Askwell::IFilter>;

// The fixture starts with DOCS alone; each test chooses when the permission table appears by the
// order in which it calls AddPermissions and Start.
class UserRights : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // SQLite takes a zero-length file as a new, empty database, so the tables can be created
        // in it straight away.
        KelmarTest::WriteFile(path, "");
        connection = Tablora::DBConnection::Create(false);
        connection->Open(SQLiteConnString(path));
        connection->ExecuteCommand(String(u"CREATE TABLE DOCS (DOCKEY TEXT, STATUS INTEGER)"));
        // Only d-full-0 has STATUS 0, which shows whether a caller's STATUS filter still applies
        // beside the rights condition.
        connection->ExecuteCommand(
            String(u"INSERT INTO DOCS VALUES ('d-none', 1), ('d-read', 1), ('d-write', 1), ('d-full', 1), "
                   u"('d-full-0', 0), ('d-other', 1)"));
        definitions = LoadDefinitions();
    }
    void TearDown() override
    {
        // The session was given this connection, so it is let go before the connection is closed.
        session = nullptr;
        connection->Close();
    }
    void Start()
    {
        session = Holdwell::AutoPtr<DocSession>(new DocSession(connection, definitions, u"U-DEPUTY"));
    }
    void AddPermissions()
    {
        connection->ExecuteCommand(
            String(u"CREATE TABLE EFFECTIVE_USER_PERMISSION (DOCKEY TEXT, USERID TEXT, "
                   u"PERMISSION INTEGER)"));
        // U-DEPUTY acts for U-KIM: U-KIM's rows count, U-DEPUTY's own do not.
        connection->ExecuteCommand(String(
            u"INSERT INTO EFFECTIVE_USER_PERMISSION VALUES ('d-none', 'U-KIM', 0), ('d-read', 'U-KIM', 1), "
            u"('d-write', 'U-KIM', 2), ('d-full', 'U-KIM', 3), ('d-full-0', 'U-KIM', 3), "
            u"('d-other', 'U-DEPUTY', 3)"));
    }
    FilterPtrC Rights(const FilterPtrC& filter, KelmarDoc::AccessRight right) const
    {
        return session->documents->GetEffectiveUserRightsFilter(u"DOCS", filter, right);
    }
    // The documents of DOCS that the filter selects, in key order.
    Strings Select(const FilterPtrC& filter) const { return KeysKept(connection, u"DOCS", filter); }
    // Collects the parameter names in the order the filter appends them, which is the order the
    // "?" marks are bound in.
    static std::vector<std::string> Names(const FilterPtrC& filter)
    {
        Askwell::QueryParamArray params;
        filter->AppendParamsTo(params);
        std::vector<std::string> names;
        for (int i = 0; i < params.Count(); ++i)
            names.push_back(Text(params[i]->GetName()));
        return names;
    }

    // Declared before path, whose initializer uses it, and so also destroyed after the connection
    // and the session.
    KelmarTest::TemporaryFolder folder{"kelmardb-userrights"};
    std::filesystem::path path = folder.Path("rights.db");
    Holdwell::CoPtr<Tablora::DBConnection> connection;
    KelmarDef::DefinitionSetPtr definitions;
    Holdwell::AutoPtr<DocSession> session;
};

TEST_F(UserRights, WithoutThePermissionTableOrForAnyTheFilterStays)
{
    Start();
    const FilterPtrC status(Askwell::ParametrizedFilter::Create(u"STATUS = 1"));
    // Compares pointers, not SQL text: the very same filter object has to come back, and an empty
    // filter has to stay empty.
    EXPECT_EQ(status.Get(), Rights(status, KelmarDoc::arRead).Get());
    EXPECT_TRUE(Rights(FilterPtrC(), KelmarDoc::arFull).Get() == nullptr);
    // The second half needs a session that starts with the permission table already there, so the
    // old one is dropped first.
    session = nullptr;
    AddPermissions();
    Start();
    EXPECT_EQ(status.Get(), Rights(status, KelmarDoc::arAny).Get());
    EXPECT_TRUE(Rights(FilterPtrC(), KelmarDoc::arAny).Get() == nullptr);
}

TEST_F(UserRights, EachRightSeesTheRepresentedUsersRowsOfItsPermissions)
{
    AddPermissions();
    Start();
    const FilterPtrC status(Askwell::ParametrizedFilter::Create(
        u"STATUS = ?", Askwell::QueryParam(u"STATUS", Askwell::QueryValue(1))));
    const FilterPtrC read = Rights(status, KelmarDoc::arRead);
    EXPECT_EQ("(DOCKEY IN (SELECT t.DOCKEY FROM {EFFECTIVE_USER_PERMISSION} t WHERE t.USERID=? AND "
              "(t.PERMISSION=? OR t.PERMISSION=?))) AND (STATUS = ?)",
              Text(read->GetSQL()));
    // Four "?" in the SQL and four names: the rights parameters come first because their condition
    // stands to the left of STATUS.
    EXPECT_EQ(Names(read), (std::vector<std::string>{"USERID", "PERMISSION1", "PERMISSION2", "STATUS"}));
    // Permissions 1 and 3 grant reading: d-write (2) drops out, d-full-0 fails STATUS = 1, and
    // d-other is U-DEPUTY's own row.
    EXPECT_EQ(Select(read), (Strings{"d-full", "d-read"}));

    // Without a caller's filter the rights condition stands alone, so d-full-0 returns. Permission
    // 3 counts for reading and writing, while 2 does not include reading.
    const struct
    {
        KelmarDoc::AccessRight right;
        Strings documents;
    } cases[] = {
        {KelmarDoc::arNone, {"d-none"}},
        {KelmarDoc::arRead, {"d-full", "d-full-0", "d-read"}},
        {KelmarDoc::arWrite, {"d-full", "d-full-0", "d-write"}},
        {KelmarDoc::arFull, {"d-full", "d-full-0"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Select(Rights(FilterPtrC(), c.right)), c.documents) << c.right;
}

} // namespace
} // namespace KelmarDBTest
