#include "scene.h"

namespace Scene {

namespace {

LRESULT SceneProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message != WM_PAINT)
        return DefWindowProcW(hwnd, message, wParam, lParam);
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    HBRUSH fill = CreateSolidBrush(kFillColour);
    FillRect(dc, &kFill, fill);
    HBRUSH frame = CreateSolidBrush(kFrameColour);
    FrameRect(dc, &kFrame, frame);
    DrawFocusRect(dc, &kFocus);
    HBRUSH hatch = CreateHatchBrush(HS_DIAGCROSS, kHatchColour);
    SetBkMode(dc, OPAQUE);
    SetBkColor(dc, GetSysColor(COLOR_WINDOW));
    FillRect(dc, &kHatch, hatch);
    std::uint32_t bits[64];
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
            const COLORREF c = PatternPixel(x, y);
            bits[y * 8 + x] = (std::uint32_t(GetRValue(c)) << 16) | (std::uint32_t(GetGValue(c)) << 8) | GetBValue(c);
        }
    }
    HBITMAP tile = CreateBitmap(8, 8, 1, 32, bits);
    HBRUSH pattern = CreatePatternBrush(tile);
    FillRect(dc, &kPattern, pattern);
    HGDIOBJ pen = SelectObject(dc, GetStockObject(BLACK_PEN));
    MoveToEx(dc, kLineFrom.x, kLineFrom.y, nullptr);
    LineTo(dc, kLineTo.x, kLineTo.y);
    SelectObject(dc, pen);
    for (HGDIOBJ o : {static_cast<HGDIOBJ>(fill), static_cast<HGDIOBJ>(frame), static_cast<HGDIOBJ>(hatch),
                      static_cast<HGDIOBJ>(pattern), static_cast<HGDIOBJ>(tile)})
        DeleteObject(o);
    EndPaint(hwnd, &ps);
    return 0;
}

void Register()
{
    WNDCLASSEXW info{};
    info.cbSize = sizeof info;
    if (GetClassInfoExW(nullptr, u"Scene", &info))
        return;
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = SceneProc;
    wc.hbrBackground = reinterpret_cast<HBRUSH>(std::uintptr_t(COLOR_WINDOW + 1));
    wc.lpszClassName = u"Scene";
    RegisterClassExW(&wc);
    wc.lpfnWndProc = DefWindowProcW;
    wc.hbrBackground = CreateSolidBrush(kChildColour);
    wc.lpszClassName = u"SceneChild";
    RegisterClassExW(&wc);
}

std::uint32_t Px(COLORREF c)
{
    return (std::uint32_t(GetRValue(c)) << 16) | (std::uint32_t(GetGValue(c)) << 8) | GetBValue(c);
}

} // namespace

HWND Make()
{
    Register();
    const HWND hwnd = CreateWindowExW(0, u"Scene", u"", WS_POPUP | WS_VISIBLE, kX, kY, kWidth, kHeight, nullptr,
                                      nullptr, nullptr, nullptr);
    CreateWindowExW(WS_EX_CLIENTEDGE, u"SceneChild", u"", WS_CHILD | WS_VISIBLE, kChild.left, kChild.top,
                    kChild.right - kChild.left, kChild.bottom - kChild.top, hwnd, nullptr, nullptr, nullptr);
    RedrawWindow(hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
    return hwnd;
}

std::vector<std::uint32_t> Expected()
{
    std::vector<std::uint32_t> image(std::size_t(kWidth * kHeight), Px(GetSysColor(COLOR_WINDOW)));
    const auto set = [&](int x, int y, std::uint32_t p) { image[std::size_t(y * kWidth + x)] = p; };
    const auto at = [&](int x, int y) { return image[std::size_t(y * kWidth + x)]; };
    const auto box = [&](RECT r, auto colourAt) {
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
                set(x, y, colourAt(x, y));
    };
    box(kFill, [](int, int) { return Px(kFillColour); });
    // A frame: the outermost ring of pixels.
    box(kFrame, [&](int x, int y) {
        const bool edge = x == kFrame.left || x == kFrame.right - 1 || y == kFrame.top || y == kFrame.bottom - 1;
        return edge ? Px(kFrameColour) : at(x, y);
    });
    // The focus rectangle inverts every second pixel of its ring: those whose
    // coordinates add up to an even number.
    box(kFocus, [&](int x, int y) {
        const bool edge = x == kFocus.left || x == kFocus.right - 1 || y == kFocus.top || y == kFocus.bottom - 1;
        return edge && (x + y) % 2 == 0 ? (~at(x, y) & 0xFFFFFF) : at(x, y);
    });
    // The diagonal cross hatch: both diagonals of each 8 x 8 cell of the device,
    // the rest in the background colour.
    box(kHatch, [&](int x, int y) {
        const int cx = x % 8, cy = y % 8;
        return cx == cy || cx == 7 - cy ? Px(kHatchColour) : Px(GetSysColor(COLOR_WINDOW));
    });
    box(kPattern, [](int x, int y) { return Px(PatternPixel(x % 8, y % 8)); });
    // The line: for each column from the start up to (not including) the end, the
    // row nearest to the ideal line (the scene's slope has no ties).
    const int dx = kLineTo.x - kLineFrom.x, dy = kLineTo.y - kLineFrom.y;
    for (int x = kLineFrom.x; x < kLineTo.x; ++x) {
        const int y = kLineFrom.y + ((x - kLineFrom.x) * dy * 2 + dx) / (2 * dx);
        set(x, y, 0);
    }
    // The child: its class brush inside a sunken edge of two rings, the top and
    // left lines drawn first, the bottom and right ones over the corners.
    RECT ring = kChild;
    const int colours[2][2] = {{COLOR_BTNSHADOW, COLOR_BTNHIGHLIGHT}, {COLOR_3DDKSHADOW, COLOR_3DLIGHT}};
    box(kChild, [](int, int) { return Px(kChildColour); });
    for (const auto& pair : colours) {
        box(ring, [&](int x, int y) {
            if (x == ring.right - 1 || y == ring.bottom - 1)
                return Px(GetSysColor(pair[1]));
            if (x == ring.left || y == ring.top)
                return Px(GetSysColor(pair[0]));
            return at(x, y);
        });
        ring = RECT{ring.left + 1, ring.top + 1, ring.right - 1, ring.bottom - 1};
    }
    return image;
}

} // namespace Scene
