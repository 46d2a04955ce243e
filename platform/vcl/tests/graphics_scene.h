// The screenshot scene of the graphics unit: a WS_POPUP window of 160 x 100 pixels at
// (40, 30) whose WM_PAINT draws through a TCanvas on BeginPaint's device context a
// clBtnFace fill, a Rectangle with a black pen, a dotted line, a bsDiagCross brush
// area, a focus rectangle and a transparent 16 x 16 bitmap with a fuchsia key. No
// text: glyph shapes change with the font packages.
#pragma once

#include <platform/vcl/vcl_canvas.h>
#include <platform/winuser.h>

#include <cstdint>
#include <vector>

namespace VclScene {

inline constexpr int kWidth = 160;
inline constexpr int kHeight = 100;
inline constexpr int kX = 40; // where the window lies on the screen
inline constexpr int kY = 30;

// glyph16.bmp of the test data, the scene's bitmap: fuchsia around a blue square at
// (4..11, 4..11) framed in black, the program's RT_BITMAP resource 1003 (and "GLYPH")
// once registered.
inline constexpr std::uint32_t kGlyphResource = 1003;
std::uint32_t GlyphPixel(int x, int y);
void RegisterGlyphResource();

// Makes the scene's window, shown, and lets it paint.
platform::HWND Make();

// A shown WS_POPUP window of the size at (x, y), painted at once, whose WM_PAINT hands
// a TCanvas on BeginPaint's device context to `paint`: the window of every scene.
platform::HWND MakeWindow(int x, int y, int width, int height, void (*paint)(Vcl::TCanvas& canvas));

// The expected picture (0x00RRGGBB, top row first), written from the scene's
// coordinates by the drawing rules, without drawing.
std::vector<std::uint32_t> Expected();

} // namespace VclScene
