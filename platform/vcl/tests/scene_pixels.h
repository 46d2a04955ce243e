// Painting the class library's scenes' expected pictures from the pixel rules,
// without drawing: plain boxes, the rings of edges and 3-D frames, and the face of a
// push or caption button.
#pragma once

#include <platform/gdi.h>
#include <platform/vcl/graphics.h>

#include <cstdint>
#include <vector>

namespace VclScenePixels {

// A colour as the pictures hold it: 0x00RRGGBB.
inline std::uint32_t Px(Vcl::TColor color)
{
    const std::int32_t c = Vcl::ColorToRGB(color);
    return std::uint32_t(c & 0xFF) << 16 | std::uint32_t(c & 0xFF00) | std::uint32_t(c >> 16 & 0xFF);
}

inline std::uint32_t Sys(int index)
{
    return Px(Vcl::TColor(platform::GetSysColor(index)));
}

// A picture of `width` x `height`, top row first.
struct Picture
{
    Picture(int w, int h, std::uint32_t fill) : width(w), pixels(std::size_t(w * h), fill) {}

    std::uint32_t& At(int x, int y) { return pixels[std::size_t(y * width + x)]; }
    void Box(int left, int top, int right, int bottom, std::uint32_t colour)
    {
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x)
                At(x, y) = colour;
    }
    // One ring of an edge or a 3-D frame on (left, top, right, bottom): the top and
    // left lines in the first colour, then the bottom and right ones in the second,
    // which so owns the bottom-left and top-right corners.
    void Ring(int left, int top, int right, int bottom, std::uint32_t topLeft, std::uint32_t bottomRight)
    {
        Box(left, top, right, top + 1, topLeft);
        Box(left, top, left + 1, bottom, topLeft);
        Box(left, bottom - 1, right, bottom, bottomRight);
        Box(right - 1, top, right, bottom, bottomRight);
    }
    // A push or caption button's face: the soft raised edge (sunken when pushed)
    // round the button face.
    void Button(int left, int top, int right, int bottom, bool pushed)
    {
        const std::uint32_t white = Sys(platform::COLOR_BTNHIGHLIGHT), dark = Sys(platform::COLOR_3DDKSHADOW),
                            shadow = Sys(platform::COLOR_BTNSHADOW), light = Sys(platform::COLOR_3DLIGHT);
        Ring(left, top, right, bottom, pushed ? dark : white, pushed ? white : dark);
        Ring(left + 1, top + 1, right - 1, bottom - 1, pushed ? shadow : light, pushed ? light : shadow);
        Box(left + 2, top + 2, right - 2, bottom - 2, Sys(platform::COLOR_BTNFACE));
    }

    int width;
    std::vector<std::uint32_t> pixels;
};

} // namespace VclScenePixels
