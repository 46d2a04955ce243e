// What the scenes' expected pictures are drawn with: 0x00RRGGBB pictures of W pixels
// a row, top row first, and the window layer's sunken client edge.
#pragma once

#include <platform/vcl/vcl_colors.h>
#include <platform/winuser.h>

#include <cstdint>
#include <vector>

namespace OvVclxScenePaint {

inline std::uint32_t Px(Vcl::TColor color)
{
    const std::int32_t c = Vcl::ColorToRGB(color);
    return std::uint32_t(c & 0xFF) << 16 | std::uint32_t(c & 0xFF00) | std::uint32_t(c >> 16 & 0xFF);
}

inline platform::RECT Deflated(platform::RECT r, int by)
{
    return platform::RECT{r.left + by, r.top + by, r.right - by, r.bottom - by};
}

template <int W>
void Fill(std::vector<std::uint32_t>& image, platform::RECT r, std::uint32_t colour)
{
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x)
            image[std::size_t(y * W + x)] = colour;
}

// The window layer's sunken edge: per ring top and left in the first colour, bottom
// and right (over the corners) in the second.
template <int W>
void SunkenEdge(std::vector<std::uint32_t>& image, platform::RECT r)
{
    const Vcl::TColor rings[2][2] = {{Vcl::clBtnShadow, Vcl::clBtnHighlight},
                                     {Vcl::cl3DDkShadow, Vcl::cl3DLight}};
    for (const auto& ring : rings) {
        Fill<W>(image, {r.left, r.top, r.right, r.top + 1}, Px(ring[0]));
        Fill<W>(image, {r.left, r.top, r.left + 1, r.bottom}, Px(ring[0]));
        Fill<W>(image, {r.left, r.bottom - 1, r.right, r.bottom}, Px(ring[1]));
        Fill<W>(image, {r.right - 1, r.top, r.right, r.bottom}, Px(ring[1]));
        r = Deflated(r, 1);
    }
}

} // namespace OvVclxScenePaint
