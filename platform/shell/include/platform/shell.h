// The shell's file information (the type name and icon of a file or of a file name)
// its opening of files, folders and links, its folder browser and its notification
// icons, with the Windows names and semantics.
//
// The type comes from the shared MIME database (by content and name for a file that
// exists, by name alone with SHGFI_USEFILEATTRIBUTES or for a missing one). The icons
// are the stand-in's own: one per kind of file (folder, text, document, spreadsheet,
// image, audio, video, archive, PDF, XML, executable, unknown), 32 x 32, or 16 x 16
// with SHGFI_SMALLICON.
#pragma once

#include "platform/comapi.h"
#include "platform/gdi.h"
#include "platform/process.h"
#include "platform/wintypes.h"
#include "platform/winuser.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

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

// Opening files, folders and links. The verbs "open", "explore" and none (null or
// empty: the default verb) hand the target to the desktop's opener (see
// SetShellOpener), started directly with an argument vector of two entries: the
// opener and the target. No shell ever sees the target and nothing else is passed
// on (`parameters` are ignored: the opener takes none), so a name with spaces,
// quotes or ";" stays one argument and cannot become a command.
//
// The target: a URL of the schemes "file:", "http:", "https:", "mailto:" or "ftp:"
// passes unchanged; a URL of any other scheme is refused (SE_ERR_NOASSOC); anything
// else is a file or folder name, made absolute against `directory` (or the current
// folder), so it can never read as an option of the opener, and checked to exist
// before anything is started.
//
// Results (Windows' values): 42 on success (the opener exited 0, or still runs after
// two seconds: some openers wait for the program they start); ERROR_FILE_NOT_FOUND 2
// or ERROR_PATH_NOT_FOUND 3 for a missing file or a missing folder on its way, or
// when the opener exits 2; SE_ERR_NOASSOC 31 for another verb, a refused scheme, an
// opener that cannot be started or that exits with anything else ("no tool",
// "action failed", ...). The opener is always reaped, by a thread of its own when it
// outlives the wait, so no zombie is left. Any thread may call these.
inline constexpr int SE_ERR_NOASSOC = 31;
inline constexpr ULONG SEE_MASK_NOCLOSEPROCESS = 0x00000040;

HINSTANCE ShellExecuteW(HWND window, const char16_t* verb, const char16_t* file, const char16_t* parameters,
                        const char16_t* directory, int show);
// The 8-bit form: every string in Windows-1252.
HINSTANCE ShellExecuteA(HWND window, const char* verb, const char* file, const char* parameters,
                        const char* directory, int show);

// The 64-bit Windows layout.
template <typename Char>
struct SHELLEXECUTEINFOT
{
    DWORD cbSize;
    ULONG fMask;
    HWND hwnd;
    const Char* lpVerb;
    const Char* lpFile;
    const Char* lpParameters;
    const Char* lpDirectory;
    int nShow;
    HINSTANCE hInstApp;
    void* lpIDList;
    const Char* lpClass;
    void* hkeyClass;
    DWORD dwHotKey;
    union
    {
        HANDLE hIcon;
        HANDLE hMonitor;
    };
    HANDLE hProcess;
};
using SHELLEXECUTEINFOW = SHELLEXECUTEINFOT<char16_t>;
using SHELLEXECUTEINFOA = SHELLEXECUTEINFOT<char>;
static_assert(sizeof(SHELLEXECUTEINFOW) == 112 && sizeof(SHELLEXECUTEINFOA) == 112);

// As ShellExecuteW with the fields of `info`; hInstApp gets the result. True on
// success; false with the last error set to the result's code, or to
// ERROR_INVALID_PARAMETER 87 when `cbSize` is not the structure's size. With
// SEE_MASK_NOCLOSEPROCESS, hProcess gets a process handle of the opener (see
// platform/process.h; the caller closes it with CloseHandle), else null.
BOOL ShellExecuteExW(SHELLEXECUTEINFOW* info);
BOOL ShellExecuteExA(SHELLEXECUTEINFOA* info);

// The desktop's opener: a program path, or a name looked up on PATH when it holds no
// "/". Null or empty restores the default, "xdg-open". Process-wide.
void SetShellOpener(const char* opener);

