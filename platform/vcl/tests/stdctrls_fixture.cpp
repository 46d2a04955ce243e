// The standard controls' test form.
#include "stdctrls_fixture.h"

namespace VclStdTest {

void StdControlsTest::SetUp()
{
    // The registration frames the life of the form: it comes before the controls are made and is
    // undone after they are destroyed.
    RegisterStdControls();
    owner_ = CreateOwned<TComponent>(nullptr);
    form_ = Create<VclFocusTest::TFocusForm>(owner_.get());
    form_->SetName("F");
    form_->SetBounds(100, 100, 400, 300);
    platform::ShowWindow(form_->Handle(), platform::SW_SHOW);
    WinTest::Pump();
    // The former setting is kept, and TearDown puts it back for the tests that follow.
    translating_ = platform::winuser::SetTranslateCharacters(true);
    // Showing the form may already have logged events, and a test should start with an empty log.
    VclFocusTest::Log().clear();
}

void StdControlsTest::TearDown()
{
    platform::winuser::SetTranslateCharacters(translating_);
    // Destroys the form and the controls made under this owner. The messages still waiting are
    // then handled before the classes are unregistered.
    owner_.reset();
    WinTest::Pump();
    UnRegisterStdControls();
}

void StdControlsTest::Type(const std::string& text)
{
    for (char c : text) {
        const bool upper = c >= 'A' && c <= 'Z';
        if (upper)
            WinTest::Key(platform::VK_SHIFT, true);
        // Tap takes a key and not a character: a letter's key code is its capital, so 'b' is sent
        // as 'B', and Shift held around it makes the capital. Digits are their own key codes.
        WinTest::Tap(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
        if (upper)
            WinTest::Key(platform::VK_SHIFT, false);
        VclFocusTest::Run();
    }
    WinTest::Pump();
    VclFocusTest::Run();
}

void StdControlsTest::ClickAt(platform::HWND window, int x, int y)
{
    // Mouse input is given in screen coordinates, so the client point is converted first.
    platform::POINT p{x, y};
    platform::ClientToScreen(window, &p);
    WinTest::Click(p);
    WinTest::Pump();
    VclFocusTest::Run();
}

void StdControlsTest::DragAt(platform::HWND window, platform::POINT from, platform::POINT to)
{
    platform::ClientToScreen(window, &from);
    platform::ClientToScreen(window, &to);
    WinTest::MoveTo(from);
    WinTest::Button(platform::MOUSEEVENTF_LEFTDOWN, from);
    WinTest::Pump();
    // The press was handled before this move, so that the window sees a drag and not a jump.
    WinTest::MoveTo(to);
    WinTest::Pump();
    WinTest::Button(platform::MOUSEEVENTF_LEFTUP, to);
    WinTest::Pump();
}

::DWORD StdControlsTest::Style(platform::HWND window)
{
    return ::DWORD(platform::GetWindowLongPtrW(window, platform::GWL_STYLE));
}

void TEventLog::Add(TObject* sender, const char* event)
{
    lines.push_back(VclFocusTest::NameOf(dynamic_cast<TComponent*>(sender)) + " " + event);
}

} // namespace VclStdTest
