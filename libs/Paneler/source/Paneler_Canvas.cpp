/*
 * Wraps a GDI device context with its drawing, text, clipping and mapping calls, and puts changed
 * settings back at the end of a scope. A canvas holds one handle plus the way to give it up, and
 * Empty acts on that pair before another handle replaces it. Colour overloads of the shapes fetch
 * a brush kept per thread from SolidBrush and go on to the brush overloads. Blits and shapes
 * ignore GDI's result, while failures of text output and measuring, ROP2, window origin and
 * RestoreDC go through CheckCall. The scope classes refer to their canvas, which must outlive
 * them.
 */
#include "Paneler_Canvas.h"

#include <Faulter_Errors.h>

#include <platform/syserror.h>

namespace Paneler {
namespace {

// Must directly follow the GDI call it judges, because another system call in between could
// overwrite the thread's last error.
void CheckCall(bool ok)
{
    if (!ok)
        Faulter::CheckSysError(platform::GetLastError());
}

// Solid brushes of the colours the shapes were last drawn in, kept by each thread,
// so that drawing a grid's frames does not make and delete brushes for every cell.
const Brush& SolidBrush(const Color& color)
{
    struct Kept
    {
        platform::COLORREF colour = platform::CLR_INVALID;
        Brush brush;
    };
    thread_local Kept kept[8];
    thread_local int next = 0;
    // The look-up key is the resolved RGB value, so a system colour that has changed since finds
    // or makes a brush of its new value.
    const platform::COLORREF colour = color.ToRGB();
    for (Kept& k : kept)
        if (k.colour == colour && !k.brush.IsEmpty())
            return k.brush;
    // Slots are refilled in turn, so a ninth colour overwrites slot 0. A returned reference is
    // good only until its slot is refilled, which may be at the next miss, so callers must draw
    // with it at once.
    Kept& k = kept[next];
    next = (next + 1) % 8;
    k.brush.CreateSolidBrush(colour);
    // Recorded after the brush is created, so a throw above cannot label the slot with the new
    // colour.
    k.colour = colour;
    return k.brush;
}

} // namespace

Canvas::~Canvas()
{
    // An exception leaving a destructor would end the program, so it is swallowed here.
    try {
        Empty();
    } catch (...) {
    }
}

// Gives up one reference and deletes the canvas with the last one, so a counted canvas must live
// on the heap. The count is kept in a local because the object may be gone by the return.
int Canvas::Release()
{
    const int count = --m_nRefCount;
    if (count == 0) {
        // A high count during destruction keeps a paired add and release from reaching zero and
        // deleting the object again.
        m_nRefCount = 0xFFFF;
        delete this;
    }
    return count;
}

void Canvas::AttachHandle(platform::HDC dc, EnumEmptyMethod method)
{
    // Attaching the handle already held must not empty the canvas, which could delete the very
    // context being attached. The empty method recorded earlier stays in force.
    if (dc == m_hDC)
        return;
    Empty();
    m_hDC = dc;
    m_EmptyMethod = method;
}

// Borrows the client area's context, or the screen's for null. The window is kept because
// ReleaseDC needs it; if GDI gives no handle, Empty later makes no call.
void Canvas::GetDC(platform::HWND hwnd)
{
    Empty();
    m_hWnd = hwnd;
    m_hDC = platform::GetDC(hwnd);
    m_EmptyMethod = emRelease;
}

void Canvas::GetWindowDC(platform::HWND hwnd)
{
    Empty();
    m_hWnd = hwnd;
    m_hDC = platform::GetWindowDC(hwnd);
    m_EmptyMethod = emRelease;
}

void Canvas::CreateCompatibleDC(platform::HDC dc)
{
    AttachHandle(platform::CreateCompatibleDC(dc), emDelete);
}

// The screen's context is only a model for the new one and is released when the local canvas ends.
void Canvas::CreateMemDC()
{
    Canvas screen;
    screen.GetDC(nullptr);
    CreateCompatibleDC(screen);
}

// Gives the handle up by the way it was obtained: DeleteDC for a created one, ReleaseDC with its
// window for a borrowed one, no call for emNone. The fields are reset last, so a second call finds
// nothing to do.
void Canvas::Empty()
{
    if (m_hDC) {
        if (m_EmptyMethod == emDelete)
            platform::DeleteDC(m_hDC);
        else if (m_EmptyMethod == emRelease)
            platform::ReleaseDC(m_hWnd, m_hDC);
    }
    m_hWnd = nullptr;
    m_hDC = nullptr;
    m_EmptyMethod = emNone;
}

// --- blits ---

void Canvas::BitBlt(platform::HDC source, const Rect& sourceRect, DWORD rop)
{
    BitBlt(0, 0, source, sourceRect, rop);
}

void Canvas::BitBlt(const Canvas& source, const Rect& sourceRect, DWORD rop)
{
    BitBlt(0, 0, source.GetHandle(), sourceRect, rop);
}

void Canvas::BitBlt(int x, int y, platform::HDC source, const Rect& sourceRect, DWORD rop)
{
    // Copies without scaling: a sourceRect of (5, 5, 15, 25) moves 10 by 20 units from (5, 5) in
    // the source to (x, y) here.
    platform::BitBlt(m_hDC, x, y, sourceRect._GetWidth(), sourceRect._GetHeight(), source, sourceRect.left,
                     sourceRect.top, rop);
}

void Canvas::BitBlt(int x, int y, const Canvas& source, const Rect& sourceRect, DWORD rop)
{
    BitBlt(x, y, source.GetHandle(), sourceRect, rop);
}

void Canvas::PatBlt(int x, int y, int width, int height, DWORD rop)
{
    platform::PatBlt(m_hDC, x, y, width, height, rop);
}

void Canvas::PatBlt(const Rect& rect, DWORD rop)
{
    PatBlt(rect.left, rect.top, rect._GetWidth(), rect._GetHeight(), rop);
}

// DSTINVERT flips the destination's own bits and uses no brush, so inverting the same area twice
// brings the picture back.
void Canvas::Invert(const Rect& rect)
{
    PatBlt(rect, platform::DSTINVERT);
}

void Canvas::Draw(int x, int y, const Bitmap& bitmap)
{
    Canvas memory;
    memory.CreateCompatibleDC(*this);
    // Declared after the memory canvas, so the selection ends before that context is deleted.
    const SelectGraphicalObject select(memory, bitmap);
    BitBlt(x, y, memory, bitmap.GetClientRect(), platform::SRCCOPY);
}

void Canvas::DrawTransparent(int x, int y, const Bitmap& bitmap, const Color& transparent, bool buffered)
{
    Canvas memory;
    memory.CreateCompatibleDC(*this);
    const SelectGraphicalObject select(memory, bitmap);
    TransparentBlt(x, y, memory, bitmap.GetClientRect(), transparent, buffered);
}

// The system's transparent blit gives the pixels of the mask steps (the key's pixels
// keep the destination, the others take the source) in one pass that writes the
// destination once, so the buffered form, whose point is that the destination never
// shows a half-done state, needs no buffer of its own.
void Canvas::TransparentBlt(int x, int y, const Canvas& source, const Rect& sourceRect,
                            const Color& transparent, bool buffered)
{
    const int w = sourceRect._GetWidth(), h = sourceRect._GetHeight();
    platform::TransparentBlt(m_hDC, x, y, w, h, source.GetHandle(), sourceRect.left, sourceRect.top, w, h,
                             transparent.ToRGB());
}

// --- shapes ---

void Canvas::MoveTo(int x, int y)
{
    platform::MoveToEx(m_hDC, x, y, nullptr);
}

void Canvas::LineTo(int x, int y)
{
    platform::LineTo(m_hDC, x, y);
}

// Moves relative to GDI's current position without drawing: from (10, 5), MoveBy(3, -2) leads to
// (13, 3).
void Canvas::MoveBy(int dx, int dy)
{
    platform::POINT p{0, 0};
    platform::GetCurrentPositionEx(m_hDC, &p);
    MoveTo(p.x + dx, p.y + dy);
}

void Canvas::LineBy(int dx, int dy)
{
    platform::POINT p{0, 0};
    platform::GetCurrentPositionEx(m_hDC, &p);
    LineTo(p.x + dx, p.y + dy);
}

void Canvas::FillRect(const Rect& rect, const Color& color)
{
    FillRect(rect, SolidBrush(color));
}

void Canvas::FillRect(const Rect& rect, const Brush& brush)
{
    platform::FillRect(m_hDC, &rect, brush.GetHandle());
}

void Canvas::FrameRect(const Rect& rect, const Color& color)
{
    FrameRect(rect, SolidBrush(color));
}

void Canvas::FrameRect(const Rect& rect, const Brush& brush)
{
    platform::FrameRect(m_hDC, &rect, brush.GetHandle());
}

void Canvas::FillRgn(const Region& region, const Color& color)
{
    FillRgn(region, SolidBrush(color));
}

void Canvas::FillRgn(const Region& region, const Brush& brush)
{
    platform::FillRgn(m_hDC, region.GetHandle(), brush.GetHandle());
}

void Canvas::FillPolygon(const Polygon& polygon, const Color& color)
{
    FillPolygon(polygon, SolidBrush(color));
}

void Canvas::FillPolygon(const Polygon& polygon, const Brush& brush)
{
    Region region;
    // With winding fill, a part that the outline goes round twice in one direction is still
    // painted, where alternate fill would leave a hole.
    region.CreatePolygonRgn(polygon, Region::pfWinding);
    FillRgn(region, brush);
}

void Canvas::DrawFocusRect(const Rect& rect)
{
    platform::DrawFocusRect(m_hDC, &rect);
}

void Canvas::DrawFrame(Rect& rect, int width, const Color& color)
{
    DrawFrame(rect, width, SolidBrush(color));
}

// Paints a ring made by cutting the shrunken rectangle out of the full one, and leaves rect as the
// inside. For (0, 0, 10, 10) and width 2 the caller gets back (2, 2, 8, 8), ready for a further
// frame or the content.
void Canvas::DrawFrame(Rect& rect, int width, const Brush& brush)
{
    Region ring;
    ring.CreateRectRgn(rect);
    rect.Inflate(-width, -width);
    ring.RemoveRect(rect);
    FillRgn(ring, brush);
}

void Canvas::Draw3DFrame(Rect& rect, int width, const Color& topLeft, const Color& bottomRight)
{
    // The second brush is looked up after the first is drawn with: the kept brushes
    // may reuse a slot.
    const Brush& first = SolidBrush(topLeft);
    Draw3DFramePiece_(rect, width, first, true);
    Draw3DFramePiece_(rect, width, SolidBrush(bottomRight), false);
    if (!rect.IsEmpty() && width > 0)
        rect.Inflate(-width, -width);
}

void Canvas::Draw3DFrame(Rect& rect, int width, const Brush& topLeft, const Brush& bottomRight)
{
    // Both pieces are cut from the same outer rectangle, so rect may shrink only after the second
    // is drawn. An empty rect or a width below 1 draws nothing and leaves rect alone.
    Draw3DFramePiece_(rect, width, topLeft, true);
    Draw3DFramePiece_(rect, width, bottomRight, false);
    if (!rect.IsEmpty() && width > 0)
        rect.Inflate(-width, -width);
}

// The top-left piece has the corners (L, T), (R, T), (R - w, T + w), (L + w, T + w),
// (L + w, B - w), (L, B), the bottom-right one (R - w, T + w), (R, T), (R, B), (L, B),
// (L + w, B - w), (R - w, B - w); a pixel whose centre lies on a diagonal seam belongs
// to the bottom-right piece. Where the rectangle holds both pieces side by side, the
// rows of each piece are filled as rectangles, which gives the pixels of the two
// polygons; a narrower one is filled through the polygons themselves.
void Canvas::Draw3DFramePiece_(const Rect& rect, int width, const Brush& brush, bool topLeft)
{
    if (rect.IsEmpty() || width <= 0)
        return;
    const LONG l = rect.left, t = rect.top, r = rect.right, b = rect.bottom, w = width;
    // Below twice the width the opposite bands overlap and the row splits no longer hold. With w =
    // 3, a height of 5 goes through the polygon and a height of 6 through the rows.
    if (rect._GetWidth() < 2 * w || rect._GetHeight() < 2 * w) {
        Polygon piece;
        piece.Alloc(6);
        if (topLeft) {
            piece[0] = Point(l, t);
            piece[1] = Point(r, t);
            piece[2] = Point(r - w, t + w);
            piece[3] = Point(l + w, t + w);
            piece[4] = Point(l + w, b - w);
            piece[5] = Point(l, b);
        } else {
            piece[0] = Point(r - w, t + w);
            piece[1] = Point(r, t);
            piece[2] = Point(r, b);
            piece[3] = Point(l, b);
            piece[4] = Point(l + w, b - w);
            piece[5] = Point(r - w, b - w);
        }
        FillPolygon(piece, brush);
        return;
    }
    // Row t + i of the top band splits at r - i - 1, row b - w + j of the bottom band at
    // l + w - j - 1; the rows between split at l + w and r - w.
    const auto fill = [&](LONG left, LONG top, LONG right, LONG bottom) {
        // Empty spans are normal here: the top-left piece has no pixels in the last row of the
        // bottom band, where the split equals l.
        if (left < right && top < bottom) {
            const Rect part(left, top, right, bottom);
            FillRect(part, brush);
        }
    };
    // For (0, 0, 10, 8) and w = 2, row 0 splits at 9 and row 1 at 8, so the top-left piece takes
    // columns 0 to 8, then 0 to 7, and the other piece takes the rest.
    for (LONG i = 0; i < w; ++i) {
        const LONG split = r - i - 1;
        if (topLeft)
            fill(l, t + i, split, t + i + 1);
        else
            fill(split, t + i, r, t + i + 1);
    }
    if (topLeft)
        fill(l, t + w, l + w, b - w);
    else
        fill(r - w, t + w, r, b - w);
    // In the same example row 6 splits at 1 and row 7 at 0, so the top-left piece keeps one pixel
    // of row 6 and the bottom-right piece gets all of row 7.
    for (LONG j = 0; j < w; ++j) {
        const LONG split = l + w - j - 1;
        if (topLeft)
            fill(l, b - w + j, split, b - w + j + 1);
        else
            fill(split, b - w + j, r, b - w + j + 1);
    }
}

// Draws a bevel as one or two nested 3D frames and leaves rect as the area inside them. Sunken is
// raised with light and shadow swapped, and a type other than the three handled draws nothing. The
// base colour matters only for raised and sunken bevels at least 2 wide.
void Canvas::Draw3DBevel(Rect& rect, int width, BevelType type, const Color& base)
{
    using namespace ColorConstants;
    if (rect.IsEmpty() || width < 1)
        return;
    if (type == btFlat) {
        Draw3DFrame(rect, width, COLOR_BEVEL_SHADOW, COLOR_BEVEL_SHADOW);
        return;
    }
    if (type != btRaised && type != btSunken)
        return;
    const bool raised = type == btRaised;
    if (width == 1) {
        Draw3DFrame(rect, 1, raised ? COLOR_BEVEL_LIGHT : COLOR_BEVEL_SHADOW,
                    raised ? COLOR_BEVEL_SHADOW : COLOR_BEVEL_LIGHT);
        return;
    }
    // An odd width gives the extra pixel to the inner ring: 3 becomes 1 outside and 2 inside.
    const int outer = width / 2, inner = width - outer;
    // On a dark base the stronger pair, light 240 and shadow 64, goes to the inner ring; on a
    // light base it goes to the outer ring. The references bind to the constants themselves, so no
    // colour is copied.
    const bool dark = base.Intensity() < 128;
    const Color& outerLight = dark ? COLOR_BEVEL_LIGHT2 : COLOR_BEVEL_LIGHT1;
    const Color& outerShadow = dark ? COLOR_BEVEL_SHADOW2 : COLOR_BEVEL_SHADOW1;
    const Color& innerLight = dark ? COLOR_BEVEL_LIGHT1 : COLOR_BEVEL_LIGHT2;
    const Color& innerShadow = dark ? COLOR_BEVEL_SHADOW1 : COLOR_BEVEL_SHADOW2;
    if (raised) {
        // The first call shrinks rect by the outer width, which is what places the second ring
        // directly inside it.
        Draw3DFrame(rect, outer, outerLight, outerShadow);
        Draw3DFrame(rect, inner, innerLight, innerShadow);
    } else {
        Draw3DFrame(rect, outer, outerShadow, outerLight);
        Draw3DFrame(rect, inner, innerShadow, innerLight);
    }
}

// --- text ---

void Canvas::TextOutA(int x, int y, const char* text, int length)
{
    CheckCall(platform::TextOutA(m_hDC, x, y, text, length));
}

void Canvas::TextOutA(int x, int y, const char16_t* text, int length)
{
    CheckCall(platform::TextOutW(m_hDC, x, y, text, length));
}

// Measures with the font selected at the moment, so the font has to be selected before the call.
void Canvas::GetTextSize(const char* text, int length, Size& size) const
{
    CheckCall(platform::GetTextExtentPoint32A(m_hDC, text, length, &size));
}

void Canvas::GetTextSize(const char16_t* text, int length, Size& size) const
{
    CheckCall(platform::GetTextExtentPoint32W(m_hDC, text, length, &size));
}

Color Canvas::GetTextColor() const
{
    return Color(platform::GetTextColor(m_hDC));
}

Color Canvas::SetTextColor(const Color& color)
{
    return Color(platform::SetTextColor(m_hDC, color.ToRGB()));
}

Color Canvas::GetBkColor() const
{
    return Color(platform::GetBkColor(m_hDC));
}

Color Canvas::SetBkColor(const Color& color)
{
    return Color(platform::SetBkColor(m_hDC, color.ToRGB()));
}

Canvas::EnumBkMode Canvas::GetBkMode() const
{
    // Any result but OPAQUE, a failed call's zero included, is reported as bkTransparent.
    return platform::GetBkMode(m_hDC) == platform::OPAQUE ? bkOpaque : bkTransparent;
}

Canvas::EnumBkMode Canvas::SetBkMode(EnumBkMode mode)
{
    const int previous =
        platform::SetBkMode(m_hDC, mode == bkOpaque ? platform::OPAQUE : platform::TRANSPARENT);
    return previous == platform::OPAQUE ? bkOpaque : bkTransparent;
}

int Canvas::GetROP2() const
{
    const int mode = platform::GetROP2(m_hDC);
    // ROP2 modes start at 1, so zero can only mean failure.
    CheckCall(mode != 0);
    return mode;
}

int Canvas::SetROP2(int mode)
{
    const int previous = platform::SetROP2(m_hDC, mode);
    CheckCall(previous != 0);
    return previous;
}

// --- coordinates, clipping and state ---

int Canvas::GetMapMode() const
{
    return platform::GetMapMode(m_hDC);
}

int Canvas::SetMapMode(int mode)
{
    return platform::SetMapMode(m_hDC, mode);
}

void Canvas::DPtoLP(Point& point) const
{
    platform::DPtoLP(m_hDC, &point, 1);
}

void Canvas::DPtoLP(Rect& rect) const
{
    // The rectangle is converted as two points, (left, top) and (right, bottom), which relies on
    // the four fields lying in that order.
    platform::DPtoLP(m_hDC, reinterpret_cast<platform::POINT*>(&rect), 2);
}

void Canvas::DPtoLP(Size& size) const
{
    platform::DPtoLP(m_hDC, reinterpret_cast<platform::POINT*>(&size), 1);
}

void Canvas::GetWindowOrg(Point& origin) const
{
    CheckCall(platform::GetWindowOrgEx(m_hDC, &origin));
}

Point Canvas::GetWindowOrg() const
{
    Point origin;
    GetWindowOrg(origin);
    return origin;
}

void Canvas::SetWindowOrg(int x, int y)
{
    CheckCall(platform::SetWindowOrgEx(m_hDC, x, y, nullptr));
}

void Canvas::MoveWindowOrg(int dx, int dy)
{
    const Point origin = GetWindowOrg();
    // The origin moves against the offset so that the drawing moves with it: from origin (0, 0),
    // MoveWindowOrg(10, 5) sets (-10, -5), and what is drawn at (0, 0) appears 10 right and 5 down
    // when units are pixels.
    SetWindowOrg(origin.x - dx, origin.y - dy);
}

void Canvas::ExcludeClipRect(const Rect& rect)
{
    platform::ExcludeClipRect(m_hDC, rect.left, rect.top, rect.right, rect.bottom);
}

void Canvas::IntersectClipRect(const Rect& rect)
{
    platform::IntersectClipRect(m_hDC, rect.left, rect.top, rect.right, rect.bottom);
}

void Canvas::IncludeClipRect(const Rect& rect)
{
    Region region;
    region.CreateRectRgn(rect);
    IncludeClipRgn(region);
}

void Canvas::ExcludeClipRgn(const Region& region)
{
    platform::ExtSelectClipRgn(m_hDC, region.GetHandle(), platform::RGN_DIFF);
}

void Canvas::IncludeClipRgn(const Region& region)
{
    platform::ExtSelectClipRgn(m_hDC, region.GetHandle(), platform::RGN_OR);
}

void Canvas::IntersectClipRgn(const Region& region)
{
    platform::ExtSelectClipRgn(m_hDC, region.GetHandle(), platform::RGN_AND);
}

void Canvas::SelectClipRgn(const Region& region)
{
    SelectClipRgn(region.GetHandle());
}

void Canvas::SelectClipRgn(platform::HRGN region)
{
    platform::SelectClipRgn(m_hDC, region);
}

// The rectangle is in device units, as clip regions are. GDI selects a copy of the region, so the
// local one may go at the return; the result is GDI's region kind or its error code.
int Canvas::SelectClipRect(const Rect& rect)
{
    Region region;
    region.CreateRectRgn(rect);
    return platform::SelectClipRgn(m_hDC, region.GetHandle());
}

bool Canvas::PtVisible(int x, int y) const
{
    return platform::PtVisible(m_hDC, x, y) != 0;
}

bool Canvas::RectVisible(const Rect& rect) const
{
    return platform::RectVisible(m_hDC, &rect) != 0;
}

int Canvas::SaveDC() const
{
    return platform::SaveDC(m_hDC);
}

// A positive state is a level returned by SaveDC, and restoring it also drops the levels saved
// after it.
void Canvas::RestoreDC(int state)
{
    CheckCall(platform::RestoreDC(m_hDC, state));
}

void Canvas::RealizePalette()
{
    platform::RealizePalette(m_hDC);
}

// --- TempCanvas, MetaFile and the scopes ---

TempCanvas::TempCanvas()
{
    // A new memory context holds only a bitmap of one pixel, so m_Bitmap must be selected before
    // drawing can show anywhere else.
    CreateMemDC();
    m_Bitmap.CreateMemBitmap();
    m_PreviousBitmap = platform::SelectObject(GetHandle(), m_Bitmap.GetHandle());
}

TempCanvas::~TempCanvas()
{
    // GDI does not delete a bitmap while it is selected, so the earlier one goes back first, then
    // the bitmap is freed, then the context.
    if (m_PreviousBitmap)
        platform::SelectObject(GetHandle(), m_PreviousBitmap);
    m_Bitmap.Empty();
    Empty();
}

int MetaFile::Release()
{
    const int count = --m_nRefCount;
    if (count == 0) {
        // Serves the same purpose as in Canvas::Release: no second delete while the destructor
        // runs.
        m_nRefCount = 0xFFFF;
        delete this;
    }
    return count;
}

CanvasState::CanvasState(Canvas& canvas) : m_Canvas(canvas)
{
    if (!canvas.IsEmpty())
        m_nState = canvas.SaveDC();
}

CanvasState::~CanvasState()
{
    // SaveDC gives 0 on failure, and then there is no level to return to. Otherwise the canvas
    // must still hold the context that was saved, since levels belong to the context.
    if (m_nState == 0)
        return;
    try {
        m_Canvas.RestoreDC(m_nState);
    } catch (...) {
    }
}

SelectBackMode::SelectBackMode(Canvas& canvas, Canvas::EnumBkMode mode) : m_Canvas(canvas)
{
    if (!canvas.IsEmpty())
        m_Previous = canvas.SetBkMode(mode);
}

SelectBackMode::~SelectBackMode()
{
    // SetBkMode makes no checked call, so this destructor needs no try block, unlike that of
    // SelectDrawMode.
    if (!m_Canvas.IsEmpty())
        m_Canvas.SetBkMode(m_Previous);
}

SelectDrawMode::SelectDrawMode(Canvas& canvas, int mode) : m_Canvas(canvas)
{
    if (!canvas.IsEmpty())
        m_nPrevious = canvas.SetROP2(mode);
}

SelectDrawMode::~SelectDrawMode()
{
    // -1 is not a ROP2 mode, so it marks that no earlier mode was recorded.
    if (m_Canvas.IsEmpty() || m_nPrevious == -1)
        return;
    try {
        m_Canvas.SetROP2(m_nPrevious);
    } catch (...) {
    }
}

SelectTextColor::SelectTextColor(Canvas& canvas, const Color& color) : m_Canvas(canvas)
{
    if (!canvas.IsEmpty())
        m_Previous = canvas.SetTextColor(color);
}

SelectTextColor::~SelectTextColor()
{
    // A canvas emptied during the scope has no context left to put the colour back into.
    if (!m_Canvas.IsEmpty())
        m_Canvas.SetTextColor(m_Previous);
}

} // namespace Paneler
