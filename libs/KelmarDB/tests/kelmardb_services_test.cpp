#include "kelmardb_servicetesting.h"

#include <KelmarDef_Keys.h>
#include <Tablora_FieldValues.h>

#include <kelmar/testing/Files.h>
#include <kelmar/testing/Raised.h>

#include <algorithm>

namespace KelmarDBTest {
namespace {

using KelmarDB::DBConnectionServiceBase;
using KelmarTest::AssertedCondition;
using KelmarTest::RaisedText;

// An SQLite file with the list tables, a comparison table and, unless told
// otherwise, the table of effective permissions; the session over a connection to it.
class Services : public ::testing::Test
{
protected:
    void SetUp() override { Open(true); }

    void Open(bool withPermissions)
    {
        KelmarTest::WriteFile(path, "");
        connection = Tablora::DBConnection::Create(false);
        connection->Open(SQLiteConnString(path));
        for (const char16_t* sql : kListTables)
            connection->ExecuteCommand(String(sql));
        Run(u"CREATE TABLE USERS (ID VARCHAR(38), NAME VARCHAR(64), BORN DATETIME, LOGONS BIGINT)");
        if (withPermissions) {
            Run(u"CREATE TABLE EFFECTIVE_USER_PERMISSION (DOCKEY VARCHAR(40), USERID VARCHAR(38), RIGHTS "
                u"INTEGER)");
            // The keys as the document layer writes them.
            for (const char16_t* document : {u"D-1", u"D-2"})
                for (const char16_t* user : {u"U1", u"U2"}) {
                    const auto insert = connection->CreateCommand();
                    insert->SetTemplateCommandText(u"INSERT INTO EFFECTIVE_USER_PERMISSION VALUES (?, ?, 1)");
                    insert->GetParams_()->CreateParam_(
                        u"DOCKEY", Tablora::IParameters::Value(KelmarDef::DocKey(document).GetText()));
                    insert->GetParams_()->CreateParam_(u"USERID", Tablora::IParameters::Value(String(user)));
                    insert->Execute();
                }
        }
        // The catalogue may have been read when the connection opened.
        connection->QueryDBSchema();
        session = Holdwell::AutoPtr<ServiceSession>(new ServiceSession(connection));
        session->AfterConstruction();
        statements.Attach(*connection);
    }
    void TearDown() override
    {
        session = nullptr;
        connection->Close();
    }

    void Run(const String& sql) { connection->ExecuteCommand(sql); }
    // "DOCKEY|USERID" per row, in order.
    Strings Permissions() const
    {
        Strings rows;
        const auto set = connection->OpenRecordset(
            String(u"SELECT DOCKEY, USERID FROM EFFECTIVE_USER_PERMISSION ORDER BY DOCKEY, USERID"),
            adOpenStatic, adLockReadOnly, adUseClient);
        for (; !set->GetEOF(); set->MoveNext()) {
            const Tablora::FieldsC fields(set->GetFields());
            const std::string key = Text(Tablora::GetStringValue(fields, 0));
            rows.push_back(key.substr(0, key.find(' ')) + "|" + Text(Tablora::GetStringValue(fields, 1)));
        }
        return rows;
    }

    KelmarDB::DBDatabaseService& Database() { return *session->GetDatabaseService_(); }
    KelmarDB::DBQueryService& Query() { return *session->GetQueryService_(); }
    KelmarDB::DBSecurityServiceBase& Security() { return *session->GetSecurityService_(); }

