// The storage folder of a file store: a root folder holding the empty marker file
// ".kelmar" and the sub-folders "docs" (the document files, one folder per
// document type), "index", "temp" and "history" (the snapshots, one folder per
// type and document), each holding the empty marker ".kelmarstorage". A folder
// with ".kelmarstorage" is one of those sub-folders and is never taken as a root.
//
// The object is closed (no root) or open at one root. It belongs to the thread of
// its session and takes no lock of its own.
//
// The storage lock is the empty file ".lock" in the root, made only where none is
// (an exclusive create, so of several storages open at one root exactly one gets
// it). The storage that made it remembers so, and only its Close removes the file;
// UnLock removes it whoever made it, which clears a lock left by a process that
// ended. Nothing records who holds the lock.
//
// Open, Close and the destructor write their traces to the debugger output.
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
    // Removes ".lock" when this object made it and it is still there, then forgets
    // the root; the object is closed afterwards.
    void Close();
    bool IsOpened() const { return m_bOpened; }
    // Raises "Storage is not initialized." when closed.
    void CheckConnected() const;
    // The root (empty when closed).
    const String& GetLocation() const { return m_RootFolder; }
    // The root joined with `child`; an empty child is an assertion error.
    String GetChildLocation(const String& child) const;
    String GetDocsLocation() const;
    String GetHistoryLocation() const;

    // Whether ".lock" is in the root (false when closed).
    bool IsLocked() const;
    // Makes ".lock"; raises "Storage '<root>' already locked." when the file is
    // there, whoever made it, and "Storage is not initialized." when closed.
    void Lock();
    // Removes ".lock"; raises "Storage '<root>' is not locked." when there is none,
    // and "Storage is not initialized." when closed.
    void UnLock();
    // Whether this object made ".lock": from its Lock to its own UnLock or Close (an
    // UnLock by another object removes the file, and Close then finds none).
    bool HoldsLock() const { return m_bHoldsLock; }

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
    bool m_bHoldsLock = false;
};

} // namespace KelmarFile
