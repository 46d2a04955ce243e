// The program's runs on an SQLite store: the saved document across a restart, the
// refusals with their exit codes, --help and --version.
#include "kelmar_server_options.h"
#include "kelmar_server_programtesting.h"
#include "kelmar_server_store.h"

#include <KelmarNetSrv_IndexServiceInterfaces.h>
#include <kelmarnetsrv_server.h>

#include <KelmarIdx_IndexProxies.h>
#include <Squeezel_Compressor.h>
#include <Tablora_ConnectionPool.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <functional>

#include <kelmar/testing/TreePaths.h>

namespace KelmarServerTest {
namespace {

TEST_F(KelmarServerProgram, SavesAndFindsADocumentAcrossARestart)
{
    SaveRestartAndFind();
    EXPECT_TRUE(fs::exists(Data() + "/kelmar.db"));
    // SQLite removes its rollback journal and its write-ahead log once the last connection closes
    // properly, so neither may remain after the program has ended.
    EXPECT_FALSE(fs::exists(Data() + "/kelmar.db-journal"));
    EXPECT_FALSE(fs::exists(Data() + "/kelmar.db-wal"));
}

// Runs the real program to see that a refusal of the parser reaches standard error with the
// program's name before it and ends the process with code 2.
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
        // The password is given so that its absence cannot be what stops the run.
        const Finished run = RunToEnd(c.arguments, {"KELMAR_ADMIN_PASSWORD=secret"});
        EXPECT_EQ(run.code, 2);
        EXPECT_EQ(FirstLine(run.err), c.line);
    }
    EXPECT_FALSE(fs::exists(Data())); // nothing touched

    // The configuration file is looked for in the data folder, which therefore has to exist from
    // here on.
    fs::create_directory(Data());
    std::ofstream(Data() + "/kelmar-server.conf") << "# settings\nlisten = 127.0.0.1:0\ncolour = blue\n";
    // No password is set here: the bad setting is found before one is asked for, so the code is 2
    // and not the 6 of a first start without a password.
    const Finished run = RunToEnd({"--data", Data()});
    EXPECT_EQ(run.code, 2);
    EXPECT_EQ(FirstLine(run.err),
              "kelmar-server: " + Data() + "/kelmar-server.conf:3: unknown setting 'colour'");
}

