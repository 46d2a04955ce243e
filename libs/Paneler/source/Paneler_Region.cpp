#include "Paneler_Region.h"

namespace Paneler {

void Region::CreateRectRgn(const Rect& rect)
{
    Own_(platform::CreateRectRgnIndirect(&rect));
}

void Region::CreatePolygonRgn(const Polygon& polygon, PolyFillMode mode)
{
    Own_(platform::CreatePolygonRgn(polygon.PointsPtr(), polygon.PointCount(),
                                    mode == pfWinding ? platform::WINDING : platform::ALTERNATE));
}

void Region::Copy(const Region& other)
{
    if (IsEmpty())
        CreateRectRgn(Rect(0, 0, 1, 1));
    platform::CombineRgn(GetHandle(), other.GetHandle(), nullptr, platform::RGN_COPY);
}

void Region::Add(const Region& other)
{
    if (IsEmpty())
        Copy(other);
    else
        platform::CombineRgn(GetHandle(), GetHandle(), other.GetHandle(), platform::RGN_OR);
}

void Region::Intersect(const Region& other)
{
    if (!IsEmpty())
        platform::CombineRgn(GetHandle(), GetHandle(), other.GetHandle(), platform::RGN_AND);
}

void Region::Remove(const Region& other)
{
    if (!IsEmpty())
        platform::CombineRgn(GetHandle(), GetHandle(), other.GetHandle(), platform::RGN_DIFF);
}

void Region::AddRect(const Rect& rect)
{
    Region r;
    r.CreateRectRgn(rect);
    Add(r);
}

void Region::IntersectRect(const Rect& rect)
{
    Region r;
    r.CreateRectRgn(rect);
    Intersect(r);
}

void Region::RemoveRect(const Rect& rect)
{
    Region r;
    r.CreateRectRgn(rect);
    Remove(r);
}

void Region::Offset(int dx, int dy)
{
    platform::OffsetRgn(GetHandle(), dx, dy);
}

bool Region::Contains(const Point& point) const
{
    return platform::PtInRegion(GetHandle(), point.x, point.y) != 0;
}

bool Region::ContainsAnyPartOf(const Rect& rect) const
{
    return platform::RectInRegion(GetHandle(), &rect) != 0;
}

bool Region::IsEmptyRegion() const
{
    if (IsEmpty())
        return true;
    platform::RECT box;
    return platform::GetRgnBox(GetHandle(), &box) == platform::NULLREGION;
}

} // namespace Paneler
