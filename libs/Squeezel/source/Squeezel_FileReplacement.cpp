/*
 * Carries a replacement file through its life: the constructor settles which path is to be
 * replaced and opens a temporary file beside it, the caller writes through Stream(), and Commit or
 * the destructor ends it. Both ends work from the same temporary path, and m_bCommitted decides
 * whether the destructor still has anything to discard.
 */
#include "Squeezel_FileReplacement.h"

#include <Faulter_Errors.h>

#include <platform/codepage.h>
#include <platform/syserror.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include <sys/stat.h>
#include <unistd.h>

namespace Squeezel {

namespace {

// The system's path for a name: UTF-8, '\' read as '/'.
std::string SystemPath(const Textura::StringT<char16_t>& name)
{
    std::u16string text(name.c_str(), static_cast<std::size_t>(name.Length()));
    for (char16_t& ch : text)
        if (ch == u'\\')
            ch = u'/';
    return platform::ToUtf8(text);
}

// The folder part of a system path, with its slash; empty for a bare name.
std::string FolderOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// The process's umask, read without changing it.
mode_t CurrentUmask()
{
    // The umask call can only read the mask by setting another, which would briefly affect files
    // created by other threads.
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.compare(0, 6, "Umask:") == 0)
            return static_cast<mode_t>(std::strtoul(line.c_str() + 6, nullptr, 8));
    return 022;
}

[[noreturn]] void RaiseErrno(const Textura::StringT<char16_t>& target)
{
    // Taken before any other call can overwrite errno, so callers must come here straight from the
    // failed call.
    const int error = errno;
    Faulter::ThrowSysError(platform::WinErrorFromErrno(error), u"Could not replace file '%s'", target);
}

} // namespace

FileReplacement::FileReplacement(const Textura::StringT<char16_t>& target)
    : m_sTarget(target), m_sTargetPath(SystemPath(target))
{
    struct stat st
    {};
    if (::lstat(m_sTargetPath.c_str(), &st) == 0) {
        if (S_ISLNK(st.st_mode)) {
            // With a null buffer realpath allocates the result, which is freed once copied.
            if (char* resolved = ::realpath(m_sTargetPath.c_str(), nullptr)) {
                m_sTargetPath = resolved;
                std::free(resolved);
            }
        }
        // An existing target must be writable, as it would be for writing in place:
        // the open raises the stream library's error naming it.
        if (::stat(m_sTargetPath.c_str(), &st) == 0)
            Streams::FileBinaryWriteStream(target, Streams::amWrite, Streams::crOpenExisting,
                                           Streams::smShareRead, true);
    }
    m_pFile = Streams::FileBinaryWriteStream::Create();
    const std::u16string folder = platform::FromUtf8(FolderOf(m_sTargetPath));
    m_pFile->CreateTempFile(Textura::StringT<char16_t>(folder.c_str(), static_cast<int>(folder.size())),
                            Streams::amWrite, Streams::crCreateNew, Streams::smShareRead);
    m_sTempPath = SystemPath(m_pFile->FileName());
}

FileReplacement::~FileReplacement()
{
    if (m_bCommitted)
        return;
    // The content is being discarded, so a failed close no longer matters.
    m_pFile->GetCore()->SetIgnoreErrorsOnClose(true);
    m_pFile->Close();
    ::unlink(m_sTempPath.c_str());
}

void FileReplacement::Commit()
{
    Streams::FileStreamCore* core = m_pFile->GetCore();
    core->Flush();
    struct stat st
    {};
    // The mask drops the file type bits: 0100640 gives 0640. With no target and a umask of 022,
    // the result is 0644.
    const mode_t mode = ::stat(m_sTargetPath.c_str(), &st) == 0 ? st.st_mode & 07777 : 0666 & ~CurrentUmask();
    // Needs the open handle, so it comes before Close.
    if (::fchmod(core->Handle(), mode) != 0)
        RaiseErrno(m_sTarget);
    m_pFile->Close();
    if (::rename(m_sTempPath.c_str(), m_sTargetPath.c_str()) != 0)
        RaiseErrno(m_sTarget);
    // Set last, so that an exception from any step above leaves the temporary file to the
    // destructor.
    m_bCommitted = true;
}

} // namespace Squeezel
