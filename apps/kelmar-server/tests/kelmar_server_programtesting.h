// The built program as a child process for the tests: a fresh data folder in a
// temporary folder, a small definition file, real HTTP on loopback. Every child is
// killed when its object goes, whatever the test did.
#pragma once

#include <kelmarnetcli_credential.h>

#include <Textura_String.h>
#include <kelmar/testing/Files.h>
#include <kelmar/testing/RawHttp.h>
#include <kelmar/testing/TreePaths.h>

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

// Runs the server program as a child process and talks to it over HTTP as a client would. Program
// spawns the child and sends its output to files, which are polled for the listening line and
// searched for log text. The fixture builds the arguments, and its helpers depend on each other: a
// port has to come from ListeningPort before anything can be sent, Logon turns a port into a
// session, and Title needs both. SaveRestartAndFind walks through the whole sequence with two
// programs, one after the other, on the same data folder.
extern char** environ;

namespace KelmarServerTest {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using KelmarTest::RawHttp::Answer;

// A file that cannot be opened gives an empty text, not an error, so a missing stream file reads
// like a silent program.
inline std::string FileText(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Without a line break, find gives npos and the whole text is returned.
inline std::string FirstLine(const std::string& text)
{
    return text.substr(0, text.find('\n'));
}

// One run of the program (or of `program`), its standard streams in files beside the
// data folder.
class Program
{
public:
    Program(const fs::path& folder, std::vector<std::string> arguments,
            const std::vector<std::string>& env = {}, const std::vector<std::string>& prefix = {},
            const std::string& program = KelmarTest::TreePath(KELMAR_SERVER_PROGRAM))
        : m_out(folder / ("out-" + std::to_string(++s_runs))),
          m_err(folder / ("err-" + std::to_string(s_runs)))
    {
        // The program goes in front of its arguments and the prefix in front of the program. A
        // prefix {"/bin/a", "b"} gives "/bin/a b program arguments", and the child started is then
        // /bin/a, which has to find the program among its own arguments.
        arguments.insert(arguments.begin(), program);
        arguments.insert(arguments.begin(), prefix.begin(), prefix.end());
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, m_out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&actions, 2, m_err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // The child gets the test's environment without the two variables filtered below; entries
        // from `env` follow, so a test can still set either of them.
        std::vector<std::string> all;
        for (char** e = environ; *e; ++e) {
            const std::string entry = *e;
            // The password comes only where the test gives it.
            if (entry.rfind("KELMAR_ADMIN_PASSWORD=", 0) != 0 && entry.rfind("KELMAR_REGISTRY_DIR=", 0) != 0)
                all.push_back(entry);
        }
        all.insert(all.end(), env.begin(), env.end());
        // These pointers lead into the strings of `arguments` and `all`. Neither vector may change
        // between here and the spawn, or the pointers would dangle.
        std::vector<char*> argv, envp;
        for (std::string& a : arguments)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        for (std::string& e : all)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        // posix_spawn returns the error number itself. It takes argv[0] as a path and does not
        // search PATH.
        const int failed = ::posix_spawn(&m_pid, argv[0], &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        // After a failed start the pid is unspecified. With -1, Exited reports the program as
        // ended, so ListeningPort and Wait return at once and the destructor has nothing to kill.
        if (failed)
            m_pid = -1;
    }
    ~Program()
    {
        // The pid is positive just while the child has not been collected. Once Exited has done
        // that, the system may give the number to another process, which must not be killed here.
        // waitpid after the kill keeps a zombie from staying behind.
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
    }
    // A copy would hold the same pid, and both destructors would kill and collect it.
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    // Turns to -1 once ListeningPort or Wait has seen the program end.
    pid_t Pid() const { return m_pid; }
    // The port of the listening line, or nothing when the program ended first or
    // the time ran out.
    std::optional<int> ListeningPort(const std::string& address = "127.0.0.1",
                                     std::chrono::seconds limit = 30s)
    {
        // The line break is part of the pattern so that a half-written line does not match:
        // "...:41" read while the program is still writing "...:41873" must not give port 41.
        const std::regex line("kelmar-server listening on " + address + ":([0-9]+)\n");
        const auto end = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < end) {
            std::smatch match;
            const std::string out = Out();
            if (std::regex_search(out, match, line))
                return std::stoi(match[1].str());
            // An end noticed here is not lost for the caller: Exited keeps the exit code, and a
            // later Wait still returns it.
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
            // The end is checked before the time, so even a limit of zero looks at the child once.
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
    // Does not block: WNOHANG makes waitpid return 0 while the child runs. The system hands out an
    // exit status once, so the code is stored and the pid cleared, and later calls answer from
    // those two fields.
    bool Exited(std::chrono::milliseconds)
    {
        if (m_pid <= 0)
            return true;
        int status = 0;
        if (::waitpid(m_pid, &status, WNOHANG) != m_pid)
            return false;
        m_pid = -1;
        // Real exit codes lie between 0 and 255, so -1 for a signal cannot be mistaken for one.
        m_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return true;
    }

    // Counts over all programs of the test process, so that a second run in the same folder does
    // not overwrite the output of the first.
    static inline int s_runs = 0;
    // m_out has to stay declared before m_err: members are initialised in this order, and the
    // constructor raises s_runs for m_out and reuses it for m_err. The first run writes out-1 and
    // err-1.
    fs::path m_out, m_err;
    pid_t m_pid = -1;
    int m_code = -1;
};

// The title holds UTF-8 bytes. Its literal is split before the "e" because a hex escape takes in
// every hex digit that follows, and "\x9Fe" would be read as one escape.
inline const std::string kDocument =
    "<SaveDocument DocumentStatus=\"dsNew\">"
    "<kx:Document xmlns:kx=\"http://kelmar.org/Kelmar/DefService/XMLSchema\" "
    "DocKey=\"DOC     00000001\"><kx:Block Type=\"DOC\">"
    "<kx:Field Type=\"NUM\" Value=\"00000001\"/>"
    "<kx:Field Type=\"TITLE\" Value=\"Gr\xC3\xBC\xC3\x9F"
    "e\"/></kx:Block></kx:Document></SaveDocument>";

struct Finished
{
    // The exit code, -1 after a signal, or -2 when the program was still running at the end of
    // Wait's limit.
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
        // The streams are read after Wait and before `program` is destroyed, so an ended program's
        // text is complete; one that still runs is killed on return.
        Program program(m_Folder.Path(""), arguments, env, prefix);
        const std::optional<int> code = program.Wait();
        EXPECT_TRUE(code) << "still running: " << program.Err();
        return {code.value_or(-2), program.Out(), program.Err()};
    }
    // Port 0 lets the system choose a free port, which ListeningPort then reads from the output.
    std::vector<std::string> Arguments(const std::string& listen = "127.0.0.1:0") const
    {
        std::vector<std::string> arguments{
            "--data", Data(),          "--listen",
            listen,   "--definitions", KelmarTest::TreePath(KELMAR_TEST_DATA "/definitions.xml")};
        arguments.insert(arguments.end(), m_Store.begin(), m_Store.end());
        return arguments;
    }
    std::string Data() const { return m_Folder.Path("data").string(); }

    // The logon's "Password": the Base64 text of the digest, computed in the program's
    // registry folder so that both pick the same digest.
    std::string Credential(const std::string& user, const std::string& password) const
    {
        ::setenv("KELMAR_REGISTRY_DIR", (Data() + "/registry").c_str(), 1);
        using String = Textura::StringT<char16_t>;
        const String credential = KelmarNetCli::CreateLogonCredential(
            String(platform::FromUtf8(user).c_str()), String(platform::FromUtf8(password).c_str()));
        ::unsetenv("KELMAR_REGISTRY_DIR");
        return platform::ToUtf8(
            std::u16string(credential.c_str(), static_cast<std::size_t>(credential.Length())));
    }

    // `inside` and `attributes` go into the XML as they are: the caller escapes them, and
    // `attributes` has to begin with a space. An empty session leaves its header out, as Logon
    // needs.
    static Answer Send(int port, const std::string& session, const std::string& type,
                       const std::string& inside, const std::string& attributes = "",
                       const char* from = "127.0.0.1")
    {
        KelmarTest::RawHttp::Headers headers = KelmarTest::RawHttp::Framework();
        headers.emplace_back("X-ClientVersion", KELMAR_SERVER_VERSION);
        if (!session.empty())
            headers.emplace_back("X-Kelmar-Session-ID", session);
        return KelmarTest::RawHttp::Post(
            port, "", headers,
            "<Request ID=\"1\" Type=\"" + type + "\"" + attributes + ">" + inside + "</Request>", from);
    }
    // A refused logon records a failure but does not stop the test; it returns an empty string,
    // which callers must check if they cannot go on without a session.
    std::string Logon(int port, const std::string& password = "secret", const char* from = "127.0.0.1") const
    {
        const Answer answer = Send(port, "", "Logon",
                                   "<Logon User=\"admin\" Password=\"" + Credential("admin", password) +
                                       "\" AuthenticationMethod=\"UserLogon\"/>",
                                   "", from);
        std::smatch match;
        static const std::regex session("<Session ID=\"([0-9A-F-]{36})\"");
        if (answer.status != 200 || !std::regex_search(answer.body, match, session)) {
            ADD_FAILURE() << answer.status << " " << answer.body;
            return std::string();
        }
        return match[1].str();
    }
    // Without a title the status and body come back in its place, so a failed comparison shows
    // what the server answered.
    static std::string Title(int port, const std::string& session)
    {
        const Answer answer = Send(port, session, "GetDocument", "<Document Key=\"DOC     00000001\"/>");
        std::smatch match;
        static const std::regex title("<kx:Field Type=\"TITLE\" Value=\"([^\"]*)\"");
        if (answer.status != 200 || !std::regex_search(answer.body, match, title))
            return "(" + std::to_string(answer.status) + ") " + answer.body;
        return match[1].str();
    }

    // The run every store must serve: the first start makes the store and the
    // administrator, a document saved over HTTP is found again after a restart
    // without a password, where the old session is gone.
    void SaveRestartAndFind()
    {
        // The ASSERT macros return from this function alone, which is why it returns void; a
        // calling test goes on after it. The session is kept outside the block because the second
        // program is asked about it.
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
            // Exit code 0 shows that the program handled the signal, as a death by SIGTERM would
            // give -1. Err is read after this so that the log is complete.
            EXPECT_EQ(first.Wait(10s), std::optional<int>(0)) << first.Err();
            const std::string err = first.Err();
            EXPECT_NE(err.find("User 'admin' connected."), std::string::npos) << err;
            EXPECT_EQ(err.find("non-admin"), std::string::npos) << err;
            EXPECT_TRUE(
                std::regex_search(err, std::regex("^[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}"
                                                  "\\.[0-9]{3}Z ")))
                << err;
            // Neither the password nor the credential sent in its place may appear in the output.
            for (const std::string& text : {first.Out(), err}) {
                EXPECT_EQ(text.find("secret"), std::string::npos);
                EXPECT_EQ(text.find(Credential("admin", "secret")), std::string::npos);
            }
        }
        // The lock is released: the folder takes the next program.

        Program second(m_Folder.Path(""), Arguments());
        const std::optional<int> port = second.ListeningPort();
        ASSERT_TRUE(port) << second.Err();
        EXPECT_EQ(Send(*port, firstSession, "KeepAlive", "").Header("X-Exception-Code"), "17");
        const std::string session = Logon(*port);
        EXPECT_EQ(Title(*port, session), "Gr\xC3\xBC\xC3\x9F"
                                         "e");
        // A second signal during the stop changes nothing.
        second.Signal(SIGINT);
        second.Signal(SIGINT);
        EXPECT_EQ(second.Wait(10s), std::optional<int>(0)) << second.Err();
    }

    // Programs that are local to a test are destroyed before this member, so their children are
    // gone before the folder object is.
    KelmarTest::TemporaryFolder m_Folder{"kelmar-server"};
    std::vector<std::string> m_Store; // "--store", STORE; empty: the default
};

} // namespace KelmarServerTest
