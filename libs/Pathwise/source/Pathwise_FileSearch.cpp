#include "Pathwise_FileSearch.h"

#include "Pathwise_Paths.h"

#include <Textura_Functions.h>

#include <platform/codepage.h>
#include <platform/syserror.h>

#include <algorithm>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace Pathwise {

namespace Private {

// The entries of one search, read whole when it starts.
struct Search
{
    std::vector<FindDataW> entries;
    std::size_t next = 0;
};

} // namespace Private

namespace {

using Textura::LightStringT;
using Textura::StringT;

// Seconds between 1601-01-01 and 1970-01-01.
constexpr std::int64_t kEpochDifference = 11644473600;

FILETIME ToFileTime(std::int64_t seconds, std::uint32_t nanoseconds)
{
    const std::int64_t ticks = (seconds + kEpochDifference) * 10000000 + nanoseconds / 100;
    const std::uint64_t value = ticks > 0 ? static_cast<std::uint64_t>(ticks) : 0;
    return FILETIME{static_cast<std::uint32_t>(value), static_cast<std::uint32_t>(value >> 32)};
}

std::u16string Upper(std::u16string text)
{
    Textura::MakeUpper(text.data(), static_cast<int>(text.size()));
    return text;
}

bool HasWildcard(std::u16string_view name)
{
    return name.find_first_of(u"*?") != std::u16string_view::npos;
}

// Both texts upper-cased. Greedy with one back-tracking point: linear for patterns
// with one "*", at worst pattern length x name length. A "*" of the pattern is a
// wildcard also where the name holds a "*" (Linux names may).
bool Match(std::u16string_view pattern, std::u16string_view name)
{
    std::size_t p = 0, s = 0, star = std::u16string_view::npos, mark = 0;
    while (s < name.size()) {
        if (p < pattern.size() && pattern[p] == u'*') {
            star = p++;
            mark = s;
        } else if (p < pattern.size() && (pattern[p] == u'?' || pattern[p] == name[s])) {
            ++p;
            ++s;
        } else if (star != std::u16string_view::npos) {
            p = star + 1;
            s = ++mark;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == u'*')
        ++p;
    return p == pattern.size();
}

bool MatchUpper(std::u16string_view pattern, std::u16string_view name)
{
    if (Match(pattern, name))
        return true;
    return pattern.size() >= 2 && pattern.substr(pattern.size() - 2) == u".*" &&
           Match(pattern.substr(0, pattern.size() - 2), name);
}

// Fills the record from the entry `name` in the folder `dirFd` (or a path when
// dirFd is AT_FDCWD). False when the entry is gone.
bool Describe(int dirFd, const char* path, std::u16string_view name, FindDataW& data)
{
    struct statx link
    {
    }, target{};
    const unsigned mask = STATX_BASIC_STATS | STATX_BTIME;
    if (statx(dirFd, path, AT_SYMLINK_NOFOLLOW, mask, &link) != 0)
        return false;
    const bool isLink = S_ISLNK(link.stx_mode);
    // A link reports its target; a dangling one reports itself.
    const struct statx& st = isLink && statx(dirFd, path, 0, mask, &target) == 0 ? target : link;

    std::uint32_t attributes = 0;
    if (S_ISDIR(st.stx_mode))
        attributes |= kFileAttributeDirectory;
    if (!(st.stx_mode & S_IWUSR))
        attributes |= kFileAttributeReadOnly;
    if (!name.empty() && name[0] == u'.' && name != u"." && name != u"..")
        attributes |= kFileAttributeHidden;
    if (isLink)
        attributes |= kFileAttributeReparsePoint;
    if (attributes == 0)
        attributes = kFileAttributeNormal;

    data = FindDataW{};
    data.dwFileAttributes = attributes;
    // Linux file systems without a birth time give the last write as creation.
    const statx_timestamp& born = (st.stx_mask & STATX_BTIME) ? st.stx_btime : st.stx_mtime;
    data.ftCreationTime = ToFileTime(born.tv_sec, born.tv_nsec);
    data.ftLastAccessTime = ToFileTime(st.stx_atime.tv_sec, st.stx_atime.tv_nsec);
    data.ftLastWriteTime = ToFileTime(st.stx_mtime.tv_sec, st.stx_mtime.tv_nsec);
    const std::uint64_t size = S_ISDIR(st.stx_mode) ? 0 : st.stx_size;
    data.nFileSizeHigh = static_cast<std::uint32_t>(size >> 32);
    data.nFileSizeLow = static_cast<std::uint32_t>(size);
    Textura::StrCopy(data.cFileName, 260, name.data(), static_cast<int>(name.size()));
    return true;
}

// Reads the matching entries of the pattern's folder. False, with the last error
// set, when nothing matches.
bool Start(const std::u16string& pattern, Private::Search& search)
{
    const std::string native =
        NativePath(LightStringT<char16_t>(pattern.c_str(), static_cast<int>(pattern.size())));
    const std::size_t slash = native.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : native.substr(0, slash == 0 ? 1 : slash);
    const std::string last = slash == std::string::npos ? native : native.substr(slash + 1);
    const std::u16string lastWide = platform::FromUtf8(last);
    if (last.empty()) {
        platform::SetLastError(platform::err::FileNotFound);
        return false;
    }

    if (!HasWildcard(lastWide)) {
        FindDataW data;
        if (!Describe(AT_FDCWD, native.c_str(), lastWide, data)) {
            platform::SetLastErrorFromErrno(errno, native.c_str());
            return false;
        }
        search.entries.push_back(data);
        return true;
    }

    DIR* dir = opendir(folder.c_str());
    if (!dir) {
        platform::SetLastErrorFromErrno(errno, folder.c_str());
        return false;
    }
    const std::u16string upperPattern = Upper(lastWide);
    std::vector<std::pair<std::u16string, FindDataW>> found;
    while (const dirent* entry = readdir(dir)) {
        const std::u16string name = platform::FromUtf8(entry->d_name);
        std::u16string upper = Upper(name);
        FindDataW data;
        if (MatchUpper(upperPattern, upper) && Describe(dirfd(dir), entry->d_name, name, data))
            found.emplace_back(std::move(upper), data);
    }
    closedir(dir);
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
        if (a.first != b.first)
            return a.first < b.first;
        return std::u16string_view(a.second.cFileName) < std::u16string_view(b.second.cFileName);
    });
    for (auto& entry : found)
        search.entries.push_back(entry.second);
    if (search.entries.empty()) {
        platform::SetLastError(platform::err::FileNotFound);
        return false;
    }
    return true;
}

