// TApplication: the hidden window, the forms' creation, the one loop with its idle
// step, and the handling of what window procedures raise.
#include "platform/vcl/vcl_application.h"
#include "platform/vcl/vcl_appevents.h"
#include "platform/vcl/vcl_menus.h"
#include "platform/vcl/vcl_msgform.h"
#include "platform/vcl/vcl_screen.h"

#include <Faulter_Errors.h>
#include <platform/codepage.h>
#include <platform/keyboard.h>
#include <platform/messagebox.h>

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace Vcl {

const TTypeInfo kTExceptionEventTypeInfo = MethodType<TExceptionEvent>("TExceptionEvent");
const TTypeInfo kTIdleEventTypeInfo = MethodType<TIdleEvent>("TIdleEvent");
const TTypeInfo kTMessageEventTypeInfo = MethodType<TMessageEvent>("TMessageEvent");

namespace {

constexpr char16_t kWindowClass[] = u"TApplication";

platform::LRESULT HiddenWndProc(platform::HWND hwnd, ::UINT msg, platform::WPARAM wParam,
                                platform::LPARAM lParam)
{
    return platform::DefWindowProcW(hwnd, msg, wParam, lParam);
}

struct IdleHook
{
    int id;
    std::function<void()> run;
};

// The application once made (it is never freed before the process ends).
TApplication* g_application = nullptr;

std::vector<IdleHook>& IdleHooks()
{
    static std::vector<IdleHook> hooks;
    return hooks;
}

} // namespace

// ---- the process's objects ---------------------------------------------------------------------

TApplication* TApplicationRef::operator->() const
{
    // Never freed: forms the program leaves at its end stay with it.
    static TApplication* const application = CreateOwned<TApplication>(nullptr).release();
    return application;
}

TApplicationRef::operator TApplication*() const
{
    return operator->();
}

int RegisterIdleHook(std::function<void()> hook)
{
    static int next = 0;
    IdleHooks().push_back(IdleHook{++next, std::move(hook)});
    return next;
}

void UnregisterIdleHook(int id)
{
    std::erase_if(IdleHooks(), [id](const IdleHook& h) { return h.id == id; });
}

namespace Private {

std::vector<TControl*>& RunningControls_()
{
    static std::vector<TControl*> running;
    return running;
}

platform::HWND ApplicationWindow_()
{
    return g_application ? g_application->Handle() : nullptr;
}

void ForgetRunningControl_(TControl* control)
{
    for (TControl*& c : RunningControls_())
        if (c == control)
            c = nullptr;
}

} // namespace Private

// ---- TApplication ------------------------------------------------------------------------------

TClass TApplication::ClassInfo()
{
    static constexpr TClassInfo kClass = {"TApplication", &TComponent::ClassInfo, nullptr};
    return &kClass;
}

TClass TApplication::ClassType() const
{
    return ClassInfo();
}

TApplication::TApplication(TComponent* owner) : TComponent(owner)
{
    // The menus' item hints become the application's hint.
    SetMenuHintHook([](const AnsiString& hint) { Application->SetHint(hint); });
    g_application = this;
    Private::RegisterHintIdleHook_();
}

TApplication::~TApplication()
{
    if (g_application == this)
        g_application = nullptr;
}

void TApplication::Destroy()
{
    Uninitialize_();
    if (m_handle)
        platform::DestroyWindow(std::exchange(m_handle, nullptr));
    TComponent::Destroy();
}

void TApplication::Initialize()
{
    platform::keyboard::LoadPreloadedKeyboardLayout();
    platform::winuser::SetTranslateCharacters(true);
    if (m_initialized)
        return;
    // The clipboard refuses a new backend while it is open: nothing changes then.
    auto desktop = platform::winuser::CreateDesktopClipboardBackend();
    auto previous = platform::SetClipboardBackend(desktop);
    if (previous) {
        m_desktopClipboard = std::move(desktop);
        m_previousClipboard = std::move(previous);
    }
    m_previousBoxHook = InstallMessageForm();
    m_initialized = true;
}

void TApplication::Uninitialize_()
{
    if (!std::exchange(m_initialized, false))
        return;
    // Only a hook and a backend that are still ours are put back.
    if (const platform::MessageBoxHook current = platform::SetMessageBoxHook(m_previousBoxHook);
        current != &MessageFormHook)
        platform::SetMessageBoxHook(current);
    if (m_desktopClipboard) {
        std::shared_ptr<platform::IClipboardBackend> current =
            platform::SetClipboardBackend(m_previousClipboard);
        if (current && current != m_desktopClipboard)
            platform::SetClipboardBackend(current);
    }
    m_desktopClipboard.reset();
    m_previousClipboard.reset();
}

platform::HWND TApplication::Handle()
{
    if (m_handle && platform::IsWindow(m_handle))
        return m_handle;
    platform::WNDCLASSEXW wc{};
    if (!platform::GetClassInfoExW(nullptr, kWindowClass, &wc)) {
        wc = platform::WNDCLASSEXW{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = &HiddenWndProc;
        wc.lpszClassName = kWindowClass;
        if (!platform::RegisterClassExW(&wc))
            RaiseLastOSError();
    }
    m_handle = platform::CreateWindowExW(0, kWindowClass, u"", platform::WS_POPUP, 0, 0, 0, 0, nullptr,
                                         nullptr, nullptr, nullptr);
    if (!m_handle)
        RaiseLastOSError();
    return m_handle;
}

AnsiString TApplication::Title()
{
    if (!m_title.IsEmpty())
        return m_title;
    std::error_code error;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error)
        return AnsiString();
    const std::string stem = exe.stem().string();
    const std::string narrow = platform::Encode(platform::kCp1252, platform::Decode(platform::kCpUtf8, stem));
    return AnsiString(narrow.c_str());
}

void TApplication::FormCreated_(TCustomForm* form)
{
    if (!m_mainForm)
        m_mainForm = form;
}

void TApplication::CreateForm(TClass formClass, TCustomForm** reference)
{
    TComponent* made = formClass->CreateComponent ? formClass->CreateComponent(this) : nullptr;
    auto* form = dynamic_cast<TCustomForm*>(made);
    if (reference)
        *reference = form;
    if (form)
        FormCreated_(form);
}

void TApplication::Notification(TComponent* component, TOperation operation)
{
    TComponent::Notification(component, operation);
    if (operation == opRemove && component == m_mainForm)
        m_mainForm = nullptr;
}

void TApplication::Run()
{
    if (m_mainForm && m_showMainForm)
        m_mainForm->Show();
    while (!m_terminated) {
        try {
            HandleMessage();
        } catch (...) {
            HandleException(this);
        }
    }
    Uninitialize_();
}

void TApplication::Terminate()
{
    platform::PostQuitMessage(0);
}

bool TApplication::ProcessMessage(platform::MSG& msg)
{
    if (!platform::PeekMessageW(&msg, nullptr, 0, 0, platform::PM_REMOVE))
        return false;
    if (msg.message == platform::WM_QUIT) {
        m_terminated = true;
        m_quitCode = int(msg.wParam);
        return true;
    }
    Private::HintMessage_(msg);
    bool handled = false;
    if (OnMessage)
        OnMessage(msg, handled);
    if (!handled)
        EachEvents_([&](TCustomApplicationEvents* e) {
            if (e->OnMessage && !handled)
                e->OnMessage(msg, handled);
        });
    // The multiple-document keys (Ctrl+F4, Ctrl+F6, Ctrl+Tab) while a child is active.
    if (!handled)
        if (TCustomForm* main = m_mainForm;
            main && main->FormStyle() == fsMDIForm && main->ClientHandle() && main->ActiveMDIChild())
            handled = platform::TranslateMDISysAccel(main->ClientHandle(), &msg) != 0;
    if (!handled && !IsKeyMsg(msg)) {
        platform::TranslateMessage(&msg);
        platform::DispatchMessageW(&msg);
    }
    return true;
}

void TApplication::HandleMessage()
{
    platform::MSG msg{};
    if (!ProcessMessage(msg))
        Idle(msg);
}

void TApplication::ProcessMessages()
{
    platform::MSG msg{};
    while (ProcessMessage(msg)) {
    }
}

void TApplication::DoIdle_(bool& done)
{
    if (OnIdle)
        OnIdle(this, done);
    EachEvents_([&](TCustomApplicationEvents* e) {
        if (e->OnIdle)
            e->OnIdle(this, done);
    });
}

void TApplication::Idle(const platform::MSG&)
{
    if (IdleStep_())
        platform::WaitMessage();
}

bool TApplication::IdleStep_()
{
    UpdateMouseControl();
    bool done = true;
    try {
        DoIdle_(done);
        if (done) {
            // A copy: a hook may register or unregister hooks.
            const std::vector<IdleHook> hooks = IdleHooks();
            for (const IdleHook& hook : hooks)
                if (std::any_of(IdleHooks().begin(), IdleHooks().end(),
                                [&](const IdleHook& h) { return h.id == hook.id; }))
                    hook.run();
        }
    } catch (...) {
        HandleException(this);
    }
    return done;
}

void TApplication::EachEvents_(const std::function<void(TCustomApplicationEvents*)>& f)
{
    // The most recent first; a component that goes meanwhile leaves the list.
    const bool outerCancelled = std::exchange(m_cancelled, false);
    const std::vector<TCustomApplicationEvents*> list = m_events;
    for (auto it = list.rbegin(); it != list.rend() && !m_cancelled; ++it) {
        if (std::find(m_events.begin(), m_events.end(), *it) == m_events.end())
            continue;
        TCustomApplicationEvents* const outer = std::exchange(m_dispatching, *it);
        try {
            f(*it);
        } catch (...) {
            m_dispatching = outer;
            m_cancelled = outerCancelled;
            throw;
        }
        m_dispatching = outer;
    }
    m_cancelled = outerCancelled;
}

void TApplication::AddEvents_(TCustomApplicationEvents* events)
{
    m_events.push_back(events);
}

void TApplication::RemoveEvents_(TCustomApplicationEvents* events)
{
    std::erase(m_events, events);
}

void TApplication::HandleException(TObject* sender)
{
    if (platform::HWND capture = platform::GetCapture())
        platform::SendMessageW(capture, platform::WM_CANCELMODE, 0, 0);
    const std::exception_ptr raised = std::current_exception();
    if (!raised)
        return;
    // The class library's own exceptions as they are; any other through the error
    // library's guard, for the text it shows.
    Exception converted{AnsiString()};
    Exception* e = nullptr;
    try {
        std::rethrow_exception(raised);
    } catch (EAbort&) {
        return;
    } catch (Exception& own) {
        e = &own;
    } catch (...) {
        Faulter::ExceptionInfoPtr info;
        Faulter::SafeExecuteCall([&] { std::rethrow_exception(raised); }, info);
        if (!info || info->IsAbortException())
            return;
        converted.SetMessage(AnsiString(info->GetMessage()));
        e = &converted;
    }
    if (OnException) {
        OnException(sender, *e);
        return;
    }
    bool heard = false;
    EachEvents_([&](TCustomApplicationEvents* events) {
        if (events->OnException) {
            heard = true;
            events->OnException(sender, *e);
        }
    });
    if (!heard)
        ShowException(*e);
}

void TApplication::ShowException(Exception& e)
{
    AnsiString text = e.Message();
    // A sentence gets its full stop; one that ends in punctuation keeps it.
    if (!text.IsEmpty() && static_cast<unsigned char>(text.c_str()[text.Length() - 1]) > '.')
        text += ".";
    MessageBox(text.c_str(), Title().c_str(), platform::MB_OK | platform::MB_ICONSTOP);
}

int TApplication::MessageBox(const char* text, const char* caption, std::uint32_t flags)
{
    TCustomForm* active = Screen->ActiveCustomForm();
    void* owner = active && active->HandleAllocated() ? static_cast<void*>(active->Handle()) : nullptr;
    return platform::MessageBoxA(owner, text, caption, flags);
}

bool TApplication::ActionEventRound_(TBasicAction* action, bool execute)
{
    bool handled = false;
    if (TActionEvent& own = execute ? OnActionExecute : OnActionUpdate)
        own(action, handled);
    auto eventOf = [execute](TCustomApplicationEvents* e) -> TActionEvent& {
        return execute ? e->OnActionExecute : e->OnActionUpdate;
    };
    // The idle step asks this of every action: a round (which copies the list) only
    // when a component has the handler.
    if (!handled && std::any_of(m_events.begin(), m_events.end(), [&](auto* e) { return bool(eventOf(e)); }))
        EachEvents_([&](TCustomApplicationEvents* e) {
            if (TActionEvent& event = eventOf(e); event && !handled)
                event(action, handled);
        });
    return handled;
}

void TApplication::ModalStarted()
{
    if (OnModalBegin)
        OnModalBegin(this);
    EachEvents_([&](TCustomApplicationEvents* e) {
        if (e->OnModalBegin)
            e->OnModalBegin(this);
    });
}

void TApplication::ModalFinished()
{
    if (OnModalEnd)
        OnModalEnd(this);
    EachEvents_([&](TCustomApplicationEvents* e) {
        if (e->OnModalEnd)
            e->OnModalEnd(this);
    });
}

void TApplication::SetActive_(bool active)
{
    if (m_active == active)
        return;
    m_active = active;
    if (!active)
        HideHint();
    TNotifyEvent& own = active ? OnActivate : OnDeactivate;
    if (own)
        own(this);
    EachEvents_([&](TCustomApplicationEvents* e) {
        TNotifyEvent& event = active ? e->OnActivate : e->OnDeactivate;
        if (event)
            event(this);
    });
}

void TApplication::BringToFront()
{
    TCustomForm* form = Screen->ActiveCustomForm() ? Screen->ActiveCustomForm() : m_mainForm;
    if (form && form->HandleAllocated())
        platform::SetActiveWindow(form->Handle());
}

void TApplication::Minimize()
{
    if (m_mainForm && m_mainForm->HandleAllocated())
        platform::ShowWindow(m_mainForm->Handle(), platform::SW_MINIMIZE);
}

void TApplication::Restore()
{
    if (m_mainForm && m_mainForm->HandleAllocated() && platform::IsIconic(m_mainForm->Handle()))
        platform::ShowWindow(m_mainForm->Handle(), platform::SW_RESTORE);
}

} // namespace Vcl
