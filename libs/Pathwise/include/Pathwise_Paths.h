// Path arithmetic: taking paths apart, putting them together and cleaning them up.
// Pure text operations; nothing here touches the file system, keeps state or locks.
//
// Separators: "/" and "\" both separate in input, so that paths stored by the
// Windows original still parse. Where a function inserts a separator it writes the
// one the path already uses (its last separator), else "/". A path that starts with
// a separator is absolute; "//host/share" (two leading separators) is a network
// path and is never rewritten.
//
// Drives: a path whose first colon stands at position 1 after a character that is no
// separator has a drive, that first character ("C:\data", "C:file"). Drives parse
// but mean nothing on this platform; the file-system functions drop them. Only that
// drive colon separates like a separator: elsewhere a colon is an ordinary character
// of a Linux file name.
//
// Every function exists for narrow (char) and wide (char16_t) text. Getters come in
// two forms: one returns a new string, the other sets a view into the argument's
// own characters (the argument must outlive the view).
#pragma once

#include <Textura_LightString.h>
#include <Textura_String.h>

namespace Pathwise {

using Textura::LightStringT;
using Textura::StringT;

// The separator written where none can be taken from the path.
inline constexpr char kSeparator = '/';

template <class T>
inline bool IsSeparator(T c)
{
    return c == T('/') || c == T('\\');
}

// ---- tests -----------------------------------------------------------------------

// Exactly ".." / exactly ".".
bool IsParentDir(const LightStringT<char>& name);
bool IsParentDir(const LightStringT<char16_t>& name);
bool IsThisDir(const LightStringT<char>& name);
bool IsThisDir(const LightStringT<char16_t>& name);
// A single separator, or a drive, ":" and a separator.
bool IsRootFolder(const LightStringT<char>& path);
bool IsRootFolder(const LightStringT<char16_t>& path);
// False for a path that starts with a separator, for a drive and ":" alone, and for
// a drive, ":" and a separator followed by anything; true otherwise ("C:x", "x").
bool IsRelativePath(const LightStringT<char>& path);
bool IsRelativePath(const LightStringT<char16_t>& path);
// Starts with "http://", "https://" or "ftp://", ignoring case.
bool IsInternetFile(const LightStringT<char>& path);
bool IsInternetFile(const LightStringT<char16_t>& path);
inline bool Win95Compat()
{
    return true;
}

// ---- parts of a path (empty where the part is missing) -------------------------

// The drive letter alone.
StringT<char> GetDriveLetter(const LightStringT<char>& path);
StringT<char16_t> GetDriveLetter(const LightStringT<char16_t>& path);
void GetDriveLetter(LightStringT<char>& out, const LightStringT<char>& path);
void GetDriveLetter(LightStringT<char16_t>& out, const LightStringT<char16_t>& path);
// Up to and including the last separator (or the drive colon when there is none).
StringT<char> GetFileDir(const LightStringT<char>& path);
StringT<char16_t> GetFileDir(const LightStringT<char16_t>& path);
void GetFileDir(LightStringT<char>& out, const LightStringT<char>& path);
void GetFileDir(LightStringT<char16_t>& out, const LightStringT<char16_t>& path);
// GetFileDir without the drive and its colon: "C:\a\b.txt" gives "\a\", "C:b" nothing.
StringT<char> GetFileDirNoDrive(const LightStringT<char>& path);
StringT<char16_t> GetFileDirNoDrive(const LightStringT<char16_t>& path);
void GetFileDirNoDrive(LightStringT<char>& out, const LightStringT<char>& path);
void GetFileDirNoDrive(LightStringT<char16_t>& out, const LightStringT<char16_t>& path);
// After the last separator; a final "." is left out ("file." gives "file"), except
// of "..".
StringT<char> GetFileName(const LightStringT<char>& path);
StringT<char16_t> GetFileName(const LightStringT<char16_t>& path);
void GetFileName(LightStringT<char>& out, const LightStringT<char>& path);
void GetFileName(LightStringT<char16_t>& out, const LightStringT<char16_t>& path);
// The name up to its last "." ("a.tar.gz" gives "a.tar", ".profile" nothing).
StringT<char> GetFileNameNoExt(const LightStringT<char>& path);
StringT<char16_t> GetFileNameNoExt(const LightStringT<char16_t>& path);
void GetFileNameNoExt_(LightStringT<char>& out, const LightStringT<char>& path);
void GetFileNameNoExt_(LightStringT<char16_t>& out, const LightStringT<char16_t>& path);
// The whole path without the extension; empty when the extension's dot is the
// path's first character.
StringT<char> GetFileNameWithPathNoExt(const LightStringT<char>& path);
StringT<char16_t> GetFileNameWithPathNoExt(const LightStringT<char16_t>& path);
void GetFileNameWithPathNoExt(LightStringT<char>& out, const LightStringT<char>& path);
void GetFileNameWithPathNoExt(LightStringT<char16_t>& out, const LightStringT<char16_t>& path);
// After the last "." of the name, without the dot.
StringT<char> GetFileExt(const LightStringT<char>& path);
StringT<char16_t> GetFileExt(const LightStringT<char16_t>& path);
void GetFileExt(LightStringT<char>& out, const LightStringT<char>& path);
void GetFileExt(LightStringT<char16_t>& out, const LightStringT<char16_t>& path);

// All four parts at once: "C:\a\b.c.d" gives "C", "\a\", "b.c", "d". A name whose
// last dot follows another dot ("b..d") has no extension.
void SplitPath(StringT<char>& drive, StringT<char>& dir, StringT<char>& name, StringT<char>& ext,
               LightStringT<char> path);
void SplitPath(StringT<char16_t>& drive, StringT<char16_t>& dir, StringT<char16_t>& name,
               StringT<char16_t>& ext, LightStringT<char16_t> path);
void SplitPath(LightStringT<char>& drive, LightStringT<char>& dir, LightStringT<char>& name,
               LightStringT<char>& ext, LightStringT<char> path);
void SplitPath(LightStringT<char16_t>& drive, LightStringT<char16_t>& dir, LightStringT<char16_t>& name,
               LightStringT<char16_t>& ext, LightStringT<char16_t> path);

// ---- building paths ---------------------------------------------------------------

// dir and `slash`, unless dir is empty or already ends with it (or, when `slash` is
// a separator, with any separator).
StringT<char> DirAppendSlash(const StringT<char>& dir, char slash);
StringT<char16_t> DirAppendSlash(const StringT<char16_t>& dir, char slash);
// DirAppendSlash with the path's own separator, else "/".
StringT<char> DirAppendBackslash(const StringT<char>& dir);
StringT<char16_t> DirAppendBackslash(const StringT<char16_t>& dir);
// dir without its final separator; a root ("/", "C:\") comes back unchanged.
StringT<char> DirRemoveBackslash(const StringT<char>& dir);
StringT<char16_t> DirRemoveBackslash(const StringT<char16_t>& dir);

// "." segments dropped and each ".." segment dropped with the segment before it,
// read from the end. Kept segments keep the separator that followed them, so a
// final separator and doubled separators survive. The root ("/" or "C:\") is never
// climbed over; ".." steps left over at the start of a relative path are dropped,
// except a ".." that is the path's first segment. A path starting with two
// separators comes back unchanged, unless it has the long-path prefix "\\?\" (and
// not "\\?\UNC\"): then the rest is cleaned and the prefix kept.
StringT<char> CanonicalizePath(const LightStringT<char>& path);
StringT<char16_t> CanonicalizePath(const LightStringT<char16_t>& path);

// The inverse of SplitPath, canonicalized. A drive of other than one character is
// ignored; an ext of "." adds nothing; a leading "." of ext is accepted.
StringT<char> CombinePath(const LightStringT<char>& drive, const LightStringT<char>& dir,
                          const LightStringT<char>& name, const LightStringT<char>& ext);
StringT<char16_t> CombinePath(const LightStringT<char16_t>& drive, const LightStringT<char16_t>& dir,
                              const LightStringT<char16_t>& name, const LightStringT<char16_t>& ext);
// The file name placed in the folder, canonicalized. The file name's drive replaces
// the folder's, and a rooted file name replaces the folder ("C:\data" and "\y\x.txt"
// give "C:\y\x.txt"): use CombineDirFileNameConfined for names from outside.
StringT<char> CombineDirFileName(const LightStringT<char>& dir, const LightStringT<char>& fileName);
StringT<char16_t> CombineDirFileName(const LightStringT<char16_t>& dir,
                                     const LightStringT<char16_t>& fileName);
// The file name placed inside the folder, whatever it holds: its drive is ignored,
// a rooted name counts from the folder, and a name whose ".." steps would climb out
// of the folder raises "The file name '<name>' leads outside the folder '<dir>'.".
// (Symbolic links inside the folder are not looked at: this is text arithmetic.)
StringT<char> CombineDirFileNameConfined(const LightStringT<char>& dir, const LightStringT<char>& fileName);
StringT<char16_t> CombineDirFileNameConfined(const LightStringT<char16_t>& dir,
                                             const LightStringT<char16_t>& fileName);
// For a web address: dir, "/" unless it ends with one, and the name, as they are.
// Anything else: CombineDirFileName.
StringT<char16_t> CombineInetDirFileName(const LightStringT<char16_t>& dir,
                                         const LightStringT<char16_t>& name);
// The file name with its extension replaced by ext (empty: removed).
StringT<char> CombineFileNameExt(const LightStringT<char>& fileName, const LightStringT<char>& ext);
StringT<char16_t> CombineFileNameExt(const LightStringT<char16_t>& fileName,
                                     const LightStringT<char16_t>& ext);

} // namespace Pathwise
