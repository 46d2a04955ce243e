// The pictures the controls draw, 32-bit top-down DIBs of platform/gdi: a video frame
// is copied into a DIB section and drawn with BitBlt or StretchBlt; a rendered page,
// whose pixels are already in that layout, is drawn from where they lie.
#pragma once

#include <platform/gdi.h>

#include <cstdint>

namespace MediaView::Private {

// The header of a 32-bit top-down DIB of width × height, the layout of both the
// sections below and the pages' pictures.
platform::BITMAPINFO TopDownDib(int width, int height);

// width × height pixels 0x00RRGGBB, top row first and packed, at (x, y) of `dc` one to
// one: the copy of a picture that is no section (StretchDIBits).
void DrawPixels(platform::HDC dc, int x, int y, const std::uint32_t* bits, int width, int height);

class Frame
{
public:
    // Null when the section cannot be made (no memory); width and height > 0.
    Frame(int width, int height);
    ~Frame();
    Frame(const Frame&) = delete;
    Frame& operator=(const Frame&) = delete;

    bool Valid() const noexcept { return m_bitmap != nullptr; }
    int Width() const noexcept { return m_width; }
    int Height() const noexcept { return m_height; }
    // width * height pixels 0x00RRGGBB, top row first.
    std::uint32_t* Bits() const noexcept { return m_bits; }
    // At (x, y) of `dc`, one to one.
    void Draw(platform::HDC dc, int x, int y) const;
    // Scaled into the rectangle (StretchBlt).
    void DrawScaled(platform::HDC dc, int x, int y, int width, int height) const;

private:
    platform::HBITMAP m_bitmap = nullptr;
    std::uint32_t* m_bits = nullptr;
    int m_width = 0;
    int m_height = 0;
};

} // namespace MediaView::Private
