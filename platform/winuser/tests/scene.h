// The screenshot scene: a WS_POPUP window of 200 x 120 pixels holding fills, a
// one-pixel frame, a dotted focus rectangle, a hatched and a pattern brush, a
// Bresenham line, and a child window with WS_EX_CLIENTEDGE whose edge the window
// manager draws. No text: glyph shapes change with the font packages.
#pragma once

#include "platform/winuser.h"

#include <cstdint>
#include <vector>

namespace Scene {

using namespace platform;

inline constexpr int kWidth = 200;
inline constexpr int kHeight = 120;
inline constexpr int kX = 40; // where the window lies on the screen
inline constexpr int kY = 30;

inline constexpr RECT kFill{10, 10, 60, 40};
inline constexpr COLORREF kFillColour = RGB(220, 30, 40);
inline constexpr RECT kFrame{70, 10, 120, 40};
inline constexpr COLORREF kFrameColour = RGB(20, 60, 200);
inline constexpr RECT kFocus{130, 10, 190, 40};
inline constexpr RECT kHatch{10, 50, 60, 80};
inline constexpr COLORREF kHatchColour = RGB(0, 140, 60);
inline constexpr RECT kPattern{70, 50, 120, 80};
inline constexpr COLORREF kPatternA = RGB(0, 200, 200);
inline constexpr COLORREF kPatternB = RGB(200, 0, 200);
inline constexpr POINT kLineFrom{130, 50};
inline constexpr POINT kLineTo{190, 62};
inline constexpr RECT kChild{10, 85, 90, 115}; // in the window's client area
inline constexpr COLORREF kChildColour = RGB(250, 230, 60);

// The pattern brush's 8 x 8 pixels: 2 x 2 squares of the two colours.
inline COLORREF PatternPixel(int x, int y)
{
    return ((x / 2 + y / 2) & 1) ? kPatternB : kPatternA;
}

// Makes the scene's window at (kX, kY), shown, and lets it paint.
HWND Make();

// The expected picture (0x00RRGGBB, top row first) written from the coordinates
// above by GDI's rules, without drawing through the window manager.
std::vector<std::uint32_t> Expected();

} // namespace Scene
