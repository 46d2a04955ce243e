// Device contexts: their state, selection, coordinates, clipping and saved states.
#include "gdi_internal.h"

#include <mutex>

namespace platform::gdi {

namespace {
// Guards gHook, which is read and replaced only under this lock.
std::mutex gHookMutex;
WindowSurfaceHook gHook;

// Returns a copy, so callers run the hook after the lock is released. A hook that installs another
// one from inside its own call therefore does not deadlock.
WindowSurfaceHook CurrentHook()
{
    std::lock_guard lock(gHookMutex);
    return gHook;
}

// Adjusts an object's count of selections. Null and handles that no longer name an object are
// skipped, so a state may have empty slots.
void Hold(const void* h, int delta)
{
    if (auto o = h ? FindQuiet(h) : nullptr)
        o->selected += delta;
}
} // namespace

// Finds the bitmap a context draws on and where device point (0, 0) lies in it. `origin` is always
// written, also when the answer is null for a screen context. The pointer is borrowed from the
// context's shared one and must not outlive it.
BitmapObj* SurfaceOf(const DcObj& dc, POINT* origin)
{
    *origin = {0, 0};
    if (dc.type == DcType::Screen)
        return nullptr;
    if (dc.type == DcType::Window) {
        *origin = dc.surfaceOrigin;
        return dc.windowSurface.get();
    }
    return dc.state.surface.get();
}

// Logical to device coordinates, a pure shift. With window origin 10 and viewport origin 100, x =
// 15 becomes 15 - 10 + 100 = 105.
POINT ToDevice(const DcState& s, int x, int y)
{
    return {x - s.windowOrg.x + s.viewportOrg.x, y - s.windowOrg.y + s.viewportOrg.y};
}

// Opens a surface for drawing: Load brings the picture up to date before its address and row
// length are taken. The context is kept as a raw pointer, so the caller's shared one must outlive
// the Target.
Target::Target(const std::shared_ptr<DcObj>& d) : dc(d.get())
{
    bitmap = SurfaceOf(*dc, &origin);
    if (bitmap) {
        bitmap->Load();
        base = bitmap->image.bits();
        stride = bitmap->image.bytesPerLine();
    }
}

// Carries the drawing back into a section's own bits. This is why a Target should be a local that
// spans the whole operation.
Target::~Target()
{
    if (bitmap)
        bitmap->Store();
}

// Takes a rectangle in device coordinates and answers the parts that may be drawn, in surface
// coordinates. The result is one buffer per thread: the next call on the same thread overwrites
// it, so use or copy it before calling again.
const std::vector<RECT>& Target::Visible(RECT r) const
{
    thread_local std::vector<RECT> out;
    out.clear();
    if (!bitmap)
        return out;
    // The surface seen from device coordinates. With origin (5, 30) and a 200 x 100 bitmap the
    // bounds are (-5, -30) to (195, 70), and adding the origin back in `add` gives pixels inside
    // the bitmap.
    RECT bounds{-origin.x, -origin.y, bitmap->width - origin.x, bitmap->height - origin.y};
    RECT a;
    if (!IntersectRect(&a, &r, &bounds))
        return out;
    auto add = [&](RECT v) {
        out.push_back({v.left + origin.x, v.top + origin.y, v.right + origin.x, v.bottom + origin.y});
    };
    if (!dc->state.clip) {
        add(a);
        return out;
    }
    // One output rectangle for each clip rectangle that is hit. A clip with no rectangles
    // therefore hides everything, unlike a missing clip, which hides nothing.
    for (const RECT& c : dc->state.clip->rects) {
        RECT v;
        if (IntersectRect(&v, &a, &c))
            add(v);
    }
    return out;
}

// Takes device coordinates. The bounds are tested after the shift onto the surface, but the clip
// with the unshifted point, because clip regions are kept in device coordinates.
bool Target::VisiblePoint(int x, int y) const
{
    if (!bitmap)
        return false;
    int sx = x + origin.x, sy = y + origin.y;
    if (sx < 0 || sy < 0 || sx >= bitmap->width || sy >= bitmap->height)
        return false;
    return !dc->state.clip || dc->state.clip->Contains(x, y);
}

} // namespace platform::gdi

