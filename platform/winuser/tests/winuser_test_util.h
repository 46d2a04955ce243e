// Windows of test classes whose procedure records every message, input through
// SendInput, and a window's pixels read back through GetDC and GetDIBits.
#pragma once

#include "platform/winuser.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <vector>

namespace platform {
// gtest's comparison and printing of rectangles.
inline bool operator==(const RECT& a, const RECT& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
inline void PrintTo(const RECT& r, std::ostream* os)
{
    *os << "(" << r.left << ", " << r.top << ", " << r.right - r.left << " x " << r.bottom - r.top << ")";
}
} // namespace platform

namespace WinTest {

using namespace platform;

struct Msg
{
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

// What the recording procedure does: it logs the message, then asks `answer`,
// whose value (when it gives one) is the result; otherwise DefWindowProcW.
struct Recorder
{
    std::vector<Msg> log;
    std::function<std::optional<LRESULT>(HWND, UINT, WPARAM, LPARAM)> answer;
    void Clear()
    {
        log.clear();
        answer = nullptr;
    }
};
Recorder& Rec();
LRESULT RecordingProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// Registers a class of the recording procedure once per process.
ATOM TestClass(const char16_t* name, UINT style = 0, HBRUSH background = nullptr);

// The messages of one window, in order, with only those of `only` when given.
std::vector<UINT> Messages(HWND hwnd, std::vector<UINT> only = {});
// The first logged message of a window with this id.
std::optional<Msg> First(HWND hwnd, UINT message);

// Destroys the window at the end of the scope when it still exists.
struct Owned
{
    HWND hwnd = nullptr;
    explicit Owned(HWND h = nullptr) : hwnd(h) {}
    ~Owned()
    {
        if (hwnd && IsWindow(hwnd))
            DestroyWindow(hwnd);
    }
    Owned(const Owned&) = delete;
    Owned& operator=(const Owned&) = delete;
    operator HWND() const { return hwnd; }
};

// A top-level WS_POPUP window of the class at (x, y), shown when asked.
HWND Popup(const char16_t* cls, int x, int y, int w, int h, bool show = true, DWORD exStyle = 0);

// The client area's pixels (0x00RRGGBB, top row first) through GetDC; the whole
// window's through GetWindowDC when `whole`.
std::vector<std::uint32_t> Pixels(HWND hwnd, bool whole = false);
// A window and its visible descendants composed as the screen shows them, each
// read through GetWindowDC (width x height of the window, top row first).
std::vector<std::uint32_t> Composed(HWND hwnd);

// The thread's shown menu popups (class "#32768"), top first: other processes'
// windows (tests run side by side) are left out.
std::vector<HWND> ThreadPopups();

// Input through SendInput.
void MoveTo(POINT screen, DWORD time = 0);
void Button(DWORD flag, POINT screen, DWORD time = 0);
void Click(POINT screen, DWORD time = 0);
// `time` 0 is the current tick count, as for the mouse.
void Key(int vk, bool down, DWORD time = 0);
void Tap(int vk, DWORD time = 0);

// Lets Qt deliver events (and the queue) for a while.
void Pump(std::uint32_t milliseconds = 20);

// A test whose controls are children of a recording WS_POPUP window of its own class,
// made at (100, 100) for each test and gone after it, with the log cleared.
class ParentTest : public testing::Test
{
protected:
    ParentTest(const char16_t* cls, int width, int height) : cls_(cls), width_(width), height_(height) {}
    void SetUp() override;
    void TearDown() override;
    // The notices the parent received from a control in WM_COMMAND, in order; each
    // must carry the control's id.
    std::vector<WORD> Notices(HWND control, int id) const;
    Owned top_;

private:
    const char16_t* cls_;
    int width_;
    int height_;
};

constexpr std::uint32_t Px(COLORREF c)
{
    return (std::uint32_t(GetRValue(c)) << 16) | (std::uint32_t(GetGValue(c)) << 8) | GetBValue(c);
}

} // namespace WinTest
