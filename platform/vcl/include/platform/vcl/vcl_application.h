// The application: the process's one TApplication with its hidden window, the forms'
// creation, and the one message loop of the class library.
//
// The loop. Every loop of the class library, the modal ones included, is
// HandleMessage on the call stack: ProcessMessage takes one message out with
// PeekMessageW (WM_QUIT sets Terminated); OnMessage and the application-events
// components may handle it, else IsKeyMsg, else TranslateMessage and
// DispatchMessageW. With an empty queue Idle runs: the mouse's idle step, OnIdle
// (done true unless it says otherwise) and the application-events components, then,
// when done, the idle hooks (RegisterIdleHook) and WaitMessage, which waits for the
// next message while Qt delivers its events. No Qt event loop runs beneath.
//
// Exceptions. What a window procedure of the class library raises reaches
// HandleException with the control as sender: the capture window gets
// WM_CANCELMODE; EAbort is silent; otherwise OnException when assigned, else
// ShowException, a message box with the message (a "." added after a last character
// above "."), Title as caption and MB_OK | MB_ICONSTOP. Errors of the project's own
// libraries show the text the error library's standard guard gives them.
//
// Threads: the user-interface thread only.
#pragma once

#include "platform/vcl/vcl_actions.h"
#include "platform/vcl/vcl_exceptions.h"
#include "platform/vcl/vcl_forms.h"
#include "platform/vcl/vcl_hintwindow.h"

#include <platform/clipboard.h>
#include <platform/messagebox.h>

#include <functional>
#include <memory>
#include <vector>

namespace Vcl {

class TCustomApplicationEvents;

using TExceptionEvent = TEvent<void(TObject* Sender, Exception& E)>;
using TIdleEvent = TEvent<void(TObject* Sender, bool& Done)>;
using TMessageEvent = TEvent<void(platform::MSG& Msg, bool& Handled)>;
extern const TTypeInfo kTExceptionEventTypeInfo;
extern const TTypeInfo kTIdleEventTypeInfo;
extern const TTypeInfo kTMessageEventTypeInfo;

class TApplication : public TComponent
{
public:
    explicit TApplication(TComponent* owner);
    ~TApplication() override;

    static TClass ClassInfo();
    TClass ClassType() const override;

    // Activates the user's keyboard layout, lets the loop's TranslateMessage type the
    // characters, makes every message box the message-box form (InstallMessageForm) and
    // the clipboard the desktop's (platform/winuser's backend). Once per application;
    // the end of Run puts the box hook and the clipboard's backend before back.
    void Initialize();
    // Makes a form of the class, owned by the application; the first becomes MainForm.
    template <class T>
    void CreateForm(T*& reference)
    {
        reference = Create<T>(this);
        FormCreated_(reference);
    }
    void CreateForm(TClass formClass, TCustomForm** reference);
    // Shows the main form when ShowMainForm, then HandleMessage until Terminated, each
    // call guarded by HandleException.
    void Run();
    // PostQuitMessage(0): the quit message sets Terminated.
    void Terminate();
    bool Terminated() const noexcept { return m_terminated; }
    // For tests, which share the process's application: forgets a past Terminate.
    void ClearTerminated_() { m_terminated = false; }
    // The exit code of the quit message that set Terminated, for a modal loop that
    // ends on it and posts it again for the loop outside.
    int QuitCode_() const noexcept { return m_quitCode; }
    // One message, else Idle.
    void HandleMessage();
    // Every queued message, without idle.
    void ProcessMessages();
    // The loop's step for one message; false when the queue was empty.
    bool ProcessMessage(platform::MSG& msg);
    void Idle(const platform::MSG& msg);
    // For test drivers, which must not wait: Idle's work without its WaitMessage;
    // answers whether the idle work said done.
    bool IdleStep_();

    void HandleException(TObject* sender);
    void ShowException(Exception& e);
    // Through the process's message-box hook, the active form's window as owner.
    int MessageBox(const char* text, const char* caption, std::uint32_t flags = platform::MB_OK);

    // The hidden window that owns the forms' windows, made on first use.
    platform::HWND Handle();
    // The executable's file name without its extension, unless set.
    AnsiString Title();
    void SetTitle(const AnsiString& value) { m_title = value; }
    TCustomForm* MainForm() const noexcept { return m_mainForm; }
    bool ShowMainForm() const noexcept { return m_showMainForm; }
    void SetShowMainForm(bool value) { m_showMainForm = value; }
    // One of the process's windows is active.
    bool Active() const noexcept { return m_active; }
    void ModalStarted();
    void ModalFinished();
    void BringToFront();
    void Minimize();
    void Restore();
    // ---- help (vcl_help) ----
    // The help file (a help folder's name, see platform/help.h); the active form's own
    // HelpFile takes its place while it is set.
    const AnsiString& HelpFile() const noexcept { return m_helpFile; }
    void SetHelpFile(const AnsiString& value) { m_helpFile = value; }
    // The WinHelp commands: HELP_CONTEXT (data the number), HELP_KEY (data a
    // zero-terminated Windows-1252 keyword, several separated by ";"; one that is not
    // found opens the start page), HELP_CONTENTS and HELP_FINDER (the start page),
    // HELP_QUIT. The active form's OnHelp hears it first, else the application's:
    // answering true, or setting CallHelp false, keeps the help shut. Answers whether
    // the help showed the page (or a handler answered true); false without a help
    // file or for another command.
    bool HelpCommand(int command, std::intptr_t data);
    bool HelpContext(int context);
    bool HelpKeyword(const AnsiString& keyword);
    THelpEvent OnHelp;

