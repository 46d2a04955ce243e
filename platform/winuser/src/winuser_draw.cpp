// The drawing helpers of the window manager: edges, frame controls, caption bars and
// images in states, all drawn on the device context's own calls so that every pixel
// follows from the rules in winuser.h.
#include "winuser_internal.h"

#include <platform/codepage.h>
#include <platform/syserror.h>

#include <algorithm>
#include <string>
#include <vector>

namespace platform::winuser {

namespace {

void Fill(HDC dc, int left, int top, int right, int bottom, int colour)
{
    if (right <= left || bottom <= top)
        return;
    const RECT r{left, top, right, bottom};
    FillRect(dc, &r, GetSysColorBrush(colour));
}

// One ring of an edge: the top and left lines in `topLeft`, then the bottom and right
// lines over them in `bottomRight`.
void Ring(HDC dc, const RECT& r, UINT sides, int topLeft, int bottomRight)
{
    if (sides & BF_TOP)
        Fill(dc, r.left, r.top, r.right, r.top + 1, topLeft);
    if (sides & BF_LEFT)
        Fill(dc, r.left, r.top, r.left + 1, r.bottom, topLeft);
    if (sides & BF_BOTTOM)
        Fill(dc, r.left, r.bottom - 1, r.right, r.bottom, bottomRight);
    if (sides & BF_RIGHT)
        Fill(dc, r.right - 1, r.top, r.right, r.bottom, bottomRight);
}

void Shrink(RECT& r, UINT sides)
{
    if (sides & BF_LEFT)
        ++r.left;
    if (sides & BF_TOP)
        ++r.top;
    if (sides & BF_RIGHT)
        --r.right;
    if (sides & BF_BOTTOM)
        --r.bottom;
}

struct EdgeColours
{
    int topLeft, bottomRight;
};

// BF_SOFT swaps the top-left colours of a raised pair or of a sunken pair only; an
// etched or bumped edge, or a single one, keeps its colours.
bool Soft(UINT edge, UINT flags)
{
    const bool raised = (edge & BDR_RAISEDOUTER) && (edge & BDR_RAISEDINNER);
    const bool sunken = (edge & BDR_SUNKENOUTER) && (edge & BDR_SUNKENINNER);
    return (flags & BF_SOFT) && (raised || sunken);
}

EdgeColours Outer(UINT edge, UINT flags)
{
    if (flags & BF_MONO)
        return {COLOR_WINDOWFRAME, COLOR_WINDOWFRAME};
    if (flags & BF_FLAT)
        return {COLOR_BTNSHADOW, COLOR_BTNSHADOW};
    if (edge & BDR_RAISEDOUTER)
        return {Soft(edge, flags) ? COLOR_BTNHIGHLIGHT : COLOR_3DLIGHT, COLOR_3DDKSHADOW};
    return {Soft(edge, flags) ? COLOR_3DDKSHADOW : COLOR_BTNSHADOW, COLOR_BTNHIGHLIGHT};
}

EdgeColours Inner(UINT edge, UINT flags)
{
    if (flags & BF_MONO)
        return {COLOR_WINDOW, COLOR_WINDOW};
    if (flags & BF_FLAT)
        return {COLOR_BTNFACE, COLOR_BTNFACE};
    if (edge & BDR_RAISEDINNER)
        return {Soft(edge, flags) ? COLOR_3DLIGHT : COLOR_BTNHIGHLIGHT, COLOR_BTNSHADOW};
    return {Soft(edge, flags) ? COLOR_BTNSHADOW : COLOR_3DDKSHADOW, COLOR_3DLIGHT};
}

// --- Caption-button glyphs -------------------------------------------------------------------

constexpr const char* kHelpMask[] = {"011110", "110011", "000011", "000110",
                                     "001100", "001100", "000000", "001100"};

// The glyph's pixels in a box of side n, as (x, y) inside the box; `clear` the pixels
// painted with the face (the restore glyph's front window).
struct Glyph
{
    std::vector<POINT> ink, clear;
};

void Outline(Glyph& g, int x0, int y0, int side)
{
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            if (y < 2 || y == side - 1 || x == 0 || x == side - 1)
                g.ink.push_back({x0 + x, y0 + y});
}

Glyph MakeGlyph(UINT kind, int n)
{
    Glyph g;
    switch (kind) {
    case DFCS_CAPTIONCLOSE:
        for (int i = 0; i < n; ++i)
            for (int d = 0; d < 2; ++d) {
                if (i + d < n)
                    g.ink.push_back({i + d, i});
                if (n - 1 - i + d < n)
                    g.ink.push_back({n - 1 - i + d, i});
            }
        break;
    case DFCS_CAPTIONMIN:
        for (int y = n - 2; y < n; ++y)
            for (int x = 0; x < n - 2; ++x)
                g.ink.push_back({x, y});
        break;
    case DFCS_CAPTIONMAX:
        Outline(g, 0, 0, n);
        break;
    case DFCS_CAPTIONRESTORE: {
        const int side = n - 2;
        Outline(g, 2, 0, side);
        Glyph front;
        Outline(front, 0, 2, side);
        // The front window hides the back one: its inside is the face.
        for (int y = 2; y < side - 1; ++y)
            for (int x = 1; x < side - 1; ++x)
                g.clear.push_back({x, 2 + y});
        std::erase_if(g.ink,
                      [&](POINT p) { return p.x >= 1 && p.x < side - 1 && p.y >= 4 && p.y < 2 + side - 1; });
        g.ink.insert(g.ink.end(), front.ink.begin(), front.ink.end());
        break;
    }
    case DFCS_CAPTIONHELP: {
        const int w = 3 * n / 4;
        const int x0 = (n - w) / 2;
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < w; ++x)
                if (kHelpMask[y * 8 / n][x * 6 / w] == '1')
                    g.ink.push_back({x0 + x, y});
        break;
    }
    default:
        break;
    }
    return g;
}

void Paint(HDC dc, const std::vector<POINT>& points, int dx, int dy, int colour)
{
    for (POINT p : points)
        Fill(dc, p.x + dx, p.y + dy, p.x + dx + 1, p.y + dy + 1, colour);
}

} // namespace