// Notification icons. Shell_NotifyIconA/W keep the icons added (by window and id) and
// hand every change to the process-wide provider (SetNotifyIconProvider), so that a
// provider sees only an NIM_ADD of a new icon and NIM_MODIFY / NIM_DELETE of one it
// was given. The default provider shows a desktop tray icon per icon and posts the
// icon's activations to its window as the callback message (wParam the id, lParam
// WM_LBUTTONDOWN then WM_LBUTTONUP for a click, WM_LBUTTONDBLCLK, WM_RBUTTONUP,
// WM_MBUTTONUP); where the desktop has no tray (no application, Qt's offscreen
// platform, an X server without one) it refuses every icon: false with the last
// error ERROR_NOT_SUPPORTED 50, keeping nothing.
inline constexpr DWORD NIM_ADD = 0;
inline constexpr DWORD NIM_MODIFY = 1;
inline constexpr DWORD NIM_DELETE = 2;

inline constexpr UINT NIF_MESSAGE = 0x01;
inline constexpr UINT NIF_ICON = 0x02;
inline constexpr UINT NIF_TIP = 0x04;
inline constexpr UINT NIF_STATE = 0x08;
inline constexpr UINT NIF_INFO = 0x10;

inline constexpr DWORD NIIF_NONE = 0;
inline constexpr DWORD NIIF_INFO = 1;
inline constexpr DWORD NIIF_WARNING = 2;
inline constexpr DWORD NIIF_ERROR = 3;

// The 64-bit Windows layout up to dwInfoFlags; `cbSize` must be at least the
// structure's size (a larger one, of a later Windows layout, is accepted and the
// fields beyond ignored).
template <typename Char>
struct NOTIFYICONDATAT
{
    DWORD cbSize;
    HWND hWnd;
    UINT uID;
    UINT uFlags;
    UINT uCallbackMessage;
    HICON hIcon;
    Char szTip[128];
    DWORD dwState;
    DWORD dwStateMask;
    Char szInfo[256];
    union
    {
        UINT uTimeout;
        UINT uVersion;
    };
    Char szInfoTitle[64];
    DWORD dwInfoFlags;
};
using NOTIFYICONDATAW = NOTIFYICONDATAT<char16_t>;
using NOTIFYICONDATAA = NOTIFYICONDATAT<char>; // the texts in Windows-1252
static_assert(sizeof(NOTIFYICONDATAA) == 504 && sizeof(NOTIFYICONDATAW) == 952);

// A notification icon as the provider gets it: the fields of the last call merged
// with the earlier ones as uFlags says (a field whose flag is missing keeps its
// value), the texts zero-terminated and cut to their arrays. `uFlags` is the call's.
struct NotifyIcon
{
    HWND window = nullptr;
    UINT id = 0;
    UINT flags = 0;
    UINT callbackMessage = 0;
    HICON icon = nullptr;
    std::u16string tip;
    std::u16string info;
    std::u16string infoTitle;
    UINT timeout = 0;
    DWORD infoFlags = 0;
};

class INotifyIconProvider
{
public:
    virtual ~INotifyIconProvider() = default;
    // NIM_ADD, NIM_MODIFY or NIM_DELETE of `icon`; false refuses it (the call then
    // fails with the last error the provider set, and keeps the icon as it was).
    virtual bool Notify(DWORD message, const NotifyIcon& icon) = 0;
};

// Null restores the default provider. The provider must outlive its use; the
// icons kept are forgotten when the provider changes. User-interface thread only,
// as are Shell_NotifyIconA/W.
void SetNotifyIconProvider(INotifyIconProvider* provider);

BOOL Shell_NotifyIconW(DWORD message, NOTIFYICONDATAW* data);
BOOL Shell_NotifyIconA(DWORD message, NOTIFYICONDATAA* data);

// Item lists. A list here is one block of the task allocator (CoTaskMemAlloc): a
// 2-byte size (2 + the path's bytes), the UTF-16 path, and a 2-byte zero that ends
// the list. Free it with ILFree, CoTaskMemFree or SHGetMalloc's Free.
struct SHITEMID
{
    USHORT cb;
    BYTE abID[1];
};
struct ITEMIDLIST
{
    SHITEMID mkid;
};
using LPITEMIDLIST = ITEMIDLIST*;
using PCIDLIST_ABSOLUTE = const ITEMIDLIST*;
using PIDLIST_ABSOLUTE = ITEMIDLIST*;