namespace platform {
using namespace gdi;

namespace {

// Fills a context with the stock objects. Only a memory context has a bitmap handle; a window's
// surface is set by WindowDc and a screen has none. Nothing is counted as selected until InsertDc.
std::shared_ptr<DcObj> NewDc(DcType type)
{
    auto dc = std::make_shared<DcObj>();
    dc->type = type;
    dc->state.bitmap = type == DcType::Memory ? StockBitmapHandle() : nullptr;
    dc->state.surface = type == DcType::Memory ? StockBitmap() : nullptr;
    dc->state.brush = reinterpret_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    dc->state.pen = reinterpret_cast<HPEN>(GetStockObject(BLACK_PEN));
    dc->state.font = reinterpret_cast<HFONT>(GetStockObject(SYSTEM_FONT));
    dc->state.palette = reinterpret_cast<HPALETTE>(GetStockObject(DEFAULT_PALETTE));
    return dc;
}

// Counts or releases the objects a state refers to. Every call with 1 needs a matching one with
// -1, or SelectObject will go on treating a bitmap as in use. Palettes are not counted.
void HoldState(const DcState& s, int delta)
{
    for (const void* h : {static_cast<const void*>(s.bitmap), static_cast<const void*>(s.brush),
                          static_cast<const void*>(s.pen), static_cast<const void*>(s.font)})
        Hold(h, delta);
}

HDC InsertDc(std::shared_ptr<DcObj> dc)
{
    HoldState(dc->state, 1);
    return reinterpret_cast<HDC>(Insert(dc));
}

// Asks the installed hook for the window's surface and builds a context over it. With no hook, a
// null window or a refusal it fails with error 1400. The context shares ownership of the bitmap,
// which stays alive even if its handle is erased meanwhile.
HDC WindowDc(HWND hwnd, bool whole, bool painting, PAINTSTRUCT* paint)
{
    WindowSurfaceHook hook = CurrentHook();
    WindowSurface surface;
    if (!hook.acquire || !hwnd || !hook.acquire(hwnd, whole, painting, surface)) {
        SetLastError(1400);
        return nullptr;
    }
    auto bm = FindBitmap(surface.bitmap);
    if (!bm) {
        SetLastError(1400);
        return nullptr;
    }
    auto dc = NewDc(DcType::Window);
    dc->hwnd = hwnd;
    dc->painting = painting;
    dc->windowSurface = bm;
    dc->surfaceOrigin = surface.origin;
    if (paint) {
        *paint = PAINTSTRUCT{};
        paint->rcPaint = surface.paint;
        paint->fErase = 1;
    }
    HDC h = InsertDc(dc);
    // The handle exists only after the insertion, so it is added to the already filled structure
    // last.
    if (paint)
        paint->hdc = h;
    return h;
}

int ClipType(const DcObj& dc)
{
    if (!dc.state.clip) {
        return SIMPLEREGION;
    }
    return dc.state.clip->Type();
}

// The surface's rectangle in device coordinates (what "no clip" means).
Region WholeSurface(const DcObj& dc)
{
    POINT o;
    auto bm = SurfaceOf(dc, &o);
    // With no surface there is nothing to measure, so a screen context answers a fixed 1920 x
    // 1080.
    if (!bm)
        return RectRegion({0, 0, 1920, 1080});
    return RectRegion({-o.x, -o.y, bm->width - o.x, bm->height - o.y});
}

} // namespace

void SetWindowSurfaceHook(WindowSurfaceHook hook)
{
    std::lock_guard lock(gHookMutex);
    gHook = std::move(hook);
}

HDC CreateCompatibleDC(HDC hdc)
{
    // The argument is only checked: null is accepted, a bad handle is not. The new context takes
    // nothing from it and starts with the stock bitmap.
    if (hdc && !FindDc(hdc))
        return nullptr;
    return InsertDc(NewDc(DcType::Memory));
}

BOOL DeleteDC(HDC hdc)
{
    auto dc = FindDc(hdc);
    if (!dc)
        return 0;
    HoldState(dc->state, -1);
    // Only window contexts got their surface from the hook, so only they give it back. The hook
    // runs after the handle is erased, and the local `dc` keeps the window and the painting flag
    // readable until then.
    WindowSurfaceHook hook = dc->type == DcType::Window ? CurrentHook() : WindowSurfaceHook{};
    Erase(hdc);
    if (hook.release)
        hook.release(dc->hwnd, dc->painting);
    return 1;
}

HDC GetDC(HWND hwnd)
{
    if (!hwnd)
        return InsertDc(NewDc(DcType::Screen));
    return WindowDc(hwnd, false, false, nullptr);
}

HDC GetWindowDC(HWND hwnd)
{
    if (!hwnd)
        return InsertDc(NewDc(DcType::Screen));
    return WindowDc(hwnd, true, false, nullptr);
}

int ReleaseDC(HWND hwnd, HDC hdc)
{
    auto dc = FindDc(hdc);
    // A memory context has to go through DeleteDC, and a context is released only under the window
    // it was made for.
    if (!dc || dc->type == DcType::Memory || dc->hwnd != hwnd)
        return 0;
    return DeleteDC(hdc);
}

HDC BeginPaint(HWND hwnd, PAINTSTRUCT* paint)
{
    if (!paint) {
        SetLastError(87);
        return nullptr;
    }
    return WindowDc(hwnd, false, true, paint);
}

BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* paint)
{
    return paint && ReleaseDC(hwnd, paint->hdc) ? 1 : 0;
}

