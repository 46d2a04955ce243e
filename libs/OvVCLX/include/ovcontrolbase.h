// TOvControlBase: the base of the controls that host one inner control in their own
// window. The class library control is the frame; the inner control shows and edits
// the content. This class keeps the inner control in step with the frame (colour,
// read-only colour, font, text colour, border, scroll bars, text), turns the inner
// control's focus changes into its own OnEnter and OnExit, hands the keyboard focus on
// to the inner control and answers a few window messages for it.
//
// How the inner control is made and reached is left to derived classes through the
// abstract operations; TOvStandardControlBase implements them over a native control.
//
// Focus notices: a derived class posts WM_OVONENTER / WM_OVONEXIT (both parameters 0)
// to the control's own window when the inner control gets or loses the focus, so
// OnEnter and OnExit fire from the message loop after the change, never inside it.
// WM_ANOTHERCONTROLLOSTFOCUS is sent on exit (WParam the control's own window) to the
// window that got the focus and up its parents until one answers 1.
//
// Constructors call no virtual member: the inner control is made in AfterConstruction,
// which runs once the most derived constructor is done.
//
// Main thread only.
#pragma once

#include "ovwincontrol.h"

#include <knobwork_control.h>

#include <platform/vcl/vcl_classinfo.h>
#include <platform/vcl/vcl_messages.h>
#include <platform/vcl/vcl_sysutils.h>

namespace orvBasePkg {

using Knobwork::ShowScrollBarEnum;

inline constexpr UINT WM_OVONENTER = 10025;
inline constexpr UINT WM_OVONEXIT = 10026;
inline constexpr UINT WM_ANOTHERCONTROLLOSTFOCUS = 10027;

// The read-only background a control starts with (silver).
inline constexpr Vcl::TColor kDefaultReadOnlyControlColor = Vcl::TColor(0xC0C0C0);

class TOvControlBase : public TOvWinControl
{
public:
    explicit TOvControlBase(Vcl::TComponent* Owner);
    ~TOvControlBase() override;

    static Vcl::TClass ClassInfo();
    Vcl::TClass ClassType() const override;

    void AfterConstruction() override;
    void Dispatch(Vcl::TMessage& Message) override;
    // The messages Dispatch answers itself or through TOvWinControl's; every other one
    // goes straight to the class library's dispatch, so that the common case costs one
    // test and not a call per level.
    static constexpr bool AnswersMessage(UINT msg) noexcept
    {
        switch (msg) {
        case platform::WM_ERASEBKGND:
        case platform::WM_GETFONT:
        case platform::WM_GETDLGCODE:
        case platform::WM_SYSCOMMAND:
        case WM_OVONENTER:
        case WM_OVONEXIT:
        case Vcl::CM_ENABLEDCHANGED:
        case Vcl::CM_COLORCHANGED:
        case Vcl::CM_FONTCHANGED:
            return true;
        default:
            return TOvWinControl::AnswersMessage(msg);
        }
    }

    // Post or send to the inner control's window (it must exist).
    platform::LRESULT PostMessage(UINT msg, platform::WPARAM wParam, platform::LPARAM lParam) const;
    platform::LRESULT SendMessage(UINT msg, platform::WPARAM wParam, platform::LPARAM lParam) const;

    // The class library's answer, or the inner control's window has the focus.
    virtual bool Focused();
    // The class library's answer and FocusAllowed.
    bool CanFocus() override;

