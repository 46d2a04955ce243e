#include "Pathwise_Files.h"

#include "Pathwise_FileSearch.h"
#include "Pathwise_Paths.h"

#include <Faulter_Errors.h>
#include <zunt_Functor.h>

#include <platform/codepage.h>
#include <platform/resources.h>
#include <platform/syserror.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace Pathwise {
namespace {

// Raises `text`, the path, "'", CR LF and the system text of the last error; does
// nothing when the last error is 0.
template <class T>
void RaiseLastError(const char* text, const LightStringT<T>& path)
{
    const std::uint32_t code = platform::GetLastError();
    if (code == 0)
        return;
    StringT<char> message(text);
    if constexpr (sizeof(T) == 1)
        message += path;
    else
        message += StringT<char>(StringT<T>(path));
    message += "'\r\n";
    std::vector<char> system(Faulter::kMessageBufferSize);
    message += LightStringT<char>(system.data(),
                                  Faulter::GetSysMessage(system.data(), Faulter::kMessageBufferSize, code));
    Faulter::ThrowExceptionWithCode_(static_cast<int>(code), message.c_str(), message.Length());
}

template <class T>
bool FindCanonical(const LightStringT<T>& path, FileInfoT<T>& info)
{
    const StringT<T> canonical = CanonicalizePath(path);
    if (canonical.IsEmpty())
        return false;
    FileSearchT<T> search;
    return search.FindFirst(canonical, info);
}

template <class T>
bool Exists(const LightStringT<T>& path)
{
    FileInfoT<T> info;
    return FindCanonical(path, info);
}

template <class T>
bool DriveExistsT(const LightStringT<T>& path)
{
    return !GetDriveLetter(path).IsEmpty() || (path.Length() > 0 && IsSeparator(path[0]));
}

// ".", "./", "./." and the like: a path of "." segments and separators names the
// current folder, though its canonical form is empty. ".." is no such segment.
template <class T>
bool NamesCurrentFolder(const LightStringT<T>& path)
{
    if (path.IsEmpty() || IsSeparator(path[0]))
        return false;
    for (int i = 0; i < path.Length(); ++i) {
        const bool dot = path[i] == T('.');
        if ((!dot && !IsSeparator(path[i])) || (dot && i > 0 && path[i - 1] == T('.')))
            return false;
    }
    return true;
}

bool IsFolder(const std::string& native)
{
    struct stat st
    {};
    return stat(native.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

template <class T>
bool FolderExistsT(const LightStringT<T>& path)
{
    const StringT<T> canonical = CanonicalizePath(path);
    if (canonical.IsEmpty())
        return NamesCurrentFolder(path) && IsFolder(".");
    const StringT<T> withSeparator = DirAppendBackslash(canonical);
    const StringT<T> noDrive = GetFileDirNoDrive(withSeparator);
    if (noDrive.Length() == 1)
        return DriveExistsT(LightStringT<T>(withSeparator));
    FileInfoT<T> info;
    FileSearchT<T> search;
    return search.FindFirst(DirRemoveBackslash(withSeparator), info) &&
           info.HasAttribute(kFileAttributeDirectory);
}

template <class T>
void CreateFolderT(const LightStringT<T>& path, bool recursive)
{
    if (IsRootFolder(path))
        return;
    if (recursive) {
        const StringT<T> trimmed = DirRemoveBackslash(StringT<T>(path));
        const StringT<T> parent = GetFileDir(trimmed);
        // Only a shorter parent: "C:" is its own parent and would recurse for ever.
        if (!parent.IsEmpty() && parent.Length() < trimmed.Length())
            CreateFolderT(LightStringT<T>(parent), true);
    }
    if (FolderExistsT(LightStringT<T>(DirAppendBackslash(StringT<T>(path)))))
        return;
    const std::string native = NativePath(path);
    if (mkdir(native.c_str(), 0777) != 0) {
        // A folder that is there is what was asked for, whatever the check above said
        // (or another process made it in between); a file of that name is not.
        const int code = errno;
        if (code == EEXIST && IsFolder(native))
            return;
        platform::SetLastErrorFromErrno(code, native.c_str());
        RaiseLastError("Could not create folder '", path);
    }
}

template <class T>
void DeleteFileT(const LightStringT<T>& path)
{
    const std::string native = NativePath(LightStringT<T>(CanonicalizePath(path)));
    struct stat st
    {};
    if (lstat(native.c_str(), &st) != 0) {
        platform::SetLastErrorFromErrno(errno, native.c_str());
    } else if (S_ISDIR(st.st_mode) || (!S_ISLNK(st.st_mode) && !(st.st_mode & S_IWUSR))) {
        // Windows refuses to delete a read-only file or a folder: access denied.
        platform::SetLastError(platform::err::AccessDenied);
    } else if (unlink(native.c_str()) == 0) {
        return;
    } else {
        platform::SetLastErrorFromErrno(errno, native.c_str());
    }
    RaiseLastError("Could not delete file '", path);
}

template <class T>
void DeleteFileSafely(const LightStringT<T>& path, Faulter::ExceptionInfoPtr& error)
{
    using Traits = zunt::ParamTraitsT<LightStringT<T>>;
    typename Traits::Holder holder{&path};
    const zunt::FunctorT<void (*)(const LightStringT<T>&), Traits> call(&DeleteFileT<T>);
    Faulter::SafeExecute_(&call, &holder, error);
}

template <class T>
std::uint64_t FileSizeT(const LightStringT<T>& path)
{
    FileInfoT<T> info;
    return FindCanonical(path, info) ? info.Size : 0;
}

template <class T>
Chronel::DateTime FileTimeT(const LightStringT<T>& path, Chronel::DateTime FileInfoT<T>::*field)
{
    FileInfoT<T> info;
    return FindCanonical(path, info) ? info.*field : Chronel::DateTime();
}

template <class T>
StringT<T> FromNative(const std::string& native)
{
    const std::u16string wide = platform::FromUtf8(native);
    const StringT<char16_t> result(wide.c_str(), static_cast<int>(wide.size()));
    if constexpr (sizeof(T) == 1)
        return StringT<char>(result);
    else
        return result;
}

template <class T>
StringT<T> CurrentDirectory()
{
    std::vector<char> buffer(4096);
    while (!getcwd(buffer.data(), buffer.size())) {
        if (errno != ERANGE)
            return StringT<T>();
        buffer.resize(buffer.size() * 2);
    }
    return FromNative<T>(buffer.data());
}

template <class T>
void SetCurrentDirectoryT(const StringT<T>& path)
{
    const std::string native = NativePath(LightStringT<T>(path));
    if (chdir(native.c_str()) != 0)
        Faulter::CheckSysError(platform::SetLastErrorFromErrno(errno, native.c_str()));
}

template <class T>
void ModuleFileName(StringT<T>& name, void* module)
{
    // The whole name, however long: Linux paths are not bound to 512 characters.
    const std::u16string file = platform::ModuleFileName(static_cast<platform::HMODULE>(module));
    if (file.empty()) {
        RaiseLastError("Could not get file name for the module '", LightStringT<T>(name));
        return;
    }
    const StringT<char16_t> wide(file.c_str(), static_cast<int>(file.size()));
    if constexpr (sizeof(T) == 1)
        name = StringT<char>(wide);
    else
        name = wide;
}

const char* ShellExecuteMessage(int code)
{
    switch (code) {
    case 0:
        return "The operating system is out of memory or resources.";
    case 2:
        return "The specified file was not found.";
    case 3:
        return "The specified path was not found.";
    case 5:
        return "The operating system denied access to the specified file.";
    case 8:
        return "There was not enough memory to complete the operation.";
    case 11:
        return "The .EXE file is invalid (non-Win32 .EXE or error in .EXE image).";
    case 26:
        return "A sharing violation occurred.";
    case 27:
        return "The filename association is incomplete or invalid.";
    case 28:
        return "The DDE transaction could not be completed because the request timed out.";
    case 29:
        return "The DDE transaction failed.";
    case 30:
        return "The DDE transaction could not be completed because other DDE transactions were being "
               "processed.";
    case 31:
        return "There is no application associated with the given filename extension.";
    case 32:
        return "The specified dynamic-link library was not found.";
    default:
        return nullptr;
    }
}

template <class T>
bool SameFileT(const LightStringT<T>& a, const LightStringT<T>& b)
{
    struct stat first
    {};
    struct stat second
    {};
    // stat follows links, so that a link and its target are one file.
    if (a.IsEmpty() || b.IsEmpty() || stat(NativePath(a).c_str(), &first) != 0 ||
        stat(NativePath(b).c_str(), &second) != 0)
        return false;
    return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

std::atomic<CopyStepHook> g_copyStepHook{nullptr};

void CopyStep(int step)
{
    if (const CopyStepHook hook = g_copyStepHook.load(std::memory_order_relaxed))
        hook(step);
}

// The folder of a native path; "." for a bare name.
std::string FolderOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

[[noreturn]] void RaiseErrno(const char* text, const LightStringT<char16_t>& path, int code,
                             const std::string& native)
{
    platform::SetLastErrorFromErrno(code != 0 ? code : EIO, native.c_str());
    RaiseLastError(text, path);
    Faulter::ThrowException("%s", text);
}

// The mode a new file gets from open(..., 0666): read without changing the mask,
// which another thread may be reading the same way.
mode_t NewFileMode()
{
    if (std::FILE* status = std::fopen("/proc/self/status", "re")) {
        char line[256];
        unsigned mask = 0;
        bool found = false;
        while (!found && std::fgets(line, sizeof line, status))
            found = std::sscanf(line, "Umask: %o", &mask) == 1;
        std::fclose(status);
        if (found)
            return 0666 & ~static_cast<mode_t>(mask);
    }
    const mode_t mask = ::umask(022);
    ::umask(mask);
    return 0666 & ~mask;
}

// renameat2 with RENAME_NOREPLACE where the file system has it, else a hard link
// (which fails on an existing name) and the removal of the old name.
int RenameNoReplace(const std::string& from, const std::string& to)
{
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP)
        return errno;
    if (::link(from.c_str(), to.c_str()) != 0)
        return errno;
    ::unlink(from.c_str());
    return 0;
}

std::string RandomTemporaryName(const std::string& folder)
{
    static thread_local std::mt19937_64 engine{std::random_device{}()};
    char name[32];
    std::snprintf(name, sizeof name, "~%016llx.tmp", static_cast<unsigned long long>(engine()));
    return folder + "/" + name;
}

// Copies the open file `in` into `out`, one step per block written.
int CopyBytes(int in, int out)
{
    std::vector<char> buffer(65536);
    for (;;) {
        const ssize_t n = ::read(in, buffer.data(), buffer.size());
        if (n == 0)
            return 0;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        for (ssize_t done = 0; done < n;) {
            const ssize_t w = ::write(out, buffer.data() + done, static_cast<std::size_t>(n - done));
            if (w < 0) {
                if (errno == EINTR)
                    continue;
                return errno;
            }
            done += w;
        }
        CopyStep(2);
    }
}

} // namespace

bool CommitTemporaryFile(const LightStringT<char16_t>& temporary, const LightStringT<char16_t>& target,
                         bool replace)
{
    const std::string from = NativePath(temporary);
    const std::string to = NativePath(target);
    const char* const text = "Could not replace file '";
    struct stat existing
    {};
    const bool targetExists = ::stat(to.c_str(), &existing) == 0;
    if (!replace && targetExists)
        return false;
    {
        const int fd = ::open(from.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        if (fd < 0)
            RaiseErrno(text, target, errno, from);
        int code = ::fdatasync(fd) == 0 ? 0 : errno;
        if (code == 0) {
            CopyStep(3);
            const mode_t mode = replace && targetExists ? (existing.st_mode & 07777) : NewFileMode();
            code = ::fchmod(fd, mode) == 0 ? 0 : errno;
        }
        ::close(fd);
        if (code != 0)
            RaiseErrno(text, target, code, to);
        CopyStep(4);
    }
    if (replace) {
        if (::rename(from.c_str(), to.c_str()) != 0)
            RaiseErrno(text, target, errno, to);
    } else if (const int code = RenameNoReplace(from, to); code != 0) {
        if (code == EEXIST)
            return false;
        RaiseErrno(text, target, code, to);
    }
    CopyStep(5);
    const std::string folder = FolderOf(to);
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0)
        RaiseErrno(text, target, errno, folder);
    const int code = ::fsync(dir) == 0 ? 0 : errno;
    ::close(dir);
    if (code != 0)
        RaiseErrno(text, target, code, folder);
    CopyStep(6);
    return true;
}

bool CopyFile(const LightStringT<char16_t>& source, const LightStringT<char16_t>& target, bool replace)
{
    const char* const text = "Could not copy file '";
    const std::string from = NativePath(source);
    const std::string to = NativePath(target);
    if (!replace && ::access(to.c_str(), F_OK) == 0)
        return false;
    const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        RaiseErrno(text, source, errno, from);
    std::string temporary;
    int out = -1;
    while (out < 0) {
        temporary = RandomTemporaryName(FolderOf(to));
        out = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (out < 0 && errno != EEXIST) {
            const int code = errno;
            ::close(in);
            RaiseErrno(text, source, code, temporary);
        }
    }
    CopyStep(1);
    int code = CopyBytes(in, out);
    ::close(in);
    if (::close(out) != 0 && code == 0)
        code = errno;
    if (code != 0) {
        ::unlink(temporary.c_str());
        RaiseErrno(text, source, code, temporary);
    }
    const std::u16string wide = platform::FromUtf8(temporary);
    const StringT<char16_t> temporaryName(wide.c_str(), static_cast<int>(wide.size()));
    bool committed = false;
    try {
        committed = CommitTemporaryFile(temporaryName, target, replace);
    } catch (...) {
        ::unlink(temporary.c_str());
        throw;
    }
    if (!committed)
        ::unlink(temporary.c_str());
    return committed;
}

void SetCopyStepHook(CopyStepHook hook)
{
    g_copyStepHook.store(hook, std::memory_order_relaxed);
}

#define PATHWISE_DEFINE(T)                                                                                   \
    bool FileExists(const LightStringT<T>& path)                                                             \
    {                                                                                                        \
        return Exists(path);                                                                                 \
    }                                                                                                        \
    bool FolderExists(const LightStringT<T>& path)                                                           \
    {                                                                                                        \
        return FolderExistsT(path);                                                                          \
    }                                                                                                        \
    bool DriveExists(const LightStringT<T>& path)                                                            \
    {                                                                                                        \
        return DriveExistsT(path);                                                                           \
    }                                                                                                        \
    void CreateFolder(const LightStringT<T>& path, bool recursive)                                           \
    {                                                                                                        \
        CreateFolderT(path, recursive);                                                                      \
    }                                                                                                        \
    void DeleteFileA(const LightStringT<T>& path)                                                            \
    {                                                                                                        \
        DeleteFileT(path);                                                                                   \
    }                                                                                                        \
    void DeleteFileA(const LightStringT<T>& path, Faulter::ExceptionInfoPtr& error)                          \
    {                                                                                                        \
        DeleteFileSafely(path, error);                                                                       \
    }                                                                                                        \
    bool IsSameFile(const LightStringT<T>& a, const LightStringT<T>& b)                                      \
    {                                                                                                        \
        return SameFileT(a, b);                                                                              \
    }                                                                                                        \
    std::uint64_t GetFileSize(const LightStringT<T>& path)                                                   \
    {                                                                                                        \
        return FileSizeT(path);                                                                              \
    }                                                                                                        \
    Chronel::DateTime GetFileCreationTime(const LightStringT<T>& path)                                       \
    {                                                                                                        \
        return FileTimeT(path, &FileInfoT<T>::CreationTime);                                                 \
    }                                                                                                        \
    Chronel::DateTime GetFileLastWriteTime(const LightStringT<T>& path)                                      \
    {                                                                                                        \
        return FileTimeT(path, &FileInfoT<T>::LastWriteTime);                                                \
    }                                                                                                        \
    void GetModuleFileNameA(StringT<T>& name, void* module)                                                  \
    {                                                                                                        \
        ModuleFileName(name, module);                                                                        \
    }

PATHWISE_DEFINE(char)
PATHWISE_DEFINE(char16_t)

#undef PATHWISE_DEFINE

StringT<char> GetCurrentDirectoryA()
{
    return CurrentDirectory<char>();
}

StringT<char16_t> GetCurrentDirectoryW()
{
    return CurrentDirectory<char16_t>();
}

void SetCurrentDirectoryA(const StringT<char>& path)
{
    SetCurrentDirectoryT(path);
}

void SetCurrentDirectoryW(const StringT<char16_t>& path)
{
    SetCurrentDirectoryT(path);
}

StringT<char> GetModuleFileNameA(void* module)
{
    StringT<char> name;
    ModuleFileName(name, module);
    return name;
}

StringT<char16_t> GetModuleFileNameW(void* module)
{
    StringT<char16_t> name;
    ModuleFileName(name, module);
    return name;
}

void CheckShellExecuteResult(int code)
{
    if (code > 32)
        return;
    if (const char* message = ShellExecuteMessage(code))
        Faulter::ThrowException_(message, static_cast<int>(std::char_traits<char>::length(message)));
    Faulter::ThrowException("ShellExecute returned error code %d", code);
}

void CheckShellExecuteResult(void* result)
{
    // The pointer's value is the code; a value beyond int is far above 32.
    const auto value = reinterpret_cast<std::intptr_t>(result);
    CheckShellExecuteResult(value > 32 ? 33 : static_cast<int>(value));
}

} // namespace Pathwise