// The file asks for port 0, which means any free port, and the command line for one definite port.
// Listening on just that port shows which of the two was followed.
TEST_F(KelmarServerProgram, TheCommandLineWinsOverTheConfigurationFile)
{
    // A port that was free a moment ago.
    const int probe = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The port was left at 0 by the initialisation, so bind lets the system pick a free one, and
    // getsockname then reads it back.
    ASSERT_EQ(::bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    // getsockname takes the size of the buffer through this variable and writes the size of the
    // address back into it.
    socklen_t size = sizeof address;
    ::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &size);
    // The port in the address is in network byte order.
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

// Both runs name a data folder that does not exist, so the check at the end shows that neither
// made it.
TEST_F(KelmarServerProgram, HelpAndVersionTouchNothing)
{
    const Finished help = RunToEnd({"--data", Data(), "--help"});
    EXPECT_EQ(help.code, 0);
    // A search backwards from position 0 can match only at the start, so 0 means that the output
    // begins with the text.
    EXPECT_EQ(help.out.rfind("Usage: kelmar-server --data DIR", 0), 0u) << help.out;
    for (const char* text : {"--listen ADDR:PORT", "--store STORE", "--admin-password-file FILE",
                             "Exit codes:", "  6  first start without an administrator password"})
        EXPECT_NE(help.out.find(text), std::string::npos) << text;
    // The short spelling needs no data folder and prints the same text.
    EXPECT_EQ(RunToEnd({"-h"}).out, help.out);
    const Finished version = RunToEnd({"--version", "--data", Data()});
    EXPECT_EQ(version.code, 0);
    EXPECT_EQ(version.out, std::string("kelmar-server ") + KELMAR_SERVER_VERSION + "\n");
    EXPECT_EQ(help.err + version.err, "");
    EXPECT_FALSE(fs::exists(Data()));
}

TEST_F(KelmarServerProgram, RefusesAnUnusableDataFolderWithCodeThree)
{
    // A regular file takes the place of the data folder: the path exists but is not a folder.
    std::ofstream(Data()) << "a file";
    Finished run = RunToEnd(Arguments(), {"KELMAR_ADMIN_PASSWORD=secret"});
    EXPECT_EQ(run.code, 3);
    EXPECT_EQ(FirstLine(run.err), "kelmar-server: data folder '" + Data() + "' is not a folder");
    // The file has to go before a folder of the same name can be made.
    fs::remove(Data());

    fs::create_directory(Data());
    Program first(m_Folder.Path(""), Arguments(), {"KELMAR_ADMIN_PASSWORD=secret"});
    // The first program must be listening before the second starts; otherwise it would be open
    // which of the two gets the folder.
    ASSERT_TRUE(first.ListeningPort()) << first.Err();
    run = RunToEnd(Arguments(), {"KELMAR_ADMIN_PASSWORD=secret"});
    EXPECT_EQ(run.code, 3);
    // The refusal names the process that holds the folder, so the number must be that of the first
    // program, which is still running.
    EXPECT_EQ(FirstLine(run.err), "kelmar-server: data folder '" + Data() +
                                      "' is in use by another kelmar-server (pid " +
                                      std::to_string(first.Pid()) + ")");
    first.Signal(SIGTERM);
    EXPECT_EQ(first.Wait(10s), std::optional<int>(0));
}

TEST_F(KelmarServerProgram, RefusesAFolderItCannotWriteWithCodeThree)
{
    // Mode 0500 lets the owner read and enter the folder but not write in it.
    fs::create_directory(Data());
    ::chmod(Data().c_str(), 0500);
    // The prefix is a command put before the program; it stays empty for an ordinary user, whom
    // the mode itself holds back.
    std::vector<std::string> prefix;
    if (::geteuid() == 0) {
        // Root ignores the mode: the case runs as nobody, who must reach the program.
        ::chmod(m_Folder.Path("").c_str(), 0755);
        if (::access("/usr/bin/setpriv", X_OK) != 0)
            GTEST_SKIP() << "setpriv is missing";
        // Tries with --version whether nobody can run the program at all. If not, the case is
        // skipped, since a failure would then say nothing about the data folder.
        const Finished reach = RunToEnd(
            {"--version"}, {}, {"/usr/bin/setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups"});
        if (reach.code != 0)
            GTEST_SKIP() << "the user nobody cannot run " << KelmarTest::TreePath(KELMAR_SERVER_PROGRAM)
                         << ": " << reach.err;
        prefix = {"/usr/bin/setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups"};
    }
    const Finished run = RunToEnd(Arguments(), {"KELMAR_ADMIN_PASSWORD=secret"}, prefix);
    EXPECT_EQ(run.code, 3);
    // For nobody the folder is also another user's, namely root's. The expected line is still that
    // of the missing write permission, so that is the refusal reported first.
    EXPECT_EQ(FirstLine(run.err), "kelmar-server: data folder '" + Data() + "' is not writable");
}

// The address is tried before anything is made: the data folder stays as it was.
TEST_F(KelmarServerProgram, RefusesAPortInUseWithCodeFour)
{
    fs::create_directory(Data());
    // This socket listens on a port of the system's choice and is closed only after the run, so
    // the port is taken for the whole of it.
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
    // The whole of standard error is compared, not just its first line: the refusal has to be the
    // only thing written.
    EXPECT_EQ(run.err, "kelmar-server: cannot listen on " + where + ": Address already in use\n");
    EXPECT_TRUE(fs::is_empty(Data()));
    // An address of no local interface (a documentation network).
    const Finished foreign = RunToEnd(Arguments("192.0.2.1:0"), {"KELMAR_ADMIN_PASSWORD=secret"});
    EXPECT_EQ(foreign.code, 4);
    EXPECT_EQ(foreign.err, "kelmar-server: cannot listen on 192.0.2.1:0: Cannot assign requested address\n");
    EXPECT_TRUE(fs::is_empty(Data()));
}

// Without any password the first start ends with 6. A password file that others may read is
// refused with 2 although a password is in it, and after its mode is corrected the same file is
// taken.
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
        // No environment is passed, since KELMAR_ADMIN_PASSWORD would give the first case the
        // password it must lack.
        const Finished run = RunToEnd(arguments);
        EXPECT_EQ(run.code, c.code);
        EXPECT_EQ(FirstLine(run.err), c.line);
        // Nothing of a store may stay behind, neither under its own name nor under the one ending
        // in .new; with a store in place the next case would no longer be a first start.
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
    // The file holds "secret" and a line end. The line end is not part of the password, so a logon
    // whose credential is made with it must fail.
    EXPECT_NE(wrong.status, 200) << wrong.body;
    // The body is checked besides the status, so that no session is handed out along with an
    // error.
    EXPECT_EQ(wrong.body.find("<Session "), std::string::npos) << wrong.body;
    program.Signal(SIGTERM);
    EXPECT_EQ(program.Wait(10s), std::optional<int>(0));
}

