// Positions, extents, rectangles and polygons as plain values with the layouts of
// the system's POINT, SIZE and RECT, so that they are handed to the graphics and
// window calls as they are. Coordinates are 32-bit signed in whatever space the
// caller uses; nothing converts silently. Right and bottom edges are outside.
#pragma once

#include <vosk_Arrays.h>

#include <platform/gdi.h>
#include <platform/msgloop.h>

namespace Paneler {

enum HAlign
{
    hLeft = 1,
    hCenter = 2,
    hRight = 3,
    hStretch = 4,
};
enum VAlign
{
    vTop = 1,
    vCenter = 2,
    vBottom = 3,
    vStretch = 4,
};

class Point : public platform::POINT
{
public:
    Point() : platform::POINT{0, 0} {}
    Point(int x_, int y_) : platform::POINT{x_, y_} {}
    Point(const platform::POINT& p) : platform::POINT(p) {}

    // Window client coordinates to screen coordinates and back; a failure raises
    // the system error.
    void ClientToScreen(platform::HWND hwnd);
    void ScreenToClient(platform::HWND hwnd);
    // MapWindowPoints from one window's coordinates to another's; the result is not looked at.
    void Map(platform::HWND from, platform::HWND to);
    Point Map_(platform::HWND from, platform::HWND to) const;
};

class Size : public platform::SIZE
{
public:
    Size() : platform::SIZE{0, 0} {}
    Size(int cx_, int cy_) : platform::SIZE{cx_, cy_} {}
};

class Rect : public platform::RECT
{
public:
    Rect() : platform::RECT{0, 0, 0, 0} {}
    Rect(const platform::RECT& r) : platform::RECT(r) {}
    Rect(int l, int t, int r, int b) : platform::RECT{l, t, r, b} {}

    void Copy(const platform::RECT& r) { static_cast<platform::RECT&>(*this) = r; }
    void Assign(int l, int t, int r, int b)
    {
        left = l;
        top = t;
        right = r;
        bottom = b;
    }
    void Assign(const platform::POINT& topLeft, const platform::POINT& bottomRight)
    {
        Assign(topLeft.x, topLeft.y, bottomRight.x, bottomRight.y);
    }
    void CopyTo(platform::RECT& r) const { r = *this; }
    static Rect Extent(int x, int y, int width, int height) { return Rect(x, y, x + width, y + height); }

    int _GetWidth() const { return right - left; }
    int _GetHeight() const { return bottom - top; }
    bool IsEmpty() const { return platform::IsRectEmpty(this) != 0; }
    bool Contains(const platform::POINT& p) const { return platform::PtInRect(this, p) != 0; }
    // An empty intersection is (0, 0, 0, 0).
    Rect Intersect(const platform::RECT& r) const;
    Rect Union(const platform::RECT& r) const;
    void Inflate(int dx, int dy) { platform::InflateRect(this, dx, dy); }
    void Offset(int dx, int dy) { platform::OffsetRect(this, dx, dy); }
    void MoveTo(int x, int y) { Offset(x - left, y - top); }
    // Each edge times the factor (divided by the divisor), truncated toward zero.
    void Multiply(double factor);
    void Divide(double divisor);
    // Places the rectangle against the reference, horizontally first; another value
    // than those of the enumerations leaves that direction unchanged.
    void Align(const platform::RECT& reference, HAlign h, VAlign v);

    // Each corner by itself; a failure raises the system error, possibly after the
    // first corner was converted.
    void ClientToScreen(platform::HWND hwnd);
    void ScreenToClient(platform::HWND hwnd);
    void Map(platform::HWND from, platform::HWND to);
    Rect Map_(platform::HWND from, platform::HWND to) const;
};

// A closed polygon: the last corner joins the first.
class Polygon
{
public:
    // Sets the number of corners: kept corners keep their values while the storage
    // suffices; otherwise all start as (0, 0). Callers set every corner after it.
    void Alloc(int count) { m_Points.SetCount(count); }
    Point& operator[](int index) { return m_Points[index]; }
    const Point& operator[](int index) const { return m_Points[index]; }
    const platform::POINT* PointsPtr() const { return m_Points.GetData(); }
    int PointCount() const { return m_Points.Count(); }

private:
    vosk::ArrayT<Point> m_Points;
};

// The Euclidean distance; the squares are summed in 64 bits, so no pair of 32-bit
// coordinates overflows.
double Distance(const platform::POINT& a, const platform::POINT& b);
double Distance(int x1, int y1, int x2, int y2);
double Distance(long x1, long y1, long x2, long y2);

} // namespace Paneler
