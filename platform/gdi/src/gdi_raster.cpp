// Raster operations and the drawing functions: fills, frames, lines, rectangles,
// polygons and block transfers.
#include "gdi_internal.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace platform::gdi {

// Each set bit i of rop adds one product term, and OR-ing the terms works on all 24 colour bits at
// once. For 0x88 bits 3 and 7 are set, giving (~p & s & d) | (p & s & d), which is s & d.
std::uint32_t Rop3(std::uint8_t rop, std::uint32_t p, std::uint32_t s, std::uint32_t d)
{
    // Bit (p << 2 | s << 1 | d) of the index byte is the result for those inputs.
    std::uint32_t r = 0;
    for (int i = 0; i < 8; ++i) {
        if (!((rop >> i) & 1))
            continue;
        r |= ((i & 4) ? p : ~p) & ((i & 2) ? s : ~s) & ((i & 1) ? d : ~d);
    }
    // The complemented inputs set bits above the colour, so the fourth byte is cleared to keep
    // stored pixels at 24 bits.
    return r & 0xFFFFFF;
}

// The modes count from 1. Mode 7 gives code 6, bits 1 and 2, so the terms are ~p & d and p & ~d:
// an exclusive or. Mode 13 gives code 12, bits 2 and 3, which is plain p.
std::uint32_t Rop2(int mode, std::uint32_t p, std::uint32_t d)
{
    // Bit (p << 1 | d) of mode - 1 is the result for those inputs.
    int code = mode - 1;
    std::uint32_t r = 0;
    for (int i = 0; i < 4; ++i)
        if ((code >> i) & 1)
            r |= ((i & 2) ? p : ~p) & ((i & 1) ? d : ~d);
    return r & 0xFFFFFF;
}

namespace {
// The high four bits hold the results for p = 1 and the low four those for p = 0, so equal halves
// mean that the pattern has no influence. 0xF0 compares F with 0 and needs a pattern; 0xCC
// compares C with C and does not.
bool UsesPattern(std::uint8_t rop)
{
    return ((rop >> 4) & 0x0F) != (rop & 0x0F);
}
// Bits 2, 3, 6 and 7 are the results for s = 1. Shifted down by two they line up with the s = 0
// results under the mask 0x33. 0xCC gives 0x33 against 0x00, so it reads the source; 0xF0 gives
// 0x30 twice, so it does not.
bool UsesSource(std::uint8_t rop)
{
    return ((rop >> 2) & 0x33) != (rop & 0x33);
}
} // namespace

// The rectangle is in device coordinates, while Visible returns pieces in surface coordinates,
// which include t.origin. A null brush is allowed and leaves the pattern at 0, which suits
// operations that ignore it, such as the 0x55 of InvertRect. The DC's rop2 mode plays no part
// here.
void FillDevice(Target& t, RECT device, const BrushObj* brush, std::uint8_t rop)
{
    if (!t.bitmap)
        return;
    // A null brush object paints nothing, but it must not stop an operation that never looks at
    // the pattern.
    if (brush && brush->style == BS_NULL && UsesPattern(rop))
        return;
    const bool mono = t.Mono();
    for (const RECT& v : t.Visible(device)) {
        for (int y = v.top; y < v.bottom; ++y) {
            std::uint32_t* row = t.Row(y);
            // Brush coordinates count from the target's origin, not from the rectangle's corner,
            // so two adjoining fills ask for the same pattern pixel at the same place.
            const int dy = y - t.origin.y;
            // A solid copy depends neither on position nor on the old pixel, so the whole span is
            // written without calling BrushPixel or Rop3.
            if (rop == 0xF0 && brush && brush->style == BS_SOLID) { // PATCOPY, solid
                std::fill(row + v.left, row + v.right,
                          mono ? MonoPixel(Pixel(brush->colour)) : Pixel(brush->colour));
                continue;
            }
            for (int x = v.left; x < v.right; ++x) {
                std::uint32_t p = 0;
                if (brush && !BrushPixel(*brush, t.dc->state, mono, x - t.origin.x, dy, p))
                    continue; // a hatch's background in the transparent mode
                row[x] = Rop3(rop, p, 0, row[x]);
            }
        }
    }
}

// Takes device coordinates and adds the origin itself, unlike the row loops, which already work in
// surface coordinates. The colour must have been converted for the target beforehand, because it
// goes straight into Rop2.
void PlotDevice(Target& t, int x, int y, std::uint32_t colour)
{
    if (!t.VisiblePoint(x, y))
        return;
    std::uint32_t& d = t.Row(y + t.origin.y)[x + t.origin.x];
    d = Rop2(t.dc->state.rop2, colour, d);
}

