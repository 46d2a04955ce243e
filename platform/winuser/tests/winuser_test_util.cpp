#include "winuser_test_util.h"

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
    Rec().log.push_back(Msg{hwnd, message, wParam, lParam});
    if (Rec().answer) {
        if (const auto result = Rec().answer(hwnd, message, wParam, lParam))
            return *result;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

ATOM TestClass(const char16_t* name, UINT style, HBRUSH background)
{
    WNDCLASSEXW existing{};
    existing.cbSize = sizeof existing;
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

namespace {
std::vector<std::uint32_t> Read(HDC source, int width, int height)
{
    std::vector<std::uint32_t> out(std::size_t(width) * std::size_t(height));
    BITMAPINFO info{};
    info.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), width, -height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HDC memory = CreateCompatibleDC(source);
    HBITMAP section = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(memory, section);
    BitBlt(memory, 0, 0, width, height, source, 0, 0, SRCCOPY);
    SelectObject(memory, old);
    GetDIBits(memory, section, 0, UINT(height), out.data(), &info, DIB_RGB_COLORS);
    for (auto& p : out)
        p &= 0xFFFFFF;
    DeleteObject(section);
    DeleteDC(memory);
    return out;
}

void Compose(HWND hwnd, POINT at, int width, int height, std::vector<std::uint32_t>& out)
{
    RECT r;
    GetWindowRect(hwnd, &r);
    const int w = r.right - r.left, h = r.bottom - r.top;
    const auto own = Pixels(hwnd, true);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const int ox = at.x + x, oy = at.y + y;
            if (ox >= 0 && oy >= 0 && ox < width && oy < height)
                out[std::size_t(oy * width + ox)] = own[std::size_t(y * w + x)];
        }
    }
    // Children bottom of the z-order first, so that the top one ends up in front.
    std::vector<HWND> children;
    for (HWND c = GetWindow(hwnd, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
        children.push_back(c);
    RECT top;
    GetWindowRect(hwnd, &top);
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        if (!IsWindowVisible(*it))
            continue;
        RECT cr;
        GetWindowRect(*it, &cr);
        Compose(*it, POINT{at.x + cr.left - top.left, at.y + cr.top - top.top}, width, height, out);
    }
}
} // namespace

std::vector<std::uint32_t> Pixels(HWND hwnd, bool whole)
{
    RECT r;
    if (whole) {
        GetWindowRect(hwnd, &r);
        OffsetRect(&r, -r.left, -r.top);
    } else {
        GetClientRect(hwnd, &r);
    }
    HDC dc = whole ? GetWindowDC(hwnd) : GetDC(hwnd);
    auto out = Read(dc, r.right, r.bottom);
    ReleaseDC(hwnd, dc);
    return out;
}

std::vector<std::uint32_t> Composed(HWND hwnd)
{
    RECT r;
    GetWindowRect(hwnd, &r);
    const int w = r.right - r.left, h = r.bottom - r.top;
    std::vector<std::uint32_t> out(std::size_t(w) * std::size_t(h));
    Compose(hwnd, POINT{0, 0}, w, h, out);
    return out;
}

namespace {
INPUT MouseInput(DWORD flags, POINT screen, DWORD time)
{
    INPUT in{};
    in.type = INPUT_MOUSE;
    const int w = GetSystemMetrics(SM_CXSCREEN), h = GetSystemMetrics(SM_CYSCREEN);
    // The absolute form: 0..65535 over the screen.
    in.mi.dx = LONG((std::int64_t(screen.x) * 65536 + w / 2) / w);
    in.mi.dy = LONG((std::int64_t(screen.y) * 65536 + h / 2) / h);
    in.mi.dwFlags = flags | MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
    in.mi.time = time;
    return in;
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
    Rec().log.clear();
}

void ParentTest::TearDown()
{
    Rec().answer = nullptr; // it may hold references to the test's own variables
    ReleaseCapture();
    DestroyWindow(top_);
    Pump(0);
    Rec().Clear();
}

std::vector<WORD> ParentTest::Notices(HWND control, int id) const
{
    std::vector<WORD> out;
    for (const Msg& m : Rec().log) {
        if (m.hwnd == top_.hwnd && m.message == WM_COMMAND && m.lParam == LPARAM(control)) {
            EXPECT_EQ(LOWORD(m.wParam), id);
            out.push_back(HIWORD(m.wParam));
        }
    }
    return out;
}

} // namespace WinTest
