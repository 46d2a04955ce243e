// Regions: rectangles and polygons combined. An empty Region (no handle) counts as
// the empty region: adding to it copies the other region, intersecting or removing
// leaves it empty.
#pragma once

#include "Paneler_Geometry.h"
#include "Paneler_GraphicalObject.h"

namespace Paneler {

class Region : public GraphicalObject
{
public:
    enum PolyFillMode : int
    {
        pfWinding = 0,
        pfAlternate = 1, // and any other value
    };

    Region() = default;
    ~Region() override = default;

    platform::HRGN GetHandle() const { return static_cast<platform::HRGN>(GraphicalObject::GetHandle()); }

    void CreateRectRgn(const Rect& rect);
    void CreatePolygonRgn(const Polygon& polygon, PolyFillMode mode);

    void Copy(const Region& other);
    void Add(const Region& other);
    void Intersect(const Region& other);
    void Remove(const Region& other);
    void AddRect(const Rect& rect);
    void IntersectRect(const Rect& rect);
    void RemoveRect(const Rect& rect);
    void Offset(int dx, int dy);

    bool Contains(const Point& point) const;
    bool ContainsAnyPartOf(const Rect& rect) const;
    // True without a handle, or when the region holds no pixel.
    bool IsEmptyRegion() const;
};

} // namespace Paneler