    // The hints (vcl_hints.cpp). A change of Hint fires OnHint, then the
    // application-events components' OnHint; when none of them has a handler it
    // executes a THintAction carrying the new hint.
    const AnsiString& Hint() const noexcept { return m_hint; }
    void SetHint(const AnsiString& value);
    // False hides a showing hint and shows no more.
    bool ShowHint() const noexcept { return m_showHint; }
    void SetShowHint(bool value);
    int HintPause() const noexcept { return m_hintPause; }
    void SetHintPause(int value) { m_hintPause = value; }
    int HintShortPause() const noexcept { return m_hintShortPause; }
    void SetHintShortPause(int value) { m_hintShortPause = value; }
    int HintHidePause() const noexcept { return m_hintHidePause; }
    void SetHintHidePause(int value) { m_hintHidePause = value; }
    TColor HintColor() const noexcept { return m_hintColor; }
    void SetHintColor(TColor value) { m_hintColor = value; }
    bool HintShortCuts() const noexcept { return m_hintShortCuts; }
    void SetHintShortCuts(bool value) { m_hintShortCuts = value; }
    // Shows the hint of the control under the mouse now, for the cursor at `cursorPos`
    // (screen), through CM_HINTSHOW and OnShowHint.
    void ActivateHint(TPoint cursorPos);
    // Hides the hint and drops a pending one; none shows again until the mouse comes to
    // another control.
    void CancelHint();
    // Hides a showing hint.
    void HideHint();

    TActionEvent OnActionExecute;
    TActionEvent OnActionUpdate;
    TNotifyEvent OnActivate;
    TNotifyEvent OnDeactivate;
    TExceptionEvent OnException;
    TNotifyEvent OnHint;
    TShowHintEvent OnShowHint;
    TIdleEvent OnIdle;
    TMessageEvent OnMessage;
    TNotifyEvent OnModalBegin;
    TNotifyEvent OnModalEnd;
    TShortCutEvent OnShortCut;

    // The application's turn in an action's dispatch: OnActionExecute (OnActionUpdate
    // when not `execute`), then the application-events components' until one sets
    // handled. Answers handled. The idle step asks this of every action, so the common
    // answer, nobody listening, is given here without a call.
    bool ActionEvent_(TBasicAction* action, bool execute)
    {
        if (!(execute ? OnActionExecute : OnActionUpdate) && m_events.empty())
            return false;
        return ActionEventRound_(action, execute);
    }

    // The application-events components, in creation order.
    void AddEvents_(TCustomApplicationEvents* events);
    void RemoveEvents_(TCustomApplicationEvents* events);
    // The process's windows gained (`active`) or lost the activation.
    void SetActive_(bool active);

protected:
    void Notification(TComponent* component, TOperation operation) override;
    void Destroy() override;

private:
    void FormCreated_(TCustomForm* form);
    void DoIdle_(bool& done);
    // Calls `f` for each application-events component, the most recent first, until
    // one cancels the round.
    void EachEvents_(const std::function<void(TCustomApplicationEvents*)>& f);
    // Undoes what Initialize installed.
    void Uninitialize_();

    platform::HWND m_handle = nullptr;
    bool m_initialized = false;
    platform::MessageBoxHook m_previousBoxHook = nullptr;
    std::shared_ptr<platform::IClipboardBackend> m_desktopClipboard;
    std::shared_ptr<platform::IClipboardBackend> m_previousClipboard;
    AnsiString m_title;
    AnsiString m_helpFile;
    TCustomForm* m_mainForm = nullptr;
    bool m_showMainForm = true;
    bool m_terminated = false;
    int m_quitCode = 0;
    bool m_active = false;
    AnsiString m_hint;
    bool m_showHint = true;
    int m_hintPause = 500;
    int m_hintShortPause = 50;
    int m_hintHidePause = 2500;
    TColor m_hintColor = clInfoBk;
    bool m_hintShortCuts = true;
    std::vector<TCustomApplicationEvents*> m_events;
    bool ActionEventRound_(TBasicAction* action, bool execute);
    TCustomApplicationEvents* m_dispatching = nullptr;
    bool m_cancelled = false;
    friend class TCustomApplicationEvents;
};

// The process's application, made on first use.
struct TApplicationRef
{
    TApplication* operator->() const;
    operator TApplication*() const;
};
inline constexpr TApplicationRef Application{};

// The WinHelp commands HelpCommand takes.
inline constexpr int HELP_CONTEXT = 0x0001;
inline constexpr int HELP_QUIT = 0x0002;
inline constexpr int HELP_CONTENTS = 0x0003;
inline constexpr int HELP_FINDER = 0x000B;
inline constexpr int HELP_KEY = 0x0101;

namespace Private {
// The application's hidden window once the application is made, else null (without
// making it).
platform::HWND ApplicationWindow_();
} // namespace Private

// Work that runs at every idle moment once OnIdle said done, in registration order
// (the hints, the actions of the visible forms). Answers an id for UnregisterIdleHook.
int RegisterIdleHook(std::function<void()> hook);
void UnregisterIdleHook(int id);

namespace Private {
// The hints' idle hook, registered once.
void RegisterHintIdleHook_();
// The hints' part of the loop's step: a message a showing hint gives way to cancels it.
void HintMessage_(const platform::MSG& msg);
} // namespace Private

} // namespace Vcl
