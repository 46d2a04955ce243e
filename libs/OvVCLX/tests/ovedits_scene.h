// The edits' screenshot scene: a borderless form of 300 x 220 at (40, 30) in clBtnFace
// holding an editable TOvEdit "Name", a read-only TOvEdit "Read only" and a TOvMemo of
// twelve lines, one more than it shows, so that its vertical scroll bar shows (at the
// top, its thumb page / range of the track long). Each native edit has its sunken
// client edge.
//
// The expected picture holds the frames, backgrounds and the scroll bar; the text
// areas are compared by their background, the bounding box of their ink and the ink's
// colour.
#pragma once

#include <platform/vcl/vcl_forms.h>

#include <cstdint>
#include <string>
#include <vector>

namespace OvEditsScene {

inline constexpr int kWidth = 300;
inline constexpr int kHeight = 220;
inline constexpr int kX = 40; // where the form lies on the screen
inline constexpr int kY = 30;

// Makes the scene's form (owned by the result) and shows it; *form is the form.
Vcl::TOwnedPtr<Vcl::TComponent> Make(Vcl::TCustomForm** form);

// The expected picture (0x00RRGGBB, top row first), text areas in their background.
std::vector<std::uint32_t> Expected();

// "" when `actual` (kWidth x kHeight) shows ink of the text colour inside each text
// area, from near its top-left corner and no wider than the area; else what differs.
// Then overwrites the areas with their background.
std::string CheckAndClearText(std::vector<std::uint32_t>& actual);

} // namespace OvEditsScene
