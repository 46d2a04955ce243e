// The shell's file information: the type name and icon of a file or of a file name,
// with the Windows names and semantics.
//
// The type comes from the shared MIME database (by content and name for a file that
// exists, by name alone with SHGFI_USEFILEATTRIBUTES or for a missing one). The icons
// are the stand-in's own: one per kind of file (folder, text, document, spreadsheet,
// image, audio, video, archive, PDF, XML, executable, unknown), 32 x 32, or 16 x 16
// with SHGFI_SMALLICON.
#pragma once

#include "platform/gdi.h"
#include "platform/wintypes.h"

#include <cstdint>

namespace platform {

using DWORD_PTR = std::uintptr_t;

inline constexpr UINT SHGFI_LARGEICON = 0x000000;
inline constexpr UINT SHGFI_SMALLICON = 0x000001;
inline constexpr UINT SHGFI_USEFILEATTRIBUTES = 0x000010;
inline constexpr UINT SHGFI_ICON = 0x000100;
inline constexpr UINT SHGFI_TYPENAME = 0x000400;

inline constexpr DWORD FILE_ATTRIBUTE_DIRECTORY = 0x00000010;
inline constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x00000080;

inline constexpr int MAX_PATH = 260;

// The 64-bit Windows layout.
struct SHFILEINFOA
{
    HICON hIcon;
    int iIcon;
    DWORD dwAttributes;
    char szDisplayName[MAX_PATH];
    char szTypeName[80];
};
struct SHFILEINFOW
{
    HICON hIcon;
    int iIcon;
    DWORD dwAttributes;
    char16_t szDisplayName[MAX_PATH];
    char16_t szTypeName[80];
};
static_assert(sizeof(SHFILEINFOA) == 360 && sizeof(SHFILEINFOW) == 696);

// Fills `info` for the path (the 8-bit form in Windows-1252): with SHGFI_ICON a new
// icon the caller destroys (DestroyIcon) and its number in iIcon, with
// SHGFI_TYPENAME the type's description. `attributes` is looked at only with
// SHGFI_USEFILEATTRIBUTES (FILE_ATTRIBUTE_DIRECTORY: a folder). Nonzero on success;
// 0 for an empty path, a short `size` or a missing `info`, leaving no icon.
DWORD_PTR SHGetFileInfoW(const char16_t* path, DWORD attributes, SHFILEINFOW* info, UINT size, UINT flags);
DWORD_PTR SHGetFileInfoA(const char* path, DWORD attributes, SHFILEINFOA* info, UINT size, UINT flags);

} // namespace platform
