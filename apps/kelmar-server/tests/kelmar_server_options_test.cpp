/*
 * Checks how the server's arguments and its configuration file become an Options value, which text
 * each bad input is refused with, how passwords are masked and how a log line is written. Parse
 * builds an argument vector as main would get it and hands it to ParseOptions; Refusal calls Parse
 * and turns the StartError thrown there into its message, so that a table of cases can compare
 * plain strings. No server is started. The tests of the configuration file write one into a
 * temporary folder, which --data or --config then names.
 */
#include "kelmar_server_log.h"
#include "kelmar_server_options.h"

#include <kelmar/testing/Files.h>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <string>
#include <vector>

namespace {

using KelmarServer::Options;
using KelmarServer::ParseOptions;
using KelmarServer::StartError;

// The arguments come by value because argv needs pointers to writable characters; the strings and
// the pointers to them live until the return.
Options Parse(std::vector<std::string> arguments)
{
    // Index 0 is the program's name, as in main, so the first argument under test stands at index
    // 1. It goes in before the pointers are taken, since an insertion later would leave them
    // dangling.
    arguments.insert(arguments.begin(), "kelmar-server");
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    // The closing null pointer is part of what main gets but is not counted: the size passed on is
    // that of arguments.
    argv.push_back(nullptr);
    return ParseOptions(static_cast<int>(arguments.size()), argv.data());
}

// Each refusal has to carry ecBadArguments, whatever its text.
std::string Refusal(const std::vector<std::string>& arguments)
{
    try {
        Parse(arguments);
    } catch (const StartError& error) {
        EXPECT_EQ(error.Code(), KelmarServer::ecBadArguments);
        return error.what();
    }
    // Reached when ParseOptions throws nothing; the text equals no expected message, so an
    // accepted case fails the comparison visibly.
    return "(taken)";
}

TEST(KelmarServerOptions, DefaultsFollowTheDataFolder)
{
    // The slash at the end is dropped before the other paths are derived: "/nowhere/d/" gives
    // "/nowhere/d" and then "/nowhere/d/kelmar.db". The test makes no such folder, so parsing must
    // not need one.
    const Options options = Parse({"--data", "/nowhere/d/"});
    EXPECT_EQ(options.dataFolder, "/nowhere/d");
    EXPECT_EQ(options.listenAddress, "127.0.0.1");
    EXPECT_EQ(options.port, 8080);
    EXPECT_EQ(options.storeKind, KelmarServer::skSQLite);
    EXPECT_EQ(options.store, "/nowhere/d/kelmar.db");
    EXPECT_EQ(options.definitions, "/nowhere/d/definitions.xml");
    EXPECT_EQ(options.indexerJobsFile, "/nowhere/d/indexer-jobs.xml");
    EXPECT_EQ(options.adminUser, "admin");
    EXPECT_TRUE(options.allowMultipleLogons);
    EXPECT_EQ(options.authMethods, std::vector<std::string>{"UserLogon"});
    EXPECT_EQ(options.configFile, "");
    EXPECT_TRUE(options.dataLog);
    EXPECT_EQ(KelmarServer::DataLogFolder(options), "/nowhere/d/datalog");
    // Help is taken without --data, which is required otherwise.
    EXPECT_TRUE(Parse({"-h"}).help);
    EXPECT_FALSE(Parse({"--data", "/d", "--data-log", "off"}).dataLog);
}

TEST(KelmarServerOptions, TakesBothSpellingsOfAValue)
{
    // The prefix of --store selects the kind and is cut off, so "postgresql:DSN=x;PWD=y" leaves
    // "DSN=x;PWD=y". The blank after the comma in the list of methods is not part of the second
    // name.
    const Options options =
        Parse({"--data=/d", "--listen=0.0.0.0:0", "--store", "postgresql:DSN=x;PWD=y", "--auth-methods",
               "UserLogon, Kerberos", "--keep-alive=5", "--detail-log", "yes"});
    EXPECT_EQ(options.listenAddress, "0.0.0.0");
    EXPECT_EQ(options.port, 0);
    EXPECT_EQ(options.storeKind, KelmarServer::skPostgreSQL);
    EXPECT_EQ(options.store, "DSN=x;PWD=y");
    EXPECT_EQ(options.authMethods, (std::vector<std::string>{"UserLogon", "Kerberos"}));
    EXPECT_EQ(options.keepAliveSeconds, 5);
    EXPECT_TRUE(options.detailLog);
}

TEST(KelmarServerOptions, RefusesBadArgumentsByName)
{
    const std::string listen =
        "--listen wants ADDRESS:PORT (a dotted IPv4 address and a port from 0 to 65535): ";
    const std::string store = "--store wants sqlite:FILE or postgresql:CONNECTION: ";
    // The numbers lie just outside their ranges, such as 0 for 1 to 86400 and 1001 for 1 to 1000.
    // An unknown option is named without its value, and a password in a refused store is masked.
    const struct
    {
        std::vector<std::string> arguments;
        std::string message;
    } cases[] = {
        {{"--data", "/d", "--frobnicate"}, "unknown option '--frobnicate'"},
        {{"--data", "/d", "--frobnicate=1"}, "unknown option '--frobnicate'"},
        {{"--data", "/d", "-x"}, "unknown option '-x'"},
        {{"--data", "/d", "--listen"}, "option '--listen' wants a value"},
        {{"--listen", "127.0.0.1:1"}, "--data DIR is required"},
        {{"--data", "/d", "--listen", "127.0.0.1"}, listen + "'127.0.0.1'"},
        {{"--data", "/d", "--listen", "300.1.1.1:80"}, listen + "'300.1.1.1:80'"},
        {{"--data", "/d", "--listen", "127.0.0.1:70000"}, listen + "'127.0.0.1:70000'"},
        {{"--data", "/d", "--listen", "127.0.0.1:-1"}, listen + "'127.0.0.1:-1'"},
        {{"--data", "/d", "--listen", "localhost:80"}, listen + "'localhost:80'"},
        {{"--data", "/d", "--store", "mysql:x"}, store + "'mysql:x'"},
        {{"--data", "/d", "--store", "file:F"}, store + "'file:F'"},
        {{"--data", "/d", "--store", "sqlite:"}, store + "'sqlite:'"},
        {{"--data", "/d", "--store", "odbc:Password=s3cret"}, store + "'odbc:Password=***'"},
        {{"--data", "/d", "--keep-alive", "0"}, "--keep-alive wants a whole number from 1 to 86400: '0'"},
        // Too many digits to be read without overflow.
        {{"--data", "/d", "--keep-alive", "88888888888888888888"},
         "--keep-alive wants a whole number from 1 to 86400: '88888888888888888888'"},
        {{"--data", "/d", "--db-connections", "1001"},
         "--db-connections wants a whole number from 1 to 1000: '1001'"},
        {{"--data", "/d", "--recover-indexes", "maybe"}, "--recover-indexes wants true or false: 'maybe'"},
        {{"--data", "/d", "--auth-methods", "UserLogon,,x"},
         "--auth-methods wants a comma-separated list of names: 'UserLogon,,x'"},
        {{"--data", "/d", "stray"}, "unexpected argument 'stray'"},
    };
    for (const auto& c : cases) {
        // The last argument labels the case, so no case may have an empty list.
        SCOPED_TRACE(c.arguments.back());
        EXPECT_EQ(Refusal(c.arguments), c.message);
    }
}

TEST(KelmarServerOptions, ConfigurationFileUnderTheCommandLine)
{
    const KelmarTest::TemporaryFolder folder("kelmar-server-options");
    const std::string dir = folder.Path("").string();
    {
        // The block closes the stream, so the text is on disk before Parse reads it.
        std::ofstream out(folder.Path("kelmar-server.conf"));
        out << "# settings\n\n  listen = 127.0.0.1:0   # any port\nkeep-alive=7\nstore = sqlite:/x.db\n";
    }
    // No --config is needed: the file is found by its name in the data folder.
    const Options fromFile = Parse({"--data", dir});
    EXPECT_EQ(fromFile.port, 0);
    EXPECT_EQ(fromFile.keepAliveSeconds, 7);
    EXPECT_EQ(fromFile.store, "/x.db");
    // The command line replaces single settings, not the whole file: the port becomes 4711 while
    // keep-alive stays at the file's 7.
    const Options overridden = Parse({"--data", dir, "--listen", "127.0.0.1:4711"});
    EXPECT_EQ(overridden.port, 4711);
    EXPECT_EQ(overridden.keepAliveSeconds, 7);
}

TEST(KelmarServerOptions, ConfigurationFileRefusalsNameFileAndLine)
{
    const KelmarTest::TemporaryFolder folder("kelmar-server-options");
    const std::string file = folder.Path("kelmar-server.conf").string();
    const struct
    {
        std::string text;
        std::string message;
    } cases[] = {
        {"# x\nlisten = 127.0.0.1:0\ncolour = blue\n", file + ":3: unknown setting 'colour'"},
        {"keep-alive = soon\n", file + ":1: keep-alive wants a whole number from 1 to 86400: 'soon'"},
        {"\nstore\n", file + ":2: wants name = value: 'store'"},
        {"data = /elsewhere\n", file + ":1: unknown setting 'data'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // The temporary stream empties the file, writes and closes it within the statement, so
        // each case is read alone.
        std::ofstream(file) << c.text;
        EXPECT_EQ(Refusal({"--data", folder.Path("").string()}), c.message);
    }
    // A file named by --config must exist, whereas the one in the data folder may be missing.
    EXPECT_EQ(Refusal({"--data", "/d", "--config", folder.Path("missing.conf").string()}),
              "cannot read the configuration file '" + folder.Path("missing.conf").string() + "'");
}

TEST(KelmarServerOptions, MasksConnectionStringPasswords)
{
    // Key names match in either case and the blanks around the equals sign stay. A value in braces
    // is masked whole, so the semicolon in {x;y} does not end it.
    const struct
    {
        const char* text;
        const char* masked;
    } cases[] = {
        {"Driver=PostgreSQL;Server=/tmp;PWD=s3cret;UID=kim", "Driver=PostgreSQL;Server=/tmp;PWD=***;UID=kim"},
        {"password=a;Password = b", "password=***;Password = ***"},
        {"cannot open 'Server=/tmp;PWD={x;y};'", "cannot open 'Server=/tmp;PWD=***;'"},
        {"User ID=kim", "User ID=kim"},
        {"no connection string at all", "no connection string at all"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(KelmarServer::MaskPasswords(c.text), c.masked);
}

TEST(KelmarServerLog, LinesCarryTheUtcTimeAndOneLineEnd)
{
    // The last three digits of the count, 345, are the milliseconds after the point in the
    // expected time.
    const auto when = std::chrono::system_clock::time_point(std::chrono::milliseconds(1798832412345));
    EXPECT_EQ(KelmarServer::FormatLogLine(when, u"User 'admin' connected."),
              "2027-01-01T19:40:12.345Z User 'admin' connected.\n");
    // A CR LF pair and a lone CR each become one LF, and the UTF-16 text becomes UTF-8. The
    // expected literal is split before its last letter because an e would be read as a further
    // digit of the hexadecimal escape.
    EXPECT_EQ(KelmarServer::FormatLogLine(when, u"a\r\nb\rc\nGr\u00FC\u00DFe"),
              "2027-01-01T19:40:12.345Z a\nb\nc\nGr\xC3\xBC\xC3\x9F"
              "e\n");
}

} // namespace
