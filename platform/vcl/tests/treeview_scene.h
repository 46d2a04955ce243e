// The screenshot scene of the tree view: a top-level test control (WS_POPUP) of
// 160 x 120 pixels at (40, 30) holding a client-aligned tree without a border (Color
// clWindow, lines, buttons, ShowRoot) with empty captions: two roots, the first
// expanded with two children, the second collapsed with a placeholder child, images
// from a list of four plain 16 x 16 squares (red, lime, blue, yellow: root 1, its
// children, root 2), the second child selected in the focused tree.
#pragma once

#include <platform/vcl/controls.h>
#include <platform/vcl/imglist.h>

#include <cstdint>
#include <vector>

namespace VclTreeViewScene {

inline constexpr int kWidth = 160;
inline constexpr int kHeight = 120;
inline constexpr int kX = 40; // where the window lies on the screen
inline constexpr int kY = 30;

// An image list (owned by `owner`) of the scene's four 16 x 16 squares.
Vcl::TCustomImageList* Squares(Vcl::TComponent* owner);

// Makes the scene's controls (owned by the result), shows the top-level one, focuses
// the tree and lets it paint; *window is the top-level window.
Vcl::TOwnedPtr<Vcl::TComponent> Make(platform::HWND* window);

// The expected picture (0x00RRGGBB, top row first), written from the tree's geometry
// rules and the font's measured height, without drawing.
std::vector<std::uint32_t> Expected();

} // namespace VclTreeViewScene
