// The screenshot scene of the system's controls: a WS_POPUP window of 200 x 120
// pixels holding, without any text, an owner-drawn "ListBox" of four rows the parent
// fills in plain colours (row 2 selected, in a colour of its own), a horizontal
// "ScrollBar" control, an "Edit" whose parent answers a yellow brush, and an
// automatic radio button and a check box without captions, both checked.
#pragma once

#include "platform/winuser.h"

#include <cstdint>
#include <vector>

namespace Scene {

using namespace platform;

inline constexpr RECT kList{10, 10, 90, 50}; // four rows of 10 pixels
inline constexpr int kRowHeight = 10;
inline constexpr COLORREF kRowColours[4] = {RGB(200, 40, 40), RGB(40, 160, 40), RGB(0, 0, 0),
                                            RGB(40, 40, 200)};
inline constexpr COLORREF kSelectedRow = RGB(250, 140, 0);
inline constexpr int kSelected = 2;
inline constexpr RECT kBar{10, 70, 130, 87}; // range 0 ... 100, page 10, position 50
inline constexpr RECT kEdit{100, 10, 190, 34};
inline constexpr COLORREF kEditBrush = RGB(255, 255, 0);
inline constexpr RECT kRadio{100, 40, 120, 60};
inline constexpr RECT kCheck{130, 40, 150, 60};

// Makes the controls' window at (kX, kY), shown, and lets it paint.
HWND MakeControls();

// The expected picture (0x00RRGGBB, top row first): the rows, the scroll bar and the
// edit by their pixel rules from the coordinates above, the radio button's and the
// check box's boxes as Qt's style draws them.
std::vector<std::uint32_t> ExpectedControls();

// The same controls' pixels painted into an image `width` wide whose client area
// holds them at the coordinates above: the scroll bar's track in `track`; the rest
// of the image is left as it is. For other scenes of these controls (the class
// library's).
void PaintExpectedControls(std::vector<std::uint32_t>& image, int width, std::uint32_t track);

// A check box's (or radio button's) box as Qt's style draws it over COLOR_BTNFACE,
// enabled and without the focus: at the left of `r`, centred in its height.
void PaintExpectedIndicator(std::vector<std::uint32_t>& image, int width, const RECT& r, bool radio,
                            bool checked);
// A push button's face as Qt's style draws it over COLOR_BTNFACE, enabled and not
// pressed, filling `r`; a default button (BS_DEFPUSHBUTTON) and one with the focus
// as the style marks them. Without the caption.
void PaintExpectedPushButton(std::vector<std::uint32_t>& image, int width, const RECT& r, bool isDefault,
                             bool focused);

} // namespace Scene
