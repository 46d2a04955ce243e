/*
 * Builds a frame with two children on the screen and, separately, works out pixel by pixel the
 * picture that frame should show. Make drives real forms, while Expected makes no form and fills
 * rectangles in an array, later ones over earlier ones, from system metrics and colours. The two
 * share the size and colour constants, so a change of layout in one has to be matched in the
 * other. A Scene owns its frame and hands it on by move.
 */
#include "mdi_scene.h"

#include <platform/vcl/menus.h>

#include <utility>

namespace VclMdiScene {

namespace {

using namespace Vcl;

constexpr TColor kClientColor = clTeal;
constexpr TColor kColors[] = {clRed, clBlue};

// Swaps the red and blue bytes, since Windows keeps red lowest and the picture keeps it at bits 16
// to 23: 0x0000FF becomes 0xFF0000. Bits above 23 are dropped.
std::uint32_t Px(std::uint32_t rgb)
{
    return (rgb & 0xFF) << 16 | (rgb & 0xFF00) | (rgb >> 16 & 0xFF);
}

std::uint32_t Sys(int index)
{
    return Px(platform::GetSysColor(index));
}

void Paint(TForm* form)
{
    // RDW_UPDATENOW paints before the call returns, RDW_FRAME takes in the borders and captions,
    // and RDW_ALLCHILDREN reaches the client window and the forms in it.
    platform::RedrawWindow(form->Handle(), nullptr, nullptr,
                           platform::RDW_INVALIDATE | platform::RDW_ERASE | platform::RDW_FRAME |
                               platform::RDW_ALLCHILDREN | platform::RDW_UPDATENOW);
}

} // namespace

// Emptying the source matters: its destructor still runs, and with the pointer left in place the
// frame would be freed twice.
Scene::Scene(Scene&& other) noexcept
    : frame(std::exchange(other.frame, nullptr)), first(std::exchange(other.first, nullptr)),
      second(std::exchange(other.second, nullptr))
{}

Scene::~Scene()
{
    if (frame)
        frame->Free();
}

Scene Make()
{
    Scene scene;
    Application->CreateForm(scene.frame);
    // The style has to be set before the children are made, because a child needs an MDI main form
    // to live in.
    scene.frame->SetFormStyle(fsMDIForm);
    scene.frame->SetColor(kClientColor);
    scene.frame->SetMenu(Create<TMainMenu>(scene.frame));
    scene.frame->SetBounds(kX, kY, kWidth, kHeight);
    scene.frame->Show();
    TForm** children[] = {&scene.first, &scene.second};
    for (int i = 0; i < 2; ++i) {
        TForm* child = CreateNew<TForm>(Application);
        child->SetFormStyle(fsMDIChild);
        child->SetColor(kColors[i]);
        // Provisional bounds; Cascade below gives both children their final place and size.
        child->SetBounds(10, 10, 100, 80);
        child->Show();
        *children[i] = child;
    }
    scene.frame->Cascade();
    Paint(scene.frame);
    return scene;
}

std::vector<std::uint32_t> Expected()
{
    std::vector<std::uint32_t> image(std::size_t(kWidth * kHeight));
    // Right and bottom are exclusive, as in a Windows RECT, so neighbouring boxes can share an
    // edge value.
    const auto box = [&](int left, int top, int right, int bottom, std::uint32_t colour) {
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x)
                image[std::size_t(y * kWidth + x)] = colour;
    };
    const int frame = platform::GetSystemMetrics(platform::SM_CXSIZEFRAME);
    const int caption = platform::GetSystemMetrics(platform::SM_CYCAPTION);
    // A sizeable window at (x, y): its thick frame (the outer ring in the window-frame
    // colour, the others in the face colour) and its caption band; answers its
    // client area's top-left corner.
    const auto window = [&](int x, int y, int width, int height, int captionColour) {
        box(x, y, x + width, y + height, Sys(platform::COLOR_WINDOWFRAME));
        box(x + 1, y + 1, x + width - 1, y + height - 1, Sys(platform::COLOR_BTNFACE));
        box(x + frame, y + frame, x + width - frame, y + frame + caption, Sys(captionColour));
    };
    window(0, 0, kWidth, kHeight, platform::COLOR_ACTIVECAPTION);
    const int bar = platform::GetSystemMetrics(platform::SM_CYMENU);
    box(frame, frame + caption, kWidth - frame, frame + caption + bar, Sys(platform::COLOR_MENUBAR));
    // The client: the frame's client area, in the frame's colour.
    const int cx = frame, cy = frame + caption + bar;
    const int cw = kWidth - 2 * frame, ch = kHeight - 2 * frame - caption - bar;
    box(cx, cy, cx + cw, cy + ch, Px(std::uint32_t(ColorToRGB(kClientColor))));
    // The children cascaded: each d further, (client − d) in size, the active last.
    const int d = caption + platform::GetSystemMetrics(platform::SM_CYSIZEFRAME);
    // Two children need one step of d, so the second ends flush with the client's corner. With cw
    // = 312 and d = 23, w is 289 and the second spans 23 to 312.
    const int w = cw - d, h = ch - d;
    for (int i = 0; i < 2; ++i) {
        const int x = cx + i * d, y = cy + i * d;
        window(x, y, w, h, i == 1 ? platform::COLOR_ACTIVECAPTION : platform::COLOR_INACTIVECAPTION);
        box(x + frame, y + frame + caption, x + w - frame, y + h - frame,
            Px(std::uint32_t(ColorToRGB(kColors[i]))));
    }
    return image;
}

} // namespace VclMdiScene
