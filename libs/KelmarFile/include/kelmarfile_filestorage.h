// The storage folder of a file store: a root folder holding the empty marker file
// ".kelmar" and the sub-folders "docs" (the document files, one folder per
// document type), "index", "temp" and "history" (the snapshots, one folder per
// type and document), each holding the empty marker ".kelmarstorage". A folder
// with ".kelmarstorage" is one of those sub-folders and is never taken as a root.
//
// The object is closed (no root) or open at one root. It belongs to the thread of
// its session and takes no lock.
#pragma once

#include <Holdwell_RefObject.h>
#include <Textura_String.h>

namespace KelmarFile {

class FileStorage
{
public:
    using String = Textura::StringT<char16_t>;

    FileStorage();
    ~FileStorage();
    FileStorage(const FileStorage&) = delete;
    FileStorage& operator=(const FileStorage&) = delete;

    // Opens the storage at `root`, first making the layout there when the folder
    // holds no storage (a missing folder is made with its parents; an existing
    // storage is left as it is). Raises "Folder '<root>' is storage folder, not
    // root location." for a sub-folder of a storage, and the errors of making the
    // layout; the object then stays as it was. An empty root is an assertion error.
    void Open(const String& root);
    // Forgets the root; the object is closed afterwards.
    void Close();
    bool IsOpened() const { return m_bOpened; }
    // The root (empty when closed).
    const String& GetLocation() const { return m_RootFolder; }
    // The root joined with `child`; an empty child is an assertion error.
    String GetChildLocation(const String& child) const;
    String GetDocsLocation() const;
    String GetHistoryLocation() const;

    // Makes `path` a storage: the folder, ".kelmar" (rewritten when present) and
    // the four sub-folders with their markers where they are missing. Raises
    // "Folder '<path>' is already initiated storage" for a sub-folder of a storage,
    // "File (not folder) with name '<path>' already exists." where a file stands in
    // the way, and "Could not create folder '<path>'." when a folder cannot be made.
    static void CreateStorage(const String& path);
    // An existing folder holding ".kelmar" / ".kelmarstorage"; false for a file or a
    // missing path.
    static bool IsStorage(const String& path);
    static bool IsStorageFolder(const String& path);

private:
    String m_RootFolder;
    bool m_bOpened = false;
};

} // namespace KelmarFile