HGDIOBJ SelectObject(HDC hdc, HGDIOBJ object)
{
    auto dc = FindDc(hdc);
    if (!dc)
        return nullptr;
    std::shared_ptr<Object> o = Find(object);
    if (!o)
        return nullptr;
    DcState& s = dc->state;
    // Puts the new handle in the slot and moves the selection count from the old object to the
    // new. Choosing the object already there takes one off and adds one, which leaves its count
    // unchanged.
    auto swap = [&](auto& slot) -> HGDIOBJ {
        using H = std::remove_reference_t<decltype(slot)>;
        HGDIOBJ old = reinterpret_cast<HGDIOBJ>(slot);
        Hold(slot, -1);
        slot = reinterpret_cast<H>(object);
        o->selected += 1;
        return old;
    };
    switch (o->kind) {
    case Kind::Bitmap: {
        auto& b = static_cast<BitmapObj&>(*o);
        // A bitmap may be in one memory context at a time, so that two never draw on it at once.
        // Choosing it again where it already is passes, and stock bitmaps are exempt because every
        // new memory context holds one.
        if (dc->type != DcType::Memory ||
            (b.selected > 0 && s.bitmap != reinterpret_cast<HBITMAP>(object) && !b.stock)) {
            SetLastError(87);
            return nullptr;
        }
        HGDIOBJ old = swap(s.bitmap);
        // Handle and surface must change together, since drawing uses the surface and
        // GetCurrentObject answers the handle. The clip belonged to the old bitmap's area and is
        // dropped.
        s.surface = std::static_pointer_cast<BitmapObj>(o);
        s.clip.reset();
        return old;
    }
    case Kind::Brush:
        return swap(s.brush);
    case Kind::Pen:
        return swap(s.pen);
    case Kind::Font:
        return swap(s.font);
    case Kind::Region: {
        // A region becomes the clip and fills no slot, so the answer is the type of the resulting
        // clip instead of a previous handle.
        int type = SelectClipRgn(hdc, reinterpret_cast<HRGN>(object));
        return reinterpret_cast<HGDIOBJ>(static_cast<std::uintptr_t>(type));
    }
    default:
        SetLastError(87);
        return nullptr;
    }
}

