// Bitmaps: 32-bit DIB sections of the GDI stand-in (or 1-bit monochrome bitmaps),
// with a canvas on a memory device context, the bitmap file form and bitmap
// resources.
//
// Pixels. A colour bitmap is a top-down 32-bit DIB section made with
// CreateDIBSection, its pixels blue, green, red and a fourth byte that is always 0:
// no alpha channel is kept (a 32-bit file's fourth bytes are dropped on reading and
// written as 0). A monochrome one (Monochrome) is a 1-bit bitmap of CreateBitmap. An
// empty bitmap (a width or height of 0) has no handle.
//
// The canvas draws on a memory device context of CreateCompatibleDC(nullptr) that
// holds the bitmap; it is made on first use and given up whenever the bitmap's
// handle is replaced.
//
// Resizing keeps the pixels that still fit at the top left; new ones are white (the
// canvas's brush colour once there is a canvas).
#pragma once

#include "platform/vcl/vcl_canvas.h"
#include "platform/vcl/vcl_picture.h"

#include <platform/gdi.h>
#include <platform/resources.h>

#include <cstdint>

namespace Vcl {

enum class TTransparentMode
{
    tmAuto,
    tmFixed
};
using enum TTransparentMode;

class TBitmap : public TGraphic
{
public:
    TBitmap();
    ~TBitmap() override;

    static TClass ClassInfo();
    TClass ClassType() const override;
    const TGraphicClass& GraphicClassType() const override;

    // A copy of another bitmap's pixels and settings; null makes this one empty.
    void Assign(TPersistent* source) override;

    // ---- the handle ----
    // Null for an empty bitmap.
    platform::HBITMAP Handle();
    // Takes a bitmap the caller made (the bitmap then owns it): a 1-bit one is kept
    // as the monochrome bitmap, any other copied into a 32-bit DIB section and
    // deleted. Null makes the bitmap empty.
    void SetHandle(platform::HBITMAP value);
    // Hands the handle to the caller, who deletes it; the bitmap keeps a copy of its
    // pixels.
    platform::HBITMAP ReleaseHandle();
    bool HandleAllocated() const noexcept { return m_handle != nullptr; }

    // ---- size and pixels ----
    int Width() override { return m_width; }
    void SetWidth(int value) override { SetSize(value, m_height); }
    int Height() override { return m_height; }
    void SetHeight(int value) override { SetSize(m_width, value); }
    // EOutOfResources "Out of system resources" when the pixels cannot be had.
    void SetSize(int width, int height);
    bool Empty() override { return m_handle == nullptr; }
    TCanvas* Canvas();
    // The pixels of row y of a colour bitmap (blue, green, red, 0 each), top row
    // first; EInvalidGraphic "Scan line index out of range" outside the rows or for a
    // monochrome bitmap.
    void* ScanLine(int y);

    // White stays white, any other colour becomes black, and back.
    bool Monochrome() const noexcept { return m_monochrome; }
    void SetMonochrome(bool value);
    // Makes the bitmap its own mask: the pixels of the colour white, the others black.
    void Mask(TColor transparentColor);

    // tmAuto: the colour of the bottom-left pixel (white for a monochrome bitmap);
    // tmFixed: the one set. Setting a colour sets tmFixed, clDefault tmAuto.
    TColor TransparentColor();
    void SetTransparentColor(TColor value);
    TTransparentMode TransparentMode() const noexcept { return m_transparentMode; }
    void SetTransparentMode(TTransparentMode value);

    // ---- files and resources ----
    // The bitmap file form from the stream's position to its end: 1, 4, 8, 16, 24 or
    // 32 bits per pixel, bottom-up or top-down, with colour tables (BI_RGB, or
    // BI_BITFIELDS for 16 and 32 bits); nothing at all makes the bitmap empty. A
    // header or a size that does not fit raises EInvalidGraphic "Bitmap image is not
    // valid" and leaves the bitmap as it was.
    void LoadFromStream(TStream* stream) override;
    // The bitmap file of 32 bits per pixel, bottom-up; nothing for an empty bitmap.
    void SaveToStream(TStream* stream) override;
    // A module's RT_BITMAP resource (a packed DIB: the header, colour table and pixels
    // without the file header); EResNotFound "Resource %s not found" with the number
    // or the name when it has none.
    void LoadFromResourceID(platform::HMODULE module, std::uint32_t id);
    void LoadFromResourceName(platform::HMODULE module, const AnsiString& name);

protected:
    void Draw(TCanvas* canvas, const TRect& rect) override;
    // "Data": a 32-bit size, then the bitmap file (size 0: empty).
    void ReadData(TStream* stream) override;
    void WriteData(TStream* stream) override;

private:
    friend class TBitmapCanvas_;

    // Replaces the pixels (null: empty); the canvas lets go of the old handle first.
    void Replace_(platform::HBITMAP handle, void* bits, int width, int height, bool monochrome);
    // A DIB of the bytes, or EInvalidGraphic; `fileHeader` when they begin with one.
    void LoadDib_(const std::uint8_t* data, std::size_t size, bool fileHeader);
    void LoadResource_(platform::HMODULE module, platform::HRSRC resource);
    void ReadStream_(TStream* stream, std::int64_t size);
    // The bitmap's own memory device context, holding it, as a source of copies.
    platform::HDC SourceDc_();
    // The handle, selected into no device context (the canvas gives its own up), so
    // that another may take it: a bitmap is selected into one at a time.
    platform::HBITMAP Unselected_();
    void CanvasChanged(TObject* Sender);

    platform::HBITMAP m_handle = nullptr;
    void* m_bits = nullptr; // a colour bitmap's pixels
    int m_width = 0;
    int m_height = 0;
    bool m_monochrome = false;
    TColor m_transparentColor = clDefault;
    TTransparentMode m_transparentMode = tmAuto;
    TOwnedPtr<TCanvas> m_canvas; // made on first use
};

} // namespace Vcl