    KelmarTest::TemporaryFolder folder{"kelmardb-services"};
    std::filesystem::path path = folder.Path("kelmar.db");
    Holdwell::CoPtr<Tablora::DBConnection> connection;
    Holdwell::AutoPtr<ServiceSession> session;
    Statements statements;
};

// ---- the session base -----------------------------------------------------------------

TEST_F(Services, TheSessionMakesItsServicesWhichNeedItAndAskForItsConnectionOnEveryCall)
{
    EXPECT_EQ(session->GetDatabaseService().Get(),
              static_cast<KelmarDoc::DatabaseService*>(session->GetDatabaseService_().Get()));
    EXPECT_EQ(session->GetQueryService().Get(),
              static_cast<KelmarDoc::QueryService*>(session->GetQueryService_().Get()));
    const ServiceSession& constant = *session;
    EXPECT_FALSE(constant.GetDatabaseService_().IsNull());
    EXPECT_FALSE(constant.GetQueryService_().IsNull());
    EXPECT_FALSE(constant.GetSecurityService_().IsNull());
    EXPECT_EQ(Security().GetSession().Get(), static_cast<KelmarDoc::Session*>(session.Get()));

    // Each call asks the connection service again: a new connection is used at once.
    EXPECT_TRUE(Database().TableExists(u"kdb_plain"));
    KelmarTest::WriteFile(folder.Path("other.db"), "");
    const auto second = Tablora::DBConnection::Create(false);
    second->Open(SQLiteConnString(folder.Path("other.db")));
    session->held->connection = second;
    EXPECT_FALSE(Database().TableExists(u"kdb_plain"));
    vosk::ArrayT<String> values;
    EXPECT_EQ(RaisedText([&] { Query().SelectColumnValues(u"kdb_plain", u"CODE", {}, values, false); }),
              "Table 'kdb_plain' does not exist");
    session->held->connection = connection;
    second->Close();

    for (const auto& make : std::vector<std::function<void()>>{[] { KelmarDB::DBDatabaseService(nullptr); },
                                                               [] { KelmarDB::DBQueryService(nullptr); },
                                                               [] { KelmarDB::DBSecurityService(nullptr); }})
        EXPECT_EQ(AssertedCondition(RaisedText(make)), "m_pSession != NULL");
}

// A connection service of the document layer alone, which no SQL session can use.
class PlainConnection : public virtual Loomer::MTRefObject, public KelmarDoc::ConnectionService
{
public:
    PlainConnection() : Loomer::MTRefObject(false) {}
    void CheckIsLoggedOn() const override {}
    void EnableLogging(bool) override {}
    KelmarDoc::ConnectionDef GetConnDef() const override { return {}; }
    bool GetLoggingEnabled() const override { return false; }
    bool IsLoggedOn() const override { return false; }
    void Logoff() override {}
    void Logon(const KelmarDoc::ConnectionDef&) override {}
    void SetConnDef(const KelmarDoc::ConnectionDef&) override {}
};

class OtherHeldConnection : public HeldConnection
{
public:
    OtherHeldConnection(KelmarDB::DBSessionBase* session, Holdwell::CoPtr<Tablora::IConnection> held)
        : Loomer::MTRefObject(false), HeldConnection(session, std::move(held))
    {}
};

// A session whose connection service is whichever the test gave it last.
class SwitchedSession : public ServiceSession
{
public:
    using ServiceSession::ServiceSession;
    ~SwitchedSession() override { answer = nullptr; }
    Holdwell::AutoPtr<KelmarDoc::ConnectionService> GetConnectionService() const override { return answer; }

