// The built program as a child process: a fresh data folder in a temporary folder, a
// small definition file, real HTTP on loopback. Every child is killed when its object
// goes, whatever the test did.
#include <Holdwell_ComObj.h>
#include <Holdwell_RefObject.h>
#include <KelmarUser_Digest.h>
#include <Squeezel_Mime64Coder.h>
#include <Textura_String.h>
#include <kelmar/testing/Files.h>
#include <kelmar/testing/RawHttp.h>

#include <platform/codepage.h>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <netinet/in.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using KelmarTest::RawHttp::Answer;

std::string FileText(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string FirstLine(const std::string& text)
{
    return text.substr(0, text.find('\n'));
}

// One run of the program, its standard streams in files beside the data folder.
class Program
{
public:
    Program(const fs::path& folder, std::vector<std::string> arguments,
            const std::vector<std::string>& env = {}, const std::vector<std::string>& prefix = {})
        : m_out(folder / ("out-" + std::to_string(++s_runs))),
          m_err(folder / ("err-" + std::to_string(s_runs)))
    {
        arguments.insert(arguments.begin(), KELMAR_SERVER_PROGRAM);
        arguments.insert(arguments.begin(), prefix.begin(), prefix.end());
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, m_out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&actions, 2, m_err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        std::vector<std::string> all;
        for (char** e = environ; *e; ++e) {
            const std::string entry = *e;
            // The password comes only where the test gives it.
            if (entry.rfind("KELMAR_ADMIN_PASSWORD=", 0) != 0 && entry.rfind("KELMAR_REGISTRY_DIR=", 0) != 0)
                all.push_back(entry);
        }
        all.insert(all.end(), env.begin(), env.end());
        std::vector<char*> argv, envp;
        for (std::string& a : arguments)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        for (std::string& e : all)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        const int failed = ::posix_spawn(&m_pid, argv[0], &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        if (failed)
            m_pid = -1;
    }
    ~Program()
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
    }
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    pid_t Pid() const { return m_pid; }
    // The port of the listening line, or nothing when the program ended first or
    // the time ran out.
    std::optional<int> ListeningPort(const std::string& address = "127.0.0.1",
                                     std::chrono::seconds limit = 30s)
    {
        const std::regex line("kelmar-server listening on " + address + ":([0-9]+)\n");
        const auto end = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < end) {
            std::smatch match;
            const std::string out = Out();
            if (std::regex_search(out, match, line))
                return std::stoi(match[1].str());
            if (Exited(0ms))
                return std::nullopt;
            std::this_thread::sleep_for(20ms);
        }
        return std::nullopt;
    }
    // The exit code once the program has ended within `limit`, else nothing (-1: it
    // ended by a signal).
    std::optional<int> Wait(std::chrono::milliseconds limit = 60s)
    {
        const auto end = std::chrono::steady_clock::now() + limit;
        for (;;) {
            if (Exited(0ms))
                return m_code;
            if (std::chrono::steady_clock::now() >= end)
                return std::nullopt;
            std::this_thread::sleep_for(20ms);
        }
    }
    void Signal(int signal) const { ::kill(m_pid, signal); }
    std::string Out() const { return FileText(m_out); }
    std::string Err() const { return FileText(m_err); }

private:
    bool Exited(std::chrono::milliseconds)
    {
        if (m_pid <= 0)
            return true;
        int status = 0;
        if (::waitpid(m_pid, &status, WNOHANG) != m_pid)
            return false;
        m_pid = -1;
        m_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return true;
    }

    static inline int s_runs = 0;
    fs::path m_out, m_err;
    pid_t m_pid = -1;
    int m_code = -1;
};

struct Finished
{
    int code;
    std::string out;
    std::string err;
};

class KelmarServerProgram : public ::testing::Test
{
protected:
    Finished RunToEnd(const std::vector<std::string>& arguments, const std::vector<std::string>& env = {},
                      const std::vector<std::string>& prefix = {})
    {
        Program program(m_Folder.Path(""), arguments, env, prefix);
        const std::optional<int> code = program.Wait();
        EXPECT_TRUE(code) << "still running: " << program.Err();
        return {code.value_or(-2), program.Out(), program.Err()};
    }
    std::vector<std::string> Arguments(const std::string& listen = "127.0.0.1:0") const
    {
        return {"--data", Data(), "--listen", listen, "--definitions", KELMAR_TEST_DATA "/definitions.xml"};
    }
    std::string Data() const { return m_Folder.Path("data").string(); }

    // The logon's "Password": the Base64 text of the digest, computed in the program's
    // registry folder so that both pick the same digest.
    std::string Credential(const std::string& user, const std::string& password) const
    {
        ::setenv("KELMAR_REGISTRY_DIR", (Data() + "/registry").c_str(), 1);
        using String = Textura::StringT<char16_t>;
        const String digest = KelmarUser::EncryptUserNamePassword(
            String(platform::FromUtf8(user).c_str()), String(platform::FromUtf8(password).c_str()));
        ::unsetenv("KELMAR_REGISTRY_DIR");
        Textura::StringT<char> text;
        text.Copy(digest.c_str(), digest.Length());
        Holdwell::AutoObject<Squeezel::Mime64Coder, Holdwell::RefObject> coder;
        coder.Encode(text);
        return std::string(text.c_str(), static_cast<std::size_t>(text.Length()));
    }

