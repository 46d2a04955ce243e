/*
 * Runs the message log, the synthetic input and the pixel reads that the window tests share. A
 * test registers a class with TestClass, opens a window with Popup, sends input, pumps events and
 * then asks Messages, First or Notices what arrived. One process-wide log holds the messages of
 * all such windows, so these readers filter by handle. ParentTest empties the log around each
 * test, because the recorder outlives them.
 */
#include "winuser_test_util.h"

#include <kelmar/testing/WindowPixels.h>

#include <algorithm>
#include <string>

namespace WinTest {

Recorder& Rec()
{
    static Recorder recorder;
    return recorder;
}

LRESULT RecordingProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Logging comes first, so a message is recorded even when `answer` handles it, and messages
    // sent from within `answer` or DefWindowProcW land after it.
    Rec().log.push_back(Msg{hwnd, message, wParam, lParam});
    if (Rec().answer) {
        // An optional holding 0 still counts as an answer; only nullopt falls through to
        // DefWindowProcW.
        if (const auto result = Rec().answer(hwnd, message, wParam, lParam))
            return *result;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

ATOM TestClass(const char16_t* name, UINT style, HBRUSH background)
{
    WNDCLASSEXW existing{};
    existing.cbSize = sizeof existing;
    // The first registration of a name wins: a later call with another style or background gets
    // the existing atom and its arguments are ignored.
    if (const ATOM atom = ATOM(GetClassInfoExW(nullptr, name, &existing)))
        return atom;
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.style = style;
    wc.lpfnWndProc = RecordingProc;
    wc.hbrBackground = background ? background : reinterpret_cast<HBRUSH>(std::uintptr_t(COLOR_WINDOW + 1));
    wc.lpszClassName = name;
    return RegisterClassExW(&wc);
}

std::vector<UINT> Messages(HWND hwnd, std::vector<UINT> only)
{
    std::vector<UINT> out;
    for (const Msg& m : Rec().log) {
        if (m.hwnd == hwnd && (only.empty() || std::find(only.begin(), only.end(), m.message) != only.end()))
            out.push_back(m.message);
    }
    return out;
}

std::optional<Msg> First(HWND hwnd, UINT message)
{
    for (const Msg& m : Rec().log) {
        if (m.hwnd == hwnd && m.message == message)
            return m;
    }
    return std::nullopt;
}

HWND Popup(const char16_t* cls, int x, int y, int w, int h, bool show, DWORD exStyle)
{
    return CreateWindowExW(exStyle, cls, u"", WS_POPUP | (show ? WS_VISIBLE : 0), x, y, w, h, nullptr,
                           nullptr, nullptr, nullptr);
}

std::vector<std::uint32_t> Pixels(HWND hwnd, bool whole)
{
    return KelmarTest::WindowPixels(hwnd, whole);
}

std::vector<std::uint32_t> Composed(HWND hwnd)
{
    return KelmarTest::ComposedWindow(hwnd);
}

namespace {
INPUT MouseInput(DWORD flags, POINT screen, DWORD time)
{
    return KelmarTest::AbsoluteMouseInput(flags, screen, time);
}
} // namespace

void MoveTo(POINT screen, DWORD time)
{
    const INPUT in = MouseInput(0, screen, time);
    SendInput(1, &in, sizeof in);
}

std::vector<HWND> ThreadPopups()
{
    std::vector<HWND> out;
    EnumWindows(
        [](HWND hwnd, LPARAM list) {
            char16_t name[16] = {};
            GetClassNameW(hwnd, name, 16);
            // The buffer cuts longer class names to 15 characters, which can't equal this
            // six-character one.
            if (std::u16string(name) == u"#32768" && IsWindowVisible(hwnd) &&
                GetWindowThreadProcessId(hwnd, nullptr) == GetCurrentThreadId())
                reinterpret_cast<std::vector<HWND>*>(list)->push_back(hwnd);
            return BOOL(1);
        },
        reinterpret_cast<LPARAM>(&out));
    return out;
}

void Button(DWORD flag, POINT screen, DWORD time)
{
    const INPUT in = MouseInput(flag, screen, time);
    SendInput(1, &in, sizeof in);
}

void Click(POINT screen, DWORD time)
{
    Button(MOUSEEVENTF_LEFTDOWN, screen, time);
    Button(MOUSEEVENTF_LEFTUP, screen, time);
}

void Key(int vk, bool down, DWORD time)
{
    INPUT in{};
    in.type = INPUT_KEYBOARD;
    in.ki.wVk = WORD(vk);
    in.ki.dwFlags = down ? 0 : KEYEVENTF_KEYUP;
    in.ki.time = time;
    SendInput(1, &in, sizeof in);
}

void Tap(int vk, DWORD time)
{
    Key(vk, true, time);
    Key(vk, false, time);
}

void Pump(std::uint32_t milliseconds)
{
    winuser::ProcessEvents(milliseconds);
}

void ParentTest::SetUp()
{
    Rec().Clear();
    TestClass(cls_);
    top_.hwnd = Popup(cls_, 100, 100, width_, height_);
    Pump(0);
    // Drops the creation messages only; an `answer` must be set after this SetUp, since the Clear
    // above removes an earlier one.
    Rec().log.clear();
}

void ParentTest::TearDown()
{
    Rec().answer = nullptr; // it may hold references to the test's own variables
    ReleaseCapture();
    // `top_` keeps the old handle, and its destructor's IsWindow check prevents a second destroy.
    // The messages of this teardown are logged too, hence the Clear at the end.
    DestroyWindow(top_);
    Pump(0);
    Rec().Clear();
}

std::vector<WORD> ParentTest::Notices(HWND control, int id) const
{
    std::vector<WORD> out;
    for (const Msg& m : Rec().log) {
        // WM_COMMAND carries the control's handle in lParam, its id in the low word of wParam and
        // the notice in the high word: 0x00030007 is notice 3 from id 7.
        if (m.hwnd == top_.hwnd && m.message == WM_COMMAND && m.lParam == LPARAM(control)) {
            // A wrong id fails the test without stopping it, so the notice is still returned.
            EXPECT_EQ(LOWORD(m.wParam), id);
            out.push_back(HIWORD(m.wParam));
        }
    }
    return out;
}

} // namespace WinTest
