// The PDF control's scene: a 216 × 300 TPdf showing the one-page document of
// 200 × 100 points with its red rectangle from (50, 25) to (150, 75), at one pixel
// per point, so that every edge falls on whole pixels.
#pragma once

#include "media_fixtures.h"

#include <cstdint>
#include <string>
#include <vector>

namespace MediaViewTest {

inline constexpr int kSceneWidth = 216;
inline constexpr int kSceneHeight = 300;

inline std::string ScenePdf()
{
    return MakePdf({{"0 0 200 100", "1 0 0 rg 50 25 100 50 re f"}});
}

// 0x00RRGGBB, top row first: clAppWorkSpace around; the page's clBtnShadow frame one
// pixel outside (8, 8)–(208, 108); the page white; the rectangle, y turned down,
// at (58, 33)–(158, 83).
inline std::vector<std::uint32_t> ExpectedScene()
{
    std::vector<std::uint32_t> pixels(std::size_t(kSceneWidth) * kSceneHeight, 0xABABAB);
    const auto fill = [&](int left, int top, int right, int bottom, std::uint32_t colour) {
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x)
                pixels[std::size_t(y) * kSceneWidth + std::size_t(x)] = colour;
    };
    fill(7, 7, 209, 109, 0xA0A0A0);
    fill(8, 8, 208, 108, 0xFFFFFF);
    fill(58, 33, 158, 83, 0xFF0000);
    return pixels;
}

} // namespace MediaViewTest
