// The ODBC provider against the PostgreSQL server that scripts/pg-fixture starts.
#include "helpers.h"
#include "table_case.h"

#include <cstdlib>
#include <fstream>
#include <pwd.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include <kelmar/testing/TreePaths.h>

using namespace dataaccess_test;

namespace {

// Only the first line of the file is used. A missing or empty file gives an empty string instead
// of an error, and SetUp turns that into a failure. Each byte becomes one UTF-16 unit, which is
// right for ASCII text.
std::u16string FixtureConnectionString(const std::string& folder = KelmarTest::TreePath(KELMAR_PG_FIXTURE))
{
    std::ifstream file(folder + "/connection");
    std::string text;
    std::getline(file, text);
    return std::u16string(text.begin(), text.end());
}

// The first column of the first row of `sql`, as text.
std::u16string Single(ADOConnection* connection, std::u16string_view sql)
{
    Ptr<ADORecordset> rows;
    EXPECT_EQ(Query(connection, sql, rows), S_OK) << Narrow(sql);
    if (!rows)
        return u"";
    // The value is fetched by the column name v, so a query given to this function has to name its
    // result AS v.
    Var value;
    Value(rows.Get(), u"v", value);
    return Text(value.v);
}

// The statement fails with the server's refusal of a right the role lacks.
void ExpectRefusedForWantOfRights(ADOConnection* connection, std::u16string_view sql)
{
    // The error list describes the last operation on the connection, so it is read straight after
    // the failed statement, before another one replaces it.
    EXPECT_TRUE(FAILED(Exec(connection, sql))) << Narrow(sql);
    const auto descriptions = Descriptions(connection);
    ASSERT_FALSE(descriptions.empty()) << Narrow(sql);
    const std::u16string& text = descriptions[0];
    // Either wording counts as a refusal. A failure for another reason, such as a syntax error,
    // matches neither and fails the test.
    EXPECT_TRUE(text.find(u"must be superuser") != std::u16string::npos ||
                text.find(u"permission denied") != std::u16string::npos)
        << Narrow(sql) << ": " << Narrow(text);
}

// When the call fails, the test is marked as failed but goes on with a zeroed result, whose owner
// 0 and mode 0 then say nothing about the path.
struct stat StatOf(const std::string& path)
{
    struct stat info = {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    return info;
}

// Opens a connection for each test and keeps the string, so that a test can open further sessions
// or alter a part of it. The assertions in SetUp are fatal, so no test body starts without an open
// db. Ordinary tables outlive the connection on the server, which is why tests drop a table of the
// same name before creating theirs.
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
    // The collection was fetched before the successful SELECT and still counts 0 now: it follows
    // the connection and is no snapshot of the earlier failure.
    errors->get_Count(&count);
    EXPECT_EQ(count, 0);
}

TEST_F(PostgreSQLTest, AWrongPasswordIsARefusedLogin)
{
    const std::size_t at = text.find(u"PWD=");
    ASSERT_NE(at, std::u16string::npos);
    // Everything from PWD= on is replaced, so a string ending in UID=kelmar;PWD=... ends in
    // UID=kelmar;PWD=wrong; and a setting written after the password would be lost.
    const std::u16string wrong = text.substr(0, at) + u"PWD=wrong;";
    Ptr<ADOConnection> refused;
    EXPECT_EQ(OpenConnection(wrong, refused), DB_SEC_E_AUTH_FAILED)
        << Narrow(Descriptions(refused.Get()).at(0));
    // The false password doubles as the search word, so finding it in an error text means that the
    // connection string's password leaked into the message.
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
    // The uncommitted UPDATE holds the row's lock. NOWAIT makes the second session fail at once;
    // without it the statement would wait for a rollback that this same thread only reaches
    // further down, and the test would hang.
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
    // This takes back row 2 but leaves the transaction open, so the commit that follows keeps row
    // 1 and the count is 1.
    ASSERT_EQ(db->RollbackToSavepoint(Bstr(u"before_two")), S_OK) << Narrow(Descriptions(db.Get()).at(0));
    ASSERT_EQ(db->CommitTrans(), S_OK);
    Ptr<ADORecordset> rows;
    ASSERT_EQ(Query(db.Get(), u"SELECT count(*) AS n FROM sp", rows), S_OK);
    Var n;
    Value(rows.Get(), u"N", n); // PostgreSQL folds the name to lower case
    // PostgreSQL's count(*) is a bigint, so the value arrives as a 64-bit integer and is read from
    // llVal, not lVal.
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
    ASSERT_EQ(::stat((KelmarTest::TreePath(KELMAR_PG_FIXTURE) + "/socket").c_str(), &info), 0);
    // The mask drops the file type bits from st_mode. What remains, 0700, lets only the folder's
    // owner reach the socket inside.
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
    // The quote and the statement behind it must travel as a plain value. Were they pasted into
    // the UPDATE's text, they would end the literal early; the final comparison expects them back
    // unchanged in row 1.
    ASSERT_EQ(Put(rows.Get(), u"name", Var::Text(u"'; DROP TABLE wb; --")), S_OK);
    // No Update call precedes this move, so the changed name reaches the table only because moving
    // on writes the pending edit. The cursor then stands on row 2, which the next line deletes.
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
        // The number is read from lVal below, so it is first converted in place to VT_I4,
        // whichever numeric type the provider delivers.
        VariantChangeType(&id.v, &id.v, 0, VT_I4);
        seen.push_back(std::to_string(id.v.lVal) + ":" + Narrow(Text(name.v)));
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"1:'; DROP TABLE wb; --", "7:new"}));
}

