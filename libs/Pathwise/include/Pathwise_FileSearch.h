// Folder searches by pattern: FileSearchT enumerates the entries of one folder whose
// names match a pattern, FileInfoT is one entry found.
//
// A pattern is a path whose last part may hold the wildcards "*" (any run of
// characters) and "?" (one character). Matching ignores case (simple case
// mapping), and a pattern ending in ".*" also matches names without that dot, so
// "*.*" matches every name and "a.*" matches "a". A last part without wildcards
// finds that one entry by its exact name (Linux file names differ by case). "." and
// ".." are found like any other name.
//
// Entries come in the order of their names compared ignoring case (then exactly),
// the same on every run: the file system's own order is arbitrary on Linux.
//
// Attributes are the Windows bits: a folder has 0x10; a file whose owner may not
// write it is read-only (0x1); a name beginning with "." is hidden (0x2); a symbolic
// link has 0x400 besides the bits of its target; an entry with none of these is
// normal (0x80). Linux has no short 8.3 names: AlternateName stays empty.
#pragma once

#include <Chronel_DateTime.h>
#include <Textura_String.h>

#include <platform/wintypes.h>

#include <cstdint>
#include <memory>
#include <string>

namespace Pathwise {

inline constexpr std::uint32_t kFileAttributeReadOnly = 0x1;
inline constexpr std::uint32_t kFileAttributeHidden = 0x2;
inline constexpr std::uint32_t kFileAttributeDirectory = 0x10;
inline constexpr std::uint32_t kFileAttributeNormal = 0x80;
inline constexpr std::uint32_t kFileAttributeReparsePoint = 0x400;

// The platform's find record, in the Windows layout: times in UTC, the size in two
// halves, names terminated (at most 259 and 13 characters).
template <class T>
struct FindDataT
{
    std::uint32_t dwFileAttributes;
    FILETIME ftCreationTime;
    FILETIME ftLastAccessTime;
    FILETIME ftLastWriteTime;
    std::uint32_t nFileSizeHigh;
    std::uint32_t nFileSizeLow;
    T cFileName[260];
    T cAlternateFileName[14];
};

using FindDataA = FindDataT<char>;
using FindDataW = FindDataT<char16_t>;

// One entry found by a search, as a plain value.
template <class T>
struct FileInfoT
{
    std::uint32_t Attributes = 0;
    Chronel::DateTime CreationTime; // local time
    Chronel::DateTime LastAccessTime;
    Chronel::DateTime LastWriteTime;
    std::uint64_t Size = 0;
    Textura::StringT<T> Name;
    Textura::StringT<T> AlternateName;

    FileInfoT() = default;
    FileInfoT(const FindDataT<T>& data) { Copy(data); }
    FileInfoT& operator=(const FindDataT<T>& data)
    {
        Copy(data);
        return *this;
    }
    void Copy(const FileInfoT& other) { *this = other; }
    // The record's UTC times become local times, and back.
    void Copy(const FindDataT<T>& data);
    // Names longer than the record holds arrive cut.
    void CopyTo(FindDataT<T>& data) const;
    void Empty() { *this = FileInfoT(); }
    // Every bit of the mask is set.
    bool HasAttribute(unsigned long mask) const { return (Attributes & mask) == mask; }
};

using FileInfoA = FileInfoT<char>;
using FileInfoW = FileInfoT<char16_t>;

namespace Private {
struct Search;
} // namespace Private

// One open folder search. Narrow patterns and names are in the ANSI code page.
template <class T>
class FileSearchT
{
public:
    FileSearchT();
    ~FileSearchT();
    FileSearchT(const FileSearchT&) = delete;
    FileSearchT& operator=(const FileSearchT&) = delete;

    // Closes any open search, then starts one; false (and no search open) when
    // nothing matches. The pattern is used as it is, not canonicalized.
    bool FindFirst(const Textura::StringT<T>& pattern, FileInfoT<T>& info);
    // The next entry; false when the search is exhausted.
    bool FindNext(FileInfoT<T>& info);
    void FindClose();

private:
    std::unique_ptr<Private::Search> m_search;
};

using FileSearchA = FileSearchT<char>;
using FileSearchW = FileSearchT<char16_t>;

extern template struct FileInfoT<char>;
extern template struct FileInfoT<char16_t>;
extern template class FileSearchT<char>;
extern template class FileSearchT<char16_t>;

// True when the name matches the pattern by the rules above (wide text).
bool MatchesWildcard(const Textura::LightStringT<char16_t>& pattern,
                     const Textura::LightStringT<char16_t>& name);

// The path as Linux names it (UTF-8): the drive dropped, "\" read as "/". Narrow
// paths are in the ANSI code page.
std::string NativePath(const Textura::LightStringT<char16_t>& path);
std::string NativePath(const Textura::LightStringT<char>& path);

} // namespace Pathwise
