// TButtonControl, the base of the controls over the native "Button" class, and
// TButton.
//
// A press that gives the control the focus sets the focus with the clicks disabled,
// so that the native class's notice of the focus (a radio button's BN_CLICKED) is
// disregarded and the press brings one BN_CLICKED, at its release.
//
// TButton: BS_DEFPUSHBUTTON while it is the active default, the focused button when a
// button has the focus, else the one with Default (CM_FOCUSCHANGED switches them with
// BM_SETSTYLE). CM_DIALOGKEY: Enter clicks the active default, Escape the button with
// Cancel, each only when it can take the focus (visible and enabled). Click sets the
// parent form's ModalResult from the button's before OnClick runs.
//
// Threads: the user-interface thread only.
#pragma once

#include "platform/vcl/vcl_controls.h"
#include "platform/vcl/vcl_forms.h"

namespace Vcl {

class TButtonControl : public TWinControl
{
public:
    explicit TButtonControl(TComponent* owner);

    static TClass ClassInfo();
    TClass ClassType() const override;

    void WndProc(TMessage& message) override;

protected:
    friend class TButtonActionLink;
    // Checked of the buttons that have one (check boxes, radio buttons); a push button
    // has none and ignores an action's.
    virtual bool ButtonChecked_() const { return false; }
    virtual void SetButtonChecked_(bool value) {}
    // The action's Checked, set with the clicks disabled: the client's click would run
    // the action again from within its own change.
    void TakeActionChecked_(bool value);
    void ActionChange(TObject* sender, bool checkDefaults) override;
    TOwnedPtr<TControlActionLink> CreateActionLink_() override;

    bool ClicksDisabled() const noexcept { return m_clicksDisabled; }
    void SetClicksDisabled(bool value) noexcept { m_clicksDisabled = value; }

private:
    bool m_clicksDisabled = false;
};

class TButton : public TButtonControl
{
public:
    // 75 x 25, a tab stop.
    explicit TButton(TComponent* owner);

    static TClass ClassInfo();
    TClass ClassType() const override;

    bool Default() const noexcept { return m_default; }
    void SetDefault(bool value);
    bool Cancel() const noexcept { return m_cancel; }
    void SetCancel(bool value) { m_cancel = value; }
    TModalResult ModalResult() const noexcept { return m_modalResult; }
    void SetModalResult(TModalResult value) { m_modalResult = value; }
    // The parent form's ModalResult := ModalResult, then OnClick.
    void Click() override;

protected:
    void CreateParams(TCreateParams& params) override;
    void CNCommand(TMessage& message);
    void CMDialogKey(TMessage& message);
    void CMDialogChar(TMessage& message);
    void CMFocusChanged(TMessage& message);

private:
    void SetButtonStyle_(bool isDefault);

    bool m_default = false;
    bool m_cancel = false;
    bool m_active = false; // the active default
    TModalResult m_modalResult = 0;
};

} // namespace Vcl