BOOL DrawFrameButton(HDC dc, RECT& rect, UINT type, UINT state)
{
    const UINT kind = state & 0x00FF;
    if (type == DFC_BUTTON && kind != DFCS_BUTTONPUSH) {
        SetLastError(120);
        return 0;
    }
    if (type == DFC_CAPTION && kind > DFCS_CAPTIONHELP) {
        SetLastError(87);
        return 0;
    }
    const bool pushed = state & (DFCS_PUSHED | DFCS_CHECKED);
    const UINT middle = (state & DFCS_TRANSPARENT) ? 0 : BF_MIDDLE;
    RECT inside = rect;
    if (state & DFCS_FLAT) {
        const RECT r = rect;
        FrameRect(dc, &r, GetSysColorBrush(COLOR_BTNSHADOW));
        InflateRect(&inside, -1, -1);
        if (middle)
            Fill(dc, inside.left, inside.top, inside.right, inside.bottom, COLOR_BTNFACE);
    } else {
        DrawEdge(dc, &inside, pushed ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT | BF_SOFT | BF_ADJUST | middle);
    }
    if (type == DFC_CAPTION) {
        const int w = rect.right - rect.left, h = rect.bottom - rect.top;
        int n = std::max(4, std::min(w, h) - 8);
        n -= n % 2;
        const int x0 = rect.left + (w - n) / 2 + (pushed ? 1 : 0);
        const int y0 = rect.top + (h - n) / 2 + (pushed ? 1 : 0);
        const Glyph g = MakeGlyph(kind, n);
        Paint(dc, g.clear, x0, y0, COLOR_BTNFACE);
        if (state & DFCS_INACTIVE) {
            Paint(dc, g.ink, x0 + 1, y0 + 1, COLOR_BTNHIGHLIGHT);
            Paint(dc, g.ink, x0, y0, COLOR_BTNSHADOW);
        } else {
            Paint(dc, g.ink, x0, y0, COLOR_BTNTEXT);
        }
    }
    if (state & DFCS_ADJUSTRECT)
        rect = inside;
    return 1;
}

} // namespace platform::winuser

