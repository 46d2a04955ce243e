// Regions as bands of disjoint rectangles, and the region functions.
#include "gdi_internal.h"

#include <algorithm>
#include <cmath>

namespace platform::gdi {

// Keeps a region as rectangles over half-open pixel ranges and builds new ones by cutting the
// plane into horizontal bands. Combine and PolygonRegion both produce a list of bands with sorted,
// disjoint spans and hand it to FromBands, which turns it into the final rectangles. The handle
// functions further down look a region up and work on the object behind the handle. Right and
// bottom edges lie outside throughout, so two rectangles that share an edge share no pixel.
bool Region::Contains(int x, int y) const
{
    for (const RECT& r : rects)
        if (x >= r.left && x < r.right && y >= r.top && y < r.bottom)
            return true;
    return false;
}

// Seeds the box with the first rectangle and widens it by the others. UnionRect works out its
// result before it writes, so b can be both input and output.
RECT Region::Box() const
{
    if (rects.empty())
        return {0, 0, 0, 0};
    RECT b = rects.front();
    for (const RECT& r : rects)
        UnionRect(&b, &b, &r);
    return b;
}

namespace {

using Spans = std::vector<std::pair<int, int>>; // [left, right), sorted, disjoint

// Joins the bands of (top, bottom, spans) into rectangles, merging a band into the
// one above when their spans are the same and they touch.
Region FromBands(const std::vector<std::pair<std::pair<int, int>, Spans>>& bands)
{
    Region out;
    std::vector<std::pair<std::pair<int, int>, Spans>> merged;
    for (const auto& band : bands) {
        // A band without spans is dropped, and the touch test below then keeps the bands on either
        // side of the gap apart.
        if (band.second.empty())
            continue;
        // Bands 0..1 and 1..2 that both hold the span [0, 4) become one rectangle 0, 0, 4, 2.
        // Without this a polygon would keep separate rectangles for each pixel row.
        if (!merged.empty() && merged.back().first.second == band.first.first &&
            merged.back().second == band.second)
            merged.back().first.second = band.first.second;
        else
            merged.push_back(band);
    }
    for (const auto& band : merged)
        for (const auto& s : band.second)
            out.rects.push_back({s.first, band.first.first, s.second, band.first.second});
    return out;
}

Spans SpansAt(const Region& r, int y)
{
    Spans s;
    for (const RECT& rr : r.rects)
        if (y >= rr.top && y < rr.bottom)
            s.push_back({rr.left, rr.right});
    std::sort(s.begin(), s.end());
    return s;
}

bool InSpans(const Spans& s, int x)
{
    for (const auto& p : s)
        if (x >= p.first && x < p.second)
            return true;
    return false;
}

} // namespace

// Swapped edges are put in order first, so 10, 0, 2, 5 gives the same region as 2, 0, 10, 5. A
// rectangle without width or height gives an empty region.
Region RectRegion(RECT r)
{
    Region out;
    if (r.left > r.right)
        std::swap(r.left, r.right);
    if (r.top > r.bottom)
        std::swap(r.top, r.bottom);
    if (r.left < r.right && r.top < r.bottom)
        out.rects.push_back(r);
    return out;
}

// Cuts the plane at every edge of both regions, so that no edge runs through a cell and its
// top-left corner can speak for all of it. For a = 0, 0, 10, 10 and b = 5, 0, 15, 10 the x cuts
// are 0, 5, 10 and 15: RGN_XOR keeps 0..5 and 10..15, while RGN_OR joins all three cells into
// 0..15.
Region Combine(const Region& a, const Region& b, int mode)
{
    if (mode == RGN_COPY)
        return a;
    std::vector<int> ys, xs;
    for (const Region* r : {&a, &b})
        for (const RECT& rr : r->rects) {
            ys.push_back(rr.top);
            ys.push_back(rr.bottom);
            xs.push_back(rr.left);
            xs.push_back(rr.right);
        }
    std::sort(ys.begin(), ys.end());
    ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
    std::sort(xs.begin(), xs.end());
    xs.erase(std::unique(xs.begin(), xs.end()), xs.end());
    std::vector<std::pair<std::pair<int, int>, Spans>> bands;
    for (std::size_t i = 0; i + 1 < ys.size(); ++i) {
        Spans sa = SpansAt(a, ys[i]), sb = SpansAt(b, ys[i]), out;
        for (std::size_t j = 0; j + 1 < xs.size(); ++j) {
            bool ia = InSpans(sa, xs[j]), ib = InSpans(sb, xs[j]);
            // The last branch, a without b, takes whatever mode is left over, so CombineRgn checks
            // the range before it calls.
            bool in = mode == RGN_AND   ? (ia && ib)
                      : mode == RGN_OR  ? (ia || ib)
                      : mode == RGN_XOR ? (ia != ib)
                                        : (ia && !ib);
            if (!in)
                continue;
            // Neighbouring cells grow into one span. FromBands compares spans for equality, so
            // equal coverage must not be cut up differently from band to band.
            if (!out.empty() && out.back().second == xs[j])
                out.back().second = xs[j + 1];
            else
                out.push_back({xs[j], xs[j + 1]});
        }
        bands.push_back({{ys[i], ys[i + 1]}, out});
    }
    return FromBands(bands);
}

Region PolygonRegion(const POINT* points, int count, int fillMode)
{
    if (!points || count < 3)
        return {};
    int minY = points[0].y, maxY = points[0].y;
    for (int i = 0; i < count; ++i) {
        minY = std::min<int>(minY, points[i].y);
        maxY = std::max<int>(maxY, points[i].y);
    }
    std::vector<std::pair<std::pair<int, int>, Spans>> bands;
    for (int y = minY; y < maxY; ++y) {
        // Crossings of the row's centre line, with the edge's direction.
        const double cy = y + 0.5;
        std::vector<std::pair<double, int>> cross;
        for (int i = 0; i < count; ++i) {
            // The modulo closes the figure by joining the last point to the first.
            POINT a = points[i], b = points[(i + 1) % count];
            if (a.y == b.y)
                continue;
            int dir = a.y < b.y ? 1 : -1;
            double y0 = std::min(a.y, b.y), y1 = std::max(a.y, b.y);
            // Vertices have whole coordinates and cy lies halfway between two of them, so no row
            // passes through a vertex, where the count of crossings would be ambiguous.
            if (cy < y0 || cy >= y1)
                continue;
            cross.push_back({a.x + (cy - a.y) * double(b.x - a.x) / double(b.y - a.y), dir});
        }
        std::sort(cross.begin(), cross.end());
        Spans spans;
        int winding = 0;
        // Looks at the gap to the right of each crossing: WINDING fills it while the directions
        // passed so far don't cancel out, ALTERNATE fills gaps 0, 2, 4 and so on.
        for (std::size_t i = 0; i + 1 < cross.size(); ++i) {
            winding += cross[i].second;
            bool inside = fillMode == WINDING ? winding != 0 : (i % 2) == 0;
            if (!inside)
                continue;
            // Pixels whose centre lies in [x0, x1): the left edge inclusive.
            int left = int(std::ceil(cross[i].first - 0.5)), right = int(std::ceil(cross[i + 1].first - 0.5));
            // Crossings at 0 and 4 give left 0 and right 4, so pixels 0 to 3. Crossings at 1.6 and
            // 2.4 give 2 and 2, as no pixel centre lies between them.
            if (left >= right)
                continue;
            // Under WINDING two neighbouring gaps can both be inside, and the second then starts
            // where the first ended. Joining them keeps the spans disjoint.
            if (!spans.empty() && spans.back().second >= left)
                spans.back().second = std::max(spans.back().second, right);
            else
                spans.push_back({left, right});
        }
        bands.push_back({{y, y + 1}, spans});
    }
    return FromBands(bands);
}

} // namespace platform::gdi

