// The controls' DIBs.
#include "mv_frames.h"

namespace MediaView::Private {

// Builds the 32-bit top-down header that both picture paths share and copies their pixels to a
// device context. DrawPixels sends a caller's packed array straight out under that header, while a
// Frame owns a bitmap section, filled through its Bits pointer and drawn by way of a memory DC.
platform::BITMAPINFO TopDownDib(int width, int height)
{
    platform::BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height; // top row first
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = platform::BI_RGB;
    return info;
}

void DrawPixels(platform::HDC dc, int x, int y, const std::uint32_t* bits, int width, int height)
{
    const platform::BITMAPINFO info = TopDownDib(width, height);
    platform::StretchDIBits(dc, x, y, width, height, 0, 0, width, height, bits, &info,
                            platform::DIB_RGB_COLORS, platform::SRCCOPY);
}

Frame::Frame(int width, int height) : m_width(width), m_height(height)
{
    const platform::BITMAPINFO info = TopDownDib(width, height);
    void* bits = nullptr;
    m_bitmap = platform::CreateDIBSection(nullptr, &info, platform::DIB_RGB_COLORS, &bits, nullptr, 0);
    // The pixels belong to the section and go with it in the destructor; without a section the
    // pointer stays null and drawing does nothing.
    m_bits = m_bitmap ? static_cast<std::uint32_t*>(bits) : nullptr;
}

Frame::~Frame()
{
    if (m_bitmap)
        platform::DeleteObject(m_bitmap);
}

void Frame::Draw(platform::HDC dc, int x, int y) const
{
    DrawScaled(dc, x, y, m_width, m_height);
}

void Frame::DrawScaled(platform::HDC dc, int x, int y, int width, int height) const
{
    if (!m_bitmap)
        return;
    const platform::HDC source = platform::CreateCompatibleDC(dc);
    const platform::HGDIOBJ old = platform::SelectObject(source, m_bitmap);
    if (width == m_width && height == m_height)
        platform::BitBlt(dc, x, y, width, height, source, 0, 0, platform::SRCCOPY);
    else
        platform::StretchBlt(dc, x, y, width, height, source, 0, 0, m_width, m_height, platform::SRCCOPY);
    // The bitmap has to leave the memory DC before that is deleted, since GDI does not delete a
    // bitmap still selected into a DC.
    platform::SelectObject(source, old);
    platform::DeleteDC(source);
}

} // namespace MediaView::Private
