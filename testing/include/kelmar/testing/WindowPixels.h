// A window's pixels read back as the screen shows them, and mouse input in SendInput's
// absolute form: what the window layer's tests and the forms' test driver share.
// Pixels are 0x00RRGGBB, top row first.
#pragma once

#include <platform/winuser.h>

#include <cstdint>
#include <vector>

namespace KelmarTest {

namespace WindowPixelsPrivate {
using namespace platform;

inline std::vector<std::uint32_t> Read(HDC source, int width, int height)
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

// The client area's pixels through GetDC; the whole window's through GetWindowDC when
// `whole`.
inline std::vector<std::uint32_t> WindowPixels(HWND hwnd, bool whole = false)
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

// Draws `hwnd` and its visible descendants into `out` (`width` wide) with the window's
// top-left corner at `at`, inside `clip` (in `out`'s coordinates): a child shows only
// inside its parent's client area and every ancestor's, as Windows shows it.
inline void Compose(HWND hwnd, POINT at, RECT clip, int width, std::vector<std::uint32_t>& out)
{
    RECT r;
    GetWindowRect(hwnd, &r);
    const int w = r.right - r.left, h = r.bottom - r.top;
    const auto own = WindowPixels(hwnd, true);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const int ox = at.x + x, oy = at.y + y;
            if (ox >= clip.left && oy >= clip.top && ox < clip.right && oy < clip.bottom)
                out[std::size_t(oy * width + ox)] = own[std::size_t(y * w + x)];
        }
    }
    // The children's room: this window's client area within what it may show itself.
    RECT client;
    GetClientRect(hwnd, &client);
    POINT origin{0, 0};
    ClientToScreen(hwnd, &origin);
    OffsetRect(&client, at.x + origin.x - r.left, at.y + origin.y - r.top);
    RECT inner;
    if (!IntersectRect(&inner, &client, &clip))
        return;
    // Children bottom of the z-order first, so that the top one ends up in front.
    std::vector<HWND> children;
    for (HWND c = GetWindow(hwnd, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
        children.push_back(c);
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        if (!IsWindowVisible(*it))
            continue;
        RECT cr;
        GetWindowRect(*it, &cr);
        Compose(*it, POINT{at.x + cr.left - r.left, at.y + cr.top - r.top}, inner, width, out);
    }
}

// A window and its visible descendants composed as the screen shows them, each read
// through GetWindowDC and clipped to its ancestors' client areas (width x height of
// the window, top row first).
inline std::vector<std::uint32_t> ComposedWindow(HWND hwnd)
{
    RECT r;
    GetWindowRect(hwnd, &r);
    const int w = r.right - r.left, h = r.bottom - r.top;
    std::vector<std::uint32_t> out(std::size_t(w) * std::size_t(h));
    Compose(hwnd, POINT{0, 0}, RECT{0, 0, w, h}, w, out);
    return out;
}

// A mouse input at a screen point in SendInput's absolute form (0..65535 over the
// screen), the move included.
inline INPUT AbsoluteMouseInput(DWORD flags, POINT screen, DWORD time)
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

} // namespace WindowPixelsPrivate

using WindowPixelsPrivate::AbsoluteMouseInput;
using WindowPixelsPrivate::ComposedWindow;
using WindowPixelsPrivate::WindowPixels;

} // namespace KelmarTest
