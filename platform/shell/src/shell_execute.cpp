// Opening files, folders and links with the desktop's opener, started without a
// shell and reaped whether it ends quickly or not.
#include "platform/shell.h"

#include "platform/codepage.h"
#include "platform/syserror.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <optional>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace platform {
namespace {

constexpr int kSuccess = 42;
constexpr int kOpenerWaitMs = 2000;

struct Opener
{
    std::mutex mutex;
    std::string name = "xdg-open";
};

Opener& GetOpener()
{
    static Opener* opener = new Opener; // outlives static destructors and reaper threads
    return *opener;
}

// The program to start: the opener itself when it names a path, else the first
// executable of that name on PATH; empty when there is none.
std::string ResolveOpener()
{
    std::string name;
    {
        Opener& opener = GetOpener();
        std::lock_guard lock(opener.mutex);
        name = opener.name;
    }
    if (name.find('/') != std::string::npos)
        return name;
    const char* path = std::getenv("PATH");
    std::string_view rest = path ? path : "/usr/local/bin:/usr/bin:/bin";
    while (true) {
        const std::size_t colon = rest.find(':');
        std::string folder(rest.substr(0, colon));
        if (folder.empty())
            folder = ".";
        const std::string candidate = folder + "/" + name;
        if (::access(candidate.c_str(), X_OK) == 0)
            return candidate;
        if (colon == std::string_view::npos)
            return {};
        rest.remove_prefix(colon + 1);
    }
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return (x >= 'A' && x <= 'Z' ? char(x + 32) : x) == (y >= 'A' && y <= 'Z' ? char(y + 32) : y);
           });
}

// The scheme of a URL ("https" of "https://..."), or nothing when the text does not
// begin with one. One letter before the colon is no scheme (a drive letter).
std::optional<std::string_view> SchemeOf(std::string_view target)
{
    const std::size_t colon = target.find(':');
    if (colon == std::string_view::npos || colon < 2)
        return std::nullopt;
    const std::string_view scheme = target.substr(0, colon);
    const auto isLetter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    if (!isLetter(scheme[0]))
        return std::nullopt;
    for (char c : scheme) {
        if (!isLetter(c) && !(c >= '0' && c <= '9') && c != '+' && c != '-' && c != '.')
            return std::nullopt;
    }
    return scheme;
}

struct Outcome
{
    int code = SE_ERR_NOASSOC;
    HANDLE process = nullptr;
};

