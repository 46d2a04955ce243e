// Forms, as far as focus and keys need them: TCustomForm with the active control,
// the focus walk and the key preview. The form's window is a top-level one of its
// own; showing, activation and modality come with the application object.
//
// The focus walk. Every windowed control's WM_SETFOCUS first asks its form's
// SetFocusedControl, which moves the form's active control and then walks from the
// control that had the focus: CM_EXIT to it and to each parent up to (not including)
// the first that contains the new control, innermost first, then CM_ENTER to each
// control below that parent down to the new one, outermost first, then
// AutoScrollInView of every scrolling parent of the new control, innermost first, then
// CM_FOCUSCHANGED to the form, which passes it down to every control. A handler that
// moves the focus meanwhile (the focus count changes) ends the walk there, and the
// outer SetFocusedControl answers false.
//
// Threads: the user-interface thread only.
#pragma once

#include "platform/vcl/vcl_controls.h"
#include "platform/vcl/vcl_scrolling.h"

namespace Vcl {

using TShortCutEvent = TEvent<void(TWMKey& Msg, bool& Handled)>;
extern const TTypeInfo kTShortCutEventTypeInfo;

class TCustomForm : public TScrollingWinControl
{
public:
    explicit TCustomForm(TComponent* owner);
    ~TCustomForm() override;

    static TClass ClassInfo();
    TClass ClassType() const override;

    // The control that has (or gets when the form is activated) the focus. A control
    // that is not on this form, or cannot take the focus while the form is not loading,
    // raises EInvalidOperation.
    TWinControl* ActiveControl() const noexcept { return m_activeControl; }
    void SetActiveControl(TWinControl* control);
    // The form's window is the active one.
    bool Active();
    // ActiveControl := control, then the form's own focus when it was not active.
    void FocusControl(TWinControl* control);
    // The walk (see the header comment); false when a handler moved the focus.
    bool SetFocusedControl(TWinControl* control);
    // Forgets `control` (and what it holds) as the active control; `removing`: also as
    // the control the walk last reached.
    void DefocusControl(TWinControl* control, bool removing);
    // The active control's window takes the focus, else the form's own.
    void SetWindowFocus();
    void SetFocus() override;
    bool CanFocus() override;

    // To the control the form has focused, else the form's own.
    void MouseWheelHandler(TMessage& message) override;
    // CM_CANCELMODE to the active control while the form is active.
    void SendCancelMode(TControl* sender);

    bool KeyPreview() const noexcept { return m_keyPreview; }
    void SetKeyPreview(bool value) { m_keyPreview = value; }
    TShortCutEvent OnShortCut;
    // OnShortCut; true when it handled the key.
    virtual bool IsShortCut(TWMKey& message);

protected:
    void CreateParams(TCreateParams& params) override;
    void Destroy() override;
    void WMNextDlgCtl(TMessage& message);
    // Tab and Shift+Tab move through the tab stops, the arrows among the active
    // control's siblings; any other key goes to every child.
    void CMDialogKey(TMessage& message);

private:
    TWinControl* m_activeControl = nullptr;
    TWinControl* m_focusedControl = nullptr; // where the walk stands
    bool m_keyPreview = false;
};

// The root of the control's parent chain when it is a form, else null.
TCustomForm* GetParentForm(TControl* control);
// GetParentForm, raising EInvalidOperation "Control '%s' has no parent window"
// in place of null.
TCustomForm* ValidParentForm(TControl* control);

// Who has the focus, process-wide (the screen object's until there is one).
struct TFocusRecord
{
    TWinControl* ActiveControl = nullptr;
    TCustomForm* ActiveCustomForm = nullptr;
    TCustomForm* FocusedForm = nullptr;
    // Counts every SetFocusedControl: a walk that sees it change stops.
    int FocusCount = 0;
};
TFocusRecord& FocusRecord();

} // namespace Vcl
