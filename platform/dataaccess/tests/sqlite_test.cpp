#include "helpers.h"
#include "provider.h"
#include "table_case.h"

#include <kelmar/testing/Files.h>
#include <kelmar/testing/TreePaths.h>

#include <sys/stat.h>

#include <atomic>
#include <numeric>
#include <thread>

using namespace dataaccess_test;

namespace {

// The count of the collection that `get` of `owner` hands out; -1 when it gives none.
template <class Owner, class Items>
LONG CountOf(Owner* owner, HRESULT (Owner::*get)(Items**))
{
    Ptr<Items> items;
    (owner->*get)(items.Out());
    LONG count = -1;
    if (items)
        items->get_Count(&count);
    return count;
}

class SqliteTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_EQ(OpenConnection(u"Provider=SQLite;Data Source=:memory:", db), S_OK); }

    LONG ErrorCount() { return CountOf(db.Get(), &ADOConnection::get_Errors); }

    Ptr<ADOConnection> db;
};

std::vector<LONG> Column(ADORecordset* rows, std::u16string_view field)
{
    std::vector<LONG> out;
    VARIANT_BOOL eof = VARIANT_FALSE;
    for (rows->get_EOF(&eof); !eof; rows->MoveNext(), rows->get_EOF(&eof)) {
        Var v;
        Value(rows, field, v);
        out.push_back(v.v.lVal);
    }
    return out;
}

// Opens the server's forward-only cursor over the query, its one marker bound to the
// value as the type: its rows are read while other statements run.
void OpenForwardOnly(const CommandOn& query, DataTypeEnum type, const Var& value, Ptr<ADORecordset>& found)
{
    Ptr<ADOParameter> parameter;
    ASSERT_EQ(query.command->CreateParameter(nullptr, type, adParamInput, 0, value.v, parameter.Out()), S_OK);
    ASSERT_EQ(query.parameters->Append(parameter.Get()), S_OK);
    Var source = Var::Unknown(query.command.Get());
    ASSERT_EQ(CreateADORecordset(found.Out()), S_OK);
    ASSERT_EQ(found->put_CursorLocation(adUseServer), S_OK);
    ASSERT_EQ(found->Open(source.v, Var::Omitted().v, adOpenForwardOnly, adLockReadOnly, adCmdText), S_OK);
}

} // namespace

// The table of RunTableCase in this dialect.
constexpr const char16_t* kTableCase =
    u"CREATE TABLE kt (txt NVARCHAR(100), empty VARCHAR(10) NOT NULL, absent INTEGER, zero INT, "
    u"lowest INTEGER, half DOUBLE, flag BOOLEAN, stamp DATETIME, bytes BLOB)";

TEST_F(SqliteTest, TableRoundTripsEveryValueKindThroughBoundParameters)
{
    RunTableCase(db.Get(), kTableCase);
}

TEST_F(SqliteTest, AFirstRowReadHoldsWhatARecordSetWould)
{
    RunTableCase(db.Get(), kTableCase);
    RunFirstRowCase(db.Get());
}

TEST_F(SqliteTest, DatesAreStoredAsSortableText)
{
    ASSERT_EQ(Exec(db.Get(), u"CREATE TABLE d (stamp DATETIME)"), S_OK);
    Var stamp;
    stamp.v.vt = VT_DATE;
    stamp.v.date = TheDate();
    ASSERT_EQ(Exec(db.Get(), u"INSERT INTO d VALUES (?)", {{adDBTimeStamp, &stamp}}), S_OK);
    Ptr<ADORecordset> rows;
    ASSERT_EQ(Query(db.Get(), u"SELECT stamp || '' AS raw, strftime('%Y', stamp) AS year FROM d", rows),
              S_OK);
    Var raw, year;
    Value(rows.Get(), u"raw", raw);
    Value(rows.Get(), u"year", year);
    EXPECT_EQ(Text(raw.v), u"2024-03-05 14:02:11.250");
    EXPECT_EQ(Text(year.v), u"2024");
}

// Text in a date column reads as the date it writes, or, when it is none, as itself:
// short or long, 7-bit or not, of the written form's length or not, through either
// kind of cursor.
TEST_F(SqliteTest, TextInADateColumnReadsAsItsDateOrAsItself)
{
    const std::u16string longText(40, u'x');
    const struct
    {
        std::u16string_view text;
        bool date;
    } cases[] = {{u"2024-03-05 14:02:11.250", true},
                 {u"no date", false},
                 {longText, false},
                 {u"2024-03-05 14:02:11.250 and more", false},
                 {u"M\u00e4rz 2024", false},
                 {u"", false},
                 {u"2024-03-05T14:02:11.250", true},
                 {u"2024-03-05 14:02:11.25", true},
                 {u"2024-03-05 14:02:11.2500", true},
                 {u"2024-13-05 14:02:11.250", false},
                 {u"2024-03-05 14:02:1x.250", false},
                 {u"2024-03-05 14:02:11,250", false},
                 {u"2024-03-05 14-02:11.250", false},
                 {u"2024-03-05 14:02:11.\u00e450", false}};
    ASSERT_EQ(Exec(db.Get(), u"CREATE TABLE d (n INTEGER, stamp DATETIME)"), S_OK);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        Var n = Var::I4(static_cast<std::int32_t>(i));
        Var text = Var::Text(cases[i].text);
        ASSERT_EQ(Exec(db.Get(), u"INSERT INTO d VALUES (?, ?)", {{adInteger, &n}, {adVarWChar, &text}}),
                  S_OK);
    }
    for (const CursorTypeEnum cursor : {adOpenStatic, adOpenForwardOnly}) {
        Ptr<ADORecordset> rows;
        ASSERT_EQ(Query(db.Get(), u"SELECT stamp FROM d ORDER BY n", rows, cursor), S_OK);
        VARIANT_BOOL eof = VARIANT_FALSE;
        std::size_t i = 0;
        for (rows->get_EOF(&eof); !eof; rows->MoveNext(), rows->get_EOF(&eof), ++i) {
            ASSERT_LT(i, std::size(cases));
            Var stamp;
            Value(rows.Get(), u"stamp", stamp);
            const std::string where = "case " + std::to_string(i) + ", cursor " + std::to_string(cursor);
            if (cases[i].date) {
                ASSERT_EQ(stamp.v.vt, VT_DATE) << where;
                EXPECT_EQ(stamp.v.date, TheDate()) << where;
            } else {
                ASSERT_EQ(stamp.v.vt, VT_BSTR) << where;
                EXPECT_EQ(Text(stamp.v), cases[i].text) << where;
            }
        }
        EXPECT_EQ(i, std::size(cases));
    }
}

TEST_F(SqliteTest, ErrorListFollowsTheLastOperation)
{
    EXPECT_EQ(Exec(db.Get(), u"SELECT * FROM missing"), DB_E_ERRORSINCOMMAND);
    ASSERT_GE(ErrorCount(), 1);
    EXPECT_NE(Descriptions(db.Get())[0].find(u"no such table: missing"), std::u16string::npos);

    Ptr<ADOErrors> errors;
    db->get_Errors(errors.Out());
    Ptr<ADOError> error;
    Var first = Var::I4(0);
    ASSERT_EQ(errors->get_Item(first.v, error.Out()), S_OK);
    Bstr source, state;
    error->get_Source(source.Out());
    error->get_SQLState(state.Out());
    EXPECT_EQ(source.Text(), u"SQLite");
    EXPECT_EQ(state.Text(), u"42000");
    Ptr<ADOError> outside;
    Var beyond = Var::I4(1);
    EXPECT_EQ(errors->get_Item(beyond.v, outside.Out()), ADO_E_ITEMNOTFOUND);

    EXPECT_EQ(Exec(db.Get(), u"CREATE TABLE t (n INTEGER)"), S_OK);
    EXPECT_EQ(ErrorCount(), 0);
}

TEST_F(SqliteTest, StatementTextIsCheckedBeforeItRuns)
{
    ASSERT_EQ(Exec(db.Get(), u"CREATE TABLE t (n INTEGER)"), S_OK);
    Var one = Var::I4(1);
    struct Case
    {
        const char16_t* sql;
        std::vector<std::pair<DataTypeEnum, Var*>> values;
        HRESULT expected;
        const char16_t* text;
    };
    const Case cases[] = {
        {u"INSERT INTO t VALUES (?)", {}, ADO_E_INVALIDARGUMENT, u"1 parameter markers but 0 values"},
        {u"INSERT INTO t VALUES (1); DELETE FROM t", {}, DB_E_ERRORSINCOMMAND, u"more than one statement"},
        {u"INSERT INTO t VALUES (1)", {{adInteger, &one}}, ADO_E_INVALIDARGUMENT, u"0 parameter markers"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Narrow(c.sql));
        EXPECT_EQ(Exec(db.Get(), c.sql, c.values), c.expected);
        ASSERT_EQ(ErrorCount(), 1);
        EXPECT_NE(Descriptions(db.Get())[0].find(c.text), std::u16string::npos)
            << Narrow(Descriptions(db.Get())[0]);
    }
    // The statement kept from a run that gave it its values is refused as well for
    // another count of values, and runs again with the right one.
    const std::u16string insert = u"INSERT INTO t VALUES (?)";
    ASSERT_EQ(Exec(db.Get(), insert, {{adInteger, &one}}), S_OK);
    const std::pair<std::vector<std::pair<DataTypeEnum, Var*>>, const char16_t*> miscounts[] = {
        {{}, u"1 parameter markers but 0 values"},
        {{{adInteger, &one}, {adInteger, &one}}, u"1 parameter markers but 2 values"},
    };
    for (const auto& [values, text] : miscounts) {
        EXPECT_EQ(Exec(db.Get(), insert, values), ADO_E_INVALIDARGUMENT);
        ASSERT_EQ(ErrorCount(), 1);
        EXPECT_NE(Descriptions(db.Get())[0].find(text), std::u16string::npos)
            << Narrow(Descriptions(db.Get())[0]);
    }
    ASSERT_EQ(Exec(db.Get(), insert, {{adInteger, &one}}), S_OK);
    Ptr<ADORecordset> rows;
    ASSERT_EQ(Query(db.Get(), u"SELECT count(*) AS n FROM t", rows), S_OK);
    EXPECT_EQ(Column(rows.Get(), u"n"), std::vector<LONG>{2});
}

TEST(SqliteFileTest, SecondWriterMeetsTheLockAtOnce)
{
    KelmarTest::TemporaryFolder folder("dataaccess");
    const std::string path = folder.Path("locked.db").string();
    const std::u16string text = u"Provider=SQLite;Data Source=" + std::u16string(path.begin(), path.end());
    Ptr<ADOConnection> first, second;
    ASSERT_EQ(ADOXCatalogCreate(Bstr(text), first.Out()), S_OK);
    ASSERT_EQ(OpenConnection(text, second), S_OK);
    ASSERT_EQ(Exec(first.Get(), u"CREATE TABLE t (n INTEGER)"), S_OK);

    LONG level = 0;
    ASSERT_EQ(first->BeginTrans(&level), S_OK);
    EXPECT_EQ(level, 1);
    ASSERT_EQ(Exec(first.Get(), u"INSERT INTO t VALUES (1)"), S_OK);
    EXPECT_EQ(Exec(second.Get(), u"INSERT INTO t VALUES (2)"), E_FAIL);
    const auto texts = Descriptions(second.Get());
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].rfind(u"Could not update; currently locked", 0), 0u) << Narrow(texts[0]);
    EXPECT_GT(texts[0].size(), std::u16string_view(u"Could not update; currently locked. ").size());

    ASSERT_EQ(first->CommitTrans(), S_OK);
    EXPECT_EQ(Exec(second.Get(), u"INSERT INTO t VALUES (2)"), S_OK);
}

