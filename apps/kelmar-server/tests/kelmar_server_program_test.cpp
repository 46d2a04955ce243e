// The program's runs on an SQLite store: the saved document across a restart, the
// refusals with their exit codes, --help and --version.
#include "kelmar_server_programtesting.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace KelmarServerTest {
namespace {

TEST_F(KelmarServerProgram, SavesAndFindsADocumentAcrossARestart)
{
    SaveRestartAndFind();
    EXPECT_TRUE(fs::exists(Data() + "/kelmar.db"));
    EXPECT_FALSE(fs::exists(Data() + "/kelmar.db-journal"));
    EXPECT_FALSE(fs::exists(Data() + "/kelmar.db-wal"));
}

TEST_F(KelmarServerProgram, RefusesBadArgumentsWithCodeTwo)
{
    const std::string listen =
        "kelmar-server: --listen wants ADDRESS:PORT (a dotted IPv4 address and a port from 0 to 65535): ";
    const std::string store = "kelmar-server: --store wants sqlite:FILE or postgresql:CONNECTION: ";
    const struct
    {
        std::vector<std::string> arguments;
        std::string line;
    } cases[] = {
        {{"--data", Data(), "--frobnicate"}, "kelmar-server: unknown option '--frobnicate'"},
        {{"--listen", "127.0.0.1:0"}, "kelmar-server: --data DIR is required"},
        {{"--data", Data(), "--listen", "127.0.0.1"}, listen + "'127.0.0.1'"},
        {{"--data", Data(), "--listen", "300.1.1.1:80"}, listen + "'300.1.1.1:80'"},
        {{"--data", Data(), "--listen", "127.0.0.1:70000"}, listen + "'127.0.0.1:70000'"},
        {{"--data", Data(), "--store", "mysql:x"}, store + "'mysql:x'"},
        {{"--data", Data(), "--store", "file:F"}, store + "'file:F'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const Finished run = RunToEnd(c.arguments, {"KELMAR_ADMIN_PASSWORD=secret"});
        EXPECT_EQ(run.code, 2);
        EXPECT_EQ(FirstLine(run.err), c.line);
    }
    EXPECT_FALSE(fs::exists(Data())); // nothing touched

    fs::create_directory(Data());
    std::ofstream(Data() + "/kelmar-server.conf") << "# settings\nlisten = 127.0.0.1:0\ncolour = blue\n";
    const Finished run = RunToEnd({"--data", Data()});
    EXPECT_EQ(run.code, 2);
    EXPECT_EQ(FirstLine(run.err),
              "kelmar-server: " + Data() + "/kelmar-server.conf:3: unknown setting 'colour'");
}

TEST_F(KelmarServerProgram, TheCommandLineWinsOverTheConfigurationFile)
{
    // A port that was free a moment ago.
    const int probe = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    socklen_t size = sizeof address;
    ::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &size);
    const int free = ntohs(address.sin_port);
    ::close(probe);

    fs::create_directory(Data());
    std::ofstream(Data() + "/kelmar-server.conf") << "listen = 127.0.0.1:0\n";
    Program program(m_Folder.Path(""), Arguments("127.0.0.1:" + std::to_string(free)),
                    {"KELMAR_ADMIN_PASSWORD=secret"});
    EXPECT_EQ(program.ListeningPort(), std::optional<int>(free)) << program.Err();
    program.Signal(SIGTERM);
    EXPECT_EQ(program.Wait(10s), std::optional<int>(0));
}

TEST_F(KelmarServerProgram, HelpAndVersionTouchNothing)
{
    const Finished help = RunToEnd({"--data", Data(), "--help"});
    EXPECT_EQ(help.code, 0);
    EXPECT_EQ(help.out.rfind("Usage: kelmar-server --data DIR", 0), 0u) << help.out;
    for (const char* text : {"--listen ADDR:PORT", "--store STORE", "--admin-password-file FILE",
                             "Exit codes:", "  6  first start without an administrator password"})
        EXPECT_NE(help.out.find(text), std::string::npos) << text;
    const Finished version = RunToEnd({"--version", "--data", Data()});
    EXPECT_EQ(version.code, 0);
    EXPECT_EQ(version.out, std::string("kelmar-server ") + KELMAR_SERVER_VERSION + "\n");
    EXPECT_EQ(help.err + version.err, "");
    EXPECT_FALSE(fs::exists(Data()));
}

TEST_F(KelmarServerProgram, RefusesAnUnusableDataFolderWithCodeThree)
{
    std::ofstream(Data()) << "a file";
    Finished run = RunToEnd(Arguments(), {"KELMAR_ADMIN_PASSWORD=secret"});
    EXPECT_EQ(run.code, 3);
    EXPECT_EQ(FirstLine(run.err), "kelmar-server: data folder '" + Data() + "' is not a folder");
    fs::remove(Data());

    fs::create_directory(Data());
    Program first(m_Folder.Path(""), Arguments(), {"KELMAR_ADMIN_PASSWORD=secret"});
    ASSERT_TRUE(first.ListeningPort()) << first.Err();
    run = RunToEnd(Arguments(), {"KELMAR_ADMIN_PASSWORD=secret"});
    EXPECT_EQ(run.code, 3);
    EXPECT_EQ(FirstLine(run.err), "kelmar-server: data folder '" + Data() +
                                      "' is in use by another kelmar-server (pid " +
                                      std::to_string(first.Pid()) + ")");
    first.Signal(SIGTERM);
    EXPECT_EQ(first.Wait(10s), std::optional<int>(0));
}

TEST_F(KelmarServerProgram, RefusesAFolderItCannotWriteWithCodeThree)
{
    fs::create_directory(Data());
    ::chmod(Data().c_str(), 0500);
    std::vector<std::string> prefix;
    if (::geteuid() == 0) {
        // Root ignores the mode: the case runs as nobody, who must reach the program.
        ::chmod(m_Folder.Path("").c_str(), 0755);
        if (::access("/usr/bin/setpriv", X_OK) != 0)
            GTEST_SKIP() << "setpriv is missing";
        const Finished reach = RunToEnd(
            {"--version"}, {}, {"/usr/bin/setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups"});
        if (reach.code != 0)
            GTEST_SKIP() << "the user nobody cannot run " << KELMAR_SERVER_PROGRAM << ": " << reach.err;
        prefix = {"/usr/bin/setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups"};
    }
    const Finished run = RunToEnd(Arguments(), {"KELMAR_ADMIN_PASSWORD=secret"}, prefix);
    EXPECT_EQ(run.code, 3);
    EXPECT_EQ(FirstLine(run.err), "kelmar-server: data folder '" + Data() + "' is not writable");
}

TEST_F(KelmarServerProgram, RefusesAPortInUseWithCodeFour)
{
    const int holder = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(holder, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(holder, 1), 0);
    socklen_t size = sizeof address;
    ::getsockname(holder, reinterpret_cast<sockaddr*>(&address), &size);
    const std::string where = "127.0.0.1:" + std::to_string(ntohs(address.sin_port));
    const Finished run = RunToEnd(Arguments(where), {"KELMAR_ADMIN_PASSWORD=secret"});
    ::close(holder);
    EXPECT_EQ(run.code, 4);
    EXPECT_NE(
        run.err.find("kelmar-server: cannot listen on " + where +
                     ": Only one usage of each socket address (protocol/network address/port) is normally "
                     "permitted.\n"),
        std::string::npos)
        << run.err;
    // An address of no local interface (a documentation network).
    const Finished foreign = RunToEnd(Arguments("192.0.2.1:0"), {"KELMAR_ADMIN_PASSWORD=secret"});
    EXPECT_EQ(foreign.code, 4);
    EXPECT_NE(foreign.err.find("kelmar-server: cannot listen on 192.0.2.1:0: "), std::string::npos)
        << foreign.err;
}

TEST_F(KelmarServerProgram, TheFirstStartNeedsAPassword)
{
    const std::string password = m_Folder.Path("password").string();
    std::ofstream(password) << "secret\n";
    ::chmod(password.c_str(), 0644);
    const struct
    {
        std::vector<std::string> more;
        int code;
        std::string line;
    } cases[] = {
        {{},
         6,
         "kelmar-server: the first start creates the administrator 'admin' and needs a password: give "
         "--admin-password-file FILE or set KELMAR_ADMIN_PASSWORD"},
        {{"--admin-password-file", password},
         2,
         "kelmar-server: the password file '" + password + "' may be readable by others; make it mode 0600"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        std::vector<std::string> arguments = Arguments();
        arguments.insert(arguments.end(), c.more.begin(), c.more.end());
        const Finished run = RunToEnd(arguments);
        EXPECT_EQ(run.code, c.code);
        EXPECT_EQ(FirstLine(run.err), c.line);
        EXPECT_FALSE(fs::exists(Data() + "/kelmar.db"));
        EXPECT_FALSE(fs::exists(Data() + "/kelmar.db.new"));
    }

    ::chmod(password.c_str(), 0600);
    std::vector<std::string> arguments = Arguments();
    arguments.insert(arguments.end(), {"--admin-password-file", password});
    Program program(m_Folder.Path(""), arguments);
    const std::optional<int> port = program.ListeningPort();
    ASSERT_TRUE(port) << program.Err();
    EXPECT_FALSE(Logon(*port).empty());
    // The stored digest is of the file's password alone.
    const Answer wrong = Send(*port, "", "Logon",
                              "<Logon User=\"admin\" Password=\"" + Credential("admin", "secret\n") +
                                  "\" AuthenticationMethod=\"UserLogon\"/>");
    EXPECT_NE(wrong.status, 200) << wrong.body;
    EXPECT_EQ(wrong.body.find("<Session "), std::string::npos) << wrong.body;
    program.Signal(SIGTERM);
    EXPECT_EQ(program.Wait(10s), std::optional<int>(0));
}

TEST_F(KelmarServerProgram, AStoreThatCannotBeOpenedGivesCodeFive)
{
    const std::string socketFolder = m_Folder.Path("no-server").string();
    fs::create_directory(socketFolder);
    std::vector<std::string> arguments = Arguments();
    arguments.insert(arguments.end(),
                     {"--store", "postgresql:Provider=MSDASQL;Driver={PostgreSQL Unicode};Server=" +
                                     socketFolder + ";Port=5432;Database=kelmar;UID=kelmar;PWD=hush-hush"});
    Finished run = RunToEnd(arguments, {"KELMAR_ADMIN_PASSWORD=secret"});
    EXPECT_EQ(run.code, 5);
    EXPECT_EQ(run.err.rfind("kelmar-server: cannot open the store", 0), 0u) << run.err;
    EXPECT_EQ(run.err.find("hush-hush"), std::string::npos) << run.err;

    // A definition file that is not there.
    arguments = Arguments();
    arguments[5] = m_Folder.Path("missing.xml").string();
    run = RunToEnd(arguments, {"KELMAR_ADMIN_PASSWORD=secret"});
    EXPECT_EQ(run.code, 5);
    EXPECT_EQ(FirstLine(run.err), "kelmar-server: cannot open the store: the definition file '" +
                                      arguments[5] + "' does not exist");
    EXPECT_FALSE(fs::exists(Data() + "/kelmar.db"));
}

} // namespace
} // namespace KelmarServerTest

namespace KelmarServerTest {
namespace {

TEST_F(KelmarServerProgram, EndsWithCodeOneWhenTheServerStopsByItself)
{
    // Every folder is below the critical free space, so the server's routine check
    // (every ten seconds) stops it.
    std::vector<std::string> arguments = Arguments();
    arguments.insert(arguments.end(),
                     {"--free-space-warning", "1073741824", "--free-space-critical", "1073741824"});
    Program program(m_Folder.Path(""), arguments, {"KELMAR_ADMIN_PASSWORD=secret"});
    ASSERT_TRUE(program.ListeningPort()) << program.Err();
    EXPECT_EQ(program.Wait(40s), std::optional<int>(1)) << program.Err();
    EXPECT_NE(
        program.Err().find("kelmar-server: the server has stopped by itself; its log above tells why\n"),
        std::string::npos)
        << program.Err();
}

} // namespace
} // namespace KelmarServerTest