// The list of a path; null for an empty path or one too long for a list.
PIDLIST_ABSOLUTE ItemListFromPath(std::u16string_view path);
// The path of a list into `path` (MAX_PATH units); false, with an empty `path`,
// for a null or empty list or a path that does not fit. The 8-bit form also fails
// for a path with characters outside Windows-1252 rather than name another file.
BOOL SHGetPathFromIDListW(PCIDLIST_ABSOLUTE list, char16_t* path);
BOOL SHGetPathFromIDListA(PCIDLIST_ABSOLUTE list, char* path);
// The same with the buffer's length in units (the form for paths past MAX_PATH):
// false, with an empty `path` when `length` allows it, for a null or empty list or a
// path of `length` units or more.
inline constexpr int GPFIDL_DEFAULT = 0;
BOOL SHGetPathFromIDListEx(PCIDLIST_ABSOLUTE list, char16_t* path, DWORD length, int options);
void ILFree(PIDLIST_ABSOLUTE list);
// The task allocator (see platform/comapi.h).
HRESULT SHGetMalloc(IMalloc** out);

// The folder browser.
inline constexpr UINT BIF_RETURNONLYFSDIRS = 0x0001;
inline constexpr UINT BIF_STATUSTEXT = 0x0004;
inline constexpr UINT BIF_EDITBOX = 0x0010;
inline constexpr UINT BIF_VALIDATE = 0x0020;
inline constexpr UINT BIF_NEWDIALOGSTYLE = 0x0040;

// To the callback.
inline constexpr UINT BFFM_INITIALIZED = 1;
inline constexpr UINT BFFM_SELCHANGED = 2;
inline constexpr UINT BFFM_VALIDATEFAILEDW = 4;
// To the browser window.
inline constexpr UINT BFFM_SETSTATUSTEXTA = WM_USER + 100;
inline constexpr UINT BFFM_ENABLEOK = WM_USER + 101;
inline constexpr UINT BFFM_SETSELECTIONA = WM_USER + 102;
inline constexpr UINT BFFM_SETSELECTIONW = WM_USER + 103;
inline constexpr UINT BFFM_SETSTATUSTEXTW = WM_USER + 104;

using BFFCALLBACK = int (*)(HWND window, UINT message, LPARAM lParam, LPARAM data);

// The 64-bit Windows layout.
struct BROWSEINFOW
{
    HWND hwndOwner;
    PCIDLIST_ABSOLUTE pidlRoot; // null: the file system's root
    char16_t* pszDisplayName;   // MAX_PATH units, or null; gets the chosen folder's name
    const char16_t* lpszTitle;
    UINT ulFlags;
    BFFCALLBACK lpfn;
    LPARAM lParam;
    int iImage;
};
static_assert(sizeof(BROWSEINFOW) == 64);

// What a folder-browser provider shows and tells. The browser window is a
// platform/winuser window (the one the callback gets); the messages the callback
// sends it land here and reach the provider through Changed.
class FolderBrowser
{
public:
    virtual HWND Window() const = 0;
    virtual const std::u16string& Title() const = 0;
    virtual UINT Flags() const = 0;
    virtual const std::u16string& Root() const = 0;
    // The folder to show as selected: the root at first, then what BFFM_SETSELECTION
    // asked for.
    virtual const std::u16string& Selection() const = 0;
    // The status text (BFFM_SETSTATUSTEXT), to show as a line above the buttons.
    virtual const std::u16string& StatusText() const = 0;
    virtual bool OkEnabled() const = 0;

    // The provider's reports: the folder now current (the callback gets
    // BFFM_SELCHANGED), the user's choice, or the cancel. Accept of a name that is no
    // folder with BIF_VALIDATE asks the callback (BFFM_VALIDATEFAILEDW): a non-zero
    // answer keeps the browser open, and Accept answers false.
    virtual void Navigated(const std::u16string& folder) = 0;
    virtual bool Accept(const std::u16string& path) = 0;
    virtual void Cancel() = 0;

protected:
    ~FolderBrowser() = default;
};

class IFolderBrowserProvider
{
public:
    virtual ~IFolderBrowserProvider() = default;
    // Shows the browser without waiting (the browser's loop pumps the messages while
    // it is open); false fails the browse.
    virtual bool Show(FolderBrowser& browser) = 0;
    // The selection, status text or OK button changed.
    virtual void Changed(FolderBrowser& browser) = 0;
    // The browse has ended: the provider's window goes.
    virtual void Close(FolderBrowser& browser) = 0;
};

