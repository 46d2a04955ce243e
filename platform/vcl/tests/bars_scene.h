// The screenshot scene of the bars: a top-level test control (WS_POPUP) of 300 x 140
// pixels at (40, 30) holding, at the top, a flat tool bar without edges whose four
// image buttons (plain 16 x 16 colours) are plain, hot, down and, after a divider,
// disabled; below it a page control of three sheets with empty captions and tabs 30
// wide, the second active; a smooth progress bar at 40 %; and at the bottom a status
// bar with two empty panels. No text.
#pragma once

#include <platform/vcl/classes.h>
#include <platform/winuser.h>

#include <cstdint>
#include <vector>

namespace VclBarsScene {

inline constexpr int kWidth = 300;
inline constexpr int kHeight = 140;
inline constexpr int kX = 40; // where the window lies on the screen
inline constexpr int kY = 30;

// Makes the scene's controls (owned by the result), shows the top-level one and lets
// it paint; *window is the top-level window.
Vcl::TOwnedPtr<Vcl::TComponent> Make(platform::HWND* window);

// The expected picture (0x00RRGGBB, top row first), written from the bars' geometry
// rules, the edges' colours and the font's measured height, without drawing.
std::vector<std::uint32_t> Expected();

} // namespace VclBarsScene
