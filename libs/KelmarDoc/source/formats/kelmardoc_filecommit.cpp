#include "kelmardoc_filecommit.h"

#include <Faulter_Errors.h>
#include <Pathwise_FileSearch.h>

#include <platform/codepage.h>
#include <platform/syserror.h>

#include <cerrno>
#include <cstdio>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace KelmarDoc {

namespace {

// The folder of a native path; "." for a bare name.
std::string FolderOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The system's error of the last call, naming the file that was to be replaced.
[[noreturn]] void RaiseErrno(const Textura::StringT<char16_t>& target, int error = errno)
{
    Faulter::ThrowSysError(platform::WinErrorFromErrno(error), u"Could not replace file '%s'", target);
}

} // namespace

XMLFileCommit::XMLFileCommit(const Textura::StringT<char16_t>& target, Markwell::XMLEncoding encoding)
    : m_Target(target), m_TargetPath(Pathwise::NativePath(target))
{
    const std::u16string folder = platform::FromUtf8(FolderOf(m_TargetPath));
    const Textura::StringT<char16_t> tempFolder(folder.c_str(), static_cast<int>(folder.size()));
    if (encoding == Markwell::XMLUTF16) {
        m_pWide = Streams::FileTextWriteStreamT<char16_t>::Create();
        m_pWide->SetThrowExceptions(true);
        m_pWide->CreateTempFile(tempFolder, Streams::amWrite, Streams::crCreateNew, Streams::smShareRead);
        static const unsigned char kBom[] = {0xFF, 0xFE};
        m_pWide->Write(kBom, sizeof kBom);
    } else {
        m_pNarrow = Streams::FileTextWriteStreamT<char>::Create();
        m_pNarrow->SetThrowExceptions(true);
        m_pNarrow->CreateTempFile(tempFolder, Streams::amWrite, Streams::crCreateNew, Streams::smShareRead);
        static const unsigned char kBom[] = {0xEF, 0xBB, 0xBF};
        m_pNarrow->Write(kBom, sizeof kBom);
    }
    m_TempPath = Pathwise::NativePath(Core_()->FileName());
}

XMLFileCommit::~XMLFileCommit()
{
    if (m_bCommitted)
        return;
    Core_()->SetIgnoreErrorsOnClose(true);
    Core_()->Close();
    ::unlink(m_TempPath.c_str());
}

Streams::FileStreamCore* XMLFileCommit::Core_() const
{
    return m_pWide.IsNull() ? static_cast<Streams::FileStreamCore*>(m_pNarrow->GetCore())
                            : static_cast<Streams::FileStreamCore*>(m_pWide->GetCore());
}

void XMLFileCommit::BeginWrite(Markwell::XMLWriter2& writer)
{
    if (m_pWide.IsNull())
        writer.BeginWriteUTF8(Holdwell::CoPtr<Streams::TextWriteStreamT<char>>(m_pNarrow), true);
    else
        writer.BeginWriteUTF16(Holdwell::CoPtr<Streams::TextWriteStreamT<char16_t>>(m_pWide), true);
}

void XMLFileCommit::Commit()
{
    Streams::FileStreamCore* core = Core_();
    core->Flush();
    struct stat st
    {};
    if (::stat(m_TargetPath.c_str(), &st) == 0 && ::fchmod(core->Handle(), st.st_mode & 07777) != 0)
        RaiseErrno(m_Target);
    core->Close();
    if (::rename(m_TempPath.c_str(), m_TargetPath.c_str()) != 0)
        RaiseErrno(m_Target);
    m_bCommitted = true;
    const int folder = ::open(FolderOf(m_TargetPath).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0)
        RaiseErrno(m_Target);
    const int error = ::fsync(folder) == 0 ? 0 : errno;
    ::close(folder);
    if (error != 0)
        RaiseErrno(m_Target, error);
}

} // namespace KelmarDoc
