#include "Pathwise_FileProcessor.h"

#include "Pathwise_Files.h"
#include "Pathwise_Paths.h"

#include <vosk_Arrays.h>

#include <algorithm>
#include <sys/stat.h>

namespace Pathwise {

using Textura::StringT;

template <class T>
FileProcessorT<T>::FileProcessorT(bool recursive) : m_bRecursive(recursive)
{}

template <class T>
FileProcessorT<T>::FileProcessorT(const StringT<T>& masks, bool recursive) : m_bRecursive(recursive)
{
    SetMasks(masks);
}

template <class T>
FileProcessorT<T>::FileProcessorT(const StringT<T>& baseFolder, const StringT<T>& masks, bool recursive)
    : m_bRecursive(recursive), m_strBaseFolder(baseFolder)
{
    SetMasks(masks);
}

template <class T>
void FileProcessorT<T>::SetMasks(const StringT<T>& masks)
{
    m_strMasks = masks;
    m_Masks.RemoveAll();
    m_strMaskFolder.Empty();
    const int n = masks.Length();
    int start = 0;
    for (int i = 0; i <= n; ++i) {
        if (i < n && masks[i] != T(';') && masks[i] != T(','))
            continue;
        if (i > start) {
            StringT<T> piece = masks.Substring(start, i - 1);
            if (m_Masks.IsEmpty()) {
                m_strMaskFolder = GetFileDir(piece);
                piece = GetFileName(piece);
            }
            m_Masks.AddTail(piece);
        }
        start = i + 1;
    }
}

template <class T>
void FileProcessorT<T>::SetMask(const StringT<T>& mask)
{
    m_strMasks = mask;
    m_Masks.RemoveAll();
    m_Masks.AddTail(mask);
}

template <class T>
void FileProcessorT<T>::Process() const
{
    m_nWalkState = wsRunning;
    try {
        if (FolderExists(m_strBaseFolder)) {
            std::vector<FolderId> ancestors;
            Walk_(m_strBaseFolder, ancestors);
        }
    } catch (...) {
        m_nWalkState = wsEndedByError;
        throw;
    }
    if (m_nWalkState == wsRunning)
        m_nWalkState = wsIdle;
}

template <class T>
void FileProcessorT<T>::ProcessFolderContent(const StringT<T>& folder) const
{
    std::vector<FolderId> ancestors;
    Walk_(folder, ancestors);
}

template <class T>
void FileProcessorT<T>::Walk_(const StringT<T>& folder, std::vector<FolderId>& ancestors) const
{
    if (m_nWalkState != wsRunning)
        return;
    const StringT<T> dir = DirAppendBackslash(folder);

    // A folder already being walked further up is a cycle through a symbolic link.
    struct stat st
    {};
    if (stat(NativePath(LightStringT<T>(dir)).c_str(), &st) == 0) {
        const FolderId id{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
        if (std::any_of(ancestors.begin(), ancestors.end(),
                        [&](const FolderId& a) { return a.device == id.device && a.inode == id.inode; }))
            return;
        ancestors.push_back(id);
    } else {
        ancestors.push_back(FolderId{~std::uint64_t{0}, ~std::uint64_t{0}});
    }

    const StringT<T> target = dir + m_strMaskFolder;
    for (auto mask = m_Masks.GetFirstIterator(); !mask.AtEnd(); mask.Next()) {
        vosk::ArrayT<FileInfoT<T>> folders, files;
        {
            FileSearchT<T> search;
            FileInfoT<T> info;
            for (bool more = search.FindFirst(target + mask.At(), info); more; more = search.FindNext(info)) {
                if (!info.HasAttribute(kFileAttributeDirectory))
                    files.Add(info);
                else if (!IsThisDir(info.Name) && !IsParentDir(info.Name))
                    folders.Add(info);
            }
        }
        for (int i = 0; i < folders.Count(); ++i) {
            if (m_nWalkState != wsRunning)
                return;
            ProcessFolder(target, folders[i]);
        }
        for (int i = 0; i < files.Count(); ++i) {
            if (m_nWalkState != wsRunning)
                return;
            ProcessFile(target, files[i]);
        }
    }

    if (m_bRecursive) {
        // The sub-folder search stays open while each sub-folder is walked.
        FileSearchT<T> search;
        FileInfoT<T> info;
        static constexpr T kAll[] = {'*', '.', '*', 0};
        for (bool more = search.FindFirst(dir + kAll, info); more; more = search.FindNext(info)) {
            if (!info.HasAttribute(kFileAttributeDirectory) || IsThisDir(info.Name) || IsParentDir(info.Name))
                continue;
            Walk_(dir + info.Name, ancestors);
            if (m_nWalkState != wsRunning)
                return;
        }
    }
    ancestors.pop_back();
}

template <class T>
void FileProcessorT<T>::Call_(const Hook& hook, const StringT<T>& folder, const FileInfoT<T>& info) const
{
    if (!hook)
        return;
    bool stop = false;
    hook(folder, info, stop);
    if (stop)
        m_nWalkState = wsStopped;
}

template <class T>
void FileProcessorT<T>::ProcessFile(const StringT<T>& folder, const FileInfoT<T>& info) const
{
    Call_(OnProcessFile, folder, info);
}

template <class T>
void FileProcessorT<T>::ProcessFolder(const StringT<T>& folder, const FileInfoT<T>& info) const
{
    Call_(OnProcessFolder, folder, info);
}

template class FileProcessorT<char>;
template class FileProcessorT<char16_t>;

} // namespace Pathwise
