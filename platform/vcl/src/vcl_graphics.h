// What the graphics units share: GDI handles checked as they are made, and the
// little-endian fields and DIB headers of the bitmap and icon files.
#pragma once

#include "platform/vcl/vcl_exceptions.h"
#include "platform/vcl/vcl_filer.h"
#include "vcl_resources.h"

#include <platform/gdi.h>

#include <cstdint>
#include <span>
#include <vector>

namespace Vcl::Private {

// The identifier of `value` in `map`, else the number as `format` writes it.
AnsiString IdentOrNumber(std::int32_t value, std::span<const TIdentMapEntry> map, const char* format);
// An identifier of `map` (ASCII case ignored), or an integer as StrToInt reads it
// within [min, max]; anything else raises EConvertError "'%s' is not a valid integer
// value".
std::int32_t IdentOrInteger(const AnsiString& text, std::span<const TIdentMapEntry> map, std::int32_t min,
                            std::int32_t max);

// The handle, or EOutOfResources "Out of system resources" for the null one a failed
// GDI call answers.
template <class H>
H GdiCheck(H handle)
{
    if (!handle)
        ErrRes<EOutOfResources>(IDS_OUT_OF_RESOURCES);
    return handle;
}

inline constexpr std::size_t kInfoHeaderSize = 40; // BITMAPINFOHEADER

inline std::uint32_t Get16(const std::uint8_t* p)
{
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8;
}

inline std::uint32_t Get32(const std::uint8_t* p)
{
    return Get16(p) | Get16(p + 2) << 16;
}

inline void Put16(std::vector<std::uint8_t>& out, std::uint32_t v)
{
    out.push_back(std::uint8_t(v));
    out.push_back(std::uint8_t(v >> 8));
}

inline void Put32(std::vector<std::uint8_t>& out, std::uint32_t v)
{
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

// The bytes of a DIB row: `bits` per pixel, padded to 4 bytes.
inline std::size_t DibStride(std::uint64_t width, std::uint32_t bits)
{
    return std::size_t((width * bits + 31) / 32 * 4);
}

// A top-down header of 32 bits per pixel.
inline platform::BITMAPINFO Info32(int width, int height)
{
    platform::BITMAPINFO info{};
    info.bmiHeader = {kInfoHeaderSize, width, -height, 1, 32, platform::BI_RGB, 0, 0, 0, 0, 0};
    return info;
}

// A top-down 32-bit DIB section of the size and its pixels.
struct Dib
{
    platform::HBITMAP handle;
    void* bits;
};
inline Dib NewDib(int width, int height)
{
    const platform::BITMAPINFO info = Info32(width, height);
    void* bits = nullptr;
    platform::HBITMAP handle =
        GdiCheck(platform::CreateDIBSection(nullptr, &info, platform::DIB_RGB_COLORS, &bits, nullptr, 0));
    return {handle, bits};
}

} // namespace Vcl::Private
