// TCustomForm: the active control and the focus walk.
#include "platform/vcl/vcl_actions.h"
#include "platform/vcl/vcl_exceptions.h"
#include "platform/vcl/vcl_forms.h"
#include "platform/vcl/vcl_menus.h"
#include "platform/vcl/vcl_screen.h"
#include "vcl_resources.h"

#include <platform/resources.h>

namespace Vcl {

namespace Private {
namespace {

// Keeps three views of the focus in step: the form's active control, the control its walk has
// reached, and one record shared by all forms. SetActiveControl, FocusControl and SetFocus choose
// where the window focus goes and end in SetWindowFocus, while SetFocusedControl updates the
// record and sends the deactivate, activate, exit and enter messages. A handler of these messages
// may move the focus again, so the walk stores its progress before each one and stops once a newer
// walk has begun.
constexpr platform::ResourceString kStrings[] = {
    {IDS_CANNOT_FOCUS, u"Ein deaktiviertes oder unsichtbares Fenster kann nicht den Fokus erhalten",
     u"Cannot focus a disabled or invisible window"},
};
const platform::ResourceRegistration kResources(kStrings, platform::kLangIdEnglish);

} // namespace
} // namespace Private

const TTypeInfo kTShortCutEventTypeInfo = MethodType<TShortCutEvent>("TShortCutEvent");

TFocusRecord& FocusRecord()
{
    static TFocusRecord record;
    return record;
}

// ---- TCustomForm: focus ---------------------------------------------------------------------

bool TCustomForm::Active()
{
    return HandleAllocated() && platform::GetActiveWindow() == Handle();
}

bool TCustomForm::CanFocus()
{
    return Visible() && Enabled();
}

void TCustomForm::SetActiveControl(TWinControl* control)
{
    if (m_activeControl == control)
        return;
    const bool loading = ComponentState().Contains(csLoading);
    // Null passes and clears the active control. While loading, CanFocus is not asked, but the
    // control must still belong to this form; the form itself is refused, since null stands for
    // it.
    if (control && (control == this || GetParentForm(control) != this || !(loading || control->CanFocus())))
        Private::ErrRes<EInvalidOperation>(Private::IDS_CANNOT_FOCUS);
    // Stored first, because SetWindowFocus reads it to choose the window.
    m_activeControl = control;
    if (!loading && Active())
        SetWindowFocus();
}

void TCustomForm::FocusControl(TWinControl* control)
{
    // Read before the change: on an active form SetActiveControl moves the window focus itself, so
    // only a form that was inactive needs SetFocus.
    const bool wasActive = Active();
    SetActiveControl(control);
    if (!wasActive)
        SetFocus();
}

void TCustomForm::SetFocus()
{
    if (!CanFocus())
        Private::ErrRes<EInvalidOperation>(Private::IDS_CANNOT_FOCUS);
    SetWindowFocus();
}

void TCustomForm::SetWindowFocus()
{
    // While designing, the form's own window takes the focus instead of the control's.
    const platform::HWND window =
        m_activeControl && !ComponentState().Contains(csDesigning) ? m_activeControl->Handle() : Handle();
    if (window)
        platform::SetFocus(window);
}

void TCustomForm::DefocusControl(TWinControl* control, bool removing)
{
    // On removal the walk's position retreats to the parent without CM_EXIT, so that the next walk
    // does not start from a control that is gone.
    if (removing && m_focusedControl && control->ContainsControl(m_focusedControl))
        m_focusedControl = control->Parent();
    if (m_activeControl && control->ContainsControl(m_activeControl))
        m_activeControl = nullptr;
}

namespace {

// Sends a message of the walk; false when its handler moved the focus meanwhile.
bool SendFocusMessage(TWinControl* control, UINT msg)
{
    // Each SetFocusedControl call raises the count, so a difference after Perform means a nested
    // walk ran inside the handler.
    const int count = FocusRecord().FocusCount;
    control->Perform(msg, 0, 0);
    return FocusRecord().FocusCount == count;
}

} // namespace

bool TCustomForm::SetFocusedControl(TWinControl* control)
{
    TFocusRecord& record = FocusRecord();
    ++record.FocusCount;
    m_activeControl = control != this ? control : nullptr;
    TCustomForm* const oldForm = record.ActiveCustomForm;
    TWinControl* const oldControl = record.ActiveControl;
    record.ActiveControl = control;
    record.ActiveCustomForm = this;
    Screen->FocusChanged_(oldForm, oldControl);
    // A nested call for a control whose walk is still running updates the record but sends no
    // messages of its own.
    if (control->ControlState().Contains(csFocusing))
        return false;
    const struct Focusing
    {
        TWinControl* c;
        explicit Focusing(TWinControl* control) : c(control)
        {
            TControlState state = c->ControlState();
            state.Include(csFocusing);
            c->SetControlState(state);
        }
        // Runs on every early return and on an exception; the state is read afresh so that other
        // flags changed by handlers survive.
        ~Focusing()
        {
            TControlState state = c->ControlState();
            state.Exclude(csFocusing);
            c->SetControlState(state);
        }
    } focusing(control);
    if (record.FocusedForm != this) {
        if (TCustomForm* old = record.FocusedForm) {
            // Cleared before the message, so that a walk started by the handler does not
            // deactivate the old form twice.
            record.FocusedForm = nullptr;
            if (!SendFocusMessage(old, CM_DEACTIVATE))
                return false;
        }
        record.FocusedForm = this;
        if (!SendFocusMessage(this, CM_ACTIVATE))
            return false;
    }
    if (!m_focusedControl)
        m_focusedControl = this;
    if (m_focusedControl != control) {
        // Leaves from the inside out up to the first common container. Going from Edit1 in PanelA
        // to Edit2 in PanelB exits Edit1, then PanelA, and stops at the form.
        while (m_focusedControl && !m_focusedControl->ContainsControl(control)) {
            TWinControl* leaving = m_focusedControl;
            m_focusedControl = leaving->Parent();
            if (!SendFocusMessage(leaving, CM_EXIT))
                return false;
        }
        // Enters from the outside in: each round climbs from the target to the direct child of the
        // position reached. In the same example that is PanelB, then Edit2.
        while (m_focusedControl != control) {
            TWinControl* entering = control;
            while (entering->Parent() != m_focusedControl)
                entering = entering->Parent();
            m_focusedControl = entering;
            if (!SendFocusMessage(entering, CM_ENTER))
                return false;
        }
        for (TWinControl* parent = control->Parent(); parent; parent = parent->Parent())
            if (auto* scrolling = dynamic_cast<TScrollingWinControl*>(parent))
                scrolling->AutoScrollInView(control);
        Perform(CM_FOCUSCHANGED, 0, reinterpret_cast<LPARAM>(control));
    }
    return true;
}

bool TCustomForm::IsShortCut(TWMKey& message)
{
    bool handled = false;
    if (OnShortCut)
        OnShortCut(message, handled);
    // The first to handle the key wins: the event, then the menu, then the action lists.
    return handled || (m_menu && m_menu->IsShortCut(message)) || FormActionListsShortCut(this, message);
}

void TCustomForm::WMNextDlgCtl(TMessage& message)
{
    if (message.LParam != 0) {
        // Only a window of this form: a gone or foreign one changes nothing.
        const auto window = reinterpret_cast<platform::HWND>(message.WParam);
        // IsChild covers nested windows at any depth but not the form's own, hence the separate
        // comparison.
        if (HandleAllocated() && platform::IsWindow(window) &&
            (window == Handle() || platform::IsChild(Handle(), window)))
            platform::SetFocus(window);
        return;
    }
    // With LParam zero, WParam is a direction: zero goes forward, anything else goes back.
    SelectNext(m_activeControl, message.WParam == 0, true);
}

} // namespace Vcl
