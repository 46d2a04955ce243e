// What the library's form scenes share: a borderless main form at a fixed place, and
// the capture of a form under the X server checked against its offscreen picture.
#pragma once

#include <platform/vcl/graphics.h>
#include <platform/vcl/testing.h>
#include <platform/vcl/vcl_application.h>

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>

namespace OvVclxScene {

// The application ready for a modal loop, and a borderless main form at (40, 30),
// 600 x 420, shown.
inline Vcl::TOwnedPtr<Vcl::TForm> ShowSceneMainForm()
{
    Vcl::Application->Initialize();
    Vcl::Application->ClearTerminated_();
    Vcl::TOwnedPtr<Vcl::TForm> main = Vcl::CreateOwned<Vcl::TForm>(nullptr);
    main->SetBorderStyle(Vcl::bsNone);
    main->SetBounds(40, 30, 600, 420);
    main->Show();
    return main;
}

// The form as the X server shows it; fails the test where it is not pixel for pixel
// the picture composed without X.
inline Vcl::Testing::Picture CaptureEqualToOffscreen(Vcl::Testing::FormDriver& driver, Vcl::TCustomForm& form)
{
    Vcl::Testing::Picture captured = Vcl::Testing::CaptureScene(driver, form);
    const Vcl::Testing::Picture offscreen = Vcl::Testing::OffscreenPicture(form.Handle());
    EXPECT_EQ(offscreen.width, captured.width);
    EXPECT_EQ(offscreen.height, captured.height);
    if (offscreen.pixels.size() == captured.pixels.size()) {
        std::size_t differing = 0;
        for (std::size_t i = 0; i < captured.pixels.size(); ++i)
            differing += captured.pixels[i] != offscreen.pixels[i];
        EXPECT_EQ(0u, differing) << "pixels of the capture that differ from the offscreen picture";
    }
    return captured;
}

// The pixel at (x, y) of a picture.
inline std::uint32_t At(const Vcl::Testing::Picture& picture, int x, int y)
{
    return picture.pixels[std::size_t(y) * std::size_t(picture.width) + std::size_t(x)];
}

// A colour of the class library as a picture's pixel (0xRRGGBB).
inline std::uint32_t Rgb(Vcl::TColor colour)
{
    const auto c = std::uint32_t(Vcl::ColorToRGB(colour));
    return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}

} // namespace OvVclxScene
