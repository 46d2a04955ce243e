// What the image-list tests share: bitmaps drawn from a pixel rule, and a list's
// image read back by drawing it.
#pragma once

#include "gdi_test_util.h"

#include <platform/comctl.h>

#include <cstdint>
#include <functional>
#include <vector>

namespace ComctlTest {

using namespace platform;
using GdiTest::Px;
using GdiTest::Surface;

constexpr COLORREF kMagenta = RGB(255, 0, 255);
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kFace = RGB(240, 240, 240);

// A 32-bit bitmap whose pixel (x, y) is rule(x, y) (0x00RRGGBB); the caller deletes it.
inline HBITMAP Bitmap(int width, int height, const std::function<std::uint32_t(int, int)>& rule)
{
    std::vector<std::uint32_t> words(std::size_t(width) * std::size_t(height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            words[std::size_t(y) * std::size_t(width) + std::size_t(x)] = rule(x, y);
    return CreateBitmap(width, height, 1, 32, words.data());
}

// `count` 16 x 16 cells side by side, each a square of `colour` at (4, 4) ... (11, 11)
// on magenta.
inline HBITMAP Squares(int count, std::uint32_t colour = 0xFF0000)
{
    return Bitmap(16 * count, 16, [colour](int x, int y) {
        const int cx = x % 16;
        return cx >= 4 && cx < 12 && y >= 4 && y < 12 ? colour : 0xFF00FFu;
    });
}

// Image i drawn with the style at (0, 0) of a surface of the list's size filled
// with `ground`: its pixels, top row first.
inline std::vector<std::uint32_t> Drawn(HIMAGELIST list, int i, UINT style, COLORREF ground = kFace)
{
    int cx = 0, cy = 0;
    ImageList_GetIconSize(list, &cx, &cy);
    Surface s(cx, cy, ground);
    ImageList_Draw(list, i, s.dc, 0, 0, style);
    return s.Pixels();
}

} // namespace ComctlTest