HGDIOBJ GetCurrentObject(HDC hdc, UINT type)
{
    auto dc = FindDc(hdc);
    if (!dc)
        return nullptr;
    switch (type) {
    case OBJ_PEN:
        return reinterpret_cast<HGDIOBJ>(dc->state.pen);
    case OBJ_BRUSH:
        return reinterpret_cast<HGDIOBJ>(dc->state.brush);
    case OBJ_FONT:
        return reinterpret_cast<HGDIOBJ>(dc->state.font);
    case OBJ_BITMAP:
        return reinterpret_cast<HGDIOBJ>(dc->state.bitmap);
    case OBJ_PAL:
        return reinterpret_cast<HGDIOBJ>(dc->state.palette);
    default:
        SetLastError(87);
        return nullptr;
    }
}

HPALETTE SelectPalette(HDC hdc, HPALETTE palette, BOOL)
{
    auto dc = FindDc(hdc);
    if (!dc || !FindAs<PaletteObj>(palette, Kind::Palette))
        return nullptr;
    // The handle is swapped without touching any selection count, in line with HoldState, which
    // leaves palettes out.
    HPALETTE old = dc->state.palette;
    dc->state.palette = palette;
    return old;
}

UINT RealizePalette(HDC hdc)
{
    return FindDc(hdc) ? 0 : GDI_ERROR;
}

// Makes a setter and getter pair for one state field. A bad handle answers `bad`; a value that
// fails `check`, an expression over `value`, sets error 87, answers 0 and leaves the field as it
// was. Otherwise the setter returns the old value.
#define KELMAR_DC_FIELD(Set, Get, Type, field, bad, check)                                                   \
    Type Set(HDC hdc, Type value)                                                                            \
    {                                                                                                        \
        auto dc = FindDc(hdc);                                                                               \
        if (!dc)                                                                                             \
            return bad;                                                                                      \
        if (!(check)) {                                                                                      \
            SetLastError(87);                                                                                \
            return 0;                                                                                        \
        }                                                                                                    \
        Type old = dc->state.field;                                                                          \
        dc->state.field = value;                                                                             \
        return old;                                                                                          \
    }                                                                                                        \
    Type Get(HDC hdc)                                                                                        \
    {                                                                                                        \
        auto dc = FindDc(hdc);                                                                               \
        return dc ? dc->state.field : bad;                                                                   \
    }

KELMAR_DC_FIELD(SetTextColor, GetTextColor, COLORREF, text, CLR_INVALID, value <= 0xFFFFFF)
KELMAR_DC_FIELD(SetBkColor, GetBkColor, COLORREF, bk, CLR_INVALID, value <= 0xFFFFFF)
KELMAR_DC_FIELD(SetBkMode, GetBkMode, int, bkMode, 0, value == OPAQUE || value == TRANSPARENT)
KELMAR_DC_FIELD(SetROP2, GetROP2, int, rop2, 0, value >= R2_BLACK && value <= R2_WHITE)
KELMAR_DC_FIELD(SetPolyFillMode, GetPolyFillMode, int, polyFill, 0, value == ALTERNATE || value == WINDING)
#undef KELMAR_DC_FIELD

int SetMapMode(HDC hdc, int mode)
{
    if (!FindDc(hdc))
        return 0;
    // One logical unit is always one pixel. ToDevice, DPtoLP and the unscaled sizes elsewhere rely
    // on this, so another mode could not be accepted here alone.
    if (mode != MM_TEXT) {
        SetLastError(87);
        return 0;
    }
    return MM_TEXT;
}

int GetMapMode(HDC hdc)
{
    return FindDc(hdc) ? MM_TEXT : 0;
}

