// The tree view base's string table and the 16 x 16 pictures of its commands.
#include "treeview/ovtreeviewbase_strings.h"

#include <platform/gdi.h>
#include <platform/resources.h>

#include <array>
#include <cstdint>

namespace orvBasePkg {

namespace {

// A picture as 16 rows of 16 colour letters, top row first: '.' the transparent
// magenta, 'n' navy, 'k' black, 'g' grey, 'w' white, 'r' red, 'y' yellow.
using Picture = std::array<const char*, 16>;

constexpr std::uint32_t ColourOf(char c)
{
    switch (c) {
    case 'n':
        return 0x000080;
    case 'k':
        return 0x000000;
    case 'g':
        return 0x808080;
    case 'w':
        return 0xFFFFFF;
    case 'r':
        return 0xFF0000;
    case 'y':
        return 0xFFFF00;
    default:
        return 0xFF00FF;
    }
}

// The packed DIB of a picture in 24-bit colour:
//   offset  size  what
//   0       40    BITMAPINFOHEADER: size 40, width 16, height 16 (bottom-up), 1 plane,
//                 24 bits per pixel, BI_RGB, image size 768, no resolution, no table
//   40      768   16 rows of 48 bytes (blue, green, red), bottom row first
constexpr std::size_t kDibSize = 40 + 16 * 48;

constexpr std::array<unsigned char, kDibSize> PackedDib(const Picture& rows)
{
    std::array<unsigned char, kDibSize> dib{};
    const auto put32 = [&dib](std::size_t at, std::uint32_t value) {
        for (std::size_t i = 0; i < 4; ++i)
            dib[at + i] = static_cast<unsigned char>(value >> (8 * i));
    };
    put32(0, 40);
    put32(4, 16);
    put32(8, 16);
    dib[12] = 1;
    dib[14] = 24;
    put32(20, 16 * 48);
    for (std::size_t y = 0; y < 16; ++y)
        for (std::size_t x = 0; x < 16; ++x) {
            const std::uint32_t colour = ColourOf(rows[15 - y][x]);
            const std::size_t at = 40 + 48 * y + 3 * x;
            dib[at] = static_cast<unsigned char>(colour);
            dib[at + 1] = static_cast<unsigned char>(colour >> 8);
            dib[at + 2] = static_cast<unsigned char>(colour >> 16);
        }
    return dib;
}

// Up to a bar: the first row.
constexpr Picture kFirstPicture = {
    "................", "..nnnnnnnnnnnn..", "..nnnnnnnnnnnn..", "................",
    ".......nn.......", "......nnnn......", ".....nnnnnn.....", "....nnnnnnnn....",
    "...nnnnnnnnnn...", "......nnnn......", "......nnnn......", "......nnnn......",
    "......nnnn......", "......nnnn......", "................", "................",
};

// Up: the previous row.
constexpr Picture kPrevPicture = {
    "................", "................", ".......nn.......", "......nnnn......",
    ".....nnnnnn.....", "....nnnnnnnn....", "...nnnnnnnnnn...", "......nnnn......",
    "......nnnn......", "......nnnn......", "......nnnn......", "......nnnn......",
    "......nnnn......", "................", "................", "................",
};

// Down: the next row.
constexpr Picture kNextPicture = {
    "................", "................", "................", "......nnnn......",
    "......nnnn......", "......nnnn......", "......nnnn......", "......nnnn......",
    "......nnnn......", "...nnnnnnnnnn...", "....nnnnnnnn....", ".....nnnnnn.....",
    "......nnnn......", ".......nn.......", "................", "................",
};

// Down to a bar: the last row.
constexpr Picture kLastPicture = {
    "................", "................", "......nnnn......", "......nnnn......",
    "......nnnn......", "......nnnn......", "......nnnn......", "...nnnnnnnnnn...",
    "....nnnnnnnn....", ".....nnnnnn.....", "......nnnn......", ".......nn.......",
    "................", "..nnnnnnnnnnnn..", "..nnnnnnnnnnnn..", "................",
};

constexpr auto kFirstDib = PackedDib(kFirstPicture);
constexpr auto kPrevDib = PackedDib(kPrevPicture);
constexpr auto kNextDib = PackedDib(kNextPicture);
constexpr auto kLastDib = PackedDib(kLastPicture);

using namespace TreeViewRes;

constexpr platform::ResourceData kData[] = {
    {IDB_FIRST_ROW, platform::RT_BITMAP, kFirstDib.data(), kFirstDib.size()},
    {IDB_PREV_ROW, platform::RT_BITMAP, kPrevDib.data(), kPrevDib.size()},
    {IDB_NEXT_ROW, platform::RT_BITMAP, kNextDib.data(), kNextDib.size()},
    {IDB_LAST_ROW, platform::RT_BITMAP, kLastDib.data(), kLastDib.size()},
};

// German first, English second.
constexpr platform::ResourceString kStrings[] = {
    {IDS_MSG_COPY, u"Kopieren", u"Copy"},
    {IDS_MSG_COPY_EX, u"%s kopieren", u"Copy %s"},
    {IDS_MSG_CUT, u"Ausschneiden", u"Cut"},
    {IDS_MSG_CUT_EX, u"%s ausschneiden", u"Cut %s"},
    {IDS_MSG_DELETE, u"L\u00F6schen", u"Delete"},
    {IDS_MSG_DELETE_EX, u"%s l\u00F6schen", u"Delete %s"},
    {IDS_TO_FIRST_ROW, u"Zur ersten Zeile", u"To the first row"},
    {IDS_TO_PREV_ROW, u"Zur vorherigen Zeile", u"To the previous row"},
    {IDS_TO_NEXT_ROW, u"Zur n\u00E4chsten Zeile", u"To the next row"},
    {IDS_TO_LAST_ROW, u"Zur letzten Zeile", u"To the last row"},
};

const platform::ResourceRegistration kResources(kStrings, kData, platform::kLangIdEnglish);

} // namespace

} // namespace orvBasePkg