    static Answer Send(int port, const std::string& session, const std::string& type,
                       const std::string& inside, const std::string& attributes = "")
    {
        KelmarTest::RawHttp::Headers headers = KelmarTest::RawHttp::Framework();
        headers.emplace_back("X-ClientVersion", KELMAR_SERVER_VERSION);
        if (!session.empty())
            headers.emplace_back("X-Kelmar-Session-ID", session);
        return KelmarTest::RawHttp::Post(port, "", headers,
                                         "<Request ID=\"1\" Type=\"" + type + "\"" + attributes + ">" +
                                             inside + "</Request>");
    }
    std::string Logon(int port, const std::string& password = "secret") const
    {
        const Answer answer = Send(port, "", "Logon",
                                   "<Logon User=\"admin\" Password=\"" + Credential("admin", password) +
                                       "\" AuthenticationMethod=\"UserLogon\"/>");
        std::smatch match;
        static const std::regex session("<Session ID=\"([0-9A-F-]{36})\"");
        if (answer.status != 200 || !std::regex_search(answer.body, match, session)) {
            ADD_FAILURE() << answer.status << " " << answer.body;
            return std::string();
        }
        return match[1].str();
    }
    static std::string Title(int port, const std::string& session)
    {
        const Answer answer = Send(port, session, "GetDocument", "<Document Key=\"DOC     00000001\"/>");
        std::smatch match;
        static const std::regex title("<kx:Field Type=\"TITLE\" Value=\"([^\"]*)\"");
        if (answer.status != 200 || !std::regex_search(answer.body, match, title))
            return "(" + std::to_string(answer.status) + ") " + answer.body;
        return match[1].str();
    }

    KelmarTest::TemporaryFolder m_Folder{"kelmar-server"};
};

const std::string kDocument = "<SaveDocument DocumentStatus=\"dsNew\">"
                              "<kx:Document xmlns:kx=\"http://kelmar.org/Kelmar/DefService/XMLSchema\" "
                              "DocKey=\"DOC     00000001\"><kx:Block Type=\"DOC\">"
                              "<kx:Field Type=\"NUM\" Value=\"00000001\"/>"
                              "<kx:Field Type=\"TITLE\" Value=\"Gr\xC3\xBC\xC3\x9F"
                              "e\"/></kx:Block></kx:Document></SaveDocument>";

TEST_F(KelmarServerProgram, SavesAndFindsADocumentAcrossARestart)
{
    std::string firstSession;
    {
        Program first(m_Folder.Path(""), Arguments(), {"KELMAR_ADMIN_PASSWORD=secret"});
        const std::optional<int> port = first.ListeningPort();
        ASSERT_TRUE(port) << first.Err();
        EXPECT_GT(*port, 0);
        firstSession = Logon(*port);
        ASSERT_FALSE(firstSession.empty());
        const Answer saved = Send(*port, firstSession, "SaveNewDocument", kDocument);
        EXPECT_EQ(saved.status, 200) << saved.body;
        EXPECT_EQ(saved.Header("X-Exception-Code"), "");
        EXPECT_EQ(Title(*port, firstSession), "Gr\xC3\xBC\xC3\x9F"
                                              "e");
        first.Signal(SIGTERM);
        EXPECT_EQ(first.Wait(10s), std::optional<int>(0)) << first.Err();
        const std::string err = first.Err();
        EXPECT_NE(err.find("User 'admin' connected."), std::string::npos) << err;
        EXPECT_EQ(err.find("Administrator"), std::string::npos) << err; // the non-admin warning
        EXPECT_TRUE(std::regex_search(err, std::regex("^[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}"
                                                      "\\.[0-9]{3}Z ")))
            << err;
        for (const std::string& text : {first.Out(), err}) {
            EXPECT_EQ(text.find("secret"), std::string::npos);
            EXPECT_EQ(text.find(Credential("admin", "secret")), std::string::npos);
        }
    }
    EXPECT_TRUE(fs::exists(Data() + "/kelmar.db"));
    EXPECT_FALSE(fs::exists(Data() + "/kelmar.db-journal"));
    EXPECT_FALSE(fs::exists(Data() + "/kelmar.db-wal"));

    Program second(m_Folder.Path(""), Arguments());
    const std::optional<int> port = second.ListeningPort();
    ASSERT_TRUE(port) << second.Err();
    EXPECT_EQ(Send(*port, firstSession, "KeepAlive", "").Header("X-Exception-Code"), "17");
    const std::string session = Logon(*port);
    EXPECT_EQ(Title(*port, session), "Gr\xC3\xBC\xC3\x9F"
                                     "e");
    second.Signal(SIGINT);
    EXPECT_EQ(second.Wait(10s), std::optional<int>(0)) << second.Err();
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
