#include "ovcontrolbase.h"

#include <Faulter_Errors.h>

#include <platform/vcl/vcl_forms.h>
#include <platform/vcl/vcl_messages.h>
#include <platform/winuser.h>

namespace orvBasePkg {

namespace {

constexpr platform::WPARAM kCloseBits = 0xF060; // SC_CLOSE and the commands holding its bits

void Check(bool condition, const char* text, int line)
{
    if (!condition)
        Faulter::ThrowAssertException(text, "ovcontrolbase", line);
}

constexpr const char* kShowScrollBarIdentifiers[] = {"ssbNever", "ssbAlways", "ssbAuto"};

const Vcl::TPropInfo kProperties[] = {ControlBaseProps::OnEnter, ControlBaseProps::OnExit};

} // namespace

const Vcl::TTypeInfo kShowScrollBarEnumTypeInfo =
    Vcl::EnumType("ShowScrollBarEnum", kShowScrollBarIdentifiers);

Vcl::TClass TOvControlBase::ClassInfo()
{
    static const Vcl::TClassInfo kClass = {"TOvControlBase", &TOvWinControl::ClassInfo, nullptr, nullptr, {},
                                           kProperties};
    return &kClass;
}

Vcl::TClass TOvControlBase::ClassType() const
{
    return ClassInfo();
}

TOvControlBase::TOvControlBase(Vcl::TComponent* Owner) : TOvWinControl(Owner) {}

TOvControlBase::~TOvControlBase() = default;

void TOvControlBase::AfterConstruction()
{
    TOvWinControl::AfterConstruction();
    CreateControl();
    InitControlProperties();
    BindControlEventHandlers();
}

// ---- messages to the inner window ----

platform::LRESULT TOvControlBase::PostMessage(UINT msg, platform::WPARAM wParam,
                                              platform::LPARAM lParam) const
{
    Check(IsControlHandleAllocated(), "IsControlHandleAllocated()", __LINE__);
    return platform::PostMessageW(GetControlWindowHandle(), msg, wParam, lParam);
}

platform::LRESULT TOvControlBase::SendMessage(UINT msg, platform::WPARAM wParam,
                                              platform::LPARAM lParam) const
{
    Check(IsControlHandleAllocated(), "IsControlHandleAllocated()", __LINE__);
    return platform::SendMessageW(GetControlWindowHandle(), msg, wParam, lParam);
}

// ---- focus ----

bool TOvControlBase::Focused()
{
    if (Vcl::TWinControl::Focused())
        return true;
    const platform::HWND inner = GetControlWindowHandle();
    return inner && platform::GetFocus() == inner;
}

bool TOvControlBase::CanFocus()
{
    return TOvWinControl::CanFocus() && FocusAllowed;
}

bool TOvControlBase::CanFocusInternalControl() const
{
    const platform::HWND inner = GetControlWindowHandle();
    return inner && platform::GetFocus() != inner;
}

void TOvControlBase::DoEnter()
{
    TOvWinControl::DoEnter();
    FocusAllowed = false;
    if (!CanFocusInternalControl())
        return;
    if (Vcl::TCustomForm* form = Vcl::GetParentForm(this))
        platform::PostMessageW(form->Handle(), platform::WM_NEXTDLGCTL,
                               reinterpret_cast<platform::WPARAM>(GetControlWindowHandle()), 1);
}

bool TOvControlBase::CanAutoSize(int&, int&)
{
    return true;
}

bool TOvControlBase::CanResize(int& newWidth, int& newHeight)
{
    return TOvWinControl::CanResize(newWidth, newHeight);
}

// ---- the inner control ----

Vcl::TColor TOvControlBase::CurrentControlColor_() const
{
    if (!Enabled())
        return Vcl::clBtnFace;
    return _GetReadOnly() ? ReadOnlyControlColor : Color();
}

void TOvControlBase::ApplyColorToControl()
{
    Check(!ControlIsEmpty(), "!ControlIsEmpty()", __LINE__);
    SetColorToControl(CurrentControlColor_());
}

void TOvControlBase::Clear()
{
    SetText(Vcl::WideString());
}

void TOvControlBase::_SetReadOnly(bool value)
{
    if (Enabled())
        SetColorToControl(value ? ReadOnlyControlColor : Color());
}

bool TOvControlBase::DoCanResize2(int& NewWidth, int& NewHeight)
{
    bool answer = true;
    if (OnCanResize2)
        OnCanResize2(this, NewWidth, NewHeight, answer);
    return answer;
}

bool TOvControlBase::GetDefaultShowBorder() const
{
    return true;
}

ShowScrollBarEnum TOvControlBase::GetDefaultShowHorzScrollBar() const
{
    return Knobwork::ssbNever;
}

ShowScrollBarEnum TOvControlBase::GetDefaultShowVertScrollBar() const
{
    return Knobwork::ssbNever;
}

void TOvControlBase::InitControlProperties()
{
    // A control that made no inner control is left as it is (it is still usable as a
    // frame); the setters below would each stop on the missing control.
    if (ControlIsEmpty())
        return;
    ApplyColorToControl();
    SetFontToControl();
    SetTextColorToControl();
    _SetShowBorder(GetDefaultShowBorder());
    _SetShowHorzScrollBar(GetDefaultShowHorzScrollBar());
    _SetShowVertScrollBar(GetDefaultShowVertScrollBar());
}

void TOvControlBase::_SetShowBorder(bool value)
{
    Check(!ControlIsEmpty(), "!ControlIsEmpty()", __LINE__);
    if (value == _GetShowBorder())
        return;
    SetShowBorderToControl(value);
    AdjustSize();
}

void TOvControlBase::_SetShowHorzScrollBar(ShowScrollBarEnum value)
{
    Check(!ControlIsEmpty(), "!ControlIsEmpty()", __LINE__);
    SetShowHorzScrollBarToControl(value);
}

void TOvControlBase::_SetShowVertScrollBar(ShowScrollBarEnum value)
{
    Check(!ControlIsEmpty(), "!ControlIsEmpty()", __LINE__);
    SetShowVertScrollBarToControl(value);
}

void TOvControlBase::_SetReadOnlyControlColor(Vcl::TColor value)
{
    if (value == ReadOnlyControlColor)
        return;
    ReadOnlyControlColor = value;
    ApplyColorToControl();
}

// ---- messages ----

void TOvControlBase::Dispatch(Vcl::TMessage& Message)
{
    if (!AnswersMessage(Message.Msg)) {
        Vcl::TWinControl::Dispatch(Message);
        return;
    }
    switch (Message.Msg) {
    case platform::WM_ERASEBKGND:
        WMEraseBkgnd(Message);
        return;
    case platform::WM_GETFONT:
        WMGetFont(Message);
        return;
    case platform::WM_GETDLGCODE:
        WMGetDlgCode(Message);
        return;
    case platform::WM_SYSCOMMAND:
        WMSysCommand(Message);
        return;
    case WM_OVONENTER:
        WMOvOnEnter(Message);
        return;
    case WM_OVONEXIT:
        WMOvOnExit(Message);
        return;
    case Vcl::CM_ENABLEDCHANGED:
        CMEnabledChanged(Message);
        return;
    case Vcl::CM_COLORCHANGED:
        CMColorChanged(Message);
        return;
    case Vcl::CM_FONTCHANGED:
        CMFontChanged(Message);
        return;
    default:
        TOvWinControl::Dispatch(Message);
    }
}

void TOvControlBase::WMEraseBkgnd(Vcl::TMessage& Message)
{
    Message.Result = 1; // the inner control covers the whole client area
}

void TOvControlBase::WMGetFont(Vcl::TMessage& Message)
{
    Message.Result = reinterpret_cast<platform::LRESULT>(Font()->Handle());
}

void TOvControlBase::WMGetDlgCode(Vcl::TMessage& Message)
{
    TOvWinControl::Dispatch(Message);
    Message.Result |= platform::DLGC_WANTARROWS;
    if (WantTabs)
        Message.Result |= platform::DLGC_WANTTAB;
}

void TOvControlBase::WMSysCommand(Vcl::TMessage& Message)
{
    if ((Message.WParam & kCloseBits) == kCloseBits) {
        if (Vcl::TCustomForm* form = Vcl::GetParentForm(this)) {
            platform::PostMessageW(form->Handle(), platform::WM_SYSCOMMAND, Message.WParam, Message.LParam);
            Message.Result = 0;
            return;
        }
    }
    TOvWinControl::Dispatch(Message);
}

void TOvControlBase::WMOvOnEnter(Vcl::TMessage&)
{
    if (Visible() && OnEnter)
        OnEnter(this);
}

void TOvControlBase::WMOvOnExit(Vcl::TMessage&)
{
    const platform::HWND focus = platform::GetFocus();
    const platform::HWND own = Handle();
    if (focus && focus != own && !ContainsWindow(focus)) {
        for (platform::HWND w = focus; w; w = platform::GetParent(w))
            if (platform::SendMessageW(w, WM_ANOTHERCONTROLLOSTFOCUS, reinterpret_cast<platform::WPARAM>(own),
                                       0) == 1)
                break;
    }
    if (OnExit)
        OnExit(this);
}

void TOvControlBase::CMEnabledChanged(Vcl::TMessage& Message)
{
    TOvWinControl::Dispatch(Message);
    if (!ControlIsEmpty())
        SetColorToControl(CurrentControlColor_());
    Invalidate();
}

void TOvControlBase::CMColorChanged(Vcl::TMessage& Message)
{
    TOvWinControl::Dispatch(Message);
    if (!ControlIsEmpty())
        ApplyColorToControl();
}

void TOvControlBase::CMFontChanged(Vcl::TMessage& Message)
{
    TOvWinControl::Dispatch(Message);
    if (ControlIsEmpty())
        return;
    SetFontToControl();
    SetTextColorToControl();
    AdjustSize();
}

} // namespace orvBasePkg
