// The screenshot scene as a real window on Qt's X11 platform under the private X
// server of scripts/xvfb-fixture, captured from the server itself with xwd.
#include "scene.h"
#include "scene_controls.h"
#include "scene_image.h"
#include "winuser_test_util.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include <kelmar/testing/TreePaths.h>

// libxkbcommon-x11 (1.5) hands strndup names that end exactly at the end of their
// buffer, without a terminator; strndup stops at the length, but the sanitizer's
// interceptor of it checks one byte more and reports a read outside Qt's keymap.
extern "C" const char* __asan_default_options()
{
    return "intercept_strndup=0";
}

extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libQt6Core.so\nleak:libQt6Gui.so\nleak:libQt6Widgets.so\nleak:libfontconfig.so\n"
           "leak:libglib-2.0.so\nleak:libqxcb.so\nleak:libQt6XcbQpa.so\nleak:libxcb.so\nleak:libX11.so\n"
           "leak:libdbus-1.so\nleak:libxkbcommon.so\n";
}

namespace {

// A capture in the X Window Dump format: the header's 25 big-endian words, the
// window's name, the colour entries, then the pixels; 24 bits deep only.
struct Capture
{
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels; // 0x00RRGGBB
    std::string error;
};

std::uint32_t Word(const std::string& data, std::size_t at)
{
    return (std::uint32_t(std::uint8_t(data[at])) << 24) | (std::uint32_t(std::uint8_t(data[at + 1])) << 16) |
           (std::uint32_t(std::uint8_t(data[at + 2])) << 8) | std::uint32_t(std::uint8_t(data[at + 3]));
}

Capture ReadXwd(const std::string& data)
{
    Capture c;
    if (data.size() < 100) {
        c.error = "short XWD header";
        return c;
    }
    const std::uint32_t headerSize = Word(data, 0), version = Word(data, 4), format = Word(data, 8),
                        depth = Word(data, 12), byteOrder = Word(data, 28), bitsPerPixel = Word(data, 44),
                        bytesPerLine = Word(data, 48), visualClass = Word(data, 52), redMask = Word(data, 56),
                        greenMask = Word(data, 60), blueMask = Word(data, 64), colours = Word(data, 76);
    c.width = int(Word(data, 16));
    c.height = int(Word(data, 20));
    // TrueColor (4); a DirectColor (5) dump maps each channel through its colour table.
    if (version != 7 || format != 2 || depth != 24 || (visualClass != 4 && visualClass != 5) ||
        (bitsPerPixel != 32 && bitsPerPixel != 24)) {
        c.error = "not a 24-bit TrueColor ZPixmap dump (version " + std::to_string(version) + ", format " +
                  std::to_string(format) + ", depth " + std::to_string(depth) + ", class " +
                  std::to_string(visualClass) + ", " + std::to_string(bitsPerPixel) + " bits)";
        return c;
    }
    const std::size_t start = headerSize + std::size_t(colours) * 12;
    if (data.size() < start + std::size_t(bytesPerLine) * std::size_t(c.height)) {
        c.error = "XWD pixels cut short";
        return c;
    }
    const auto shift = [](std::uint32_t mask) {
        int s = 0;
        while (mask && !(mask & 1)) {
            mask >>= 1;
            ++s;
        }
        return s;
    };
    const int rs = shift(redMask), gs = shift(greenMask), bs = shift(blueMask);
    std::vector<std::uint32_t> red(256), green(256), blue(256);
    for (std::uint32_t i = 0; i < 256; ++i)
        red[i] = green[i] = blue[i] = i;
    if (visualClass == 5) {
        for (std::uint32_t i = 0; i < colours; ++i) {
            const std::size_t at = headerSize + std::size_t(i) * 12;
            const std::uint32_t pixel = Word(data, at);
            const auto channel = [&](std::size_t offset) {
                return std::uint32_t(std::uint8_t(data[at + offset])); // the high byte of the 16-bit value
            };
            red[((pixel & redMask) >> rs) & 0xFF] = channel(4);
            green[((pixel & greenMask) >> gs) & 0xFF] = channel(6);
            blue[((pixel & blueMask) >> bs) & 0xFF] = channel(8);
        }
    }
    const unsigned bytes = bitsPerPixel / 8;
    for (int y = 0; y < c.height; ++y) {
        for (int x = 0; x < c.width; ++x) {
            const std::size_t at = start + std::size_t(y) * bytesPerLine + std::size_t(x) * bytes;
            std::uint32_t v = 0;
            for (unsigned i = 0; i < bytes; ++i) {
                const std::uint32_t b = std::uint8_t(data[at + i]);
                v |= byteOrder == 0 ? b << (8 * i) : b << (8 * (bytes - 1 - i));
            }
            const std::uint32_t r = red[((v & redMask) >> rs) & 0xFF], g = green[((v & greenMask) >> gs) & 0xFF],
                                b = blue[((v & blueMask) >> bs) & 0xFF];
            c.pixels.push_back((r << 16) | (g << 8) | b);
        }
    }
    return c;
}

Capture Xwd(const std::string& target)
{
    const std::string command = "xwd -silent " + target;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return Capture{0, 0, {}, "cannot run xwd"};
    std::string data;
    char buffer[65536];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        data.append(buffer, n);
    const int status = ::pclose(pipe);
    if (status != 0)
        return Capture{0, 0, {}, "xwd failed: " + command};
    return ReadXwd(data);
}

// The part of a root capture where the scene lies.
std::vector<std::uint32_t> Cut(const Capture& root)
{
    std::vector<std::uint32_t> out;
    for (int y = Scene::kY; y < Scene::kY + Scene::kHeight; ++y)
        for (int x = Scene::kX; x < Scene::kX + Scene::kWidth; ++x)
            out.push_back(root.pixels[std::size_t(y * root.width + x)]);
    return out;
}

// Captures until the picture is the wanted one or the guard runs out; the X server
// shows what Qt flushed a moment after it was drawn.
std::string CaptureUntil(const std::string& target, const std::vector<std::uint32_t>& want, bool cutRoot)
{
    std::string differences = "nothing captured";
    for (int attempt = 0; attempt < 50; ++attempt) {
        WinTest::Pump(50);
        QApplication::sync();
        const Capture c = Xwd(target);
        if (!c.error.empty()) {
            differences = c.error;
            continue;
        }
        differences = Scene::Differences(cutRoot ? Cut(c) : c.pixels, want, Scene::kWidth);
        if (differences.empty())
            return "";
    }
    return differences;
}

TEST(XvfbTest, ARealWindowShowsTheSceneAndLeavesBlackWhenHidden)
{
    int width = 0, height = 0;
    const auto want = Scene::ReadPng(KelmarTest::TreePath(KELMAR_TEST_DATA "/scene.png"), &width, &height);
    ASSERT_EQ(width, Scene::kWidth);
    WinTest::Owned scene(Scene::Make());
    WinTest::Pump(50);
    const std::uint64_t id = platform::winuser::GetNativeWindowId(scene);
    ASSERT_NE(id, 0u);
    EXPECT_EQ(CaptureUntil("-id " + std::to_string(id), want, false), "");
    // The window lies where it was put: the root window shows it at (40, 30).
    EXPECT_EQ(CaptureUntil("-root", want, true), "");

    platform::ShowWindow(scene, platform::SW_HIDE);
    EXPECT_EQ(platform::winuser::GetNativeWindowId(scene), 0u);
    const std::vector<std::uint32_t> black(want.size(), 0);
    EXPECT_EQ(CaptureUntil("-root", black, true), "");
}

TEST(XvfbTest, ARealWindowShowsTheControlsScene)
{
    int width = 0, height = 0;
    const auto want = Scene::ReadPng(KelmarTest::TreePath(KELMAR_TEST_DATA "/controls.png"), &width, &height);
    ASSERT_EQ(width, Scene::kWidth);
    WinTest::Owned scene(Scene::MakeControls());
    WinTest::Pump(50);
    const std::uint64_t id = platform::winuser::GetNativeWindowId(scene);
    ASSERT_NE(id, 0u);
    EXPECT_EQ(CaptureUntil("-id " + std::to_string(id), want, false), "");
    EXPECT_EQ(CaptureUntil("-root", want, true), "");
}

} // namespace

int main(int argc, char** argv)
{
    std::ifstream file(KelmarTest::TreePath(KELMAR_XVFB_FIXTURE "/display"));
    std::string display;
    if (!(file >> display)) {
        std::fprintf(stderr, "no X server: %s/display is missing (scripts/xvfb-fixture start)\n",
                     KelmarTest::TreePath(KELMAR_XVFB_FIXTURE).c_str());
        return 1;
    }
    setenv("DISPLAY", display.c_str(), 1);
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    // Without OpenGL Qt's windows take the screen's default (TrueColor) visual; its
    // GLX integration would choose a DirectColor one on this server.
    setenv("QT_XCB_GL_INTEGRATION", "none", 1);
    testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