namespace {
// A row copied without the source's fourth bytes: the copy every picture that is not
// clean takes, DIB sections and callers' DIBs. Where the processor has AVX2 it is also
// built for it: after code that leaves the upper halves of the vector registers in use
// (Qt's and QtPdf's rendering do) plain SSE code runs about three times slower until
// they are cleared, and the VEX-encoded build neither pays that nor leaves it behind.
// The build is chosen at the first call, not by an ifunc resolver: a resolver runs
// while the library is loaded, before a sanitizer's run-time is ready for it.
[[gnu::always_inline]] inline void MaskRow(std::uint32_t* __restrict d, const std::uint32_t* __restrict s,
                                           std::size_t n)
{
    for (std::size_t i = 0; i < n; ++i)
        d[i] = s[i] & 0xFFFFFF;
}

#if defined(__x86_64__)
// MaskRow is forced inline, so its loop is compiled with this function's AVX2 target. It may run
// only after the processor check in CopyMasked; elsewhere its instructions would be illegal.
__attribute__((target("avx2"))) void CopyMaskedAvx2(std::uint32_t* __restrict d,
                                                    const std::uint32_t* __restrict s, std::size_t n)
{
    MaskRow(d, s, n);
}
#endif

void CopyMasked(std::uint32_t* __restrict d, const std::uint32_t* __restrict s, std::size_t n)
{
#if defined(__x86_64__)
    // A local static is initialised once, even with several threads arriving together, so later
    // rows pay for a test and not for another processor query.
    static const bool avx2 = __builtin_cpu_supports("avx2");
    if (avx2)
        return CopyMaskedAvx2(d, s, n);
#endif
    MaskRow(d, s, n);
}
} // namespace

