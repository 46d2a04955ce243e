// Small surfaces for the drawing tests: a 32-bit bitmap in a memory device context,
// and its pixels read back through GetDIBits as 0x00RRGGBB values, top row first.
#pragma once

#include "platform/gdi.h"

#include <cstdint>
#include <vector>

namespace GdiTest {

using namespace platform;

// A memory device context holding a new bitmap (32 bits unless `bpp` is 1), filled with `fill`.
struct Surface
{
    Surface(int width, int height, COLORREF fill = RGB(255, 255, 255), int bpp = 32);
    ~Surface();
    Surface(const Surface&) = delete;
    Surface& operator=(const Surface&) = delete;
    std::vector<std::uint32_t> Pixels() const; // 0x00RRGGBB, top row first
    std::uint32_t At(int x, int y) const { return Pixels()[std::size_t(y * width + x)]; }
    int width, height;
    HDC dc;
    HBITMAP bitmap;
    HGDIOBJ old;
};

// The 32-bit pixels of any bitmap, top row first, as raw words (the fourth byte kept).
std::vector<std::uint32_t> ReadPixels(HBITMAP bitmap, int width, int height);

// A top-down 32-bit BITMAPINFO of the size.
BITMAPINFO Info32(int width, int height);

constexpr std::uint32_t Px(COLORREF c)
{
    return (std::uint32_t(GetRValue(c)) << 16) | (std::uint32_t(GetGValue(c)) << 8) | GetBValue(c);
}

} // namespace GdiTest
