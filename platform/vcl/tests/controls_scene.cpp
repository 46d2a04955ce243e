/*
 * Builds the same small scene twice: Make as live panels that align and paint themselves, Expected
 * as an array of pixels worked out by arithmetic. Both take sizes and colours from kChildren,
 * kBorder and kFrame, so changing an entry moves both sides together, while an error in aligning
 * or painting shows up as a difference. The order of kChildren matters to both.
 */
#include "controls_scene.h"

#include "controls_test_classes.h"

namespace VclControlsScene {

namespace {

using namespace Vcl;

struct Child
{
    TAlign align;
    TColor color;
    int size; // the height of a bar at the top or bottom, the width of one at the side
};
constexpr Child kChildren[] = {
    {alTop, clRed, 20}, {alBottom, clBlue, 10}, {alLeft, clLime, 30}, {alClient, clYellow, 0}};
constexpr int kBorder = 4;
constexpr TRect kFrame{10, 10, 60, 30}; // in the alClient child

// Swaps the red and blue bytes: a TColor keeps red in the low byte, the picture in the third.
// clRed, 0x0000FF, becomes 0xFF0000. ColorToRGB comes first because clBtnFace is a system colour
// index, not an RGB value.
std::uint32_t Px(TColor color)
{
    const std::int32_t c = ColorToRGB(color);
    return std::uint32_t(c & 0xFF) << 16 | std::uint32_t(c & 0xFF00) | std::uint32_t(c >> 16 & 0xFF);
}

} // namespace

TOwnedPtr<TComponent> Make(platform::HWND* window)
{
    TOwnedPtr<TComponent> owner = CreateOwned<TComponent>(nullptr);
    auto* top = Create<VclControlsTest::TTestPanel>(owner.get());
    top->popup = true;
    top->SetColor(clBtnFace);
    top->SetBorderWidth(kBorder);
    top->SetBounds(kX, kY, kWidth, kHeight);
    TWinControl* client = nullptr;
    for (const Child& c : kChildren) {
        auto* child = Create<VclControlsTest::TTestPanel>(owner.get());
        child->SetColor(c.color);
        child->SetBounds(0, 0, c.size, c.size);
        child->SetAlign(c.align);
        child->SetParent(top);
        // The last pass decides what stays here, so the alClient entry must end kChildren for the
        // frame to land in it.
        client = child;
    }
    auto* frame = Create<VclControlsTest::TTestGraphic>(owner.get());
    frame->frame = true;
    frame->SetBoundsRect(kFrame);
    frame->SetParent(client);
    *window = top->Handle();
    platform::ShowWindow(*window, platform::SW_SHOWNA);
    // RDW_UPDATENOW paints the panel and its children before the call returns, so the pixels can
    // be read without a message loop.
    platform::RedrawWindow(*window, nullptr, nullptr,
                           platform::RDW_INVALIDATE | platform::RDW_ERASE | platform::RDW_ALLCHILDREN |
                               platform::RDW_UPDATENOW);
    return owner;
}

std::vector<std::uint32_t> Expected()
{
    std::vector<std::uint32_t> image(std::size_t(kWidth * kHeight), Px(clBtnFace));
    const auto box = [&](TRect r, std::uint32_t colour) {
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
                image[std::size_t(y * kWidth + x)] = colour;
    };
    // The alignment's rule: the bars take the edges of what is left, in order, inside
    // the border; the client child takes the rest.
    TRect rest{kBorder, kBorder, kWidth - kBorder, kHeight - kBorder};
    // Traced: rest starts as (4, 4, 196, 96); the top bar moves its top to 24, the bottom bar its
    // bottom to 86, the left bar its left to 34. The client is (34, 24, 196, 86) and the frame
    // below (44, 34, 94, 54).
    TRect client{};
    for (const Child& c : kChildren) {
        TRect r = rest;
        switch (c.align) {
        case alTop:
            r.bottom = r.top + c.size;
            rest.top = r.bottom;
            break;
        case alBottom:
            r.top = r.bottom - c.size;
            rest.bottom = r.top;
            break;
        case alLeft:
            r.right = r.left + c.size;
            rest.left = r.right;
            break;
        default:
            client = r;
            break;
        }
        box(r, Px(c.color));
    }
    // FrameRect: the one-pixel ring of the rectangle.
    const TRect f{client.left + kFrame.left, client.top + kFrame.top, client.left + kFrame.right,
                  client.top + kFrame.bottom};
    box({f.left, f.top, f.right, f.top + 1}, 0);
    box({f.left, f.bottom - 1, f.right, f.bottom}, 0);
    box({f.left, f.top, f.left + 1, f.bottom}, 0);
    box({f.right - 1, f.top, f.right, f.bottom}, 0);
    return image;
}

} // namespace VclControlsScene