// The destination is in device coordinates, the source position in pixels of src.image. Rows or
// columns that fall outside the source image leave the destination as it was. The sizes sw and sh
// matter only when a source is read, and different sizes select nearest-pixel scaling.
void BltDevice(Target& t, RECT device, const Source& src, int sx, int sy, int sw, int sh, DWORD code)
{
    if (!t.bitmap)
        return;
    // The ternary operation sits in bits 16 to 23 of the code: SRCCOPY, 0x00CC0020, gives 0xCC.
    const std::uint8_t rop = std::uint8_t(code >> 16);
    const bool useSource = UsesSource(rop) && src.image;
    const bool usePattern = UsesPattern(rop);
    std::shared_ptr<BrushObj> brush = usePattern ? FindBrush(t.dc->state.brush) : nullptr;
    if (usePattern && (!brush || brush->style == BS_NULL))
        brush = NewSolidBrush(0); // a null brush gives a black pattern
    const int dw = device.right - device.left, dh = device.bottom - device.top;
    // This also guards the divisions by dw and dh in the scaled paths below.
    if (dw <= 0 || dh <= 0)
        return;
    const bool mono = t.Mono();
    const SourceConversion convert(src, t);
    // The test of useSource comes first because PatBlt passes zero source sizes, which would
    // otherwise look like a scaling request.
    const bool scaled = useSource && (sw != dw || sh != dh);
    // constBits reads the image without detaching it, so no hidden copy of the pixels is made.
    const std::uint8_t* srcBase = useSource ? src.image->constBits() : nullptr;
    const qsizetype srcStride = useSource ? src.image->bytesPerLine() : 0;
    const int srcWidth = useSource ? src.image->width() : 0, srcHeight = useSource ? src.image->height() : 0;
    // The common copies and masks of an unscaled source without a pattern: the
    // columns each visible part reads are worked out once, not per row.
    if (!scaled && useSource && !usePattern &&
        (rop == 0xCC || rop == 0x88 || rop == 0xEE || rop == 0x66 || rop == 0x33)) {
        for (const RECT& v : t.Visible(device)) {
            // Subtracting the origin and device.left turns a surface column into an offset within
            // the destination. With origin 10, device.left 5, v.left 20 and sx 3 the source column
            // is 3 + (20 - 10 - 5) = 8.
            const int sx0 = sx + (v.left - t.origin.x - device.left); // the source column of v.left
            // Cuts the span to the columns the source has. For v from 20 to 60, sx0 = -4 and a
            // source 30 wide, a = 24 and b = min(60, 54) = 54: 30 pixels, starting at source
            // column sa = -4 + 4 = 0.
            const int a = std::max(v.left, v.left - sx0), b = std::min(v.right, v.left + (srcWidth - sx0));
            const int n = b - a;
            if (n <= 0)
                continue; // the source has no column here
            const int sa = sx0 + (a - v.left);
            // The operation is chosen once; each row is then one tight loop. Source and
            // destination never overlap: a transfer within one surface reads a copy.
            auto rows = [&](auto op) {
                for (int y = v.top; y < v.bottom; ++y) {
                    const int syy = sy + (y - t.origin.y - device.top);
                    // A row beyond the source is skipped rather than blanked, matching the
                    // treatment of columns.
                    if (syy < 0 || syy >= srcHeight)
                        continue;
                    op(t.Row(y) + a, reinterpret_cast<const std::uint32_t*>(srcBase + srcStride * syy) + sa);
                }
            };
            using Px = std::uint32_t;
            // When exactly one side is monochrome each pixel has to pass through convert. The
            // pattern argument can be 0 because none of the five operations admitted here uses it.
            if (src.mono != mono) {
                rows([&](Px* __restrict d, const Px* __restrict s) {
                    for (int i = 0; i < n; ++i)
                        d[i] = Rop3(rop, 0, convert(s[i]), d[i]);
                });
                continue;
            }
            // The source's fourth byte may be a caller's (a DIB section's bytes): masked.
            switch (rop) {
            case 0xCC:
                // A clean source has zero fourth bytes, so the row can be copied whole; any other
                // source must have them removed on the way.
                if (src.clean)
                    rows([&](Px* __restrict d, const Px* __restrict s) {
                        std::memcpy(d, s, std::size_t(n) * 4);
                    });
                else
                    rows([&](Px* __restrict d, const Px* __restrict s) { CopyMasked(d, s, std::size_t(n)); });
                break;
            // No mask is needed for AND: a zero fourth byte in the destination stays zero whatever
            // the source holds. OR and XOR below would let the source's byte through, so they
            // mask.
            case 0x88:
                rows([&](Px* __restrict d, const Px* __restrict s) {
                    for (int i = 0; i < n; ++i)
                        d[i] &= s[i];
                });
                break;
            case 0xEE:
                rows([&](Px* __restrict d, const Px* __restrict s) {
                    for (int i = 0; i < n; ++i)
                        d[i] = (d[i] | s[i]) & 0xFFFFFF;
                });
                break;
            case 0x66:
                rows([&](Px* __restrict d, const Px* __restrict s) {
                    for (int i = 0; i < n; ++i)
                        d[i] = (d[i] ^ s[i]) & 0xFFFFFF;
                });
                break;
            // The condition before the loop admits five operations, so what remains here is 0x33,
            // the inverted source.
            default:
                rows([&](Px* __restrict d, const Px* __restrict s) {
                    for (int i = 0; i < n; ++i)
                        d[i] = ~s[i] & 0xFFFFFF;
                });
                break;
            }
        }
        return;
    }
    // The general path handles scaling, patterns and the less common operations one pixel at a
    // time. The destination is read before each write, since Rop3 may depend on it.
    for (const RECT& v : t.Visible(device)) {
        for (int y = v.top; y < v.bottom; ++y) {
            std::uint32_t* row = t.Row(y);
            const int ry = y - t.origin.y - device.top; // row within the destination area
            const std::uint32_t* srow = nullptr;
            if (useSource) {
                // Nearest-pixel scaling by integer division: with sh = 10 and dh = 4, rows 0 to 3
                // read source rows 0, 2, 5 and 7. The product is taken in 64 bits because two
                // large sizes can overflow an int.
                int syy = sy + (scaled ? int(std::int64_t(ry) * sh / dh) : ry);
                if (syy < 0 || syy >= srcHeight)
                    continue;
                srow = reinterpret_cast<const std::uint32_t*>(srcBase + srcStride * syy);
            }
            const int x0 = v.left, x1 = v.right;
            // Black, white and inversion need neither source nor brush, so they avoid the
            // per-pixel work below.
            if (!useSource && (rop == 0x00 || rop == 0xFF || rop == 0x55)) {
                for (int x = x0; x < x1; ++x)
                    row[x] = rop == 0x00 ? 0 : rop == 0xFF ? 0xFFFFFF : (~row[x] & 0xFFFFFF);
                continue;
            }
            for (int x = x0; x < x1; ++x) {
                std::uint32_t s = 0, p = 0;
                if (srow) {
                    int rx = x - t.origin.x - device.left;
                    int sxx = sx + (scaled ? int(std::int64_t(rx) * sw / dw) : rx);
                    // The source lacks this column, so the destination pixel is kept; reading on
                    // would leave the row's memory.
                    if (sxx < 0 || sxx >= srcWidth)
                        continue;
                    s = convert(srow[sxx]);
                }
                if (brush && !BrushPixel(*brush, t.dc->state, mono, x - t.origin.x, y - t.origin.y, p))
                    p = row[x]; // transparent hatch background: the pattern is the destination
                row[x] = Rop3(rop, p, s, row[x]);
            }
        }
    }
}

