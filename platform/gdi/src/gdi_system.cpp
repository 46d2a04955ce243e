// Rectangles, MulDiv, the device's capabilities and the system's colours, metrics
// and parameters.
#include "gdi_internal.h"

#include <QGuiApplication>
#include <QScreen>

#include <array>
#include <cmath>
#include <cstring>
#include <mutex>

namespace platform {
using namespace gdi;

// Answers questions about rectangles, the screen and the system's look from fixed values, the
// primary screen's size and one shared colour table. The rectangle functions treat right and
// bottom edges as outside and answer 0 to a null pointer, except that a null rectangle counts as
// empty. GetSysColor, SetSysColors and GetSysColorBrush share one SysColours object under its
// mutex, so that brushes already handed out follow a colour change. Pixel sizes come from
// ScreenSize, and the resolution is taken as 96 dots per inch, which the sizes in millimetres rely
// on.
BOOL IsRectEmpty(const RECT* r)
{
    return !r || r->right <= r->left || r->bottom <= r->top;
}

BOOL PtInRect(const RECT* r, POINT p)
{
    return r && p.x >= r->left && p.x < r->right && p.y >= r->top && p.y < r->bottom;
}

// Takes the larger of the left and top edges and the smaller of the right and bottom ones: 0, 0,
// 10, 10 and 5, 5, 20, 20 give 5, 5, 10, 10. Rectangles that only touch don't intersect, and dst
// is then zeroed. dst may be one of the inputs, as it is written last.
BOOL IntersectRect(RECT* dst, const RECT* a, const RECT* b)
{
    if (!dst || !a || !b)
        return 0;
    RECT r{std::max(a->left, b->left), std::max(a->top, b->top), std::min(a->right, b->right),
           std::min(a->bottom, b->bottom)};
    if (IsRectEmpty(&r) || IsRectEmpty(a) || IsRectEmpty(b)) {
        *dst = {0, 0, 0, 0};
        return 0;
    }
    *dst = r;
    return 1;
}

// An empty input is left out, since its coordinates would stretch the box: 0, 0, 0, 0 with 5, 5,
// 9, 9 gives 5, 5, 9, 9 and not 0, 0, 9, 9.
BOOL UnionRect(RECT* dst, const RECT* a, const RECT* b)
{
    if (!dst || !a || !b)
        return 0;
    if (IsRectEmpty(a) && IsRectEmpty(b)) {
        *dst = {0, 0, 0, 0};
        return 0;
    }
    if (IsRectEmpty(a)) {
        *dst = *b;
        return 1;
    }
    if (IsRectEmpty(b)) {
        *dst = *a;
        return 1;
    }
    *dst = {std::min(a->left, b->left), std::min(a->top, b->top), std::max(a->right, b->right),
            std::max(a->bottom, b->bottom)};
    return 1;
}

// Moves all four sides, so the width changes by twice dx. Negative amounts shrink the rectangle
// and can turn it inside out, which IsRectEmpty reports as empty.
BOOL InflateRect(RECT* r, int dx, int dy)
{
    if (!r)
        return 0;
    *r = {r->left - dx, r->top - dy, r->right + dx, r->bottom + dy};
    return 1;
}

BOOL OffsetRect(RECT* r, int dx, int dy)
{
    if (!r)
        return 0;
    *r = {r->left + dx, r->top + dy, r->right + dx, r->bottom + dy};
    return 1;
}

BOOL SetRect(RECT* r, int left, int top, int right, int bottom)
{
    if (!r)
        return 0;
    *r = {left, top, right, bottom};
    return 1;
}

BOOL CopyRect(RECT* dst, const RECT* src)
{
    if (!dst || !src)
        return 0;
    *dst = *src;
    return 1;
}

// Computes a * b / c through 64 bits, rounded to the nearest whole number with halves away from
// zero: 7 * 1 / 2 gives 4 and -7 * 1 / 2 gives -4. A zero divisor or a result outside int gives
// -1, which a caller can't tell from a true -1.
int MulDiv(int a, int b, int c)
{
    if (c == 0)
        return -1;
    std::int64_t product = std::int64_t(a) * b;
    // Half the divisor is added to the magnitude and the sign put back afterwards, because integer
    // division cuts towards zero.
    std::int64_t half = std::abs(std::int64_t(c)) / 2;
    bool negative = (product < 0) != (c < 0);
    std::int64_t q = (std::abs(product) + half) / std::abs(std::int64_t(c));
    if (negative)
        q = -q;
    if (q > INT32_MAX || q < INT32_MIN)
        return -1;
    return int(q);
}

namespace {

// The cast gives null both without an application and with one that has no GUI, and either case
// ends at the fixed size.
SIZE ScreenSize()
{
    // The primary screen of a real display; the test screen without one (or on the
    // offscreen platform, whose screen is a placeholder).
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        if (QGuiApplication::platformName() != QStringLiteral("offscreen"))
            if (QScreen* screen = app->primaryScreen())
                return {screen->size().width(), screen->size().height()};
    return {1920, 1080};
}

constexpr COLORREF kDefaultColours[31] = {
    RGB(200, 200, 200), RGB(0, 0, 0),       RGB(153, 180, 209), RGB(191, 205, 219), RGB(240, 240, 240),
    RGB(255, 255, 255), RGB(100, 100, 100), RGB(0, 0, 0),       RGB(0, 0, 0),       RGB(0, 0, 0),
    RGB(180, 180, 180), RGB(244, 247, 252), RGB(171, 171, 171), RGB(0, 120, 215),   RGB(255, 255, 255),
    RGB(240, 240, 240), RGB(160, 160, 160), RGB(109, 109, 109), RGB(0, 0, 0),       RGB(0, 0, 0),
    RGB(255, 255, 255), RGB(105, 105, 105), RGB(227, 227, 227), RGB(0, 0, 0),       RGB(255, 255, 225),
    RGB(0, 0, 0),       RGB(0, 102, 204),   RGB(185, 209, 234), RGB(215, 228, 242), RGB(0, 120, 215),
    RGB(240, 240, 240)};

// The mutex guards both arrays. A brush slot stays null until GetSysColorBrush first needs it.
struct SysColours
{
    std::mutex mutex;
    std::array<COLORREF, 31> colours;
    std::array<HBRUSH, 31> brushes{};
    SysColours() { std::copy(std::begin(kDefaultColours), std::end(kDefaultColours), colours.begin()); }
};

// Allocated once and never freed, so the table outlives the destruction of static objects at exit.
SysColours& Colours()
{
    static SysColours* c = new SysColours;
    return *c;
}

} // namespace

int GetDeviceCaps(HDC hdc, int index)
{
    // The context only has to exist; the answers describe the screen whichever one is given.
    if (!FindDc(hdc))
        return 0;
    SIZE s = ScreenSize();
    switch (index) {
    case TECHNOLOGY:
        return DT_RASDISPLAY;
    // Pixels to millimetres at 96 dots per inch: 1920 gives 508, and a height of 1080 gives
    // 285.75, rounded to 286.
    case HORZSIZE:
        return int(std::lround(s.cx * 25.4 / 96));
    case VERTSIZE:
        return int(std::lround(s.cy * 25.4 / 96));
    case HORZRES:
        return s.cx;
    case VERTRES:
        return s.cy;
    case BITSPIXEL:
        return 32;
    case PLANES:
        return 1;
    // -1 is the usual answer for a device with more than 8 bits per pixel.
    case NUMCOLORS:
        return -1;
    case RASTERCAPS:
        return RC_BITBLT | RC_BITMAP64 | RC_DI_BITMAP | RC_DIBTODEV | RC_STRETCHBLT | RC_STRETCHDIB;
    case LOGPIXELSX:
    case LOGPIXELSY:
        return 96;
    default:
        return 0;
    }
}

DWORD GetSysColor(int index)
{
    if (index < 0 || index >= 31)
        return 0;
    std::lock_guard lock(Colours().mutex);
    return Colours().colours[std::size_t(index)];
}

BOOL SetSysColors(int count, const int* indexes, const COLORREF* colors)
{
    if (count < 0 || (count > 0 && (!indexes || !colors))) {
        SetLastError(87);
        return 0;
    }
    SysColours& c = Colours();
    // Held over the whole loop, so GetSysColor can't read the table between two changes of one
    // call.
    std::lock_guard lock(c.mutex);
    for (int i = 0; i < count; ++i) {
        int index = indexes[i];
        // An index outside the table is skipped; the other colours still apply and the call still
        // succeeds.
        if (index < 0 || index >= 31)
            continue;
        c.colours[std::size_t(index)] = colors[i] & 0xFFFFFF;
        // Recolouring the brush object in place lets handles given out earlier paint in the new
        // colour.
        if (auto b = FindQuiet(c.brushes[std::size_t(index)]))
            static_cast<BrushObj&>(*b).colour = colors[i] & 0xFFFFFF;
    }
    return 1;
}

// Makes the brush on first use and returns the same handle from then on. h refers into the table,
// so assigning it fills the cache, and the lock keeps two threads from making two brushes for one
// index.
HBRUSH GetSysColorBrush(int index)
{
    if (index < 0 || index >= 31)
        return nullptr;
    SysColours& c = Colours();
    std::lock_guard lock(c.mutex);
    HBRUSH& h = c.brushes[std::size_t(index)];
    if (!h) {
        auto b = NewSolidBrush(c.colours[std::size_t(index)]);
        b->stock = true; // shared, never deleted
        h = reinterpret_cast<HBRUSH>(Insert(b));
    }
    return h;
}

namespace {
constexpr int kMenuHeight = 19;    // the non-client metrics' menu height
constexpr int kCaptionHeight = 22; // and their caption heights, normal and small
constexpr int kSizeFrame = 4;
} // namespace

int GetSystemMetrics(int index)
{
    switch (index) {
    case SM_CXSCREEN:
        return ScreenSize().cx;
    case SM_CYSCREEN:
        return ScreenSize().cy;
    case SM_CXVSCROLL:
    case SM_CYHSCROLL:
    case SM_CYVSCROLL:
    case SM_CXHSCROLL:
    case SM_CYVTHUMB:
    case SM_CXHTHUMB:
        return 17;
    case SM_CXBORDER:
    case SM_CYBORDER:
        return 1;
    case SM_CXEDGE:
    case SM_CYEDGE:
        return 2;
    case SM_CXICON:
    case SM_CYICON:
    case SM_CXCURSOR:
    case SM_CYCURSOR:
        return 32;
    case SM_CXSMICON:
    case SM_CYSMICON:
        return 16;
    case SM_CXDOUBLECLK:
    case SM_CYDOUBLECLK:
    case SM_CXDRAG:
    case SM_CYDRAG:
        return 4;
    case SM_CXICONSPACING:
        return 75;
    case SM_CYMENU:
        // One pixel more than the iMenuHeight of the non-client metrics: 20 against 19.
        return kMenuHeight + 1;
    case SM_CYCAPTION:
    case SM_CYSMCAPTION:
    case SM_CXSIZE:
    case SM_CYSIZE:
    case SM_CXSMSIZE:
    case SM_CYSMSIZE:
        return kCaptionHeight;
    case SM_CXMENUCHECK:
    case SM_CYMENUCHECK:
        return 15;
    case SM_CXSIZEFRAME:
    case SM_CYSIZEFRAME:
        return kSizeFrame;
    case SM_CXMINSPACING:
        return 160;
    case SM_CYMINSPACING:
        return kCaptionHeight + 2 * kSizeFrame;
    default:
        return 0;
    }
}

// The handled actions all write through pvParam, as a type that depends on the action, so null is
// refused before the action is looked at. uiParam and winIni aren't read; the size of the
// non-client metrics is taken from cbSize instead.
BOOL SystemParametersInfoW(UINT action, UINT uiParam, void* pvParam, UINT winIni)
{
    if (!pvParam) {
        SetLastError(87);
        return 0;
    }
    // The work area is the whole screen, with no room held back for a taskbar.
    if (action == SPI_GETWORKAREA) {
        SIZE s = ScreenSize();
        *static_cast<RECT*>(pvParam) = {0, 0, s.cx, s.cy};
        return 1;
    }
    if (action == SPI_GETFLATMENU || action == SPI_GETKEYBOARDCUES) {
        *static_cast<BOOL*>(pvParam) = 1;
        return 1;
    }
    if (action == SPI_GETMENUSHOWDELAY) {
        *static_cast<DWORD*>(pvParam) = 400;
        return 1;
    }
    if (action == SPI_GETWHEELSCROLLLINES) {
        *static_cast<UINT*>(pvParam) = 3;
        return 1;
    }
    if (action == SPI_GETNONCLIENTMETRICS) {
        auto* m = static_cast<NONCLIENTMETRICSW*>(pvParam);
        // Two sizes pass: the full structure, and one an int shorter, as callers use that don't
        // know the trailing iPaddedBorderWidth.
        if (m->cbSize != sizeof(NONCLIENTMETRICSW) && m->cbSize != sizeof(NONCLIENTMETRICSW) - sizeof(int)) {
            SetLastError(87);
            return 0;
        }
        // The size is kept aside because memset clears cbSize too. Clearing just that many bytes
        // keeps the write inside a shorter buffer.
        UINT size = m->cbSize;
        std::memset(m, 0, size);
        m->cbSize = size;
        LOGFONTW f{};
        // A negative height is the em height without the leading: 12 pixels, or 9 points at 96
        // dots per inch.
        f.lfHeight = -12;
        f.lfWeight = FW_NORMAL;
        std::memcpy(f.lfFaceName, u"Segoe UI", sizeof(u"Segoe UI"));
        m->iBorderWidth = 1;
        m->iScrollWidth = m->iScrollHeight = 17;
        m->iCaptionWidth = m->iCaptionHeight = kCaptionHeight;
        m->iSmCaptionWidth = m->iSmCaptionHeight = kCaptionHeight;
        m->iMenuWidth = m->iMenuHeight = kMenuHeight;
        m->lfCaptionFont = m->lfSmCaptionFont = m->lfMenuFont = m->lfStatusFont = m->lfMessageFont = f;
        return 1;
    }
    SetLastError(87);
    return 0;
}

} // namespace platform
