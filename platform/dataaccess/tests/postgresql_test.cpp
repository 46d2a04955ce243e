// The ODBC provider against the PostgreSQL server that scripts/pg-fixture starts.
#include "helpers.h"
#include "table_case.h"

#include <fstream>
#include <sys/stat.h>

using namespace dataaccess_test;

namespace {

std::u16string FixtureConnectionString()
{
    std::ifstream file(std::string(KELMAR_PG_FIXTURE) + "/connection");
    std::string text;
    std::getline(file, text);
    return std::u16string(text.begin(), text.end());
}

class PostgreSQLTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        text = FixtureConnectionString();
        ASSERT_FALSE(text.empty()) << "the PostgreSQL fixture has not started";
        const HRESULT hr = OpenConnection(text, db);
        ASSERT_EQ(hr, S_OK) << Narrow(Descriptions(db.Get()).empty() ? u"" : Descriptions(db.Get())[0]);
    }

    std::u16string text;
    Ptr<ADOConnection> db;
};

} // namespace

// The table of RunTableCase in this dialect.
constexpr const char16_t* kTableCase =
    u"CREATE TABLE kt (txt VARCHAR(100), empty VARCHAR(10) NOT NULL, absent INTEGER, zero INT, "
    u"lowest INTEGER, half DOUBLE PRECISION, flag BOOLEAN, stamp TIMESTAMP(3), bytes BYTEA)";

TEST_F(PostgreSQLTest, TableRoundTripsEveryValueKindThroughBoundParameters)
{
    RunTableCase(db.Get(), kTableCase);
}

TEST_F(PostgreSQLTest, AFirstRowReadHoldsWhatARecordSetWould)
{
    RunTableCase(db.Get(), kTableCase);
    RunFirstRowCase(db.Get());
}

TEST_F(PostgreSQLTest, ErrorsCarryTheServersMessageAndSqlState)
{
    EXPECT_TRUE(FAILED(Exec(db.Get(), u"SELECT * FROM missing")));
    Ptr<ADOErrors> errors;
    db->get_Errors(errors.Out());
    LONG count = 0;
    errors->get_Count(&count);
    ASSERT_GE(count, 1);
    Ptr<ADOError> error;
    Var first = Var::I4(0);
    ASSERT_EQ(errors->get_Item(first.v, error.Out()), S_OK);
    Bstr state, description;
    error->get_SQLState(state.Out());
    error->get_Description(description.Out());
    EXPECT_EQ(state.Text(), u"42P01");
    EXPECT_NE(description.Text().find(u"relation \"missing\" does not exist"), std::u16string::npos)
        << Narrow(description.Text());
    EXPECT_EQ(Exec(db.Get(), u"SELECT 1"), S_OK);
    errors->get_Count(&count);
    EXPECT_EQ(count, 0);
}

TEST_F(PostgreSQLTest, AWrongPasswordIsARefusedLogin)
{
    const std::size_t at = text.find(u"PWD=");
    ASSERT_NE(at, std::u16string::npos);
    const std::u16string wrong = text.substr(0, at) + u"PWD=wrong;";
    Ptr<ADOConnection> refused;
    EXPECT_EQ(OpenConnection(wrong, refused), DB_SEC_E_AUTH_FAILED)
        << Narrow(Descriptions(refused.Get()).at(0));
    for (const auto& description : Descriptions(refused.Get()))
        EXPECT_EQ(description.find(u"wrong"), std::u16string::npos) << Narrow(description);
}

TEST_F(PostgreSQLTest, ARowLockedByAnotherSessionGivesTheLockedText)
{
    Exec(db.Get(), u"DROP TABLE IF EXISTS lk");
    ASSERT_EQ(Exec(db.Get(), u"CREATE TABLE lk (n INTEGER)"), S_OK);
    ASSERT_EQ(Exec(db.Get(), u"INSERT INTO lk VALUES (1)"), S_OK);
    Ptr<ADOConnection> other;
    ASSERT_EQ(OpenConnection(text, other), S_OK);
    ASSERT_EQ(db->BeginTrans(nullptr), S_OK);
    ASSERT_EQ(Exec(db.Get(), u"UPDATE lk SET n = 2"), S_OK);
    EXPECT_TRUE(FAILED(Exec(other.Get(), u"SELECT n FROM lk FOR UPDATE NOWAIT")));
    const auto texts = Descriptions(other.Get());
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts[0].rfind(u"Could not update; currently locked", 0), 0u) << Narrow(texts[0]);
    ASSERT_EQ(db->RollbackTrans(), S_OK);
}

