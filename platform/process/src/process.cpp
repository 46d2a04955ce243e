// Process handles over process descriptors, and the process and module lists read
// from /proc.
#include "platform/process.h"

#include "platform/codepage.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <limits>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <sys/syscall.h>
#include <unistd.h>
#include <unordered_set>
#include <vector>

namespace platform {
namespace {

// What a HANDLE points to. The descriptor names the process for signals, while the module
// functions go back to /proc through the id.
struct Process
{
    DWORD pid = 0;
    int pidfd = -1;
    // The rights asked for at opening, kept because TerminateProcess refuses a handle opened
    // without PROCESS_TERMINATE.
    DWORD access = 0;
};

// The handles handed out; a handle not in the set is refused, never dereferenced.
struct Handles
{
    std::mutex mutex;
    std::unordered_set<Process*> open;
};

// The set and its mutex are made on the first call and deliberately never freed, so a handle can
// still be closed while the program is shutting down.
Handles& GetHandles()
{
    static Handles* handles = new Handles; // outlives static destructors
    return *handles;
}

// The cast pointer serves as a search key, so a stray address costs a failed lookup and error 6.
// The lock covers just the search: the result is usable until CloseHandle is called for the same
// handle.
Process* Lookup(HANDLE handle)
{
    Handles& handles = GetHandles();
    std::lock_guard lock(handles.mutex);
    const auto it = handles.open.find(static_cast<Process*>(handle));
    if (it == handles.open.end()) {
        SetLastError(err::InvalidHandle);
        return nullptr;
    }
    return *it;
}

// Made as a raw system call. Like PidfdSendSignal, it answers -1 with the cause in errno, which
// the callers turn into a last error.
int PidfdOpen(DWORD pid)
{
    return int(::syscall(SYS_pidfd_open, pid_t(pid), 0));
}

int PidfdSendSignal(int pidfd, int signal)
{
    return int(::syscall(SYS_pidfd_send_signal, pidfd, signal, nullptr, 0));
}

std::string ProcFile(DWORD pid, const char* name)
{
    return "/proc/" + std::to_string(pid) + "/" + name;
}

// ProcFile with an empty name gives the directory itself, such as "/proc/12/". Id 0 is refused
// without asking.
bool Exists(DWORD pid)
{
    return pid != 0 && ::access(ProcFile(pid, "").c_str(), F_OK) == 0;
}

struct Module
{
    std::uintptr_t base = 0;
    std::string path;
};

// The executable, then every other file mapped executable, in address order, once.
// Empty when the process's map cannot be read.
std::vector<Module> ReadModules(DWORD pid)
{
    std::vector<Module> modules;
    std::string exe(4096, '\0');
    // readlink writes no terminator, so the string is cut to the count returned. A failure leaves
    // it empty, and the executable is then not listed first.
    const ssize_t n = ::readlink(ProcFile(pid, "exe").c_str(), exe.data(), exe.size());
    exe.resize(n > 0 ? std::size_t(n) : 0);

    std::ifstream maps(ProcFile(pid, "maps"));
    // An unreadable map gives an empty list even if the executable's link was read;
    // EnumProcessModules relies on that to report a failure.
    if (!maps)
        return modules;
    struct Mapping
    {
        std::uintptr_t start;
        bool executable;
        std::string path;
    };
    std::vector<Mapping> mapped; // every mapping of a file, in address order
    std::string line;
    while (std::getline(maps, line)) {
        // start-end perms offset dev inode path
        unsigned long long start = 0, end = 0;
        char perms[8] = {};
        int pathAt = 0;
        // %n is not counted by sscanf, hence 3 for start, end and perms, and pathAt stays 0 if the
        // line ends too early. Anonymous memory has no path, and names such as "[heap]" do not
        // start with '/', so both are skipped. For "r-xp" the third character marks the mapping as
        // executable.
        if (std::sscanf(line.c_str(), "%llx-%llx %7s %*s %*s %*s %n", &start, &end, perms, &pathAt) < 3 ||
            pathAt <= 0 || std::size_t(pathAt) >= line.size() || line[std::size_t(pathAt)] != '/')
            continue;
        mapped.push_back({std::uintptr_t(start), perms[2] == 'x', line.substr(std::size_t(pathAt))});
    }
    // A module's handle is the lowest address its file is mapped at.
    auto baseOf = [&](const std::string& path) -> std::uintptr_t {
        // The kernel lists mappings by ascending address, so the first hit is the lowest.
        for (const Mapping& m : mapped) {
            if (m.path == path)
                return m.start;
        }
        // The value must not be null, which FindModulePath reads as a request for the executable.
        return 1; // never mapped (an executable run from a deleted file): a handle still
    };
    if (!exe.empty())
        modules.push_back({baseOf(exe), exe});
    // Seeded with the executable, so that its own mappings do not list it a second time.
    std::set<std::string> seen{exe};
    for (const Mapping& m : mapped) {
        // The handle comes from baseOf, not from this mapping: a library mapped read-only at
        // 0x1000 and executable at 0x2000 gets 0x1000.
        if (m.executable && seen.insert(m.path).second)
            modules.push_back({baseOf(m.path), m.path});
    }
    return modules;
}

// Needs `size` of at least 1, since size - 1 would wrap at 0; FindModulePath refuses 0 beforehand.
// With 20 units of text and size 5, it copies 4, puts the terminator at index 4, returns 4 and
// sets InsufficientBuffer.
template <typename Char>
DWORD CopyOut(const std::basic_string<Char>& text, Char* buffer, DWORD size)
{
    const DWORD n = std::min<DWORD>(DWORD(text.size()), size - 1);
    std::copy_n(text.data(), n, buffer);
    buffer[n] = 0;
    SetLastError(n < text.size() ? err::InsufficientBuffer : err::Success);
    return n;
}

bool FindModulePath(HANDLE process, HMODULE module, DWORD size, std::string& path)
{
    Process* p = Lookup(process);
    if (!p)
        return false;
    if (size == 0) {
        SetLastError(err::InvalidParameter);
        return false;
    }
    // The list is read afresh for each call, so a handle is matched against what is mapped now. A
    // null module takes the first entry.
    for (const Module& m : ReadModules(p->pid)) {
        if (!module || reinterpret_cast<std::uintptr_t>(module) == m.base) {
            path = m.path;
            return true;
        }
    }
    SetLastError(err::InvalidHandle);
    return false;
}

} // namespace

HANDLE OpenProcess(DWORD desiredAccess, BOOL, DWORD processId)
{
    // Must come before kill(), where id 0 would mean the caller's process group and an id too
    // large for pid_t would turn negative. PROCESS_QUERY_LIMITED_INFORMATION alone needs no right
    // beyond this check.
    if (!Exists(processId)) {
        SetLastError(err::InvalidParameter);
        return nullptr;
    }
    if (desiredAccess & PROCESS_TERMINATE) {
        // Signal 0 delivers nothing; it just tests whether the process could be signalled.
        if (::kill(pid_t(processId), 0) != 0) {
            SetLastError(errno == ESRCH ? err::InvalidParameter : err::AccessDenied);
            return nullptr;
        }
    }
    if (desiredAccess & (PROCESS_QUERY_INFORMATION | PROCESS_VM_READ)) {
        // The file is really opened as well, because the kernel checks the right to inspect
        // another process at that point, beyond the file mode that access() looks at.
        if (::access(ProcFile(processId, "maps").c_str(), R_OK) != 0 ||
            !std::ifstream(ProcFile(processId, "maps"))) {
            // Asked again, since the process may have ended after the first check.
            SetLastError(Exists(processId) ? err::AccessDenied : err::InvalidParameter);
            return nullptr;
        }
    }
    const int pidfd = PidfdOpen(processId);
    if (pidfd < 0) {
        SetLastError(errno == ESRCH ? err::InvalidParameter : SetLastErrorFromErrno(errno));
        return nullptr;
    }
    auto process = std::make_unique<Process>();
    process->pid = processId;
    process->pidfd = pidfd;
    process->access = desiredAccess;
    Handles& handles = GetHandles();
    std::lock_guard lock(handles.mutex);
    // From here the set stands for ownership of the Process, until CloseHandle takes it back.
    handles.open.insert(process.get());
    return process.release();
}

BOOL CloseHandle(HANDLE handle)
{
    Handles& handles = GetHandles();
    std::unique_ptr<Process> process;
    {
        // Finding and erasing share one lock, so two calls closing the same handle at once cannot
        // both take the Process.
        std::lock_guard lock(handles.mutex);
        const auto it = handles.open.find(static_cast<Process*>(handle));
        if (it == handles.open.end()) {
            SetLastError(err::InvalidHandle);
            return 0;
        }
        process.reset(*it);
        handles.open.erase(it);
    }
    ::close(process->pidfd);
    return 1;
}

BOOL TerminateProcess(HANDLE process, UINT)
{
    Process* p = Lookup(process);
    if (!p)
        return 0;
    if (!(p->access & PROCESS_TERMINATE)) {
        SetLastError(err::AccessDenied);
        return 0;
    }
    if (PidfdSendSignal(p->pidfd, SIGKILL) != 0) {
        // A process that has ended already cannot be ended again.
        SetLastError(errno == ESRCH ? err::AccessDenied : SetLastErrorFromErrno(errno));
        return 0;
    }
    return 1;
}

// Answers from the id stored at opening, so it still works after the process has ended.
DWORD GetProcessId(HANDLE process)
{
    Process* p = Lookup(process);
    return p ? p->pid : 0;
}

BOOL EnumProcesses(DWORD* processIds, DWORD bytes, DWORD* returned)
{
    if (!returned || (!processIds && bytes)) {
        SetLastError(err::InvalidParameter);
        return 0;
    }
    DIR* dir = ::opendir("/proc");
    if (!dir) {
        SetLastErrorFromErrno(errno);
        return 0;
    }
    std::vector<DWORD> ids;
    while (const dirent* entry = ::readdir(dir)) {
        const char* name = entry->d_name;
        // /proc also holds entries such as "self" and "meminfo"; process directories have names of
        // digits alone. The empty name is tested apart because all_of is true for an empty range.
        if (!*name || !std::all_of(name, name + std::strlen(name), [](char c) { return c >= '0' && c <= '9'; }))
            continue;
        const unsigned long id = std::strtoul(name, nullptr, 10);
        if (id > 0 && id <= std::numeric_limits<DWORD>::max())
            ids.push_back(DWORD(id));
    }
    ::closedir(dir);
    // Sorted before the cut, so that a small buffer gets the lowest ids.
    std::sort(ids.begin(), ids.end());
    // A partial slot is not used: 7 bytes hold one id. As `returned` counts just what was copied,
    // a full buffer may mean that more ids exist.
    const std::size_t n = std::min<std::size_t>(ids.size(), bytes / sizeof(DWORD));
    std::copy_n(ids.begin(), n, processIds);
    *returned = DWORD(n * sizeof(DWORD));
    return 1;
}

BOOL EnumProcessModules(HANDLE process, HMODULE* modules, DWORD bytes, DWORD* needed)
{
    Process* p = Lookup(process);
    if (!p)
        return 0;
    if (!needed || (!modules && bytes)) {
        SetLastError(err::InvalidParameter);
        return 0;
    }
    const std::vector<Module> found = ReadModules(p->pid);
    if (found.empty()) {
        // An empty list means the map gave nothing: access denied while the id is still in /proc,
        // an invalid handle once it is gone.
        SetLastError(Exists(p->pid) ? err::AccessDenied : err::InvalidHandle);
        return 0;
    }
    // A short buffer is no failure. With 8-byte handles, three modules and 8 bytes of room give
    // one handle and `needed` 24, so a caller can ask with no buffer first.
    const std::size_t n = std::min<std::size_t>(found.size(), bytes / sizeof(HMODULE));
    for (std::size_t i = 0; i < n; ++i)
        modules[i] = reinterpret_cast<HMODULE>(found[i].base);
    *needed = DWORD(found.size() * sizeof(HMODULE));
    return 1;
}

// `size` counts char16_t units, not bytes. A null buffer is refused here and a zero size in
// FindModulePath, so CopyOut gets a buffer with room for the terminator.
DWORD GetModuleFileNameExW(HANDLE process, HMODULE module, char16_t* fileName, DWORD size)
{
    std::string path;
    if (!fileName && size) {
        SetLastError(err::InvalidParameter);
        return 0;
    }
    if (!FindModulePath(process, module, size, path))
        return 0;
    return CopyOut(FromUtf8(path), fileName, size);
}

// The path is read as UTF-8 and encoded before the cut, so `size` and the result count encoded
// bytes.
DWORD GetModuleFileNameExA(HANDLE process, HMODULE module, char* fileName, DWORD size)
{
    std::string path;
    if (!fileName && size) {
        SetLastError(err::InvalidParameter);
        return 0;
    }
    if (!FindModulePath(process, module, size, path))
        return 0;
    return CopyOut(Encode(0, FromUtf8(path)), fileName, size);
}

} // namespace platform
