/*
 * Maps, scales and aligns points and rectangles, and measures distances. Rectangles go through the
 * window mapping calls as two corner points, and both axes of an alignment share one helper. Most
 * operations change the object in place, while Map_, Intersect and Union return a new value.
 */
#include "Paneler_Geometry.h"

#include <Faulter_Errors.h>

#include <platform/syserror.h>
#include <platform/winuser.h>

#include <cmath>
#include <cstdint>

namespace Paneler {
namespace {

void CheckCall(platform::BOOL ok)
{
    if (!ok)
        Faulter::CheckSysError(platform::GetLastError());
}

LONG Truncated(double value)
{
    return static_cast<LONG>(std::trunc(value));
}

// The C++ division truncates toward zero, as the centring rule wants (-7, not -8).
void AlignEdges(LONG& low, LONG& high, LONG refLow, LONG refHigh, int how)
{
    // Taken before an edge moves, since modes 1 to 3 keep this extent and mode 4 gives it up.
    // Centring 10 units in 20 to 50 gives low = (20 + 50 - 10) / 2 = 30 and high = 40.
    const LONG extent = high - low;
    switch (how) {
    case 1:
        low = refLow;
        high = low + extent;
        break;
    case 2:
        low = (refLow + refHigh - extent) / 2;
        high = low + extent;
        break;
    case 3:
        high = refHigh;
        low = high - extent;
        break;
    case 4:
        low = refLow;
        high = refHigh;
        break;
    default:
        break;
    }
}

double DistanceOf(std::int64_t x1, std::int64_t y1, std::int64_t x2, std::int64_t y2)
{
    // The squares need more than 32 bits: a gap of 50000 already gives 2,500,000,000.
    const std::int64_t dx = x1 - x2, dy = y1 - y2;
    return std::sqrt(static_cast<double>(dx * dx + dy * dy));
}

} // namespace

void Point::ClientToScreen(platform::HWND hwnd)
{
    CheckCall(platform::ClientToScreen(hwnd, this));
}
void Point::ScreenToClient(platform::HWND hwnd)
{
    CheckCall(platform::ScreenToClient(hwnd, this));
}
void Point::Map(platform::HWND from, platform::HWND to)
{
    // MapWindowPoints returns the shift, which can be 0 for a good call, so its result is not a
    // plain success flag.
    platform::MapWindowPoints(from, to, this, 1);
}
Point Point::Map_(platform::HWND from, platform::HWND to) const
{
    Point p(*this);
    p.Map(from, to);
    return p;
}

Rect Rect::Intersect(const platform::RECT& r) const
{
    Rect result;
    platform::IntersectRect(&result, this, &r);
    return result;
}

Rect Rect::Union(const platform::RECT& r) const
{
    Rect result;
    platform::UnionRect(&result, this, &r);
    return result;
}

void Rect::Multiply(double factor)
{
    left = Truncated(left * factor);
    top = Truncated(top * factor);
    right = Truncated(right * factor);
    bottom = Truncated(bottom * factor);
}

void Rect::Divide(double divisor)
{
    left = Truncated(left / divisor);
    top = Truncated(top / divisor);
    right = Truncated(right / divisor);
    bottom = Truncated(bottom / divisor);
}

// HAlign and VAlign must use the same numbers 1 to 4 for near edge, centre, far edge and stretch,
// as AlignEdges sees plain integers.
void Rect::Align(const platform::RECT& reference, HAlign h, VAlign v)
{
    AlignEdges(left, right, reference.left, reference.right, h);
    AlignEdges(top, bottom, reference.top, reference.bottom, v);
}

void Rect::ClientToScreen(platform::HWND hwnd)
{
    // The cast relies on left, top, right and bottom lying in memory as two x, y pairs.
    auto* corners = reinterpret_cast<platform::POINT*>(this);
    CheckCall(platform::ClientToScreen(hwnd, &corners[0]));
    CheckCall(platform::ClientToScreen(hwnd, &corners[1]));
}

void Rect::ScreenToClient(platform::HWND hwnd)
{
    auto* corners = reinterpret_cast<platform::POINT*>(this);
    CheckCall(platform::ScreenToClient(hwnd, &corners[0]));
    CheckCall(platform::ScreenToClient(hwnd, &corners[1]));
}

void Rect::Map(platform::HWND from, platform::HWND to)
{
    // Given two points, the system treats them as a rectangle and may swap left and right for
    // mirrored windows, so that left stays the smaller.
    platform::MapWindowPoints(from, to, reinterpret_cast<platform::POINT*>(this), 2);
}

Rect Rect::Map_(platform::HWND from, platform::HWND to) const
{
    Rect r(*this);
    r.Map(from, to);
    return r;
}

double Distance(const platform::POINT& a, const platform::POINT& b)
{
    return DistanceOf(a.x, a.y, b.x, b.y);
}
double Distance(int x1, int y1, int x2, int y2)
{
    return DistanceOf(x1, y1, x2, y2);
}
// A long of the system holds 32 bits; the values are taken as such.
double Distance(long x1, long y1, long x2, long y2)
{
    return DistanceOf(static_cast<LONG>(x1), static_cast<LONG>(y1), static_cast<LONG>(x2),
                      static_cast<LONG>(y2));
}

} // namespace Paneler
