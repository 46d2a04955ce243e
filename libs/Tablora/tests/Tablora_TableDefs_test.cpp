// The catalogue of a connection on SQLite, and the dialects' answers, the others'
// through the scripted provider.
#include "Tablora_TestConnection.h"

#include <Tablora_Dialects.h>

#include <kelmar/testing/Raised.h>
#include <kelmar/testing/ScriptedDatabase.h>

using namespace TabloraTest;
using KelmarTest::OwnedVariant;
using Tablora::String;

namespace {

// The Oracle catalogue reads the dictionary when it opens: an owner without tables.
void AnswerNoOracleTables(KelmarTest::ScriptedDatabase& db)
{
    ScriptedAnswer tables;
    tables.AddColumn(u"TABLE_NAME", adVarWChar, 30);
    db.Answer(u"FROM ALL_TABLES", tables);
}

// Gives back a connection that is already open; the provider and the data source named in the text
// decide which dialect its catalogue speaks.
Holdwell::CoPtr<Tablora::DBConnection> Open(const char16_t* text)
{
    Holdwell::CoPtr<Tablora::DBConnection> connection = Tablora::DBConnection::Create(true);
    connection->Open(String(text));
    return connection;
}

// The iterator reads the array through its address, so the array must outlive the call it is
// passed to. The non-const reference keeps a temporary array from being passed. The tests below
// build a fresh iterator for each check, even over the same array.
vosk::IteratorT_<String> Names(vosk::ArrayT<String>& names)
{
    return vosk::IteratorT_<String>(vosk::ArrayIteratorT<String>(&names));
}

// SQLite gives each :memory: connection a private database that ends with it, so tables made by
// one test are not seen by another.
class Catalogue : public ::testing::Test
{
protected:
    void SetUp() override
    {
        connection = Open(u"Provider=SQLite;Data Source=:memory:;User ID=kim");
        // Made before a test first asks for the catalogue, so USERS is known without an
        // Invalidate. The three columns differ in what the tests ask about: a required integer, a
        // string with a size and a text without one.
        Run(u"CREATE TABLE USERS (ID INTEGER NOT NULL, NAME VARCHAR(40), NOTE TEXT)");
    }
    void Run(const char16_t* sql) { connection->ExecuteCommand(String(sql)); }
    Holdwell::CoPtr<Tablora::ITableDefs> Defs() { return connection->GetTableDefs(); }

    Holdwell::CoPtr<Tablora::DBConnection> connection;
};

} // namespace

TEST_F(Catalogue, KnowsTablesAndColumnsIgnoringCase)
{
    const auto defs = Defs();
    EXPECT_TRUE(defs->TableExists(u"users"));
    EXPECT_FALSE(defs->TableExists(u"ORDERS"));
    // A column without a declared length has size 0, which must stay distinct from -1, the answer
    // for a missing column or table.
    EXPECT_EQ(defs->GetColumnSize(u"Users", u"id"), 0);
    EXPECT_EQ(defs->GetColumnSize(u"USERS", u"name"), 40);
    EXPECT_EQ(defs->GetColumnSize(u"USERS", u"X"), -1);
    EXPECT_EQ(defs->GetColumnSize(u"ORDERS", u"ID"), -1);

    const auto id = defs->GetColumnDef(u"USERS", u"Id");
    EXPECT_TRUE(id->IsInteger());
    EXPECT_FALSE(id->IsString());
    EXPECT_TRUE(id->GetRequired());
    const auto name = defs->GetColumnDef(u"USERS", u"NAME");
    EXPECT_TRUE(name->IsString());
    EXPECT_FALSE(name->GetRequired());

    // With no names to check, the answer rests on the table alone: true for USERS, false for
    // ORDERS. An empty list therefore does not hide a missing table.
    vosk::ArrayT<String> none;
    EXPECT_TRUE(defs->AllColumnsExist(u"USERS", Names(none)));
    EXPECT_FALSE(defs->AllColumnsExist(u"ORDERS", Names(none)));
    vosk::ArrayT<String> some;
    some.Add(u"note");
    some.Add(u"ID");
    EXPECT_TRUE(defs->AllColumnsExist(u"USERS", Names(some)));
    // One unknown name among known ones is enough to turn the answer; the array still holds "note"
    // and "ID", which passed just before.
    some.Add(u"X");
    EXPECT_FALSE(defs->AllColumnsExist(u"USERS", Names(some)));

    vosk::ArrayT<Holdwell::CoPtrC<Tablora::IColumnDef>> columns;
    defs->GetTableDef(u"USERS")->GetColumnDefs(vosk::InserterT_<const Holdwell::CoPtrC<Tablora::IColumnDef>&>(
        vosk::ArrayInserterT<Holdwell::CoPtrC<Tablora::IColumnDef>>(&columns)));
    // An assertion that stops the test, since the next line reads the third element. That element
    // being NOTE shows that the columns come in the order of their declaration.
    ASSERT_EQ(columns.Count(), 3);
    EXPECT_EQ(Narrow(columns[2]->GetName()), "NOTE");
}