void Narrow(const FindDataW& wide, FindDataA& narrow)
{
    narrow.dwFileAttributes = wide.dwFileAttributes;
    narrow.ftCreationTime = wide.ftCreationTime;
    narrow.ftLastAccessTime = wide.ftLastAccessTime;
    narrow.ftLastWriteTime = wide.ftLastWriteTime;
    narrow.nFileSizeHigh = wide.nFileSizeHigh;
    narrow.nFileSizeLow = wide.nFileSizeLow;
    Textura::StrCopyCP(Textura::CP_ACP, narrow.cFileName, 260, wide.cFileName,
                       Textura::StrLen(wide.cFileName));
    Textura::StrCopyCP(Textura::CP_ACP, narrow.cAlternateFileName, 14, wide.cAlternateFileName,
                       Textura::StrLen(wide.cAlternateFileName));
}

template <class T>
bool Deliver(Private::Search& search, FileInfoT<T>& info)
{
    if (search.next >= search.entries.size()) {
        platform::SetLastError(platform::err::NoMoreFiles);
        return false;
    }
    const FindDataW& data = search.entries[search.next++];
    if constexpr (sizeof(T) == 1) {
        FindDataA narrow;
        Narrow(data, narrow);
        info.Copy(narrow);
    } else {
        info.Copy(data);
    }
    return true;
}