namespace {

// Converts the two corners separately and does not reorder them; right and bottom stay exclusive
// edges.
RECT DeviceRect(const DcState& s, const RECT& r)
{
    POINT a = ToDevice(s, r.left, r.top), b = ToDevice(s, r.right, r.bottom);
    return {a.x, a.y, b.x, b.y};
}

// The on/off lengths of the cosmetic styles.
const std::vector<int>& StylePattern(int style)
{
    // Lengths alternate between drawn and gap, starting with drawn, so even indexes are drawn. An
    // empty list gives Segment a period of 0, which means a continuous line. The lists are static
    // because callers hold a reference to them.
    static const std::vector<int> kDash{18, 6}, kDot{3, 3}, kDashDot{9, 6, 3, 6},
        kDashDotDot{9, 3, 3, 3, 3, 3}, kNone{};
    switch (style) {
    case PS_DASH:
        return kDash;
    case PS_DOT:
        return kDot;
    case PS_DASHDOT:
        return kDashDot;
    case PS_DASHDOTDOT:
        return kDashDotDot;
    default:
        return kNone;
    }
}

// A wide or geometric pen: every pixel whose centre lies within half the width of
// the segment (round ends, so consecutive segments join round).
void WideSegment(Target& t, const PenObj& pen, POINT a, POINT b)
{
    // A width of 3 gives r = 1.5. Beside a horizontal segment, pixels one row away have distance
    // squared 1, within 2.25, and those two rows away have 4, so three rows are painted.
    const double r = pen.width / 2.0;
    // The box is widened by the radius on all sides so that the round ends fall inside it;
    // clipping is left to PlotDevice.
    const int minX = int(std::floor(std::min(a.x, b.x) - r)), maxX = int(std::ceil(std::max(a.x, b.x) + r));
    const int minY = int(std::floor(std::min(a.y, b.y) - r)), maxY = int(std::ceil(std::max(a.y, b.y) + r));
    const double dx = b.x - a.x, dy = b.y - a.y, len2 = dx * dx + dy * dy;
    const bool mono = t.Mono();
    for (int y = minY; y <= maxY; ++y)
        for (int x = minX; x <= maxX; ++x) {
            double px = x + 0.5 - (a.x + 0.5), py = y + 0.5 - (a.y + 0.5);
            // u is the position along the segment of the point nearest the pixel. Clamping it to
            // 0..1 measures pixels beyond an end from that end, which makes the ends round. A
            // zero-length segment uses u = 0 and becomes a disc.
            double u = len2 > 0 ? std::clamp((px * dx + py * dy) / len2, 0.0, 1.0) : 0.0;
            double ex = px - u * dx, ey = py - u * dy;
            if (ex * ex + ey * ey > r * r)
                continue;
            // The pen colour is the default; a pen with a brush has it replaced by BrushPixel, or
            // the pixel skipped where that returns false.
            std::uint32_t c = t.Convert(pen.colour);
            if (pen.brush && !BrushPixel(*pen.brush, t.dc->state, mono, x, y, c))
                continue;
            PlotDevice(t, x, y, c);
        }
}

// A Bresenham line from a to b, b itself not drawn; `phase` carries the style
// position on from one segment to the next.
void Segment(Target& t, const PenObj& pen, POINT a, POINT b, int& phase)
{
    if (pen.style == PS_NULL)
        return;
    // Widths 0 and 1 of a pen that is not geometric continue to the one-pixel line below.
    if (pen.width > 1 || pen.geometric) {
        WideSegment(t, pen, a, b);
        return;
    }
    const std::vector<int>& pattern = StylePattern(pen.style);
    int period = 0;
    for (int n : pattern)
        period += n;
    const std::uint32_t colour = t.Convert(pen.colour), gap = t.Convert(t.dc->state.bk);
    // dy is kept negative so that a single error term, dx + dy, serves every direction and slope.
    int dx = std::abs(b.x - a.x), dy = -std::abs(b.y - a.y);
    int stepX = a.x < b.x ? 1 : -1, stepY = a.y < b.y ? 1 : -1;
    int err = dx + dy;
    int x = a.x, y = a.y;
    // The end point is left out so that a following segment can start there without plotting it
    // twice, which would show under an exclusive-or mode. Equal end points therefore draw nothing.
    while (x != b.x || y != b.y) {
        bool on = true;
        if (period) {
            // Walks the list to find the part containing this position. For {9, 6, 3, 6} and phase
            // 40, pos is 16; taking off 9 and 6 leaves 1 at index 2, which is even, so the pixel
            // is drawn.
            int pos = phase % period, i = 0;
            while (pos >= pattern[std::size_t(i)])
                pos -= pattern[std::size_t(i++)];
            on = (i % 2) == 0;
            // The phase advances even if PlotDevice clips the pixel, so the dashes do not shift
            // with the visible area.
            ++phase;
        }
        if (on)
            PlotDevice(t, x, y, colour);
        else if (t.dc->state.bkMode == OPAQUE)
            PlotDevice(t, x, y, gap);
        // Both tests use the error from before either step, so one pass can move diagonally. From
        // (0,0) to (5,2) the pixels are (0,0), (1,0), (2,1), (3,1) and (4,2).
        int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x += stepX;
        }
        if (e2 <= dx) {
            err += dx;
            y += stepY;
        }
    }
}

// The cast is unchecked, so the DC's pen slot must hold nothing but a pen handle. A handle that is
// not found gives null, which callers treat as no pen. CurrentBrush follows the same rule.
std::shared_ptr<PenObj> CurrentPen(const DcObj& dc)
{
    auto p = FindQuiet(dc.state.pen);
    return p ? std::static_pointer_cast<PenObj>(p) : nullptr;
}