// The tests' role may make and own what they need in its database but holds no right over
// the server's account: no programs, no files, and no superuser password at hand.
TEST_F(PostgreSQLTest, TheTestRoleOwnsItsDatabaseButIsNoSuperuser)
{
    // CASE turns the boolean into text, so the check does not depend on how the driver delivers a
    // boolean.
    EXPECT_EQ(Single(db.Get(), u"SELECT CASE WHEN rolsuper THEN 'yes' ELSE 'no' END AS v FROM pg_roles "
                               u"WHERE rolname = current_user"),
              u"no");
    EXPECT_EQ(Single(db.Get(),
                     u"SELECT CASE WHEN pg_get_userbyid(datdba) = current_user THEN 'yes' ELSE 'no' END "
                     u"AS v FROM pg_database WHERE datname = current_database()"),
              u"yes");
    // The table exists so that a missing target cannot be why COPY fails. Being temporary it
    // belongs to this session, so another test can use the same name.
    EXPECT_EQ(Exec(db.Get(), u"CREATE TEMP TABLE o(l text)"), S_OK);
    ExpectRefusedForWantOfRights(db.Get(), u"COPY o FROM PROGRAM 'id'");
    ExpectRefusedForWantOfRights(db.Get(), u"SELECT pg_read_file('PG_VERSION')");
    ExpectRefusedForWantOfRights(db.Get(), u"ALTER SYSTEM SET log_connections = on");

    const std::string connection = KelmarTest::TreePath(KELMAR_PG_FIXTURE) + "/connection";
    EXPECT_EQ(StatOf(connection).st_mode & 0777, 0600u);
    EXPECT_EQ(StatOf(connection).st_uid, ::getuid());
    EXPECT_NE(text.find(u"UID=kelmar;"), std::u16string::npos);
    struct stat password = {};
    // Here stat has to fail, so it is called directly: StatOf would report the absent file as an
    // error.
    EXPECT_NE(::stat((KelmarTest::TreePath(KELMAR_PG_FIXTURE) + "/password").c_str(), &password), 0)
        << "no password file is left in the fixture's folder";
}

// Two fixtures side by side: the servers run under accounts of their own (the invoking
// user's when not root), so that the first's role reaches neither the second's data folder
// nor its authentication, and the second's account goes with its stop.
TEST_F(PostgreSQLTest, AFixtureIsOutOfAnotherFixturesReach)
{
    // The process id keeps test runs that go on at the same time from sharing a second fixture
    // folder.
    const std::string second =
        KelmarTest::TreePath(KELMAR_PG_FIXTURE) + "-second-" + std::to_string(::getpid());
    const std::string script = KelmarTest::TreePath(KELMAR_PG_SCRIPT);
    ASSERT_EQ(std::system((script + " start " + second + " >/dev/null").c_str()), 0);
    // PostgreSQL requires its data folder to belong to the account the server runs under, so the
    // folder's owner tells which account that is.
    const uid_t firstOwner = StatOf(KelmarTest::TreePath(KELMAR_PG_FIXTURE) + "/data").st_uid;
    const uid_t secondOwner = StatOf(second + "/data").st_uid;
    // The result points to storage that later password database calls may overwrite, so it is used
    // before the getpwuid call at the end. It is null on a system without such an account.
    const passwd* nobody = ::getpwnam("nobody");
    if (::getuid() == 0) {
        EXPECT_NE(firstOwner, secondOwner);
        EXPECT_NE(firstOwner, 0u);
        if (nobody) {
            EXPECT_NE(firstOwner, nobody->pw_uid);
        }
    } else {
        EXPECT_EQ(firstOwner, ::getuid());
    }
    EXPECT_EQ(StatOf(second + "/socket").st_mode & 0777, 0700u);

    const std::u16string hba(second.begin(), second.end());
    ExpectRefusedForWantOfRights(db.Get(), u"SELECT pg_read_file('" + hba + u"/data/pg_hba.conf') AS v");
    EXPECT_EQ(Exec(db.Get(), u"CREATE TEMP TABLE o(l text)"), S_OK);
    ExpectRefusedForWantOfRights(db.Get(), u"COPY o FROM PROGRAM 'cat " + hba + u"/data/pg_hba.conf'");

    const std::u16string own = FixtureConnectionString(second);
    const std::size_t at = own.find(u"PWD=");
    ASSERT_NE(at, std::u16string::npos);
    {
        // Cutting the string at PWD= leaves a login without a password, and the server must refuse
        // it with a text that mentions one. The full string then succeeds, so the refusal is not
        // due to a dead server. Both connections go out of scope before the fixture is stopped.
        Ptr<ADOConnection> without;
        EXPECT_TRUE(FAILED(OpenConnection(own.substr(0, at), without)));
        const auto refusal = Descriptions(without.Get());
        ASSERT_FALSE(refusal.empty());
        EXPECT_NE(refusal[0].find(u"password"), std::u16string::npos) << Narrow(refusal[0]);
        Ptr<ADOConnection> with;
        EXPECT_EQ(OpenConnection(own, with), S_OK);
    }

    ASSERT_EQ(std::system((script + " stop " + second + " >/dev/null").c_str()), 0);
    if (::getuid() == 0) {
        // The owner's id was noted while the fixture ran; a null result now means that no account
        // has that id any more.
        EXPECT_EQ(::getpwuid(secondOwner), nullptr) << "the second fixture's account is removed at its stop";
    }
}
