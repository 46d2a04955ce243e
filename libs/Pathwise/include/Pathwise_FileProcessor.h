// FileProcessorT walks a base folder, optionally with all its sub-folders, and
// hands every entry whose name matches one of a list of masks to a hook: one hook
// for files, one for folders.
//
// Order, which hooks may rely on: within one folder, all matches of the first mask
// come before those of the second; for each mask, matching folders come before
// matching files, each in the order of the folder search (names ignoring case). An
// entry matching two masks is reported once per mask. All hooks of a folder run
// before its sub-folders are walked, depth first. The matches of one mask in one
// folder are collected before the first hook runs, so hooks may create, rename or
// delete entries of that folder.
//
// A hook receives the folder that holds the entry (ending in a separator), the entry
// and a stop flag (false on entry); setting the flag ends the walk, no further hook
// runs and Process returns normally. An exception from a hook ends the walk and
// reaches the caller of Process unchanged.
//
// A symbolic link to a folder is walked like the folder, except when that folder is
// already being walked further up: a link back into its own ancestors (a cycle) is
// reported to the folder hook like any folder but not entered.
//
// Masks: the text is split at ";" and ","; empty pieces are skipped, blanks belong to
// the pieces. A folder part in front of the first mask ("sub/*.xml") is split off:
// every mask is then searched in that sub-folder of each walked folder, and the hooks
// receive the sub-folder as the holding folder.
#pragma once

#include "Pathwise_FileSearch.h"

#include <Textura_String.h>
#include <vosk_Lists.h>

#include <cstdint>
#include <functional>
#include <vector>

namespace Pathwise {

template <class T>
class FileProcessorT
{
public:
    using Hook =
        std::function<void(const Textura::StringT<T>& folder, const FileInfoT<T>& entry, bool& stop)>;

    enum WalkState
    {
        wsIdle = 0,
        wsRunning = 1,
        wsStopped = 2,      // by a hook
        wsEndedByError = 3, // by an exception
    };

    explicit FileProcessorT(bool recursive);
    FileProcessorT(const Textura::StringT<T>& masks, bool recursive);
    FileProcessorT(const Textura::StringT<T>& baseFolder, const Textura::StringT<T>& masks, bool recursive);

    Textura::StringT<T> GetMasks() const { return m_strMasks; }
    Textura::StringT<T> GetBaseFolder() const { return m_strBaseFolder; }
    bool GetRecursive() const { return m_bRecursive; }
    WalkState GetWalkState() const { return m_nWalkState; }

    // Stores the text and replaces the mask list by its split.
    void SetMasks(const Textura::StringT<T>& masks);
    // Makes the text the only mask, unsplit; a folder part split off earlier stays.
    void SetMask(const Textura::StringT<T>& mask);
    void SetBaseFolder(const Textura::StringT<T>& folder) { m_strBaseFolder = folder; }
    void SetRecursive(bool recursive) { m_bRecursive = recursive; }

    // Walks the base folder; a missing base folder is no error.
    void Process() const;
    // The walk of one folder (calls hooks only while a walk runs).
    void ProcessFolderContent(const Textura::StringT<T>& folder) const;
    void ProcessFile(const Textura::StringT<T>& folder, const FileInfoT<T>& info) const;
    void ProcessFolder(const Textura::StringT<T>& folder, const FileInfoT<T>& info) const;

    Hook OnProcessFile;
    Hook OnProcessFolder;

private:
    struct FolderId
    {
        std::uint64_t device, inode;
    };

    void Call_(const Hook& hook, const Textura::StringT<T>& folder, const FileInfoT<T>& info) const;
    void Walk_(const Textura::StringT<T>& folder, std::vector<FolderId>& ancestors) const;

    Textura::StringT<T> m_strMasks;
    vosk::ListT<Textura::StringT<T>> m_Masks;
    Textura::StringT<T> m_strMaskFolder;
    bool m_bRecursive = false;
    mutable WalkState m_nWalkState = wsIdle;
    Textura::StringT<T> m_strBaseFolder;
};

using FileProcessorA = FileProcessorT<char>;
using FileProcessorW = FileProcessorT<char16_t>;

extern template class FileProcessorT<char>;
extern template class FileProcessorT<char16_t>;

} // namespace Pathwise
