// The screenshot scene of the forms: a bsSizeable form with an empty caption and a
// client area of 200 x 120 at (40, 30) in clBtnFace, holding a red and a blue panel,
// and a bsNone fsStayOnTop form of 60 x 40 in navy over its bottom right corner. No
// text.
#pragma once

#include <platform/vcl/forms.h>

#include <cstdint>
#include <vector>

namespace VclFormsScene {

inline constexpr int kX = 40; // where the big form's window lies on the screen
inline constexpr int kY = 30;
inline constexpr int kClientWidth = 200;
inline constexpr int kClientHeight = 120;
inline constexpr int kFrame = 4;    // the thick frame
inline constexpr int kCaption = 22; // SM_CYCAPTION
inline constexpr int kWidth = kClientWidth + 2 * kFrame;
inline constexpr int kHeight = kClientHeight + kCaption + 2 * kFrame;
inline constexpr int kSmallWidth = 60;
inline constexpr int kSmallHeight = 40;
inline constexpr int kSmallX = kWidth - kSmallWidth; // in the scene
inline constexpr int kSmallY = kHeight - kSmallHeight;

struct Forms
{
    Vcl::TOwnedPtr<Vcl::TComponent> owner;
    Vcl::TForm* big = nullptr;
    Vcl::TForm* small = nullptr;
};

// Makes and shows both forms and lets them paint.
Forms Make();

// The expected picture of the scene's kWidth x kHeight (0x00RRGGBB, top row first),
// written from the coordinates and the system colours without drawing.
std::vector<std::uint32_t> Expected();

} // namespace VclFormsScene
