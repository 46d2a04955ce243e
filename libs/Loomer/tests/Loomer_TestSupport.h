// Helpers of the Loomer tests: error texts, a start barrier, and a second process
// (the test helper program) driven through pipes.
#pragma once

#include <kelmar/testing/Eventually.h>
#include <kelmar/testing/Raised.h>
#include <kelmar/testing/TreePaths.h>

#include <barrier>
#include <csignal>
#include <spawn.h>
#include <stdexcept>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace LoomerTest {

using KelmarTest::AssertionText;
using KelmarTest::Eventually;
using KelmarTest::RaisedText;

// A unique name per test run, so that parallel runs do not meet.
inline std::u16string UniqueName(const char* what)
{
    const std::string text = std::string("LoomerTest.") + what + "." + std::to_string(getpid());
    return std::u16string(text.begin(), text.end());
}

// The helper program in a process of its own. It answers each command with one
// line on its standard output; closing its standard input lets it exit normally.
class Helper
{
public:
    explicit Helper(const std::vector<std::string>& args)
    {
        int in[2], out[2];
        if (pipe(in) != 0 || pipe(out) != 0)
            throw std::runtime_error("pipe");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_addclose(&actions, in[1]);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        std::vector<std::string> all{KelmarTest::TreePath(LOOMER_TEST_HELPER)};
        all.insert(all.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (std::string& arg : all)
            argv.push_back(arg.data());
        argv.push_back(nullptr);
        if (posix_spawn(&m_nPid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
            throw std::runtime_error("posix_spawn");
        posix_spawn_file_actions_destroy(&actions);
        close(in[0]);
        close(out[1]);
        m_nIn = in[1];
        m_nOut = out[0];
    }
    ~Helper()
    {
        if (m_nPid > 0)
            Kill();
        close(m_nOut);
    }

    // The next line the helper writes (without its line end).
    std::string ReadLine()
    {
        std::string line;
        char c;
        while (read(m_nOut, &c, 1) == 1 && c != '\n')
            line += c;
        return line;
    }
    // Closes its input and waits for its exit code.
    int Finish()
    {
        CloseInput();
        return Reap();
    }
    void Kill()
    {
        kill(m_nPid, SIGKILL);
        CloseInput();
        Reap();
    }

private:
    void CloseInput()
    {
        if (m_nIn >= 0)
            close(m_nIn);
        m_nIn = -1;
    }
    int Reap()
    {
        int status = 0;
        waitpid(m_nPid, &status, 0);
        m_nPid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    pid_t m_nPid = -1;
    int m_nIn = -1;
    int m_nOut = -1;
};

} // namespace LoomerTest