std::shared_ptr<BrushObj> CurrentBrush(const DcObj& dc)
{
    auto b = FindQuiet(dc.state.brush);
    return b ? std::static_pointer_cast<BrushObj>(b) : nullptr;
}

// Fills a region (device coordinates) with a brush through the drawing mode.
void FillRegionRop2(Target& t, const Region& r, const BrushObj& brush)
{
    if (!t.bitmap || brush.style == BS_NULL)
        return;
    const bool mono = t.Mono();
    for (const RECT& rr : r.rects)
        for (const RECT& v : t.Visible(rr))
            for (int y = v.top; y < v.bottom; ++y) {
                std::uint32_t* row = t.Row(y);
                for (int x = v.left; x < v.right; ++x) {
                    // Left unset on purpose: it is read only after BrushPixel has returned true.
                    std::uint32_t p;
                    if (BrushPixel(brush, t.dc->state, mono, x - t.origin.x, y - t.origin.y, p))
                        row[x] = Rop2(t.dc->state.rop2, p, row[x]);
                }
            }
}

// Fills a region of logical coordinates with a brush (PATCOPY).
void FillLogicalRegion(const std::shared_ptr<DcObj>& dc, const Region& region, const BrushObj& brush)
{
    Target t(dc);
    // The region is moved by the device position of the logical origin and not scaled. The loop
    // takes each rectangle by value, so the caller's region is not altered.
    POINT o = ToDevice(dc->state, 0, 0);
    for (RECT rr : region.rects) {
        OffsetRect(&rr, o.x, o.y);
        FillDevice(t, rr, &brush, 0xF0);
    }
}

} // namespace

} // namespace platform::gdi