namespace platform {

using namespace winuser;

BOOL DrawEdge(HDC dc, RECT* rect, UINT edge, UINT flags)
{
    if (!rect) {
        SetLastError(87);
        return 0;
    }
    if (flags & BF_DIAGONAL) {
        SetLastError(120);
        return 0;
    }
    const UINT sides = flags & BF_RECT;
    RECT r = *rect;
    if (edge & BDR_OUTER) {
        const EdgeColours c = Outer(edge, flags);
        Ring(dc, r, sides, c.topLeft, c.bottomRight);
        Shrink(r, sides);
    }
    if (edge & BDR_INNER) {
        const EdgeColours c = Inner(edge, flags);
        Ring(dc, r, sides, c.topLeft, c.bottomRight);
        Shrink(r, sides);
    }
    if (flags & BF_MIDDLE)
        Fill(dc, r.left, r.top, r.right, r.bottom, (flags & BF_MONO) ? COLOR_WINDOW : COLOR_BTNFACE);
    if (flags & BF_ADJUST)
        *rect = r;
    return 1;
}

BOOL DrawCaption(HWND hwnd, HDC dc, const RECT* rect, UINT flags)
{
    if (!rect) {
        SetLastError(87);
        return 0;
    }
    const bool active = flags & DC_ACTIVE;
    const int base = active ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION;
    const int w = rect->right - rect->left;
    if ((flags & DC_GRADIENT) && w > 1) {
        const COLORREF c0 = GetSysColor(base);
        const COLORREF c1 = GetSysColor(active ? COLOR_GRADIENTACTIVECAPTION : COLOR_GRADIENTINACTIVECAPTION);
        auto mix = [&](int a, int b, int x) { return a + (b - a) * x / (w - 1); };
        for (int x = 0; x < w; ++x) {
            const HBRUSH brush = CreateSolidBrush(RGB(mix(GetRValue(c0), GetRValue(c1), x),
                                                      mix(GetGValue(c0), GetGValue(c1), x),
                                                      mix(GetBValue(c0), GetBValue(c1), x)));
            const RECT column{rect->left + x, rect->top, rect->left + x + 1, rect->bottom};
            FillRect(dc, &column, brush);
            DeleteObject(brush);
        }
    } else {
        FillRect(dc, rect, GetSysColorBrush(base));
    }
    if (!(flags & DC_TEXT) || !hwnd)
        return 1;
    const int length = GetWindowTextLengthW(hwnd);
    if (length <= 0)
        return 1;
    std::u16string text(std::size_t(length) + 1, u'\0');
    text.resize(std::size_t(GetWindowTextW(hwnd, text.data(), length + 1)));
    NONCLIENTMETRICSW m{};
    m.cbSize = sizeof m;
    SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof m, &m, 0);
    LOGFONTW lf = (flags & DC_SMALLCAP) ? m.lfSmCaptionFont : m.lfCaptionFont;
    lf.lfWeight = FW_BOLD;
    const HFONT font = CreateFontIndirectW(&lf);
    const int saved = SaveDC(dc);
    SelectObject(dc, font);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(active ? COLOR_CAPTIONTEXT : COLOR_INACTIVECAPTIONTEXT));
    RECT r = *rect;
    r.left += 2;
    DrawTextExW(dc, text.data(), int(text.size()), &r,
                DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX, nullptr);
    RestoreDC(dc, saved);
    DeleteObject(font);
    return 1;
}