// Two connections whose transactions each read the table and then write what they
// read take turns: the second waits to begin while the first holds the lock, and
// reads what the first wrote. None of their writes fails, and no number is taken twice.
TEST(SqliteFileConcurrencyTest, TransactionsThatReadThenWriteTakeTurns)
{
    KelmarTest::TemporaryFolder folder("dataaccess");
    const std::string path = folder.Path("turns.db").string();
    const std::u16string text = u"Provider=SQLite;Data Source=" + std::u16string(path.begin(), path.end());
    Ptr<ADOConnection> made;
    ASSERT_EQ(ADOXCatalogCreate(Bstr(text), made.Out()), S_OK);
    ASSERT_EQ(Exec(made.Get(), u"CREATE TABLE t (n INTEGER UNIQUE)"), S_OK);

    constexpr int kRounds = 25;
    const auto Digits = [](LONG n) {
        const std::string digits = std::to_string(n);
        return std::u16string(digits.begin(), digits.end());
    };
    std::atomic<int> failures{0};
    const auto writer = [&] {
        Ptr<ADOConnection> own;
        if (OpenConnection(text, own) != S_OK) {
            ++failures;
            return;
        }
        for (int round = 0; round < kRounds; ++round) {
            Ptr<ADORecordset> rows;
            const bool done =
                own->BeginTrans(nullptr) == S_OK &&
                Query(own.Get(), u"SELECT coalesce(max(n), 0) AS n FROM t", rows) == S_OK &&
                Exec(own.Get(),
                     u"INSERT INTO t VALUES (" + Digits(Column(rows.Get(), u"n").at(0) + 1) + u")") == S_OK &&
                own->CommitTrans() == S_OK;
            if (!done) {
                ++failures;
                own->RollbackTrans();
            }
        }
    };
    std::thread first(writer), second(writer);
    first.join();
    second.join();
    EXPECT_EQ(failures.load(), 0);
    Ptr<ADORecordset> rows;
    ASSERT_EQ(Query(made.Get(), u"SELECT n FROM t ORDER BY n", rows), S_OK);
    std::vector<LONG> expected(2 * kRounds);
    std::iota(expected.begin(), expected.end(), 1);
    EXPECT_EQ(Column(rows.Get(), u"n"), expected);
}

// The connections of the process that write one file take turns at its writer gate,
// held from the outermost begin to the end of the transaction however it ends, and
// shared under every name of the file: a gate left taken would hold every other
// writer of the process up for the whole wait.
TEST(SqliteFileTest, TheWriterGateIsHeldExactlyWhileATransactionIs)
{
    KelmarTest::TemporaryFolder folder("dataaccess");
    const std::string path = folder.Path("gate.db").string();
    const std::string alias = folder.Path("alias.db").string();
    const auto TextOf = [](const std::string& file) {
        return u"Provider=SQLite;Data Source=" + std::u16string(file.begin(), file.end());
    };
    Ptr<ADOConnection> first, second;
    ASSERT_EQ(ADOXCatalogCreate(Bstr(TextOf(path)), first.Out()), S_OK);
    ASSERT_EQ(::symlink(path.c_str(), alias.c_str()), 0);
    ASSERT_EQ(OpenConnection(TextOf(alias), second), S_OK);
    ASSERT_EQ(Exec(first.Get(), u"CREATE TABLE t (n INTEGER)"), S_OK);
    EXPECT_FALSE(platform::dataaccess::SqliteWriterGateTaken(path));

    LONG level = 0;
    ASSERT_EQ(second->BeginTrans(&level), S_OK);
    EXPECT_TRUE(platform::dataaccess::SqliteWriterGateTaken(path));
    ASSERT_EQ(second->BeginTrans(&level), S_OK);
    EXPECT_EQ(level, 2);
    ASSERT_EQ(second->CommitTrans(), S_OK);
    EXPECT_TRUE(platform::dataaccess::SqliteWriterGateTaken(path)) << "a nested commit ends no transaction";
    ASSERT_EQ(second->CommitTrans(), S_OK);
    EXPECT_FALSE(platform::dataaccess::SqliteWriterGateTaken(alias));

    // A write outside a transaction holds the gate only while it runs; one refused by
    // another's transaction, tried again after its pause, waits its turn at the gate
    // and comes in when that transaction ends.
    ASSERT_EQ(Exec(second.Get(), u"INSERT INTO t VALUES (0)"), S_OK);
    EXPECT_FALSE(platform::dataaccess::SqliteWriterGateTaken(path));
    ASSERT_EQ(first->BeginTrans(nullptr), S_OK);
    ASSERT_EQ(Exec(first.Get(), u"DELETE FROM t"), S_OK);
    EXPECT_EQ(Exec(second.Get(), u"INSERT INTO t VALUES (0)"), E_FAIL);
    std::atomic<bool> committed{false};
    std::thread turn([&] {
        EXPECT_EQ(AwaitADOWriterTurn(second.Get(), 60'000, 60'000), S_OK);
        EXPECT_EQ(Exec(second.Get(), u"INSERT INTO t VALUES (0)"), S_OK);
        EXPECT_TRUE(committed);
    });
    committed = true;
    ASSERT_EQ(first->CommitTrans(), S_OK);
    turn.join();

    // A writer waiting at the gate begins once the transaction before it rolled back.
    ASSERT_EQ(first->BeginTrans(nullptr), S_OK);
    std::atomic<bool> begun{false};
    std::thread waiting([&] {
        begun = second->BeginTrans(nullptr) == S_OK;
        Exec(second.Get(), u"INSERT INTO t VALUES (2)");
    });
    ASSERT_EQ(Exec(first.Get(), u"INSERT INTO t VALUES (1)"), S_OK);
    ASSERT_EQ(first->RollbackTrans(), S_OK);
    waiting.join();
    ASSERT_TRUE(begun);
    EXPECT_TRUE(platform::dataaccess::SqliteWriterGateTaken(path));
    // Closed in its transaction, a connection leaves the gate with its lock.
    ASSERT_EQ(second->Close(), S_OK);
    EXPECT_FALSE(platform::dataaccess::SqliteWriterGateTaken(path));
    ASSERT_EQ(first->BeginTrans(nullptr), S_OK);
    ASSERT_EQ(Exec(first.Get(), u"INSERT INTO t VALUES (3)"), S_OK);
    ASSERT_EQ(first->CommitTrans(), S_OK);
    EXPECT_FALSE(platform::dataaccess::SqliteWriterGateTaken(path));
    Ptr<ADORecordset> rows;
    ASSERT_EQ(Query(first.Get(), u"SELECT n FROM t", rows), S_OK);
    EXPECT_EQ(Column(rows.Get(), u"n"), (std::vector<LONG>{0, 3}));
    // Neither a closed nor a foreign connection waits.
    EXPECT_EQ(AwaitADOWriterTurn(second.Get(), 0, 0), ADO_E_OBJECTCLOSED);
    EXPECT_EQ(AwaitADOWriterTurn(nullptr, 0, 0), ADO_E_INVALIDARGUMENT);
}

