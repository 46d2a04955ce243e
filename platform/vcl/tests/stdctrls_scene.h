// The screenshot scene of the standard controls: a WS_POPUP test form of 240 x 160
// pixels at (40, 30) in clBtnFace holding, without any text, the window layer's
// controls' scene made of the class library's controls at the same places (an
// owner-drawn list box of four rows in plain colours with row 2 selected, a
// horizontal scroll bar, an edit in clYellow, a radio button and a check box, both
// checked) and a group box's frame.
#pragma once

#include <platform/vcl/classes.h>
#include <platform/winuser.h>

#include <cstdint>
#include <vector>

namespace VclStdScene {

inline constexpr int kWidth = 240;
inline constexpr int kHeight = 160;
inline constexpr int kX = 40; // where the window lies on the screen
inline constexpr int kY = 30;

// Makes the scene's controls (owned by the result), shows the form and lets it
// paint; *window is the form's window.
Vcl::TOwnedPtr<Vcl::TComponent> Make(platform::HWND* window);

// The expected picture (0x00RRGGBB, top row first): the window layer's controls by
// their rules, the group box by its own.
std::vector<std::uint32_t> Expected();

} // namespace VclStdScene
