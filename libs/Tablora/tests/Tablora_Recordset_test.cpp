/*
 * Drives Tablora's record sets against a small SQLite table that the fixture builds again for each
 * test. The tests open rows through the connection, through a command or on a DBRecordset they
 * create themselves, then move, filter, edit or copy them. Edits are checked by a new query, so
 * that the database is judged and not the record set's own buffer. Failures are compared by their
 * text, which RaisedText catches. The test of opening with retries also uses a recorder and a
 * retrier attached to the connection, and a foreign command class.
 */
#include "Tablora_TestConnection.h"

#include <Tablora_FieldValues.h>
#include <Tablora_Recordset.h>

#include <Askwell_Query.h>
#include <Askwell_Sets.h>

#include <kelmar/testing/Files.h>
#include <kelmar/testing/Raised.h>

#include <atomic>
#include <chrono>
#include <thread>

using namespace TabloraTest;
using Tablora::String;

namespace {

class Recordset : public ConnectionTest
{
protected:
    void SetUp() override
    {
        connection = OpenSqlite();
        Run(connection, u"CREATE TABLE T (ID INTEGER PRIMARY KEY, NAME TEXT)");
        // The names are chosen so that their order differs from that of the IDs and two of them
        // share the prefix b. Sorting and filtering thus give results that can't be mistaken for
        // the plain order.
        Run(connection, u"INSERT INTO T VALUES (1, 'c'), (2, 'b'), (3, 'bx')");
    }

    // A static cursor is opened on the client, any other type on the server. With the defaults the
    // rows are static and read-only, so a test that edits has to pass a lock type such as
    // adLockOptimistic.
    Holdwell::CoPtr<Tablora::IRecordset> Open(const char16_t* sql, CursorTypeEnum cursor = adOpenStatic,
                                              LockTypeEnum lock = adLockReadOnly)
    {
        return connection->OpenRecordset(String(sql), cursor, lock,
                                         cursor == adOpenStatic ? adUseClient : adUseServer);
    }

    // The IDs of the rows in view, from the first; the cursor ends past the last.
    static std::vector<int> Ids(const Holdwell::CoPtr<Tablora::IRecordset>& rows)
    {
        std::vector<int> ids;
        // Starting with MoveFirst makes the result independent of where the test left the cursor.
        // The ID column must be in the statement.
        for (rows->MoveFirst(); !rows->GetEOF(); rows->MoveNext())
            ids.push_back(Tablora::GetIntValue(rows->GetFields(), u"ID"));
        return ids;
    }

    // Runs the callable and cuts the asserted condition out of the text it raises, so a test can
    // name the exact precondition that refused the call.
    static std::string Condition(const std::function<void()>& raise)
    {
        return KelmarTest::AssertedCondition(KelmarTest::RaisedText(raise));
    }

    Holdwell::CoPtr<Tablora::DBConnection> connection;
};

// A command of another class than DBCommand.
class ForeignCommand : public Holdwell::UnknownImplBase, public Tablora::ICommand
{
public:
    using Holdwell::UnknownImplBase::AddRef;
    using Holdwell::UnknownImplBase::QueryInterface;
    using Holdwell::UnknownImplBase::Release;