TEST(SqliteFileTest, CreateMakesAPrivateNewFileOnly)
{
    KelmarTest::TemporaryFolder folder("dataaccess");
    const std::string path = folder.Path("new.db").string();
    const std::u16string text = u"Provider=SQLite;Data Source=" + std::u16string(path.begin(), path.end());
    {
        Ptr<ADOConnection> made;
        ASSERT_EQ(ADOXCatalogCreate(Bstr(text), made.Out()), S_OK);
        LONG state = 0;
        made->get_State(&state);
        EXPECT_EQ(state, adStateOpen);
        EXPECT_EQ(Exec(made.Get(), u"CREATE TABLE t (n INTEGER)"), S_OK);
    }
    struct stat info = {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    Ptr<ADOConnection> again;
    EXPECT_EQ(ADOXCatalogCreate(Bstr(text), again.Out()), HRESULT_FROM_WIN32(80));
    EXPECT_FALSE(again);
    Ptr<ADOConnection> odbc;
    EXPECT_EQ(ADOXCatalogCreate(Bstr(u"Driver={PostgreSQL Unicode};Database=x;PWD=hidden"), odbc.Out()),
              DB_E_NOTSUPPORTED);
    // Opening never creates: a missing file is an error, not an empty database.
    Ptr<ADOConnection> missing;
    const std::string absent = folder.Path("absent.db").string();
    EXPECT_TRUE(FAILED(OpenConnection(
        u"Provider=SQLite;Data Source=" + std::u16string(absent.begin(), absent.end()), missing)));
    EXPECT_NE(::stat(absent.c_str(), &info), 0);
}

TEST_F(SqliteTest, SavepointsAndNestedTransactionsUndoOnlyTheirPart)
{
    ASSERT_EQ(Exec(db.Get(), u"CREATE TABLE t (n INTEGER)"), S_OK);
    ASSERT_EQ(db->BeginTrans(nullptr), S_OK);
    ASSERT_EQ(Exec(db.Get(), u"INSERT INTO t VALUES (1)"), S_OK);
    ASSERT_EQ(db->Savepoint(Bstr(u"before_two")), S_OK);
    ASSERT_EQ(Exec(db.Get(), u"INSERT INTO t VALUES (2)"), S_OK);
    ASSERT_EQ(db->RollbackToSavepoint(Bstr(u"before_two")), S_OK);
    ASSERT_EQ(db->ReleaseSavepoint(Bstr(u"before_two")), S_OK);
    LONG level = 0;
    ASSERT_EQ(db->BeginTrans(&level), S_OK);
    EXPECT_EQ(level, 2);
    ASSERT_EQ(Exec(db.Get(), u"INSERT INTO t VALUES (3)"), S_OK);
    ASSERT_EQ(db->RollbackTrans(), S_OK);
    ASSERT_EQ(Exec(db.Get(), u"INSERT INTO t VALUES (4)"), S_OK);
    ASSERT_EQ(db->CommitTrans(), S_OK);

    Ptr<ADORecordset> rows;
    ASSERT_EQ(Query(db.Get(), u"SELECT n FROM t ORDER BY n", rows), S_OK);
    EXPECT_EQ(Column(rows.Get(), u"n"), (std::vector<LONG>{1, 4}));

    EXPECT_EQ(db->CommitTrans(), E_FAIL); // none active
    ASSERT_EQ(db->BeginTrans(nullptr), S_OK);
    for (const char16_t* bad : {u"", u"1st", u"a\"b", u"x; DROP TABLE t"})
        EXPECT_EQ(db->Savepoint(Bstr(bad)), E_INVALIDARG) << Narrow(bad);
    ASSERT_EQ(db->RollbackTrans(), S_OK);
}

// A transaction step that SQLite refuses reports SQLite's own text, and the steps run
// as before once the database's state allows them again: here a transaction begun by
// a statement of its own, which the connection does not count, and ended the same way.
TEST_F(SqliteTest, ARefusedTransactionStepGivesSQLitesTextAndTheStepsRunAgain)
{
    ASSERT_EQ(Exec(db.Get(), u"CREATE TABLE t (n INTEGER)"), S_OK);
    for (int round = 0; round < 2; ++round) {
        ASSERT_EQ(Exec(db.Get(), u"BEGIN"), S_OK);
        EXPECT_EQ(db->BeginTrans(nullptr), E_FAIL);
        ASSERT_EQ(ErrorCount(), 1);
        EXPECT_NE(Descriptions(db.Get())[0].find(u"cannot start a transaction within a transaction"),
                  std::u16string::npos)
            << Narrow(Descriptions(db.Get())[0]);
        ASSERT_EQ(Exec(db.Get(), u"ROLLBACK"), S_OK);

        LONG level = 0;
        ASSERT_EQ(db->BeginTrans(&level), S_OK);
        EXPECT_EQ(level, 1);
        ASSERT_EQ(Exec(db.Get(), u"INSERT INTO t VALUES (1)"), S_OK);
        // Ended behind the connection's back: its COMMIT finds no transaction.
        ASSERT_EQ(Exec(db.Get(), u"COMMIT"), S_OK);
        EXPECT_EQ(db->CommitTrans(), E_FAIL);
        EXPECT_NE(Descriptions(db.Get())[0].find(u"no transaction is active"), std::u16string::npos)
            << Narrow(Descriptions(db.Get())[0]);
        EXPECT_EQ(db->RollbackTrans(), E_FAIL);
        EXPECT_NE(Descriptions(db.Get())[0].find(u"no transaction is active"), std::u16string::npos)
            << Narrow(Descriptions(db.Get())[0]);

        ASSERT_EQ(db->BeginTrans(nullptr), S_OK);
        ASSERT_EQ(Exec(db.Get(), u"INSERT INTO t VALUES (2)"), S_OK);
        ASSERT_EQ(db->RollbackTrans(), S_OK);
        ASSERT_EQ(db->BeginTrans(nullptr), S_OK);
        ASSERT_EQ(Exec(db.Get(), u"INSERT INTO t VALUES (3)"), S_OK);
        ASSERT_EQ(db->CommitTrans(), S_OK);
    }
    Ptr<ADORecordset> rows;
    ASSERT_EQ(Query(db.Get(), u"SELECT n FROM t ORDER BY n", rows), S_OK);
    EXPECT_EQ(Column(rows.Get(), u"n"), (std::vector<LONG>{1, 1, 3, 3}));
}

class NavigationTest : public SqliteTest
{
protected:
    void SetUp() override
    {
        SqliteTest::SetUp();
        ASSERT_EQ(Exec(db.Get(), u"CREATE TABLE t (n INTEGER, name TEXT)"), S_OK);
        const char16_t* names[] = {u"delta", u"Alpha", u"charlie", u"bravo", u"echo"};
        for (LONG i = 0; i < 5; ++i) {
            Var n = Var::I4(i + 1);
            Var name = Var::Text(names[i]);
            ASSERT_EQ(Exec(db.Get(), u"INSERT INTO t VALUES (?, ?)", {{adInteger, &n}, {adVarWChar, &name}}),
                      S_OK);
        }
    }
};

TEST_F(NavigationTest, StaticRecordSetsSortFilterFindAndKeepBookmarks)
{
    Ptr<ADORecordset> rows;
    ASSERT_EQ(Query(db.Get(), u"SELECT n, name FROM t ORDER BY n", rows), S_OK);
    LONG count = 0;
    rows->get_RecordCount(&count);
    EXPECT_EQ(count, 5);

    ASSERT_EQ(rows->put_Sort(Bstr(u"name")), S_OK); // ignoring case
    EXPECT_EQ(Column(rows.Get(), u"n"), (std::vector<LONG>{2, 4, 3, 1, 5}));
    ASSERT_EQ(rows->put_Sort(Bstr(u"[n] DESC")), S_OK);
    EXPECT_EQ(Column(rows.Get(), u"n"), (std::vector<LONG>{5, 4, 3, 2, 1}));

    rows->MoveFirst();
    rows->MoveNext(); // n = 4
    Var mark;
    ASSERT_EQ(rows->get_Bookmark(&mark.v), S_OK);
    Var filter = Var::Text(u"n >= 2 AND n <= 4 OR name LIKE 'E*'");
    ASSERT_EQ(rows->put_Filter(filter.v), S_OK);
    EXPECT_EQ(Column(rows.Get(), u"n"), (std::vector<LONG>{5, 4, 3, 2}));
    ASSERT_EQ(rows->put_Bookmark(mark.v), S_OK);
    Var n;
    Value(rows.Get(), u"n", n);
    EXPECT_EQ(n.v.lVal, 4);

    Var none = Var::I4(0);
    ASSERT_EQ(rows->put_Filter(none.v), S_OK);
    rows->MoveFirst();
    ASSERT_EQ(rows->Find(Bstr(u"name = 'CHARLIE'"), 0, adSearchForward, Var::Omitted().v), S_OK);
    Value(rows.Get(), u"n", n);
    EXPECT_EQ(n.v.lVal, 3);
    ASSERT_EQ(rows->Find(Bstr(u"name = 'zulu'"), 1, adSearchForward, Var::Omitted().v), S_OK);
    VARIANT_BOOL eof = VARIANT_FALSE;
    rows->get_EOF(&eof);
    EXPECT_TRUE(eof);

    Ptr<ADORecordset> clone;
    ASSERT_EQ(rows->Clone(adLockReadOnly, clone.Out()), S_OK);
    EXPECT_EQ(Column(clone.Get(), u"n"), (std::vector<LONG>{1, 2, 3, 4, 5}));
    rows->get_EOF(&eof);
    EXPECT_TRUE(eof); // the original keeps its own position

    EXPECT_EQ(rows->put_Sort(Bstr(u"missing")), ADO_E_ITEMNOTFOUND);
    Var badFilter = Var::Text(u"n = 'unterminated");
    EXPECT_EQ(rows->put_Filter(badFilter.v), ADO_E_INVALIDARGUMENT);
    VARIANT_BOOL can = VARIANT_TRUE;
    rows->Supports(adAddNew, &can);
    EXPECT_FALSE(can);
    EXPECT_EQ(rows->AddNew(Var::Omitted().v, Var::Omitted().v), ADO_E_FEATURENOTAVAILABLE);
}

TEST_F(NavigationTest, ForwardOnlyRecordSetsStreamAndRefuseToGoBack)
{
    Ptr<ADORecordset> rows;
    ASSERT_EQ(Query(db.Get(), u"SELECT n FROM t ORDER BY n", rows, adOpenForwardOnly), S_OK);
    LONG count = 0;
    rows->get_RecordCount(&count);
    EXPECT_EQ(count, -1);
    ASSERT_EQ(rows->MoveNext(), S_OK);
    EXPECT_EQ(rows->MovePrevious(), DB_E_CANTFETCHBACKWARDS);
    EXPECT_EQ(rows->MoveFirst(), DB_E_CANTFETCHBACKWARDS);
    EXPECT_EQ(Column(rows.Get(), u"n"), (std::vector<LONG>{2, 3, 4, 5}));
    EXPECT_EQ(rows->MoveNext(), ADO_E_NOCURRENTRECORD);
}

TEST_F(SqliteTest, FieldsAreFoundByPositionOrByNameIgnoringCase)
{
    Ptr<ADORecordset> rows;
    ASSERT_EQ(Query(db.Get(), u"SELECT 1 AS Mixed, NULL AS gone", rows), S_OK);
    Ptr<ADOFields> fields;
    rows->get_Fields(fields.Out());
    LONG count = 0;
    fields->get_Count(&count);
    EXPECT_EQ(count, 2);
    Var byName = Var::Text(u"MIXED"), byPosition = Var::I4(0);
    for (Var* index : {&byName, &byPosition}) {
        Ptr<ADOField> field;
        ASSERT_EQ(fields->get_Item(index->v, field.Out()), S_OK);
        Bstr name;
        field->get_Name(name.Out());
        EXPECT_EQ(name.Text(), u"Mixed");
    }
    Ptr<ADOField> gone;
    Var second = Var::I4(1);
    ASSERT_EQ(fields->get_Item(second.v, gone.Out()), S_OK);
    LONG status = 0;
    gone->get_Status(&status);
    EXPECT_EQ(status, adFieldIsNull);
    Var unknown = Var::Text(u"nope"), past = Var::I4(2), negative = Var::I4(-1);
    for (Var* index : {&unknown, &past, &negative}) {
        Ptr<ADOField> none;
        EXPECT_EQ(fields->get_Item(index->v, none.Out()), ADO_E_ITEMNOTFOUND);
    }
}

TEST(ConnectionTest, ErrorTextsNeverShowThePassword)
{
    Ptr<ADOConnection> db;
    EXPECT_EQ(OpenConnection(u"Provider=Unknown;User ID=kim;Password='s3cr;et';pwd=other", db),
              ADO_E_PROVIDERNOTFOUND);
    const auto texts = Descriptions(db.Get());
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0],
              u"No provider for the connection string: 'Provider=Unknown;User ID=kim;Password=***;pwd=***'");
}

TEST(DataLinkTest, WithoutAHookTheDialogCountsAsCancelled)
{
    Bstr result;
    EXPECT_EQ(PromptDataSource(nullptr, result.Out()), DB_E_CANCELED);
    auto previous = SetDataLinkPromptDo([](BSTR initial, BSTR* out) {
        std::u16string text = initial ? std::u16string(initial) + u";Password=chosen" : u"";
        *out = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
        return S_OK;
    });
    Bstr chosen;
    EXPECT_EQ(PromptDataSource(Bstr(u"Provider=SQLite"), chosen.Out()), S_OK);
    EXPECT_EQ(chosen.Text(), u"Provider=SQLite;Password=chosen");
    SetDataLinkPromptDo(previous);
}

