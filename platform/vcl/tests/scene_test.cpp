// The screenshot scenes drawn on the offscreen platform and read back through GetDC
// and GetDIBits equals the expected picture in every pixel.
#include "graphics_scene.h"
#include "imagelist_scene.h"

#include <kelmar/testing/Png.h>
#include <kelmar/testing/TreePaths.h>
#include <kelmar/testing/Xwd.h>

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace platform;

// The window's client area through GetDC, copied into a section and read with GetDIBits.
std::vector<std::uint32_t> Read(HWND hwnd, int width, int height)
{
    std::vector<std::uint32_t> out(std::size_t(width) * std::size_t(height));
    BITMAPINFO info{};
    info.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), width, -height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    HDC window = GetDC(hwnd);
    HDC memory = CreateCompatibleDC(window);
    void* bits = nullptr;
    HBITMAP section = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(memory, section);
    BitBlt(memory, 0, 0, width, height, window, 0, 0, SRCCOPY);
    SelectObject(memory, old);
    GetDIBits(memory, section, 0, UINT(height), out.data(), &info, DIB_RGB_COLORS);
    DeleteObject(section);
    DeleteDC(memory);
    ReleaseDC(hwnd, window);
    return out;
}

struct Scene
{
    const char* picture; // in the test data
    int width, height;
    HWND (*make)();
    std::vector<std::uint32_t> (*expected)();
};

void ExpectScene(const Scene& scene)
{
    int width = 0, height = 0;
    const auto want = KelmarTest::ReadPng(
        KelmarTest::TreePath(std::string(KELMAR_TEST_DATA "/") + scene.picture), &width, &height);
    ASSERT_EQ(width, scene.width);
    ASSERT_EQ(height, scene.height);
    // The picture kept in the test data is the one the generator writes.
    EXPECT_EQ(KelmarTest::PixelDifferences(scene.expected(), want, width), "");

    const HWND hwnd = scene.make();
    winuser::ProcessEvents(20);
    EXPECT_EQ(KelmarTest::PixelDifferences(Read(hwnd, width, height), want, width), "");
    DestroyWindow(hwnd);
}

TEST(GraphicsSceneTest, TheSceneReadThroughGetDcEqualsTheExpectedPicture)
{
    ExpectScene({"scene.png", VclScene::kWidth, VclScene::kHeight, VclScene::Make, VclScene::Expected});
}

TEST(GraphicsSceneTest, TheImageListSceneReadThroughGetDcEqualsTheExpectedPicture)
{
    ExpectScene({"imagelist_scene.png", VclImageListScene::kWidth, VclImageListScene::kHeight,
                 VclImageListScene::Make, VclImageListScene::Expected});
}

} // namespace