template <class T>
std::u16string WidePattern(const StringT<T>& pattern)
{
    if constexpr (sizeof(T) == 1) {
        const StringT<char16_t> wide(pattern);
        return Textura::ToStdString(wide);
    } else {
        return Textura::ToStdString(pattern);
    }
}

} // namespace

// ---- FileInfoT --------------------------------------------------------------------

template <class T>
void FileInfoT<T>::Copy(const FindDataT<T>& data)
{
    Attributes = data.dwFileAttributes;
    for (auto [time, from] :
         {std::pair{&CreationTime, &data.ftCreationTime}, std::pair{&LastAccessTime, &data.ftLastAccessTime},
          std::pair{&LastWriteTime, &data.ftLastWriteTime}}) {
        time->Copy(*from);
        time->UTCToLocal();
    }
    Size = (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    Name = StringT<T>(data.cFileName);
    AlternateName = StringT<T>(data.cAlternateFileName);
}

template <class T>
void FileInfoT<T>::CopyTo(FindDataT<T>& data) const
{
    data.dwFileAttributes = Attributes;
    for (auto [time, to] :
         {std::pair{&CreationTime, &data.ftCreationTime}, std::pair{&LastAccessTime, &data.ftLastAccessTime},
          std::pair{&LastWriteTime, &data.ftLastWriteTime}}) {
        Chronel::DateTime utc = *time;
        utc.LocalToUTC();
        utc.CopyTo(*to);
    }
    data.nFileSizeHigh = static_cast<std::uint32_t>(Size >> 32);
    data.nFileSizeLow = static_cast<std::uint32_t>(Size);
    Textura::StrCopy(data.cFileName, 260, Name.c_str(), Name.Length());
    Textura::StrCopy(data.cAlternateFileName, 14, AlternateName.c_str(), AlternateName.Length());
}

// ---- FileSearchT ------------------------------------------------------------------

template <class T>
FileSearchT<T>::FileSearchT() = default;

template <class T>
FileSearchT<T>::~FileSearchT() = default;

template <class T>
void FileSearchT<T>::FindClose()
{
    m_search.reset();
}

template <class T>
bool FileSearchT<T>::FindFirst(const StringT<T>& pattern, FileInfoT<T>& info)
{
    FindClose();
    auto search = std::make_unique<Private::Search>();
    if (!Start(WidePattern(pattern), *search))
        return false;
    m_search = std::move(search);
    return Deliver(*m_search, info);
}

template <class T>
bool FileSearchT<T>::FindNext(FileInfoT<T>& info)
{
    if (!m_search) {
        platform::SetLastError(platform::err::InvalidHandle);
        return false;
    }
    return Deliver(*m_search, info);
}

template struct FileInfoT<char>;
template struct FileInfoT<char16_t>;
template class FileSearchT<char>;
template class FileSearchT<char16_t>;

// ---- helpers ------------------------------------------------------------------------

bool MatchesWildcard(const LightStringT<char16_t>& pattern, const LightStringT<char16_t>& name)
{
    return MatchUpper(Upper(Textura::ToStdString(pattern)), Upper(Textura::ToStdString(name)));
}

std::string NativePath(const LightStringT<char16_t>& path)
{
    const char16_t* p = path.c_str();
    int n = path.Length();
    // Drives mean nothing here: "C:\data" is "/data", "C:x" is "x".
    if (n >= 2 && p[1] == u':' && !IsSeparator(p[0])) {
        p += 2;
        n -= 2;
    }
    std::u16string text(p ? p : u"", n);
    std::replace(text.begin(), text.end(), u'\\', u'/');
    return platform::ToUtf8(text);
}

std::string NativePath(const LightStringT<char>& path)
{
    const StringT<char16_t> wide{StringT<char>(path)};
    return NativePath(LightStringT<char16_t>(wide));
}

} // namespace Pathwise
