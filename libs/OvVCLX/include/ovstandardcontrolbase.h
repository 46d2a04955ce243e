// TOvStandardControlBase: TOvControlBase's inner control as a native control of
// Knobwork. The native control lives in the control's window, sized to its client
// area, takes its colours, font, border and scroll-bar settings, and reports its events
// back, where they become the class library's events (OnClick, OnKeyDown,
// OnMouseDown ...), the control's own events and the change notification.
//
// A concrete control makes its native control in CreateControl (and stores it in
// m_pControl). The native control keeps its whole state, so the control's window may
// come and go: the native window is made inside every new window of the control and
// destroyed before it.
//
// Native events arrive from the native window procedure while it handles the message;
// the focus notices are posted to the control's own window.
//
// Main thread only.
#pragma once

#include "ovcontrolbase.h"

#include <Holdwell_CoPtr.h>
#include <knobwork_control.h>

namespace orvBasePkg {

class TOvStandardControlBase : public TOvControlBase
{
public:
    explicit TOvStandardControlBase(Vcl::TComponent* Owner);
    ~TOvStandardControlBase() override;

    static Vcl::TClass ClassInfo();
    Vcl::TClass ClassType() const override;

    void Dispatch(Vcl::TMessage& Message) override;
    bool Focused() override;

    Knobwork::Control* NativeControl() const noexcept { return m_pControl.Get(); }

    // ---- the inner control ----
    bool ControlIsEmpty() const override;
    void ClearSelection() override;
    Vcl::TColor GetControlColor() const override;
    platform::HWND GetControlWindowHandle() const override;
    bool IsControlHandleAllocated() const override;
    // True when the native control found a non-empty word at the caret.
    bool GetCurrentWord(Vcl::WideString& word) const override;
    Vcl::WideString GetText() const override;
    Vcl::WideString GetPlainText() const override;
    void SetText(const Vcl::WideString& text) override;
    void SetColorToControl(Vcl::TColor color) override;
    void SetFontToControl() override;
    // Black while disabled or read-only, else the font's colour.
    void SetTextColorToControl() override;
    bool GetShowBorderFromControl() const override;
    ShowScrollBarEnum GetShowHorzScrollBarFromControl() const override;
    ShowScrollBarEnum GetShowVertScrollBarFromControl() const override;
    void SetShowBorderToControl(bool value) override;
    void SetShowHorzScrollBarToControl(ShowScrollBarEnum value) override;
    void SetShowVertScrollBarToControl(ShowScrollBarEnum value) override;
    bool CanFocusInternalControl() const override;
    void BindControlEventHandlers() override;
    void InitControlProperties() override;

    // The native control takes the control's client rectangle.
    virtual void ResizeContentToControl();
    virtual void RestoreControlState();

protected:
    void CreateWnd() override;
    void DestroyWnd() override;
    void Resize() override;
    bool CanResize(int& newWidth, int& newHeight) override;

    void WMSetFocus(Vcl::TMessage& Message);

    // The native events.
    void Control_AdjustSize(Knobwork::Control* pSender);
    void Control_BeforeMouseDown(Knobwork::Control* pSender);
    void Control_CanResize(Knobwork::Control* pSender, int& width, int& height, bool& allow);
    void Control_Change(Knobwork::Control* pSender);
    void Control_Click(Knobwork::Control* pSender);
    // The position packed as in WM_CONTEXTMENU comes in lParam; wParam carries back
    // whether the own popup menu was shown (1) or not (0).
    void Control_ContextMenu(Knobwork::Control* pSender, platform::WPARAM& wParam, platform::LPARAM& lParam);
    void Control_DblClick(Knobwork::Control* pSender);
    void Control_GetAutoSize(Knobwork::Control* pSender, bool& autoSize);
    void Control_KeyDown(Knobwork::Control* pSender, unsigned& key, Knobwork::SpecialKeys keys);
    void Control_KeyUp(Knobwork::Control* pSender, unsigned& key, Knobwork::SpecialKeys keys);
    void Control_KillFocus(Knobwork::Control* pSender, platform::HWND newFocus);
    void Control_MouseDown(Knobwork::Control* pSender, Knobwork::SpecialKeys keys, int x, int y);
    void Control_MouseLeave(Knobwork::Control* pSender);
    void Control_MouseMove(Knobwork::Control* pSender, Knobwork::SpecialKeys keys, int x, int y);
    void Control_MouseUp(Knobwork::Control* pSender, Knobwork::SpecialKeys keys, int x, int y);
    void Control_RestoreControlState(Knobwork::Control* pSender);
    void Control_RightClick(Knobwork::Control* pSender);
    void Control_RightDblClick(Knobwork::Control* pSender);
    void Control_SetFocus(Knobwork::Control* pSender, platform::HWND previousFocus);

    Holdwell::CoPtr<Knobwork::Control> m_pControl;
    // Set while a mouse press in the native control moves the form's focus here, so
    // that DoEnter leaves the focus where the mouse put it.
    bool FocusingByMouse = false;

private:
    Knobwork::Control& Required_(int line) const;
};

} // namespace orvBasePkg