TEST_F(SqliteTest, SaveWritesTheRowsAsAdoXmlToANewFileOnly)
{
    RunTableCase(db.Get(),
                 u"CREATE TABLE kt (txt NVARCHAR(100), empty VARCHAR(10) NOT NULL, absent INTEGER, zero INT, "
                 u"lowest INTEGER, half DOUBLE, flag BOOLEAN, stamp DATETIME, bytes BLOB)");
    Var markup = Var::Text(u"\"<b>&amp;</b>\"");
    Var other = Var::Text(u"x");
    ASSERT_EQ(Exec(db.Get(), u"INSERT INTO kt (txt, empty) VALUES (?, ?)",
                   {{adVarWChar, &markup}, {adVarWChar, &other}}),
              S_OK);
    const std::u16string select =
        u"SELECT txt, empty, absent, zero, lowest, half, flag, stamp, bytes FROM kt";
    Ptr<ADORecordset> rows;
    ASSERT_EQ(Query(db.Get(), select, rows), S_OK);

    KelmarTest::TemporaryFolder folder("dataaccess-save");
    const std::string path = folder.Path("rows.xml").string();
    const Var name = Var::Text(std::u16string(path.begin(), path.end()));
    ASSERT_EQ(rows->Save(name.v, adPersistXML), S_OK);
    const std::string xml = KelmarTest::ReadFile(path);
    // The whole file, byte for byte: line ends, indentation and escaping included.
    EXPECT_EQ(xml, KelmarTest::ReadFile(KelmarTest::TreePath(KELMAR_TEST_DATA "/saved-rowset.xml")));
    EXPECT_EQ(std::system(("xmllint --noout " + path + " 2>&1").c_str()), 0) << xml;
    struct stat info = {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    for (const char* part :
         {"<xml xmlns:s=\"uuid:BDC6E3F0-6DA3-11d1-A2A3-00AA00C14882\" "
          "xmlns:dt=\"uuid:C2F41010-65B3-11d1-A29F-00AA00C14882\" "
          "xmlns:rs=\"urn:schemas-microsoft-com:rowset\" "
          "xmlns:z=\"#RowsetSchema\">",
          "<s:Schema id=\"RowsetSchema\">", "<s:ElementType name=\"row\" content=\"eltOnly\">",
          "<s:AttributeType name=\"txt\" rs:number=\"1\" rs:nullable=\"true\">",
          "<s:datatype dt:type=\"string\" dt:maxLength=\"100\"/>",
          "<s:AttributeType name=\"lowest\" rs:number=\"5\" rs:nullable=\"true\">",
          "<s:datatype dt:type=\"int\" dt:maxLength=\"4\" rs:precision=\"10\" rs:fixedlength=\"true\"/>",
          "<s:datatype dt:type=\"float\" dt:maxLength=\"8\" rs:precision=\"15\" rs:fixedlength=\"true\"/>",
          "<s:datatype dt:type=\"boolean\" dt:maxLength=\"2\" rs:fixedlength=\"true\"/>",
          "<s:datatype dt:type=\"dateTime\" rs:dbtype=\"timestamp\" dt:maxLength=\"16\" rs:scale=\"3\" "
          "rs:precision=\"23\" rs:fixedlength=\"true\"/>",
          "<s:datatype dt:type=\"bin.hex\" dt:maxLength=\"2147483647\" rs:long=\"true\"/>",
          // The null `absent` has no attribute; markup and quotes are escaped.
          "<z:row txt=\"it's; DROP TABLE t -- \xF0\x9F\x98\x80\" empty=\"\" zero=\"0\" "
          "lowest=\"-2147483648\" "
          "half=\"1.5\" flag=\"1\" stamp=\"2024-03-05T14:02:11.250\" bytes=\"00ff00\"/>",
          "<z:row txt=\"&quot;&lt;b&gt;&amp;amp;&lt;/b&gt;&quot;\" empty=\"x\"/>"})
        EXPECT_NE(xml.find(part), std::string::npos) << part << "\n" << xml;

    // An existing file is refused and left as it was.
    EXPECT_EQ(rows->Save(name.v, adPersistXML), HRESULT_FROM_WIN32(80));
    EXPECT_EQ(KelmarTest::ReadFile(path), xml);
    const std::string other_path = folder.Path("other.xml").string();
    const Var otherName = Var::Text(std::u16string(other_path.begin(), other_path.end()));
    EXPECT_EQ(rows->Save(otherName.v, adPersistADTG), ADO_E_FEATURENOTAVAILABLE);
    Ptr<ADORecordset> forward;
    ASSERT_EQ(Query(db.Get(), select, forward, adOpenForwardOnly), S_OK);
    EXPECT_EQ(forward->Save(otherName.v, adPersistXML), ADO_E_FEATURENOTAVAILABLE);
    EXPECT_NE(Descriptions(db.Get()).at(0).find(u"forward-only"), std::u16string::npos);
    EXPECT_NE(::stat(other_path.c_str(), &info), 0);
}

TEST_F(SqliteTest, AStatementRunAgainIsTheSameAfterFailuresAndSchemaChanges)
{
    ASSERT_EQ(Exec(db.Get(), u"CREATE TABLE k (id INTEGER PRIMARY KEY)"), S_OK);
    const std::u16string insert = u"INSERT INTO k (id) VALUES (?)";
    Var one = Var::I4(1), two = Var::I4(2);
    ASSERT_EQ(Exec(db.Get(), insert, {{adInteger, &one}}), S_OK);
    // The same text failing leaves nothing bound or pending for its next run.
    EXPECT_EQ(Exec(db.Get(), insert, {{adInteger, &one}}), DB_E_INTEGRITYVIOLATION);
    ASSERT_EQ(Exec(db.Get(), u"ALTER TABLE k ADD COLUMN note TEXT DEFAULT 'x'"), S_OK);
    ASSERT_EQ(Exec(db.Get(), insert, {{adInteger, &two}}), S_OK);
    EXPECT_EQ(Exec(db.Get(), insert), ADO_E_INVALIDARGUMENT);
    ASSERT_EQ(Exec(db.Get(), u"DROP TABLE k"), S_OK);
    EXPECT_EQ(Exec(db.Get(), insert, {{adInteger, &two}}), DB_E_ERRORSINCOMMAND);
    ASSERT_EQ(Exec(db.Get(), u"CREATE TABLE k (id INTEGER)"), S_OK);
    ASSERT_EQ(Exec(db.Get(), insert, {{adInteger, &two}}), S_OK);
    {
        Ptr<ADORecordset> rows;
        ASSERT_EQ(Query(db.Get(), u"SELECT id FROM k", rows), S_OK);
        EXPECT_EQ(Column(rows.Get(), u"id"), (std::vector<LONG>{2}));
    }
    // The same while the statement is the one run last: the schema changes through
    // statements run for rows, which are not kept.
    const auto change = [&](std::u16string_view sql) {
        Ptr<ADORecordset> none;
        Query(db.Get(), sql, none); // answers that no rows came back
    };
    change(u"DROP TABLE k");
    EXPECT_EQ(Exec(db.Get(), insert, {{adInteger, &two}}), DB_E_ERRORSINCOMMAND);
    change(u"CREATE TABLE k (id INTEGER)");
    ASSERT_EQ(Exec(db.Get(), insert, {{adInteger, &one}}), S_OK);
    ASSERT_EQ(Exec(db.Get(), insert, {{adInteger, &two}}), S_OK);
    change(u"ALTER TABLE k ADD COLUMN note TEXT");
    ASSERT_EQ(Exec(db.Get(), insert, {{adInteger, &two}}), S_OK);
    Ptr<ADORecordset> rows;
    ASSERT_EQ(Query(db.Get(), u"SELECT id FROM k ORDER BY rowid", rows), S_OK);
    EXPECT_EQ(Column(rows.Get(), u"id"), (std::vector<LONG>{1, 2, 2}));
}

TEST_F(SqliteTest, AQueryRunAgainReadsTheTableAsItIsNow)
{
    ASSERT_EQ(Exec(db.Get(), u"CREATE TABLE q (id INTEGER)"), S_OK);
    ASSERT_EQ(Exec(db.Get(), u"INSERT INTO q VALUES (1)"), S_OK);
    const std::u16string select = u"SELECT * FROM q";
    const auto fieldCount = [](ADORecordset* rows) { return CountOf(rows, &ADORecordset::get_Fields); };
    {
        Ptr<ADORecordset> rows;
        ASSERT_EQ(Query(db.Get(), select, rows), S_OK);
        EXPECT_EQ(Column(rows.Get(), u"id"), (std::vector<LONG>{1}));
    }
    {
        // Two cursors of one text open at once read on their own.
        Ptr<ADORecordset> first, second;
        ASSERT_EQ(Query(db.Get(), select, first, adOpenForwardOnly), S_OK);
        ASSERT_EQ(Query(db.Get(), select, second, adOpenForwardOnly), S_OK);
        EXPECT_EQ(Column(first.Get(), u"id"), (std::vector<LONG>{1}));
        EXPECT_EQ(Column(second.Get(), u"id"), (std::vector<LONG>{1}));
    }
    ASSERT_EQ(Exec(db.Get(), u"ALTER TABLE q ADD COLUMN note TEXT DEFAULT 'n'"), S_OK);
    {
        Ptr<ADORecordset> rows;
        ASSERT_EQ(Query(db.Get(), select, rows), S_OK);
        EXPECT_EQ(fieldCount(rows.Get()), 2);
        Var note;
        Value(rows.Get(), u"note", note);
        EXPECT_EQ(Text(note.v), u"n");
    }
    ASSERT_EQ(Exec(db.Get(), u"DROP TABLE q"), S_OK);
    {
        Ptr<ADORecordset> rows;
        EXPECT_EQ(Query(db.Get(), select, rows), DB_E_ERRORSINCOMMAND);
    }
    ASSERT_EQ(Exec(db.Get(), u"CREATE TABLE q (id INTEGER)"), S_OK);
    ASSERT_EQ(Exec(db.Get(), u"INSERT INTO q VALUES (5)"), S_OK);
    Ptr<ADORecordset> rows;
    ASSERT_EQ(Query(db.Get(), select, rows, adOpenForwardOnly), S_OK);
    EXPECT_EQ(fieldCount(rows.Get()), 1);
    // A cursor read after its connection closed gives its statement back last.
    ASSERT_EQ(db->Close(), S_OK);
    EXPECT_EQ(Column(rows.Get(), u"id"), (std::vector<LONG>{5}));
}

// The fields of a query run again describe its columns as they are now: a statement
// kept from the last run may meet a table made anew under the same name.
TEST_F(SqliteTest, AQueryRunAgainDescribesItsColumnsAsTheyAreNow)
{
    // name:type:size of every field of the first row of `select`.
    const auto describe = [&](std::u16string_view select) {
        Ptr<ADORecordset> rows;
        EXPECT_EQ(Query(db.Get(), select, rows), S_OK);
        std::vector<std::string> out;
        Ptr<ADOFields> fields;
        rows->get_Fields(fields.Out());
        LONG count = 0;
        fields->get_Count(&count);
        for (LONG i = 0; i < count; ++i) {
            Ptr<ADOField> field;
            fields->get_Item(Var::I4(i).v, field.Out());
            Bstr name;
            field->get_Name(name.Out());
            DataTypeEnum type = adEmpty;
            field->get_Type(&type);
            LONG size = -1;
            field->get_DefinedSize(&size);
            out.push_back(Narrow(name.Text()) + ":" + std::to_string(type) + ":" + std::to_string(size));
        }
        return out;
    };
    const std::u16string select = u"SELECT *, a || '' AS e FROM q";
    struct Case
    {
        const char16_t* table;
        const char16_t* row;
        std::vector<std::string> fields;
    };
    const std::string text = std::to_string(adVarWChar), integer = std::to_string(adInteger);
    const Case cases[] = {
        {u"CREATE TABLE q (a INTEGER, b VARCHAR(10))",
         u"INSERT INTO q VALUES (1, 'x')",
         {"a:" + integer + ":4", "b:" + text + ":10", "e:" + text + ":0"}},
        {u"CREATE TABLE q (a INTEGER, b VARCHAR(10))",
         u"INSERT INTO q VALUES (2, 'y')",
         {"a:" + integer + ":4", "b:" + text + ":10", "e:" + text + ":0"}},
        {u"CREATE TABLE q (a VARCHAR(4), c VARCHAR(20))",
         u"INSERT INTO q VALUES ('3', 'z')",
         {"a:" + text + ":4", "c:" + text + ":20", "e:" + text + ":0"}},
        {u"CREATE TABLE q (a INTEGER)",
         u"INSERT INTO q VALUES (4)",
         {"a:" + integer + ":4", "e:" + text + ":0"}},
        {u"CREATE TABLE q (b VARCHAR(10), a VARCHAR(10), d INTEGER)",
         u"INSERT INTO q VALUES ('5', '6', 7)",
         {"b:" + text + ":10", "a:" + text + ":10", "d:" + integer + ":4", "e:" + text + ":0"}},
    };
    // The types of a first-row read of the text, which keeps its statement from one
    // read to the next, as "type" of the same form.
    const auto firstRowTypes = [&](std::size_t count) {
        CommandOn on(db.Get(), select);
        FirstRowPlaces places(count);
        VARIANT_BOOL found = VARIANT_FALSE;
        EXPECT_EQ(places.Read(on.command.Get(), found), S_OK);
        EXPECT_EQ(found, VARIANT_TRUE);
        std::vector<std::string> out;
        for (const DataTypeEnum type : places.types)
            out.push_back(std::to_string(type));
        return out;
    };
    for (const Case& c : cases) {
        Exec(db.Get(), u"DROP TABLE IF EXISTS q");
        ASSERT_EQ(Exec(db.Get(), c.table), S_OK);
        ASSERT_EQ(Exec(db.Get(), c.row), S_OK);
        EXPECT_EQ(describe(select), c.fields) << Narrow(c.table);
        std::vector<std::string> types;
        for (const std::string& field : c.fields)
            types.push_back(field.substr(field.find(':') + 1, field.rfind(':') - field.find(':') - 1));
        EXPECT_EQ(firstRowTypes(c.fields.size()), types) << Narrow(c.table);
    }
}

namespace {

class WriteBackTest : public SqliteTest
{
protected:
    void SetUp() override
    {
        SqliteTest::SetUp();
        ASSERT_EQ(Exec(db.Get(), u"CREATE TABLE k (id INTEGER PRIMARY KEY, name TEXT)"), S_OK);
        ASSERT_EQ(Exec(db.Get(), u"INSERT INTO k VALUES (1, 'a'), (2, 'b')"), S_OK);
    }

    // The table's rows as "id:name", read afresh.
    std::vector<std::string> Rows()
    {
        Ptr<ADORecordset> rows;
        EXPECT_EQ(Query(db.Get(), u"SELECT id, coalesce(name, 'NULL') AS name FROM k ORDER BY id", rows),
                  S_OK);
        std::vector<std::string> out;
        VARIANT_BOOL eof = VARIANT_FALSE;
        for (rows->get_EOF(&eof); !eof; rows->MoveNext(), rows->get_EOF(&eof)) {
            Var id, name;
            Value(rows.Get(), u"id", id);
            Value(rows.Get(), u"name", name);
            out.push_back(std::to_string(id.v.lVal) + ":" + Narrow(Text(name.v)));
        }
        return out;
    }
};

} // namespace

TEST_F(WriteBackTest, AKeyedTableTakesAddedChangedAndDeletedRows)
{
    Ptr<ADORecordset> rows;
    ASSERT_EQ(Query(db.Get(), u"SELECT id, name FROM k ORDER BY id", rows, adOpenStatic, adLockOptimistic),
              S_OK);
    for (const CursorOptionEnum option : {adAddNew, adUpdate, adDelete}) {
        VARIANT_BOOL can = VARIANT_FALSE;
        rows->Supports(option, &can);
        EXPECT_TRUE(can) << option;
    }

    // A change is written when the cursor moves on.
    ASSERT_EQ(Put(rows.Get(), u"NAME", Var::Text(u"'; DROP TABLE k; --")), S_OK);
    EditModeEnum mode = adEditNone;
    rows->get_EditMode(&mode);
    EXPECT_EQ(mode, adEditInProgress);
    ASSERT_EQ(rows->MoveNext(), S_OK);
    rows->get_EditMode(&mode);
    EXPECT_EQ(mode, adEditNone);

    ASSERT_EQ(rows->Delete(adAffectCurrent), S_OK);
    Var gone;
    Ptr<ADOFields> fields;
    rows->get_Fields(fields.Out());
    Ptr<ADOField> first;
    fields->get_Item(Var::I4(0).v, first.Out());
    EXPECT_EQ(first->get_Value(&gone.v), ADO_E_NOCURRENTRECORD);

    ASSERT_EQ(rows->AddNew(Var::Omitted().v, Var::Omitted().v), S_OK);
    ASSERT_EQ(Put(rows.Get(), u"id", Var::I4(7)), S_OK);
    ASSERT_EQ(Put(rows.Get(), u"name", Var::Null()), S_OK);
    ASSERT_EQ(rows->Update(Var::Omitted().v, Var::Omitted().v), S_OK);
    Var id;
    Value(rows.Get(), u"id", id);
    EXPECT_EQ(id.v.lVal, 7); // the added row is current
    LONG count = 0;
    rows->get_RecordCount(&count);
    EXPECT_EQ(count, 2);

    EXPECT_EQ(Rows(), (std::vector<std::string>{"1:'; DROP TABLE k; --", "7:NULL"}));

    // A row that another statement removed cannot be changed; the edit stays.
    ASSERT_EQ(Exec(db.Get(), u"DELETE FROM k WHERE id = 7"), S_OK);
    ASSERT_EQ(Put(rows.Get(), u"name", Var::Text(u"x")), S_OK);
    EXPECT_EQ(rows->Update(Var::Omitted().v, Var::Omitted().v), DB_E_CONCURRENCYVIOLATION);
    rows->get_EditMode(&mode);
    EXPECT_EQ(mode, adEditInProgress);
    ASSERT_EQ(rows->CancelUpdate(), S_OK);
    Value(rows.Get(), u"name", id);
    EXPECT_EQ(id.v.vt, VT_NULL);
}

TEST_F(WriteBackTest, EveryOtherRecordSetStaysReadOnly)
{
    ASSERT_EQ(Exec(db.Get(), u"CREATE TABLE plain (id INTEGER, name TEXT)"), S_OK);
    struct Case
    {
        const char16_t* sql;
        CursorTypeEnum cursor;
        LockTypeEnum lock;
    } const cases[] = {
        {u"SELECT id, name FROM k", adOpenStatic, adLockReadOnly},
        {u"SELECT id, name FROM k", adOpenForwardOnly, adLockOptimistic},
        {u"SELECT name FROM k", adOpenStatic, adLockOptimistic},                     // key not shown
        {u"SELECT id, upper(name) FROM k", adOpenStatic, adLockOptimistic},          // an expression
        {u"SELECT id, name FROM plain", adOpenStatic, adLockOptimistic},             // no primary key
        {u"SELECT k.id, p.name FROM k, plain AS p", adOpenStatic, adLockOptimistic}, // two tables
    };
    for (const Case& c : cases) {
        Ptr<ADORecordset> rows;
        ASSERT_EQ(Query(db.Get(), c.sql, rows, c.cursor, c.lock), S_OK) << Narrow(c.sql);
        VARIANT_BOOL can = VARIANT_TRUE;
        rows->Supports(adAddNew, &can);
        EXPECT_FALSE(can) << Narrow(c.sql);
        EXPECT_EQ(rows->AddNew(Var::Omitted().v, Var::Omitted().v), ADO_E_FEATURENOTAVAILABLE)
            << Narrow(c.sql);
        EXPECT_EQ(rows->Delete(adAffectCurrent), ADO_E_FEATURENOTAVAILABLE) << Narrow(c.sql);
    }
    EXPECT_EQ(Rows(), (std::vector<std::string>{"1:a", "2:b"}));
}

// Text reads the same whatever the database's encoding and whatever its characters:
// plain 7-bit text, none, characters beyond 7 bits, a NUL inside, long texts with and
// without such characters, and numbers in a column that begins with text.
TEST(SqliteTextTest, TextReadsTheSameInEitherEncoding)
{
    const std::u16string withNul(u"a\0b", 3);
    const std::u16string long7Bit(300, u'x');
    const std::u16string longWide = long7Bit + u"\u00E9";
    const std::vector<std::u16string> expected = {
        u"Letters, box A", u"", u"caf\u00E9 \U0001F600", withNul, long7Bit, longWide, u"42", u"1.5"};
    for (const char16_t* encoding : {u"UTF-8", u"UTF-16le"}) {
        SCOPED_TRACE(Narrow(encoding));
        Ptr<ADOConnection> db;
        ASSERT_EQ(OpenConnection(u"Provider=SQLite;Data Source=:memory:", db), S_OK);
        ASSERT_EQ(Exec(db.Get(), u"PRAGMA encoding = '" + std::u16string(encoding) + u"'"), S_OK);
        ASSERT_EQ(Exec(db.Get(), u"CREATE TABLE t (n INTEGER, txt TEXT)"), S_OK);
        for (std::size_t i = 0; i < 6; ++i) {
            Var number = Var::I4(static_cast<LONG>(i));
            Var text = Var::Text(expected[i]);
            ASSERT_EQ(
                Exec(db.Get(), u"INSERT INTO t VALUES (?, ?)", {{adInteger, &number}, {adVarWChar, &text}}),
                S_OK);
        }
        ASSERT_EQ(Exec(db.Get(), u"INSERT INTO t VALUES (6, NULL), (7, NULL)"), S_OK);
        for (const CursorTypeEnum cursor : {adOpenStatic, adOpenForwardOnly}) {
            Ptr<ADORecordset> rows;
            ASSERT_EQ(
                Query(db.Get(),
                      u"SELECT CASE n WHEN 6 THEN 42 WHEN 7 THEN 1.5 ELSE txt END AS txt FROM t ORDER BY n",
                      rows, cursor),
                S_OK);
            std::vector<std::u16string> read;
            VARIANT_BOOL eof = VARIANT_FALSE;
            for (rows->get_EOF(&eof); !eof; rows->MoveNext(), rows->get_EOF(&eof)) {
                Var v;
                Value(rows.Get(), u"txt", v);
                EXPECT_EQ(v.v.vt, VT_BSTR);
                read.push_back(Text(v.v));
            }
            EXPECT_EQ(read, expected);
        }
    }
}

// A short text is narrowed into UTF-8 many units at a time (see BindText): a 7-bit text
// of every short length keeps each of its characters, and a unit beyond 7 bits in any
// place of it, also one that a narrowing would saturate, sends the text as it is.
TEST(SqliteTextTest, EveryUnitOfAShortTextIsWeighed)
{
    std::vector<std::u16string> expected;
    for (std::size_t length = 0; length <= 20; ++length) {
        std::u16string plain;
        for (std::size_t i = 0; i < length; ++i)
            plain.push_back(static_cast<char16_t>(1 + (i * 37) % 127)); // 0x01 to 0x7F
        expected.push_back(plain);
        for (std::size_t at = 0; at < length; ++at) {
            for (const char16_t unit : {u'\u0080', u'\u00FF', u'\u0100', u'\u7FFF', u'\u8000', u'\uFFFD'}) {
                expected.push_back(plain);
                expected.back()[at] = unit;
            }
        }
    }
    Ptr<ADOConnection> db;
    ASSERT_EQ(OpenConnection(u"Provider=SQLite;Data Source=:memory:", db), S_OK);
    ASSERT_EQ(Exec(db.Get(), u"CREATE TABLE t (n INTEGER, txt TEXT)"), S_OK);
    for (std::size_t i = 0; i < expected.size(); ++i) {
        Var number = Var::I4(static_cast<LONG>(i));
        Var text = Var::Text(expected[i]);
        ASSERT_EQ(Exec(db.Get(), u"INSERT INTO t VALUES (?, ?)", {{adInteger, &number}, {adVarWChar, &text}}),
                  S_OK);
    }
    Ptr<ADORecordset> rows;
    ASSERT_EQ(Query(db.Get(), u"SELECT txt FROM t ORDER BY n", rows, adOpenForwardOnly), S_OK);
    std::vector<std::u16string> read;
    VARIANT_BOOL eof = VARIANT_FALSE;
    for (rows->get_EOF(&eof); !eof; rows->MoveNext(), rows->get_EOF(&eof)) {
        Var v;
        Value(rows.Get(), u"txt", v);
        read.push_back(Text(v.v));
    }
    EXPECT_EQ(read, expected);
}

// A statement run to its end binds each short text from a buffer of its marker's own:
// texts at the longest that are bound so, and just beyond it, side by side in one
// statement and run again with their lengths changed, each read back whole.
TEST(SqliteTextTest, TextsAtTheLongestBoundFromBuffersKeepToTheirMarkers)
{
    const auto filled = [](std::size_t length, char16_t first) {
        std::u16string text;
        for (std::size_t i = 0; i < length; ++i)
            text.push_back(static_cast<char16_t>(first + i % 26));
        return text;
    };
    const std::vector<std::vector<std::u16string>> rows{
        {filled(256, u'a'), filled(256, u'A'), filled(257, u'a')},
        {filled(257, u'A'), filled(255, u'a'), filled(256, u'A')},
        {filled(1, u'x'), filled(256, u'a'), filled(0, u'a')},
    };
    Ptr<ADOConnection> db;
    ASSERT_EQ(OpenConnection(u"Provider=SQLite;Data Source=:memory:", db), S_OK);
    ASSERT_EQ(Exec(db.Get(), u"CREATE TABLE t (n INTEGER, a TEXT, b TEXT, c TEXT)"), S_OK);
    for (std::size_t row = 0; row < rows.size(); ++row) {
        Var number = Var::I4(static_cast<LONG>(row));
        Var a = Var::Text(rows[row][0]), b = Var::Text(rows[row][1]), c = Var::Text(rows[row][2]);
        ASSERT_EQ(Exec(db.Get(), u"INSERT INTO t VALUES (?, ?, ?, ?)",
                       {{adInteger, &number}, {adVarWChar, &a}, {adVarWChar, &b}, {adVarWChar, &c}}),
                  S_OK);
    }
    Ptr<ADORecordset> read;
    ASSERT_EQ(Query(db.Get(), u"SELECT a, b, c FROM t ORDER BY n", read, adOpenForwardOnly), S_OK);
    std::vector<std::vector<std::u16string>> found;
    VARIANT_BOOL eof = VARIANT_FALSE;
    for (read->get_EOF(&eof); !eof; read->MoveNext(), read->get_EOF(&eof)) {
        found.emplace_back();
        for (const char16_t* name : {u"a", u"b", u"c"}) {
            Var v;
            Value(read.Get(), name, v);
            found.back().push_back(Text(v.v));
        }
    }
    EXPECT_EQ(found, rows);
}

// A parameter made from a value it takes over leaves the caller's VARIANT empty and
// binds what it took; a value by reference is copied, so the caller keeps it, and a
// refused parameter leaves the value where it was.
TEST_F(SqliteTest, AParameterTakesItsValueOverOrCopiesAReference)
{
    ASSERT_EQ(Exec(db.Get(), u"CREATE TABLE p (a TEXT, b INTEGER)"), S_OK);
    Var text = Var::Text(u"taken over");
    Ptr<ADOParameter> first;
    ASSERT_EQ(CreateADOParameterFrom(nullptr, nullptr, adVarWChar, adParamInput, 10, &text.v, first.Out()),
              S_OK);
    EXPECT_EQ(text.v.vt, VT_EMPTY);
    LONG number = 42;
    VARIANT byReference;
    VariantInit(&byReference);
    byReference.vt = VT_I4 | VT_BYREF;
    byReference.plVal = &number;
    Ptr<ADOParameter> second;
    ASSERT_EQ(
        CreateADOParameterFrom(nullptr, nullptr, adInteger, adParamInput, 4, &byReference, second.Out()),
        S_OK);
    EXPECT_EQ(byReference.vt, VT_I4 | VT_BYREF);
    number = 7; // the parameter holds a value of its own
    Var kept = Var::Text(u"kept");
    Ptr<ADOParameter> refused; // an output parameter (ADO 2)
    EXPECT_EQ(CreateADOParameterFrom(nullptr, nullptr, adVarWChar, static_cast<ParameterDirectionEnum>(2), 4,
                                     &kept.v, refused.Out()),
              ADO_E_FEATURENOTAVAILABLE);
    EXPECT_EQ(Text(kept.v), u"kept");

    const CommandOn insert(db.Get(), u"INSERT INTO p VALUES (?, ?)");
    ASSERT_EQ(insert.parameters->Append(first.Get()), S_OK);
    ASSERT_EQ(insert.parameters->Append(second.Get()), S_OK);
    ASSERT_EQ(insert.command->Execute(nullptr, adExecuteNoRecords, nullptr), S_OK);
    Ptr<ADORecordset> rows;
    ASSERT_EQ(Query(db.Get(), u"SELECT a, b FROM p", rows), S_OK);
    Var a, b;
    Value(rows.Get(), u"a", a);
    Value(rows.Get(), u"b", b);
    EXPECT_EQ(Text(a.v), u"taken over");
    EXPECT_EQ(b.v.lVal, 42);
}

// A command reuses the parameters its collection let go for the next ones it makes,
// but never one that somebody still holds; a reused one carries only its new name,
// type and value.
TEST_F(SqliteTest, ACommandReusesOnlyTheParametersNobodyHolds)
{
    ASSERT_EQ(Exec(db.Get(), u"CREATE TABLE r (a TEXT)"), S_OK);
    const CommandOn insert(db.Get(), u"INSERT INTO r VALUES (?)");
    const Ptr<ADOCommand>& command = insert.command;
    const Ptr<ADOParameters>& parameters = insert.parameters;
    const auto make = [&](std::u16string_view name, DataTypeEnum type, Var value, Ptr<ADOParameter>& made) {
        ASSERT_EQ(
            CreateADOParameterFrom(command.Get(), Bstr(name), type, adParamInput, 10, &value.v, made.Out()),
            S_OK);
        ASSERT_EQ(parameters->Append(made.Get()), S_OK);
    };
    const auto deleteFirst = [&] { ASSERT_EQ(parameters->Delete(Var::I4(0).v), S_OK); };

    Ptr<ADOParameter> held;
    make(u"A", adVarWChar, Var::Text(u"first"), held);
    deleteFirst();
    {
        Ptr<ADOParameter> second;
        make(u"A", adVarWChar, Var::Text(u"second"), second);
        ASSERT_EQ(command->Execute(nullptr, adExecuteNoRecords, nullptr), S_OK);
    }
    deleteFirst(); // nobody holds "second" now
    Ptr<ADOParameter> third;
    make(u"B", adInteger, Var::I4(3), third);
    ASSERT_EQ(command->Execute(nullptr, adExecuteNoRecords, nullptr), S_OK);

    Var value;
    ASSERT_EQ(held->get_Value(&value.v), S_OK);
    EXPECT_EQ(Text(value.v), u"first");
    BSTR name = nullptr;
    ASSERT_EQ(third->get_Name(&name), S_OK);
    EXPECT_EQ(std::u16string(name, SysStringLen(name)), u"B");
    SysFreeString(name);
    DataTypeEnum type = adEmpty;
    ASSERT_EQ(third->get_Type(&type), S_OK);
    EXPECT_EQ(type, adInteger);
    Ptr<ADORecordset> rows;
    ASSERT_EQ(Query(db.Get(), u"SELECT a FROM r ORDER BY rowid", rows), S_OK);
    std::vector<std::u16string> texts;
    VARIANT_BOOL eof = VARIANT_FALSE;
    for (rows->get_EOF(&eof); !eof; rows->MoveNext(), rows->get_EOF(&eof)) {
        Var a;
        Value(rows.Get(), u"a", a);
        texts.push_back(a.v.vt == VT_BSTR ? Text(a.v)
                                          : std::u16string(u"<") + char16_t(u'0' + a.v.vt) + u">");
    }
    EXPECT_EQ(texts, (std::vector<std::u16string>{u"second", u"3"}));
}

// A command filled row after row in one step per parameter: each run binds that row's
// values, also when a reused text is written over or replaced, when another statement
// runs between the rows, and a parameter somebody holds keeps its own value.
TEST_F(SqliteTest, ACommandFilledRowAfterRowBindsEachRowsValues)
{
    ASSERT_EQ(Exec(db.Get(), u"CREATE TABLE t (a TEXT, b INTEGER)"), S_OK);
    ASSERT_EQ(Exec(db.Get(), u"CREATE TABLE u (c TEXT)"), S_OK);
    const CommandOn insert(db.Get(), u"INSERT INTO t VALUES (?, ?)");
    const CommandOn other(db.Get(), u"INSERT INTO u VALUES (?)");
    const std::vector<std::u16string> texts{u"one", u"two", u"three!", u"", u"f\u00fcnf", u"four"};
    Ptr<ADOParameter> held;
    for (std::size_t row = 0; row < texts.size(); ++row) {
        ASSERT_EQ(DeleteADOParameters(insert.parameters.Get()), S_OK);
        const std::u16string& text = texts[row];
        ASSERT_EQ(AppendADOParameterText(insert.command.Get(), u"A", 1, adVarWChar, 10, text.data(),
                                         static_cast<int>(text.size())),
                  S_OK);
        Var number = Var::I4(static_cast<LONG>(row));
        ASSERT_EQ(AppendADOParameterFrom(insert.command.Get(), u"B", 1, adInteger, 4, &number.v), S_OK);
        EXPECT_EQ(number.v.vt, VT_EMPTY);
        if (row == 1) {
            ASSERT_EQ(insert.parameters->get_Item(Var::I4(0).v, held.Out()), S_OK);
        }
        ASSERT_EQ(insert.command->Execute(nullptr, adExecuteNoRecords, nullptr), S_OK);

        ASSERT_EQ(DeleteADOParameters(other.parameters.Get()), S_OK);
        const std::u16string between = u"x" + text;
        ASSERT_EQ(AppendADOParameterText(other.command.Get(), nullptr, 0, adVarWChar, 10, between.data(),
                                         static_cast<int>(between.size())),
                  S_OK);
        ASSERT_EQ(other.command->Execute(nullptr, adExecuteNoRecords, nullptr), S_OK);
    }
    LONG count = -1;
    ASSERT_EQ(insert.parameters->get_Count(&count), S_OK);
    EXPECT_EQ(count, 2);
    Var kept;
    ASSERT_EQ(held->get_Value(&kept.v), S_OK);
    EXPECT_EQ(Text(kept.v), u"two");
    Var refused = Var::I4(1);
    EXPECT_EQ(AppendADOParameterFrom(nullptr, u"B", 1, adInteger, 4, &refused.v), ADO_E_INVALIDARGUMENT);
    EXPECT_EQ(DeleteADOParameters(nullptr), ADO_E_INVALIDARGUMENT);
    EXPECT_EQ(PutADOParameterValueFrom(nullptr, &refused.v), ADO_E_INVALIDARGUMENT);
    EXPECT_EQ(PutADOParameterText(nullptr, u"x", 1), ADO_E_INVALIDARGUMENT);

    // The parameters given new values in place, the held one's text written over.
    ASSERT_EQ(PutADOParameterText(held.Get(), u"TWO", 3), S_OK);
    Var seven = Var::I4(7);
    Ptr<ADOParameter> second;
    ASSERT_EQ(insert.parameters->get_Item(Var::I4(1).v, second.Out()), S_OK);
    ASSERT_EQ(PutADOParameterValueFrom(second.Get(), &seven.v), S_OK);
    EXPECT_EQ(seven.v.vt, VT_EMPTY);
    Ptr<ADOParameter> first;
    ASSERT_EQ(insert.parameters->get_Item(Var::I4(0).v, first.Out()), S_OK);
    ASSERT_EQ(PutADOParameterText(first.Get(), u"seven", 5), S_OK);
    ASSERT_EQ(insert.command->Execute(nullptr, adExecuteNoRecords, nullptr), S_OK);
    ASSERT_EQ(PutADOParameterText(first.Get(), u"eight", 5), S_OK);
    LONG eight = 8;
    VARIANT byReference;
    VariantInit(&byReference);
    byReference.vt = VT_I4 | VT_BYREF;
    byReference.plVal = &eight;
    ASSERT_EQ(PutADOParameterValueFrom(second.Get(), &byReference), S_OK);
    eight = 9; // the parameter holds a copy
    ASSERT_EQ(insert.command->Execute(nullptr, adExecuteNoRecords, nullptr), S_OK);
    Var renamed;
    ASSERT_EQ(held->get_Value(&renamed.v), S_OK);
    EXPECT_EQ(Text(renamed.v), u"TWO");

    const auto column = [&](std::u16string_view sql, const char16_t* name) {
        Ptr<ADORecordset> rows;
        EXPECT_EQ(Query(db.Get(), sql, rows), S_OK);
        std::vector<std::u16string> read;
        VARIANT_BOOL eof = VARIANT_FALSE;
        for (rows->get_EOF(&eof); !eof; rows->MoveNext(), rows->get_EOF(&eof)) {
            Var v;
            Value(rows.Get(), name, v);
            read.push_back(v.v.vt == VT_NULL ? u"<null>" : Text(v.v));
        }
        return read;
    };
    EXPECT_EQ(column(u"SELECT a || '/' || b AS a FROM t ORDER BY b", u"a"),
              (std::vector<std::u16string>{u"one/0", u"two/1", u"three!/2", u"/3", u"f\u00fcnf/4", u"four/5",
                                           u"seven/7", u"eight/8"}));
    EXPECT_EQ(column(u"SELECT c FROM u ORDER BY rowid", u"c"),
              (std::vector<std::u16string>{u"xone", u"xtwo", u"xthree!", u"x", u"xf\u00fcnf", u"xfour"}));
}

// Bytes as a statement's parameter: run to its end, the statement binds them where
// the parameter holds them; a reference and a query's parameter bind a copy.
TEST_F(SqliteTest, BytesBindTheSameHowEverTheStatementRuns)
{
    ASSERT_EQ(Exec(db.Get(), u"CREATE TABLE b (id INTEGER, data BLOB)"), S_OK);
    const auto bytesOf = [](std::size_t count) {
        Var out;
        out.v.vt = VT_ARRAY | VT_UI1;
        out.v.parray = SafeArrayCreateVector(VT_UI1, 0, static_cast<ULONG>(count));
        for (LONG i = 0; i < static_cast<LONG>(count); ++i) {
            unsigned char b = static_cast<unsigned char>(i * 7 + count);
            SafeArrayPutElement(out.v.parray, &i, &b);
        }
        return out;
    };
    const std::u16string insert = u"INSERT INTO b (id, data) VALUES (?, ?)";
    // The same text again and again, each value gone with its command before the
    // next one runs; none (a null) and a reference among them.
    const std::vector<std::size_t> sizes{3, 5000, 0, 1, 5000};
    for (std::size_t row = 0; row < sizes.size(); ++row) {
        Var id = Var::I4(static_cast<LONG>(row));
        Var bytes = bytesOf(sizes[row]);
        if (row == 3) {
            Var reference;
            reference.v.vt = VT_ARRAY | VT_UI1 | VT_BYREF;
            reference.v.pparray = &bytes.v.parray;
            ASSERT_EQ(Exec(db.Get(), insert, {{adInteger, &id}, {adEmpty, &reference}}), S_OK);
            reference.v.vt = VT_EMPTY; // the array stays `bytes`'s
        } else {
            ASSERT_EQ(Exec(db.Get(), insert, {{adInteger, &id}, {adEmpty, &bytes}}), S_OK);
        }
    }
    Ptr<ADORecordset> rows;
    ASSERT_EQ(Query(db.Get(), u"SELECT id, data, length(data) AS size FROM b ORDER BY id", rows), S_OK);
    for (std::size_t row = 0; row < sizes.size(); ++row) {
        Var data, size;
        Value(rows.Get(), u"data", data);
        Value(rows.Get(), u"size", size);
        if (sizes[row] == 0) {
            EXPECT_EQ(data.v.vt, VT_NULL) << row;
        } else {
            EXPECT_EQ(Bytes(data.v), Bytes(bytesOf(sizes[row]).v)) << row;
            EXPECT_EQ(size.v.lVal, static_cast<LONG>(sizes[row])) << row;
        }
        rows->MoveNext();
    }
    // A query's rows are read after the call that bound its value.
    const CommandOn select(db.Get(), u"SELECT id FROM b WHERE data = ? ORDER BY id");
    Ptr<ADORecordset> found;
    OpenForwardOnly(select, adEmpty, bytesOf(5000), found);
    if (HasFatalFailure())
        return;
    ASSERT_EQ(DeleteADOParameters(select.parameters.Get()), S_OK);
    EXPECT_EQ(Column(found.Get(), u"id"), (std::vector<LONG>{1, 4}));
}

// Dates as a statement's parameters: run to its end, a statement binds a date's text
// where the session keeps the short texts of its markers, which the next statement
// writes over; a query's rows are read while other statements run, and its date is
// bound as a copy.
TEST_F(SqliteTest, DatesBindTheSameHowEverTheStatementRuns)
{
    ASSERT_EQ(Exec(db.Get(), u"CREATE TABLE d (id INTEGER, stamp DATETIME)"), S_OK);
    ASSERT_EQ(Exec(db.Get(), u"CREATE TABLE n (note TEXT, stamp DATETIME)"), S_OK);
    const auto dateOf = [](int day) {
        VARIANT stamp;
        VariantInit(&stamp);
        stamp.vt = VT_DATE;
        stamp.date = TheDate() + day;
        return stamp;
    };
    // The same text again and again, another statement's text and date bound to the
    // same markers in between.
    for (int row = 0; row < 3; ++row) {
        Var stamp(dateOf(row));
        Var id = Var::I4(row);
        ASSERT_EQ(Exec(db.Get(), u"INSERT INTO d (stamp, id) VALUES (?, ?)",
                       {{adDBTimeStamp, &stamp}, {adInteger, &id}}),
                  S_OK);
        Var note = Var::Text(u"a note longer than a date is");
        Var other(dateOf(-1000));
        ASSERT_EQ(Exec(db.Get(), u"INSERT INTO n (note, stamp) VALUES (?, ?)",
                       {{adVarWChar, &note}, {adDBTimeStamp, &other}}),
                  S_OK);
    }
    // Rows run in one call, each binding its date where the row before bound its own.
    {
        const CommandOn insert(db.Get(), u"INSERT INTO d (stamp, id) VALUES (?, ?)");
        const std::vector<VARIANT> values{dateOf(3), Var::I4(3).v, dateOf(4), Var::I4(4).v};
        const std::vector<DataTypeEnum> types{adDBTimeStamp, adInteger, adDBTimeStamp, adInteger};
        LONG done = -1;
        ASSERT_EQ(ExecuteADOCommandRowsWith(insert.command.Get(), 2, 2, values.data(), types.data(), &done),
                  S_OK);
        EXPECT_EQ(done, 2);
    }
    // A query's rows, read in the table's order, each compared with its date as it
    // is read: a later date bound to the same marker in between must not count.
    const CommandOn select(db.Get(), u"SELECT id FROM d WHERE stamp >= ? ORDER BY rowid");
    Ptr<ADORecordset> found;
    OpenForwardOnly(select, adDBTimeStamp, Var(dateOf(1)), found);
    if (HasFatalFailure())
        return;
    Var latest(dateOf(1000));
    ASSERT_EQ(Exec(db.Get(), u"INSERT INTO n (stamp) VALUES (?)", {{adDBTimeStamp, &latest}}), S_OK);
    EXPECT_EQ(Column(found.Get(), u"id"), (std::vector<LONG>{1, 2, 3, 4}));

    Ptr<ADORecordset> rows;
    ASSERT_EQ(
        Query(db.Get(),
              u"SELECT group_concat(raw, '|') AS raw FROM (SELECT stamp || '' AS raw FROM d ORDER BY id)",
              rows),
        S_OK);
    Var raw;
    Value(rows.Get(), u"raw", raw);
    EXPECT_EQ(Text(raw.v), u"2024-03-05 14:02:11.250|2024-03-06 14:02:11.250|2024-03-07 14:02:11.250|"
                           u"2024-03-08 14:02:11.250|2024-03-09 14:02:11.250");
}

// Rows run in one call go in their order until one fails, whose failure is the
// call's; the count of those that ran tells the caller where to go on.
TEST_F(SqliteTest, RowsRunInOneCallStopAtTheFirstFailure)
{
    ASSERT_EQ(Exec(db.Get(), u"CREATE TABLE r (id INTEGER PRIMARY KEY, name TEXT)"), S_OK);
    const CommandOn insert(db.Get(), u"INSERT INTO r VALUES (?, ?)");
    std::vector<Var> values;
    std::vector<DataTypeEnum> types;
    const auto rows = [&](std::vector<std::pair<LONG, std::u16string>> given) {
        values.clear();
        types.clear();
        for (const auto& [id, name] : given) {
            values.push_back(Var::I4(id));
            values.push_back(Var::Text(name));
            types.insert(types.end(), {adInteger, adVarWChar});
        }
        static_assert(sizeof(Var) == sizeof(VARIANT));
        return reinterpret_cast<const VARIANT*>(values.data());
    };
    const auto names = [&] {
        Ptr<ADORecordset> read;
        EXPECT_EQ(Query(db.Get(), u"SELECT id || name AS text FROM r ORDER BY id", read), S_OK);
        std::vector<std::u16string> out;
        VARIANT_BOOL eof = VARIANT_FALSE;
        for (read->get_EOF(&eof); !eof; read->MoveNext(), read->get_EOF(&eof)) {
            Var v;
            Value(read.Get(), u"text", v);
            out.push_back(Text(v.v));
        }
        return out;
    };
    LONG done = -1;
    const VARIANT* first = rows({{1, u"one"}, {2, u"two"}, {2, u"again"}, {3, u"three"}});
    EXPECT_EQ(ExecuteADOCommandRowsWith(insert.command.Get(), 4, 2, first, types.data(), &done),
              DB_E_INTEGRITYVIOLATION);
    EXPECT_EQ(done, 2);
    EXPECT_EQ(names(), (std::vector<std::u16string>{u"1one", u"2two"}));
    // The rest after the failed row, on the statement kept from the failed call.
    EXPECT_EQ(ExecuteADOCommandRowsWith(insert.command.Get(), 1, 2, first + 6, types.data() + 6, &done),
              S_OK);
    EXPECT_EQ(done, 1);
    EXPECT_EQ(names(), (std::vector<std::u16string>{u"1one", u"2two", u"3three"}));

    // A table made again under the kept statement: the statement is prepared anew.
    ASSERT_EQ(Exec(db.Get(), u"DROP TABLE r"), S_OK);
    const VARIANT* again = rows({{4, u"four"}, {5, u"five"}});
    EXPECT_EQ(ExecuteADOCommandRowsWith(insert.command.Get(), 2, 2, again, types.data(), &done),
              DB_E_ERRORSINCOMMAND);
    EXPECT_EQ(done, 0);
    ASSERT_EQ(Exec(db.Get(), u"CREATE TABLE r (id INTEGER PRIMARY KEY, name TEXT)"), S_OK);
    EXPECT_EQ(ExecuteADOCommandRowsWith(insert.command.Get(), 2, 2, again, types.data(), &done), S_OK);
    EXPECT_EQ(done, 2);
    EXPECT_EQ(names(), (std::vector<std::u16string>{u"4four", u"5five"}));

    // No rows run nothing; rows that do not fill the markers, no columns and no
    // command are refused.
    EXPECT_EQ(ExecuteADOCommandRowsWith(insert.command.Get(), 0, 2, nullptr, nullptr, &done), S_OK);
    EXPECT_EQ(done, 0);
    EXPECT_EQ(ExecuteADOCommandRowsWith(insert.command.Get(), 2, 1, again, types.data(), &done),
              ADO_E_INVALIDARGUMENT);
    EXPECT_EQ(done, 0);
    EXPECT_EQ(ExecuteADOCommandRowsWith(insert.command.Get(), 1, 0, again, types.data(), &done),
              ADO_E_INVALIDARGUMENT);
    EXPECT_EQ(ExecuteADOCommandRowsWith(nullptr, 1, 2, again, types.data(), &done), ADO_E_INVALIDARGUMENT);
    EXPECT_EQ(ExecuteADOCommandRowsWith(insert.command.Get(), 1, 2, again, types.data(), nullptr), E_POINTER);
    EXPECT_EQ(names(), (std::vector<std::u16string>{u"4four", u"5five"}));
}

// More texts than the session keeps, run in an order that takes kept statements from
// the middle of its list, lets the oldest go and meets texts that do not compile, a
// kept one among them: every run is the statement of its own text.
TEST_F(SqliteTest, KeptStatementsStayWithTheirTexts)
{
    ASSERT_EQ(Exec(db.Get(), u"CREATE TABLE s (n INTEGER)"), S_OK);
    ASSERT_EQ(Exec(db.Get(), u"CREATE TABLE u (n INTEGER)"), S_OK);
    const auto number = [](int n) {
        const std::string digits = std::to_string(n);
        return std::u16string(digits.begin(), digits.end());
    };
    const auto insert = [&](int n) { return u"INSERT INTO s VALUES (" + number(n) + u")"; };
    const std::u16string other = u"INSERT INTO u VALUES (0)";
    std::vector<LONG> expected;
    const auto run = [&](std::vector<int> order) {
        for (const int n : order) {
            ASSERT_EQ(Exec(db.Get(), insert(n)), S_OK) << n;
            expected.push_back(n);
            // A text that does not compile between the runs.
            if (n % 4 == 0) {
                EXPECT_EQ(Exec(db.Get(), u"INSERT INTO missing VALUES (" + number(n) + u")"),
                          DB_E_ERRORSINCOMMAND);
            }
        }
    };
    run({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 5, 2, 10, 1, 11, 3, 5, 12, 2, 7, 7, 1});
    // A kept statement whose table went, taken from the middle of the list: it fails,
    // and the next new text is kept under its own.
    ASSERT_EQ(Exec(db.Get(), other), S_OK);
    run({1, 2, 3});
    ASSERT_EQ(Exec(db.Get(), u"DROP TABLE u"), S_OK);
    EXPECT_EQ(Exec(db.Get(), other), DB_E_ERRORSINCOMMAND);
    run({13});
    ASSERT_EQ(Exec(db.Get(), u"CREATE TABLE u (n INTEGER)"), S_OK);
    ASSERT_EQ(Exec(db.Get(), other), S_OK);
    run({13, 2});
    Ptr<ADORecordset> rows;
    ASSERT_EQ(Query(db.Get(), u"SELECT n FROM s ORDER BY rowid", rows), S_OK);
    EXPECT_EQ(Column(rows.Get(), u"n"), expected);
    Ptr<ADORecordset> others;
    ASSERT_EQ(Query(db.Get(), u"SELECT n FROM u", others), S_OK);
    EXPECT_EQ(Column(others.Get(), u"n"), std::vector<LONG>{0});
}

// The same through commands that live on and run their texts again: a command finds
// its kept statement again, never another text's, also once its statement left the
// session's list, once another text took its slot, once its own text changed and once
// its table went and came back.
TEST_F(SqliteTest, CommandsRunAgainRunTheirOwnTexts)
{
    ASSERT_EQ(Exec(db.Get(), u"CREATE TABLE s (n INTEGER)"), S_OK);
    const auto insert = [](int n) {
        const std::string digits = std::to_string(n);
        return u"INSERT INTO s VALUES (" + std::u16string(digits.begin(), digits.end()) + u")";
    };
    std::vector<std::unique_ptr<CommandOn>> commands;
    for (int n = 0; n <= 12; ++n)
        commands.push_back(std::make_unique<CommandOn>(db.Get(), insert(n)));
    std::vector<LONG> expected;
    const auto run = [&](std::vector<int> order) {
        for (const int n : order) {
            ASSERT_EQ(
                commands[static_cast<std::size_t>(n)]->command->Execute(nullptr, adExecuteNoRecords, nullptr),
                S_OK)
                << n;
            expected.push_back(n);
        }
    };
    run({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 5, 2, 10, 1, 11, 3, 5, 12, 2, 7, 7, 1});
    // A text run by a command made anew finds the statement a command of its text left.
    ASSERT_EQ(Exec(db.Get(), insert(7)), S_OK);
    expected.push_back(7);
    run({7, 1});
    // Command 0 takes the texts of 1 and 2 in turn, and at last its own again; each
    // time its run before was the session's last.
    for (const int n : {1, 2, 1, 0}) {
        ASSERT_EQ(commands[0]->command->put_CommandText(Bstr(insert(n))), S_OK);
        run({0});
        expected.back() = n;
    }
    run({1, 2, 0});
    const auto expectRows = [&] {
        Ptr<ADORecordset> rows;
        ASSERT_EQ(Query(db.Get(), u"SELECT n FROM s ORDER BY rowid", rows), S_OK);
        EXPECT_EQ(Column(rows.Get(), u"n"), expected);
    };
    expectRows();
    ASSERT_EQ(Exec(db.Get(), u"DROP TABLE s"), S_OK);
    EXPECT_EQ(commands[3]->command->Execute(nullptr, adExecuteNoRecords, nullptr), DB_E_ERRORSINCOMMAND);
    ASSERT_EQ(Exec(db.Get(), u"CREATE TABLE s (n INTEGER)"), S_OK);
    expected.clear();
    run({3, 4, 3});
    expectRows();
}

// A kept statement keeps its markers bound between runs and binds again only those
// whose values changed: each run inserts exactly its own values, whatever the run
// before bound (the same, another of the same length, another kind, a text too long
// or too wide to lie in a buffer, a long one whose binding is let go), whatever
// another statement of as many markers bound in between, and after SQLite prepared
// the statement again for a changed table.
TEST_F(SqliteTest, AKeptStatementRunAgainBindsEachRunsValues)
{
    ASSERT_EQ(Exec(db.Get(), u"CREATE TABLE k (a, b, c)"), S_OK);
    ASSERT_EQ(Exec(db.Get(), u"CREATE TABLE other (a, b, c)"), S_OK);
    // A value of a run: a text, a number, a day after TheDate or null.
    struct Bound
    {
        enum Kind
        {
            kText,
            kNumber,
            kDay,
            kNull
        } kind;
        std::u16string text;
        int number;
    };
    const auto text = [](std::u16string t) { return Bound{Bound::kText, std::move(t), 0}; };
    const auto number = [](int n) { return Bound{Bound::kNumber, {}, n}; };
    const auto day = [](int d) { return Bound{Bound::kDay, {}, d}; };
    const Bound null{Bound::kNull, {}, 0};
    const std::u16string wide(300, u'w'), large(3000, u'L');
    const std::vector<std::vector<Bound>> runs{
        {text(u"alpha"), number(1), day(0)},    {text(u"alpha"), number(1), day(0)},
        {text(u"alphb"), number(2), day(0)},    {text(u"\u00e4lpha"), number(2), day(1)},
        {text(u"alpha"), null, text(u"alpha")}, {text(wide), null, text(u"alpha")},
        {text(u"alpha"), number(1), day(0)},    {text(large), number(1), day(0)},
        {text(u"alpha"), number(1), day(0)},    {text(u""), number(1), null},
        {text(u""), number(1), null},           {text(u"alpha"), number(1), day(0)},
    };
    const auto variant = [](const Bound& value) {
        switch (value.kind) {
        case Bound::kText:
            return Var::Text(value.text);
        case Bound::kNumber:
            return Var::I4(value.number);
        case Bound::kDay: {
            VARIANT stamp;
            VariantInit(&stamp);
            stamp.vt = VT_DATE;
            stamp.date = TheDate() + value.number;
            return Var(stamp);
        }
        case Bound::kNull:
            break;
        }
        return Var::Null();
    };
    const auto type = [](const Bound& value) {
        return value.kind == Bound::kText     ? adVarWChar
               : value.kind == Bound::kNumber ? adInteger
               : value.kind == Bound::kDay    ? adDBTimeStamp
                                              : adEmpty;
    };
    // As SQLite's quote() writes it.
    const auto quoted = [](const Bound& value) -> std::u16string {
        switch (value.kind) {
        case Bound::kText:
            return u"'" + value.text + u"'";
        case Bound::kNumber: {
            const std::string digits = std::to_string(value.number);
            return std::u16string(digits.begin(), digits.end());
        }
        case Bound::kDay:
            return value.number == 0 ? u"'2024-03-05 14:02:11.250'" : u"'2024-03-06 14:02:11.250'";
        case Bound::kNull:
            break;
        }
        return u"NULL";
    };
    std::vector<std::u16string> expected;
    const auto insert = [&](const std::vector<Bound>& run) {
        Var a = variant(run[0]), b = variant(run[1]), c = variant(run[2]);
        ASSERT_EQ(Exec(db.Get(), u"INSERT INTO k (a, b, c) VALUES (?, ?, ?)",
                       {{type(run[0]), &a}, {type(run[1]), &b}, {type(run[2]), &c}}),
                  S_OK);
        expected.push_back(quoted(run[0]) + u"|" + quoted(run[1]) + u"|" + quoted(run[2]));
    };
    for (std::size_t i = 0; i < runs.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "run " << i);
        insert(runs[i]);
        Var a = Var::Text(u"zzzzz"), b = Var::I4(99), c = Var::Text(u"other");
        ASSERT_EQ(Exec(db.Get(), u"INSERT INTO other VALUES (?, ?, ?)",
                       {{adVarWChar, &a}, {adInteger, &b}, {adVarWChar, &c}}),
                  S_OK);
    }
    // The table changed: SQLite prepares the statement again and hands its bindings over.
    ASSERT_EQ(Exec(db.Get(), u"ALTER TABLE k ADD COLUMN d"), S_OK);
    insert(runs.back());
    insert({text(u"alpha"), number(3), day(0)});
    // Rows run in one call share values with the row before.
    {
        const CommandOn rows(db.Get(), u"INSERT INTO k (a, b, c) VALUES (?, ?, ?)");
        const std::vector<std::vector<Bound>> values{{text(u"key"), number(5), day(0)},
                                                     {text(u"key"), number(5), day(1)},
                                                     {text(u"kez"), null, day(1)}};
        std::vector<Var> held;
        std::vector<DataTypeEnum> types;
        for (const std::vector<Bound>& row : values)
            for (const Bound& value : row) {
                held.push_back(variant(value));
                types.push_back(type(value));
            }
        std::vector<VARIANT> raw;
        for (const Var& value : held)
            raw.push_back(value.v);
        LONG done = -1;
        ASSERT_EQ(ExecuteADOCommandRowsWith(rows.command.Get(), 3, 3, raw.data(), types.data(), &done), S_OK);
        EXPECT_EQ(done, 3);
        for (const std::vector<Bound>& row : values)
            expected.push_back(quoted(row[0]) + u"|" + quoted(row[1]) + u"|" + quoted(row[2]));
    }
    insert({text(u"kez"), null, day(1)});

    Ptr<ADORecordset> read;
    ASSERT_EQ(Query(db.Get(),
                    u"SELECT quote(a) || '|' || quote(b) || '|' || quote(c) AS r FROM k ORDER BY rowid", read,
                    adOpenForwardOnly),
              S_OK);
    std::vector<std::u16string> found;
    VARIANT_BOOL eof = VARIANT_FALSE;
    for (read->get_EOF(&eof); !eof; read->MoveNext(), read->get_EOF(&eof)) {
        Var v;
        Value(read.Get(), u"r", v);
        found.push_back(Text(v.v));
    }
    EXPECT_EQ(found, expected);
    Ptr<ADORecordset> others;
    ASSERT_EQ(Query(db.Get(), u"SELECT count(*) AS n FROM other WHERE a = 'zzzzz' AND b = 99 AND c = 'other'",
                    others),
              S_OK);
    EXPECT_EQ(Column(others.Get(), u"n"), std::vector<LONG>{static_cast<LONG>(runs.size())});
}