// A table is found by its name raised, in any spelling, among names whose units
// sort between the capitals and the small letters ("_") or beyond ASCII.
TEST_F(Catalogue, FindsATableByItsRaisedName)
{
    // These names test the order of a search. "_" is 0x5F, after "S" (0x53) but before "s" (0x73),
    // so raised names put ORDERS before ORDER_ROWS while lowered names put it after. Sorting by
    // one case and searching by the other would miss tables that exist.
    Run(u"CREATE TABLE ORDER_ROWS (ID INTEGER)");
    Run(u"CREATE TABLE Orders (ID INTEGER)");
    Run(u"CREATE TABLE ORDERSX (ID INTEGER)");
    // The first letter is A with a diaeresis. Raising its small form must give this capital, and
    // must not drop the mark: "ARGER" is expected to find nothing.
    Run(u"CREATE TABLE \u00c4rger (ID INTEGER)");
    Run(u"CREATE TABLE Z_1 (ID INTEGER)");
    const auto defs = Defs();
    // Makes the lookups below read the tables just created, whether or not the catalogue was read
    // earlier.
    defs->Invalidate();
    const struct
    {
        // The near misses matter as much as the hits: "ORDER" and "order_row" are beginnings of
        // existing names, "orders_" and "USERS_" go one unit beyond, and the empty name must match
        // nothing.
        const char16_t* name;
        const char16_t* found; // nullptr: none
    } cases[] = {
        {u"order_rows", u"ORDER_ROWS"}, {u"Order_Rows", u"ORDER_ROWS"}, {u"ORDERS", u"Orders"},
        {u"orders", u"Orders"},         {u"ordersX", u"ORDERSX"},       {u"orders_", nullptr},
        {u"ORDER", nullptr},            {u"order_row", nullptr},        {u"\u00e4RGER", u"\u00c4rger"},
        {u"ARGER", nullptr},            {u"z_1", u"Z_1"},               {u"z_2", nullptr},
        {u"", nullptr},                 {u"users", u"USERS"},           {u"USERS_", nullptr},
    };
    // Twice: the second time the latest names found answer first.
    for (int round = 0; round < 2; ++round) {
        for (const auto& c : cases) {
            Holdwell::CoPtrC<Tablora::ITableDef> table;
            const bool found = defs->FindTableDef(c.name, table);
            EXPECT_EQ(found, c.found != nullptr) << Narrow(String(c.name));
            // Both ways of asking must agree, and this one comes right after a lookup of the same
            // name, so it also covers a repeated question.
            EXPECT_EQ(defs->TableExists(c.name), c.found != nullptr) << Narrow(String(c.name));
            if (found && c.found) {
                // The name answered is the one the table was created with, not the one asked for
                // or the raised one: "ORDERS" and "orders" both give "Orders".
                EXPECT_EQ(table->GetName(), String(c.found)) << Narrow(String(c.name));
            }
        }
    }
    // A table found lately and dropped is gone once the catalogue is read again.
    EXPECT_TRUE(defs->TableExists(u"orders"));
    Run(u"DROP TABLE Orders");
    // The table was dropped by plain SQL, so the catalogue has to be told. Invalidate must forget
    // the names found lately as well as the list of tables, or "orders" would still be answered.
    defs->Invalidate();
    EXPECT_FALSE(defs->TableExists(u"orders"));
    EXPECT_TRUE(defs->TableExists(u"order_rows"));
}