    // ---- the inner control, in this order ----
    virtual void ApplyColorToControl();
    virtual void Clear();
    virtual void ClearSelection() = 0;
    virtual Vcl::TColor GetControlColor() const = 0;
    // 0 when there is no inner control or it has no window.
    virtual platform::HWND GetControlWindowHandle() const = 0;
    // Whether a word was found at the caret; the word.
    virtual bool GetCurrentWord(Vcl::WideString& word) const = 0;
    virtual Vcl::WideString GetPlainText() const = 0;
    virtual Vcl::WideString GetText() const = 0;
    virtual bool IsControlHandleAllocated() const = 0;
    virtual bool ControlIsEmpty() const = 0;
    virtual void SetColorToControl(Vcl::TColor color) = 0;
    virtual void SetText(const Vcl::WideString& text) = 0;
    // Stores nothing: the background follows the value while enabled. Controls that
    // keep a read-only state override it and call this one.
    virtual void _SetReadOnly(bool value);
    virtual void BindControlEventHandlers() = 0;
    virtual bool CanFocusInternalControl() const;
    virtual void CreateControl() = 0;
    virtual bool DoCanResize2(int& NewWidth, int& NewHeight);
    virtual bool GetDefaultShowBorder() const;
    virtual ShowScrollBarEnum GetDefaultShowHorzScrollBar() const;
    virtual ShowScrollBarEnum GetDefaultShowVertScrollBar() const;
    virtual bool GetShowBorderFromControl() const = 0;
    virtual ShowScrollBarEnum GetShowHorzScrollBarFromControl() const = 0;
    virtual ShowScrollBarEnum GetShowVertScrollBarFromControl() const = 0;
    virtual void InitControlProperties();
    virtual void SetFontToControl() = 0;
    virtual void SetShowBorderToControl(bool value) = 0;
    virtual void SetShowHorzScrollBarToControl(ShowScrollBarEnum value) = 0;
    virtual void SetShowVertScrollBarToControl(ShowScrollBarEnum value) = 0;
    virtual void SetTextColorToControl() = 0;

    // ---- property accessors (the properties are in ControlBaseProps) ----
    Vcl::WideString _GetText() const { return GetText(); }
    void _SetText(const Vcl::WideString& text) { SetText(text); }
    bool _GetShowBorder() const { return GetShowBorderFromControl(); }
    void _SetShowBorder(bool value);
    ShowScrollBarEnum _GetShowHorzScrollBar() const { return GetShowHorzScrollBarFromControl(); }
    void _SetShowHorzScrollBar(ShowScrollBarEnum value);
    ShowScrollBarEnum _GetShowVertScrollBar() const { return GetShowVertScrollBarFromControl(); }
    void _SetShowVertScrollBar(ShowScrollBarEnum value);
    Vcl::TColor _GetReadOnlyControlColor() const noexcept { return ReadOnlyControlColor; }
    void _SetReadOnlyControlColor(Vcl::TColor value);
    bool _IsReadOnlyControlColorStored() const
    {
        return ReadOnlyControlColor != kDefaultReadOnlyControlColor;
    }

    bool FocusAllowed = true;
    Vcl::TNotifyEvent OnMouseLeave;
    Vcl::TNotifyEvent OnRightClick;
    Vcl::TNotifyEvent OnRightDblClick;
    // The control also claims the Tab key; hosts write their own setting into it.
    bool WantTabs = false;
    Vcl::TCanResizeEvent OnCanResize2;
    // The inner control got / lost the focus; these, not the class library's fields of
    // the same names, are what the class records publish.
    Vcl::TNotifyEvent OnEnter;
    Vcl::TNotifyEvent OnExit;
    Vcl::TColor ReadOnlyControlColor = kDefaultReadOnlyControlColor;

protected:
    bool CanAutoSize(int& newWidth, int& newHeight) override;
    bool CanResize(int& newWidth, int& newHeight) override;
    void DoEnter() override;

