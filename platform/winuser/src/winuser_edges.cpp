// Edges of 3-D rectangles and the push button's frame, on platform/gdi fills.
#include "winuser_internal.h"

#include <platform/syserror.h>

namespace platform {

namespace {

void Line(HDC dc, int left, int top, int right, int bottom, int colour)
{
    const RECT r{left, top, right, bottom};
    if (r.right > r.left && r.bottom > r.top)
        FillRect(dc, &r, GetSysColorBrush(colour));
}

// One edge on the outermost pixels of `r` on the sides of `sides`; `r` shrinks by
// a pixel on each of them.
void Band(HDC dc, RECT& r, UINT sides, int topLeft, int bottomRight)
{
    if (sides & BF_TOP)
        Line(dc, r.left, r.top, r.right, r.top + 1, topLeft);
    if (sides & BF_LEFT)
        Line(dc, r.left, r.top, r.left + 1, r.bottom, topLeft);
    if (sides & BF_BOTTOM)
        Line(dc, r.left, r.bottom - 1, r.right, r.bottom, bottomRight);
    if (sides & BF_RIGHT)
        Line(dc, r.right - 1, r.top, r.right, r.bottom, bottomRight);
    if (sides & BF_LEFT)
        ++r.left;
    if (sides & BF_TOP)
        ++r.top;
    if (sides & BF_RIGHT)
        --r.right;
    if (sides & BF_BOTTOM)
        --r.bottom;
}

} // namespace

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
    const UINT outer = edge & BDR_OUTER, inner = edge & BDR_INNER;
    // Top-left and bottom-right colours of each edge.
    int outerTL = 0, outerBR = 0, innerTL = 0, innerBR = 0;
    if (outer & BDR_RAISEDOUTER) {
        outerTL = COLOR_3DLIGHT;
        outerBR = COLOR_3DDKSHADOW;
    } else if (outer) {
        outerTL = COLOR_BTNSHADOW;
        outerBR = COLOR_BTNHIGHLIGHT;
    }
    if (inner & BDR_RAISEDINNER) {
        innerTL = COLOR_BTNHIGHLIGHT;
        innerBR = COLOR_BTNSHADOW;
    } else if (inner) {
        innerTL = COLOR_3DDKSHADOW;
        innerBR = COLOR_3DLIGHT;
    }
    const bool raisedPair = (outer & BDR_RAISEDOUTER) && (inner & BDR_RAISEDINNER);
    const bool sunkenPair = (outer & BDR_SUNKENOUTER) && (inner & BDR_SUNKENINNER);
    if ((flags & BF_SOFT) && (raisedPair || sunkenPair))
        std::swap(outerTL, innerTL);
    if (flags & BF_MONO) {
        outerTL = outerBR = COLOR_WINDOWFRAME;
        innerTL = innerBR = COLOR_WINDOW;
    } else if (flags & BF_FLAT) {
        outerTL = outerBR = COLOR_BTNSHADOW;
        innerTL = innerBR = COLOR_BTNFACE;
    }
    RECT r = *rect;
    const UINT sides = flags & BF_RECT;
    if (outer)
        Band(dc, r, sides, outerTL, outerBR);
    if (inner)
        Band(dc, r, sides, innerTL, innerBR);
    if (flags & BF_MIDDLE)
        Line(dc, r.left, r.top, r.right, r.bottom, (flags & BF_MONO) ? COLOR_WINDOW : COLOR_BTNFACE);
    if (flags & BF_ADJUST)
        *rect = r;
    return 1;
}

namespace winuser {

BOOL DrawPushFrame(HDC dc, RECT* rect, UINT state)
{
    if ((state & 0x00FF) != DFCS_BUTTONPUSH) {
        // The check and radio boxes are the native classes'; nothing draws them here.
        SetLastError(120);
        return 0;
    }
    RECT r = *rect;
    if (state & DFCS_FLAT) {
        DrawEdge(dc, &r, BDR_OUTER, BF_RECT | BF_FLAT | BF_ADJUST);
        Line(dc, r.left, r.top, r.right, r.bottom, COLOR_BTNFACE);
    } else {
        const bool down = (state & (DFCS_PUSHED | DFCS_CHECKED)) != 0;
        DrawEdge(dc, &r, down ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT | BF_SOFT | BF_MIDDLE | BF_ADJUST);
    }
    if (state & DFCS_ADJUSTRECT)
        *rect = r;
    return 1;
}

} // namespace winuser

} // namespace platform