// A forward-only record set reads each row over the cells of the one before: whatever
// a column held before (longer or shorter text, NULL, a number, a date), each row reads
// as it is, and a value taken from a row keeps its text when the cursor moves on.
TEST(SqliteTextTest, EachRowReadsAsItIsWhateverTheRowBeforeHeld)
{
    Ptr<ADOConnection> db;
    ASSERT_EQ(OpenConnection(u"Provider=SQLite;Data Source=:memory:", db), S_OK);
    ASSERT_EQ(Exec(db.Get(), u"CREATE TABLE t (n INTEGER, a TEXT, i INTEGER, d DATETIME)"), S_OK);
    ASSERT_EQ(Exec(db.Get(), u"INSERT INTO t VALUES (1, 'a long first text', 'text in a number', 'no date'), "
                             u"(2, 'short', 7, '2024-05-06 07:08:09.000'), (3, NULL, 'x', 'later'), "
                             u"(4, '\u00e4\u20ac', NULL, NULL), (5, '', '', ''), "
                             u"(6, 'a text longer than every one before it', 'again text', 'z')"),
              S_OK);
    Ptr<ADORecordset> rows;
    ASSERT_EQ(Query(db.Get(), u"SELECT a, i, d FROM t ORDER BY n", rows, adOpenForwardOnly), S_OK);
    std::vector<std::string> read;
    Var first;
    VARIANT_BOOL eof = VARIANT_FALSE;
    for (rows->get_EOF(&eof); !eof; rows->MoveNext(), rows->get_EOF(&eof)) {
        std::string line;
        for (const char16_t* name : {u"a", u"i", u"d"}) {
            Var v;
            Value(rows.Get(), name, v);
            line +=
                std::to_string(v.v.vt) + ":" + (v.v.vt == VT_BSTR ? Narrow(Text(v.v)) : std::string()) + "|";
        }
        if (read.empty())
            Value(rows.Get(), u"a", first);
        read.push_back(line);
    }
    const std::string text = std::to_string(VT_BSTR) + ":";
    const std::string null = std::to_string(VT_NULL) + ":|";
    EXPECT_EQ(read, (std::vector<std::string>{
                        text + "a long first text|" + text + "text in a number|" + text + "no date|",
                        text + "short|" + std::to_string(VT_I4) + ":|" + std::to_string(VT_DATE) + ":|",
                        null + text + "x|" + text + "later|",
                        text + "??|" + null + null, // Narrow shows a unit beyond ASCII as "?"
                        text + "|" + text + "|" + text + "|",
                        text + "a text longer than every one before it|" + text + "again text|" + text + "z|",
                    }));
    EXPECT_EQ(Narrow(Text(first.v)), "a long first text");
}