TEST_F(KelmarServerProgram, AStoreThatCannotBeOpenedGivesCodeFive)
{
    // PostgreSQL's client takes a path as the server to mean the folder of a Unix socket. This
    // folder is empty, so the connection fails without any network or running database.
    const std::string socketFolder = m_Folder.Path("no-server").string();
    fs::create_directory(socketFolder);
    std::vector<std::string> arguments = Arguments();
    arguments.insert(arguments.end(),
                     {"--store", "postgresql:Provider=MSDASQL;Driver={PostgreSQL Unicode};Server=" +
                                     socketFolder + ";Port=5432;Database=kelmar;UID=kelmar;PWD=hush-hush"});
    Finished run = RunToEnd(arguments, {"KELMAR_ADMIN_PASSWORD=secret"});
    EXPECT_EQ(run.code, 5);
    EXPECT_EQ(run.err.rfind("kelmar-server: cannot open the store", 0), 0u) << run.err;
    // The error comes from opening the connection string, which holds the password; the password
    // must not get into the output.
    EXPECT_EQ(run.err.find("hush-hush"), std::string::npos) << run.err;

    // A definition file that is not there.
    arguments = Arguments();
    // Index 5 of the fixture's arguments is the path of the definition file. The tests here
    // replace it by position, so a change of the order in Arguments has to be followed here.
    arguments[5] = m_Folder.Path("missing.xml").string();
    run = RunToEnd(arguments, {"KELMAR_ADMIN_PASSWORD=secret"});
    EXPECT_EQ(run.code, 5);
    EXPECT_EQ(FirstLine(run.err), "kelmar-server: cannot open the store: the definition file '" +
                                      arguments[5] + "' does not exist");
    // The definition file is looked at before a store is left on disk, so a missing one leaves no
    // database.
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
    // The limits are in MiB: 1073741824 MiB are 2 to the power of 50 bytes, one PiB, which is
    // meant to exceed the free space of any disk the test runs on.
    arguments.insert(arguments.end(),
                     {"--free-space-warning", "1073741824", "--free-space-critical", "1073741824"});
    Program program(m_Folder.Path(""), arguments, {"KELMAR_ADMIN_PASSWORD=secret"});
    // The server must have been listening first, so that the end below is that of a running server
    // and not a failed start.
    ASSERT_TRUE(program.ListeningPort()) << program.Err();
    // No signal is sent. The wait leaves room for several of the ten-second checks, and the code
    // is 1, unlike the 0 after SIGTERM.
    EXPECT_EQ(program.Wait(40s), std::optional<int>(1)) << program.Err();
    EXPECT_NE(
        program.Err().find("kelmar-server: the server has stopped by itself; its log above tells why\n"),
        std::string::npos)
        << program.Err();
}

} // namespace
} // namespace KelmarServerTest