namespace {
// Shared by the origins and the current position; the member pointer picks the field. `previous`
// may be null and is filled before the overwrite.
BOOL SetPoint(HDC hdc, POINT DcState::*field, int x, int y, POINT* previous)
{
    auto dc = FindDc(hdc);
    if (!dc)
        return 0;
    if (previous)
        *previous = dc->state.*field;
    dc->state.*field = {x, y};
    return 1;
}
BOOL GetPoint(HDC hdc, POINT DcState::*field, POINT* out)
{
    auto dc = FindDc(hdc);
    if (!dc || !out)
        return 0;
    *out = dc->state.*field;
    return 1;
}
} // namespace

BOOL SetWindowOrgEx(HDC hdc, int x, int y, POINT* previous)
{
    return SetPoint(hdc, &DcState::windowOrg, x, y, previous);
}
BOOL GetWindowOrgEx(HDC hdc, POINT* origin)
{
    return GetPoint(hdc, &DcState::windowOrg, origin);
}
BOOL SetViewportOrgEx(HDC hdc, int x, int y, POINT* previous)
{
    return SetPoint(hdc, &DcState::viewportOrg, x, y, previous);
}
BOOL GetViewportOrgEx(HDC hdc, POINT* origin)
{
    return GetPoint(hdc, &DcState::viewportOrg, origin);
}
BOOL MoveToEx(HDC hdc, int x, int y, POINT* previous)
{
    return SetPoint(hdc, &DcState::position, x, y, previous);
}
BOOL GetCurrentPositionEx(HDC hdc, POINT* position)
{
    return GetPoint(hdc, &DcState::position, position);
}

// The inverse of ToDevice, done in place: with window origin 10 and viewport origin 100, 105 goes
// back to 15. A count of zero or less changes nothing.
BOOL DPtoLP(HDC hdc, POINT* points, int count)
{
    auto dc = FindDc(hdc);
    if (!dc)
        return 0;
    for (int i = 0; i < count; ++i)
        points[i] = {points[i].x - dc->state.viewportOrg.x + dc->state.windowOrg.x,
                     points[i].y - dc->state.viewportOrg.y + dc->state.windowOrg.y};
    return 1;
}

BOOL LPtoDP(HDC hdc, POINT* points, int count)
{
    auto dc = FindDc(hdc);
    if (!dc)
        return 0;
    for (int i = 0; i < count; ++i)
        points[i] = ToDevice(dc->state, points[i].x, points[i].y);
    return 1;
}

int ExtSelectClipRgn(HDC hdc, HRGN region, int mode)
{
    auto dc = FindDc(hdc);
    if (!dc)
        return ERROR;
    if (!region) {
        if (mode != RGN_COPY) {
            SetLastError(87);
            return ERROR;
        }
        // A null region removes the clip, so the whole surface is open again. That differs from an
        // empty region, which lets nothing through.
        dc->state.clip.reset();
        return SIMPLEREGION;
    }
    auto r = FindRegion(region);
    if (!r)
        return ERROR;
    if (mode < RGN_AND || mode > RGN_COPY) {
        SetLastError(87);
        return ERROR;
    }
    // The region is in device coordinates already.
    Region current = dc->state.clip ? *dc->state.clip : WholeSurface(*dc);
    // Combining needs a starting region, and without a clip that is the whole surface. A copied
    // region is not cut to the surface here; Visible and GetClipBox do that when they use it.
    dc->state.clip = mode == RGN_COPY ? r->region : Combine(current, r->region, mode);
    return ClipType(*dc);
}

int SelectClipRgn(HDC hdc, HRGN region)
{
    return ExtSelectClipRgn(hdc, region, RGN_COPY);
}

