// The screenshot scene of the controls: a top-level test control (WS_POPUP from its
// CreateParams) of 200 x 100 pixels at (40, 30) in clBtnFace with BorderWidth 4,
// holding windowed children aligned alTop (red, 20 high), alBottom (blue, 10 high),
// alLeft (lime, 30 wide) and alClient (yellow), the last holding a graphic control
// that frames (10, 10, 50, 20) in black. No text.
#pragma once

#include <platform/vcl/controls.h>

#include <cstdint>
#include <vector>

namespace VclControlsScene {

inline constexpr int kWidth = 200;
inline constexpr int kHeight = 100;
inline constexpr int kX = 40; // where the window lies on the screen
inline constexpr int kY = 30;

// Makes the scene's controls (owned by the result), shows the top-level one and lets
// it paint; *window is its window.
Vcl::TOwnedPtr<Vcl::TComponent> Make(platform::HWND* window);

// The expected picture (0x00RRGGBB, top row first), written from the scene's
// coordinates without drawing.
std::vector<std::uint32_t> Expected();

} // namespace VclControlsScene
