// The screenshot scenes drawn on the offscreen platform and read back through GetDC
// and GetDIBits equals the expected picture in every pixel.
#include "graphics_scene.h"
#include "imagelist_scene.h"

#include <kelmar/testing/Png.h>
#include <kelmar/testing/TreePaths.h>
#include <kelmar/testing/Xwd.h>

#include <gtest/gtest.h>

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

TEST(GraphicsSceneTest, TheSceneReadThroughGetDcEqualsTheExpectedPicture)
{
    int width = 0, height = 0;
    const auto want =
        KelmarTest::ReadPng(KelmarTest::TreePath(KELMAR_TEST_DATA "/scene.png"), &width, &height);
    ASSERT_EQ(width, VclScene::kWidth);
    ASSERT_EQ(height, VclScene::kHeight);
    // The picture kept in the test data is the one the generator writes.
    EXPECT_EQ(KelmarTest::PixelDifferences(VclScene::Expected(), want, width), "");

    const HWND scene = VclScene::Make();
    winuser::ProcessEvents(20);
    EXPECT_EQ(KelmarTest::PixelDifferences(Read(scene, width, height), want, width), "");
    DestroyWindow(scene);
}

TEST(GraphicsSceneTest, TheImageListSceneReadThroughGetDcEqualsTheExpectedPicture)
{
    int width = 0, height = 0;
    const auto want =
        KelmarTest::ReadPng(KelmarTest::TreePath(KELMAR_TEST_DATA "/imagelist_scene.png"), &width, &height);
    ASSERT_EQ(width, VclImageListScene::kWidth);
    ASSERT_EQ(height, VclImageListScene::kHeight);
    EXPECT_EQ(KelmarTest::PixelDifferences(VclImageListScene::Expected(), want, width), "");

    const HWND scene = VclImageListScene::Make();
    winuser::ProcessEvents(20);
    EXPECT_EQ(KelmarTest::PixelDifferences(Read(scene, width, height), want, width), "");
    DestroyWindow(scene);
}

} // namespace
