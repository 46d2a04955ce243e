// The class library's key path: IsKeyMsg, the CN_ key messages of windowed controls,
// the child key, the dialog keys and characters, and the key events with the form's
// key preview.
#include "platform/vcl/vcl_application.h"
#include "platform/vcl/vcl_forms.h"
#include "platform/vcl/vcl_menus.h"

namespace Vcl {

const TTypeInfo kTKeyEventTypeInfo = MethodType<TKeyEvent>("TKeyEvent");
const TTypeInfo kTKeyPressEventTypeInfo = MethodType<TKeyPressEvent>("TKeyPressEvent");

namespace {

constexpr std::uint16_t kVkExecute = 0x2B;

} // namespace

// Offers a key message to a control before it is dispatched. A true answer means that the control
// took it.
bool IsKeyMsg(platform::MSG& msg)
{
    if (msg.message < platform::WM_KEYDOWN || msg.message > platform::WM_SYSCHAR)
        return false;
    // A window that has the mouse capture is asked in place of the one the message is addressed
    // to.
    platform::HWND window = platform::GetCapture();
    if (!window) {
        // A native window inside a control (a combo box's edit, a window a Knobwork
        // control subclasses) hands its keys to the nearest control above it.
        window = msg.hwnd;
        while (window && !FindControl(window))
            window = platform::GetParent(window);
    }
    // Adding CN_BASE turns WM_KEYDOWN into CN_KEYDOWN and so on, which keeps this first offer
    // apart from the real key message. Where no control was found, the answer is false.
    return window && platform::SendMessageW(window, CN_BASE + msg.message, msg.wParam, msg.lParam) != 0;
}

bool ProcessMessage(platform::MSG& msg)
{
    return Application->ProcessMessage(msg);
}

// ---- CN_ key messages ---------------------------------------------------------------------

bool TWinControl::IsMenuKey(TWMKey& message)
{
    if (ComponentState().Contains(csDesigning))
        return false;
    // The popup menus of the control and of its parents, innermost first, then the
    // form's (its main menu's) short-cuts.
    for (TControl* control = this; control; control = control->Parent())
        if (auto* popup = dynamic_cast<TPopupMenu*>(control->PopupMenu());
            popup && popup->IsShortCut(message))
            return true;
    TCustomForm* form = GetParentForm(this);
    return form && form->IsShortCut(message);
}

// Short-cuts come first, then CM_CHILDKEY up the parents, then the form's dialog keys. Result is 1
// from the start, so each early return reports the key as taken; reaching the end sets 0, and the
// key goes on as an ordinary WM_KEYDOWN.
void TWinControl::CNKeyDown(TMessage& message)
{
    TWMKey key(message);
    message.Result = 1;
    if (IsMenuKey(key))
        return;
    if (!ComponentState().Contains(csDesigning)) {
        const std::uint16_t code = key.CharCode();
        if (Perform(CM_CHILDKEY, code, reinterpret_cast<LPARAM>(this)) != 0)
            return;
        // The mask names the dialog code by which a control claims the key for itself. Keys
        // outside the switch leave it 0 and are not offered as dialog keys.
        LRESULT mask = 0;
        switch (code) {
        case platform::VK_TAB:
            mask = platform::DLGC_WANTTAB;
            break;
        case platform::VK_LEFT:
        case platform::VK_RIGHT:
        case platform::VK_UP:
        case platform::VK_DOWN:
            mask = platform::DLGC_WANTARROWS;
            break;
        case platform::VK_RETURN:
        case kVkExecute:
        case platform::VK_ESCAPE:
        case platform::VK_CANCEL:
            mask = platform::DLGC_WANTALLKEYS;
            break;
        default:
            break;
        }
        // The form gets the key only if the control claims it in neither way. For Tab, a control
        // answering DLGC_WANTTAB keeps it and Result becomes 0; with both answers 0 the form
        // receives CM_DIALOGKEY and can move the focus.
        if (mask != 0 && Perform(CM_WANTSPECIALKEY, code, 0) == 0 &&
            (Perform(platform::WM_GETDLGCODE, 0, 0) & mask) == 0)
            if (TCustomForm* form = GetParentForm(this);
                form && form->Perform(CM_DIALOGKEY, code, message.LParam) != 0)
                return;
    }
    message.Result = 0;
}

void TWinControl::CNSysKeyDown(TMessage& message)
{
    TWMKey key(message);
    // Keys pressed with Alt are tried as short-cuts only; their characters are handled in
    // CNSysChar.
    message.Result = IsMenuKey(key) ? 1 : 0;
}

void TWinControl::CNChar(TMessage& message)
{
    message.Result = 1;
    // A control that wants characters keeps them. Otherwise typing a letter into an edit could
    // trigger an accelerator elsewhere on the form.
    if (!ComponentState().Contains(csDesigning) &&
        (Perform(platform::WM_GETDLGCODE, 0, 0) & platform::DLGC_WANTCHARS) == 0)
        if (TCustomForm* form = GetParentForm(this);
            form && form->Perform(CM_DIALOGCHAR, message.WParam, message.LParam) != 0)
            return;
    message.Result = 0;
}

void TWinControl::CNSysChar(TMessage& message)
{
    message.Result = 1;
    // Alt+Space is left alone because Windows opens the system menu with it. Other Alt characters
    // go to the form without asking for DLGC_WANTCHARS, so accelerators work from within an edit.
    if (message.WParam != WPARAM(platform::VK_SPACE))
        if (TCustomForm* form = GetParentForm(this);
            form && form->Perform(CM_DIALOGCHAR, message.WParam, message.LParam) != 0)
            return;
    message.Result = 0;
}

void TWinControl::CMChildKey(TMessage& message)
{
    // The control that got the key and then each parent up to the form hear of it.
    if (m_parent)
        message.Result = m_parent->Perform(CM_CHILDKEY, message.WParam, message.LParam);
}

void TWinControl::CMDialogKey(TMessage& message)
{
    Broadcast(message);
}

void TWinControl::CMDialogChar(TMessage& message)
{
    // Carries the character from the form down to the child controls, where one with a matching
    // accelerator, such as TCustomLabel, acts and sets Result.
    Broadcast(message);
}

// ---- key events ------------------------------------------------------------------------------

bool TWinControl::DoKeyUpDown_(TWMKey& message, bool down)
{
    // With key preview the form's handlers run first and can end the matter. The call does not
    // repeat itself, since on the form `form` equals `this`.
    TCustomForm* form = GetParentForm(this);
    if (form && form != this && form->KeyPreview() &&
        static_cast<TWinControl*>(form)->DoKeyUpDown_(message, down))
        return true;
    if (!m_controlStyle.Contains(csNoStdEvents)) {
        std::uint16_t key = message.CharCode();
        const TShiftState shift = KeyDataToShiftState(message.KeyData());
        if (down)
            KeyDown(key, shift);
        else
            KeyUp(key, shift);
        // Writes the handler's change back, so a key altered by the previewing form reaches the
        // control's own handler in its new form. A handler that sets it to 0 swallows the key.
        message.SetCharCode(key);
        if (key == 0)
            return true;
    }
    return false;
}

bool TWinControl::DoKeyDown(TWMKey& message)
{
    return DoKeyUpDown_(message, true);
}

bool TWinControl::DoKeyUp(TWMKey& message)
{
    return DoKeyUpDown_(message, false);
}

bool TWinControl::DoKeyPress(TWMKey& message)
{
    TCustomForm* form = GetParentForm(this);
    if (form && form != this && form->KeyPreview() && form->DoKeyPress(message))
        return true;
    if (!m_controlStyle.Contains(csNoStdEvents)) {
        char ch = char(message.CharCode());
        KeyPress(ch);
        // The cast through an unsigned byte prevents sign extension: 0xE9 is -23 in a signed char
        // and would otherwise be stored as 0xFFE9.
        message.SetCharCode(std::uint8_t(ch));
        if (ch == 0)
            return true;
    }
    return false;
}

void TWinControl::KeyDown(std::uint16_t& key, TShiftState shift)
{
    if (OnKeyDown)
        OnKeyDown(this, key, shift);
}

void TWinControl::KeyUp(std::uint16_t& key, TShiftState shift)
{
    if (OnKeyUp)
        OnKeyUp(this, key, shift);
}

void TWinControl::KeyPress(char& key)
{
    if (OnKeyPress)
        OnKeyPress(this, key);
}

void TWinControl::WMKeyDown(TMessage& message)
{
    TWMKey key(message);
    // A true answer means a handler set the key to 0, and the native window then does not see it.
    if (DoKeyDown(key))
        return;
    // F1 alone that no short-cut took and no OnKeyDown handled (as the window's own
    // handling would send WM_HELP): the help of this control.
    if (key.CharCode() == platform::VK_F1 &&
        KeyDataToShiftState(std::int32_t(message.LParam)) == TShiftState{})
        if (TCustomForm* form = GetParentForm(this)) {
            form->ShowHelpFor(this);
            return;
        }
    DefaultHandler(message);
}

void TWinControl::WMKeyUp(TMessage& message)
{
    TWMKey key(message);
    if (!DoKeyUp(key))
        DefaultHandler(message);
}

void TWinControl::WMChar(TMessage& message)
{
    TWMKey key(message);
    if (!DoKeyPress(key))
        DefaultHandler(message);
}

// ---- the form's dialog keys ------------------------------------------------------------------

void TCustomForm::CMDialogKey(TMessage& message)
{
    // GetKeyState is negative while a key is held, so >= 0 means that Alt is up. Tab and the
    // arrows move the focus only then.
    if (platform::GetKeyState(platform::VK_MENU) >= 0) {
        const auto code = std::uint16_t(message.WParam);
        if (code == platform::VK_TAB && platform::GetKeyState(platform::VK_CONTROL) >= 0) {
            // Shift reverses the direction. The last argument limits Tab to controls that are tab
            // stops; the arrows below pass false and go without that limit.
            SelectNext(m_activeControl, platform::GetKeyState(platform::VK_SHIFT) >= 0, true);
            message.Result = 1;
            return;
        }
        if (code == platform::VK_LEFT || code == platform::VK_RIGHT || code == platform::VK_UP ||
            code == platform::VK_DOWN) {
            if (m_activeControl && m_activeControl->Parent()) {
                // The search runs in the active control's parent, so the arrows move within its
                // group, forward for Right and Down.
                m_activeControl->Parent()->SelectNext(
                    m_activeControl, code == platform::VK_RIGHT || code == platform::VK_DOWN, false);
                message.Result = 1;
            }
            // An arrow key ends here even with no active control, leaving Result untouched and
            // skipping the base class.
            return;
        }
    }
    // Keys not used above, such as Return, Escape and Ctrl+Tab, are left to the base class.
    TScrollingWinControl::CMDialogKey(message);
}

} // namespace Vcl