namespace KelmarServerTest {
namespace {

// Well-formed XML of another kind reads as a definition set without document types;
// such a file, and one that does not read, is refused naming it, on the first start
// and on a later one.
TEST_F(KelmarServerProgram, ADefinitionFileThatDefinesNoDocumentTypeIsRefusedNamingIt)
{
    const std::string page = m_Folder.Path("page.xml").string();
    std::ofstream(page) << "<html><body/></html>\n";
    const std::string broken = m_Folder.Path("broken.xml").string();
    // The text breaks off with two elements open, so it is not well-formed, unlike the page above.
    std::ofstream(broken) << "<kx:DefinitionSet xmlns:kx=\"http://kelmar.org/Kelmar/DefService/XMLSchema\">\n"
                             "  <kx:Tags>\n";
    // Each run differs from the fixture's arguments in the definition file alone.
    const auto runWith = [&](const std::string& definitions) {
        std::vector<std::string> arguments = Arguments();
        arguments[5] = definitions;
        return RunToEnd(arguments, {"KELMAR_ADMIN_PASSWORD=secret"});
    };
    Finished run = runWith(page);
    EXPECT_EQ(run.code, 5);
    EXPECT_EQ(FirstLine(run.err), "kelmar-server: cannot open the store: the definition file '" + page +
                                      "' defines no document type");
    EXPECT_FALSE(fs::exists(Data() + "/kelmar.db"));

    {
        // Makes the store with the proper definitions, so that the runs in the loop are later
        // starts. It has to end first, because a running server keeps the data folder to itself.
        Program first(m_Folder.Path(""), Arguments(), {"KELMAR_ADMIN_PASSWORD=secret"});
        ASSERT_TRUE(first.ListeningPort()) << first.Err();
        first.Signal(SIGTERM);
        ASSERT_EQ(first.Wait(10s), std::optional<int>(0));
    }
    for (const std::string& file : {page, broken}) {
        SCOPED_TRACE(file);
        run = runWith(file);
        EXPECT_EQ(run.code, 5);
        // Only the start of the line is compared: it has to name the file, while the reason after
        // the name may differ between the two files.
        EXPECT_EQ(FirstLine(run.err).rfind(
                      "kelmar-server: cannot open the store: the definition file '" + file + "'", 0),
                  0u)
            << run.err;
    }
}

// Whoever may write the data folder could plant a link in it for a server that runs
// with more rights: a folder others may write, or another owner's, is refused; the
// lock file is never followed; a folder its group may write is taken with a warning.
TEST_F(KelmarServerProgram, RefusesADataFolderOthersMayWriteOrOwnAndNeverFollowsTheLockFile)
{
    // The target of the planted link; its text is compared at the end to show that no run wrote
    // through the link.
    const std::string precious = m_Folder.Path("precious").string();
    std::ofstream(precious) << "keep me";
    const std::string others = m_Folder.Path("others").string();
    fs::create_directory(others);
    std::string othersOwner;
    // Root can give a folder away to another user, which an ordinary user cannot, so the latter
    // borrows a folder that belongs to root.
    if (::geteuid() == 0) {
        ASSERT_EQ(::chown(others.c_str(), 65534, 65534), 0);
        othersOwner = others;
    } else {
        othersOwner = "/tmp"; // root's, and writable by everybody
    }
    struct stat owner
    {};
    // The owner's number is read here because the expected message below quotes it.
    ASSERT_EQ(::stat(othersOwner.c_str(), &owner), 0);
    // The link is the test's own but its target is not: the refusal must go by the owner of the
    // target while naming the path as it was given. With /tmp as the target, the owner is what is
    // reported, though others may write there too.
    const std::string linked = m_Folder.Path("linked").string();
    fs::create_directory_symlink(othersOwner, linked);

    // The order of the cases matters, as they share one data folder: the second takes back the
    // mode that the first has set.
    const struct
    {
        const char* name;
        // Runs just before its own case, not when the table is built.
        std::function<void()> arrange;
        std::string folder;
        std::string line;
    } cases[] = {
        {"writable by others", [&] { ::chmod(Data().c_str(), 0777); }, Data(),
         "kelmar-server: data folder '" + Data() +
             "' is writable by others; take their write permission away (chmod o-w)"},
        {"a link as the lock file",
         [&] {
             ::chmod(Data().c_str(), 0700);
             // Making the link fails if the name is taken, so this case also relies on the refusal
             // before it having left no lock file.
             fs::create_symlink(precious, Data() + "/kelmar-server.lock");
         },
         Data(),
         "kelmar-server: data folder '" + Data() + "' holds a symbolic link as its lock file '" + Data() +
             "/kelmar-server.lock'"},
        {"a link to another owner's folder", [] {}, linked,
         "kelmar-server: data folder '" + linked + "' is owned by another user (uid " +
             std::to_string(owner.st_uid) + "), not by the server's user (uid " +
             std::to_string(::geteuid()) + ")"},
    };
    fs::create_directory(Data());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.arrange();
        std::vector<std::string> arguments = Arguments();
        // Index 1 is the value of --data; the definition file and the rest stay those of the
        // fixture.
        arguments[1] = c.folder;
        const Finished run = RunToEnd(arguments, {"KELMAR_ADMIN_PASSWORD=secret"});
        EXPECT_EQ(run.code, 3);
        EXPECT_EQ(FirstLine(run.err), c.line);
        // A refused folder gets neither a store nor a registry, through the link as well as
        // directly.
        EXPECT_FALSE(fs::exists(c.folder + "/kelmar.db"));
        EXPECT_FALSE(fs::exists(c.folder + "/registry"));
    }
    EXPECT_EQ(FileText(precious), "keep me");