namespace platform {
using namespace gdi;

namespace {
HRGN NewRegion(Region r)
{
    auto o = std::make_shared<RegionObj>();
    o->region = std::move(r);
    return reinterpret_cast<HRGN>(Insert(o));
}
} // namespace

HRGN CreateRectRgn(int left, int top, int right, int bottom)
{
    return NewRegion(RectRegion({left, top, right, bottom}));
}

HRGN CreateRectRgnIndirect(const RECT* r)
{
    if (!r) {
        SetLastError(87);
        return nullptr;
    }
    return CreateRectRgn(r->left, r->top, r->right, r->bottom);
}

HRGN CreatePolygonRgn(const POINT* points, int count, int fillMode)
{
    // One or two points pass this check and yield a handle to an empty region, not a failure.
    if (!points || count < 0 || (fillMode != ALTERNATE && fillMode != WINDING)) {
        SetLastError(87);
        return nullptr;
    }
    return NewRegion(PolygonRegion(points, count, fillMode));
}

// dst must already name a region, whose contents are replaced. It may be the same handle as a or
// b, because Combine finishes its result before the assignment. b is looked up only after RGN_COPY
// has been dealt with, so a copy works without it.
int CombineRgn(HRGN dst, HRGN a, HRGN b, int mode)
{
    auto d = FindRegion(dst);
    auto ra = FindRegion(a);
    if (!d || !ra)
        return ERROR;
    if (mode < RGN_AND || mode > RGN_COPY) {
        SetLastError(87);
        return ERROR;
    }
    if (mode == RGN_COPY) {
        d->region = ra->region;
        return d->region.Type();
    }
    auto rb = FindRegion(b);
    if (!rb)
        return ERROR;
    d->region = Combine(ra->region, rb->region, mode);
    return d->region.Type();
}

int OffsetRgn(HRGN region, int dx, int dy)
{
    auto r = FindRegion(region);
    if (!r)
        return ERROR;
    // Moving all rectangles by the same amount keeps them disjoint and in their bands, so nothing
    // has to be rebuilt.
    for (RECT& rr : r->region.rects)
        OffsetRect(&rr, dx, dy);
    return r->region.Type();
}

BOOL PtInRegion(HRGN region, int x, int y)
{
    auto r = FindRegion(region);
    return r && r->region.Contains(x, y) ? 1 : 0;
}

BOOL RectInRegion(HRGN region, const RECT* rect)
{
    auto r = FindRegion(region);
    if (!r || !rect)
        return 0;
    RECT n = *rect, v;
    for (const RECT& rr : r->region.rects)
        if (IntersectRect(&v, &rr, &n))
            return 1;
    return 0;
}

int GetRgnBox(HRGN region, RECT* box)
{
    auto r = FindRegion(region);
    if (!r || !box)
        return ERROR;
    *box = r->region.Box();
    return r->region.Type();
}

} // namespace platform
