/*
 * Takes paths apart and builds them as plain text, for char and char16_t alike, without asking the
 * disk. The templates read the text through a View: DriveColon, LastSeparator and LastDot find the
 * marks, and the part functions cut the ranges between them. A mark that is not there is reported
 * as -1, so adding 1 gives the start of what follows in either case. Combine and CombineDirFile
 * glue parts together and end in Canonicalize; CombineConfined resolves the steps of the file name
 * itself so that it can refuse them. The macros at the end turn the templates into exported
 * functions.
 */
#include "Pathwise_Paths.h"

#include <Faulter_Errors.h>
#include <Textura_Compare.h>

#include <vector>

namespace Pathwise {
namespace {

// Separators, dots and colons are markers: they are found by exact code units,
// never by a linguistic search.

template <class T>
struct View
{
    // Borrowed, so the text must outlive the View. A View may end in the middle of a longer
    // string: n marks the end, not a terminating zero.
    const T* p;
    int n;

    View(const LightStringT<T>& s) : p(s.c_str()), n(s.Length()) {}
    View(const T* chars, int count) : p(chars), n(count) {}

    // Unchecked; callers test n first, which is why the length stands on the left of && in the
    // conditions below.
    T operator[](int i) const { return p[i]; }
    // Half-open: the character at end is left out, and first == end gives an empty text.
    LightStringT<T> Range(int first, int end) const { return LightStringT<T>(p + first, end - first); }
    StringT<T> Copy(int first, int end) const { return StringT<T>(p + first, end - first); }
};

// Position of the drive letter's colon (1), or -1 when the path has no drive.
template <class T>
int DriveColon(View<T> v)
{
    // Not limited to letters: "1:" has a drive as well, while "/:" has none. Callers add 1 to the
    // result to find where the path behind the drive starts, 2 with a drive and 0 without.
    return v.n >= 2 && v[1] == T(':') && !IsSeparator(v[0]) ? 1 : -1;
}

// Leaves the drive colon out, so that PreferredSeparator cannot return ':' as a separator for
// "C:a".
template <class T>
int LastSeparatorOnly(View<T> v)
{
    for (int i = v.n - 1; i >= 0; --i)
        if (IsSeparator(v[i]))
            return i;
    return -1;
}

// The last separator, or the drive colon when there is none; -1 when neither.
template <class T>
int LastSeparator(View<T> v)
{
    // In "C:a.txt" there is no separator, so the colon at 1 ends the folder part and the name
    // starts at 2.
    const int sep = LastSeparatorOnly(v);
    return sep >= 0 ? sep : DriveColon(v);
}

// Looks through the whole path, folders included: "a.b/c" gives 1. Callers have to compare the
// result with the last separator.
template <class T>
int LastDot(View<T> v)
{
    for (int i = v.n - 1; i >= 0; --i)
        if (v[i] == T('.'))
            return i;
    return -1;
}

// The separator a path uses: its last one, else the default.
template <class T>
T PreferredSeparator(View<T> v)
{
    // With mixed separators the last one decides: "a/b\c" yields the backslash.
    const int sep = LastSeparatorOnly(v);
    return sep >= 0 ? v[sep] : T(kSeparator);
}

template <class T>
bool EndsWithSeparator(View<T> v)
{
    return v.n > 0 && IsSeparator(v[v.n - 1]);
}

// Exact comparison without case folding; ascii must end in a zero.
template <class T>
bool Equals(View<T> v, const char* ascii)
{
    int i = 0;
    for (; ascii[i]; ++i)
        if (i >= v.n || v[i] != T(ascii[i]))
            return false;
    // The loop has matched all of ascii; a longer v is still different, as "..." is from "..".
    return i == v.n;
}

// ---- parts -------------------------------------------------------------------------

template <class T>
LightStringT<T> DriveLetterOf(View<T> v)
{
    return DriveColon(v) == 1 ? v.Range(0, 1) : LightStringT<T>();
}

// Includes the drive and the closing separator: "C:\a\b.txt" gives "C:\a\", "C:b.txt" gives "C:",
// and a bare name gives an empty text because -1 + 1 makes the range empty.
template <class T>
LightStringT<T> FileDirOf(View<T> v)
{
    return v.Range(0, LastSeparator(v) + 1);
}

template <class T>
LightStringT<T> FileDirNoDriveOf(View<T> v)
{
    // For "C:\a\b" the range runs from 2 to 5, "\a\". For "C:b" both ends are 2, so nothing is
    // left.
    const int start = DriveColon(v) + 1;
    const int end = LastSeparator(v) + 1;
    return end > start ? v.Range(start, end) : LightStringT<T>();
}

// One final dot is cut by shortening the View: "readme." becomes "readme" and "a.." becomes "a.".
// A lone "." therefore yields an empty name.
template <class T>
LightStringT<T> FileNameOf(View<T> v)
{
    View<T> name(v.p + LastSeparator(v) + 1, v.n - LastSeparator(v) - 1);
    // Windows drops a final dot of a name; ".." would become another folder.
    if (name.n > 0 && name[name.n - 1] == T('.') && !Equals(name, ".."))
        --name.n;
    return name.Range(0, name.n);
}

// Position of the extension's dot, or -1 when the name has none.
template <class T>
int ExtensionDot(View<T> v)
{
    // A dot in front of the last separator belongs to a folder: "a.b/c" has its dot at 1 and its
    // separator at 3, hence no extension. In "/.hidden" the dot directly follows the separator and
    // counts, so the stem is empty and the extension is "hidden".
    const int dot = LastDot(v);
    return dot > LastSeparator(v) ? dot : -1;
}

// Cuts at the last dot alone: "x/b.tar.gz" gives "b.tar".
template <class T>
LightStringT<T> FileNameNoExtOf(View<T> v)
{
    const int dot = ExtensionDot(v);
    return v.Range(LastSeparator(v) + 1, dot >= 0 ? dot : v.n);
}

template <class T>
LightStringT<T> FileNameWithPathNoExtOf(View<T> v)
{
    const int dot = ExtensionDot(v);
    return v.Range(0, dot >= 0 ? dot : v.n);
}

// The dot itself is not returned, so "a" and "a." both give an empty text and cannot be told apart
// by it.
template <class T>
LightStringT<T> FileExtOf(View<T> v)
{
    const int dot = ExtensionDot(v);
    return dot >= 0 ? v.Range(dot + 1, v.n) : LightStringT<T>();
}

// The drive comes without its colon and the extension without its dot, but dir keeps its closing
// separator. Code that joins the parts again has to put the colon and the dot back.
template <class T>
struct Parts
{
    LightStringT<T> drive, dir, name, ext;
};

// Works with three positions: a is the drive colon, b the end of the folder and c the dot of the
// extension. In "C:\d\n.e" they are 1, 4 and 6, which gives "C", "\d\", "n" and "e".
template <class T>
Parts<T> Split(View<T> v)
{
    Parts<T> parts;
    const int a = DriveColon(v);
    if (a == 1)
        parts.drive = v.Range(0, 1);
    const int b = LastSeparator(v) >= 0 ? LastSeparator(v) : a;
    if (b > a)
        parts.dir = v.Range(a + 1, b + 1);
    // Without a usable dot c moves to the end of the path. This covers no dot, a dot inside a
    // folder name, and a dot that follows another one: ".." and "a..b" remain whole names, where
    // ExtensionDot would split them.
    int c = LastDot(v);
    if (c < 0 || c < b || (c > 0 && v[c - 1] == T('.')))
        c = v.n;
    // For ".hidden" c equals b + 1: the name is empty and "hidden" becomes the extension.
    parts.name = v.Range(b + 1, c > b + 1 ? c : b + 1);
    if (c < v.n)
        parts.ext = v.Range(c + 1, v.n);
    return parts;
}

// ---- canonical form ---------------------------------------------------------------

template <class T>
StringT<T> Canonicalize(View<T> v)
{
    // A path that starts with two separators is returned unchanged, with any ".." in it. The
    // exception is the "\\?\" prefix in front of something other than "UNC\": there the four
    // characters are set aside and the rest is resolved, so "\\?\C:\a\..\b" becomes "\\?\C:\b".
    // The length tests come first because the later ones read up to v[3] and v[7].
    if (v.n >= 2 && IsSeparator(v[0]) && IsSeparator(v[1])) {
        const bool longPrefix = v.n >= 4 && v[2] == T('?') && IsSeparator(v[3]);
        const bool longUnc = longPrefix && v.n >= 8 && (v[4] == T('U') || v[4] == T('u')) &&
                             (v[5] == T('N') || v[5] == T('n')) && (v[6] == T('C') || v[6] == T('c')) &&
                             IsSeparator(v[7]);
        if (!longPrefix || longUnc)
            return v.Copy(0, v.n);
        StringT<T> result = v.Copy(0, 4);
        result += Canonicalize(View<T>(v.p + 4, v.n - 4));
        return result;
    }

    // The first segment is a root that ".." never climbs over when it is empty (the
    // path starts with a separator) or a drive followed by a separator.
    int firstEnd = 0;
    // For "/a" firstEnd is 0 and for "C:\a" it is 2, both rooted. "C:a\b" gives 3 and a lone "C:"
    // ends without a separator, so neither of them is.
    while (firstEnd < v.n && !IsSeparator(v[firstEnd]))
        ++firstEnd;
    const bool rooted = firstEnd < v.n && (firstEnd == 0 || (firstEnd == 2 && DriveColon(v) == 1));

    // Walk the segments from the last to the first; kept segments are collected as
    // ranges (each with the separator that follows it) and written in order at the end.
    struct Range
    {
        int first, end;
    };
    std::vector<Range> ranges;
    // Number of ".." steps met so far that still have to swallow a folder further left. Going
    // backwards makes this counter enough: in "a/b/../c" the "c" is kept, ".." raises it to 1, "b"
    // brings it back to 0 and "a/" is kept, which gives "a/c".
    int pending = 0;

    int end = v.n; // end of the current segment (exclusive, before its separator)
    while (true) {
        int start = end;
        while (start > 0 && !IsSeparator(v[start - 1]))
            --start;
        // The last segment has no separator behind it; for the others the separator is taken
        // along, so a dropped segment takes its own separator with it.
        const int withSep = end < v.n ? end + 1 : end;
        const View<T> segment(v.p + start, end - start);
        const bool first = start == 0;
        // The root is kept whatever is still pending, so "/../a" becomes "/a".
        if (first && rooted) {
            ranges.push_back({start, withSep});
            break;
        }
        if (Equals(segment, "..")) {
            if (first)
                ranges.push_back({start, withSep});
            else
                ++pending;
        } else if (Equals(segment, ".")) {
            // dropped
        } else if (pending > 0) {
            // An empty segment (a doubled separator) names no folder: it does not use
            // up a step.
            if (segment.n > 0)
                --pending;
        } else {
            // With nothing pending an empty segment is kept too, so the doubled separator in
            // "a//b" stays. After a closing separator it is an empty range, which adds no text.
            ranges.push_back({start, withSep});
        }
        if (first)
            break;
        // Index of the separator in front of this segment, which is the exclusive end of the one
        // before. It cannot go below 0, since the first segment has left the loop.
        end = start - 1;
    }

    StringT<T> result;
    int length = 0;
    for (const Range& r : ranges)
        length += r.end - r.first;
    result.PreAlloc(length);
    // The ranges were collected from the end of the path, so they are written in reverse.
    for (auto it = ranges.rbegin(); it != ranges.rend(); ++it)
        result += v.Range(it->first, it->end);
    return result;
}

// ---- building ---------------------------------------------------------------------

template <class T>
StringT<T> AppendSlash(const StringT<T>& dir, T slash)
{
    // An empty folder stays empty, since a slash would turn a relative path into one from the
    // root. When slash is a separator, a closing separator of either kind is enough; another
    // character is compared exactly.
    const View<T> v(dir);
    if (v.n == 0 || v[v.n - 1] == slash || (IsSeparator(slash) && EndsWithSeparator(v)))
        return dir;
    return dir + slash;
}

// Takes off one closing separator, but not that of a root: "C:\a\" becomes "C:\a", while "/" and
// "C:\" stay.
template <class T>
StringT<T> RemoveBackslash(const StringT<T>& dir)
{
    const View<T> v(dir);
    if (!EndsWithSeparator(v))
        return dir;
    // This View outlives the temporary light string it is made from, so it depends on that string
    // pointing into dir's own characters.
    const View<T> noDrive(FileDirNoDriveOf(v));
    if (noDrive.n == 1)
        return dir;
    return v.Copy(0, v.n - 1);
}

template <class T>
StringT<T> Combine(View<T> drive, View<T> dir, View<T> name, View<T> ext)
{
    StringT<T> result;
    // The 3 covers the colon, the separator and the dot added below.
    result.PreAlloc(drive.n + dir.n + name.n + ext.n + 3);
    // A drive counts when it is exactly one character; an empty one or "C:" adds nothing.
    if (drive.n == 1) {
        result += drive.Range(0, 1);
        result += T(':');
    }
    if (dir.n > 0) {
        result += dir.Range(0, dir.n);
        // The separator is added when neither side brings one, and in the style dir already uses.
        if (name.n > 0 && !EndsWithSeparator(dir) && !IsSeparator(name[0]))
            result += PreferredSeparator(dir);
    }
    // A lone "." as extension counts as none, so "a" and "." give "a".
    const bool dotExt = ext.n == 1 && ext[0] == T('.');
    if (name.n > 0) {
        result += name.Range(0, name.n);
        // Both "txt" and ".txt" are accepted: the dot is added when neither name nor extension has
        // it at the joint.
        if (ext.n > 0 && !dotExt && name[name.n - 1] != T('.') && ext[0] != T('.'))
            result += T('.');
    }
    if (ext.n > 0 && !dotExt)
        result += ext.Range(0, ext.n);
    return Canonicalize(View<T>(result));
}

// The file name overrides the folder piece by piece. Its drive replaces the folder's drive, and a
// file path that starts with a separator replaces the folders. The two are independent: "C:\a"
// with "D:x" gives "D:\a\x".
template <class T>
StringT<T> CombineDirFile(View<T> dirIn, View<T> file)
{
    // Without the closing separator FileDirNoDriveOf would take the last folder for a file name
    // and lose it: "C:\a" would shrink to "\".
    const StringT<T> dir = AppendSlash(StringT<T>(dirIn.Range(0, dirIn.n)), PreferredSeparator(dirIn));
    const View<T> dirView(dir);
    const Parts<T> fileParts = Split(file);
    LightStringT<T> drive = fileParts.drive.IsEmpty() ? DriveLetterOf(dirView) : fileParts.drive;

    StringT<T> result;
    result.PreAlloc(dir.Length() + file.n + 2);
    if (!drive.IsEmpty()) {
        result += drive;
        result += T(':');
    }
    const View<T> fileDir(fileParts.dir);
    if (fileDir.n == 0 || !IsSeparator(fileDir[0]))
        result += FileDirNoDriveOf(dirView);
    result += fileParts.dir;
    result += fileParts.name;
    if (!fileParts.ext.IsEmpty()) {
        result += T('.');
        result += fileParts.ext;
    }
    // A file name of ".." comes out of Split as a name and is resolved here, so "/a/b" with ".."
    // gives "/a/".
    return Canonicalize(View<T>(result));
}

template <class T>
StringT<T> CombineConfined(View<T> dirIn, View<T> file)
{
    // The name is read as relative to the folder whatever it starts with; its ".."
    // steps are resolved here, where one that climbs above the folder is seen.
    int pos = DriveColon(file) + 1;
    // Works as a stack: a folder is pushed and ".." pops the one before it. "x/../y" leaves "y",
    // while "x/../../y" finds the stack empty at the second step and raises. Empty segments are
    // skipped, so leading separators do not make the name rooted.
    std::vector<View<T>> kept; // segments with the separator that follows them
    while (pos < file.n) {
        int end = pos;
        while (end < file.n && !IsSeparator(file[end]))
            ++end;
        const View<T> segment(file.p + pos, end - pos);
        if (Equals(segment, "..")) {
            // The throw has to leave the function: pop_back on an empty vector is undefined.
            if (kept.empty())
                Faulter::ThrowException("The file name '%s' leads outside the folder '%s'.",
                                        file.Range(0, file.n), dirIn.Range(0, dirIn.n));
            kept.pop_back();
        } else if (segment.n > 0 && !Equals(segment, ".")) {
            // The separator lies directly behind the segment in file's own text, so one more
            // character takes it in; the last segment may have none.
            kept.push_back(View<T>(segment.p, end < file.n ? segment.n + 1 : segment.n));
        }
        pos = end + 1;
    }
    // The folder is resolved on its own before the segments are added, so its ".." steps cannot
    // touch the file name. A folder of "." becomes empty, and the result is then just the kept
    // segments.
    const StringT<T> dir = Canonicalize(dirIn);
    StringT<T> result = AppendSlash(dir, PreferredSeparator(View<T>(dir)));
    for (const View<T>& segment : kept)
        result += segment.Range(0, segment.n);
    return result;
}

// Only v is folded, so asciiLower must be in lower case already. The folding covers A to Z and
// does not depend on a locale.
template <class T>
bool StartsWithIC(View<T> v, const char* asciiLower)
{
    int i = 0;
    for (; asciiLower[i]; ++i) {
        if (i >= v.n)
            return false;
        T c = v[i];
        if (c >= T('A') && c <= T('Z'))
            c = T(c - T('A') + T('a'));
        if (c != T(asciiLower[i]))
            return false;
    }
    return true;
}

template <class T>
bool IsInternet(View<T> v)
{
    return StartsWithIC(v, "http://") || StartsWithIC(v, "https://") || StartsWithIC(v, "ftp://");
}

template <class T>
bool IsRelative(View<T> v)
{
    const auto isLetter = [](T c) { return (c >= T('A') && c <= T('Z')) || (c >= T('a') && c <= T('z')); };
    // A bare drive counts as absolute if it is a letter; "1:" falls through to the last test and
    // is relative.
    if (v.n == 2 && isLetter(v[0]) && v[1] == T(':'))
        return false;
    if (v.n > 0 && IsSeparator(v[0]))
        return false;
    // A drive alone does not make a path absolute: "C:a" is relative and "C:\a" is not. An empty
    // path is relative.
    return !(DriveColon(v) == 1 && v.n > 2 && IsSeparator(v[2]));
}

// Accepts a single separator or a drive with one separator, as in "C:\"; "C:" and "//" are no
// roots here.
template <class T>
bool IsRoot(View<T> v)
{
    if (v.n == 1)
        return IsSeparator(v[0]);
    return v.n == 3 && DriveColon(v) == 1 && IsSeparator(v[2]);
}

// S is the owning or the light string type. The four outputs are overwritten, so a part the path
// lacks comes back empty.
template <class S, class T>
void SplitInto(S& drive, S& dir, S& name, S& ext, View<T> path)
{
    const Parts<T> parts = Split(path);
    drive = parts.drive;
    dir = parts.dir;
    name = parts.name;
    ext = parts.ext;
}

} // namespace

// ---- the exported forms -----------------------------------------------------------

// A getter in its copy form and its view form.
#define PATHWISE_GETTER(T, Name, ViewName, Of)                                                               \
    StringT<T> Name(const LightStringT<T>& path)                                                             \
    {                                                                                                        \
        return Of(View<T>(path));                                                                            \
    }                                                                                                        \
    void ViewName(LightStringT<T>& out, const LightStringT<T>& path)                                         \
    {                                                                                                        \
        out = Of(View<T>(path));                                                                             \
    }

// Test is pasted in as an expression and refers to the parameter by its name, so the parameter has
// to stay "path".
#define PATHWISE_TEST(T, Name, Test)                                                                         \
    bool Name(const LightStringT<T>& path)                                                                   \
    {                                                                                                        \
        return Test;                                                                                         \
    }

// clang-format off
#define PATHWISE_DEFINE(T)                                                                                   \
    PATHWISE_TEST(T, IsParentDir, Equals(View<T>(path), ".."))                                               \
    PATHWISE_TEST(T, IsThisDir, Equals(View<T>(path), "."))                                                  \
    PATHWISE_TEST(T, IsRootFolder, IsRoot(View<T>(path)))                                                    \
    PATHWISE_TEST(T, IsRelativePath, IsRelative(View<T>(path)))                                              \
    PATHWISE_TEST(T, IsInternetFile, IsInternet(View<T>(path)))                                              \
    PATHWISE_GETTER(T, GetDriveLetter, GetDriveLetter, DriveLetterOf)                                        \
    PATHWISE_GETTER(T, GetFileDir, GetFileDir, FileDirOf)                                                    \
    PATHWISE_GETTER(T, GetFileDirNoDrive, GetFileDirNoDrive, FileDirNoDriveOf)                               \
    PATHWISE_GETTER(T, GetFileName, GetFileName, FileNameOf)                                                 \
    PATHWISE_GETTER(T, GetFileNameNoExt, GetFileNameNoExt_, FileNameNoExtOf)                                 \
    PATHWISE_GETTER(T, GetFileNameWithPathNoExt, GetFileNameWithPathNoExt, FileNameWithPathNoExtOf)          \
    PATHWISE_GETTER(T, GetFileExt, GetFileExt, FileExtOf)                                                    \
    void SplitPath(StringT<T>& drive, StringT<T>& dir, StringT<T>& name, StringT<T>& ext, LightStringT<T> path) \
    {                                                                                                        \
        SplitInto(drive, dir, name, ext, View<T>(path));                                                     \
    }                                                                                                        \
    void SplitPath(LightStringT<T>& drive, LightStringT<T>& dir, LightStringT<T>& name, LightStringT<T>& ext, \
                   LightStringT<T> path)                                                                     \
    {                                                                                                        \
        SplitInto(drive, dir, name, ext, View<T>(path));                                                     \
    }                                                                                                        \
    StringT<T> DirAppendSlash(const StringT<T>& dir, char slash) { return AppendSlash(dir, T(slash)); }      \
    StringT<T> DirAppendBackslash(const StringT<T>& dir)                                                     \
    {                                                                                                        \
        return AppendSlash(dir, PreferredSeparator(View<T>(dir)));                                           \
    }                                                                                                        \
    StringT<T> DirRemoveBackslash(const StringT<T>& dir) { return RemoveBackslash(dir); }                    \
    StringT<T> CanonicalizePath(const LightStringT<T>& path) { return Canonicalize(View<T>(path)); }         \
    StringT<T> CombinePath(const LightStringT<T>& drive, const LightStringT<T>& dir,                         \
                           const LightStringT<T>& name, const LightStringT<T>& ext)                          \
    {                                                                                                        \
        return Combine(View<T>(drive), View<T>(dir), View<T>(name), View<T>(ext));                           \
    }                                                                                                        \
    StringT<T> CombineDirFileName(const LightStringT<T>& dir, const LightStringT<T>& fileName)               \
    {                                                                                                        \
        return CombineDirFile(View<T>(dir), View<T>(fileName));                                              \
    }                                                                                                        \
    StringT<T> CombineDirFileNameConfined(const LightStringT<T>& dir, const LightStringT<T>& fileName)       \
    {                                                                                                        \
        return CombineConfined(View<T>(dir), View<T>(fileName));                                             \
    }                                                                                                        \
    StringT<T> CombineFileNameExt(const LightStringT<T>& fileName, const LightStringT<T>& ext)               \
    {                                                                                                        \
        const Parts<T> parts = Split(View<T>(fileName));                                                     \
        return Combine(View<T>(parts.drive), View<T>(parts.dir), View<T>(parts.name), View<T>(ext));         \
    }
// clang-format on

PATHWISE_DEFINE(char)
PATHWISE_DEFINE(char16_t)

#undef PATHWISE_DEFINE
#undef PATHWISE_TEST
#undef PATHWISE_GETTER

StringT<char16_t> CombineInetDirFileName(const LightStringT<char16_t>& dir,
                                         const LightStringT<char16_t>& name)
{
    if (!IsInternet(View<char16_t>(dir)))
        return CombineDirFile(View<char16_t>(dir), View<char16_t>(name));
    StringT<char16_t> result(dir);
    if (dir.IsEmpty() || dir[dir.Length() - 1] != u'/')
        result += u'/';
    result += name;
    return result;
}

} // namespace Pathwise