    // This removes the link itself and not the file it points to, so the next start can make a
    // lock file of its own.
    fs::remove(Data() + "/kelmar-server.lock");
    ::chmod(Data().c_str(), 0770);
    Program program(m_Folder.Path(""), Arguments(), {"KELMAR_ADMIN_PASSWORD=secret"});
    ASSERT_TRUE(program.ListeningPort()) << program.Err();
    // The search begins with the Z that ends the time of the log line, because the time itself
    // differs from run to run.
    EXPECT_NE(program.Err().find("Z Warning: the data folder '" + Data() + "' is writable by its group.\n"),
              std::string::npos)
        << program.Err();
    // symlink_status does not follow links, so a link to a regular file would not pass here.
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(Data() + "/kelmar-server.lock")));
    program.Signal(SIGTERM);
    EXPECT_EQ(program.Wait(10s), std::optional<int>(0));
}

// The bytes of a "DataLog" answer: pairs of hexadecimal digits (white space between
// them skipped), then zlib.
std::string DataLogBytes(const std::string& body)
{
    // The blank in front makes the attribute's name match whole and not as the end of a longer
    // name.
    const std::string opening = " Bytes=\"";
    const std::size_t at = body.find(opening);
    // Without the attribute the result is empty, and the counts made from it then fail.
    if (at == std::string::npos)
        return std::string();
    std::string hex;
    // Reading ends at the closing quote or, if there is none, at the end of the body. The cast is
    // needed because isxdigit is undefined for negative values of char.
    for (std::size_t i = at + opening.size(); i < body.size() && body[i] != '"'; ++i)
        if (std::isxdigit(static_cast<unsigned char>(body[i])))
            hex += body[i];
    Textura::StringT<char> bytes;
    // Two digits make one byte, so "4a" becomes 74; an odd digit at the end is dropped.
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    // Decompress works in place: bytes holds the compressed data before the call and the plain
    // text after it.
    EXPECT_TRUE(Squeezel::Compressor().Decompress(bytes));
    // The length is passed along so that a zero byte does not cut the text short.
    return std::string(bytes.c_str(), static_cast<std::size_t>(bytes.Length()));
}