    void CreateParams(const Holdwell::CoPtrC<ZEPT::IProperties>&) override {}
    void CreateParams(const Askwell::QueryParamArray&) override {}
    void CreateParams(Askwell::QueryParamIterator) override {}
    void Execute() override {}
    int ExecuteAffected() override { return 0; }
    String GetCommandText() const override { return {}; }
    Tablora::IParameters* GetParams_() const override { return nullptr; }
    Holdwell::CoPtr<Tablora::IParameters> GetParams() override { return {}; }
    Holdwell::CoPtrC<Tablora::IParameters> GetParams() const override { return {}; }
    String GetTemplateCommandText() const override { return {}; }
    Holdwell::CoPtr<Tablora::IRecordset> OpenRecordset(int, CursorTypeEnum, LockTypeEnum,
                                                       CursorLocationEnum) override
    {
        return {};
    }
    void SafeExecute(Faulter::ExceptionInfoPtr&) override {}
    Holdwell::CoPtr<Tablora::IRecordset> SafeOpenRecordset(int, CursorTypeEnum, LockTypeEnum,
                                                           CursorLocationEnum,
                                                           Faulter::ExceptionInfoPtr&) override
    {
        return {};
    }
    void SetCommandText(const String&) override {}
    void SetTemplateCommandText(const String&) override {}

protected:
    // Answers for ICommand and otherwise clears the out pointer and returns E_NOINTERFACE, as COM
    // requires. A caller can therefore hold this object as a command but gets no further Tablora
    // interface from it.
    HRESULT QueryInterface_(REFIID iid, void** object) override
    {
        if (Holdwell::AnswerInterface<Tablora::ICommand>(iid, this, object))
            return S_OK;
        *object = nullptr;
        return E_NOINTERFACE;
    }
};

int Count(const std::vector<std::string>& entries, const std::string& head)
{
    int n = 0;
    // Searching backwards from position 0 can match only at the very start, so this counts entries
    // that begin with the head, not those that merely contain it.
    for (const std::string& entry : entries)
        n += entry.rfind(head, 0) == 0 ? 1 : 0;
    return n;
}

} // namespace

TEST_F(Recordset, NavigatesFindsSortsAndFiltersOneTable)
{
    // A record set that was never opened answers these questions without raising: it is at both
    // ends at once, and empty.
    const auto closed = Tablora::DBRecordset::Create(true);
    EXPECT_TRUE(closed->GetBOF());
    EXPECT_TRUE(closed->GetEOF());
    EXPECT_TRUE(closed->IsEmpty());
    EXPECT_FALSE(closed->IsOnValidPosition());

    const auto rows = Open(u"SELECT ID, NAME FROM T ORDER BY ID");
    EXPECT_EQ(rows->GetCount(), 3);
    // From the last row, a search that went on from the cursor would miss the b in row 2.
    rows->MoveLast();
    ASSERT_TRUE(rows->Find(u"NAME = 'b'")); // from the first row, whatever the cursor
    EXPECT_EQ(rows->GetAbsolutePosition(), 2);
    // The bookmark is taken on row 2 and brings the cursor back there after it has moved to row 3.
    const Vexbind::ComVariant mark = rows->GetBookmark();
    rows->MoveLast();
    rows->SetBookmark(mark);
    EXPECT_EQ(Tablora::GetIntValue(rows->GetFields(), u"ID"), 2);
    // A search without a match leaves the cursor past the last row, so a caller must move it
    // before reading fields again.
    EXPECT_FALSE(rows->Find(u"NAME = 'zz'"));
    EXPECT_TRUE(rows->GetEOF());

    // Positions count from 1. With three rows, 0 and 4 are the nearest values outside the range,
    // and 3 is still accepted.
    EXPECT_EQ(Condition([&] { rows->SetAbsolutePosition(0); }), "newValue > 0");
    EXPECT_EQ(Condition([&] { rows->SetAbsolutePosition(4); }), "newValue <= GetCount()");
    rows->SetAbsolutePosition(3);
    EXPECT_EQ(rows->GetAbsolutePosition(), 3);
    EXPECT_EQ(Condition([&] { rows->SetMaxRecords(-1); }), "newVal >= 0");
    // Zero is the lowest value allowed, and the record set goes on working with its three rows
    // afterwards.
    rows->SetMaxRecords(0);

    rows->SetSort(u"NAME DESC");
    EXPECT_EQ(Narrow(rows->GetSort()), "NAME DESC");
    // In descending order the names are c, bx, b, which belong to the IDs 1, 3, 2.
    EXPECT_EQ(Ids(rows), (std::vector<int>{1, 3, 2}));
    // The filter works on top of the sort: row 1 drops out and 3 still comes before 2. The
    // wildcard here is the asterisk, not SQL's percent sign.
    rows->SetFilter(u"ID > 1 AND NAME LIKE 'b*'");
    EXPECT_EQ(Ids(rows), (std::vector<int>{3, 2}));
    rows->SetFilter(u"");
    rows->SetSort(u"");
    EXPECT_EQ(Ids(rows), (std::vector<int>{1, 2, 3}));
    // One row on from the first is position 2, whatever the cursor's place before.
    rows->Move(1, adBookmarkFirst);
    EXPECT_EQ(rows->GetAbsolutePosition(), 2);

    // Criteria are the data-access layer's own texts: a bad one raises and names where.
    const std::string bad = KelmarTest::RaisedText([&] { rows->SetFilter(u"ID > 1 AND"); });
    // The criterion is ten characters long, so position 11 is just past its end, where the operand
    // after AND is missing.
    EXPECT_NE(bad.find("position 11"), std::string::npos) << bad;
    // A later failure raises its own text, never the one before.
    rows->MoveLast();
    // One step beyond the last row there is no current record, so reading a field has to fail.
    rows->MoveNext();
    EXPECT_EQ(KelmarTest::RaisedText([&] { Tablora::GetIntValue(rows->GetFields(), 0); }),
              "Either BOF or EOF is True, or the current record has been deleted");

    const auto empty = Open(u"SELECT ID, NAME FROM T WHERE ID > 99");
    EXPECT_TRUE(empty->IsEmpty());
    // Searching an empty record set returns false instead of raising, and leaves it empty.
    EXPECT_FALSE(empty->Find(u"NAME = 'b'"));
    EXPECT_TRUE(empty->IsEmpty());
}

