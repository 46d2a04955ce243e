/*
 * Replaces a file by inflating the downloaded bytes into a temporary file, renaming that over the
 * target and then setting the given time. Until the rename the target keeps its old content, and a
 * failure before it removes the temporary file. A hook, if set, is called after the writing and
 * after the renaming.
 */
#include "kelmarnetcli_definitionfilereplacement.h"

#include "kelmarnetcli_downloadbytes.h"

#include <Chronel_DateTime.h>
#include <Faulter_Errors.h>
#include <Pathwise_FileSearch.h>
#include <Pathwise_TimeStamp.h>
#include <Streams_FileStreams.h>

#include <platform/syserror.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace KelmarNetCli::Requests::DefinitionFileReplacement {
namespace {

std::atomic<StepHook> g_Hook{nullptr};

void Reach(StepEnum step)
{
    // Loaded once, so that a hook reset by another thread cannot turn null between test and call.
    if (const StepHook hook = g_Hook.load())
        hook(step);
}

[[noreturn]] void RaiseErrno(int error, const std::string& path)
{
    Faulter::CheckSysError(platform::WinErrorFromErrno(error, path.c_str()));
    // Keeps the noreturn promise should the check above come back.
    Faulter::ThrowSysError(platform::WinErrorFromErrno(error, path.c_str()));
}

// 100-ns ticks since 1601 (UTC) as a time of the system's clock.
timespec ToTimespec(const FILETIME& time)
{
    constexpr long long kTicksTo1970 = 116444736000000000LL;
    const long long ticks = static_cast<long long>(
        (static_cast<unsigned long long>(time.dwHighDateTime) << 32) | time.dwLowDateTime);
    long long since1970 = ticks - kTicksTo1970;
    long long seconds = since1970 / 10000000;
    long long rest = since1970 % 10000000;
    // Division truncates towards zero, but tv_nsec must not be negative. One tick before 1970
    // gives seconds 0 and rest -1, which become -1 and 9999999, thus 999999900 ns.
    if (rest < 0) {
        rest += 10000000;
        --seconds;
    }
    timespec spec{};
    spec.tv_sec = static_cast<time_t>(seconds);
    spec.tv_nsec = static_cast<long>(rest * 100);
    return spec;
}

// Removes the temporary file unless it was renamed.
class TemporaryFile
{
public:
    explicit TemporaryFile(std::string path) : m_Path(std::move(path)) {}
    ~TemporaryFile()
    {
        if (!m_bKept)
            ::unlink(m_Path.c_str());
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    const std::string& Path() const { return m_Path; }
    void Keep() { m_bKept = true; }

private:
    std::string m_Path;
    bool m_bKept = false;
};

} // namespace

void SetStepHook(StepHook hook)
{
    g_Hook.store(hook);
}

void Replace(const Textura::StringT<char16_t>& path, const vosk::ArrayT<unsigned char>& compressed,
             std::uint64_t limit, const FILETIME& lastWriteTime)
{
    // Derived from the target's own path, as a rename works only within one file system.
    const Textura::StringT<char16_t> temporaryName =
        Pathwise::AddTimeStampToFileName(path, Chronel::DateTime::Now());
    const std::string target = Pathwise::NativePath(path);
    {
        // Created exclusively: an entry of that name, a symbolic link too, fails the open.
        const Streams::FileWriteStreamPtr file = Streams::FileWriteStream::Create(
            temporaryName, Streams::amWrite, Streams::crCreateNew, Streams::smShareRead, true);
        // Guarded only once the creation succeeded: otherwise a failed open would unlink an entry
        // that belongs to someone else.
        TemporaryFile temporary(Pathwise::NativePath(temporaryName));
        InflateDownloadedBytes(compressed, Streams::IWriteStreamPtr(file), limit);
        // Flushed and closed before the rename, so that a write error is raised while the old file
        // is still in place.
        file->GetCore()->Flush();
        file->Close();
        Reach(StepEnum::TemporaryWritten);
        if (::rename(temporary.Path().c_str(), target.c_str()) != 0)
            RaiseErrno(errno, target);
        // The temporary name no longer exists, so there is nothing left to unlink.
        temporary.Keep();
    }
    Reach(StepEnum::Renamed);
    // The first entry is the access time, the second the modification time; both get the same
    // value.
    const timespec times[2] = {ToTimespec(lastWriteTime), ToTimespec(lastWriteTime)};
    // Set after the rename, so a failure here is raised with the new content already in place.
    if (::utimensat(AT_FDCWD, target.c_str(), times, 0) != 0)
        RaiseErrno(errno, target);
}

} // namespace KelmarNetCli::Requests::DefinitionFileReplacement
