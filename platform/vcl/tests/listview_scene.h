// The screenshot scene of the list view and the grid: a top-level test control
// (WS_POPUP) of 200 x 120 pixels at (40, 30) holding, at the top, a borderless report
// list view unfocused with its selection shown (two columns of 70 and 90 pixels, a
// header without text, grid lines, three rows with empty captions and images of
// plain 16 x 16 colours, the second row selected) and below it a borderless 4 x 3
// grid without scroll bars (one fixed row and column, cells of 40 x 10) whose
// DrawCell fills each cell in a plain colour.
#pragma once

#include <platform/vcl/classes.h>
#include <platform/winuser.h>

#include <cstdint>
#include <vector>

namespace VclListViewScene {

inline constexpr int kWidth = 200;
inline constexpr int kHeight = 120;
inline constexpr int kX = 40; // where the window lies on the screen
inline constexpr int kY = 30;

// Makes the scene's controls (owned by the result), shows the top-level one and lets
// it paint; *window is the top-level window.
Vcl::TOwnedPtr<Vcl::TComponent> Make(platform::HWND* window);

// The expected picture (0x00RRGGBB, top row first), written from the list's and the
// grid's geometry rules and the font's measured height, without drawing.
std::vector<std::uint32_t> Expected();

} // namespace VclListViewScene