TEST_F(Recordset, AddsChangesAndDeletesOnlyWhereTheCursorAllowsIt)
{
    const auto readOnly = Open(u"SELECT ID, NAME FROM T", adOpenForwardOnly, adLockReadOnly);
    EXPECT_EQ(KelmarTest::RaisedText([&] { readOnly->AddNew(); }),
              "Cannot add record to the DBRecordset object. - DBRecordset does not support adding.");
    EXPECT_EQ(KelmarTest::RaisedText([&] { readOnly->Delete(); }),
              "Cannot delete record from DBRecordset object. - DBRecordset does not support deleting.");
    // Both refusals leave the cursor on the first row, with its fields still readable.
    EXPECT_EQ(Tablora::GetIntValue(readOnly->GetFields(), u"ID"), 1);

    const auto rows = Open(u"SELECT ID, NAME FROM T ORDER BY ID", adOpenStatic, adLockOptimistic);
    Tablora::SetValue(rows->GetFields(), u"NAME", String(u"'; DROP TABLE T; --"));
    EXPECT_TRUE(rows->IsEditing());
    // The change is written before the cursor leaves row 1. The delete after MoveNext then hits
    // row 2 and the new row gets ID 9, so 1, 3 and 9 remain.
    rows->Update();
    rows->MoveNext();
    rows->Delete();
    rows->AddNew();
    EXPECT_FALSE(rows->IsEditing()); // adding is no change of a row
    Tablora::SetValue(rows->GetFields(), u"ID", 9);
    Tablora::SetValue(rows->GetFields(), u"NAME", String(u"new"));
    rows->Update();
    EXPECT_EQ(Column(connection, u"SELECT ID FROM T ORDER BY ID"), (std::vector<int>{1, 3, 9}));
    const auto fresh = Open(u"SELECT ID, NAME FROM T WHERE ID = 1");
    EXPECT_EQ(Narrow(Tablora::GetStringValue(fresh->GetFields(), u"NAME")), "'; DROP TABLE T; --");
}

