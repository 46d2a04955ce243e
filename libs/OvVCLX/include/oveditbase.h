// TOvEditBase: the base of the library's text controls, a standard control over a
// native Knobwork::EditBase (made by the descendant's CreateControl). Besides what the
// standard control base keeps in step, it
//   - builds the edit menu: six actions (Undo, Cut, Copy, Paste, Delete, Select all)
//     with the library's captions and pictures, and the popup listing them;
//   - answers five interfaces through the control's own IUnknown (clipboard server
//     and client, edit control, text selection, undo control), so that other
//     components work on any edit without knowing its class; each object counts on
//     the control, so a holder of one holds the control's identity;
//   - keeps the read-only flag in the native edit (paste, delete and the text
//     selection ask GetEffectiveReadOnly, cut the native flag);
//   - answers the native edit's colour questions (WM_CTLCOLOREDIT and, while it is
//     read-only or disabled, WM_CTLCOLORSTATIC) with the control colour and the font's
//     colour, and turns its EN_UPDATE / EN_CHANGE into AdjustSize and the change.
//
// The selection, the auto-select flag and the undo buffer live in the native edit
// only; the control keeps no copy.
//
// Main thread only.
#pragma once

#include "ovstandardcontrolbase.h"

#include <Holdwell_CoPtr.h>
#include <Holdwell_DPtr.h>
#include <Paneler_Brush.h>
#include <knobwork_clipboardutils.h>
#include <knobwork_editbase.h>
#include <knobwork_undocontrol.h>

#include <platform/vcl/vcl_actions.h>

namespace orvBasePkg {

class TOvEditBase;

namespace OvEditBase_Impl {
struct ClipboardServer;
struct ClipboardClient;
struct EditControlEvents;
struct EditControl;
struct TextSelection;
struct UndoControl;
void Delete_ClipboardServer(const ClipboardServer* p);
void Delete_ClipboardClient(const ClipboardClient* p);
void Delete_EditControlEvents(const EditControlEvents* p);
void Delete_EditControl(const EditControl* p);
void Delete_TextSelection(const TextSelection* p);
void Delete_UndoControl(const UndoControl* p);
template <class T, void (*Delete)(const T*)>
using OwnedT = Holdwell::DPtr<T, Holdwell::DeleteFunc<T, Delete>>;
} // namespace OvEditBase_Impl

class TOvEditBase : public TOvStandardControlBase
{
public:
    explicit TOvEditBase(Vcl::TComponent* Owner);
    ~TOvEditBase() override;

    static Vcl::TClass ClassInfo();
    Vcl::TClass ClassType() const override;

    void Dispatch(Vcl::TMessage& Message) override;

    // ---- new virtual operations, in this order ----
    virtual bool CanRedo() const;
    // The native window exists and answers EM_CANUNDO.
    virtual bool CanUndo() const;
    virtual void EmptyUndoBuffer();
    virtual void Redo();
    virtual void Undo();
    virtual bool GetDefaultReadOnly() const;
    virtual Vcl::WideString GetDefaultText() const;

    // ---- overrides ----
    HRESULT QueryInterface_(REFIID iid, void** out) override;
    int GetActionImageCount() const override;
    bool _GetReadOnly() const override;
    // A native edit is required ("!EditBase.IsEmpty()"); nothing changes without one.
    void _SetReadOnly(bool value) override;
    void InitControlProperties() override;
    // OnAdjustSize when assigned; else the size the native edit asks for now (its font
    // and text), also while the window exists, where the class library takes an
    // unchanged size as nothing to do.
    void AdjustSize() override;

    // ---- the native edit ----
    // Empty without a native control; a native control that is no edit raises the
    // invalid-cast error.
    Holdwell::CoPtr<Knobwork::EditBase> GetEditBase_() const;
    // Virtual, so that the text selection object reaches a descendant's selection.
    virtual void Select(int start, int length);
    virtual void SelectAll();
    // 0 while destroying or without a native control.
    int GetSelLength() const;
    bool CanDeleteSelection_() const;
    void DeleteSelection_();
    // What the control answers through its whole QueryInterface, so that a
    // descendant's object is the one the actions use.
    Holdwell::CoPtr<Knobwork::IClipboardServer> GetInterfaceProperty_ClipboardServer();
    Holdwell::CoPtr<Knobwork::IClipboardClient> GetInterfaceProperty_ClipboardClient();

