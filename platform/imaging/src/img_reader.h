// Qt's image reader behind the kit's graphics: the header's size and the first
// image, decoded into the DIB form (blue, green, red, 0) with a transparency mask.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Imaging::Private {

// The most pixels on a side and the most bytes of 32-bit pixels a file may declare.
inline constexpr int kMaxSide = 32768;
inline constexpr std::uint64_t kMaxPixelBytes = 256ull << 20;

enum class ReadResult
{
    ok,
    invalid,  // refused by the reader, or beyond the limits
    noReader, // no reader for the format in this process
};

// The size the header declares, within the limits.
ReadResult ReadImageSize(const std::uint8_t* data, std::size_t size, const char* readerName, int& width,
                         int& height);

struct DecodedImage
{
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels; // row by row, the fourth byte 0
    std::vector<std::uint8_t> mask;    // 1 per transparent pixel; empty when none is
};
ReadResult DecodeImage(const std::uint8_t* data, std::size_t size, const char* readerName, DecodedImage& out);

bool HasReader(const char* readerName);

} // namespace Imaging::Private