namespace {
int ClipRect(HDC hdc, int left, int top, int right, int bottom, int mode)
{
    auto dc = FindDc(hdc);
    if (!dc)
        return ERROR;
    // Unlike the region in ExtSelectClipRgn, this rectangle arrives in logical coordinates and has
    // to be converted before it meets the clip.
    POINT a = ToDevice(dc->state, left, top), b = ToDevice(dc->state, right, bottom);
    Region current = dc->state.clip ? *dc->state.clip : WholeSurface(*dc);
    dc->state.clip = Combine(current, RectRegion({a.x, a.y, b.x, b.y}), mode);
    return ClipType(*dc);
}
} // namespace

int ExcludeClipRect(HDC hdc, int left, int top, int right, int bottom)
{
    return ClipRect(hdc, left, top, right, bottom, RGN_DIFF);
}

int IntersectClipRect(HDC hdc, int left, int top, int right, int bottom)
{
    return ClipRect(hdc, left, top, right, bottom, RGN_AND);
}

int GetClipBox(HDC hdc, RECT* box)
{
    auto dc = FindDc(hdc);
    if (!dc || !box)
        return ERROR;
    // The clip may reach past the surface, so the two are intersected first. The box is then
    // shifted back to logical coordinates: on a surface 200 wide with viewport origin 100 it runs
    // from -100 to 100.
    Region whole = WholeSurface(*dc);
    Region visible = dc->state.clip ? Combine(whole, *dc->state.clip, RGN_AND) : whole;
    RECT b = visible.Box();
    POINT o = dc->state.viewportOrg, w = dc->state.windowOrg;
    *box = {b.left - o.x + w.x, b.top - o.y + w.y, b.right - o.x + w.x, b.bottom - o.y + w.y};
    return visible.Type();
}

BOOL PtVisible(HDC hdc, int x, int y)
{
    auto dc = FindDc(hdc);
    // A bad handle answers -1, which keeps it apart from 0 for a point that is hidden. A screen
    // context has no bitmap, so its points count as hidden.
    if (!dc)
        return -1;
    Target t(dc);
    POINT p = ToDevice(dc->state, x, y);
    return t.VisiblePoint(p.x, p.y) ? 1 : 0;
}

BOOL RectVisible(HDC hdc, const RECT* r)
{
    auto dc = FindDc(hdc);
    if (!dc || !r)
        return 0;
    Target t(dc);
    POINT a = ToDevice(dc->state, r->left, r->top), b = ToDevice(dc->state, r->right, r->bottom);
    // Tests the clip's separate rectangles, not just its box, so a rectangle lying wholly in a gap
    // of the clip is not visible.
    return t.Visible({a.x, a.y, b.x, b.y}).empty() ? 0 : 1;
}

int SaveDC(HDC hdc)
{
    auto dc = FindDc(hdc);
    if (!dc)
        return 0;
    // The saved copy refers to the same objects as the live state, so they are counted once more.
    // They then still count as selected after the live state changes to others. The answer is the
    // level, starting at 1.
    dc->saved.push_back(dc->state);
    HoldState(dc->state, 1);
    return int(dc->saved.size());
}

BOOL RestoreDC(HDC hdc, int saved)
{
    auto dc = FindDc(hdc);
    if (!dc)
        return 0;
    int n = int(dc->saved.size());
    // Negative values count back from the newest: with three saved states, -1 is level 3 and -3 is
    // level 1. Zero is refused along with anything outside the range.
    int level = saved < 0 ? n + saved + 1 : saved;
    if (level < 1 || level > n) {
        SetLastError(87);
        return 0;
    }
    // The live state gives up its counts, while the restored one takes over those SaveDC added for
    // it, so nothing is counted again. Levels above it are discarded and released one by one.
    HoldState(dc->state, -1);
    dc->state = dc->saved[std::size_t(level - 1)];
    for (int i = n; i > level; --i)
        HoldState(dc->saved[std::size_t(i - 1)], -1);
    // The restored level goes too. With three saved states and level 2, the second becomes live,
    // the third is released and one remains.
    dc->saved.resize(std::size_t(level - 1));
    return 1;
}

} // namespace platform
