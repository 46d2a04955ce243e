// Canvas: one device context and how to give it back (borrowed, released to its
// window, or deleted), with the library's own drawing on top of the plain calls:
// transparent blits with a colour key, frames of any width, 3-D frames and bevels in
// the bevel colours, polygons filled through regions, clipping by rectangles and
// regions. Colours are always handed to the system resolved. A canvas without a
// device context passes none to the system, which fails quietly; only the scopes
// test for one.
//
// TempCanvas is a ready memory device context with a 1 x 1 bitmap, for measuring
// text and asking the screen's resolution; MTCanvas carries a mutex for callers that
// share one canvas between threads. The scopes CanvasState, SelectBackMode,
// SelectDrawMode and SelectTextColor change one setting and restore it at their end;
// they end in the reverse order of their start and before the canvas is emptied.
#pragma once

#include "Paneler_Bitmap.h"
#include "Paneler_Brush.h"
#include "Paneler_Color.h"
#include "Paneler_Geometry.h"
#include "Paneler_Region.h"

#include <Holdwell_MultiThreading.h>

#include <platform/gdi.h>

#include <atomic>

namespace Paneler {

enum BevelType : int
{
    btFlat = 1,
    btRaised = 2,
    btSunken = 3,
};

class Canvas
{
public:
    enum EnumEmptyMethod : int
    {
        emNone = 0,    // borrowed
        emDelete = 1,  // a memory device context: DeleteDC
        emRelease = 2, // a window's or the screen's: ReleaseDC
    };
    enum EnumBkMode : int
    {
        bkOpaque = 0,
        bkTransparent = 1,
    };

    Canvas() = default;
    virtual ~Canvas();
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    int AddRef() { return ++m_nRefCount; }
    int Release();

    // --- the device context ---
    // The context already held changes nothing, not even the method.
    void AttachHandle(platform::HDC dc, EnumEmptyMethod method);
    void SetHandle(platform::HDC dc) { AttachHandle(dc, emNone); }
    // The window's client area (the screen for none), released at Empty.
    void GetDC(platform::HWND hwnd);
    // The whole window, frame included.
    void GetWindowDC(platform::HWND hwnd);
    // A memory device context compatible with the one given (the screen for none).
    void CreateCompatibleDC(platform::HDC dc);
    void CreateCompatibleDC(const Canvas& canvas) { CreateCompatibleDC(canvas.GetHandle()); }
    void CreateMemDC();
    void Empty();
    bool IsEmpty() const { return m_hDC == nullptr; }
    platform::HDC GetHandle() const { return m_hDC; }
    platform::HWND GetWindow() const { return m_hWnd; }
    EnumEmptyMethod GetEmptyMethod() const { return m_EmptyMethod; }

    // --- blits (the rectangles are source rectangles) ---
    void BitBlt(platform::HDC source, const Rect& sourceRect, DWORD rop);
    void BitBlt(const Canvas& source, const Rect& sourceRect, DWORD rop);
    void BitBlt(int x, int y, platform::HDC source, const Rect& sourceRect, DWORD rop);
    void BitBlt(int x, int y, const Canvas& source, const Rect& sourceRect, DWORD rop);
    void PatBlt(int x, int y, int width, int height, DWORD rop);
    void PatBlt(const Rect& rect, DWORD rop);
    void Invert(const Rect& rect);
    // The bitmap's whole client rectangle to (x, y).
    void Draw(int x, int y, const Bitmap& bitmap);
    void Draw(const Point& point, const Bitmap& bitmap) { Draw(point.x, point.y, bitmap); }
    void DrawTransparent(int x, int y, const Bitmap& bitmap, const Color& transparent, bool buffered);
    void DrawTransparent(const Point& point, const Bitmap& bitmap, const Color& transparent, bool buffered)
    {
        DrawTransparent(point.x, point.y, bitmap, transparent, buffered);
    }
    // Copies the source rectangle to (x, y), leaving the destination as it is wherever
    // the source pixel has the transparent colour. The work is done in an off-screen
    // copy of the destination area, which is copied back in one blit, buffered or not.
    void TransparentBlt(int x, int y, const Canvas& source, const Rect& sourceRect, const Color& transparent,
                        bool buffered);
    void TransparentBlt(const Point& point, const Canvas& source, const Rect& sourceRect,
                        const Color& transparent, bool buffered)
    {
        TransparentBlt(point.x, point.y, source, sourceRect, transparent, buffered);
    }

    // --- shapes ---
    void MoveTo(int x, int y);
    void LineTo(int x, int y);
    void MoveBy(int dx, int dy);
    void LineBy(int dx, int dy);
    void FillRect(const Rect& rect, const Color& color);
    void FillRect(const Rect& rect, const Brush& brush);
    void FrameRect(const Rect& rect, const Color& color);
    void FrameRect(const Rect& rect, const Brush& brush);
    void FillRgn(const Region& region, const Color& color);
    void FillRgn(const Region& region, const Brush& brush);
    void FillPolygon(const Polygon& polygon, const Color& color);
    void FillPolygon(const Polygon& polygon, const Brush& brush);
    void DrawFocusRect(const Rect& rect);
    // Fills the ring between the rectangle and the rectangle shrunk by width, which
    // the rectangle becomes. The width is not checked.
    void DrawFrame(Rect& rect, int width, const Color& color);
    void DrawFrame(Rect& rect, int width, const Brush& brush);
    // A frame whose top and left sides have the first fill and whose bottom and right
    // sides the second; the rectangle is left shrunk by width. An empty rectangle or
    // a width of 0 or less draws nothing and leaves the rectangle.
    void Draw3DFrame(Rect& rect, int width, const Color& topLeft, const Color& bottomRight);
    void Draw3DFrame(Rect& rect, int width, const Brush& topLeft, const Brush& bottomRight);
    // A flat, raised or sunken bevel of the total width in the bevel colours (the
    // rings' order follows the base colour's intensity); another type draws nothing.
    void Draw3DBevel(Rect& rect, int width, BevelType type, const Color& base);