    // ---- run-time properties on the native edit ----
    int _GetSelStart() const;
    void _SetSelStart(int value);
    int _GetSelLength() const;
    void _SetSelLength(int value);
    Vcl::WideString _GetSelText() const;
    void _SetSelText(const Vcl::WideString& value);
    bool _GetAutoSelect() const;
    void _SetAutoSelect(bool value);

    // ---- the actions' handlers ----
    void Undo_Execute(Vcl::TObject* Sender);
    void Cut_Execute(Vcl::TObject* Sender);
    void Copy_Execute(Vcl::TObject* Sender);
    void Paste_Execute(Vcl::TObject* Sender);
    void Delete_Execute(Vcl::TObject* Sender);
    void SelectAll_Execute(Vcl::TObject* Sender);
    void Undo_Update(Vcl::TObject* Sender);
    void Cut_Update(Vcl::TObject* Sender);
    void Copy_Update(Vcl::TObject* Sender);
    void Paste_Update(Vcl::TObject* Sender);
    void Delete_Update(Vcl::TObject* Sender);
    void SelectAll_Update(Vcl::TObject* Sender);

    // The edit control object, whose listeners the events listener tells.
    OvEditBase_Impl::EditControl* EditControlObject_() const noexcept { return m_pEditControl.Get(); }

protected:
    void InitActions(Vcl::TActionList*& pActions) override;
    void InitActionImages(Vcl::TImageList*& pImages) override;
    void InitPopupMenuItems(Vcl::TPopupMenu*& pMenu) override;

    void WMGetDlgCode(Vcl::TMessage& Message);
    void WMCommand(Vcl::TMessage& Message);
    void WMCtlColorEdit(Vcl::TMessage& Message);
    void WMCtlColorStatic(Vcl::TMessage& Message);
    // A character typed into the native edit, handed up by the class library's key
    // path: the dialog characters, then KeyPress (OnKeyPress); a character KeyPress
    // clears is taken from the edit, one it changes reaches the edit changed.
    void CNChar(Vcl::TMessage& Message);

    Vcl::TAction* m_pActUndo = nullptr;
    Vcl::TAction* m_pActCut = nullptr;
    Vcl::TAction* m_pActCopy = nullptr;
    Vcl::TAction* m_pActPaste = nullptr;
    Vcl::TAction* m_pActDelete = nullptr;
    Vcl::TAction* m_pActSelectAll = nullptr;

private:
    // The native edit, required (line: of the check).
    Knobwork::EditBase& Native_(int line) const;
    // The native edit's own interface, required.
    template <class I>
    Holdwell::CoPtr<I> NativeInterface_(int line) const;
    friend struct OvEditBase_Impl::ClipboardServer;
    friend struct OvEditBase_Impl::ClipboardClient;
    friend struct OvEditBase_Impl::EditControl;

    OvEditBase_Impl::OwnedT<OvEditBase_Impl::ClipboardServer, &OvEditBase_Impl::Delete_ClipboardServer>
        m_pClipboardServer;
    OvEditBase_Impl::OwnedT<OvEditBase_Impl::ClipboardClient, &OvEditBase_Impl::Delete_ClipboardClient>
        m_pClipboardClient;
    OvEditBase_Impl::OwnedT<OvEditBase_Impl::EditControlEvents, &OvEditBase_Impl::Delete_EditControlEvents>
        m_pEditControlEvents;
    OvEditBase_Impl::OwnedT<OvEditBase_Impl::EditControl, &OvEditBase_Impl::Delete_EditControl>
        m_pEditControl;
    OvEditBase_Impl::OwnedT<OvEditBase_Impl::TextSelection, &OvEditBase_Impl::Delete_TextSelection>
        m_pTextSelection;
    OvEditBase_Impl::OwnedT<OvEditBase_Impl::UndoControl, &OvEditBase_Impl::Delete_UndoControl>
        m_pUndoControl;
    // Answered to WM_CTLCOLORSTATIC; made on first need and again whenever the colour
    // asked for differs from the one it was made with.
    Paneler::Brush m_StaticBrush;
    Vcl::TColor m_StaticBrushColor = Vcl::clNone;
};

} // namespace orvBasePkg
