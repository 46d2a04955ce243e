// The common dialogs: the open and save dialogs.
//
// Execute shows the dialog of the file-dialog provider (SetFileDialogProvider; by
// default the shell's Qt file dialog) and runs a modal loop on the one pump until the
// user chooses or cancels: while it runs, the thread's other enabled top-level
// windows are disabled as for a modal form (the same code) and the messages are
// pumped (GetMessageW) with no other loop; a WM_QUIT ends the dialog as a cancel and
// is posted again for the outer loop.
//
// The choice is checked before it is taken, each failed check shown in a message box
// (platform::MessageBox, captioned with the dialog's title, owned by the window that
// was active) and the user sent back to the dialog. For every file chosen, after
// DefaultExt has been added to a name without an extension:
//
//   option                 fails when                          the box (%s the path)
//   (always)               the path has characters that        "%s\r\nThis file name cannot be used here.\r\n
//                          Windows-1252 lacks                   Try again with a different file name."
//   ofPathMustExist,       the folder does not exist           "%s\r\nPath does not exist.\r\n
//     ofFileMustExist                                           Check the path and try again."
//   ofFileMustExist        (open) the file does not exist      "%s\r\nFile not found.\r\n
//                                                               Check the file name and try again."
//   ofCreatePrompt         (open) the file does not exist;     "%s\r\nThis file does not exist.\r\n
//                          Yes takes it                         Do you want to create it?"
//   ofNoReadOnlyReturn     the file exists without write       "%s\r\nThis file is set to read-only.\r\n
//                          permission for its owner             Try again with a different file name."
//   ofOverwritePrompt      (save) the file exists; Yes takes   "%s already exists.\r\n
//                          it                                   Do you want to replace it?"
//
// The first keeps FileName and Files, which are Windows-1252, from naming another file
// with "?" in place of the characters they cannot hold.
//
// Execute answers true with FileName (the first file), Files (every file chosen with
// ofAllowMultiSelect, else the one) and FilterIndex (the filter selected at the end),
// and ofExtensionDifferent set when the file's extension is not DefaultExt; without
// ofNoChangeDir the process's current folder becomes the file's folder. A cancel, or
// a provider that cannot show the dialog, answers false and changes nothing. The
// options without a meaning here are kept as they are set.
//
// Filter: pairs of a description and its patterns, all separated by "|", the patterns
// of one pair separated by ";" ("Text files (*.txt)|*.txt|All files|*.*"). A filter
// without "|" is one entry that is its own description and pattern. FilterIndex is
// 1-based (1 by default).
//
// Threads: the user-interface thread only.
#pragma once

#include "platform/vcl/vcl_classinfo.h"
#include "platform/vcl/vcl_component.h"
#include "platform/vcl/vcl_strings.h"

#include <platform/shell.h>

namespace Vcl {

class TCommonDialog : public TComponent
{
public:
    explicit TCommonDialog(TComponent* owner);
    ~TCommonDialog() override;

    static TClass ClassInfo();
    TClass ClassType() const override;

    // ---- published ----
    bool Ctl3D() const noexcept { return m_ctl3D; }
    void SetCtl3D(bool value) { m_ctl3D = value; }
    int HelpContext() const noexcept { return m_helpContext; }
    void SetHelpContext(int value) { m_helpContext = value; }
    // OnShow as the dialog is about to be shown, OnClose once it has gone.
    TNotifyEvent OnShow;
    TNotifyEvent OnClose;

    // ---- public ----
    virtual bool Execute() = 0;

protected:
    virtual void DoShow();
    virtual void DoClose();

private:
    bool m_ctl3D = true;
    int m_helpContext = 0;
};

enum class TOpenOption
{
    ofReadOnly,
    ofOverwritePrompt,
    ofHideReadOnly,
    ofNoChangeDir,
    ofShowHelp,
    ofNoValidate,
    ofAllowMultiSelect,
    ofExtensionDifferent,
    ofPathMustExist,
    ofFileMustExist,
    ofCreatePrompt,
    ofShareAware,
    ofNoReadOnlyReturn,
    ofNoTestFileCreate,
    ofNoNetworkButton,
    ofNoLongNames,
    ofOldStyleDialog,
    ofNoDereferenceLinks,
    ofEnableIncludeNotify,
    ofEnableSizing,
    ofDontAddToRecent,
    ofForceShowHidden
};
using enum TOpenOption;
using TOpenOptions = Set<TOpenOption>;
extern const TTypeInfo kTOpenOptionTypeInfo;
extern const TTypeInfo kTOpenOptionsTypeInfo;

class TOpenDialog : public TCommonDialog
{
public:
    explicit TOpenDialog(TComponent* owner);
    ~TOpenDialog() override;

    static TClass ClassInfo();
    TClass ClassType() const override;

    // ---- published ----
    // Without the dot.
    const AnsiString& DefaultExt() const noexcept { return m_defaultExt; }
    void SetDefaultExt(const AnsiString& value) { m_defaultExt = value; }
    const AnsiString& FileName() const noexcept { return m_fileName; }
    void SetFileName(const AnsiString& value) { m_fileName = value; }
    const AnsiString& Filter() const noexcept { return m_filter; }
    void SetFilter(const AnsiString& value) { m_filter = value; }
    int FilterIndex() const noexcept { return m_filterIndex; }
    void SetFilterIndex(int value) { m_filterIndex = value; }
    const AnsiString& InitialDir() const noexcept { return m_initialDir; }
    void SetInitialDir(const AnsiString& value) { m_initialDir = value; }
    TOpenOptions Options() const noexcept { return m_options; }
    void SetOptions(TOpenOptions value) { m_options = value; }
    // Empty: "Open" ("Save As" for a save dialog).
    const AnsiString& Title() const noexcept { return m_title; }
    void SetTitle(const AnsiString& value) { m_title = value; }

    // ---- public ----
    // The files of the last choice.
    TStrings* Files() const noexcept { return m_files.get(); }
    bool Execute() override;

protected:
    // Shows the dialog as an open or save dialog (see the header comment).
    bool DoExecute(bool save);
    // A further check of each file chosen (its full path), after those of the options:
    // false refuses the choice, the check having told the user why, and the dialog
    // stays open for another.
    virtual bool CanChooseFile(const AnsiString& fileName) { return true; }
    // The file the dialog's list made current while it is open (empty: none).
    virtual void FileFocused(const AnsiString& fileName) {}
    // A preview that the open dialog's provider shows beside its list while the dialog
    // is open, following FileFocused; null: none.
    virtual platform::FileDialogPreview* Preview() { return nullptr; }

private:
    AnsiString m_defaultExt;
    AnsiString m_fileName;
    AnsiString m_filter;
    int m_filterIndex = 1;
    AnsiString m_initialDir;
    TOpenOptions m_options{ofHideReadOnly, ofEnableSizing};
    AnsiString m_title;
    TOwnedPtr<TStringList> m_files;
};

class TSaveDialog : public TOpenDialog
{
public:
    explicit TSaveDialog(TComponent* owner);
    ~TSaveDialog() override;

    static TClass ClassInfo();
    TClass ClassType() const override;

    bool Execute() override;
};

// The provider of the file dialogs' windows (see platform/shell.h); null restores
// the default. Answers the one before (null for the default).
platform::IFileDialogProvider* SetFileDialogProvider(platform::IFileDialogProvider* provider);

} // namespace Vcl
