// The screenshot scene of the multiple-document forms: a frame of 320 x 240 at
// (40, 30) with an empty caption and an empty menu bar, its client in teal, holding
// two cascaded children with empty captions, the first in red, the second (active)
// in blue. No text.
#pragma once

#include <platform/vcl/forms.h>

#include <cstdint>
#include <vector>

namespace VclMdiScene {

inline constexpr int kX = 40; // where the frame lies on the screen
inline constexpr int kY = 30;
inline constexpr int kWidth = 320;
inline constexpr int kHeight = 240;

// The frame is the application's main form while the scene lives; going, it frees
// its children before itself.
struct Scene
{
    Vcl::TForm* frame = nullptr;
    Vcl::TForm* first = nullptr;
    Vcl::TForm* second = nullptr;
    Scene() = default;
    Scene(Scene&& other) noexcept;
    Scene& operator=(Scene&&) = delete;
    ~Scene();
};

// Makes and shows the frame and its children, cascades them and lets them paint.
// Application->MainForm must be null.
Scene Make();

// The expected picture of the scene's kWidth x kHeight (0x00RRGGBB, top row first),
// written from the coordinates, the system metrics and the system colours.
std::vector<std::uint32_t> Expected();

} // namespace VclMdiScene