TEST_F(PostgreSQLTest, SavepointsUndoOnlyTheirPart)
{
    Exec(db.Get(), u"DROP TABLE IF EXISTS sp");
    ASSERT_EQ(Exec(db.Get(), u"CREATE TABLE sp (n INTEGER)"), S_OK);
    ASSERT_EQ(db->BeginTrans(nullptr), S_OK);
    ASSERT_EQ(Exec(db.Get(), u"INSERT INTO sp VALUES (1)"), S_OK);
    ASSERT_EQ(db->Savepoint(Bstr(u"before_two")), S_OK);
    ASSERT_EQ(Exec(db.Get(), u"INSERT INTO sp VALUES (2)"), S_OK);
    ASSERT_EQ(db->RollbackToSavepoint(Bstr(u"before_two")), S_OK) << Narrow(Descriptions(db.Get()).at(0));
    ASSERT_EQ(db->CommitTrans(), S_OK);
    Ptr<ADORecordset> rows;
    ASSERT_EQ(Query(db.Get(), u"SELECT count(*) AS n FROM sp", rows), S_OK);
    Var n;
    Value(rows.Get(), u"N", n); // PostgreSQL folds the name to lower case
    EXPECT_EQ(n.v.vt, VT_I8);
    EXPECT_EQ(n.v.llVal, 1);
}

TEST_F(PostgreSQLTest, TheServerListensOnAPrivateSocketOnly)
{
    Ptr<ADORecordset> rows;
    ASSERT_EQ(Query(db.Get(), u"SHOW listen_addresses", rows), S_OK);
    Var addresses;
    Value(rows.Get(), u"listen_addresses", addresses);
    EXPECT_EQ(addresses.v.vt, VT_BSTR);
    EXPECT_EQ(Text(addresses.v), u"");
    struct stat info = {};
    ASSERT_EQ(::stat((std::string(KELMAR_PG_FIXTURE) + "/socket").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
}

TEST_F(PostgreSQLTest, AKeyedTableTakesAddedChangedAndDeletedRows)
{
    ASSERT_EQ(Exec(db.Get(), u"DROP TABLE IF EXISTS wb"), S_OK);
    ASSERT_EQ(Exec(db.Get(), u"CREATE TABLE wb (id INTEGER PRIMARY KEY, name VARCHAR(40))"), S_OK);
    ASSERT_EQ(Exec(db.Get(), u"INSERT INTO wb VALUES (1, 'a'), (2, 'b')"), S_OK);
    Ptr<ADORecordset> rows;
    ASSERT_EQ(Query(db.Get(), u"SELECT id, name FROM wb ORDER BY id", rows, adOpenStatic, adLockOptimistic),
              S_OK);
    VARIANT_BOOL can = VARIANT_FALSE;
    rows->Supports(adAddNew, &can);
    ASSERT_TRUE(can);
    ASSERT_EQ(Put(rows.Get(), u"name", Var::Text(u"'; DROP TABLE wb; --")), S_OK);
    ASSERT_EQ(rows->MoveNext(), S_OK);
    ASSERT_EQ(rows->Delete(adAffectCurrent), S_OK);
    ASSERT_EQ(rows->AddNew(Var::Omitted().v, Var::Omitted().v), S_OK);
    ASSERT_EQ(Put(rows.Get(), u"id", Var::I4(7)), S_OK);
    ASSERT_EQ(Put(rows.Get(), u"name", Var::Text(u"new")), S_OK);
    ASSERT_EQ(rows->Update(Var::Omitted().v, Var::Omitted().v), S_OK);

    Ptr<ADORecordset> fresh;
    ASSERT_EQ(Query(db.Get(), u"SELECT id, name FROM wb ORDER BY id", fresh), S_OK);
    std::vector<std::string> seen;
    VARIANT_BOOL eof = VARIANT_FALSE;
    for (fresh->get_EOF(&eof); !eof; fresh->MoveNext(), fresh->get_EOF(&eof)) {
        Var id, name;
        Value(fresh.Get(), u"id", id);
        Value(fresh.Get(), u"name", name);
        VariantChangeType(&id.v, &id.v, 0, VT_I4);
        seen.push_back(std::to_string(id.v.lVal) + ":" + Narrow(Text(name.v)));
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"1:'; DROP TABLE wb; --", "7:new"}));
}