// A column is found by its name raised, in any spelling of ASCII letters and of
// letters beyond ASCII alike; of two columns of one raised name the first answers.
TEST(TableDef, FindsAColumnByItsRaisedName)
{
    // The table is filled by hand, without a connection, so that two columns can share one raised
    // name, which SQLite would refuse in a CREATE TABLE.
    const Holdwell::CoPtr<Tablora::TableDefImpl> table(
        new Holdwell::UnknownImplT<Tablora::TableDefImpl>(u"T", true));
    table->AddColumnDef(u"ID", true, 0, adInteger);
    // The sizes run from 40 to 44 so that the size tells which column answered. "name" (40) and
    // "NAME" (43) are one raised name: asking for "NAME" must give 40, the column added first,
    // although the later one is spelled exactly so.
    table->AddColumnDef(u"name", false, 40, adVarWChar);
    table->AddColumnDef(u"Stra\u00dfe", false, 41, adVarWChar);
    table->AddColumnDef(u"\u00c4rger", false, 42, adVarWChar);
    table->AddColumnDef(u"NAME", false, 43, adVarWChar);
    table->AddColumnDef(u"NAME_2", false, 44, adVarWChar);
    const struct
    {
        // "N@ME" guards against a loose comparison of letters: "@" (0x40) is the unit just before
        // "A" (0x41) and must not pass for it.
        const char16_t* name;
        int size; // -1: not found
    } cases[] = {
        {u"ID", 0},           {u"id", 0},          {u"iD", 0},      {u"Name", 40},   {u"NAME", 40},
        {u"nam", -1},         {u"names", -1},      {u"NAME_2", 44}, {u"name_2", 44}, {u"STRA\u00dfE", 41},
        {u"stra\u00dfe", 41}, {u"\u00e4RGER", 42}, {u"ARGER", -1},  {u"", -1},       {u"N@ME", -1},
    };
    for (const auto& c : cases) {
        Holdwell::CoPtrC<Tablora::IColumnDef> column;
        const bool found = table->FindColumnDef(c.name, column);
        EXPECT_EQ(found, c.size >= 0) << Narrow(String(c.name));
        EXPECT_EQ(table->ColumnExists(c.name), c.size >= 0) << Narrow(String(c.name));
        if (found) {
            // Read when the column was found, as otherwise there is no object behind the pointer.
            EXPECT_EQ(column->GetSize(), c.size) << Narrow(String(c.name));
        }
    }
}

