// What the tests of connections, commands and the log share: a connection with the
// fake catalogue, the log entries it writes, and its handlers' calls.
#pragma once

#include <Tablora_Command.h>
#include <Tablora_Connection.h>

#include <kelmar/testing/FakeTableDefs.h>
#include <kelmar/testing/PinnedLocale.h>

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

namespace TabloraTest {

inline std::string Narrow(const Textura::StringT<char>& text)
{
    return std::string(text.IsEmpty() ? "" : text.c_str(), static_cast<std::size_t>(text.Length()));
}

inline std::string Narrow(const Textura::StringT<char16_t>& text)
{
    return Narrow(Textura::StringT<char>(text));
}

// Raises `most` to `value` when it is below it, from any thread.
inline void RaiseTo(std::atomic<int>& most, int value)
{
    int seen = most.load();
    while (value > seen && !most.compare_exchange_weak(seen, value)) {
    }
}

// Runs `run`; a failure is counted, not raised. For the threads of concurrency tests.
template <class F>
void CountingFailures(std::atomic<int>& failures, const F& run)
{
    Faulter::ExceptionInfoPtr error;
    Faulter::SafeExecuteCall(run, error);
    if (!error.IsNull())
        ++failures;
}

// Records the entries of the SQL log and the statements of OnExecuteSQL.
struct Recorder
{
    void OnLog(const Tablora::IEventLog*, const Textura::StringT<char>& entry)
    {
        std::lock_guard guard(lock);
        entries.push_back(Narrow(entry));
    }
    void OnExecuteSQL(const Tablora::IConnection*, const Textura::StringT<char16_t>& text)
    {
        std::lock_guard guard(lock);
        executed.push_back(Narrow(text));
    }
    std::vector<std::string> Entries()
    {
        std::lock_guard guard(lock);
        return entries;
    }

    // Makes the connection log to this recorder, logging on.
    void Attach(Tablora::DBConnection& connection)
    {
        Tablora::OnLogHandler log;
        log.Bind<Recorder, &Recorder::OnLog>(this);
        connection.SetOnLog(log);
        Tablora::OnExecuteSQLHandler run;
        run.Bind<Recorder, &Recorder::OnExecuteSQL>(this);
        connection.SetOnExecuteSQL(run);
        connection.SetLoggingEnabled(true);
    }

    std::mutex lock;
    std::vector<std::string> entries;
    std::vector<std::string> executed;
};

// An OnError handler that sets the retry flag for its first `retries` calls.
struct Retrier
{
    void OnError(const Tablora::IConnection*, Faulter::ExceptionInfoPtr&, bool& retry)
    {
        retry = ++calls <= retries;
    }
    // Makes it the connection's handler.
    void Attach(Tablora::DBConnection& connection)
    {
        Tablora::OnErrorHandler handler;
        handler.Bind<Retrier, &Retrier::OnError>(this);
        connection.SetOnError(handler);
    }

    int retries = 0;
    int calls = 0;
};

// A German user, so that dates read dd.MM.yyyy; the fake catalogue installed.
class ConnectionTest : public ::testing::Test
{
protected:
    Holdwell::CoPtr<Tablora::DBConnection> OpenSqlite(const std::u16string& source = u":memory:")
    {
        Holdwell::CoPtr<Tablora::DBConnection> connection = Tablora::DBConnection::Create(true);
        connection->Open(Tablora::String(u"Provider=SQLite;Data Source=") + Tablora::String(source.c_str()));
        return connection;
    }
    static void Run(const Holdwell::CoPtr<Tablora::DBConnection>& connection, const char16_t* sql)
    {
        connection->ExecuteCommand(Tablora::String(sql));
    }

    KelmarTest::PinnedLocale locale{1031};
    KelmarTest::FakeTableDefsScope catalogue;
};

} // namespace TabloraTest

