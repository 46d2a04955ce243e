#include "ovstandardcontrolbase.h"

#include "ovvclx_controlhelpers.h"

#include <Faulter_Errors.h>
#include <Paneler_Color.h>
#include <Paneler_Font.h>
#include <vosk_Updatable.h>

#include <platform/codepage.h>
#include <platform/vcl/vcl_colors.h>
#include <platform/vcl/vcl_forms.h>
#include <platform/winuser.h>

#include <cstdlib>

namespace orvBasePkg {

namespace {

constexpr const char* kRequired = "!m_pControl.IsEmpty()";

Paneler::Color ToNative(Vcl::TColor color)
{
    return Paneler::Color(std::uint32_t(Vcl::ColorToRGB(color)));
}

// The button of a mouse event: middle before right; ssLeft is never removed.
Vcl::TMouseButton ButtonOf(Vcl::TShiftState& shift)
{
    Vcl::TMouseButton button = Vcl::mbLeft;
    if (shift.Contains(Vcl::ssMiddle)) {
        button = Vcl::mbMiddle;
        shift.Exclude(Vcl::ssMiddle);
    }
    if (shift.Contains(Vcl::ssRight)) {
        button = Vcl::mbRight;
        shift.Exclude(Vcl::ssRight);
    }
    return button;
}

} // namespace

Vcl::TClass TOvStandardControlBase::ClassInfo()
{
    static constexpr Vcl::TClassInfo kClass = {"TOvStandardControlBase", &TOvControlBase::ClassInfo};
    return &kClass;
}

Vcl::TClass TOvStandardControlBase::ClassType() const
{
    return ClassInfo();
}

TOvStandardControlBase::TOvStandardControlBase(Vcl::TComponent* Owner) : TOvControlBase(Owner) {}

TOvStandardControlBase::~TOvStandardControlBase()
{
    m_pControl.Reset();
}

Knobwork::Control& TOvStandardControlBase::Required_(int line) const
{
    if (!m_pControl)
        Faulter::ThrowAssertException(kRequired, "ovstandardcontrolbase", line);
    return *m_pControl.Get();
}

// ---- the inner control ----

bool TOvStandardControlBase::ControlIsEmpty() const
{
    return !m_pControl;
}

void TOvStandardControlBase::ClearSelection()
{
    if (m_pControl)
        m_pControl->ClearSelection();
}

Vcl::TColor TOvStandardControlBase::GetControlColor() const
{
    return Vcl::TColor(Required_(__LINE__).GetColor().ToRGB());
}

platform::HWND TOvStandardControlBase::GetControlWindowHandle() const
{
    return m_pControl ? m_pControl->GetHandle() : nullptr;
}

bool TOvStandardControlBase::IsControlHandleAllocated() const
{
    return m_pControl && m_pControl->HandleAllocated();
}

bool TOvStandardControlBase::GetCurrentWord(Vcl::WideString& word) const
{
    Knobwork::Control& control = Required_(__LINE__);
    word = Vcl::WideString();
    control.GetCurrentWord(word);
    return !word.IsEmpty();
}

Vcl::WideString TOvStandardControlBase::GetText() const
{
    return Required_(__LINE__).GetText();
}

Vcl::WideString TOvStandardControlBase::GetPlainText() const
{
    return Required_(__LINE__).GetText();
}

void TOvStandardControlBase::SetText(const Vcl::WideString& text)
{
    Required_(__LINE__).SetText(text);
}

void TOvStandardControlBase::SetColorToControl(Vcl::TColor color)
{
    Required_(__LINE__)._SetColor(ToNative(color));
}

void TOvStandardControlBase::SetFontToControl()
{
    Knobwork::Control& control = Required_(__LINE__);
    Vcl::TFont* font = Font();
    const Vcl::TFontStyles style = font->Style();
    const Paneler::LogFont logFont(Vcl::WideString(platform::FromUtf8(font->Name().c_str()).c_str()),
                                   std::abs(font->Size()), style.Contains(Vcl::fsBold),
                                   style.Contains(Vcl::fsItalic), style.Contains(Vcl::fsUnderline),
                                   style.Contains(Vcl::fsStrikeOut));
    control.SetLogFont(logFont);
}

void TOvStandardControlBase::SetTextColorToControl()
{
    Knobwork::Control& control = Required_(__LINE__);
    if (!Enabled() || _GetReadOnly())
        control._SetTextColor(Paneler::ColorConstants::Black);
    else
        control._SetTextColor(ToNative(Font()->Color()));
}

bool TOvStandardControlBase::GetShowBorderFromControl() const
{
    return Required_(__LINE__).GetShowBorder();
}

ShowScrollBarEnum TOvStandardControlBase::GetShowHorzScrollBarFromControl() const
{
    return Required_(__LINE__).GetShowHorzScrollBar();
}

ShowScrollBarEnum TOvStandardControlBase::GetShowVertScrollBarFromControl() const
{
    return Required_(__LINE__).GetShowVertScrollBar();
}

void TOvStandardControlBase::SetShowBorderToControl(bool value)
{
    Required_(__LINE__).SetShowBorder(value);
}

void TOvStandardControlBase::SetShowHorzScrollBarToControl(ShowScrollBarEnum value)
{
    Required_(__LINE__).SetShowHorzScrollBar(value);
}

void TOvStandardControlBase::SetShowVertScrollBarToControl(ShowScrollBarEnum value)
{
    Required_(__LINE__).SetShowVertScrollBar(value);
}

bool TOvStandardControlBase::CanFocusInternalControl() const
{
    return !FocusingByMouse && TOvControlBase::CanFocusInternalControl();
}

void TOvStandardControlBase::InitControlProperties()
{
    // The design state first: the native control paints and hit-tests by it from the
    // first property on.
    if (m_pControl && ComponentState().Contains(Vcl::csDesigning)) {
        Holdwell::CoPtr<Knobwork::IDesigningState> designing(m_pControl);
        if (designing)
            designing->SetDesigning(true);
    }
    TOvControlBase::InitControlProperties();
}

void TOvStandardControlBase::BindControlEventHandlers()
{
    if (!m_pControl)
        return;
    Knobwork::Control& c = *m_pControl.Get();
    using Self = TOvStandardControlBase;
    c.OnAdjustSize = Knobwork::Bind(this, &Self::Control_AdjustSize);
    c.OnBeforeMouseDown = Knobwork::Bind(this, &Self::Control_BeforeMouseDown);
    c.OnCanResize = Knobwork::Bind(this, &Self::Control_CanResize);
    c.OnChange = Knobwork::Bind(this, &Self::Control_Change);
    c.OnClick = Knobwork::Bind(this, &Self::Control_Click);
    c.OnContextMenu = Knobwork::Bind(this, &Self::Control_ContextMenu);
    c.OnDblClick = Knobwork::Bind(this, &Self::Control_DblClick);
    c.OnGetAutoSize = Knobwork::Bind(this, &Self::Control_GetAutoSize);
    c.OnKeyDown = Knobwork::Bind(this, &Self::Control_KeyDown);
    c.OnKeyUp = Knobwork::Bind(this, &Self::Control_KeyUp);
    c.OnKillFocus = Knobwork::Bind(this, &Self::Control_KillFocus);
    c.OnMouseDown = Knobwork::Bind(this, &Self::Control_MouseDown);
    c.OnMouseLeave = Knobwork::Bind(this, &Self::Control_MouseLeave);
    c.OnMouseMove = Knobwork::Bind(this, &Self::Control_MouseMove);
    c.OnMouseUp = Knobwork::Bind(this, &Self::Control_MouseUp);
    c.OnRestoreControlState = Knobwork::Bind(this, &Self::Control_RestoreControlState);
    c.OnRightClick = Knobwork::Bind(this, &Self::Control_RightClick);
    c.OnRightDblClick = Knobwork::Bind(this, &Self::Control_RightDblClick);
    c.OnSetFocus = Knobwork::Bind(this, &Self::Control_SetFocus);
}

void TOvStandardControlBase::ResizeContentToControl()
{
    if (!m_pControl)
        return;
    m_pControl->SetBounds(ClientRect());
}

void TOvStandardControlBase::RestoreControlState()
{
    ApplyColorToControl();
    SetFontToControl();
    SetTextColorToControl();
}

// ---- the window ----

void TOvStandardControlBase::CreateWnd()
{
    TOvControlBase::CreateWnd();
    if (!m_pControl)
        return;
    m_pControl->CreateWnd(Handle());
    ResizeContentToControl();
    m_pControl->UpdateScrollBars();
}

void TOvStandardControlBase::DestroyWnd()
{
    if (m_pControl)
        m_pControl->DestroyWnd();
    TOvControlBase::DestroyWnd();
}

void TOvStandardControlBase::Resize()
{
    TOvControlBase::Resize();
    if (m_pControl && HandleAllocated())
        ResizeContentToControl();
}

bool TOvStandardControlBase::CanResize(int& newWidth, int& newHeight)
{
    if (!TOvControlBase::CanResize(newWidth, newHeight))
        return false;
    return !m_pControl || m_pControl->CanResize(newWidth, newHeight);
}

// ---- focus ----

bool TOvStandardControlBase::Focused()
{
    return TOvControlBase::Focused() || (m_pControl && m_pControl->IsFocused());
}

void TOvStandardControlBase::Dispatch(Vcl::TMessage& Message)
{
    if (Message.Msg == platform::WM_SETFOCUS)
        WMSetFocus(Message);
    else if (AnswersMessage(Message.Msg))
        TOvControlBase::Dispatch(Message);
    else
        Vcl::TWinControl::Dispatch(Message);
}

void TOvStandardControlBase::WMSetFocus(Vcl::TMessage& Message)
{
    TOvControlBase::Dispatch(Message);
    if (m_pControl && m_pControl->CanFocus() && Message.WParam == 0)
        m_pControl->SetFocus();
}

// ---- the native events ----

void TOvStandardControlBase::Control_AdjustSize(Knobwork::Control*)
{
    AdjustSize();
}

void TOvStandardControlBase::Control_BeforeMouseDown(Knobwork::Control*)
{
    if (!m_pControl || !m_pControl->CanFocus())
        return;
    struct Clear
    {
        bool& flag;
        ~Clear() { flag = false; }
    } clear{FocusingByMouse};
    FocusingByMouse = true;
    if (Vcl::TCustomForm* form = Vcl::GetParentForm(this))
        form->SetFocusedControl(this);
}

void TOvStandardControlBase::Control_CanResize(Knobwork::Control*, int& width, int& height, bool& allow)
{
    allow = DoCanResize2(width, height);
}

void TOvStandardControlBase::Control_Change(Knobwork::Control*)
{
    const Holdwell::CoPtr<vosk::IUpdatable> updatable(GetUnknown());
    if (updatable && updatable->IsUpdating())
        return;
    // As the base's DoChanged, and never a derived override: that one answers the
    // brackets' changes, not each native edit.
    TOvWinControl::DoChanged();
}

void TOvStandardControlBase::Control_Click(Knobwork::Control*)
{
    Click();
}

void TOvStandardControlBase::Control_ContextMenu(Knobwork::Control*, platform::WPARAM& wParam,
                                                 platform::LPARAM& lParam)
{
    int x = std::int16_t(platform::LOWORD(std::uintptr_t(lParam)));
    int y = std::int16_t(platform::HIWORD(std::uintptr_t(lParam)));
    if (x == -1 && y == -1 && m_pControl && m_pControl->HandleAllocated()) {
        platform::POINT origin{0, 0};
        platform::ClientToScreen(m_pControl->GetHandle(), &origin);
        x = origin.x;
        y = origin.y;
    }
    wParam = DoPopup(x, y) ? 1 : 0;
}

void TOvStandardControlBase::Control_DblClick(Knobwork::Control*)
{
    DblClick();
}

void TOvStandardControlBase::Control_GetAutoSize(Knobwork::Control*, bool& autoSize)
{
    autoSize = _GetAutoSize();
}

void TOvStandardControlBase::Control_KeyDown(Knobwork::Control*, unsigned& key, Knobwork::SpecialKeys keys)
{
    std::uint16_t vk = std::uint16_t(key & 0xFFFF);
    KeyDown(vk, SpecialKeyToShiftState(keys));
    key = vk;
}

void TOvStandardControlBase::Control_KeyUp(Knobwork::Control*, unsigned& key, Knobwork::SpecialKeys keys)
{
    std::uint16_t vk = std::uint16_t(key & 0xFFFF);
    KeyUp(vk, SpecialKeyToShiftState(keys));
    key = vk;
}

void TOvStandardControlBase::Control_KillFocus(Knobwork::Control*, platform::HWND)
{
    FocusAllowed = true;
    platform::PostMessageW(Handle(), WM_OVONEXIT, 0, 0);
}

void TOvStandardControlBase::Control_MouseDown(Knobwork::Control*, Knobwork::SpecialKeys keys, int x, int y)
{
    Vcl::TShiftState shift = SpecialKeyToShiftState(keys);
    const Vcl::TMouseButton button = ButtonOf(shift);
    MouseDown(button, shift, x, y);
}

void TOvStandardControlBase::Control_MouseLeave(Knobwork::Control*)
{
    if (OnMouseLeave)
        OnMouseLeave(this);
}

void TOvStandardControlBase::Control_MouseMove(Knobwork::Control*, Knobwork::SpecialKeys keys, int x, int y)
{
    MouseMove(SpecialKeyToShiftState(keys), x, y);
}

void TOvStandardControlBase::Control_MouseUp(Knobwork::Control*, Knobwork::SpecialKeys keys, int x, int y)
{
    Vcl::TShiftState shift = SpecialKeyToShiftState(keys);
    const Vcl::TMouseButton button = ButtonOf(shift);
    MouseUp(button, shift, x, y);
}

void TOvStandardControlBase::Control_RestoreControlState(Knobwork::Control*)
{
    RestoreControlState();
}

void TOvStandardControlBase::Control_RightClick(Knobwork::Control*)
{
    if (OnRightClick)
        OnRightClick(this);
}

void TOvStandardControlBase::Control_RightDblClick(Knobwork::Control*)
{
    if (OnRightDblClick)
        OnRightDblClick(this);
}

void TOvStandardControlBase::Control_SetFocus(Knobwork::Control*, platform::HWND)
{
    platform::PostMessageW(Handle(), WM_OVONENTER, 0, 0);
}

} // namespace orvBasePkg
