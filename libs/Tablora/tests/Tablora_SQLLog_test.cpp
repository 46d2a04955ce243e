/*
 * Checks what the connection logs about the statements it runs and where that goes. The fixture
 * opens a SQLite database, and most tests run one small update, with the entries caught by a
 * recorder attached to the connection. The last test uses a log file instead and reads it back
 * from disk. Start time and duration differ from run to run, so they are checked for their form
 * and cut out before texts are compared.
 */
#include "Tablora_TestConnection.h"

#include <Pathwise_TimeStamp.h>

#include <kelmar/testing/Files.h>

#include <regex>

using namespace TabloraTest;
using Tablora::String;
using Value = Tablora::IParameters::Value;

namespace {

class SQLLog : public ConnectionTest
{
protected:
    void SetUp() override
    {
        connection = OpenSqlite();
        Run(connection, u"CREATE TABLE T (ID INTEGER, A TEXT, B TEXT, C TEXT, D TEXT)");
        Run(connection, u"INSERT INTO T (ID) VALUES (7)");
    }

    // Runs the update of A with the value, logged to the recorder.
    void Update(const Value& value, const char16_t* name = u"A")
    {
        const auto command = Tablora::DBCommand::Create(Holdwell::CoPtrC<Tablora::IConnection>(connection));
        // The tab and the line break are deliberate: the log must turn each into a single blank.
        command->SetCommandText(u"UPDATE T\tSET A = ?\r\nWHERE ID = 7");
        command->GetParams_()->CreateParam_(name, value);
        command->Execute();
    }

    // The statement entry with its start and duration cut out.
    static std::string WithoutTimes(const std::string& entry)
    {
        // The milliseconds of the start are optional. The duration is either the fixed text for
        // less than one millisecond or a series of number and unit pairs, such as 2 sec 15 msec.
        static const std::regex head(
            R"(^\[start=\d\d\.\d\d\.\d{4} \d\d:\d\d:\d\d(:\d{3})?, spent=(< 1 msec|(\d+ [A-Za-z]+ ?)+)\] )");
        std::smatch m;
        // An entry of another form is returned inside a marker, so the failing comparison prints
        // it in full.
        if (!std::regex_search(entry, m, head))
            return "<no statement head: " + entry + ">";
        return "[start=S, spent=D] " + m.suffix().str();
    }

    Holdwell::CoPtr<Tablora::DBConnection> connection;
    // Declared after the connection, so it is destroyed before it.
    Recorder log;
};

} // namespace

TEST_F(SQLLog, AStatementEntryShowsItsTextOnOneLineAndEachValue)
{
    log.Attach(*connection);
    struct Case
    {
        Value value;
        const char16_t* name;
        const char* line;
    };
    const std::u16string sixty(60, u'x');
    // Each case gives the value line expected for one kind of value: long text is cut and ends in
    // dots, a quote is doubled, a default-constructed String shows as NULL, and a parameter named
    // Password or pwd is masked. The statement itself has only a question mark, so the name
    // matters just for the log.
    const Case cases[] = {
        {Value(String(u"abc")), u"A", "1 - 'abc'"},
        {Value(String(sixty.c_str())), u"A", "1 - 'xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx...'"},
        {Value(String(u"it's")), u"A", "1 - 'it''s'"},
        {Value(String()), u"A", "1 - 'NULL'"},
        {Value(String(u"geheim")), u"Password", "1 - '***'"},
        {Value(String(u"geheim")), u"pwd", "1 - '***'"},
    };
    for (const Case& c : cases) {
        log.entries.clear();
        Update(c.value, c.name);
        const auto entries = log.Entries();
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_EQ(WithoutTimes(entries[0]),
                  std::string("[start=S, spent=D] UPDATE T SET A = ? WHERE ID = 7\r\n") + c.line + "\r\n");
    }
    // With values switched off the whole line goes, number included, and the statement text stays.
    connection->SetLogParamValues(false);
    log.entries.clear();
    Update(Value(String(u"abc")));
    EXPECT_EQ(WithoutTimes(log.Entries().at(0)), "[start=S, spent=D] UPDATE T SET A = ? WHERE ID = 7\r\n");
}

TEST_F(SQLLog, WithLoggingOffNothingIsWrittenOrMeasured)
{
    log.Attach(*connection);
    // Counting to 300000 makes the statement slow enough for a duration above zero, which the
    // check after the quiet update needs for comparison.
    Run(connection, u"WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 300000) "
                    u"INSERT INTO T (ID) SELECT count(*) FROM c");
    const Chronel::TimeSpan measured = connection->LastExecutionTime();
    EXPECT_GT(measured.GetAsTicks(), 0);
    connection->SetLoggingEnabled(false);
    log.entries.clear();
    Update(Value(String(u"abc")));
    EXPECT_TRUE(log.Entries().empty());
    // The short update would have replaced the long duration if it had been timed, so an unchanged
    // value shows that it wasn't.
    EXPECT_EQ(connection->LastExecutionTime(), measured);
}

TEST_F(SQLLog, TheOwnFileFollowsItsNameAndTimeStamp)
{
    KelmarTest::TemporaryFolder folder("tablora-log");
    const std::string path = folder.Path("sql.log").string();
    const String name(path.c_str());
    connection->SetLogFileName(name);
    // Setting a name isn't enough: there is no effective file until logging is switched on.
    EXPECT_TRUE(connection->GetEffectiveLogFileName().IsEmpty());
    connection->SetLoggingEnabled(true);
    EXPECT_EQ(Narrow(connection->GetEffectiveLogFileName()), path);
    // A name that differs only in case counts as the same file, so the first spelling is kept.
    connection->SetLogFileName(String(folder.Path("SQL.LOG").string().c_str()));
    EXPECT_EQ(Narrow(connection->GetLogFileName()), path);
    Update(Value(String(u"abc")));
    // Logging is switched off before the file is read back.
    connection->SetLoggingEnabled(false);
    const std::string written = KelmarTest::ReadFile(path);
    EXPECT_NE(written.find("[ThreadID="), std::string::npos) << written;
    EXPECT_NE(written.find("] UPDATE T SET A = ? WHERE ID = 7\r\n1 - 'abc'\r\n"), std::string::npos)
        << written;

    // The two clock readings enclose the moment when logging is switched on, so the time in the
    // file name must lie between them, limits included.
    const Chronel::DateTime before = Chronel::DateTime::Now();
    connection->SetLogFileTimeStampEnabled(true);
    connection->SetLoggingEnabled(true);
    const Chronel::DateTime after = Chronel::DateTime::Now();
    const String effective = connection->GetEffectiveLogFileName();
    EXPECT_TRUE(std::regex_match(Narrow(effective), std::regex(".*/sql\\d{17}\\.log"))) << Narrow(effective);
    const Chronel::DateTime stamp = Pathwise::GetFileNameTimeStamp(effective);
    EXPECT_LE(before, stamp);
    EXPECT_LE(stamp, after);
}
