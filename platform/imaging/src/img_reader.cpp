#include "img_reader.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>

#include <cstring>
#include <mutex>

namespace Imaging::Private {

namespace {

// Qt's own limit on what one image may allocate, set once to ours, so that a file
// whose header the size check cannot see (a reader that reports no size) is still
// bounded.
void SetAllocationLimit()
{
    static std::once_flag once;
    std::call_once(once, [] { QImageReader::setAllocationLimit(int(kMaxPixelBytes >> 20)); });
}

bool WithinLimits(int width, int height)
{
    return width > 0 && height > 0 && width <= kMaxSide && height <= kMaxSide &&
           std::uint64_t(width) * std::uint64_t(height) * 4 <= kMaxPixelBytes;
}

// A reader over the bytes without copying them; `buffer` must outlive it.
struct Reader
{
    QByteArray bytes;
    QBuffer buffer;
    QImageReader reader;

    Reader(const std::uint8_t* data, std::size_t size, const char* readerName)
        : bytes(QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size)))
    {
        SetAllocationLimit();
        buffer.setBuffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        reader.setDevice(&buffer);
        reader.setFormat(readerName);
        reader.setDecideFormatFromContent(false);
    }
};

// Qt's GIF reader gives whatever rows a cut-off first frame holds; a GIF counts as
// valid only when its first image's data ends with its block terminator.
bool GifFirstFrameComplete(const std::uint8_t* data, std::size_t size)
{
    std::size_t at = 13; // signature and logical screen descriptor
    if (size < at)
        return false;
    if (data[10] & 0x80)
        at += 3u << ((data[10] & 7) + 1);
    // Data sub-blocks from `at` to their terminator; false when the file ends first.
    const auto skipBlocks = [&] {
        while (at < size) {
            const std::size_t length = data[at++];
            if (length == 0)
                return true;
            at += length;
        }
        return false;
    };
    while (at < size) {
        const std::uint8_t kind = data[at++];
        if (kind == 0x21) { // extension: its label, then sub-blocks
            if (++at > size || !skipBlocks())
                return false;
        } else if (kind == 0x2C) { // image: descriptor, local colour table, code size, data
            if (at + 9 > size)
                return false;
            const std::uint8_t flags = data[at + 8];
            at += 9;
            if (flags & 0x80)
                at += 3u << ((flags & 7) + 1);
            return ++at <= size && skipBlocks();
        } else {
            return false; // the trailer before any image, or no block at all
        }
    }
    return false;
}

} // namespace

bool HasReader(const char* readerName)
{
    return QImageReader::supportedImageFormats().contains(QByteArray(readerName));
}

ReadResult ReadImageSize(const std::uint8_t* data, std::size_t size, const char* readerName, int& width,
                         int& height)
{
    if (!HasReader(readerName))
        return ReadResult::noReader;
    Reader r(data, size, readerName);
    if (!r.reader.canRead())
        return ReadResult::invalid;
    const QSize declared = r.reader.size();
    if (!declared.isValid() || !WithinLimits(declared.width(), declared.height()))
        return ReadResult::invalid;
    width = declared.width();
    height = declared.height();
    return ReadResult::ok;
}

ReadResult DecodeImage(const std::uint8_t* data, std::size_t size, const char* readerName, ImageSink& out)
{
    if (!HasReader(readerName))
        return ReadResult::noReader;
    if (std::strcmp(readerName, "gif") == 0 && !GifFirstFrameComplete(data, size))
        return ReadResult::invalid;
    Reader r(data, size, readerName);
    const QSize declared = r.reader.size();
    if (declared.isValid() && !WithinLimits(declared.width(), declared.height()))
        return ReadResult::invalid;
    // No gamma or colour-space conversion beyond what the decoder does itself.
    r.reader.setAutoTransform(false);
    QImage image;
    // A 32-bit image of a known size is decoded straight into the sink's pixels,
    // unless the decoder makes an image of its own after all.
    const QImage::Format format = r.reader.imageFormat();
    std::uint32_t* direct = nullptr;
    if (declared.isValid() && (format == QImage::Format_RGB32 || format == QImage::Format_ARGB32)) {
        out.Start(declared.width(), declared.height());
        direct = out.Contiguous();
        if (direct)
            image = QImage(reinterpret_cast<uchar*>(direct), declared.width(), declared.height(),
                           qsizetype(declared.width()) * 4, format);
    }
    if (!r.reader.read(&image) || image.isNull() || !WithinLimits(image.width(), image.height()))
        return ReadResult::invalid;
    const bool alpha = image.hasAlphaChannel();
    const bool inPlace =
        direct && image.constBits() == reinterpret_cast<const uchar*>(direct) && image.size() == declared;
    if (!inPlace) {
        image.convertTo(alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
        out.Start(image.width(), image.height());
    }
    const int width = image.width(), height = image.height();
    out.mask.clear();
    bool anyTransparent = false;
    std::vector<std::uint8_t> mask(alpha ? std::size_t(width) * std::size_t(height) : 0);
    for (int y = 0; y < height; ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(image.constScanLine(y));
        std::uint8_t* transparent = alpha ? mask.data() + std::size_t(y) * std::size_t(width) : nullptr;
        if (alpha)
            for (int x = 0; x < width; ++x) {
                transparent[x] = (row[x] >> 24) < 128 ? 1 : 0;
                anyTransparent |= transparent[x] != 0;
            }
        // 0xAARRGGBB is blue, green, red, alpha in memory: the DIB's order, its
        // fourth byte 0.
        std::uint32_t* to = inPlace ? const_cast<std::uint32_t*>(row) : out.Row(y);
        for (int x = 0; x < width; ++x)
            to[x] = row[x] & 0x00FFFFFFu;
    }
    if (anyTransparent)
        out.mask = std::move(mask);
    return ReadResult::ok;
}

} // namespace Imaging::Private