namespace TabloraTest {

// A connection to the server that scripts/pg-fixture runs, whose connection string
// the fixture wrote into `folder`; null while the fixture has not started.
inline Holdwell::CoPtr<Tablora::DBConnection> OpenFixtureServer(const std::string& folder)
{
    std::ifstream file(folder + "/connection");
    std::string text;
    std::getline(file, text);
    if (text.empty())
        return {};
    Holdwell::CoPtr<Tablora::DBConnection> connection = Tablora::DBConnection::Create(true);
    connection->Open(Tablora::String(text.c_str()));
    return connection;
}

// The first column of a query's rows as integers, read through the data-access
// layer beneath the connection, so that what the layer's own record sets wrote is
// checked by other means than themselves.
inline std::vector<int> Column(const Holdwell::CoPtr<Tablora::DBConnection>& connection, const char16_t* sql)
{
    ADOCommand* made = nullptr;
    CreateADOCommand(&made);
    const Holdwell::CoPtr<ADOCommand> command(made);
    command->putref_ActiveConnection(connection->ADOConnection_().Get());
    BSTR text = SysAllocString(sql);
    command->put_CommandText(text);
    SysFreeString(text);
    ADORecordset* raw = nullptr;
    std::vector<int> values;
    if (FAILED(command->Execute(nullptr, adCmdText, &raw)) || !raw) {
        ADD_FAILURE() << "the query failed";
        return values;
    }
    const Holdwell::CoPtr<ADORecordset> rows(raw);
    for (;;) {
        VARIANT_BOOL eof = VARIANT_FALSE;
        rows->get_EOF(&eof);
        if (eof)
            break;
        ADOFields* fields = nullptr;
        rows->get_Fields(&fields);
        const Holdwell::CoPtr<ADOFields> held(fields);
        VARIANT index;
        VariantInit(&index);
        index.vt = VT_I4;
        index.lVal = 0;
        ADOField* field = nullptr;
        held->get_Item(index, &field);
        const Holdwell::CoPtr<ADOField> first(field);
        VARIANT value;
        VariantInit(&value);
        first->get_Value(&value);
        VARIANT number;
        VariantInit(&number);
        VariantChangeType(&number, &value, 0, VT_I4);
        values.push_back(number.lVal);
        VariantClear(&value);
        rows->MoveNext();
    }
    return values;
}

} // namespace TabloraTest

namespace TabloraTest {

// The counts that ExecuteAffected reports for the statements of a compare-and-set on
// a table T (V INTEGER) of three rows 1, 1, 2, which the caller has made: an update
// of two rows, an update whose condition no longer matches, a delete and an insert.
// A second run of the same command counts its own rows, not the first run's.
inline void ExpectTheRowsEachStatementChanged(const Holdwell::CoPtr<Tablora::DBConnection>& connection)
{
    using Value = Tablora::IParameters::Value;
    const auto update = connection->CreateCommand();
    update->SetTemplateCommandText(u"UPDATE T SET V=? WHERE V=?");
    update->GetParams_()->CreateParam_(u"NEW", Value(3));
    update->GetParams_()->CreateParam_(u"OLD", Value(1));
    EXPECT_EQ(update->ExecuteAffected(), 2);
    EXPECT_EQ(update->ExecuteAffected(), 0) << "the value read is gone: nothing is set";
    const struct
    {
        const char16_t* sql;
        int changed;
    } cases[] = {
        {u"DELETE FROM T WHERE V=2", 1},
        {u"DELETE FROM T WHERE V=2", 0},
        {u"INSERT INTO T (V) VALUES (5)", 1},
    };
    for (const auto& c : cases) {
        const auto command = connection->CreateCommand();
        command->SetCommandText(c.sql);
        EXPECT_EQ(command->ExecuteAffected(), c.changed) << Narrow(Tablora::String(c.sql));
    }
    EXPECT_EQ(Column(connection, u"SELECT V FROM T ORDER BY V"), (std::vector<int>{3, 3, 5}));
}

} // namespace TabloraTest
