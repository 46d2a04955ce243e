// The bevels of windowed controls: their room taken from the client area at
// WM_NCCALCSIZE and their edges drawn at WM_NCPAINT over the window's own frame.
#include "vcl_bevels.h"
#include "platform/vcl/vcl_controls.h"

#include <platform/winuser.h>

namespace Vcl {

namespace {

// The width each bevelled edge takes.
int BandWidth(TBevelKind kind, TBevelCut inner, TBevelCut outer, int width)
{
    // The inner and outer cuts each add the full width: a width of 3 with both cuts set takes 6
    // pixels from an edge, with one cut 3. The calculation and the painting both call this, so the
    // room taken and the room filled agree.
    if (kind == bkNone)
        return 0;
    return (inner != bvNone ? width : 0) + (outer != bvNone ? width : 0);
}

UINT EdgeStyle(TBevelCut inner, TBevelCut outer)
{
    // The two cuts set separate bits, so they combine freely; a cut that is neither lowered nor
    // raised adds no bit.
    UINT edge = 0;
    if (inner == bvLowered)
        edge |= platform::BDR_SUNKENINNER;
    else if (inner == bvRaised)
        edge |= platform::BDR_RAISEDINNER;
    if (outer == bvLowered)
        edge |= platform::BDR_SUNKENOUTER;
    else if (outer == bvRaised)
        edge |= platform::BDR_RAISEDOUTER;
    return edge;
}

UINT SideFlags(TBevelEdges edges)
{
    return (edges.Contains(beLeft) ? platform::BF_LEFT : 0) | (edges.Contains(beTop) ? platform::BF_TOP : 0) |
           (edges.Contains(beRight) ? platform::BF_RIGHT : 0) |
           (edges.Contains(beBottom) ? platform::BF_BOTTOM : 0);
}

} // namespace

void TWinControl::SetBevelEdges(TBevelEdges value)
{
    if (value == m_bevelEdges)
        return;
    m_bevelEdges = value;
    // The new value must be stored first, because the frame change makes the window ask
    // WMNCCalcSize for its client area again. Without a window the value just waits in the field.
    Private::Reframe(m_handle);
}

void TWinControl::SetBevelInner(TBevelCut value)
{
    if (value == m_bevelInner)
        return;
    m_bevelInner = value;
    Private::Reframe(m_handle);
}

void TWinControl::SetBevelOuter(TBevelCut value)
{
    if (value == m_bevelOuter)
        return;
    m_bevelOuter = value;
    Private::Reframe(m_handle);
}

void TWinControl::SetBevelKind(TBevelKind value)
{
    if (value == m_bevelKind)
        return;
    m_bevelKind = value;
    Private::Reframe(m_handle);
}

void TWinControl::SetBevelWidth(int value)
{
    // The range is applied before the comparison, so setting 0 while the width is 1 changes
    // nothing and does not touch the window.
    if (value < 1)
        value = 1;
    if (value == m_bevelWidth)
        return;
    m_bevelWidth = value;
    Private::Reframe(m_handle);
}

void TWinControl::WMNCCalcSize(TMessage& message)
{
    // The default handling comes first: it reduces the rectangle to the ordinary client area, and
    // the bands are then taken from what is left.
    DefaultHandler(message);
    const int band = BandWidth(m_bevelKind, m_bevelInner, m_bevelOuter, m_bevelWidth);
    // With wParam true the first rectangle of NCCALCSIZE_PARAMS is the one to shrink,
    // and it leads the structure.
    auto* r = reinterpret_cast<platform::RECT*>(message.LParam);
    if (!band || !r)
        return;
    if (m_bevelEdges.Contains(beLeft))
        r->left += band;
    if (m_bevelEdges.Contains(beTop))
        r->top += band;
    if (m_bevelEdges.Contains(beRight))
        r->right -= band;
    if (m_bevelEdges.Contains(beBottom))
        r->bottom -= band;
    // In a window smaller than its bands the edges would cross; the rectangle collapses to zero
    // width or height instead.
    if (r->right < r->left)
        r->right = r->left;
    if (r->bottom < r->top)
        r->bottom = r->top;
}

void TWinControl::WMNCPaint(TMessage& message)
{
    DefaultHandler(message);
    const int band = BandWidth(m_bevelKind, m_bevelInner, m_bevelOuter, m_bevelWidth);
    if (!band || !m_handle)
        return;
    platform::RECT window{};
    platform::GetWindowRect(m_handle, &window);
    // A window device context has its origin at the window's top left corner, so the screen
    // rectangle is moved to 0, 0.
    platform::RECT r{0, 0, window.right - window.left, window.bottom - window.top};
    const platform::HDC dc = platform::GetWindowDC(m_handle);
    const UINT sides = SideFlags(m_bevelEdges);
    // BF_ADJUST makes DrawEdge shrink r by the lines it drew. The strips below start from that
    // smaller rectangle and so do not paint over the edge.
    UINT flags = sides | platform::BF_ADJUST;
    if (m_bevelKind == bkSoft)
        flags |= platform::BF_SOFT;
    else if (m_bevelKind == bkFlat)
        flags |= platform::BF_FLAT;
    if (!Ctl3D())
        flags |= platform::BF_MONO;
    // Kept because DrawEdge changes r, while the client edges are measured from the full window.
    const platform::RECT whole = r;
    platform::DrawEdge(dc, &r, EdgeStyle(m_bevelInner, m_bevelOuter), flags);
    // A wider bevel: the rest of each band in the control's colour, up to the client
    // area.
    if (m_bevelWidth > 1) {
        // With width 3 and both cuts on four sides, the band is 6 and DrawEdge uses 2 of it, so
        // the strips are 4 pixels wide. A side without a bevel gets no band, and its strip comes
        // out empty and is skipped.
        const platform::RECT client{whole.left + ((sides & platform::BF_LEFT) ? band : 0),
                                    whole.top + ((sides & platform::BF_TOP) ? band : 0),
                                    whole.right - ((sides & platform::BF_RIGHT) ? band : 0),
                                    whole.bottom - ((sides & platform::BF_BOTTOM) ? band : 0)};
        const platform::HBRUSH brush = m_brush.Handle();
        // The top and bottom strips take the full width and the side strips fit between them, so
        // no corner is filled twice.
        const platform::RECT strips[] = {
            {r.left, r.top, r.right, client.top},
            {r.left, client.bottom, r.right, r.bottom},
            {r.left, client.top, client.left, client.bottom},
            {client.right, client.top, r.right, client.bottom},
        };
        for (const platform::RECT& s : strips)
            if (s.right > s.left && s.bottom > s.top)
                platform::FillRect(dc, &s, brush);
    }
    // Pairs with GetWindowDC above; no return lies between the two.
    platform::ReleaseDC(m_handle, dc);
}

void Private::Reframe(platform::HWND window)
{
    // SWP_FRAMECHANGED makes the system send WM_NCCALCSIZE although the size stays the same. The
    // other flags keep position, size, stacking order and activation as they are.
    if (window)
        platform::SetWindowPos(window, nullptr, 0, 0, 0, 0,
                               platform::SWP_NOMOVE | platform::SWP_NOSIZE | platform::SWP_NOZORDER |
                                   platform::SWP_NOACTIVATE | platform::SWP_FRAMECHANGED);
}

void Private::FillDownPattern(platform::HDC dc, const platform::RECT& rect)
{
    const platform::COLORREF face = platform::GetSysColor(platform::COLOR_BTNFACE);
    const platform::COLORREF light = platform::GetSysColor(platform::COLOR_BTNHIGHLIGHT);
    // The parity of x + y picks the colour, so (0, 0) is face and (1, 0) is light. Coordinates are
    // those of the device context, not of the rectangle, which lets neighbouring areas join
    // without a seam.
    for (int y = rect.top; y < rect.bottom; ++y)
        for (int x = rect.left; x < rect.right; ++x)
            platform::SetPixel(dc, x, y, (x + y) % 2 ? light : face);
}

void Private::DrawArrowButton(platform::HDC dc, const platform::RECT& rect, ArrowDirection direction,
                              bool enabled, bool pushed)
{
    using namespace platform;
    // The system owns the brushes GetSysColorBrush returns, so they are not deleted here.
    const auto fill = [dc](RECT r, int colour) { FillRect(dc, &r, GetSysColorBrush(colour)); };
    // The frame is what remains of this fill after the face covers all but the outer pixel.
    fill(rect, COLOR_BTNSHADOW);
    fill(RECT{rect.left + 1, rect.top + 1, rect.right - 1, rect.bottom - 1}, COLOR_BTNFACE);
    const int colour = enabled ? COLOR_BTNTEXT : COLOR_BTNSHADOW;
    const int cx = (rect.left + rect.right) / 2 + (pushed ? 1 : 0);
    const int cy = (rect.top + rect.bottom) / 2 + (pushed ? 1 : 0);
    // Four lines from the tip, the d-th 2d + 1 pixels long.
    for (int d = 0; d < 4; ++d) {
        // The triangle is four pixels deep along its direction. For a left arrow with the centre
        // at 8, 8, d = 0 fills one pixel in column 6 and d = 3 fills rows 5 to 11 in column 9. The
        // right and down cases count backwards from the tip, so they cover the same four columns
        // or rows.
        switch (direction) {
        case ArrowDirection::left:
            fill(RECT{cx - 2 + d, cy - d, cx - 1 + d, cy + d + 1}, colour);
            break;
        case ArrowDirection::right:
            fill(RECT{cx + 1 - d, cy - d, cx + 2 - d, cy + d + 1}, colour);
            break;
        case ArrowDirection::up:
            fill(RECT{cx - d, cy - 2 + d, cx + d + 1, cy - 1 + d}, colour);
            break;
        case ArrowDirection::down:
            fill(RECT{cx - d, cy + 1 - d, cx + d + 1, cy + 2 - d}, colour);
            break;
        }
    }
}

} // namespace Vcl