TEST_F(Recordset, SafeOpenRetriesWhileTheErrorHandlerAsksAndLogsEveryTry)
{
    Recorder log;
    log.Attach(*connection);
    Retrier retrier;
    // Two repeats make three tries. The handler is asked after each failure, the last time to
    // refuse, so calls reaches 3 as well.
    retrier.retries = 2;
    retrier.Attach(*connection);
    const auto command = connection->CreateCommand();
    // The line break and the two blanks are there for the log, which must show the statement on
    // one line with single blanks.
    command->SetCommandText(u"SELECT *\n  FROM missing");
    const auto rows = Tablora::DBRecordset::Create(true);
    // SafeOpen takes no cursor location, so it is set beforehand. The log entries below show that
    // it is used.
    rows->SetCursorLocation(adUseClient);
    Faulter::ExceptionInfoPtr error;
    // The safe form doesn't raise when the statement fails: it hands the last error back through
    // its argument and leaves the record set closed.
    rows->SafeOpen(command, adOpenStatic, adLockReadOnly, error);
    ASSERT_FALSE(error.IsNull());
    EXPECT_NE(std::string(error->GetMessage()).find("no such table: missing"), std::string::npos);
    EXPECT_EQ(retrier.calls, 3);
    const auto entries = log.Entries();
    EXPECT_EQ(Count(entries, "DBRecordset::Open_(SQL='SELECT * FROM missing', CursorType=adOpenStatic, "
                             "LockType=adLockReadOnly, CursorLocation=adUseClient)"),
              3);
    EXPECT_EQ(Count(entries, "[start="), 3);
    EXPECT_EQ(Count(entries, "[FEHLER] "), 3);
    EXPECT_EQ(log.executed.size(), 3u);
    EXPECT_FALSE(rows->IsOpen());

    // A command that isn't a DBCommand is refused by raising, even from SafeOpen. The error
    // argument is for failures of the open itself.
    const Holdwell::CoPtr<Tablora::ICommand> foreign(new Holdwell::UnknownImplT<ForeignCommand>);
    EXPECT_NE(KelmarTest::RaisedText([&] {
                  rows->SafeOpen(foreign, adOpenStatic, adLockReadOnly, error);
              }).find("cast"),
              std::string::npos);

    // Through the command: the same loop, and the raising form.
    retrier.calls = 0;
    retrier.retries = 0;
    // Here the failure shows twice, as a null record set and as a filled error. OpenRecordset on
    // the same command raises instead.
    EXPECT_TRUE(command->SafeOpenRecordset(0, adOpenStatic, adLockReadOnly, adUseClient, error).IsNull());
    EXPECT_FALSE(error.IsNull());
    EXPECT_ANY_THROW(command->OpenRecordset(0, adOpenStatic, adLockReadOnly, adUseClient));
    EXPECT_EQ(Condition([&] { command->OpenRecordset(-1, adOpenStatic, adLockReadOnly, adUseClient); }),
              "nMaxRecords >= 0");
}

TEST_F(Recordset, ConcurrencyAWriterWaitsWhileARecordSetLives)
{
    auto rows = Open(u"SELECT ID, NAME FROM T");
    // The clone is made while the first record set is alive and outlives it, which separates
    // having the rows from holding off the writer.
    const auto clone = rows->CreateClone();
    std::atomic<bool> written{false};
    std::thread writer([&] {
        Run(connection, u"INSERT INTO T VALUES (4, 'd')");
        written = true;
    });
    // Gives the writer time to finish if nothing held it back. The flag is still false because the
    // open record set makes the insert wait.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_FALSE(written);
    // Must come before the join: the writer waits for this record set, so joining first would
    // block for good.
    rows = nullptr; // the clone holds no read request
    writer.join();
    EXPECT_TRUE(written);
    // The clone still has three rows although the table now has four, so it keeps the rows it was
    // made with.
    EXPECT_EQ(clone->GetCount(), 3);

    // A record set that goes with an edit in progress cancels it quietly.
    {
        const auto editing = Open(u"SELECT ID, NAME FROM T ORDER BY ID", adOpenStatic, adLockOptimistic);
        // No Update follows, so the value is still pending when the record set is released at the
        // end of the block. The fresh query then finds the old name c.
        Tablora::SetValue(editing->GetFields(), u"NAME", String(u"never"));
        EXPECT_TRUE(editing->IsEditing());
    }
    const auto fresh = Open(u"SELECT ID, NAME FROM T WHERE ID = 1");
    EXPECT_EQ(Narrow(Tablora::GetStringValue(fresh->GetFields(), u"NAME")), "c");
}

