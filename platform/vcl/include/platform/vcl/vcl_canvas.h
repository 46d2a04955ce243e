// The canvas: drawing with a font, a pen and a brush on a device context of the GDI
// stand-in.
//
// Handle. Setting it attaches a device context that the canvas does not own (it never
// deletes one it was given; setting another, or none, deselects its objects from the
// old one first). Reading it makes the font, pen and brush current in the device
// context, so that code drawing on the handle itself draws with them. A canvas
// without a device context asks the virtual CreateHandle for one, which raises
// EInvalidOperation "Canvas does not allow drawing" here; derived canvases make theirs.
//
// Objects. Each drawing call selects what it needs that is not selected yet (FillRect
// and FrameRect, which take the brush itself, need a solid one unselected): the font
// with SetTextColor(ColorToRGB(Font.Color)), the pen with SetROP2 of its mode, the
// brush with SetBkColor(ColorToRGB(Brush.Color)) and the OPAQUE background mode for
// bsSolid, TRANSPARENT for any other style. A change of the font, pen or brush while
// it is selected selects its new handle (and colours) at once, so that its old handle
// is free to go; Refresh deselects all three (the stock objects take their place), so
// that the next call selects them again.
//
// Every drawing call fires OnChanging before and OnChange after it draws. Narrow text
// is Windows-1252 and drawn as its wide conversion.
//
// Threads: a canvas is used by one thread at a time; Lock and Unlock hold its mutex
// (recursively) for code that draws on a bitmap's canvas on another thread.
#pragma once

#include "platform/vcl/vcl_colors.h"
#include "platform/vcl/vcl_graphicsobjects.h"
#include "platform/vcl/vcl_persistent.h"

#include <platform/gdi.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <span>

namespace Vcl {

class TGraphic;

// A ternary raster operation of BitBlt (cmSrcCopy SRCCOPY ...).
using TCopyMode = std::int32_t;
inline constexpr TCopyMode cmBlackness = TCopyMode(platform::BLACKNESS);
inline constexpr TCopyMode cmDstInvert = TCopyMode(platform::DSTINVERT);
inline constexpr TCopyMode cmMergeCopy = TCopyMode(platform::MERGECOPY);
inline constexpr TCopyMode cmMergePaint = TCopyMode(platform::MERGEPAINT);
inline constexpr TCopyMode cmNotSrcCopy = TCopyMode(platform::NOTSRCCOPY);
inline constexpr TCopyMode cmNotSrcErase = TCopyMode(platform::NOTSRCERASE);
inline constexpr TCopyMode cmPatCopy = TCopyMode(platform::PATCOPY);
inline constexpr TCopyMode cmPatInvert = TCopyMode(platform::PATINVERT);
inline constexpr TCopyMode cmPatPaint = TCopyMode(platform::PATPAINT);
inline constexpr TCopyMode cmSrcAnd = TCopyMode(platform::SRCAND);
inline constexpr TCopyMode cmSrcCopy = TCopyMode(platform::SRCCOPY);
inline constexpr TCopyMode cmSrcErase = TCopyMode(platform::SRCERASE);
inline constexpr TCopyMode cmSrcInvert = TCopyMode(platform::SRCINVERT);
inline constexpr TCopyMode cmSrcPaint = TCopyMode(platform::SRCPAINT);
inline constexpr TCopyMode cmWhiteness = TCopyMode(platform::WHITENESS);

enum class TCanvasStates
{
    csHandleValid,
    csFontValid,
    csPenValid,
    csBrushValid
};
using enum TCanvasStates;
using TCanvasState = Set<TCanvasStates>;

class TCanvas : public TPersistent
{
public:
    TCanvas();
    ~TCanvas() override;

    static TClass ClassInfo();
    TClass ClassType() const override;

    // ---- the device context ----
    platform::HDC Handle();
    void SetHandle(platform::HDC value);
    bool HandleAllocated() const noexcept { return m_handle != nullptr; }
    // Deselects the font, pen and brush, so that the next call selects them again.
    void Refresh();

    // ---- published ----
    TBrush* Brush() { return &m_brush; }
    void SetBrush(TBrush* value) { m_brush.Assign(value); }
    TCopyMode CopyMode() const noexcept { return m_copyMode; }
    void SetCopyMode(TCopyMode value) { m_copyMode = value; }
    TFont* Font() { return &m_font; }
    void SetFont(TFont* value) { m_font.Assign(value); }
    TPen* Pen() { return &m_pen; }
    void SetPen(TPen* value) { m_pen.Assign(value); }

