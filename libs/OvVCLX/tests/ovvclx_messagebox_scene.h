// The switch-off box's screenshot scene: UnobtrusiveMessageBoxEx with flags 0x24, the
// caption "Confirmation" and the text "Delete the selected term and its 3 links?",
// laid out in the desktop's message font: a dialog frame 3 wide round a caption band
// of 22 and a client area of 336 x 95 (window coordinates below), the question icon
// at (14, 7) of the client area, the check box, clear, above the buttons "&Yes"
// (default, with the focus) and "&No".
//
// The expected picture holds the frame, the caption band, the icon, the check box's
// box and the buttons' faces, each text's place in what lies under it; the texts are
// compared by where their ink lies and how wide it is.
#pragma once

#include <platform/vcl/vcl_forms.h>
#include <platform/winuser.h>

#include <cstdint>
#include <string>
#include <vector>

namespace OvMessageBoxScene {

inline constexpr int kFrame = 3;
inline constexpr int kCaption = 22;
inline constexpr int kClientWidth = 336;
inline constexpr int kClientHeight = 95;
inline constexpr int kWidth = kClientWidth + 2 * kFrame;
inline constexpr int kHeight = kClientHeight + kCaption + 2 * kFrame;
inline constexpr int kClientLeft = kFrame;
inline constexpr int kClientTop = kFrame + kCaption;

// The controls' places in the window, from their places in the client area.
inline constexpr platform::RECT InWindow(int left, int top, int width, int height)
{
    return {kClientLeft + left, kClientTop + top, kClientLeft + left + width, kClientTop + top + height};
}
inline constexpr platform::RECT kCaptionBand{kFrame, kFrame, kWidth - kFrame, kFrame + kCaption};
inline constexpr platform::RECT kIcon = InWindow(14, 7, 32, 32);
inline constexpr platform::RECT kMemo = InWindow(58, 10, 272, 18);
inline constexpr platform::RECT kCheckBox = InWindow(56, 35, 226, 15);
inline constexpr platform::RECT kYes = InWindow(85, 57, 82, 23);
inline constexpr platform::RECT kNo = InWindow(174, 57, 82, 23);

// The expected picture (0x00RRGGBB, top row first).
std::vector<std::uint32_t> Expected();

// "" when every text of the shown box `form` has its ink (the pixels of `actual`
// that are not `expected`'s, of which some in the text's colour) where the text is
// laid out and about as wide as the text measures; else what differs. Then puts
// `expected`'s pixels over the texts' places, so that the rest can be compared
// pixel for pixel.
std::string CheckAndClearText(Vcl::TCustomForm& form, std::vector<std::uint32_t>& actual,
                              const std::vector<std::uint32_t>& expected);

} // namespace OvMessageBoxScene