TEST_F(Recordset, ServesAsADataSetOfPropertySets)
{
    const auto rows = Open(u"SELECT ID, NAME FROM T WHERE ID < 3 ORDER BY ID");
    const Holdwell::CoPtr<Askwell::IDataset> dataset(rows);
    const auto copy = Askwell::CopyDataset(dataset);
    // Copying runs the source to its end. The rows are then read from the copy, which stands on
    // its first row.
    EXPECT_TRUE(rows->GetEOF());
    ASSERT_EQ(copy->GetCount(), 2);
    const char* names[] = {"c", "b"};
    for (int i = 0; i < 2; ++i, copy->Next()) {
        const auto row = copy->Peek();
        EXPECT_EQ(row->PropertyCount(), 2);
        EXPECT_EQ(ZEPT::GetIntProperty(row, u"ID", 0), i + 1);
        // The property is asked for in lower case while the column is NAME, so property names
        // ignore case too.
        EXPECT_EQ(Narrow(ZEPT::GetStringProperty(row, u"name", u"")), names[i]);
    }

    // Opened again on another statement, the rows carry that statement's columns.
    const auto command = connection->CreateCommand();
    command->SetCommandText(u"SELECT NAME AS LABEL, ID, ID + 1 AS NEXT FROM T WHERE ID = 3");
    // The record set is opened again while the dataset pointer still refers to it, so Peek must
    // not return columns remembered from the first statement.
    rows->Open(command, adOpenStatic, adLockReadOnly);
    std::string columns;
    const auto row = dataset->Peek();
    for (auto it = row->PropertiesBegin(); !it.AtEnd(); it.Next())
        columns +=
            Narrow(it.c_At().first) + "=" + Narrow(ZEPT::GetStringProperty(row, it.c_At().first, u"")) + ";";
    // The properties come in the order of the select list, under their aliases, and the computed
    // column gives 3 + 1 = 4.
    EXPECT_EQ(columns, "LABEL=bx;ID=3;NEXT=4;");
}

TEST_F(Recordset, OpensFromQueriesAndSchemaRowsetsAndSavesAsXml)
{
    Askwell::QueryParamArray params;
    // The value 2 fills the question mark, so the query returns the rows 2 and 3.
    params.Add(
        Holdwell::CoPtr<Askwell::IQueryParam>(Askwell::QueryParam::Create(u"ID", Askwell::QueryValue(2))));
    const auto query = Askwell::SQLQuery::Create(u"SELECT ID, NAME FROM T WHERE ID >= ? ORDER BY ID", params);
    const auto rows = connection->OpenRecordset(Holdwell::CoPtrC<Askwell::IQuery>(query), adOpenStatic,
                                                adLockReadOnly, adUseClient);
    EXPECT_EQ(rows->GetCount(), 2);

    const auto tables = connection->GetSchema(adSchemaTables);
    // The table was created as T and is found as t, since the comparison in Find ignores case.
    ASSERT_TRUE(tables->Find(u"TABLE_NAME = 't'"));
    EXPECT_EQ(Narrow(Tablora::GetStringValue(tables->GetFields(), u"TABLE_TYPE")), "TABLE");

    KelmarTest::TemporaryFolder folder("tablora-recordset");
    const std::string path = folder.Path("rows.xml").string();
    const String name(std::u16string(path.begin(), path.end()).c_str());
    rows->Save(name, adPersistXML);
    EXPECT_NE(KelmarTest::ReadFile(path).find("bx"), std::string::npos);
    // The other format is refused by raising. It gets a file name of its own, so the attempt has
    // nothing to do with the XML file just read.
    EXPECT_NE(KelmarTest::RaisedText([&] { rows->Save(name + u"2", adPersistADTG); }).find("not supported"),
              std::string::npos);
}
