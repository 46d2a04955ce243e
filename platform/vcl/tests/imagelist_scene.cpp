#include "imagelist_scene.h"

#include "graphics_scene.h"

#include <platform/vcl/graphics.h>
#include <platform/vcl/imglist.h>

namespace VclImageListScene {

namespace {

using namespace Vcl;

// The images, 0x00RRGGBB with fuchsia for the transparent pixels: image 0 a square at
// (3..12, 3..12), red on the left and blue on the right; image 1 a green square at
// (2..9, 2..9) framed in yellow; image 2 (overlay 1) a black 5 x 5 corner at the
// bottom right.
constexpr std::uint32_t kFuchsia = 0xFF00FF;
std::uint32_t ImagePixel(int image, int x, int y)
{
    switch (image) {
    case 0:
        if (x < 3 || x > 12 || y < 3 || y > 12)
            return kFuchsia;
        return x < 8 ? 0xFF0000 : 0x0000FF;
    case 1:
        if (x < 2 || x > 9 || y < 2 || y > 9)
            return kFuchsia;
        return x == 2 || x == 9 || y == 2 || y == 9 ? 0xFFFF00 : 0x008000;
    default:
        return x >= 11 && y >= 11 ? 0x000000 : kFuchsia;
    }
}

// Where each draw goes: normal, transparent, blended, disabled, overlaid.
constexpr int kTop = 22;
constexpr int kLefts[] = {8, 40, 72, 104, 136};

std::uint32_t Px(TColor color)
{
    const std::int32_t c = ColorToRGB(color);
    return std::uint32_t(c & 0xFF) << 16 | std::uint32_t(c & 0xFF00) | std::uint32_t(c >> 16 & 0xFF);
}

void Paint(TCanvas& canvas)
{
    canvas.Brush()->SetColor(clBtnFace);
    canvas.FillRect(Rect(0, 0, kWidth, kHeight));
    TOwnedPtr<TBitmap> strip = CreateOwned<TBitmap>();
    strip->SetSize(48, 16);
    for (int y = 0; y < 16; ++y) {
        auto* row = static_cast<std::uint32_t*>(strip->ScanLine(y));
        for (int x = 0; x < 48; ++x)
            row[x] = ImagePixel(x / 16, x % 16, y);
    }
    TOwnedPtr<TImageList> images = CreateOwned<TImageList>(nullptr);
    images->AddMasked(strip, clFuchsia);
    images->Overlay(2, 0);
    images->SetBkColor(clWhite);
    images->Draw(&canvas, kLefts[0], kTop, 0);
    images->SetBkColor(clNone);
    images->SetDrawingStyle(dsTransparent);
    images->Draw(&canvas, kLefts[1], kTop, 0);
    images->SetBlendColor(clDefault);
    images->Draw(&canvas, kLefts[2], kTop, 0, dsSelected, itImage);
    images->Draw(&canvas, kLefts[3], kTop, 0, false);
    images->DrawOverlay(&canvas, kLefts[4], kTop, 1, 0);
}

} // namespace

platform::HWND Make()
{
    return VclScene::MakeWindow(kX, kY, kWidth, kHeight, Paint);
}

std::vector<std::uint32_t> Expected()
{
    const std::uint32_t face = Px(clBtnFace), white = Px(clWhite), highlight = Px(clHighlight);
    const std::uint32_t shadow = Px(clBtnShadow), light = Px(clBtnHighlight);
    std::vector<std::uint32_t> image(std::size_t(kWidth * kHeight), face);
    const auto at = [&](int x, int y) -> std::uint32_t& { return image[std::size_t(y * kWidth + x)]; };
    // Each component of a shown pixel halfway to the highlight colour, rounded down.
    const auto blend = [](std::uint32_t p, std::uint32_t c) {
        std::uint32_t out = 0;
        for (int shift : {16, 8, 0})
            out |= (((p >> shift & 0xFF) + (c >> shift & 0xFF)) / 2) << shift;
        return out;
    };
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            const std::uint32_t p = ImagePixel(0, x, y);
            const bool shown = p != kFuchsia;
            at(kLefts[0] + x, kTop + y) = shown ? p : white;
            if (shown) {
                at(kLefts[1] + x, kTop + y) = p;
                at(kLefts[2] + x, kTop + y) = blend(p, highlight);
            }
            const std::uint32_t over = ImagePixel(2, x, y), under = ImagePixel(1, x, y);
            if (over != kFuchsia)
                at(kLefts[4] + x, kTop + y) = over;
            else if (under != kFuchsia)
                at(kLefts[4] + x, kTop + y) = under;
        }
    // Disabled: the shape (shown and not white) in the highlight colour one pixel down
    // and right, then in the shadow colour in place.
    for (int pass = 0; pass < 2; ++pass)
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) {
                const std::uint32_t p = ImagePixel(0, x, y);
                if (p == kFuchsia || p == 0xFFFFFF)
                    continue;
                const int offset = pass == 0 ? 1 : 0;
                at(kLefts[3] + x + offset, kTop + y + offset) = pass == 0 ? light : shadow;
            }
    return image;
}

} // namespace VclImageListScene
