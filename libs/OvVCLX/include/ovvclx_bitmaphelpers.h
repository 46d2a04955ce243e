// Packed device-independent bitmaps built at compile time from pictures written as
// text: a picture is S rows of S characters, top row first, one character a pixel.
//
// A packed DIB is the BITMAPINFOHEADER (40 bytes: size 40, width and height S
// (bottom-up), 1 plane, the bits per pixel, BI_RGB, the image size, no resolution,
// the colours used), the colour table if any, and the rows bottom row first. Rows
// are not padded here, so S must make every row a multiple of 4 bytes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace orvBasePkg {

// A picture of S rows of S characters.
template <std::size_t S>
using BitmapPicture = std::array<const char*, S>;

// The standard 16 colours as 0xRRGGBB, by palette index: 0 black, 1 maroon, 2 green,
// 3 olive, 4 navy, 5 purple, 6 teal, 7 silver, 8 grey, 9 red, A lime, B yellow,
// C blue, D magenta (drawn transparent in the pictures of the library and its users),
// E aqua, F white.
inline constexpr std::uint32_t kStandardColours[16] = {
    0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0xC0C0C0,
    0x808080, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};

// The palette index of an upper-case hexadecimal digit.
constexpr int PaletteIndexOf(char digit)
{
    return digit <= '9' ? digit - '0' : digit - 'A' + 10;
}

// The colour of a palette index written as a hexadecimal digit.
constexpr std::uint32_t StandardColourOf(char digit)
{
    return kStandardColours[PaletteIndexOf(digit)];
}

namespace BitmapPrivate {

template <std::size_t N>
constexpr void Put32(std::array<unsigned char, N>& dib, std::size_t at, std::uint32_t value)
{
    for (std::size_t i = 0; i < 4; ++i)
        dib[at + i] = static_cast<unsigned char>(value >> (8 * i));
}

template <std::size_t N>
constexpr void PutInfoHeader(std::array<unsigned char, N>& dib, std::uint32_t side, int bitsPerPixel,
                             std::uint32_t imageSize, std::uint32_t colours)
{
    Put32(dib, 0, 40);
    Put32(dib, 4, side);
    Put32(dib, 8, side);
    dib[12] = 1; // planes
    dib[14] = static_cast<unsigned char>(bitsPerPixel);
    Put32(dib, 20, imageSize);
    Put32(dib, 32, colours);
}

} // namespace BitmapPrivate

// A picture of palette indexes in hexadecimal as a 4-bit DIB with the standard 16
// colours as its table (16 entries of blue, green, red, 0 after the header); each row
// S / 2 bytes, the left pixel in the high nibble.
template <std::size_t S>
constexpr std::array<unsigned char, 40 + 64 + S * S / 2> PackedDib16(const BitmapPicture<S>& rows)
{
    static_assert(S % 8 == 0, "a row of 4-bit pixels must fill whole 4-byte units");
    std::array<unsigned char, 40 + 64 + S * S / 2> dib{};
    BitmapPrivate::PutInfoHeader(dib, S, 4, S * S / 2, 16);
    for (std::size_t i = 0; i < 16; ++i)
        BitmapPrivate::Put32(dib, 40 + 4 * i, kStandardColours[i]);
    for (std::size_t y = 0; y < S; ++y) {
        const char* row = rows[S - 1 - y];
        for (std::size_t x = 0; x < S; x += 2)
            dib[104 + S / 2 * y + x / 2] =
                static_cast<unsigned char>(PaletteIndexOf(row[x]) << 4 | PaletteIndexOf(row[x + 1]));
    }
    return dib;
}

// A picture as a 24-bit DIB without a colour table, each character's colour
// (0xRRGGBB) given by `colourOf`; each row S * 3 bytes of blue, green, red.
template <std::size_t S, class ColourOf>
constexpr std::array<unsigned char, 40 + S * S * 3> PackedDib24(const BitmapPicture<S>& rows,
                                                                ColourOf colourOf)
{
    static_assert(S % 4 == 0, "a row of 24-bit pixels must fill whole 4-byte units");
    std::array<unsigned char, 40 + S * S * 3> dib{};
    BitmapPrivate::PutInfoHeader(dib, S, 24, S * S * 3, 0);
    for (std::size_t y = 0; y < S; ++y) {
        const char* row = rows[S - 1 - y];
        for (std::size_t x = 0; x < S; ++x) {
            const std::uint32_t colour = colourOf(row[x]);
            const std::size_t at = 40 + S * 3 * y + 3 * x;
            dib[at] = static_cast<unsigned char>(colour);
            dib[at + 1] = static_cast<unsigned char>(colour >> 8);
            dib[at + 2] = static_cast<unsigned char>(colour >> 16);
        }
    }
    return dib;
}

} // namespace orvBasePkg