namespace platform {
using namespace gdi;

int FillRect(HDC hdc, const RECT* r, HBRUSH brush)
{
    auto dc = FindDc(hdc);
    if (!dc || !r)
        return 0;
    // A system colour index + 1 stands for that colour's brush.
    auto id = reinterpret_cast<std::uintptr_t>(brush);
    // The values 1 to 31 are taken as colour index plus one, so 6 selects index 5. This must come
    // before the lookup, which expects a real handle.
    if (id > 0 && id <= 31)
        brush = GetSysColorBrush(int(id - 1));
    auto b = FindBrush(brush);
    if (!b)
        return 0;
    Target t(dc);
    FillDevice(t, DeviceRect(dc->state, *r), b.get(), 0xF0);
    return 1;
}

int FrameRect(HDC hdc, const RECT* r, HBRUSH brush)
{
    auto dc = FindDc(hdc);
    auto b = FindBrush(brush);
    if (!dc || !b || !r)
        return 0;
    // An empty rectangle counts as success with nothing drawn.
    if (r->right <= r->left || r->bottom <= r->top)
        return 1;
    Target t(dc);
    RECT d = DeviceRect(dc->state, *r);
    // The horizontal edges take the corners and the vertical ones run between them. For 0,0,10,5
    // that is rows 0 and 4 in full, then columns 0 and 9 on rows 1 to 3, so no pixel is painted
    // twice.
    FillDevice(t, {d.left, d.top, d.right, d.top + 1}, b.get(), 0xF0);
    if (d.bottom - d.top > 1)
        FillDevice(t, {d.left, d.bottom - 1, d.right, d.bottom}, b.get(), 0xF0);
    FillDevice(t, {d.left, d.top + 1, d.left + 1, d.bottom - 1}, b.get(), 0xF0);
    if (d.right - d.left > 1)
        FillDevice(t, {d.right - 1, d.top + 1, d.right, d.bottom - 1}, b.get(), 0xF0);
    return 1;
}

BOOL InvertRect(HDC hdc, const RECT* r)
{
    auto dc = FindDc(hdc);
    if (!dc || !r)
        return 0;
    Target t(dc);
    FillDevice(t, DeviceRect(dc->state, *r), nullptr, 0x55);
    return 1;
}

// Drawing the same rectangle a second time restores the pixels, provided each is inverted once per
// call. The tests for a second row and column keep a frame one pixel thick from being inverted
// twice.
BOOL DrawFocusRect(HDC hdc, const RECT* r)
{
    auto dc = FindDc(hdc);
    if (!dc || !r)
        return 0;
    Target t(dc);
    if (!t.bitmap)
        return 1;
    RECT d = DeviceRect(dc->state, *r);
    // Every other pixel of the frame, on the checkerboard of device coordinates, inverted.
    auto invert = [&](int x, int y) {
        if (((x + y) & 1) == 0 && t.VisiblePoint(x, y)) {
            std::uint32_t& p = t.Row(y + t.origin.y)[x + t.origin.x];
            p = ~p & 0xFFFFFF;
        }
    };
    for (int x = d.left; x < d.right; ++x) {
        invert(x, d.top);
        if (d.bottom - 1 > d.top)
            invert(x, d.bottom - 1);
    }
    for (int y = d.top + 1; y < d.bottom - 1; ++y) {
        invert(d.left, y);
        if (d.right - 1 > d.left)
            invert(d.right - 1, y);
    }
    return 1;
}

// A point that is not visible gives CLR_INVALID, the same answer as an unknown DC. The mask drops
// a fourth byte that a DIB section may hold.
COLORREF GetPixel(HDC hdc, int x, int y)
{
    auto dc = FindDc(hdc);
    if (!dc)
        return CLR_INVALID;
    Target t(dc);
    const POINT d = ToDevice(dc->state, x, y);
    if (!t.VisiblePoint(d.x, d.y))
        return CLR_INVALID;
    return Colour(t.Row(d.y + t.origin.y)[d.x + t.origin.x] & 0xFFFFFF);
}

COLORREF SetPixel(HDC hdc, int x, int y, COLORREF color)
{
    auto dc = FindDc(hdc);
    if (!dc)
        return CLR_INVALID;
    // Values with anything in the top byte are refused before a pixel is touched.
    if (color > 0xFFFFFF) {
        SetLastError(87);
        return CLR_INVALID;
    }
    Target t(dc);
    const POINT d = ToDevice(dc->state, x, y);
    if (!t.VisiblePoint(d.x, d.y))
        return CLR_INVALID;
    std::uint32_t& p = t.Row(d.y + t.origin.y)[d.x + t.origin.x];
    // The pixel is stored directly, without the rop2 mode. The return value is read back from what
    // was stored, so it reflects any change made by Convert.
    p = t.Convert(color);
    return Colour(p);
}

BOOL FillRgn(HDC hdc, HRGN region, HBRUSH brush)
{
    auto dc = FindDc(hdc);
    auto r = FindRegion(region);
    auto b = FindBrush(brush);
    if (!dc || !r || !b)
        return 0;
    FillLogicalRegion(dc, r->region, *b);
    return 1;
}

BOOL FrameRgn(HDC hdc, HRGN region, HBRUSH brush, int width, int height)
{
    auto dc = FindDc(hdc);
    auto r = FindRegion(region);
    auto b = FindBrush(brush);
    if (!dc || !r || !b)
        return 0;
    // The frame: the region less the region shrunk by the frame's width and height
    // (the intersection of its copies moved each way).
    Region inner = r->region;
    // For a 10 by 10 region with width 2 and height 1, the four intersections leave columns 2 to 7
    // and rows 1 to 8. Subtracting that gives sides two pixels wide and a top and bottom one pixel
    // high. Each copy starts from the original region, not from the shrinking one.
    for (auto [dx, dy] :
         {std::pair{width, 0}, std::pair{-width, 0}, std::pair{0, height}, std::pair{0, -height}}) {
        Region moved = r->region;
        for (RECT& rr : moved.rects)
            OffsetRect(&rr, dx, dy);
        inner = Combine(inner, moved, RGN_AND);
    }
    Region frame = Combine(r->region, inner, RGN_DIFF);
    FillLogicalRegion(dc, frame, *b);
    return 1;
}

BOOL LineTo(HDC hdc, int x, int y)
{
    auto dc = FindDc(hdc);
    if (!dc)
        return 0;
    auto pen = CurrentPen(*dc);
    Target t(dc);
    if (pen) {
        // The style restarts with every call, so consecutive LineTo calls do not continue one
        // another's dashes.
        int phase = 0;
        POINT a = ToDevice(dc->state, dc->state.position.x, dc->state.position.y),
              b = ToDevice(dc->state, x, y);
        Segment(t, *pen, a, b, phase);
    }
    // The position is kept in logical coordinates and moves even when there is no pen.
    dc->state.position = {x, y};
    return 1;
}

BOOL Rectangle(HDC hdc, int left, int top, int right, int bottom)
{
    auto dc = FindDc(hdc);
    if (!dc)
        return 0;
    if (right < left)
        std::swap(left, right);
    if (bottom < top)
        std::swap(top, bottom);
    auto pen = CurrentPen(*dc);
    auto brush = CurrentBrush(*dc);
    Target t(dc);
    RECT d = DeviceRect(dc->state, {left, top, right, bottom});
    const bool noPen = !pen || pen->style == PS_NULL;
    if (noPen) {
        // Without a pen the fill stops one pixel earlier at the right and bottom: a rectangle
        // 0,0,10,10 covers columns and rows 0 to 8.
        if (brush)
            FillRegionRop2(t, RectRegion({d.left, d.top, d.right - 1, d.bottom - 1}), *brush);
        return 1;
    }
    int w = pen->width;
    if (w <= 1 && !pen->geometric) {
        if (brush)
            FillRegionRop2(t, RectRegion({d.left + 1, d.top + 1, d.right - 1, d.bottom - 1}), *brush);
        int phase = 0;
        // Right and bottom are exclusive, so the outline runs on right - 1 and bottom - 1. Each
        // segment omits its end, which the next one draws, and the shared phase carries the dashes
        // round the corners.
        POINT c[5] = {{d.left, d.top},
                      {d.right - 1, d.top},
                      {d.right - 1, d.bottom - 1},
                      {d.left, d.bottom - 1},
                      {d.left, d.top}};
        for (int i = 0; i < 4; ++i)
            Segment(t, *pen, c[i], c[i + 1], phase);
        // A one by one rectangle yields four empty segments, so its single pixel depends on this
        // call.
        if (d.right - d.left == 1 || d.bottom - d.top == 1)
            PlotDevice(t, d.right - 1, d.bottom - 1, t.Convert(pen->colour));
        return 1;
    }
    // A wide pen: PS_INSIDEFRAME keeps the frame inside the rectangle, otherwise it is centred on the
    // outline.
    int inset = pen->style == PS_INSIDEFRAME ? w / 2 : 0;
    RECT o{d.left + inset, d.top + inset, d.right - 1 - inset, d.bottom - 1 - inset};
    if (brush)
        FillRegionRop2(
            t, RectRegion({o.left + (w + 1) / 2, o.top + (w + 1) / 2, o.right - w / 2, o.bottom - w / 2}),
            *brush);
    int phase = 0;
    POINT c[5] = {
        {o.left, o.top}, {o.right, o.top}, {o.right, o.bottom}, {o.left, o.bottom}, {o.left, o.top}};
    for (int i = 0; i < 4; ++i)
        Segment(t, *pen, c[i], c[i + 1], phase);
    return 1;
}

BOOL Polygon(HDC hdc, const POINT* points, int count)
{
    auto dc = FindDc(hdc);
    if (!dc)
        return 0;
    if (!points || count < 2) {
        SetLastError(87);
        return 0;
    }
    // The caller's points are const, so they are converted in a copy that serves both the fill and
    // the outline.
    std::vector<POINT> device(points, points + count);
    for (POINT& p : device)
        p = ToDevice(dc->state, p.x, p.y);
    auto pen = CurrentPen(*dc);
    auto brush = CurrentBrush(*dc);
    Target t(dc);
    // The interior goes first so that the pen is drawn over its edge.
    if (brush)
        FillRegionRop2(t, PolygonRegion(device.data(), count, dc->state.polyFill), *brush);
    if (pen) {
        int phase = 0;
        // The modulo joins the last point to the first, closing the figure without the caller
        // repeating a point.
        for (int i = 0; i < count; ++i)
            Segment(t, *pen, device[std::size_t(i)], device[std::size_t((i + 1) % count)], phase);
    }
    return 1;
}

BOOL PatBlt(HDC hdc, int x, int y, int width, int height, DWORD rop)
{
    auto dc = FindDc(hdc);
    if (!dc)
        return 0;
    // There is no source DC here, so operations that depend on one are refused.
    if (UsesSource(std::uint8_t(rop >> 16))) {
        SetLastError(87);
        return 0;
    }
    // A negative size extends to the left or upwards: x = 10 with width -4 becomes x = 6 with
    // width 4.
    if (width < 0) {
        x += width;
        width = -width;
    }
    if (height < 0) {
        y += height;
        height = -height;
    }
    Target t(dc);
    POINT a = ToDevice(dc->state, x, y);
    BltDevice(t, {a.x, a.y, a.x + width, a.y + height}, Source{}, 0, 0, 0, 0, rop);
    return 1;
}

namespace {
// BitBlt and StretchBlt: the source rectangle (sw x sh) onto the destination's
// (width x height), scaled to the nearest pixel when the sizes differ.
BOOL Blt(HDC dst, int x, int y, int width, int height, HDC src, int xSrc, int ySrc, int sw, int sh, DWORD rop)
{
    auto dc = FindDc(dst);
    if (!dc)
        return 0;
    const bool useSource = UsesSource(std::uint8_t(rop >> 16));
    // Handled before src is looked up, so the source handle may be null for operations that do not
    // read it.
    if (!useSource)
        return PatBlt(dst, x, y, width, height, rop);
    auto sdc = FindDc(src);
    if (!sdc)
        return 0;
    POINT so;
    auto sbm = SurfaceOf(*sdc, &so);
    if (!sbm) // the screen: nothing to read
        return 1;
    Target t(dc);
    if (t.bitmap != sbm)
        sbm->Load();
    POINT sp = ToDevice(sdc->state, xSrc, ySrc);
    // The source DC's offset within its surface is added, because BltDevice indexes the image
    // itself and knows nothing of that DC.
    sp.x += so.x;
    sp.y += so.y;
    // The same surface: read from a copy, so that overlapping moves work.
    QImage copy;
    const QImage* image = &sbm->image;
    // BltDevice relies on this copy: its row loops use memcpy and restrict pointers, which do not
    // permit overlap. The copy must outlive the call, hence its declaration outside the block.
    if (t.bitmap == sbm) {
        copy = sbm->image.copy();
        image = &copy;
    }
    POINT a = ToDevice(dc->state, x, y);
    // Only a DIB section's bytes may hold a fourth byte other than 0.
    Source s{image, sbm->Mono(), sdc->state.bk, !sbm->dib};
    BltDevice(t, {a.x, a.y, a.x + width, a.y + height}, s, sp.x, sp.y, sw, sh, rop);
    return 1;
}
} // namespace

BOOL BitBlt(HDC dst, int x, int y, int width, int height, HDC src, int xSrc, int ySrc, DWORD rop)
{
    // Passing the destination size as the source size keeps BltDevice on its unscaled paths.
    return Blt(dst, x, y, width, height, src, xSrc, ySrc, width, height, rop);
}

BOOL StretchBlt(HDC dst, int x, int y, int width, int height, HDC src, int xSrc, int ySrc, int srcWidth,
                int srcHeight, DWORD rop)
{
    if (!FindDc(dst))
        return 0;
    if (width < 0 || height < 0 || srcWidth < 0 || srcHeight < 0) {
        SetLastError(87);
        return 0;
    }
    // Empty areas succeed without drawing. An empty source matters only if the operation reads it.
    if (width == 0 || height == 0 ||
        (UsesSource(std::uint8_t(rop >> 16)) && (srcWidth == 0 || srcHeight == 0)))
        return 1;
    return Blt(dst, x, y, width, height, src, xSrc, ySrc, srcWidth, srcHeight, rop);
}

BOOL TransparentBlt(HDC dst, int x, int y, int width, int height, HDC src, int xSrc, int ySrc, int srcWidth,
                    int srcHeight, UINT transparent)
{
    auto dc = FindDc(dst);
    if (!dc)
        return 0;
    auto sdc = FindDc(src);
    if (!sdc)
        return 0;
    if (width < 0 || height < 0 || srcWidth < 0 || srcHeight < 0) {
        SetLastError(87);
        return 0;
    }
    POINT so;
    auto sbm = SurfaceOf(*sdc, &so);
    if (!sbm || width == 0 || height == 0 || srcWidth == 0 || srcHeight == 0)
        return 1;
    Target t(dc);
    if (!t.bitmap)
        return 1;
    if (t.bitmap != sbm)
        sbm->Load();
    QImage copy;
    const QImage* image = &sbm->image;
    if (t.bitmap == sbm) {
        copy = sbm->image.copy();
        image = &copy;
    }
    POINT sp = ToDevice(sdc->state, xSrc, ySrc);
    sp.x += so.x;
    sp.y += so.y;
    const POINT a = ToDevice(dc->state, x, y);
    const RECT device{a.x, a.y, a.x + width, a.y + height};
    const SourceConversion convert(Source{image, sbm->Mono(), sdc->state.bk, !sbm->dib}, t);
    // The key is compared with source pixels before conversion, so it is a colour of the source
    // and not of the target.
    const std::uint32_t key = Pixel(transparent);
    const bool scaled = srcWidth != width || srcHeight != height;
    const std::uint8_t* srcBase = image->constBits();
    const qsizetype srcStride = image->bytesPerLine();
    for (const RECT& v : t.Visible(device)) {
        for (int yy = v.top; yy < v.bottom; ++yy) {
            const int ry = yy - t.origin.y - device.top;
            const int syy = sp.y + (scaled ? int(std::int64_t(ry) * srcHeight / height) : ry);
            if (syy < 0 || syy >= image->height())
                continue;
            const auto* srow = reinterpret_cast<const std::uint32_t*>(srcBase + srcStride * syy);
            std::uint32_t* row = t.Row(yy);
            // With no monochrome side, pixels need no conversion, and the span is cut to the
            // source's columns once per row as in BltDevice.
            if (!scaled && !convert.srcMono && !convert.mono) { // the common case, a span at a time
                const int sxx0 = sp.x + (v.left - t.origin.x - device.left);
                const int from = std::max(v.left, v.left - sxx0);
                const int to = std::min(v.right, v.left + (image->width() - sxx0));
                const std::uint32_t* in = srow + sxx0 + (from - v.left);
                std::uint32_t* out = row + from;
                // If the source has no column here, to - from is zero or negative and the loop
                // does not run.
                for (int i = 0; i < to - from; ++i) {
                    const std::uint32_t p = in[i] & 0xFFFFFF;
                    // Every pixel is written, a key match with its old value, which leaves the
                    // loop without a conditional store.
                    out[i] = p == key ? out[i] : p;
                }
                continue;
            }
            for (int xx = v.left; xx < v.right; ++xx) {
                const int rx = xx - t.origin.x - device.left;
                const int sxx = sp.x + (scaled ? int(std::int64_t(rx) * srcWidth / width) : rx);
                if (sxx < 0 || sxx >= image->width())
                    continue;
                // The fourth byte is removed before the comparison; otherwise a DIB section's
                // stray byte would keep a key-coloured pixel from matching.
                const std::uint32_t s = srow[sxx] & 0xFFFFFF;
                if (s != key)
                    row[xx] = convert(s);
            }
        }
    }
    return 1;
}

} // namespace platform
