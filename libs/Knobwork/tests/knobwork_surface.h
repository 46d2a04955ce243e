// A white 32-bit bitmap in a memory canvas for the drawing tests, read back through
// GetDIBits (0x00RRGGBB, top row first).
#pragma once

#include <Paneler_Bitmap.h>
#include <Paneler_Canvas.h>
#include <Paneler_GraphicalObject.h>

#include <platform/gdi.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace KnobworkTest {

// The top byte is 0, as in the values Pixels answers, so the two can be compared directly.
constexpr std::uint32_t kWhite = 0xFFFFFF;

class Surface
{
public:
    Surface(int width, int height) : m_nWidth(width), m_nHeight(height)
    {
        m_Canvas.CreateMemDC();
        Paneler::Canvas screen;
        screen.GetDC(nullptr);
        // Compatible with the screen, because a fresh memory context would give a monochrome
        // bitmap.
        m_Bitmap.CreateCompatibleBitmap(screen, width, height);
        m_pSelect = std::make_unique<Paneler::SelectGraphicalObject>(m_Canvas, m_Bitmap);
        // A new bitmap's content is undefined. It must be selected before this call, which paints
        // through the canvas.
        platform::PatBlt(m_Canvas.GetHandle(), 0, 0, width, height, platform::WHITENESS);
    }

    Paneler::Canvas& Canvas() { return m_Canvas; }
    int Width() const { return m_nWidth; }
    int Height() const { return m_nHeight; }

    std::vector<std::uint32_t> Pixels()
    {
        std::vector<std::uint32_t> out(std::size_t(m_nWidth) * std::size_t(m_nHeight));
        platform::BITMAPINFO info{};
        // The negative height asks for the top row first, so pixel (x, y) is at y * width + x.
        info.bmiHeader = platform::BITMAPINFOHEADER{
            sizeof(platform::BITMAPINFOHEADER), m_nWidth, -m_nHeight, 1, 32, platform::BI_RGB, 0, 0, 0, 0, 0};
        platform::GetDIBits(m_Canvas.GetHandle(), m_Bitmap.GetHandle(), 0, UINT(m_nHeight), out.data(), &info,
                            platform::DIB_RGB_COLORS);
        // The fourth byte of a 32-bit pixel carries no colour and may hold anything; it is cleared
        // for comparing.
        for (auto& p : out)
            p &= 0xFFFFFF;
        return out;
    }

    // The columns (x) in which some pixel is not white; empty when none is.
    static std::vector<int> InkColumns(const std::vector<std::uint32_t>& pixels, int width)
    {
        std::vector<int> columns;
        // The height follows from the pixel count: 8 pixels at width 4 are 2 rows. The width must
        // not be 0.
        const int height = int(pixels.size()) / width;
        for (int x = 0; x < width; ++x) {
            for (int y = 0; y < height; ++y) {
                if (pixels[std::size_t(y * width + x)] != kWhite) {
                    columns.push_back(x);
                    // One pixel settles a column, so each appears once, in rising order.
                    break;
                }
            }
        }
        return columns;
    }

private:
    int m_nWidth;
    int m_nHeight;
    Paneler::Canvas m_Canvas;
    Paneler::Bitmap m_Bitmap;
    // Declared last and so destroyed first, while the canvas and bitmap it refers to still exist.
    // Keep this order.
    std::unique_ptr<Paneler::SelectGraphicalObject> m_pSelect;
};

} // namespace KnobworkTest
