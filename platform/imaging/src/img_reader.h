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

// Where the decoded pixels go: Start gives the size once the image is read, Row the
// row to fill (the width's pixels, blue, green, red, 0 each), top row first.
class ImageSink
{
public:
    virtual void Start(int width, int height) = 0;
    virtual std::uint32_t* Row(int y) = 0;
    // Every row one after the other from Row(0), when they are (the reader then
    // decodes into them without a copy); null otherwise.
    virtual std::uint32_t* Contiguous() = 0;
    std::vector<std::uint8_t> mask; // 1 per transparent pixel; empty when none is

protected:
    ~ImageSink() = default;
};
ReadResult DecodeImage(const std::uint8_t* data, std::size_t size, const char* readerName, ImageSink& out);

bool HasReader(const char* readerName);

} // namespace Imaging::Private
