// What a document's items are: style numbers of the non-text kinds, tags, breaks,
// checkpoints and the items' extra properties.
#pragma once

#include "platform/vcl/graphics.h"

#include <cstdint>

namespace RichView {

// A style number of 0 or more is a text item of that text style; these negative
// numbers are the other kinds. Only breaks and list markers are ever made: the others
// are declared so that code testing for them compiles, and no test for them succeeds.
inline constexpr int rvsBreak = -1;
inline constexpr int rvsPicture = -3;
inline constexpr int rvsHotspot = -4;
inline constexpr int rvsComponent = -5;
inline constexpr int rvsBullet = -6;
inline constexpr int rvsHotPicture = -10;
inline constexpr int rvsListMarker = -11;
inline constexpr int rvsTable = -60;

// Pointer-sized. With rvoTagsArePChars a zero-terminated 8-bit string that the item
// owns (made with StrNew, freed with StrDispose); otherwise a number never freed.
using TRVTag = std::intptr_t;

enum class TRVBreakStyle
{
    rvbsLine,
    rvbsRectangle,
    rvbs3d
};
using enum TRVBreakStyle;

enum class TRVExtraItemProperty
{
    rvepUnknown,
    rvepDeleteProtect // 1: the item survives the deletion of a range holding it
};
using enum TRVExtraItemProperty;

// A checkpoint's handle: valid for the document's life, also after its item is gone
// (GetCheckpointItemNo then answers -1).
struct TRVCheckpoint;
using TCheckpointData = TRVCheckpoint*;

} // namespace RichView
