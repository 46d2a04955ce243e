// Modal showing: ShowModal's loop over the application's one HandleMessage, in the
// class library's order.
#include "vcl_modal.h"
#include "platform/vcl/vcl_application.h"
#include "platform/vcl/vcl_exceptions.h"
#include "platform/vcl/vcl_forms.h"
#include "platform/vcl/vcl_screen.h"
#include "vcl_resources.h"

#include <platform/resources.h>

#include <vector>

namespace Vcl {

namespace Private {
namespace {

constexpr platform::ResourceString kStrings[] = {
    {IDS_CANNOT_SHOW_MODAL, u"Ein sichtbares Fenster kann nicht modal gemacht werden",
     u"Cannot make a visible window modal"},
};
const platform::ResourceRegistration kResources(kStrings, platform::kLangIdEnglish);

} // namespace

// Collects first and disables afterwards, so that the enumeration does not run over windows whose
// state is changing under it.
TDisabledWindows::TDisabledWindows(platform::HWND except)
{
    struct Walk
    {
        platform::HWND except;
        std::vector<platform::HWND>& windows;
    } walk{except, m_windows};
    // The callback is a plain function without captures, so the collecting list and the exception
    // travel through the LPARAM.
    platform::EnumThreadWindows(
        platform::GetCurrentThreadId(),
        [](platform::HWND hwnd, platform::LPARAM lParam) -> platform::BOOL {
            auto* w = reinterpret_cast<Walk*>(lParam);
            // A window that is already disabled is not recorded and so stays disabled after
            // Restore. Nested modal forms depend on this: the inner one gives back only what it
            // took itself.
            if (hwnd != w->except && platform::IsWindowVisible(hwnd) && platform::IsWindowEnabled(hwnd))
                w->windows.push_back(hwnd);
            return 1;
        },
        platform::LPARAM(&walk));
    for (platform::HWND hwnd : m_windows)
        platform::EnableWindow(hwnd, 0);
}

TDisabledWindows::~TDisabledWindows()
{
    Restore();
}

void TDisabledWindows::Restore()
{
    // A window may have been destroyed while the modal form was up, hence the test before each
    // call.
    for (auto it = m_windows.rbegin(); it != m_windows.rend(); ++it)
        if (platform::IsWindow(*it))
            platform::EnableWindow(*it, 1);
    // The empty list makes a second call do nothing, so the destructor may follow an explicit
    // Restore.
    m_windows.clear();
}

} // namespace Private

namespace {

TModalLoopHook& ModalLoopHook()
{
    static TModalLoopHook hook;
    return hook;
}

} // namespace

TModalLoopHook SetModalLoopHook(TModalLoopHook hook)
{
    return std::exchange(ModalLoopHook(), std::move(hook));
}

int TCustomForm::ShowModal()
{
    using namespace platform;
    // Raised before any state has changed, so there is nothing to undo. A form that is already
    // modal is refused too.
    if (m_visible || !Enabled() || m_formState.Contains(TFormStateFlag::fsModal))
        Private::ErrRes<EInvalidOperation>(Private::IDS_CANNOT_SHOW_MODAL);
    // Whoever holds the mouse, such as a drag or an open menu, is told to stop before its window
    // is disabled.
    if (HWND capture = GetCapture()) {
        SendMessageW(capture, WM_CANCELMODE, 0, 0);
        ReleaseCapture();
    }
    Application->ModalStarted();
    m_formState.Include(TFormStateFlag::fsModal);
    // Read before the other windows are disabled, as the active window may move on after that.
    const HWND activeWindow = GetActiveWindow();
    TFocusRecord& record = FocusRecord();
    TCustomForm* const savedFocusedForm = record.FocusedForm;
    // The form counts as focused already, so that the focus walk sends no CM_ACTIVATE
    // of its own: ShowModal sends the one below.
    record.FocusedForm = this;
    const TCursor savedCursor = Screen->Cursor();
    Screen->SetCursor(crDefault);
    Private::TDisabledWindows disabled(Handle());
    // Whatever happens, the state before comes back.
    const auto restore = [&] {
        // The windows must be enabled again before SetActiveWindow below, since a disabled one is
        // no proper target for the activation.
        disabled.Restore();
        // Put back only if the focus still rests here or nowhere; a form that took it meanwhile
        // keeps it.
        if (FocusRecord().FocusedForm == this || !FocusRecord().FocusedForm)
            FocusRecord().FocusedForm = savedFocusedForm;
        Screen->SetCursor(savedCursor);
        if (activeWindow && IsWindow(activeWindow))
            SetActiveWindow(activeWindow);
        m_formState.Exclude(TFormStateFlag::fsModal);
        Application->ModalFinished();
    };
    try {
        Show();
        SendMessageW(Handle(), CM_ACTIVATE, 0, 0);
        // Cleared after showing and activating, so a result set by handlers during those steps
        // does not end the loop.
        m_modalResult = mrNone;
        bool hooked = false;
        // Calls the loop hook at most once, at the first idle moment when the form is showing and
        // active.
        const int idleHook = RegisterIdleHook([&] {
            if (hooked || !ModalLoopHook() || !Showing() || GetActiveWindow() != Handle())
                return;
            // Set before the call, so that a hook running messages of its own does not enter
            // itself again.
            hooked = true;
            ModalLoopHook()(this);
            // A hook that only set the result must not leave the loop waiting.
            PostMessageW(Handle(), WM_NULL, 0, 0);
        });
        try {
            // The result is read again after CloseModal: if closing puts it back to mrNone, the
            // loop goes on. The application's end counts as Cancel and skips CloseModal.
            do {
                Application->HandleMessage();
                if (Application->Terminated())
                    m_modalResult = mrCancel;
                else if (m_modalResult != mrNone)
                    CloseModal();
            } while (m_modalResult == mrNone);
        } catch (...) {
            // The idle hook refers to locals of this function and must not outlive them, on this
            // path as on the normal one.
            UnregisterIdleHook(idleHook);
            throw;
        }
        UnregisterIdleHook(idleHook);
        SendMessageW(Handle(), CM_DEACTIVATE, 0, 0);
        Hide();
    } catch (...) {
        restore();
        throw;
    }
    // Taken before restore, whose activation of another window may run handlers.
    const int result = m_modalResult;
    restore();
    return result;
}

} // namespace Vcl
