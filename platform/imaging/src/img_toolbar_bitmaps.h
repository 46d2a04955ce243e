// The tool bar's 16 x 16 button images, compiled in as rows of text: '.' is the mask
// colour clFuchsia (transparent), 'X' black, 'w' white, 'b' navy, 'g' grey.
#pragma once

namespace Imaging::Private {

using Glyph = const char* const[16];

// Holds the pictures as text that the tool bar turns into pixels once, when it is constructed. The
// type fixes the number of rows but not their length: the reading loop takes sixteen characters
// from each row, so a shorter one would compile and then be read past its end. Rows run from top
// to bottom and characters from left to right.
inline constexpr Glyph kPanGlyph = {
    "................", ".......XX.......", "......XwwX......", ".....XwwwwX.....",
    ".......ww.......", "..X....ww....X..", ".Xw....ww....wX.", "XwwwwwwwwwwwwwwX",
    "XwwwwwwwwwwwwwwX", ".Xw....ww....wX.", "..X....ww....X..", ".......ww.......",
    ".....XwwwwX.....", "......XwwX......", ".......XX.......", "................"};
// The minus sign is two pixels thick, rows 5 and 6. Lens and handle match kZoomInGlyph pixel for
// pixel, so a change to the outline belongs in both.
inline constexpr Glyph kZoomOutGlyph = {
    "................", "....XXXXX.......", "...XwwwwwX......", "..XwwwwwwwX.....",
    ".XwwwwwwwwwX....", ".XwbbbbbbbwX....", ".XwbbbbbbbwX....", ".XwwwwwwwwwX....",
    "..XwwwwwwwX.....", "...XwwwwwXX.....", "....XXXXXXXX....", "..........XXX...",
    "...........XXX..", "............XXX.", ".............XX.", "................"};
// The plus sign is one pixel thick and crosses at column 6, row 5.
inline constexpr Glyph kZoomInGlyph = {
    "................", "....XXXXX.......", "...XwwbwwX......", "..XwwwbwwwX.....",
    ".XwwwwbwwwwX....", ".XwbbbbbbbwX....", ".XwwwwbwwwwX....", ".XwwwwbwwwwX....",
    "..XwwwbwwwX.....", "...XwwbwwXX.....", "....XXXXXXXX....", "..........XXX...",
    "...........XXX..", "............XXX.", ".............XX.", "................"};
// The four corner marks mirror each other across both middle lines, so an edit to one corner has
// to be repeated in the other three.
inline constexpr Glyph kBestFitGlyph = {
    "................", ".XXXXXXXXXXXXXX.", ".XwwwwwwwwwwwwX.", ".XwbbbwwwwbbbwX.",
    ".XwbbwwwwwwbbwX.", ".XwbwbwwwwbwbwX.", ".XwwwwbwwbwwwwX.", ".XwwwwwwwwwwwwX.",
    ".XwwwwwwwwwwwwX.", ".XwwwwbwwbwwwwX.", ".XwbwbwwwwbwbwX.", ".XwbbwwwwwwbbwX.",
    ".XwbbbwwwwbbbwX.", ".XwwwwwwwwwwwwX.", ".XXXXXXXXXXXXXX.", "................"};
// An even-sized frame has no middle pixel; the cross is built around column 7, row 8.
inline constexpr Glyph kCenterGlyph = {
    "................", ".XXXXXXXXXXXXXX.", ".XwwwwwwwwwwwwX.", ".XwwwwwwwwwwwwX.",
    ".XwwwwwbwwwwwwX.", ".XwwwwwbwwwwwwX.", ".XwwwbbbbbwwwwX.", ".XwwwbXXXbwwwwX.",
    ".XwbbbXXXbbbwwX.", ".XwwwbXXXbwwwwX.", ".XwwwbbbbbwwwwX.", ".XwwwwwbwwwwwwX.",
    ".XwwwwwbwwwwwwX.", ".XwwwwwwwwwwwwX.", ".XXXXXXXXXXXXXX.", "................"};
inline constexpr Glyph kResetGlyph = {
    "................", "................", "......XXXXX.....", "....XXwwwwwXX...",
    "...XwwwbbbwwwX..", "..XwwbbwwwbbwwX.", "..XwwbwwwwwbwwX.", "..XwbbwwwwwbbwX.",
    "..XwwwwwwwwbwwX.", "..XwXwwwwwbbwwX.", "..XXXXwwwbbwwX..", "..XXXXXwbbwwX...",
    "....XXXXXXXX....", "................", "................", "................"};
// The buttons the kit keeps but does nothing with share one image.
inline constexpr Glyph kOtherGlyph = {
    "................", "................", "..XXXXXXXXXXXX..", "..XggggggggggX..",
    "..XgwwwwwwwwgX..", "..XgwggggggwgX..", "..XgwgwwwwgwgX..", "..XgwgwXXwgwgX..",
    "..XgwgwXXwgwgX..", "..XgwgwwwwgwgX..", "..XgwggggggwgX..", "..XgwwwwwwwwgX..",
    "..XggggggggggX..", "..XXXXXXXXXXXX..", "................", "................"};

} // namespace Imaging::Private
