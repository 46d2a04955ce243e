// Scenes: a window's picture from the fixture's X server or composed offscreen, and
// its comparison with an expected picture.
#include "vcl_testing_internal.h"

#include <kelmar/testing/Png.h>
#include <kelmar/testing/RootCapture.h>
#include <kelmar/testing/WindowPixels.h>
#include <kelmar/testing/Xwd.h>
#include <platform/winuser.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>

namespace Vcl::Testing {

namespace {

// The defaults stand for a program that never called SetSceneFixture: no folder and no server
// running.
struct Fixture
{
    std::string folder;
    bool running = false;
};
// The one record shared by SetSceneFixture, which writes it, and CaptureScene, which reads it. It
// is returned by reference so that the assignment reaches the shared object.
Fixture& SceneFixture()
{
    static Fixture fixture;
    return fixture;
}

// Reads the pixel as 0x00RRGGBB and ignores the top byte: 0x00FF8000 gives "(255, 128, 0)".
std::string Rgb(std::uint32_t px)
{
    return "(" + std::to_string((px >> 16) & 0xFF) + ", " + std::to_string((px >> 8) & 0xFF) + ", " +
           std::to_string(px & 0xFF) + ")";
}

} // namespace

// Has to be called before the first CaptureScene, as main does before it runs the tests.
void Private::SetSceneFixture(const std::string& folder, bool running)
{
    SceneFixture() = Fixture{folder, running};
}

Picture CaptureScene(FormDriver& driver, platform::HWND window)
{
    const Fixture& fixture = SceneFixture();
    if (!fixture.running) {
        ADD_FAILURE() << "the xvfb fixture is not running: no display in "
                      << (fixture.folder.empty()
                              ? std::string("(no fixture folder: not a kelmar_xvfb_test program)")
                              : fixture.folder);
        return {};
    }
    // Pending moves and paints are run before the rectangle is read. It is read only once, so the
    // window must keep its place and size while the captures are compared.
    driver.RunUntilIdle();
    platform::RECT r{};
    platform::GetWindowRect(window, &r);
    Picture picture{int(r.right - r.left), int(r.bottom - r.top), {}};
    std::vector<std::uint32_t> previous;
    const auto start = std::chrono::steady_clock::now();
    // The server shows what was drawn a moment after it was flushed: two equal
    // captures in a row count as settled.
    for (;;) {
        const KelmarTest::XwdCapture capture = KelmarTest::CaptureRoot();
        if (!capture.error.empty()) {
            ADD_FAILURE() << "cannot capture the scene: " << capture.error;
            return {};
        }
        picture.pixels = KelmarTest::CutXwd(capture, r.left, r.top, picture.width, picture.height);
        if (picture.pixels.empty()) {
            ADD_FAILURE() << "the window (" << r.left << ", " << r.top << ", " << picture.width << " x "
                          << picture.height << ") does not lie on the " << capture.width << " x "
                          << capture.height << " screen";
            return {};
        }
        // The first capture never counts as settled, since previous is still empty. After two
        // seconds the latest capture is returned even if the picture still changes, so an animated
        // window cannot hang the test.
        if (picture.pixels == previous || std::chrono::steady_clock::now() - start > std::chrono::seconds(2))
            return picture;
        previous = picture.pixels;
        driver.RunUntilIdle();
    }
}

Picture CaptureScene(FormDriver& driver, TCustomForm& form)
{
    return CaptureScene(driver, form.Handle());
}

// Needs no X server and so does not look at the fixture. Unlike CaptureScene it does not call
// RunUntilIdle itself.
Picture OffscreenPicture(platform::HWND window)
{
    platform::RECT r{};
    platform::GetWindowRect(window, &r);
    return Picture{int(r.right - r.left), int(r.bottom - r.top), KelmarTest::ComposedWindow(window)};
}

// Compares whole 32-bit values without tolerance, so a difference in the top byte counts too.
// Every false return has already reported a failure of the test.
bool ComparePicture(const Picture& actual, const std::string& expectedPng)
{
    int width = 0, height = 0;
    const std::vector<std::uint32_t> want = KelmarTest::ReadPng(expectedPng, &width, &height);
    if (want.empty()) {
        ADD_FAILURE() << "cannot read the expected picture " << expectedPng;
        return false;
    }
    if (width != actual.width || height != actual.height) {
        ADD_FAILURE() << "the scene is " << actual.width << " x " << actual.height << ", expected " << width
                      << " x " << height << " (" << expectedPng << ")";
        return false;
    }
    // The size is larger than any index, so the first mismatch replaces it. The difference picture
    // starts white and gets a red pixel for each mismatch.
    std::size_t first = want.size(), count = 0;
    std::vector<std::uint32_t> diff(want.size(), 0x00FFFFFF);
    for (std::size_t i = 0; i < want.size(); ++i)
        if (want[i] != actual.pixels[i]) {
            first = std::min(first, i);
            ++count;
            diff[i] = 0x00FF0000;
        }
    if (!count)
        return true;
    // "scenes/driver.png" gives "driver". Without a slash, rfind returns npos and adding 1 wraps
    // to 0, which keeps the whole name. The pictures are written to the current folder, not beside
    // the expected one.
    std::string stem = expectedPng.substr(expectedPng.rfind('/') + 1);
    stem = stem.substr(0, stem.rfind('.'));
    KelmarTest::WritePng(stem + ".actual.png", actual.pixels, width, height);
    KelmarTest::WritePng(stem + ".diff.png", diff, width, height);
    // The index is turned back into a point: at width 120, index 1210 is (10, 10).
    ADD_FAILURE() << "scene differs at (" << first % std::size_t(width) << ", " << first / std::size_t(width)
                  << "): expected " << Rgb(want[first]) << ", got " << Rgb(actual.pixels[first]) << "; "
                  << count << " of " << want.size() << " pixels differ (written: " << stem << ".actual.png, "
                  << stem << ".diff.png)";
    return false;
}

} // namespace Vcl::Testing
