// The kit's screenshot scene: a borderless top-level form of 60 x 40 at (40, 30)
// holding an image view over its whole client at Zoom 400, centred, showing the
// 4 x 2 fixture (16 x 8 drawn, from (22, 16)) on clBtnFace. No text. And the picture
// dialog's preview of the same fixture.
#pragma once

#include "imaging_test_util.h"

#include <platform/imaging/multiimage.h>
#include <platform/vcl/forms.h>

#include <cstdint>
#include <vector>

namespace ImagingScene {

inline constexpr int kX = 40;
inline constexpr int kY = 30;
inline constexpr int kWidth = 60;
inline constexpr int kHeight = 40;
inline constexpr int kZoom = 400;

// The expected picture, from the coordinates above.
inline std::vector<std::uint32_t> Expected()
{
    std::vector<std::uint32_t> out(std::size_t(kWidth) * kHeight, ImagingTest::kBtnFace);
    const int scale = kZoom / 100, left = (kWidth - 4 * scale) / 2, top = (kHeight - 2 * scale) / 2;
    for (int y = 0; y < 2 * scale; ++y)
        for (int x = 0; x < 4 * scale; ++x)
            out[std::size_t(top + y) * kWidth + std::size_t(left + x)] =
                ImagingTest::kColours[(y / scale) * 4 + x / scale];
    return out;
}

// The picture dialog's preview of the fixture: its 160 x 160 view at best fit, the
// fixture drawn 160 x 80 from (0, 40) on clBtnFace.
inline constexpr int kPreviewSize = 160;

inline std::vector<std::uint32_t> PreviewExpected()
{
    std::vector<std::uint32_t> out(std::size_t(kPreviewSize) * kPreviewSize, ImagingTest::kBtnFace);
    const int scale = kPreviewSize / 4, top = (kPreviewSize - 2 * scale) / 2;
    for (int y = 0; y < 2 * scale; ++y)
        for (int x = 0; x < kPreviewSize; ++x)
            out[std::size_t(top + y) * kPreviewSize + std::size_t(x)] =
                ImagingTest::kColours[(y / scale) * 4 + x / scale];
    return out;
}

inline Vcl::TOwnedPtr<Vcl::TForm> Make()
{
    using namespace Vcl;
    TOwnedPtr<TForm> form = CreateOwned<TForm>(nullptr);
    form->SetName("frmImageScene");
    form->SetBorderStyle(bsNone);
    form->SetColor(clBtnFace);
    form->SetBounds(kX, kY, kWidth, kHeight);
    auto* view = Create<Imaging::TPMultiImage>(form.get());
    view->SetName("View");
    view->SetParent(form.get());
    view->SetAlign(alClient);
    view->SetZoom(kZoom);
    view->LoadFromFile(ImagingTest::DataName("colours.bmp"));
    form->Show();
    return form;
}

} // namespace ImagingScene