namespace {

// The image of a DrawState call, drawn into a white 32-bit work bitmap.
struct WorkImage
{
    WorkImage(HDC target, int cx, int cy) : width(cx), height(cy)
    {
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof info.bmiHeader;
        info.bmiHeader.biWidth = cx;
        info.bmiHeader.biHeight = -cy;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        dc = CreateCompatibleDC(target);
        void* p = nullptr;
        bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &p, nullptr, 0);
        bits = static_cast<std::uint32_t*>(p);
        old = SelectObject(dc, bitmap);
        PatBlt(dc, 0, 0, cx, cy, WHITENESS);
        SelectObject(dc, GetCurrentObject(target, OBJ_FONT));
        SetTextColor(dc, GetTextColor(target));
    }
    ~WorkImage()
    {
        SelectObject(dc, old);
        DeleteDC(dc);
        DeleteObject(bitmap);
    }
    WorkImage(const WorkImage&) = delete;
    WorkImage& operator=(const WorkImage&) = delete;
    bool Shape(int x, int y) const { return (bits[std::size_t(y * width + x)] & 0xFFFFFF) != 0xFFFFFF; }
    int width, height;
    HDC dc;
    HBITMAP bitmap;
    HGDIOBJ old;
    std::uint32_t* bits = nullptr;
};

void PaintShape(HDC dc, const WorkImage& image, int x, int y, HBRUSH brush, bool everySecond)
{
    for (int j = 0; j < image.height; ++j)
        for (int i = 0; i < image.width; ++i)
            if (image.Shape(i, j) && (!everySecond || (i + j) % 2 == 0)) {
                const RECT r{x + i, y + j, x + i + 1, y + j + 1};
                FillRect(dc, &r, brush);
            }
}

SIZE ImageSize(HDC dc, UINT type, LPARAM lParam, const std::u16string& text, UINT format)
{
    SIZE s{};
    switch (type) {
    case DST_TEXT:
    case DST_PREFIXTEXT: {
        RECT r{0, 0, 0, 0};
        DrawTextExW(dc, text.data(), int(text.size()), &r, format | DT_CALCRECT, nullptr);
        s = {r.right, r.bottom};
        break;
    }
    case DST_BITMAP: {
        BITMAP bm{};
        if (GetObjectW(reinterpret_cast<HGDIOBJ>(lParam), sizeof bm, &bm))
            s = {bm.bmWidth, bm.bmHeight};
        break;
    }
    case DST_ICON: {
        ICONINFO info{};
        if (GetIconInfo(reinterpret_cast<HICON>(lParam), &info)) {
            BITMAP bm{};
            GetObjectW(info.hbmColor ? info.hbmColor : info.hbmMask, sizeof bm, &bm);
            s = {bm.bmWidth, info.hbmColor ? bm.bmHeight : bm.bmHeight / 2};
            if (info.hbmColor)
                DeleteObject(info.hbmColor);
            if (info.hbmMask)
                DeleteObject(info.hbmMask);
        }
        break;
    }
    default:
        break;
    }
    return s;
}

BOOL DrawImage(HDC dc, UINT type, DRAWSTATEPROC proc, LPARAM lParam, WPARAM wParam,
               const std::u16string& text, UINT format, int cx, int cy)
{
    switch (type) {
    case DST_TEXT:
    case DST_PREFIXTEXT: {
        RECT r{0, 0, cx, cy};
        SetBkMode(dc, TRANSPARENT);
        DrawTextExW(dc, text.data(), int(text.size()), &r, format, nullptr);
        return 1;
    }
    case DST_BITMAP: {
        const HDC source = CreateCompatibleDC(dc);
        const HGDIOBJ old = SelectObject(source, reinterpret_cast<HGDIOBJ>(lParam));
        BitBlt(dc, 0, 0, cx, cy, source, 0, 0, SRCCOPY);
        SelectObject(source, old);
        DeleteDC(source);
        return 1;
    }
    case DST_ICON:
        return DrawIconEx(dc, 0, 0, reinterpret_cast<HICON>(lParam), cx, cy, 0, nullptr, DI_NORMAL);
    default:
        return proc ? proc(dc, lParam, wParam, cx, cy) : 0;
    }
}

} // namespace

