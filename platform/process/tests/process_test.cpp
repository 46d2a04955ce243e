/*
 * Runs the process functions against the live system: the test program itself, and a forked child
 * that can be killed. Expected values come from the system directly, through getpid, /proc and
 * waitpid, and are compared with what the handles report. The tests share no state, and each
 * closes the handles it opens. They need a mounted /proc and the right to read the maps of the
 * test's own process and its child.
 */
#include "platform/process.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace platform {
namespace {

// Reads the link without the code under test, to have an independent path to compare with.
std::string ExePath(pid_t pid)
{
    std::string path(4096, '\0');
    const ssize_t n = readlink(("/proc/" + std::to_string(pid) + "/exe").c_str(), path.data(), path.size());
    path.resize(n > 0 ? std::size_t(n) : 0);
    return path;
}

// The kernel gives out ids below this limit, so the limit itself is an id that no process has.
DWORD PidMax()
{
    std::ifstream in("/proc/sys/kernel/pid_max");
    DWORD value = 0;
    in >> value;
    return value;
}

// A child that waits to be killed; reaped by the test.
pid_t StartSleeper()
{
    const pid_t pid = fork();
    if (pid == 0) {
        // The child must never return into the test runner. pause() comes back after a handled
        // signal, hence the loop.
        for (;;)
            pause();
    }
    return pid;
}

TEST(Process, EnumProcessesListsAscendingIdsAndCutsToTheBuffer)
{
    // Room for 65536 ids; a system running more processes than that could have the test's own id
    // cut off.
    std::vector<DWORD> ids(1 << 16);
    DWORD returned = 0;
    ASSERT_TRUE(EnumProcesses(ids.data(), DWORD(ids.size() * sizeof(DWORD)), &returned));
    ids.resize(returned / sizeof(DWORD));
    EXPECT_TRUE(std::is_sorted(ids.begin(), ids.end()));
    EXPECT_NE(std::find(ids.begin(), ids.end(), DWORD(getpid())), ids.end());

    DWORD two[2] = {};
    // 7 bytes hold one whole id of 4, so the second slot must not be counted.
    ASSERT_TRUE(EnumProcesses(two, sizeof(two) - 1, &returned)); // room for one
    EXPECT_EQ(returned, sizeof(DWORD));
    EXPECT_EQ(two[0], ids.front());
}

TEST(Process, OpenProcessRefusesAnIdNoProcessHas)
{
    // Both kinds of rights are tried, as each takes its own checks in OpenProcess.
    for (DWORD access : {PROCESS_TERMINATE, PROCESS_QUERY_INFORMATION | PROCESS_VM_READ}) {
        // Cleared so that an error left by the previous round cannot satisfy the check below.
        SetLastError(0);
        EXPECT_EQ(OpenProcess(access, 0, PidMax()), nullptr);
        EXPECT_EQ(GetLastError(), err::InvalidParameter);
        EXPECT_EQ(OpenProcess(access, 0, 0), nullptr);
    }
}

TEST(Process, ModulesBeginWithTheExecutableAndReportTheNeededSize)
{
    HANDLE self = OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, 0, DWORD(getpid()));
    ASSERT_NE(self, nullptr);
    EXPECT_EQ(GetProcessId(self), DWORD(getpid()));

    HMODULE first = nullptr;
    DWORD needed = 0;
    // Room for one handle: the call still succeeds, and `needed` tells the size for the second
    // call.
    ASSERT_TRUE(EnumProcessModules(self, &first, sizeof(first), &needed));
    ASSERT_GT(needed, sizeof(HMODULE)); // the executable and at least the C library
    std::vector<HMODULE> modules(needed / sizeof(HMODULE));
    ASSERT_TRUE(EnumProcessModules(self, modules.data(), needed, &needed));
    EXPECT_EQ(modules[0], first);

    const std::string exe = ExePath(getpid());
    char path[4096];
    EXPECT_EQ(GetModuleFileNameExA(self, first, path, sizeof(path)), exe.size());
    EXPECT_EQ(path, exe);
    // A null module stands for the executable, so the answer must equal that for the first handle.
    EXPECT_EQ(GetModuleFileNameExA(self, nullptr, path, sizeof(path)), exe.size());
    EXPECT_EQ(path, exe);
    char16_t wide[4096];
    // The count in UTF-16 units equals the length in bytes as long as the path is plain ASCII.
    EXPECT_EQ(GetModuleFileNameExW(self, first, wide, 4096), exe.size());

    // Every module once, the C library among them.
    std::vector<std::string> paths;
    bool libc = false;
    for (HMODULE m : modules) {
        ASSERT_GT(GetModuleFileNameExA(self, m, path, sizeof(path)), 0u);
        paths.emplace_back(path);
        libc = libc || paths.back().find("libc.so") != std::string::npos;
    }
    EXPECT_TRUE(libc);
    // Sorting brings equal paths together, which adjacent_find needs to detect a repeat.
    std::sort(paths.begin(), paths.end());
    EXPECT_EQ(std::adjacent_find(paths.begin(), paths.end()), paths.end());

    // Cut to the buffer with the terminator.
    char cut[5] = {'x', 'x', 'x', 'x', 'x'};
    // Four characters and the terminator fill the buffer; the 'x' filling shows that the
    // terminator is really written.
    EXPECT_EQ(GetModuleFileNameExA(self, first, cut, 5), 4u);
    EXPECT_EQ(std::string(cut), exe.substr(0, 4));
    // Mappings start at page boundaries, so 3 cannot be a module's address.
    EXPECT_EQ(GetModuleFileNameExA(self, reinterpret_cast<HMODULE>(std::uintptr_t(3)), path, sizeof(path)), 0u);
    EXPECT_TRUE(CloseHandle(self));
}

TEST(Process, TerminateProcessKillsTheProcessItWasOpenedFor)
{
    const pid_t child = StartSleeper();
    ASSERT_GT(child, 0);
    // Opened with the query rights alone, to show that the rights belong to the handle: the same
    // caller may end the child through the second handle.
    HANDLE query = OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, 0, DWORD(child));
    ASSERT_NE(query, nullptr);
    EXPECT_FALSE(TerminateProcess(query, 1)); // not opened for ending it
    EXPECT_EQ(GetLastError(), err::AccessDenied);
    HANDLE process = OpenProcess(PROCESS_TERMINATE, 0, DWORD(child));
    ASSERT_NE(process, nullptr);
    EXPECT_TRUE(TerminateProcess(process, 1));
    int status = 0;
    // Reaping comes before the second TerminateProcess: until then the child remains as a zombie,
    // which still accepts a signal.
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGKILL);
    // The descriptor still names the ended process, never a newer one of that id.
    EXPECT_FALSE(TerminateProcess(process, 1));
    EXPECT_TRUE(CloseHandle(process));
    EXPECT_TRUE(CloseHandle(query));
}

TEST(Process, InvalidHandlesAreRefused)
{
    // A valid address that was never handed out as a handle, so the refusal must come from the
    // lookup and not from a null check.
    int notAHandle = 0;
    EXPECT_FALSE(CloseHandle(&notAHandle));
    EXPECT_EQ(GetLastError(), err::InvalidHandle);
    EXPECT_FALSE(TerminateProcess(&notAHandle, 1));
    DWORD needed = 0;
    EXPECT_FALSE(EnumProcessModules(nullptr, nullptr, 0, &needed));
    EXPECT_EQ(GetLastError(), err::InvalidHandle);
}

} // namespace
} // namespace platform
