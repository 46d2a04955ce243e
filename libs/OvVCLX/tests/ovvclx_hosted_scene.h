// The hosted controls' screenshot scene: a borderless form of 320 x 120 at (40, 30)
// in clBtnFace holding three hosted labels (enabled, read-only, disabled; captions
// "Enabled", "Read-only", "Disabled") and a hosted edit with a single border holding
// "abc". Every native window has its sunken client edge; the edit's frame adds one
// more outside it.
//
// The expected picture holds the backgrounds and frames; each native window's client
// area is a text box, compared by its background, the bounding box of its ink and the
// ink's colour rather than pixel for pixel.
#pragma once

#include <platform/vcl/vcl_forms.h>
#include <platform/winuser.h>

#include <cstdint>
#include <string>
#include <vector>

namespace OvVclxScene {

inline constexpr int kWidth = 320;
inline constexpr int kHeight = 120;
inline constexpr int kX = 40; // where the form lies on the screen
inline constexpr int kY = 30;

struct TextBox
{
    platform::RECT box;       // in the form's client area
    std::uint32_t background; // 0x00RRGGBB
    std::uint32_t ink;        // the text's colour
    std::u16string text;
};

// Makes the scene's form (owned by the result) and shows it; *form is the form.
Vcl::TOwnedPtr<Vcl::TComponent> Make(Vcl::TCustomForm** form);

// The expected picture (0x00RRGGBB, top row first), text boxes in their background.
std::vector<std::uint32_t> Expected();
std::vector<TextBox> TextBoxes();

// "" when `actual` (kWidth x kHeight) shows the text boxes' backgrounds with ink of
// their colour inside each box, within a box of the text's extent at the box's
// top-left corner; else what differs. Then overwrites the boxes with their
// background, so that the rest can be compared pixel for pixel.
std::string CheckAndClearText(std::vector<std::uint32_t>& actual);

} // namespace OvVclxScene