// Waits up to the opener's grace time for it to end; its exit status, or nothing
// while it still runs (then a thread of its own reaps it later).
std::optional<int> AwaitOpener(pid_t pid)
{
    const int pidfd = int(::syscall(SYS_pidfd_open, pid, 0));
    if (pidfd >= 0) {
        pollfd ready{pidfd, POLLIN, 0};
        int polled;
        do
            polled = ::poll(&ready, 1, kOpenerWaitMs);
        while (polled < 0 && errno == EINTR);
        ::close(pidfd);
        if (polled == 0) {
            std::thread([pid] {
                int status = 0;
                while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
                }
            }).detach();
            return std::nullopt;
        }
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The whole of the opening, on UTF-8 strings (null: absent).
Outcome Execute(const std::optional<std::string>& verb, const std::optional<std::string>& file,
                const std::optional<std::string>& directory, bool wantProcess)
{
    Outcome outcome;
    if (verb && !verb->empty() && !EqualsIgnoringCase(*verb, "open") && !EqualsIgnoringCase(*verb, "explore"))
        return outcome;
    if (!file || file->empty()) {
        outcome.code = int(err::FileNotFound);
        return outcome;
    }
    std::string target;
    if (const auto scheme = SchemeOf(*file)) {
        constexpr std::string_view kSchemes[] = {"file", "http", "https", "mailto", "ftp"};
        if (std::none_of(std::begin(kSchemes), std::end(kSchemes),
                         [&](std::string_view known) { return EqualsIgnoringCase(*scheme, known); }))
            return outcome;
        target = *file;
    } else {
        std::filesystem::path path(*file);
        if (path.is_relative()) {
            std::error_code ignored;
            const std::filesystem::path base = directory && !directory->empty()
                                                   ? std::filesystem::path(*directory)
                                                   : std::filesystem::current_path(ignored);
            path = std::filesystem::absolute(base, ignored) / path;
        }
        target = path.lexically_normal().string();
        struct stat info
        {};
        if (::stat(target.c_str(), &info) != 0) {
            outcome.code = int(WinErrorFromErrno(errno, target.c_str()));
            if (outcome.code != int(err::PathNotFound))
                outcome.code = int(err::FileNotFound);
            return outcome;
        }
    }

    const std::string program = ResolveOpener();
    if (program.empty())
        return outcome;
    char* argv[] = {const_cast<char*>(program.c_str()), target.data(), nullptr};
    // The opener gets the standard streams and nothing else of ours: descriptors a
    // library left inheritable (sockets, database files) stay in this process.
    posix_spawn_file_actions_t actions;
    if (::posix_spawn_file_actions_init(&actions) != 0)
        return outcome;
    ::posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    pid_t pid = 0;
    const int spawned = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ);
    ::posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return outcome;
    // Taken before the wait: until it is reaped the opener's id cannot name another.
    if (wantProcess)
        outcome.process = OpenProcess(PROCESS_TERMINATE | PROCESS_QUERY_LIMITED_INFORMATION, 0, DWORD(pid));
    const std::optional<int> exit = AwaitOpener(pid);
    if (!exit || *exit == 0)
        outcome.code = kSuccess;
    else if (*exit == 2)
        outcome.code = int(err::FileNotFound);
    return outcome;
}

std::optional<std::string> FromWide(const char16_t* text)
{
    if (!text)
        return std::nullopt;
    return ToUtf8(std::u16string_view(text, Utf16Length(text)));
}

std::optional<std::string> FromAnsi(const char* text)
{
    if (!text)
        return std::nullopt;
    return ToUtf8(Decode(1252, text));
}

HINSTANCE AsInstance(int code)
{
    return reinterpret_cast<HINSTANCE>(static_cast<std::intptr_t>(code));
}

template <typename Info, typename Convert>
BOOL ExecuteEx(Info* info, Convert convert)
{
    if (!info || info->cbSize != sizeof(Info)) {
        SetLastError(err::InvalidParameter);
        return 0;
    }
    const bool wantProcess = (info->fMask & SEE_MASK_NOCLOSEPROCESS) != 0;
    const Outcome outcome =
        Execute(convert(info->lpVerb), convert(info->lpFile), convert(info->lpDirectory), wantProcess);
    info->hInstApp = AsInstance(outcome.code);
    info->hProcess = outcome.process;
    if (outcome.code != kSuccess) {
        if (outcome.process)
            CloseHandle(outcome.process);
        info->hProcess = nullptr;
        SetLastError(DWORD(outcome.code));
        return 0;
    }
    return 1;
}

} // namespace

HINSTANCE ShellExecuteW(HWND, const char16_t* verb, const char16_t* file, const char16_t*,
                        const char16_t* directory, int)
{
    return AsInstance(Execute(FromWide(verb), FromWide(file), FromWide(directory), false).code);
}

HINSTANCE ShellExecuteA(HWND, const char* verb, const char* file, const char*, const char* directory, int)
{
    return AsInstance(Execute(FromAnsi(verb), FromAnsi(file), FromAnsi(directory), false).code);
}

BOOL ShellExecuteExW(SHELLEXECUTEINFOW* info)
{
    return ExecuteEx(info, FromWide);
}

BOOL ShellExecuteExA(SHELLEXECUTEINFOA* info)
{
    return ExecuteEx(info, FromAnsi);
}

void SetShellOpener(const char* opener)
{
    Opener& state = GetOpener();
    std::lock_guard lock(state.mutex);
    state.name = opener && *opener ? opener : "xdg-open";
}

} // namespace platform
