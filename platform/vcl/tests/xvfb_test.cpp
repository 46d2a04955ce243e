// The graphics, image-list and controls' scenes as real windows on Qt's X11 platform
// under the private X server of scripts/xvfb-fixture, captured from the server itself
// with xwd.
#include "controls_scene.h"
#include "graphics_scene.h"
#include "imagelist_scene.h"
#include "treeview_scene.h"

#include <kelmar/testing/Png.h>
#include <kelmar/testing/TreePaths.h>
#include <kelmar/testing/XvfbProgram.h>
#include <kelmar/testing/Xwd.h>

#include <QApplication>

#include <gtest/gtest.h>

#include <string>

namespace {

// The scene's window lies where it was put: the root window shows it at (x, y).
void ExpectScene(const char* picture, int x, int y, int sceneWidth, platform::HWND (*make)())
{
    int width = 0, height = 0;
    const auto want = KelmarTest::ReadPng(KelmarTest::TreePath(std::string(KELMAR_TEST_DATA "/") + picture),
                                          &width, &height);
    ASSERT_EQ(width, sceneWidth);
    const platform::HWND scene = make();
    EXPECT_EQ(KelmarTest::CaptureXwdUntil("-root", x, y, width, want,
                                          [] {
                                              platform::winuser::ProcessEvents(50);
                                              QApplication::sync();
                                          }),
              "");
    platform::DestroyWindow(scene);
}

TEST(GraphicsXvfbTest, ARealWindowShowsTheScene)
{
    ExpectScene("scene.png", VclScene::kX, VclScene::kY, VclScene::kWidth, VclScene::Make);
}

TEST(GraphicsXvfbTest, ARealWindowShowsTheImageListScene)
{
    ExpectScene("imagelist_scene.png", VclImageListScene::kX, VclImageListScene::kY,
                VclImageListScene::kWidth, VclImageListScene::Make);
}

TEST(ControlsXvfbTest, ARealTopLevelControlShowsItsAlignedChildrenAndGraphicControl)
{
    int width = 0, height = 0;
    const auto want =
        KelmarTest::ReadPng(KelmarTest::TreePath(KELMAR_TEST_DATA "/controls.png"), &width, &height);
    ASSERT_EQ(width, VclControlsScene::kWidth);
    platform::HWND window = nullptr;
    Vcl::TOwnedPtr<Vcl::TComponent> scene = VclControlsScene::Make(&window);
    EXPECT_EQ(KelmarTest::CaptureXwdUntil("-root", VclControlsScene::kX, VclControlsScene::kY, width, want,
                                          [] {
                                              platform::winuser::ProcessEvents(50);
                                              QApplication::sync();
                                          }),
              "");
}

TEST(TreeViewXvfbTest, ARealTopLevelControlShowsItsFocusedTree)
{
    int width = 0, height = 0;
    const auto want =
        KelmarTest::ReadPng(KelmarTest::TreePath(KELMAR_TEST_DATA "/treeview.png"), &width, &height);
    ASSERT_EQ(width, VclTreeViewScene::kWidth);
    platform::HWND window = nullptr;
    Vcl::TOwnedPtr<Vcl::TComponent> scene = VclTreeViewScene::Make(&window);
    EXPECT_EQ(KelmarTest::CaptureXwdUntil("-root", VclTreeViewScene::kX, VclTreeViewScene::kY, width, want,
                                          [] {
                                              platform::winuser::ProcessEvents(50);
                                              QApplication::sync();
                                          }),
              "");
}

} // namespace

int main(int argc, char** argv)
{
    return KelmarTest::RunXvfbTests(argc, argv, KelmarTest::TreePath(KELMAR_XVFB_FIXTURE));
}