// Counts the places where part begins. The search goes on one character later, so overlapping
// matches count too: "aa" is found twice in "aaa".
std::size_t Count(const std::string& text, const std::string& part)
{
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// Saves, a deletion and a lock change are journalled in the data folder; a download
// of everything holds each once (the lock as a save of the locked document), and a
// download since its time is up to date. Turned off, the server journals nothing:
// the deed deleted here was saved then.
TEST_F(KelmarServerProgram, TheDataLogHoldsEachChangeOnceAndADownloadSinceItIsUpToDate)
{
    std::string second = kDocument;
    // The loop ends because the new number does not contain the old one; both have eight digits,
    // so the rest of the document keeps its place.
    for (std::size_t at = second.find("00000001"); at != std::string::npos; at = second.find("00000001"))
        second.replace(at, 8, "00000002");
    {
        // This is the first start, hence the password. It saves document 00000002 while nothing is
        // journalled.
        std::vector<std::string> arguments = Arguments();
        arguments.insert(arguments.end(), {"--data-log", "false"});
        Program quiet(m_Folder.Path(""), arguments, {"KELMAR_ADMIN_PASSWORD=secret"});
        const std::optional<int> port = quiet.ListeningPort();
        ASSERT_TRUE(port) << quiet.Err();
        const std::string session = Logon(*port);
        EXPECT_EQ(Send(*port, session, "SaveNewDocument", second).status, 200);
        EXPECT_NE(Send(*port, session, "DownloadDataLog", "<DownloadDataLog/>").body.find("<UpToDate/>"),
                  std::string::npos);
        // With the journal off not even its folder is made.
        EXPECT_FALSE(fs::exists(Data() + "/datalog"));
        quiet.Signal(SIGTERM);
        ASSERT_EQ(quiet.Wait(10s), std::optional<int>(0)) << quiet.Err();
    }

    // No password is given: the store and its administrator are there from the run before.
    Program program(m_Folder.Path(""), Arguments());
    const std::optional<int> port = program.ListeningPort();
    ASSERT_TRUE(port) << program.Err();
    const std::string session = Logon(*port);
    // The order follows from the store: 00000001 must be saved before it can be locked, and
    // 00000002 is there from the run without a journal.
    for (const auto& [type, body] :
         {std::pair<std::string, std::string>{"SaveNewDocument", kDocument},
          {"DeleteDocument", "<Document Key=\"DOC     00000002\"/>"},
          {"SetDocumentLock", "<SetDocumentLock Key=\"DOC     00000001\" LockState=\"lsReadOnly\"/>"}}) {
        const Answer answer = Send(*port, session, type, body);
        EXPECT_EQ(answer.status, 200) << type << " " << answer.body;
    }
    const Answer all = Send(*port, session, "DownloadDataLog", "<DownloadDataLog/>");
    ASSERT_EQ(all.status, 200) << all.body;
    const std::string log = DataLogBytes(all.body);
    // The two saves are both of 00000001: one from saving it, with the state lsFree, and one from
    // the lock, with lsReadOnly and the user who set it. For 00000002 there is the deletion alone,
    // since its save came before journalling.
    EXPECT_EQ(Count(log, "<SaveDocument "), 2u) << log;
    EXPECT_EQ(Count(log, " LockState=\"lsFree\">"), 1u) << log;
    EXPECT_EQ(Count(log, " LockState=\"lsReadOnly\" LockUserID=\"admin\">"), 1u) << log;
    EXPECT_EQ(Count(log, "DocKey=\"DOC     00000001\""), 2u) << log;
    EXPECT_EQ(Count(log, "<DeleteDocument "), 1u) << log;
    EXPECT_EQ(Count(log, "DocKey=\"DOC     00000002\""), 1u) << log;
    std::smatch sync;
    // The pattern allows a minus sign, so the time is treated as a signed number and handed back
    // below as text, unchanged.
    ASSERT_TRUE(std::regex_search(all.body, sync, std::regex("<DataLog SyncTime=\"(-?[0-9]+)\"")))
        << all.body;
    const Answer since =
        Send(*port, session, "DownloadDataLog", "<DownloadDataLog SyncTime=\"" + sync[1].str() + "\"/>");
    EXPECT_NE(since.body.find("<UpToDate/>"), std::string::npos) << since.body;
    std::vector<std::string> journals;
    for (const auto& entry : fs::directory_iterator(Data() + "/datalog"))
        journals.push_back(entry.path().filename().string());
    // One run with a handful of changes writes a single journal file, and a second one would fail
    // the test here.
    ASSERT_EQ(journals.size(), 1u);
    EXPECT_EQ(journals[0].rfind("kelmar-server_DataLog", 0), 0u) << journals[0];
    program.Signal(SIGTERM);
    EXPECT_EQ(program.Wait(10s), std::optional<int>(0)) << program.Err();
}

} // namespace
} // namespace KelmarServerTest

