/*
 * Collects XML in a memory buffer, drains it into a temporary file in the target's own folder, and
 * puts that file in the target's place on commit. The constructor creates one of two stream pairs,
 * UTF-16 or narrow, and the null test on m_pWide tells the other methods which one is in use.
 * BeginWrite hands the buffer to the writer, WriteOut empties it into the file, and Commit writes
 * the rest, closes and replaces. Until a commit succeeds the target is left alone, and the
 * destructor removes the temporary file.
 */
#include <kelmardoc_filecommit.h>

#include <Pathwise_FileSearch.h>
#include <Pathwise_Files.h>

#include <platform/codepage.h>

#include <algorithm>

#include <unistd.h>

namespace KelmarDoc {

namespace {

// The folder of a native path; "." for a bare name.
std::string FolderOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    // "/a.xml" has its last slash at 0, where substr would give an empty folder, so the root is
    // returned; "/tmp/a.xml" gives "/tmp".
    return slash == 0 ? "/" : path.substr(0, slash);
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
        m_pWideBuffer = Streams::DynamicMemTextWriteStreamT<char16_t>::Create();
        // The byte-order mark goes into the buffer, not straight to the file, so it stays ahead of
        // whatever the writer adds and leaves with the first WriteOut.
        m_pWideBuffer->Write(kBom, sizeof kBom);
    } else {
        m_pNarrow = Streams::FileTextWriteStreamT<char>::Create();
        m_pNarrow->SetThrowExceptions(true);
        m_pNarrow->CreateTempFile(tempFolder, Streams::amWrite, Streams::crCreateNew, Streams::smShareRead);
        static const unsigned char kBom[] = {0xEF, 0xBB, 0xBF};
        m_pNarrowBuffer = Streams::DynamicMemTextWriteStreamT<char>::Create();
        m_pNarrowBuffer->Write(kBom, sizeof kBom);
    }
    m_TempPath = Pathwise::NativePath(Core_()->FileName());
}

XMLFileCommit::~XMLFileCommit()
{
    if (m_bCommitted)
        return;
    if (!m_bClosed) {
        Core_()->SetIgnoreErrorsOnClose(true);
        Core_()->Close();
    }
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
        writer.BeginWriteUTF8(Holdwell::CoPtr<Streams::TextWriteStreamT<char>>(m_pNarrowBuffer), true);
    else
        writer.BeginWriteUTF16(Holdwell::CoPtr<Streams::TextWriteStreamT<char16_t>>(m_pWideBuffer), true);
}

void XMLFileCommit::WriteOut(int atLeast)
{
    const int buffered = m_pWide.IsNull() ? m_pNarrowBuffer->GetByteSize() : m_pWideBuffer->GetByteSize();
    // An empty buffer returns even for an atLeast of 0, so no empty block is written.
    if (buffered == 0 || buffered < atLeast)
        return;
    Textura::StringT<char> bytes;
    if (m_pWide.IsNull())
        m_pNarrowBuffer->SwapBuffer(bytes);
    else
        m_pWideBuffer->SwapBuffer(bytes);
    Streams::FileStreamCore* core = Core_();
    for (int done = 0; done < bytes.Length(); done += kWriteOutBlock)
        core->WriteBytes(bytes.c_str() + done, std::min(kWriteOutBlock, bytes.Length() - done));
}

bool XMLFileCommit::Commit(bool replace)
{
    WriteOut();
    Streams::FileStreamCore* core = Core_();
    core->Flush();
    // Set before Close: if Close throws, the destructor does not close a second time and only
    // unlinks the temporary file.
    m_bClosed = true;
    core->Close();
    const std::u16string temporary = platform::FromUtf8(m_TempPath);
    // When this yields false, m_bCommitted stays false and the destructor still deletes the
    // temporary file.
    m_bCommitted = Pathwise::CommitTemporaryFile(
        Textura::StringT<char16_t>(temporary.c_str(), static_cast<int>(temporary.size())), m_Target, replace);
    return m_bCommitted;
}

} // namespace KelmarDoc
