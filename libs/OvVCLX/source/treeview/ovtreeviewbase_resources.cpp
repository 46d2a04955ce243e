// The tree view base's string table and the 16 x 16 pictures of its commands.
#include "ovvclx_bitmaphelpers.h"
#include "treeview/ovtreeviewbase_strings.h"

#include <platform/gdi.h>
#include <platform/resources.h>

#include <cstdint>

namespace orvBasePkg {

namespace {

// A picture as 16 rows of 16 colour letters, top row first: '.' the transparent
// magenta, 'n' navy, 'k' black, 'g' grey, 'w' white, 'r' red, 'y' yellow.
using Picture = BitmapPicture<16>;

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

constexpr auto kFirstDib = PackedDib24(kFirstPicture, ColourOf);
constexpr auto kPrevDib = PackedDib24(kPrevPicture, ColourOf);
constexpr auto kNextDib = PackedDib24(kNextPicture, ColourOf);
constexpr auto kLastDib = PackedDib24(kLastPicture, ColourOf);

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
