// The screenshot scene of the extended controls: a WS_POPUP test form of 260 x 120
// pixels at (40, 30) in clBtnFace holding, without any text, an active caption bar
// with its gradient (DrawCaption), a strip of the five 19 x 19 caption buttons
// (DrawFrameControl, the maximize button pushed), a raised panel with a lowered inner
// bevel, a bsFrame bevel and two speed buttons with 16 x 16 two-colour glyphs, the
// second held down in its group.
#pragma once

#include <platform/vcl/classes.h>
#include <platform/winuser.h>

#include <cstdint>
#include <vector>

namespace VclExtScene {

inline constexpr int kWidth = 260;
inline constexpr int kHeight = 120;
inline constexpr int kX = 40; // where the window lies on the screen
inline constexpr int kY = 30;

// Makes the scene's controls (owned by the result), shows the form and lets it
// paint; *window is the form's window.
Vcl::TOwnedPtr<Vcl::TComponent> Make(platform::HWND* window);

// The expected picture (0x00RRGGBB, top row first), written from the helpers' and
// the controls' pixel rules, without drawing.
std::vector<std::uint32_t> Expected();

} // namespace VclExtScene