    void WMEraseBkgnd(Vcl::TMessage& Message);
    void WMGetFont(Vcl::TMessage& Message);
    void WMGetDlgCode(Vcl::TMessage& Message);
    void WMSysCommand(Vcl::TMessage& Message);
    void WMOvOnEnter(Vcl::TMessage& Message);
    void WMOvOnExit(Vcl::TMessage& Message);
    void CMEnabledChanged(Vcl::TMessage& Message);
    void CMColorChanged(Vcl::TMessage& Message);
    void CMFontChanged(Vcl::TMessage& Message);

private:
    // The background the inner control shows now: clBtnFace when disabled, else the
    // read-only or the normal colour.
    Vcl::TColor CurrentControlColor_() const;
};

extern const Vcl::TTypeInfo kShowScrollBarEnumTypeInfo;

// The properties TOvControlBase declares; its descendants list the ones they publish
// in their class records.
namespace ControlBaseProps {
using Vcl::Read;
using Vcl::Write;
inline constexpr Vcl::TPropInfo Text{"Text", &Vcl::kWideStringTypeInfo, Read<&TOvControlBase::_GetText>,
                                     Write<&TOvControlBase::_SetText>};
inline constexpr Vcl::TPropInfo ShowBorder{"ShowBorder", &Vcl::kBooleanTypeInfo,
                                           Read<&TOvControlBase::_GetShowBorder>,
                                           Write<&TOvControlBase::_SetShowBorder>};
inline constexpr Vcl::TPropInfo ShowHorzScrollBar{"ShowHorzScrollBar", &kShowScrollBarEnumTypeInfo,
                                                  Read<&TOvControlBase::_GetShowHorzScrollBar>,
                                                  Write<&TOvControlBase::_SetShowHorzScrollBar>};
inline constexpr Vcl::TPropInfo ShowVertScrollBar{"ShowVertScrollBar", &kShowScrollBarEnumTypeInfo,
                                                  Read<&TOvControlBase::_GetShowVertScrollBar>,
                                                  Write<&TOvControlBase::_SetShowVertScrollBar>};
inline constexpr Vcl::TPropInfo ReadOnly{"ReadOnly", &Vcl::kBooleanTypeInfo,
                                         Read<&TOvWinControl::_GetReadOnly>,
                                         Write<&TOvControlBase::_SetReadOnly>};
inline constexpr Vcl::TPropInfo ReadOnlyControlColor{
    "ReadOnlyControlColor",
    &Vcl::kTColorTypeInfo,
    Read<&TOvControlBase::_GetReadOnlyControlColor>,
    Write<&TOvControlBase::_SetReadOnlyControlColor>,
    Vcl::NoDefault,
    Vcl::StoredBy<&TOvControlBase::_IsReadOnlyControlColorStored>};
inline constexpr Vcl::TPropInfo OnMouseLeave{"OnMouseLeave", &Vcl::kTNotifyEventTypeInfo,
                                             Read<&TOvControlBase::OnMouseLeave>,
                                             Write<&TOvControlBase::OnMouseLeave>};
inline constexpr Vcl::TPropInfo OnRightClick{"OnRightClick", &Vcl::kTNotifyEventTypeInfo,
                                             Read<&TOvControlBase::OnRightClick>,
                                             Write<&TOvControlBase::OnRightClick>};
inline constexpr Vcl::TPropInfo OnRightDblClick{"OnRightDblClick", &Vcl::kTNotifyEventTypeInfo,
                                                Read<&TOvControlBase::OnRightDblClick>,
                                                Write<&TOvControlBase::OnRightDblClick>};
inline constexpr Vcl::TPropInfo OnCanResize2{"OnCanResize2", &Vcl::kTCanResizeEventTypeInfo,
                                             Read<&TOvControlBase::OnCanResize2>,
                                             Write<&TOvControlBase::OnCanResize2>};
inline constexpr Vcl::TPropInfo OnEnter{"OnEnter", &Vcl::kTNotifyEventTypeInfo,
                                        Read<&TOvControlBase::OnEnter>, Write<&TOvControlBase::OnEnter>};
inline constexpr Vcl::TPropInfo OnExit{"OnExit", &Vcl::kTNotifyEventTypeInfo, Read<&TOvControlBase::OnExit>,
                                       Write<&TOvControlBase::OnExit>};
} // namespace ControlBaseProps

} // namespace orvBasePkg
