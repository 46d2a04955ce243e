#include "kelmarfile_resources.h"

#include <kelmarfile_filestorage.h>

#include <Faulter_Errors.h>
#include <Pathwise_Files.h>
#include <Pathwise_Paths.h>
#include <Streams_FileStreams.h>

#include <platform/syserror.h>

namespace KelmarFile {
namespace {

constexpr const char* kFile = "source\\kelmarfile_filestorage";

const FileStorage::String kRootMarker(u".kelmar");
const FileStorage::String kFolderMarker(u".kelmarstorage");
const FileStorage::String kDocsFolder(u"docs");
const FileStorage::String kHistoryFolder(u"history");
const FileStorage::String kLockFile(u".lock");

using String = FileStorage::String;

// An empty file, replacing one of that name.
void MakeEmptyFile(const String& path)
{
    const auto stream = Streams::FileWriteStream::Create(path, Streams::amWrite, Streams::crCreateAlways,
                                                         Streams::smShareRead, true);
    stream->Close();
}

// The folder with its parents; a new one gets the marker with `marked`. An existing
// folder is left as it is.
void MakeFolder(const String& path, bool marked)
{
    if (path.IsEmpty())
        Faulter::ThrowAssertException("!path.IsEmpty()", kFile, __LINE__);
    if (Pathwise::FolderExists(path))
        return;
    if (Pathwise::FileExists(path))
        Faulter::ThrowException(u"File (not folder) with name %s already exists.", path.SQuote());
    Pathwise::CreateFolder(path, true);
    if (!Pathwise::FolderExists(path))
        Faulter::ThrowException(u"Could not create folder %s.", path.SQuote());
    if (marked)
        MakeEmptyFile(Pathwise::CombineDirFileName(path, kFolderMarker));
}

bool HoldsMarker(const String& path, const String& marker, const char* condition, int line)
{
    if (path.IsEmpty())
        Faulter::ThrowAssertException(condition, kFile, line);
    return Pathwise::FolderExists(path) && Pathwise::FileExists(Pathwise::CombineDirFileName(path, marker));
}

} // namespace

FileStorage::FileStorage() = default;

FileStorage::~FileStorage()
{
    Private::Trace("FileStorage::~FileStorage >>>");
    if (m_bOpened) {
        // A lock file that cannot be removed stays behind for UnLock; the storage
        // goes all the same.
        try {
            Close();
        } catch (...) {
            m_bOpened = false;
        }
    }
    Private::Trace("FileStorage::~FileStorage <<<");
}

void FileStorage::Open(const String& root)
{
    Private::Trace("FileStorage::Open >>>");
    if (root.IsEmpty())
        Faulter::ThrowAssertException("!rootFolder.IsEmpty()", kFile, __LINE__);
    if (m_bOpened) {
        if (root == m_RootFolder)
            return;
        Faulter::ThrowException(u"Storage already linked to folder %s.", m_RootFolder.SQuote());
    }
    if (IsStorageFolder(root))
        Faulter::ThrowException(u"Folder %s is storage folder, not root location.", root.SQuote());
    if (!IsStorage(root))
        CreateStorage(root);
    m_RootFolder = root;
    m_bOpened = true;
}

void FileStorage::Close()
{
    Private::Trace("FileStorage::Close >>>");
    if (m_bHoldsLock && IsLocked())
        UnLock();
    m_bHoldsLock = false;
    m_bOpened = false;
    m_RootFolder = String();
    Private::Trace("FileStorage::Close <<<");
}

void FileStorage::CheckConnected() const
{
    if (!m_bOpened)
        Faulter::ThrowException(u"Storage is not initialized.");
}

bool FileStorage::IsLocked() const
{
    // A closed storage has no root, and a bare ".lock" would name the current folder's.
    return m_bOpened && Pathwise::FileExists(GetChildLocation(kLockFile));
}

void FileStorage::Lock()
{
    CheckConnected();
    const String path = GetChildLocation(kLockFile);
    // The exclusive create is the test: of two lockers at once one finds the file.
    const auto stream = Streams::FileWriteStream::Create();
    stream->SetThrowExceptions(false);
    stream->Open(path, Streams::amWrite, Streams::crCreateNew, Streams::smShareRead);
    if (stream->GetCore()->LastError() == platform::err::FileExists)
        Faulter::ThrowException(u"Storage %s already locked.", m_RootFolder.SQuote());
    if (!stream->IsOpen()) {
        // Any other failure raises the stream's own error naming the file.
        stream->SetThrowExceptions(true);
        stream->Open(path, Streams::amWrite, Streams::crCreateNew, Streams::smShareRead);
    }
    stream->Close();
    m_bHoldsLock = true;
}

void FileStorage::UnLock()
{
    CheckConnected();
    if (!IsLocked())
        Faulter::ThrowException(u"Storage %s is not locked.", m_RootFolder.SQuote());
    Pathwise::DeleteFileA(GetChildLocation(kLockFile));
    m_bHoldsLock = false;
}

String FileStorage::GetChildLocation(const String& child) const
{
    if (child.IsEmpty())
        Faulter::ThrowAssertException("!childPath.IsEmpty()", kFile, __LINE__);
    return Pathwise::CombineDirFileName(m_RootFolder, child);
}

String FileStorage::GetDocsLocation() const
{
    return GetChildLocation(kDocsFolder);
}

String FileStorage::GetHistoryLocation() const
{
    return GetChildLocation(kHistoryFolder);
}

void FileStorage::CreateStorage(const String& path)
{
    if (path.IsEmpty())
        Faulter::ThrowAssertException("!path.IsEmpty()", kFile, __LINE__);
    if (IsStorageFolder(path))
        Faulter::ThrowException(u"Folder %s is already initiated storage", path.SQuote());
    MakeFolder(path, false);
    MakeEmptyFile(Pathwise::CombineDirFileName(path, kRootMarker));
    for (const String& child : {kDocsFolder, String(u"index"), String(u"temp"), kHistoryFolder})
        MakeFolder(Pathwise::CombineDirFileName(path, child), true);
}

bool FileStorage::IsStorage(const String& path)
{
    return HoldsMarker(path, kRootMarker, "!path.IsEmpty()", __LINE__);
}

bool FileStorage::IsStorageFolder(const String& path)
{
    return HoldsMarker(path, kFolderMarker, "!path.IsEmpty()", __LINE__);
}

} // namespace KelmarFile