namespace KelmarServerTest {
namespace {

// The test's definitions with the index definition "Main" over the titles.
const std::string kIndexedDefinitions =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<kx:DefinitionSet xmlns:kx=\"http://kelmar.org/Kelmar/DefService/XMLSchema\" Name=\"Deeds\">\n"
    "  <kx:Tags><kx:Tag ID=\"NUM\"/><kx:Tag ID=\"TITLE\" Size=\"100\"/></kx:Tags>\n"
    "  <kx:IndexDefs><kx:IndexDef ID=\"Main\"><kx:IndexSections>"
    "<kx:IndexSection ID=\"TI\" Delimiters=\" \"/></kx:IndexSections></kx:IndexDef></kx:IndexDefs>\n"
    "  <kx:Segments>\n"
    "    <kx:Segment ID=\"DOC\" KeyTag=\"NUM\" TitleTag1=\"TITLE\">\n"
    "      <kx:FieldDefs><kx:FieldDef Tag=\"NUM\"/>"
    "<kx:FieldDef Tag=\"TITLE\"><kx:IndexEntry Section=\"TI\"/></kx:FieldDef></kx:FieldDefs>\n"
    "    </kx:Segment>\n"
    "  </kx:Segments>\n"
    "  <kx:DocumentDefs>\n"
    "    <kx:DocumentDef SqlDest=\"DEEDS\"><kx:BlockDef ID=\"DOC\" Segment=\"DOC\"/></kx:DocumentDef>\n"
    "  </kx:DocumentDefs>\n"
    "</kx:DefinitionSet>\n";

// A server whose store has a live index registered: its routine check runs clean and
// its guard, which watches the data folder, the store's and the index's, stops it
// when their disk is short of space; the program then ends with 1.
TEST_F(KelmarServerProgram, WithARegisteredIndexTheGuardWatchesTheDataFolderAndStopsTheServerWithCodeOne)
{
    std::vector<std::string> arguments = Arguments();
    arguments[5] = m_Folder.Path("indexed.xml").string();
    std::ofstream(arguments[5]) << kIndexedDefinitions;
    {
        // A first start with these definitions makes the store, then ends so that the test itself
        // can open it below.
        Program first(m_Folder.Path(""), arguments, {"KELMAR_ADMIN_PASSWORD=secret"});
        ASSERT_TRUE(first.ListeningPort()) << first.Err();
        first.Signal(SIGTERM);
        ASSERT_EQ(first.Wait(10s), std::optional<int>(0)) << first.Err();
    }
    // The index is registered as the server's index service registers one.
    const std::string indexes = Data() + "/indexes";
    {
        ::setenv("KELMAR_REGISTRY_DIR", (Data() + "/registry").c_str(), 1);
        // The same arguments as the program's are parsed here, so the server in this process gets
        // the connection to the very store that the program has made. The strings must outlive
        // argv, which points into them.
        std::vector<std::string> texts{"kelmar-server"};
        texts.insert(texts.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv;
        for (std::string& text : texts)
            argv.push_back(text.data());
        argv.push_back(nullptr);
        const KelmarServer::Options options =
            KelmarServer::ParseOptions(static_cast<int>(texts.size()), argv.data());
        const Holdwell::CoPtr<KelmarNetSrv::Server> server = KelmarNetSrv::Server::CreateServer(true);
        server->SetBindAddress("127.0.0.1");
        // Set before Start, as is the address; port 0 takes any free port, so nothing else on the
        // machine is disturbed.
        server->m_bRecoverIndexes = false;
        server->Start(0, KelmarServer::ServerConnectionDef(options));
        {
            // The inner block gives back the services and the reserved connection before the
            // server is stopped.
            const Holdwell::CoPtr<vosk::IServiceEnvironment> services = server->GetSession()->GetServices();
            const Tablora::ReserveConnectionForThread reservation(
                services->GetService<Tablora::IConnectionProvider>());
            using String = Textura::StringT<char16_t>;
            // The name Main is the ID of the index definition in kIndexedDefinitions. The file
            // lies in the indexes folder, which is why that folder has to appear among the watched
            // ones below.
            services->GetService<KelmarNetSrv::IServerIndexService>()->SyncRemoteIndexDefinition(
                Holdwell::CoPtr<KelmarIdx::IRemoteIndexProxy>(KelmarIdx::RemoteIndexProxy::Create(
                    String(u"Main"), String(u"Main"), String(u"Titles"), true)),
                String(platform::FromUtf8(indexes + "/Main.kix").c_str()));
        }
        // The server in this process has to be stopped before the program starts on the same
        // store. The environment variable goes after that, so that later tests do not inherit it.
        server->Stop();
        ::unsetenv("KELMAR_REGISTRY_DIR");
    }

    // The limits are added only now, because they would have stopped the first program as well.
    arguments.insert(arguments.end(),
                     {"--free-space-warning", "1073741824", "--free-space-critical", "1073741824"});
    Program program(m_Folder.Path(""), arguments);
    ASSERT_TRUE(program.ListeningPort()) << program.Err();
    EXPECT_EQ(program.Wait(40s), std::optional<int>(1)) << program.Err();
    const std::string err = program.Err();
    std::smatch watched;
    // The bracketed part takes the list of folders from the log line; it cannot run past the line,
    // as it excludes line ends.
    ASSERT_TRUE(std::regex_search(err, watched,
                                  std::regex("Z Free space is watched on the file systems of ([^\n]*) "
                                             "\\(warning below 1073741824 MiB, stop below "
                                             "1073741824 MiB\\)\\.\n")))
        << err;
    // The quotes belong to the search: the data folder's path is also the beginning of the indexes
    // folder's, and without them the latter alone would satisfy both checks.
    for (const std::string& folder : {Data(), indexes})
        EXPECT_NE(watched[1].str().find("'" + folder + "'"), std::string::npos) << watched[1];
    // The routine check must get by without this message, so the stop is due to the free space and
    // not to a folder that could not be examined.
    EXPECT_EQ(err.find("Could not determine access permissions"), std::string::npos) << err;
    EXPECT_NE(err.find("Z Critical: the drive containing folder '"), std::string::npos) << err;
    EXPECT_NE(err.find("kelmar-server: the server has stopped by itself; its log above tells why\n"),
              std::string::npos)
        << err;
}

} // namespace
} // namespace KelmarServerTest
