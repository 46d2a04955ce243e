// The screenshot scene of the image lists: a WS_POPUP window of 160 x 60 pixels at
// (40, 140) whose WM_PAINT fills clBtnFace and draws, through a TCanvas on BeginPaint's
// device context, one masked 16 x 16 image of two colours normal (on a white
// background colour), transparent, blended with the highlight colour and disabled,
// and a second image with an overlay. No text.
#pragma once

#include <platform/winuser.h>

#include <cstdint>
#include <vector>

namespace VclImageListScene {

inline constexpr int kWidth = 160;
inline constexpr int kHeight = 60;
inline constexpr int kX = 40; // where the window lies on the screen, below the graphics scene
inline constexpr int kY = 140;

// Makes the scene's window, shown, and lets it paint.
platform::HWND Make();

// The expected picture (0x00RRGGBB, top row first), written from the scene's
// coordinates by the drawing rules, without drawing.
std::vector<std::uint32_t> Expected();

} // namespace VclImageListScene