TEST_F(Catalogue, MissingTablesAndColumnsRaiseTheirMessages)
{
    const auto defs = Defs();
    vosk::ArrayT<String> columns;
    // NAME exists and X does not, so the message of CheckAllColumnsExist must name the missing
    // column, not simply the first of the list.
    columns.Add(u"NAME");
    columns.Add(u"X");
    const struct
    {
        // Each call is kept in a function and run later by RaisedText, which gives the text of
        // what it raised. The lambdas hold references to the locals above, so they must run within
        // this test. For a missing table the message speaks of the table, even when a column was
        // asked for.
        std::function<void()> raise;
        const char* message;
    } cases[] = {
        {[&] { defs->GetTableDef(u"ORDERS"); }, "Table 'ORDERS' does not exist"},
        {[&] { defs->CheckColumnExists(u"ORDERS", u"ID"); }, "Table 'ORDERS' does not exist"},
        {[&] { defs->CheckColumnExists(u"USERS", u"X"); }, "Table 'USERS' does not support column 'X'"},
        {[&] { defs->GetColumnDef(u"USERS", u"X"); }, "Table 'USERS' does not support column 'X'"},
        {[&] { defs->CheckAllColumnsExist(u"USERS", Names(columns)); },
         "Table 'USERS' does not support column 'X'"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(KelmarTest::RaisedText(c.raise), c.message);
}

TEST_F(Catalogue, FindsALaterTableOnlyAfterInvalidate)
{
    const auto defs = Defs();
    // This lookup makes sure that the catalogue has been read before ORDERS is created. Without it
    // the first read could come afterwards and find the new table, and the expectation below would
    // fail.
    ASSERT_TRUE(defs->TableExists(u"USERS"));
    Run(u"CREATE TABLE ORDERS (ID INTEGER)");
    EXPECT_FALSE(defs->TableExists(u"ORDERS"));
    defs->Invalidate();
    EXPECT_TRUE(defs->TableExists(u"orders"));
}

TEST_F(Catalogue, NamesTheUserAndValidatesTheConnection)
{
    const auto defs = Defs();
    // SQLite has no users of its own, so the name comes from the User ID of the connection string.
    // An Initial Catalog, where one is given, takes its place as the schema name.
    EXPECT_EQ(Narrow(defs->GetDefaultDBSchemaName()), "kim");
    EXPECT_EQ(Narrow(connection->GetDBSchemaName()), "kim");
    EXPECT_EQ(Narrow(connection->SelectCurrentUserName()), "kim");
    EXPECT_EQ(Narrow(Open(u"Provider=SQLite;Data Source=:memory:;User ID=kim;Initial Catalog=main")
                         ->GetTableDefs()
                         ->GetDefaultDBSchemaName()),
              "main");
    EXPECT_TRUE(connection->IsValid());
    // A closed connection answers false when asked whether it is valid; it does not raise.
    connection->Close();
    EXPECT_FALSE(connection->IsValid());
}

namespace {

// Which question a row of the table below puts: the first three go to the catalogue, Prepared goes
// to the connection with a whole statement.
enum class Ask
{
    Table,
    Function,
    Quoted,
    Prepared,
};

// One question to one dialect. The connection string picks the dialect, and an empty schema leaves
// the connection's default in place.
struct DialectCase
{
    const char16_t* connection;
    const char16_t* schema;
    Ask ask;
    const char16_t* given;
    const char* expected;
};

} // namespace

TEST(Dialects, WriteNamesTheirOwnWay)
{
    KelmarTest::ScriptedDatabase db;
    // Has to be scripted before the first Oracle connection opens, since its catalogue reads the
    // dictionary at that moment.
    AnswerNoOracleTables(db);
    constexpr const char16_t* kOracle = u"Provider=Scripted;Data Source=Oracle";
    constexpr const char16_t* kMSSQL = u"Provider=Scripted;Data Source=SQLOLEDB";
    constexpr const char16_t* kAccess = u"Provider=Scripted;Data Source=archive.mdb";
    constexpr const char16_t* kPostgreSQL = u"Provider=Scripted;Driver={PostgreSQL Unicode}";
    constexpr const char16_t* kSQLite = u"Provider=SQLite;Data Source=:memory:";
    // Holds the same quoted name twice, once as a name and once inside a string literal. The first
    // must be rewritten to the dialect's quotes, [My Col] on SQL Server for instance, and the
    // second must stay as it is, because it is data.
    constexpr const char16_t* kTemplate = u"SELECT \"My Col\" FROM T WHERE A = '\"My Col\"'";
    // A closing quote inside a name is doubled, so that the name cannot end early: Access turns
    // A]B into [A]]B], SQLite turns A"B into "A""B". A table name that comes in brackets counts as
    // quoted already and is not wrapped again. Oracle raises names and PostgreSQL lowers them,
    // within quotes too.
    const DialectCase cases[] = {
        {kOracle, u"ARCHIVE", Ask::Table, u"USERS", "\"ARCHIVE\".\"USERS\""},
        {kOracle, u"ARCHIVE", Ask::Table, u"users", "\"ARCHIVE\".\"USERS\""},
        {kOracle, u"", Ask::Function, u"SUBSTR", "SUBSTR"},
        {kOracle, u"", Ask::Prepared, kTemplate, "SELECT \"MY COL\" FROM T WHERE A = '\"My Col\"'"},
        {kMSSQL, u"ARCHIVE", Ask::Table, u"USERS", "[ARCHIVE].[dbo].[USERS]"},
        {kMSSQL, u"ARCHIVE", Ask::Table, u"[MY TABLE]", "[ARCHIVE].[dbo].[MY TABLE]"},
        {kMSSQL, u"", Ask::Function, u"SUBSTR", "SUBSTRING"},
        {kMSSQL, u"", Ask::Function, u"UPPER", "UPPER"},
        {kMSSQL, u"", Ask::Prepared, kTemplate, "SELECT [My Col] FROM T WHERE A = '\"My Col\"'"},
        {kAccess, u"", Ask::Function, u"upper", "UCASE"},
        {kAccess, u"", Ask::Function, u"SUBSTR", "MID"},
        {kAccess, u"", Ask::Function, u"LEFT", "LEFT"},
        {kAccess, u"", Ask::Table, u"[MY TABLE]", "[MY TABLE]"},
        {kAccess, u"", Ask::Table, u"A]B", "[A]]B]"},
        {kAccess, u"", Ask::Quoted, u"x] FROM y --", "[x]] FROM y --]"},
        {kAccess, u"", Ask::Prepared, kTemplate, "SELECT [My Col] FROM T WHERE A = '\"My Col\"'"},
        {kSQLite, u"", Ask::Table, u"USERS", "\"USERS\""},
        {kSQLite, u"", Ask::Table, u"[MY TABLE]", "\"MY TABLE\""},
        {kSQLite, u"", Ask::Table, u"A\"B", "\"A\"\"B\""},
        {kSQLite, u"", Ask::Function, u"UPPER", "UPPER"},
        {kSQLite, u"", Ask::Prepared, kTemplate, "SELECT \"My Col\" FROM T WHERE A = '\"My Col\"'"},
        {kPostgreSQL, u"", Ask::Table, u"USERS", "\"public\".\"users\""},
        {kPostgreSQL, u"", Ask::Function, u"SUBSTR", "SUBSTR"},
        {kPostgreSQL, u"", Ask::Prepared, kTemplate, "SELECT \"my col\" FROM T WHERE A = '\"My Col\"'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Narrow(String(c.connection)) + " / " + Narrow(String(c.given)));
        // A new connection for each row, so that a schema set for one row does not reach the next.
        const auto connection = Open(c.connection);
        // Rows without a schema test the default instead, such as "public" for PostgreSQL.
        if (*c.schema)
            connection->SetDBSchemaName(c.schema);
        const auto defs = connection->GetTableDefs();
        String answer;
        switch (c.ask) {
        case Ask::Table:
            answer = defs->FormatTableName(c.given);
            break;
        case Ask::Function:
            answer = defs->FormatFunctionName(c.given);
            break;
        case Ask::Quoted:
            answer = defs->FormatQuotedName(c.given);
            break;
        case Ask::Prepared:
            // Runs nothing: the statement is rewritten and compared as text, so table T need not
            // exist.
            answer = connection->PrepareCommandText(String(c.given));
            break;
        }
        EXPECT_EQ(Narrow(answer), c.expected);
    }
}

TEST(Dialects, DefaultOwnerAndSchemaNames)
{
    KelmarTest::ScriptedDatabase db;
    AnswerNoOracleTables(db);
    // Without an Initial Catalog the schema falls back to the user, except on PostgreSQL, where
    // "public" is expected. Oracle raises both names, so kim and arc give KIM and ARC. On SQL
    // Server the owner is dbo whoever logs in.
    const struct
    {
        const char16_t* connection;
        const char* owner;
        const char* schema;
    } cases[] = {
        {u"Provider=Scripted;Data Source=Oracle;User ID=kim", "KIM", "KIM"},
        {u"Provider=Scripted;Data Source=Oracle;User ID=kim;Initial Catalog=arc", "KIM", "ARC"},
        {u"Provider=Scripted;Data Source=SQLOLEDB;User ID=kim;Initial Catalog=arc", "dbo", "arc"},
        {u"Provider=Scripted;Data Source=archive.mdb;User ID=kim", "kim", "kim"},
        {u"Provider=Scripted;Driver={PostgreSQL Unicode};UID=kim", "kim", "public"},
    };
    for (const auto& c : cases) {
        const auto connection = Open(c.connection);
        EXPECT_EQ(Narrow(connection->GetDBOwnerName()), c.owner) << Narrow(String(c.connection));
        EXPECT_EQ(Narrow(connection->GetDBSchemaName()), c.schema) << Narrow(String(c.connection));
    }
}

TEST(Dialects, AFailedValidationQueryIsLoggedButNeverHandled)
{
    KelmarTest::ScriptedDatabase db;
    const auto connection = Open(u"Provider=Scripted;Data Source=SQLOLEDB");
    Recorder recorder;
    recorder.Attach(*connection);
    Retrier retrier;
    // The handler would ask for a retry if it were called, so a count of 0 below shows that the
    // failure did not reach it at all.
    retrier.retries = 5;
    retrier.Attach(*connection);
    // Fails the statement that contains GETDATE, which is the query IsValid sends on this dialect.
    db.Fail(u"GETDATE", E_FAIL, u"Communication link failure", u"08S01");
    EXPECT_FALSE(connection->IsValid());
    EXPECT_EQ(retrier.calls, 0);
    bool logged = false;
    // Searches all the entries, as the position of the failure in the log is not part of what is
    // tested.
    for (const auto& entry : recorder.Entries())
        logged = logged || entry.find("Communication link failure") != std::string::npos;
    EXPECT_TRUE(logged);
}

TEST(Dialects, ValidationNeedsARow)
{
    KelmarTest::ScriptedDatabase db;
    // No USERS table: the Access query gives nothing.
    EXPECT_FALSE(Open(u"Provider=Scripted;Data Source=archive.mdb")->IsValid());
    ScriptedAnswer count;
    count.AddColumn(u"N", adInteger);
    // One row is enough to make the connection valid. The answer is scripted after the first
    // check, which needs the same query to come back empty.
    count.AddRow({OwnedVariant::I4(3).v});
    db.Answer(u"FROM [USERS]", count);
    EXPECT_TRUE(Open(u"Provider=Scripted;Data Source=archive.mdb")->IsValid());
}

TEST(Dialects, TheOracleCatalogueReadsTheDictionaryWithBoundNames)
{
    KelmarTest::ScriptedDatabase db;
    ScriptedAnswer tables;
    tables.AddColumn(u"TABLE_NAME", adVarWChar, 30);
    tables.AddRow({OwnedVariant::Text(u"USERS").v});
    // GHOST is listed among the tables but gets no column rows below, as the second column query
    // is answered without any.
    tables.AddRow({OwnedVariant::Text(u"GHOST").v});
    db.Answer(u"FROM ALL_TABLES", tables);
    ScriptedAnswer columns;
    for (const char16_t* name : {u"TABLE_NAME", u"COLUMN_NAME", u"DATA_TYPE", u"NULLABLE"})
        columns.AddColumn(name, adVarWChar, 30);
    columns.AddColumn(u"DATA_LENGTH", adInteger);
    columns.AddColumn(u"CHAR_LENGTH", adInteger);
    // The table name is fixed to USERS; the other values follow the order in which the columns
    // were added, with the length in bytes before the length in characters.
    const auto row = [&](const char16_t* column, const char16_t* type, const char16_t* nullable, int bytes,
                         int chars) {
        columns.AddRow({OwnedVariant::Text(u"USERS").v, OwnedVariant::Text(column).v,
                        OwnedVariant::Text(type).v, OwnedVariant::Text(nullable).v, OwnedVariant::I4(bytes).v,
                        OwnedVariant::I4(chars).v});
    };
    row(u"ID", u"NUMBER", u"N", 22, 0);
    row(u"NAME", u"VARCHAR2", u"Y", 40, 40);
    // The two lengths differ here, 80 bytes for 40 characters. The size expected below is 40, so
    // the catalogue must take the characters; NAME, with 40 for both, could not tell.
    row(u"WIDE", u"NVARCHAR2", u"Y", 80, 40);
    row(u"ODD", u"XMLTYPE", u"Y", 4000, 0);
    // Only the first table's columns: the second finds no rows.
    db.Answer(u"FROM ALL_TAB_COLUMNS", columns, 1);
    ScriptedAnswer noColumns;
    noColumns.AddColumn(u"COLUMN_NAME", adVarWChar, 30);
    db.Answer(u"FROM ALL_TAB_COLUMNS", noColumns);

    // The apostrophe would end a string literal if the owner were written into the statement.
    const auto connection = Open(u"Provider=Scripted;Data Source=Oracle;User ID=o'neil");
    const auto defs = connection->GetTableDefs();
    EXPECT_TRUE(defs->GetColumnDef(u"USERS", u"ID")->IsInteger());
    EXPECT_TRUE(defs->GetColumnDef(u"USERS", u"ID")->GetRequired());
    EXPECT_TRUE(defs->GetColumnDef(u"USERS", u"NAME")->IsString());
    EXPECT_EQ(defs->GetColumnSize(u"USERS", u"NAME"), 40);
    EXPECT_EQ(defs->GetColumnSize(u"USERS", u"WIDE"), 40);
    EXPECT_FALSE(defs->GetColumnDef(u"USERS", u"ODD")->IsInteger());
    EXPECT_FALSE(defs->GetColumnDef(u"USERS", u"ODD")->IsString());
    EXPECT_TRUE(defs->TableExists(u"USERS"));
    Holdwell::CoPtrC<Tablora::ITableDef> ghost;
    // The two questions differ for a table without columns: it is found by its name, yet it does
    // not count as existing.
    ASSERT_TRUE(defs->FindTableDef(u"GHOST", ghost));
    EXPECT_FALSE(ghost->TableExists());
    EXPECT_FALSE(defs->TableExists(u"GHOST"));

    int dictionary = 0;
    for (const auto& call : db.Calls()) {
        // The fragment is part of both ALL_TABLES and ALL_TAB_COLUMNS, so both kinds of dictionary
        // query are checked.
        if (call.text.find(u"ALL_TAB") == std::u16string::npos)
            continue;
        ++dictionary;
        EXPECT_EQ(call.text.find(u"NEIL"), std::u16string::npos) << Narrow(String(call.text.c_str()));
        ASSERT_FALSE(call.values.empty());
        // The owner is the last value bound, raised to capitals with its apostrophe single, as a
        // bound value needs no doubling.
        EXPECT_EQ(call.ValueText(call.values.size() - 1), u"O'NEIL");
    }
    // One query for the list of tables and one for the columns of each of the two tables. The
    // lookups above add none, so they are answered from what was read.
    EXPECT_EQ(dictionary, 3);
}

TEST(Dialects, TheOracleTypeTable)
{
    // Called without a connection, since the conversion depends on the type name alone. It ignores
    // case, as "varchar2" shows, and an empty name gives adEmpty.
    const struct
    {
        const char16_t* name;
        int type;
    } cases[] = {
        {u"varchar2", adVarWChar}, {u"NUMBER", 139},     {u"LONG RAW", adLongVarBinary},
        {u"CLOB", adLongVarWChar}, {u"FLOAT", adDouble}, {u"TIMESTAMP(6)", adEmpty},
        {u"DATE", adDBTimeStamp},  {u"UROWID", adChar},  {u"", adEmpty},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Tablora::OracleTableDefs::ConvertDataType(c.name), c.type) << Narrow(String(c.name));
}
