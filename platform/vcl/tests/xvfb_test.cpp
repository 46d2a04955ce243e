// The graphics and image-list scenes as real windows on Qt's X11 platform under the private X server
// of scripts/xvfb-fixture, captured from the server itself with xwd.
#include "graphics_scene.h"
#include "imagelist_scene.h"

#include <kelmar/testing/Png.h>
#include <kelmar/testing/TreePaths.h>
#include <kelmar/testing/XvfbProgram.h>
#include <kelmar/testing/Xwd.h>

#include <QApplication>

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(GraphicsXvfbTest, ARealWindowShowsTheScene)
{
    int width = 0, height = 0;
    const auto want =
        KelmarTest::ReadPng(KelmarTest::TreePath(KELMAR_TEST_DATA "/scene.png"), &width, &height);
    ASSERT_EQ(width, VclScene::kWidth);
    const platform::HWND scene = VclScene::Make();
    // The window lies where it was put: the root window shows it at (40, 30).
    EXPECT_EQ(KelmarTest::CaptureXwdUntil("-root", VclScene::kX, VclScene::kY, width, want,
                                          [] {
                                              platform::winuser::ProcessEvents(50);
                                              QApplication::sync();
                                          }),
              "");
    platform::DestroyWindow(scene);
}

TEST(GraphicsXvfbTest, ARealWindowShowsTheImageListScene)
{
    int width = 0, height = 0;
    const auto want =
        KelmarTest::ReadPng(KelmarTest::TreePath(KELMAR_TEST_DATA "/imagelist_scene.png"), &width, &height);
    ASSERT_EQ(width, VclImageListScene::kWidth);
    const platform::HWND scene = VclImageListScene::Make();
    EXPECT_EQ(KelmarTest::CaptureXwdUntil("-root", VclImageListScene::kX, VclImageListScene::kY, width, want,
                                          [] {
                                              platform::winuser::ProcessEvents(50);
                                              QApplication::sync();
                                          }),
              "");
    platform::DestroyWindow(scene);
}

} // namespace

int main(int argc, char** argv)
{
    return KelmarTest::RunXvfbTests(argc, argv, KelmarTest::TreePath(KELMAR_XVFB_FIXTURE));
}
