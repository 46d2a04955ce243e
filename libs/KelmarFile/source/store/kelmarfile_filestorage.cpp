#include "kelmarfile_resources.h"

#include <kelmarfile_filestorage.h>

#include <Faulter_Errors.h>
#include <Pathwise_Files.h>
#include <Pathwise_Paths.h>
#include <Streams_FileStreams.h>

namespace KelmarFile {
namespace {

constexpr const char* kFile = "source\\kelmarfile_filestorage";

const FileStorage::String kRootMarker(u".kelmar");
const FileStorage::String kFolderMarker(u".kelmarstorage");
const FileStorage::String kDocsFolder(u"docs");
const FileStorage::String kHistoryFolder(u"history");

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
    if (m_bOpened)
        Close();
}

void FileStorage::Open(const String& root)
{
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
    m_bOpened = false;
    m_RootFolder = String();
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
