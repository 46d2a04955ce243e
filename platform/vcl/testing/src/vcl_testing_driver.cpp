// The driver's life: what it pins, its hooks, its failures and the loop.
#include "vcl_testing_internal.h"

#include <kelmar/testing/ResourceLanguage.h>
#include <platform/gdi.h>
#include <platform/vcl/forms.h>
#include <platform/winuser.h>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QString>
#include <QThread>

#include <cstdio>

namespace Vcl::Testing {

using namespace Private;

namespace {

// Installs the driver's hooks, removes them again and runs the application's message loop on its
// behalf. Message boxes reach the driver through this pointer, modal forms through a lambda, and
// file dialogs through DialogAnswers. Drivers nest: each keeps the outer driver and the hooks it
// replaced and puts them back, so they must end in the reverse order of their making. Answers
// still queued at the end become failures. RunUntilIdle pumps until nothing is left to do,
// RunUntil until a condition holds or the time is up.
FormDriver*& Current()
{
    static FormDriver* current = nullptr;
    return current;
}

// A plain function cannot capture the driver, so it asks Current(). Null texts become empty
// strings before TakeBox_ reads them.
int BoxHook(void*, const char16_t* text, const char16_t* caption, std::uint32_t style)
{
    if (FormDriver* driver = Current())
        return driver->TakeBox_(text ? text : u"", caption ? caption : u"", style);
    return platform::DefaultMessageBoxAnswer(style);
}

using Clock = std::chrono::steady_clock;

int ElapsedMs(Clock::time_point start)
{
    return int(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
}

// Arms a thread timer for the time left, so that the application's own wait for the
// queue ends when it is up; killed at the end of the scope.
struct WakeUp
{
    // With no window given, the system picks the id, and KillTimer needs that one. A time of 0 or
    // less is raised to 1.
    std::uintptr_t id;
    explicit WakeUp(int milliseconds)
        : id(platform::SetTimer(nullptr, 0, std::uint32_t(std::max(milliseconds, 1))))
    {}
    ~WakeUp() { platform::KillTimer(nullptr, id); }
};

} // namespace

namespace Private {

std::string Utf8(const std::u16string& text)
{
    return QString::fromUtf16(text.data(), qsizetype(text.size())).toStdString();
}

std::string ClassNameOf(TObject* object)
{
    return Str(object->ClassName());
}

std::string Described(TComponent* component)
{
    return Str(component->Name()) + " (class " + ClassNameOf(component) + ")";
}

} // namespace Private

FormDriver::FormDriver()
    : placeholders_(CreateOwned<TComponent>(nullptr)), placeholder_(CreateOwned<TComponent>(nullptr))
{
    // The failure does not stop the constructor; the hooks below are installed all the same.
    if (!QCoreApplication::instance() || QThread::currentThread() != QCoreApplication::instance()->thread())
        ADD_FAILURE()
            << "the form driver must be made on the user-interface thread, once the Qt application runs";
    KelmarTest::SetResourceLanguage(u"ENU");
    // Puts the pointer on the last pixel, (1919, 1079) on a 1920 × 1080 screen, so that hovering
    // does not depend on where it was left.
    platform::SetCursorPos(platform::GetSystemMetrics(platform::SM_CXSCREEN) - 1,
                           platform::GetSystemMetrics(platform::SM_CYSCREEN) - 1);
    outer_ = std::exchange(Current(), this);
    oldBox_ = platform::SetMessageBoxHook(&BoxHook);
    oldModal_ = SetModalLoopHook([this](TCustomForm* form) { TakeModal_(form); });
    dialogs_ = std::make_unique<DialogAnswers>(*this);
}

FormDriver::~FormDriver()
{
    // Goes first, while the driver it refers to is still whole.
    dialogs_.reset();
    SetModalLoopHook(std::move(oldModal_));
    platform::SetMessageBoxHook(oldBox_);
    Current() = outer_;
    for (const Answer& answer : answers_)
        Fail_(Unused_(answer));
}

void FormDriver::Fail_(const std::string& text)
{
    TCustomForm* active = Screen->ActiveCustomForm();
    ADD_FAILURE() << text << "\n" << (active ? DumpForm(active) : std::string("(no active form)\n"));
}

std::uint32_t FormDriver::Tick_(std::uint32_t step)
{
    // Returns the time before the step: at 1000 with a step of 5, this event gets 1000 and the
    // next 1005.
    const std::uint32_t now = clock_;
    clock_ += step;
    return now;
}

// ---- the loop ----

void FormDriver::RunUntilIdle(int timeoutMs)
{
    const Clock::time_point start = Clock::now();
    for (;;) {
        platform::MSG msg{};
        if (Application->ProcessMessage(msg)) {
            // An empty message must not overwrite the last real one, which the timeout report
            // names.
            if (msg.message != platform::WM_NULL || msg.hwnd)
                last_ = msg;
        } else if (Application->IdleStep_() &&
                   !platform::PeekMessageW(&msg, nullptr, 0, 0, platform::PM_NOREMOVE)) {
            // The queue is looked at after the idle step, because idle work can post new messages.
            return;
        }
        // Checked after each pass, busy or not, so an endless stream of messages ends here too. A
        // handler that blocks is not interrupted.
        if (ElapsedMs(start) >= timeoutMs) {
            char number[16];
            std::snprintf(number, sizeof number, "0x%04X", unsigned(last_.message));
            TWinControl* control = last_.hwnd ? FindControl(last_.hwnd) : nullptr;
            Fail_("the loop did not become idle within " + std::to_string(timeoutMs) + " ms; last message " +
                  number + " to " + (control ? Described(control) : std::string("a window of no control")));
            return;
        }
    }
}

void FormDriver::RunFor(int milliseconds)
{
    // The predicate never holds and the empty text keeps the timeout from counting as a failure.
    RunUntil([] { return false; }, milliseconds, {});
}

void FormDriver::RunUntil(const std::function<bool()>& predicate, int timeoutMs, const std::string& what)
{
    const Clock::time_point start = Clock::now();
    // Without the timer, WaitMessage could sleep past the timeout when nothing else arrives.
    const WakeUp wakeUp(timeoutMs);
    for (;;) {
        if (predicate())
            return;
        if (ElapsedMs(start) >= timeoutMs)
            break;
        platform::MSG msg{};
        if (!Application->ProcessMessage(msg)) {
            Application->IdleStep_();
            // Idle work may have met the condition without posting anything, so it is asked again
            // before the wait.
            if (predicate())
                return;
            platform::WaitMessage();
        }
    }
    if (!what.empty())
        Fail_("gave up waiting for " + what + " after " + std::to_string(timeoutMs) + " ms");
}

} // namespace Vcl::Testing