    // --- text ---
    // Failures raise the system error.
    void TextOutA(int x, int y, const char* text, int length);
    void TextOutA(int x, int y, const char16_t* text, int length);
    void GetTextSize(const char* text, int length, Size& size) const;
    void GetTextSize(const char16_t* text, int length, Size& size) const;
    Color GetTextColor() const;
    Color SetTextColor(const Color& color);
    Color GetBkColor() const;
    Color SetBkColor(const Color& color);
    EnumBkMode GetBkMode() const;
    EnumBkMode SetBkMode(EnumBkMode mode);
    // 0 from the system raises the system error.
    int GetROP2() const;
    int SetROP2(int mode);

    // --- coordinates, clipping and state ---
    int GetMapMode() const;
    int SetMapMode(int mode);
    void DPtoLP(Point& point) const;
    void DPtoLP(Rect& rect) const;
    // As if the size were a point.
    void DPtoLP(Size& size) const;
    void GetWindowOrg(Point& origin) const;
    Point GetWindowOrg() const;
    void SetWindowOrg(int x, int y);
    // What is drawn afterwards moves by (dx, dy) on the device.
    void MoveWindowOrg(int dx, int dy);
    void ExcludeClipRect(const Rect& rect);
    void IntersectClipRect(const Rect& rect);
    void IncludeClipRect(const Rect& rect);
    void ExcludeClipRgn(const Region& region);
    void IncludeClipRgn(const Region& region);
    void IntersectClipRgn(const Region& region);
    void SelectClipRgn(const Region& region);
    // None removes the clipping.
    void SelectClipRgn(platform::HRGN region);
    int SelectClipRect(const Rect& rect);
    bool PtVisible(const Point& point) const { return PtVisible(point.x, point.y); }
    bool PtVisible(int x, int y) const;
    bool RectVisible(const Rect& rect) const;
    bool IsVisible(const Point& point) const { return PtVisible(point); }
    bool IsVisible(int x, int y) const { return PtVisible(x, y); }
    bool IsVisible(const Rect& rect) const { return RectVisible(rect); }
    int SaveDC() const;
    // A failure raises the system error.
    void RestoreDC(int state);
    void RealizePalette();

private:
    void Draw3DFramePiece_(const Rect& rect, int width, const Brush& brush, bool topLeft);

    std::atomic<int> m_nRefCount{1};
    platform::HWND m_hWnd = nullptr;
    platform::HDC m_hDC = nullptr;
    EnumEmptyMethod m_EmptyMethod = emNone;
};

// A memory device context compatible with the screen holding a 1 x 1 bitmap.
class TempCanvas : public Canvas
{
public:
    TempCanvas();
    ~TempCanvas() override;

private:
    platform::HGDIOBJ m_PreviousBitmap = nullptr;
    Bitmap m_Bitmap;
};

class MTCanvas : public Canvas
{
public:
    MTCanvas() = default;
    ~MTCanvas() override = default;

    Holdwell::ThreadMutex& GetMutex() { return m_Mutex; }

private:
    Holdwell::ThreadMutex m_Mutex{true};
};

// A metafile placeholder: a count and a canvas, emptied when it goes.
class MetaFile
{
public:
    MetaFile() = default;
    ~MetaFile() = default;
    MetaFile(const MetaFile&) = delete;
    MetaFile& operator=(const MetaFile&) = delete;

    int AddRef() { return ++m_nRefCount; }
    int Release();

private:
    std::atomic<int> m_nRefCount{1};
    Canvas m_Canvas;
};

// SaveDC at the start, RestoreDC at the end; a failing RestoreDC at the end is
// swallowed (the end may run while another error unwinds).
class CanvasState
{
public:
    explicit CanvasState(Canvas& canvas);
    ~CanvasState();
    CanvasState(const CanvasState&) = delete;
    CanvasState& operator=(const CanvasState&) = delete;

private:
    Canvas& m_Canvas;
    int m_nState = 0;
};

class SelectBackMode
{
public:
    SelectBackMode(Canvas& canvas, Canvas::EnumBkMode mode);
    ~SelectBackMode();
    SelectBackMode(const SelectBackMode&) = delete;
    SelectBackMode& operator=(const SelectBackMode&) = delete;

private:
    Canvas& m_Canvas;
    Canvas::EnumBkMode m_Previous = Canvas::bkOpaque;
};

// Restores only a mode it changed: a canvas without a device context at the start
// gets nothing back at the end, even if it got one meanwhile.
class SelectDrawMode
{
public:
    SelectDrawMode(Canvas& canvas, int mode);
    ~SelectDrawMode();
    SelectDrawMode(const SelectDrawMode&) = delete;
    SelectDrawMode& operator=(const SelectDrawMode&) = delete;

private:
    Canvas& m_Canvas;
    int m_nPrevious = -1;
};

class SelectTextColor
{
public:
    SelectTextColor(Canvas& canvas, const Color& color);
    ~SelectTextColor();
    SelectTextColor(const SelectTextColor&) = delete;
    SelectTextColor& operator=(const SelectTextColor&) = delete;

private:
    Canvas& m_Canvas;
    Color m_Previous;
};

} // namespace Paneler
