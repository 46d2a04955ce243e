// The screenshot scene of the menus: a top-level test control (WS_POPUP) of 200 x 120
// pixels at (40, 30) in clWhite with an owner-drawn main menu of two bar items drawn
// as plain rectangles (red 50 wide, blue 60 wide), and an owner-drawn popup menu of
// four items of 100 x 16 (lime, yellow, a separator, aqua, fuchsia; the selected one
// navy) opened at (60, 70) on the screen with its second item selected. No text.
#pragma once

#include <platform/vcl/controls.h>

#include <cstdint>
#include <functional>
#include <vector>

namespace VclMenusScene {

inline constexpr int kWidth = 200;
inline constexpr int kHeight = 120;
inline constexpr int kX = 40; // where the window lies on the screen
inline constexpr int kY = 30;

// Makes the scene's window and menus (owned by the result) and shows the window;
// *window is its window.
Vcl::TOwnedPtr<Vcl::TComponent> Make(platform::HWND* window);

// Opens the popup menu of the scene and, once it has painted, calls `look` with its
// window on every tick of a timer (the loop pumps between ticks) until `look` answers
// true or 200 ticks have passed; then the popup closes.
void WhileOpen(Vcl::TComponent* scene, const std::function<bool(platform::HWND popup)>& look);

// The expected picture of the window with the popup over it (0x00RRGGBB, top row
// first), written from the scene's coordinates without drawing.
std::vector<std::uint32_t> Expected();

} // namespace VclMenusScene