// Null restores the default: a non-native folder dialog of the Qt application
// ("FolderBrowser", the status text its line "StatusText" above the buttons),
// opened without a loop of its own; without a Qt application the browse answers
// null with ERROR_NOT_SUPPORTED 50. Process-wide; user-interface thread only.
void SetFolderBrowserProvider(IFolderBrowserProvider* provider);

// Runs the browser modally: the owner disabled, the messages pumped (no other loop)
// until the provider reports a choice or the cancel. The chosen folder's list, or
// null on cancel or when the browser cannot be shown.
PIDLIST_ABSOLUTE SHBrowseForFolderW(BROWSEINFOW* info);

// The file dialogs' window. The class library's open and save dialogs run their own
// modal loop on the one pump and keep their checks (a path that must exist, a file to
// replace ...); a provider only shows the choice and reports it.
struct FileDialogFilter
{
    std::u16string description;
    std::vector<std::u16string> patterns; // "*.xml", matched ignoring case
};

// A panel a file dialog shows beside its list, filled by the dialog's owner: a picture
// of the list's current file, a line of text below it ("4 x 2 pixels") and a check box
// that switches both. The provider reads all of it again after each CurrentChanged and
// each Switch; while the box is off the picture and the line are hidden.
class FileDialogPreview
{
public:
    // The picture's size in pixels (fixed while the dialog is open).
    virtual SIZE PictureSize() = 0;
    // Paints the picture of the current file into `dc`: a memory DC with a 32-bit DIB
    // section of PictureSize selected, its pixels undefined before.
    virtual void PaintPicture(HDC dc) = 0;
    virtual std::u16string Text() = 0;
    // The check box: its caption, its tooltip and its state; Switch reports the user's
    // change of it.
    virtual std::u16string SwitchCaption() = 0;
    virtual std::u16string SwitchHint() = 0;
    virtual bool Shown() = 0;
    virtual void Switch(bool shown) = 0;

protected:
    ~FileDialogPreview() = default;
};

struct FileDialogRequest
{
    HWND owner = nullptr;
    bool save = false;         // a save dialog, else an open one
    bool multiSelect = false;  // several files may be chosen (open only)
    bool existingOnly = false; // only existing files may be chosen (open only)
    bool showHidden = false;
    std::u16string title;
    std::vector<FileDialogFilter> filters;
    int filterIndex = 1;                  // 1-based; 0 when there are no filters
    std::u16string folder;                // where the dialog starts; empty: the current folder
    std::u16string fileName;              // the name preselected, without a folder
    FileDialogPreview* preview = nullptr; // shown beside the list (open only); null: none
};

class FileDialog
{
public:
    virtual const FileDialogRequest& Request() const = 0;
    // The provider's reports: the files chosen (absolute, or relative to the folder
    // asked for) with the filter then selected, or the cancel. Accept answers false
    // when the choice failed a check the user has been told of: the dialog stays
    // open for another choice.
    virtual bool Accept(const std::vector<std::u16string>& paths, int filterIndex) = 0;
    virtual void Cancel() = 0;
    // The file the dialog's list has made current (absolute; empty: none), for a
    // dialog that shows something of it (a preview).
    virtual void CurrentChanged(const std::u16string& path) { (void)path; }

protected:
    ~FileDialog() = default;
};

class IFileDialogProvider
{
public:
    virtual ~IFileDialogProvider() = default;
    // Shows the dialog without waiting (the dialog's loop pumps the messages while it
    // is open); false fails it.
    virtual bool Show(FileDialog& dialog) = 0;
    // The dialog has ended: the provider's window goes.
    virtual void Close(FileDialog& dialog) = 0;
};

// Null restores the default: a non-native QFileDialog of the Qt application
// ("FileDialog"), opened without a loop of its own, whose name filters are the
// filters' descriptions each followed by its patterns in parentheses ("Excel
// (*.xls) (*.xls)"); without a Qt application Show fails with ERROR_NOT_SUPPORTED 50.
// A request's preview stands right of the list ("FilePreview": the picture
// "PreviewPicture", the line "PreviewText", the check box "PreviewSwitch").
// Answers the provider before (null for the default). Process-wide;
// user-interface thread only.
IFileDialogProvider* SetFileDialogProvider(IFileDialogProvider* provider);
// The provider installed, or the default.
IFileDialogProvider& CurrentFileDialogProvider();

} // namespace platform
