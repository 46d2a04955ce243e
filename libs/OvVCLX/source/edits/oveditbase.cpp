/*
 * Wraps a native Knobwork edit, which a descendant creates in m_pControl, as a VCL control.
 * Selection calls are forwarded to that edit, undo goes out as standard edit messages, and helper
 * objects made in the constructor answer the COM interfaces. The same operations appear as actions
 * and popup menu items whose handlers come back to these methods and interfaces. Message handlers
 * deal with the edit's notifications, colours and typed characters. InitControlProperties binds
 * the events listener to the edit, and the destructor has to unbind it before the base releases
 * that edit.
 */
#include "oveditbase.h"

#include "base/ovvclx_strings.h"
#include "edits/oveditbase_impl.h"
#include "helpers/ovvclx_actionhelpers.h"

#include <Faulter_Errors.h>
#include <Holdwell_ComObj.h>
#include <Paneler_Color.h>
#include <Textura_Resources.h>

#include <platform/resources.h>
#include <platform/vcl/vcl_bitmap.h>
#include <platform/vcl/vcl_colors.h>
#include <platform/vcl/vcl_imagelist.h>
#include <platform/vcl/vcl_menus.h>
#include <platform/vcl/vcl_messages.h>
#include <platform/winuser.h>

namespace orvBasePkg {

namespace {

constexpr const char* kModule = "oveditbase";
constexpr const char* kCaptionSource = "oveditbase";

// Resolves VCL's symbolic system colours to the plain RGB value that the GDI calls below need.
platform::COLORREF RgbOf(Vcl::TColor color)
{
    return platform::COLORREF(Vcl::ColorToRGB(color));
}

} // namespace

Vcl::TClass TOvEditBase::ClassInfo()
{
    static constexpr Vcl::TClassInfo kClass = {"TOvEditBase", &TOvStandardControlBase::ClassInfo};
    return &kClass;
}

Vcl::TClass TOvEditBase::ClassType() const
{
    return ClassInfo();
}

// The helpers receive `this` while it is still under construction. Five of them take the owner's
// IUnknown at once, which works because the base part is built before these members.
TOvEditBase::TOvEditBase(Vcl::TComponent* Owner)
    : TOvStandardControlBase(Owner), m_pClipboardServer(OvEditBase_Impl::Create_ClipboardServer(this)),
      m_pClipboardClient(OvEditBase_Impl::Create_ClipboardClient(this)),
      m_pEditControlEvents(OvEditBase_Impl::Create_EditControlEvents(this)),
      m_pEditControl(OvEditBase_Impl::Create_EditControl(this)),
      m_pTextSelection(OvEditBase_Impl::Create_TextSelection(this)),
      m_pUndoControl(OvEditBase_Impl::Create_UndoControl(this))
{}

TOvEditBase::~TOvEditBase()
{
    // The listener is unbound while the native edit still stands (the base's
    // destructor releases it), so that no pointer to it is left behind.
    try {
        // GetEditBase_ is used instead of Native_ because a control that never got its edit must
        // pass through here without an assertion.
        if (const Holdwell::CoPtr<Knobwork::EditBase> native = GetEditBase_()) {
            const Holdwell::CoPtr<Knobwork::IEditControl> edit(native);
            edit->BindEvents(OvEditBase_Impl::AsInterface(m_pEditControlEvents.Get()), false);
        }
    } catch (...) {
        // A destructor raises nothing.
    }
    // Dropped only after the unbinding above. The five interface objects then go in the reverse of
    // their order in the constructor's list.
    m_pEditControlEvents.Reset();
    m_StaticBrush.Empty();
    m_pUndoControl.Reset();
    m_pTextSelection.Reset();
    m_pEditControl.Reset();
    m_pClipboardClient.Reset();
    m_pClipboardServer.Reset();
}

// ---- the native edit ----

Holdwell::CoPtr<Knobwork::EditBase> TOvEditBase::GetEditBase_() const
{
    // A missing edit gives an empty pointer, so callers of this one must test it; Native_ is the
    // variant that throws.
    if (!m_pControl)
        return {};
    return Holdwell::CoPtr<Knobwork::EditBase>(m_pControl);
}

// Gives the forwarding methods their edit, or raises an assertion carrying this module's name and
// the caller's line, which is why they pass __LINE__.
Knobwork::EditBase& TOvEditBase::Native_(int line) const
{
    if (!m_pControl)
        Faulter::ThrowAssertException("!EditBase.IsEmpty()", kModule, line);
    // The descendants make edits only; a foreign control is the invalid cast.
    const Holdwell::CoPtr<Knobwork::EditBase> native = GetEditBase_();
    // The reference stays good after the local pointer ends because m_pControl still holds the
    // edit. It must not be kept across a change of m_pControl.
    return *native.Get();
}

void TOvEditBase::Select(int start, int length)
{
    Native_(__LINE__).Select(start, length);
}

void TOvEditBase::SelectAll()
{
    Native_(__LINE__).SelectAll();
}

int TOvEditBase::GetSelLength() const
{
    // This variant answers 0 during destruction or without an edit, where _GetSelLength would go
    // straight to Native_ and its assertion.
    if (ComponentState().Contains(Vcl::csDestroying) || !m_pControl)
        return 0;
    return Native_(__LINE__).GetSelLength();
}

bool TOvEditBase::CanDeleteSelection_() const
{
    // The order matters: m_pControl is tested first, so that Native_ is not reached without an
    // edit, and a read-only control answers false before the edit is asked.
    return m_pControl && !GetEffectiveReadOnly() && Native_(__LINE__).CanDeleteSelection_();
}

void TOvEditBase::DeleteSelection_()
{
    // The condition is tested again here, so a call made while the action's enabled state is out
    // of date does nothing.
    if (CanDeleteSelection_())
        Native_(__LINE__).DeleteSelection_();
}

Holdwell::CoPtr<Knobwork::IClipboardServer> TOvEditBase::GetInterfaceProperty_ClipboardServer()
{
    // Obtained through the control's IUnknown and not handed out from m_pClipboardServer, so
    // callers here get the same answer as an outside client.
    return Holdwell::CoPtr<Knobwork::IClipboardServer>(GetUnknown());
}

Holdwell::CoPtr<Knobwork::IClipboardClient> TOvEditBase::GetInterfaceProperty_ClipboardClient()
{
    return Holdwell::CoPtr<Knobwork::IClipboardClient>(GetUnknown());
}

int TOvEditBase::_GetSelStart() const
{
    // This and the accessors after it keep no copy of their values: selection and AutoSelect live
    // in the native edit alone, and a read or write without an edit raises Native_'s assertion.
    return Native_(__LINE__).GetSelStart();
}

void TOvEditBase::_SetSelStart(int value)
{
    Native_(__LINE__).SetSelStart(value);
}

int TOvEditBase::_GetSelLength() const
{
    return Native_(__LINE__).GetSelLength();
}

void TOvEditBase::_SetSelLength(int value)
{
    Native_(__LINE__).SetSelLength(value);
}

Vcl::WideString TOvEditBase::_GetSelText() const
{
    return Native_(__LINE__).GetSelText();
}

void TOvEditBase::_SetSelText(const Vcl::WideString& value)
{
    Native_(__LINE__)._SetSelText(value);
}

bool TOvEditBase::_GetAutoSelect() const
{
    return Native_(__LINE__).AutoSelect;
}

void TOvEditBase::_SetAutoSelect(bool value)
{
    Native_(__LINE__).AutoSelect = value;
}

// ---- undo ----

bool TOvEditBase::CanRedo() const
{
    // Redo is never offered, and Redo() below is accordingly empty.
    return false;
}

bool TOvEditBase::CanUndo() const
{
    // Without an edit window there is no undo buffer to ask about, so the answer is false and no
    // message is sent.
    return IsControlHandleAllocated() && SendMessage(platform::EM_CANUNDO, 0, 0) != 0;
}

void TOvEditBase::EmptyUndoBuffer()
{
    if (IsControlHandleAllocated())
        SendMessage(platform::EM_EMPTYUNDOBUFFER, 0, 0);
}

void TOvEditBase::Redo() {}

void TOvEditBase::Undo()
{
    if (IsControlHandleAllocated() && CanUndo())
        SendMessage(platform::EM_UNDO, 0, 0);
}

bool TOvEditBase::GetDefaultReadOnly() const
{
    return false;
}

Vcl::WideString TOvEditBase::GetDefaultText() const
{
    return Vcl::WideString();
}

// ---- overrides ----

HRESULT TOvEditBase::QueryInterface_(REFIID iid, void** out)
{
    using namespace OvEditBase_Impl;
    // The || chain stops at the first object that recognises the iid. The events listener is left
    // out, since it is bound by pointer and not asked for. These tests come before the base's, so
    // the control's own objects answer for the five interfaces.
    if (Holdwell::AnswerInterface<Knobwork::IClipboardServer>(iid, AsInterface(m_pClipboardServer.Get()),
                                                              out) ||
        Holdwell::AnswerInterface<Knobwork::IClipboardClient>(iid, AsInterface(m_pClipboardClient.Get()),
                                                              out) ||
        Holdwell::AnswerInterface<Knobwork::IEditControl>(iid, AsInterface(m_pEditControl.Get()), out) ||
        Holdwell::AnswerInterface<Knobwork::ITextSelection>(iid, AsInterface(m_pTextSelection.Get()), out) ||
        Holdwell::AnswerInterface<Knobwork::IUndoControl>(iid, AsInterface(m_pUndoControl.Get()), out))
        return S_OK;
    return TOvWinControl::QueryInterface_(iid, out);
}

int TOvEditBase::GetActionImageCount() const
{
    // Six is the number of rows in InitActions and of bitmaps in InitActionImages; the three have
    // to change together, or later images shift against their actions.
    return TOvStandardControlBase::GetActionImageCount() + 6;
}

bool TOvEditBase::_GetReadOnly() const
{
    // Asked by the base's colour and by form files too: without an edit nothing is
    // read-only.
    return m_pControl && Native_(__LINE__).GetReadOnly();
}

void TOvEditBase::_SetReadOnly(bool value)
{
    // The edit is fetched before anything is stored, so a missing edit throws while the base's
    // state is still unchanged. After that both the base and the edit are told, to keep them in
    // step.
    Knobwork::EditBase& native = Native_(__LINE__);
    TOvControlBase::_SetReadOnly(value);
    native._SetReadOnly(value);
}

void TOvEditBase::InitControlProperties()
{
    TOvStandardControlBase::InitControlProperties();
    // A descendant that made no native edit is left a bare frame, as the base leaves it.
    if (ControlIsEmpty())
        return;
    const Holdwell::CoPtr<Knobwork::IEditControl> edit(GetEditBase_());
    // The destructor makes the matching call with false. Binding has to wait until here because it
    // needs the edit to exist.
    edit->BindEvents(OvEditBase_Impl::AsInterface(m_pEditControlEvents.Get()), true);
    // Needs the early return above: without an edit this call would raise Native_'s assertion.
    _SetReadOnly(GetDefaultReadOnly());
    TOvControlBase::_SetText(GetDefaultText());
}

void TOvEditBase::AdjustSize()
{
    // A user handler, a missing window or a form still loading leaves the sizing to the base.
    if (OnAdjustSize || !HandleAllocated() || ComponentState().Contains(Vcl::csLoading)) {
        TOvStandardControlBase::AdjustSize();
        return;
    }
    int width = Width();
    int height = Height();
    // CanResize takes both numbers by reference and may correct them. If 100 by 21 comes back as
    // 100 by 24, SetBounds runs once; if it comes back unchanged, nothing is moved.
    if (CanResize(width, height) && (width != Width() || height != Height()))
        SetBounds(Left(), Top(), width, height);
}

// ---- actions, images, menu ----

void TOvEditBase::InitActions(Vcl::TActionList*& pActions)
{
    // The base goes first and may already have made the list, which is passed by reference; one is
    // created here only if it is still null.
    TOvStandardControlBase::InitActions(pActions);
    if (!pActions)
        pActions = Vcl::Create<Vcl::TActionList>(this);
    // After the images of the window control's own level, whatever a descendant adds.
    const int n = TOvWinControl::GetActionImageCount();
    using Handler = void (TOvEditBase::*)(Vcl::TObject*);
    using namespace Private;
    // Ties an action's member to its name, caption resource and two handlers, so that the loop
    // below can build the actions uniformly.
    struct Row
    {
        Vcl::TAction* TOvEditBase::*field;
        const char* name;
        unsigned caption;
        const char* captionName;
        Handler execute;
        Handler update;
    };
    // The order is significant: a row's position gives its image index, so it must match the
    // bitmap list in InitActionImages.
    static constexpr Row kRows[] = {
        {&TOvEditBase::m_pActUndo, "m_pActUndo", IDS_UNDO, "IDS_UNDO", &TOvEditBase::Undo_Execute,
         &TOvEditBase::Undo_Update},
        {&TOvEditBase::m_pActCut, "m_pActCut", IDS_CUT, "IDS_CUT", &TOvEditBase::Cut_Execute,
         &TOvEditBase::Cut_Update},
        {&TOvEditBase::m_pActCopy, "m_pActCopy", IDS_COPY, "IDS_COPY", &TOvEditBase::Copy_Execute,
         &TOvEditBase::Copy_Update},
        {&TOvEditBase::m_pActPaste, "m_pActPaste", IDS_PASTE, "IDS_PASTE", &TOvEditBase::Paste_Execute,
         &TOvEditBase::Paste_Update},
        {&TOvEditBase::m_pActDelete, "m_pActDelete", IDS_DELETE, "IDS_DELETE", &TOvEditBase::Delete_Execute,
         &TOvEditBase::Delete_Update},
        {&TOvEditBase::m_pActSelectAll, "m_pActSelectAll", IDS_SELECT_ALL, "IDS_SELECT_ALL",
         &TOvEditBase::SelectAll_Execute, &TOvEditBase::SelectAll_Update},
    };
    int row = 0;
    // With n at 4, for example, Undo gets image 4, Cut 5 and Select All 9.
    for (const Row& r : kRows)
        this->*r.field =
            MakeStandardAction(pActions, r.name, r.caption, r.captionName, kCaptionSource, n + row++,
                               Vcl::TNotifyEvent(this, r.execute), Vcl::TNotifyEvent(this, r.update));
}

void TOvEditBase::InitActionImages(Vcl::TImageList*& pImages)
{
    TOvStandardControlBase::InitActionImages(pImages);
    using namespace Private;
    // Same order as kRows, Undo first and Select All last, since the actions find their pictures
    // by position.
    AddActionBitmaps(
        this, pImages,
        {IDB_EDIT_UNDO, IDB_EDIT_CUT, IDB_EDIT_COPY, IDB_EDIT_PASTE, IDB_EDIT_DELETE, IDB_EDIT_SELECT_ALL});
}

void TOvEditBase::InitPopupMenuItems(Vcl::TPopupMenu*& pMenu)
{
    TOvStandardControlBase::InitPopupMenuItems(pMenu);
    if (!pMenu)
        pMenu = Vcl::Create<Vcl::TPopupMenu>(this);
    // A null entry makes a separator, giving eight items: Undo, a line, the four clipboard and
    // delete items, a line, Select All. An action member that is still null would also turn into a
    // line, so InitActions has to run first.
    for (Vcl::TAction* action :
         {m_pActUndo, static_cast<Vcl::TAction*>(nullptr), m_pActCut, m_pActCopy, m_pActPaste, m_pActDelete,
          static_cast<Vcl::TAction*>(nullptr), m_pActSelectAll}) {
        // Owned by the menu, so the items are freed with it.
        Vcl::TMenuItem* item = Vcl::Create<Vcl::TMenuItem>(pMenu);
        if (action)
            item->SetAction(action);
        else
            item->SetCaption("-");
        pMenu->Items()->Add(item);
    }
}

// ---- the actions' handlers ----

void TOvEditBase::Undo_Execute(Vcl::TObject*)
{
    Undo();
}

void TOvEditBase::Cut_Execute(Vcl::TObject*)
{
    // The call travels from the interface to the ClipboardServer helper and from there to the
    // native edit.
    GetInterfaceProperty_ClipboardServer()->CutToClipboard();
}

void TOvEditBase::Copy_Execute(Vcl::TObject*)
{
    GetInterfaceProperty_ClipboardServer()->CopyToClipboard();
}

void TOvEditBase::Paste_Execute(Vcl::TObject*)
{
    GetInterfaceProperty_ClipboardClient()->PasteFromClipboard();
}

void TOvEditBase::Delete_Execute(Vcl::TObject*)
{
    DeleteSelection_();
}

void TOvEditBase::SelectAll_Execute(Vcl::TObject*)
{
    // Tested here because SelectAll itself raises an assertion when there is no edit.
    if (!ControlIsEmpty())
        SelectAll();
}

void TOvEditBase::Undo_Update(Vcl::TObject*)
{
    // VCL runs the update handlers repeatedly while idle, so the enabled states are polled here
    // and need no notice when text, selection or clipboard change.
    m_pActUndo->SetEnabled(CanUndo());
}

void TOvEditBase::Cut_Update(Vcl::TObject*)
{
    m_pActCut->SetEnabled(GetInterfaceProperty_ClipboardServer()->CanCutToClipboard());
}

void TOvEditBase::Copy_Update(Vcl::TObject*)
{
    m_pActCopy->SetEnabled(GetInterfaceProperty_ClipboardServer()->CanCopyToClipboard());
}

void TOvEditBase::Paste_Update(Vcl::TObject*)
{
    m_pActPaste->SetEnabled(GetInterfaceProperty_ClipboardClient()->CanPasteFromClipboard());
}

void TOvEditBase::Delete_Update(Vcl::TObject*)
{
    m_pActDelete->SetEnabled(CanDeleteSelection_());
}

void TOvEditBase::SelectAll_Update(Vcl::TObject*)
{
    // Depends on the control having text, not on read-only: selecting is still useful for copying.
    m_pActSelectAll->SetEnabled(OvEditBase_Impl::AsInterface(m_pTextSelection.Get())->CanSelect());
}

// ---- messages ----

void TOvEditBase::Dispatch(Vcl::TMessage& Message)
{
    // WMGetDlgCode, WMCommand and CNChar pass the message on to the base themselves; the two
    // colour handlers answer it completely and do not.
    switch (Message.Msg) {
    case platform::WM_GETDLGCODE:
        WMGetDlgCode(Message);
        return;
    case platform::WM_COMMAND:
        WMCommand(Message);
        return;
    case platform::WM_CTLCOLOREDIT:
        WMCtlColorEdit(Message);
        return;
    case platform::WM_CTLCOLORSTATIC:
        WMCtlColorStatic(Message);
        return;
    case Vcl::CN_CHAR:
        CNChar(Message);
        return;
    default:
        TOvStandardControlBase::Dispatch(Message);
    }
}

void TOvEditBase::WMGetDlgCode(Vcl::TMessage& Message)
{
    TOvStandardControlBase::Dispatch(Message);
    // Added after the base has set its result, which would otherwise overwrite the flags. They
    // keep a dialog's keyboard navigation from taking the arrow keys and characters.
    Message.Result |= platform::DLGC_WANTARROWS | platform::DLGC_WANTCHARS;
}

void TOvEditBase::WMCommand(Vcl::TMessage& Message)
{
    // LParam carries the sending child's window, so notices from another child are not mistaken
    // for the edit's.
    if (m_pControl && m_pControl->HandleAllocated() &&
        reinterpret_cast<platform::HWND>(Message.LParam) == m_pControl->GetHandle()) {
        // EN_UPDATE arrives before the changed text is drawn, so the size is adjusted in time for
        // the drawing; EN_CHANGE comes after it and reports the change.
        if (Message.WParamHi() == platform::EN_UPDATE)
            m_pControl->AdjustSize();
        else if (Message.WParamHi() == platform::EN_CHANGE)
            m_pControl->DoChanged();
    }
    // The base sees the message whoever sent it.
    TOvStandardControlBase::Dispatch(Message);
}

void TOvEditBase::WMCtlColorEdit(Vcl::TMessage& Message)
{
    const auto dc = reinterpret_cast<platform::HDC>(Message.WParam);
    const Vcl::TColor color = GetControlColor();
    platform::SetBkColor(dc, RgbOf(color));
    // The brush gets the same colour as the text background set above, so the area behind the
    // letters and the rest of the field match.
    Brush()->SetColor(color);
    platform::SetTextColor(dc, RgbOf(Font()->Color()));
    Message.Result = reinterpret_cast<platform::LRESULT>(Brush()->Handle());
}

// Windows sends this message in place of WM_CTLCOLOREDIT for a read-only or disabled edit.
void TOvEditBase::WMCtlColorStatic(Vcl::TMessage& Message)
{
    const auto dc = reinterpret_cast<platform::HDC>(Message.WParam);
    const Vcl::TColor color = GetControlColor();
    platform::SetBkColor(dc, RgbOf(color));
    platform::SetTextColor(dc, RgbOf(Font()->Color()));
    // Made again when the colour changed since: a brush of the first colour would
    // paint the field's empty part in it while the text's background shows the new one.
    if (!m_StaticBrush.GetHandle() || RgbOf(color) != RgbOf(m_StaticBrushColor)) {
        m_StaticBrush.CreateSolidBrush(Paneler::Color(std::uint32_t(RgbOf(color))));
        m_StaticBrushColor = color;
    }
    // Windows paints with the handle after this method has returned, so the brush is kept in a
    // member and not in a local.
    Message.Result = reinterpret_cast<platform::LRESULT>(m_StaticBrush.GetHandle());
}

void TOvEditBase::CNChar(Vcl::TMessage& Message)
{
    // The base goes first; a nonzero result means that the key has been taken and KeyPress must
    // not see it.
    TOvStandardControlBase::Dispatch(Message);
    if (Message.Result != 0)
        return;
    Vcl::TWMKey key(Message);
    // KeyPress takes a narrow character: one beyond it (whose low byte may be 0, the
    // "taken" answer) goes to the edit as typed.
    if (key.CharCode() > 0xFF)
        return;
    // Kept for comparison, because DoKeyPress gets the key by reference and a handler may replace
    // the character.
    const std::uint16_t typed = key.CharCode();
    if (DoKeyPress(key)) {
        Message.Result = 1;
        return;
    }
    // If a handler turned 'a' (0x61) into 'A' (0x41), the edit is sent 0x41 directly and the
    // result 1 stops the original from being typed as well. An unchanged key leaves the result at
    // 0 and goes its normal way.
    if (key.CharCode() != typed && m_pControl && m_pControl->HandleAllocated()) {
        platform::SendMessageW(m_pControl->GetHandle(), platform::WM_CHAR, key.CharCode(), Message.LParam);
        Message.Result = 1;
    }
}

} // namespace orvBasePkg
