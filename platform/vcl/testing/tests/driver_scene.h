// The driver's screenshot scene: a bsNone form of 120 x 80 at (40, 30) in clBtnFace
// holding a red and a blue panel. No text.
#pragma once

#include <cstdint>
#include <vector>

namespace VclDriverScene {

inline constexpr int kX = 40;
inline constexpr int kY = 30;
inline constexpr int kWidth = 120;
inline constexpr int kHeight = 80;
inline constexpr std::uint32_t kFace = 0x00F0F0F0;

struct Block
{
    int x, y, width, height; // in the form's client area, which is the whole form
    std::uint32_t pixel;
};
inline constexpr Block kBlocks[] = {{10, 10, 40, 30, 0x00FF0000}, {60, 30, 50, 40, 0x000000FF}};

// The expected picture, from the coordinates above.
inline std::vector<std::uint32_t> Expected()
{
    std::vector<std::uint32_t> out(std::size_t(kWidth) * kHeight, kFace);
    for (const Block& b : kBlocks)
        for (int y = b.y; y < b.y + b.height; ++y)
            for (int x = b.x; x < b.x + b.width; ++x)
                out[std::size_t(y) * kWidth + std::size_t(x)] = b.pixel;
    return out;
}

} // namespace VclDriverScene