BOOL DrawStateW(HDC dc, HBRUSH brush, DRAWSTATEPROC proc, LPARAM lParam, WPARAM wParam, int x, int y, int cx,
                int cy, UINT flags)
{
    const UINT type = flags & 0x000F;
    if (type > DST_BITMAP || (type == DST_COMPLEX && !proc) || (type != DST_COMPLEX && !lParam)) {
        SetLastError(87);
        return 0;
    }
    std::u16string text;
    UINT format = DT_SINGLELINE;
    if (type == DST_TEXT || type == DST_PREFIXTEXT) {
        const auto* p = reinterpret_cast<const char16_t*>(lParam);
        text = wParam ? std::u16string(p, std::size_t(wParam)) : std::u16string(p);
        format |= type == DST_TEXT ? DT_NOPREFIX : 0;
        format |= (flags & DSS_HIDEPREFIX) ? DT_HIDEPREFIX : 0;
        format |= (flags & DSS_RIGHT) ? DT_RIGHT : 0;
    }
    if (cx <= 0 || cy <= 0) {
        const SIZE s = ImageSize(dc, type, lParam, text, format);
        cx = cx <= 0 ? int(s.cx) : cx;
        cy = cy <= 0 ? int(s.cy) : cy;
    }
    if (cx <= 0 || cy <= 0)
        return 1;
    WorkImage image(dc, cx, cy);
    if (!image.bits) {
        SetLastError(8);
        return 0;
    }
    if (!DrawImage(image.dc, type, proc, lParam, wParam, text, format, cx, cy))
        return 0;
    if (flags & DSS_DISABLED) {
        PaintShape(dc, image, x + 1, y + 1, GetSysColorBrush(COLOR_BTNHIGHLIGHT), false);
        PaintShape(dc, image, x, y, GetSysColorBrush(COLOR_BTNSHADOW), false);
        return 1;
    }
    if (flags & DSS_MONO) {
        const HBRUSH own = brush ? nullptr : CreateSolidBrush(GetTextColor(dc));
        PaintShape(dc, image, x, y, brush ? brush : own, false);
        if (own)
            DeleteObject(own);
        return 1;
    }
    // The image as it is: text and icons drawn on the target itself (their background
    // stays), bitmaps and complex images copied from the work bitmap.
    if (type == DST_BITMAP || type == DST_COMPLEX) {
        BitBlt(dc, x, y, cx, cy, image.dc, 0, 0, SRCCOPY);
    } else {
        POINT origin{};
        SetViewportOrgEx(dc, 0, 0, &origin);
        SetViewportOrgEx(dc, origin.x + x, origin.y + y, nullptr);
        const int saved = SaveDC(dc);
        DrawImage(dc, type, proc, lParam, wParam, text, format, cx, cy);
        RestoreDC(dc, saved);
        SetViewportOrgEx(dc, origin.x, origin.y, nullptr);
    }
    if (flags & DSS_UNION)
        PaintShape(dc, image, x, y, GetSysColorBrush(COLOR_HIGHLIGHT), true);
    return 1;
}

BOOL DrawStateA(HDC dc, HBRUSH brush, DRAWSTATEPROC proc, LPARAM lParam, WPARAM wParam, int x, int y, int cx,
                int cy, UINT flags)
{
    const UINT type = flags & 0x000F;
    if ((type != DST_TEXT && type != DST_PREFIXTEXT) || !lParam)
        return DrawStateW(dc, brush, proc, lParam, wParam, x, y, cx, cy, flags);
    const auto* p = reinterpret_cast<const char*>(lParam);
    const std::u16string wide = Decode(kCp1252, wParam ? std::string_view(p, std::size_t(wParam)) : p);
    return DrawStateW(dc, brush, proc, reinterpret_cast<LPARAM>(wide.c_str()), WPARAM(wide.size()), x, y, cx,
                      cy, flags);
}

} // namespace platform
