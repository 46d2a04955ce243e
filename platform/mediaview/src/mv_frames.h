// A picture the controls draw: a 32-bit top-down DIB section of platform/gdi that a
// rendered page or a video frame is copied into, drawn with BitBlt.
#pragma once

#include <platform/gdi.h>

#include <cstdint>

namespace MediaView::Private {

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