    Holdwell::AutoPtr<KelmarDoc::ConnectionService> answer;
};

TEST_F(Services, TheTypedConnectionServiceIsTheOneTheSessionHasNow)
{
    const Holdwell::AutoPtr<SwitchedSession> switched(new SwitchedSession(connection));
    const Holdwell::AutoPtr<HeldConnection> first(new HeldConnection(switched.Get(), connection));
    const Holdwell::AutoPtr<HeldConnection> second(new HeldConnection(switched.Get(), connection));
    const Holdwell::AutoPtr<HeldConnection> other(new OtherHeldConnection(switched.Get(), connection));
    // A replacement of the same class, one of another class, and the first again.
    for (const Holdwell::AutoPtr<HeldConnection>* service : {&first, &second, &other, &first, &first}) {
        switched->answer = *service;
        EXPECT_EQ(switched->GetConnectionService_().Get(),
                  static_cast<DBConnectionServiceBase*>(service->Get()));
    }
    switched->answer = nullptr;
    EXPECT_TRUE(switched->GetConnectionService_().IsNull());
    // A service of no SQL class is refused, also right after an SQL one was accepted.
    switched->answer = Holdwell::AutoPtr<KelmarDoc::ConnectionService>(new PlainConnection);
    EXPECT_EQ(
        RaisedText([&] { switched->GetConnectionService_(); }),
        "Invalid typecast from Holdwell::AutoPtr<KelmarDoc::ConnectionService> to "
        "Holdwell::AutoPtr<KelmarDB::DBConnectionServiceBase>\r\n\r\nFILE: Holdwell_AutoPtr\r\nLINE: 1023");
    switched->answer = second;
    EXPECT_EQ(switched->GetConnectionService_().Get(), static_cast<DBConnectionServiceBase*>(second.Get()));
}

// ---- the database service ---------------------------------------------------------------

TEST_F(Services, CompareColValuesOrdersByTheColumnsType)
{
    const struct
    {
        const char16_t* column;
        const char16_t* value1;
        const char16_t* value2;
        bool prefix;
        int sign; // 2: any but 0
    } cases[] = {
        {u"NAME", u"abc", u"ABC", false, 2}, // case counts
        {u"NAME", u"abc", u"abc", false, 0},
        {u"NAME", u"ABCDEF", u"ABC", true, 0},
        {u"NAME", u"AB", u"ABC", true, -1},
        {u"NAME", u"ABCDEF", u"ABC", false, 1},
        {u"NAME", u"AB", u"ABC", false, -1},
        {u"ID", u"10", u"9", false, -1}, // text order on a text column
        {u"RANK", u"10", u"9", false, 1},
        {u"RANK", u"x", u"5", false, -1},
        {u"RANK", u"5", u"x", false, 1},
        {u"RANK", u"x", u"y", false, 0},
        {u"RANK", u"12abc", u"12", false, 0},
        {u"RANK", u"-3", u"2", false, -1},
        // Beyond 32 bits: read as 32-bit numbers these would wrap.
        {u"LOGONS", u"5000000000", u"4000000000", false, 1},
        {u"LOGONS", u"4294967296", u"1", false, 1},
        {u"LOGONS", u"3000000000", u"2000000000", false, 1},
        {u"BORN", u"2020-01-01", u"2020-01-01", false, -1},
        {u"BORN", u"x", u"y", true, -1},
    };
    for (const auto& c : cases) {
        const String table =
            String(c.column) == u"RANK" || String(c.column) == u"NAME" ? u"kdb_colours" : u"USERS";
        const int result = Database().CompareColValues(table, c.column, c.value1, c.value2, c.prefix);
        if (c.sign == 2)
            EXPECT_NE(result, 0) << Text(c.value1) << " " << Text(c.value2);
        else
            EXPECT_EQ((result > 0) - (result < 0), c.sign)
                << Text(c.column) << " " << Text(c.value1) << " " << Text(c.value2) << " " << c.prefix;
    }
    EXPECT_EQ(
        RaisedText([&] { Database().CompareColValues(u"T", u"X", u"1", u"2", false); }),
        "DBDatabaseService::CompareColValues - Could not compare column values since table 'T' does not "
        "exist in database");
    EXPECT_EQ(
        RaisedText([&] { Database().CompareColValues(u"USERS", u"X", u"1", u"2", false); }),
        "DBDatabaseService::CompareColValues - Could not compare column values since table 'USERS' does "
        "not contain column 'X'");
}

TEST_F(Services, TheDatabaseServiceAnswersFromTheCatalogue)
{
    EXPECT_TRUE(Database().TableExists(u"users"));
    EXPECT_FALSE(Database().TableExists(u"T"));
    EXPECT_TRUE(Database().ColumnExists(u"USERS", u"name"));
    EXPECT_FALSE(Database().ColumnExists(u"USERS", u"X"));
    EXPECT_FALSE(Database().ColumnExists(u"T", u"NAME"));
    EXPECT_EQ(Database().GetColumnSize(u"USERS", u"NAME"), 64);
    EXPECT_EQ(Database().GetColumnSize(u"USERS", u"X"), -1);
    EXPECT_EQ(Database().GetColumnSize(u"T", u"NAME"), -1);

    vosk::ArrayT<String> columns;
    EXPECT_TRUE(Database().AllColumnsExist(u"USERS", columns));
    EXPECT_FALSE(Database().AllColumnsExist(u"T", columns));
    columns.Add(u"ID");
    columns.Add(u"BORN");
    EXPECT_TRUE(Database().AllColumnsExist(u"USERS", columns));
    columns.Add(u"X");
    EXPECT_FALSE(Database().AllColumnsExist(u"USERS", columns));
}

// ---- the query service: list sources --------------------------------------------------

TEST_F(Services, ListSourcesOnSQLite)
{
    CheckListSources(Query());
}

TEST_F(Services, ListSourcesWriteNamesQuotedAndRunNothingWithoutATableAndColumn)
{
    statements.Take();
    FieldValues(Query(), OneColumn(u"kdb_colours.NAME", u"RANK < 4", u"RANK", false));
    FieldValues(Query(), Keyed(u"kdb_people", u"ID", u"MY COL", u"", u"CODE", false));
    EXPECT_EQ(
        statements.Take(),
        (Strings{"SELECT \"NAME\", \"IS_DEFAULT\" FROM \"kdb_colours\" WHERE \"NAME\"<>' ' AND (RANK < 4) "
                 "ORDER BY \"RANK\"",
                 "SELECT \"ID\", \"IS_DEFAULT\", \"MY COL\" FROM \"kdb_people\" WHERE \"ID\"<> ' ' ORDER BY "
                 "\"CODE\""}));

    for (const char16_t* source : {u"NAME", u".NAME", u"kdb_colours.", u""})
        EXPECT_EQ(FieldValues(Query(), OneColumn(source)), (ListResult{true, {}, {}, {}})) << Text(source);
    EXPECT_TRUE(statements.Take().empty());

    // No SQL list source: an enumeration, none at all, no source in that language.
    const auto enumeration = KelmarDef::CreateEnumListSource(7, false);
    enumeration->AddValue(u"red");
    for (const auto& field : {FieldWith(Holdwell::CoPtr<IUnknown>(enumeration)),
                              FieldWith(Holdwell::CoPtr<IUnknown>(KelmarDef::CreateNoneListSource(7, false))),
                              KelmarDef::FieldDef::PtrC(KelmarDef::FieldDef::Create(false))})
        EXPECT_EQ(FieldValues(Query(), field), ListResult{});
}

TEST_F(Services, LookupsOnSQLite)
{
    CheckLookups(Query());
    vosk::ArrayT<String> values, columns;
    EXPECT_FALSE(
        Query().GetLookupArray(u"P1", Keyed(u"kdb_people", u"ID", u"NOPE;GONE"), 7, values, columns, {}));
    EXPECT_FALSE(Query().GetLookupArray(u"red", OneColumn(u"kdb_colours.NAME"), 7, values, columns, {}));
    EXPECT_EQ(AssertedCondition(RaisedText([&] {
                  Query().GetLookupArray(u"P1", KelmarDef::FieldDef::PtrC(), 7, values, columns, {});
              })),
              "!pFieldDef.IsEmpty()");
}

// ---- the query service: selects ------------------------------------------------------------

TEST_F(Services, SelectsReadValuesAsStrings)
{
    const auto sql = [](const char16_t* text) {
        return Holdwell::CoPtrC<Askwell::IQuery>(Askwell::SQLQuery::Create(text));
    };
    String text;
    int number = 0;
    Query().SelectValue(sql(u"SELECT IS_DEFAULT, RANK FROM {kdb_colours} WHERE NAME = 'green'"), text,
                        u"none");
    EXPECT_EQ(Text(text), "none");
    Query().SelectValue(sql(u"SELECT IS_DEFAULT FROM {kdb_colours} WHERE NAME = 'green'"), number, -5);
    EXPECT_EQ(number, -5);
    Query().SelectValue(sql(u"SELECT RANK FROM {kdb_colours} WHERE NAME = 'nothing'"), number, -5);
    EXPECT_EQ(number, -5);
    Query().SelectValue(
        Filter(u"SELECT RANK, NAME FROM {kdb_colours} WHERE NAME = ? ORDER BY RANK", u"String", u"blue"),
        number, -5);
    EXPECT_EQ(number, 4);
    Query().SelectValue(sql(u"SELECT NAME FROM {kdb_colours} ORDER BY RANK DESC"), text, u"none");
    EXPECT_EQ(Text(text), "blue");

    vosk::Array2T<String> rows(1, 1);
    vosk::ArrayT<String> names;
    names.Add(u"stale");
    Query().SelectSQL(sql(u"SELECT NAME, RANK FROM {kdb_colours} WHERE RANK > 9"), rows, names);
    EXPECT_EQ(rows.GetRowCount(), 0);
    EXPECT_TRUE(names.IsEmpty());
    Query().SelectSQL(
        sql(u"SELECT NAME, RANK AS \"THE RANK\" FROM {kdb_colours} WHERE RANK < 3 ORDER BY RANK"), rows,
        names);
    EXPECT_EQ(Texts(names), (Strings{"NAME", "THE RANK"}));
    ASSERT_EQ(rows.GetColCount(), 2);
    ASSERT_EQ(rows.GetRowCount(), 2);
    EXPECT_EQ(Text(rows.GetAt(0, 0)) + Text(rows.GetAt(1, 0)) + Text(rows.GetAt(0, 1)) +
                  Text(rows.GetAt(1, 1)),
              "green1red2");

    vosk::ArrayT<String> values;
    Query().SelectColumnValues(sql(u"SELECT CODE, CODE AS SECOND FROM {kdb_plain} ORDER BY CODE"), values);
    EXPECT_EQ(Texts(values), (Strings{"a", "b"}));
    CheckDistinctColumnValues(Query());
    values.Add(u"stale");
    Query().SelectColumnValues(u"kdb_plain", u"CODE", {}, values, false);
    EXPECT_EQ(values.Count(), 2);
    EXPECT_EQ(RaisedText([&] { Query().SelectColumnValues(u"T", u"C", {}, values, false); }),
              "Table 'T' does not exist");
    EXPECT_TRUE(values.IsEmpty());
    EXPECT_EQ(RaisedText([&] { Query().SelectColumnValues(u"kdb_plain", u"C", {}, values, false); }),
              "Table 'kdb_plain' does not contain column 'C'");
}

// The bounded form reads at most the rows asked for, tells whether there were more,
// and names the columns also of a result without rows.
TEST_F(Services, SelectSqlWithABoundStopsReadingAtIt)
{
    const Holdwell::CoPtrC<Askwell::IQuery> ranked(
        Askwell::SQLQuery::Create(u"SELECT NAME, RANK FROM {kdb_colours} WHERE RANK < 5 ORDER BY RANK"));
    const struct
    {
        int bound;
        bool more;
        int rows;
    } cases[] = {{1, true, 1}, {3, true, 3}, {4, false, 4}, {5, false, 4}, {0, false, 4}, {-1, false, 4}};
    for (const auto& c : cases) {
        vosk::Array2T<String> rows;
        vosk::ArrayT<String> names;
        EXPECT_EQ(Query().SelectSQL(ranked, rows, names, c.bound), c.more) << c.bound;
        EXPECT_EQ(rows.GetRowCount(), c.rows) << c.bound;
        EXPECT_EQ(Texts(names), (Strings{"NAME", "RANK"})) << c.bound;
    }
    vosk::Array2T<String> rows;
    vosk::ArrayT<String> names;
    EXPECT_FALSE(Query().SelectSQL(Holdwell::CoPtrC<Askwell::IQuery>(Askwell::SQLQuery::Create(
                                       u"SELECT NAME, RANK FROM {kdb_colours} WHERE RANK > 9")),
                                   rows, names, 5));
    EXPECT_EQ(rows.GetRowCount(), 0);
    EXPECT_EQ(Texts(names), (Strings{"NAME", "RANK"}));
}

// ---- the security service ------------------------------------------------------------------

TEST_F(Services, EffectivePermissionsAreRemovedByDocumentByUserOrBoth)
{
    const KelmarDef::DocKey d1(u"D-1");
    const KelmarDef::DocKey d2(u"D-2");
    EXPECT_EQ(Text(Security().ResolveUserID(KelmarUser::UserID(u"U1")).Get()), "U1");
    EXPECT_EQ(AssertedCondition(RaisedText([&] { Security().ResolveUserID(KelmarUser::UserID()); })),
              "!userID.IsEmpty()");
    EXPECT_EQ(AssertedCondition(RaisedText([&] {
                  Security().RemoveEffectiveUserDocumentPermission(KelmarDef::DocKey(),
                                                                   KelmarUser::UserID(u"U1"));
              })),
              "!key.IsEmpty()");

    // The statements but the test's own look at the rows.
    const auto deletes = [&] {
        Strings run;
        for (const std::string& statement : statements.Take())
            if (statement.rfind("SELECT", 0) != 0)
                run.push_back(statement);
        return run;
    };
    const Strings all{"D-1|U1", "D-1|U2", "D-2|U1", "D-2|U2"};
    Security().DiscardCache();
    Security().InvalidateCachedSecurityInfo(d1);
    EXPECT_EQ(Permissions(), all);
    EXPECT_TRUE(deletes().empty());

    Security().RemoveEffectiveUserDocumentPermission(d1, KelmarUser::UserID(u"U1"));
    EXPECT_EQ(Permissions(), (Strings{"D-1|U2", "D-2|U1", "D-2|U2"}));
    Security().RemoveEffectiveUserDocumentPermission(KelmarUser::UserID(u"U2"));
    EXPECT_EQ(Permissions(), (Strings{"D-2|U1"}));
    Security().RemoveEffectiveUserDocumentPermission(d1); // no row left: nothing to do
    Security().RemoveEffectiveUserDocumentPermission(d2);
    EXPECT_TRUE(Permissions().empty());
    EXPECT_EQ(deletes(), (Strings{"DELETE FROM \"EFFECTIVE_USER_PERMISSION\" WHERE DOCKEY=? AND USERID=?",
                                  "DELETE FROM \"EFFECTIVE_USER_PERMISSION\" WHERE USERID=?",
                                  "DELETE FROM \"EFFECTIVE_USER_PERMISSION\" WHERE DOCKEY=?",
                                  "DELETE FROM \"EFFECTIVE_USER_PERMISSION\" WHERE DOCKEY=?"}));
}

TEST_F(Services, WithoutThePermissionTableTheRemovalsRunNothing)
{
    TearDown();
    Open(false);
    Security().RemoveEffectiveUserDocumentPermission(KelmarDef::DocKey(u"D-1"));
    Security().RemoveEffectiveUserDocumentPermission(KelmarDef::DocKey(u"D-1"), KelmarUser::UserID(u"U1"));
    Security().RemoveEffectiveUserDocumentPermission(KelmarUser::UserID(u"U1"));
    EXPECT_TRUE(statements.Take().empty());
}

} // namespace
} // namespace KelmarDBTest
