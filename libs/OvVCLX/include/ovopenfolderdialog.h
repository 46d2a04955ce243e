// TOvOpenFolderDialog: the user chooses a folder in the shell's folder browser (with
// an edit box and a status line that shows the selected folder's path), optionally
// opened on an initial folder.
//
// The title: an empty stored title means the default ("Select folder location"); the
// default in any letter case stores nothing, and a change of letter case alone keeps
// a stored title, so Title is written to a form file only when it is really another.
//
// Paths: the initial folder and the status line are 1252 text (a folder outside 1252
// opens the browser at its default place and leaves the status line). A folder
// without a file-system path is chosen with an empty path. A chosen folder whose
// path does not fit the 260-unit buffer raises "The chosen folder's path is longer
// than 259 characters: %s" rather than answer it as such a folder.
//
// Threads: the user-interface thread; Execute opens a COM scope of its own.
#pragma once

#include "ovcomponent.h"

#include <Textura_String.h>

namespace orvBasePkg {

class TOvOpenFolderDialog : public TOvComponent
{
public:
    explicit TOvOpenFolderDialog(TComponent* Owner);

    static TClass ClassInfo();
    TClass ClassType() const override;

    virtual Textura::StringT<char16_t> GetDefaultTitle() const;
    Textura::StringT<char16_t> GetTitle() const;
    void SetTitle(const Textura::StringT<char16_t>& value);

    // The published Title.
    Textura::StringT<char16_t> _GetTitle() const { return GetTitle(); }
    void _SetTitle(const Textura::StringT<char16_t>& value) { SetTitle(value); }
    bool _TitleIsStored() const { return !m_Title.IsEmpty(); }

    // True and the chosen folder's path, or false and an empty path when the user
    // cancels. `ownerWindow` is the browser's owner (an HWND; null for none).
    bool Execute(void* ownerWindow, Textura::StringT<char16_t>& path,
                 const Textura::StringT<char>& initialFolder);

private:
    Textura::StringT<char16_t> m_Title;
};

} // namespace orvBasePkg