    // ---- drawing ----
    // The current position: MoveToEx moves it, LineTo and TextOut end there.
    TPoint PenPos();
    void SetPenPos(TPoint value) { MoveTo(value.x, value.y); }
    void MoveTo(int x, int y);
    // The pen from the current position to (x, y), the last point left out.
    void LineTo(int x, int y);
    // Framed with the pen, filled with the brush.
    void Rectangle(int x1, int y1, int x2, int y2);
    void Rectangle(const TRect& rect) { Rectangle(rect.left, rect.top, rect.right, rect.bottom); }
    // With the brush, the right and bottom edges left out.
    void FillRect(const TRect& rect);
    void FrameRect(const TRect& rect);
    void Polygon(std::span<const TPoint> points);
    // A line through the points with the pen, neither using nor moving the current
    // position: each segment leaves its last point out, as the next begins there.
    void Polyline(std::span<const TPoint> points);
    // The dotted frame of a focused item, every other pixel inverted: drawing it
    // twice leaves the pixels as they were.
    void DrawFocusRect(const TRect& rect);

    // GetPixel: -1 (CLR_INVALID) outside the surface or the clip region.
    TColor Pixels(int x, int y);
    void SetPixels(int x, int y, TColor value);

    // Top-left aligned at (x, y) with the font; in the opaque mode (a solid brush) the
    // text's cell is filled with the brush's colour first. The current position
    // moves to the text's end.
    void TextOut(int x, int y, const WideString& text);
    void TextOut(int x, int y, const AnsiString& text);
    // The text at (x, y) clipped to the rectangle, which is filled with the brush's
    // colour first unless the brush is bsClear.
    void TextRect(const TRect& rect, int x, int y, const WideString& text);
    void TextRect(const TRect& rect, int x, int y, const AnsiString& text);
    TSize TextExtent(const WideString& text);
    TSize TextExtent(const AnsiString& text);
    int TextWidth(const WideString& text) { return TextExtent(text).cx; }
    int TextWidth(const AnsiString& text) { return TextExtent(text).cx; }
    int TextHeight(const WideString& text) { return TextExtent(text).cy; }
    int TextHeight(const AnsiString& text) { return TextExtent(text).cy; }

    // The graphic at its own size with its top-left corner at (x, y), the text and
    // background colours set from the font and the brush (a monochrome bitmap draws
    // in them); nothing for null or an empty graphic.
    void Draw(int x, int y, TGraphic* graphic);
    // The graphic scaled into the rectangle (a bitmap's pixels to the nearest one).
    void StretchDraw(const TRect& rect, TGraphic* graphic);
    // The source rectangle of the other canvas into this one's rectangle with CopyMode:
    // BitBlt when the sizes are equal, StretchBlt otherwise.
    void CopyRect(const TRect& dest, TCanvas* canvas, const TRect& source);

    // GetClipBox: the smallest rectangle around what may be drawn.
    TRect ClipRect();

    // ---- threads ----
    void Lock();
    void Unlock();
    bool TryLock();
    int LockCount() const noexcept { return m_lockCount.load(); }

    TNotifyEvent OnChange;
    TNotifyEvent OnChanging;

protected:
    // Makes the device context of a canvas that has none (SetHandle); raises here.
    virtual void CreateHandle();
    virtual void Changing();
    virtual void Changed();
    // Makes what `required` names valid that is not yet: the device context, then the
    // font, the pen and the brush selected into it.
    void RequiredState(TCanvasState required);
    // The device context as it is, without selecting anything.
    platform::HDC RawHandle_() const noexcept { return m_handle; }

private:
    friend class TBitmap;
    friend class TIcon;

    void FontChanged(TObject* Sender);
    void PenChanged(TObject* Sender);
    void BrushChanged(TObject* Sender);
    void DeselectHandles_();
    void SelectFont_();
    void SelectPen_();
    void SelectBrush_();
    TCanvasState BrushRequired_();

    platform::HDC m_handle = nullptr;
    TCanvasState m_state;
    TFont m_font;
    TPen m_pen;
    TBrush m_brush;
    TPoint m_penPos{0, 0};
    TCopyMode m_copyMode = cmSrcCopy;
    std::recursive_mutex m_lock;
    std::atomic<int> m_lockCount{0};
};

} // namespace Vcl
