// The standard controls' screenshot scene of the Xvfb test, read back on the
// offscreen platform through GetDIBits here.
#include "stdctrls_scene.h"
#include "winuser_test_util.h"

#include <kelmar/testing/Png.h>
#include <kelmar/testing/TreePaths.h>
#include <kelmar/testing/Xwd.h>

#include <platform/vcl/stdctrls.h>

#include <gtest/gtest.h>

namespace {

TEST(StdControlsSceneTest, TheSceneReadThroughGetDcEqualsTheExpectedPicture)
{
    int width = 0, height = 0;
    const auto want =
        KelmarTest::ReadPng(KelmarTest::TreePath(KELMAR_TEST_DATA "/stdctrls.png"), &width, &height);
    ASSERT_EQ(width, VclStdScene::kWidth);
    ASSERT_EQ(height, VclStdScene::kHeight);
    // The picture kept in the test data is the one the generator writes.
    EXPECT_EQ(KelmarTest::PixelDifferences(VclStdScene::Expected(), want, width), "");
    platform::HWND window = nullptr;
    Vcl::TOwnedPtr<Vcl::TComponent> scene = VclStdScene::Make(&window);
    WinTest::Pump();
    EXPECT_EQ(KelmarTest::PixelDifferences(WinTest::Composed(window), want, width), "");
}

} // namespace
