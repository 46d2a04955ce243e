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

// The same for a scene of controls: `make` shows it and answers its owner.
void ExpectControls(const char* picture, int x, int y, int sceneWidth,
                    Vcl::TOwnedPtr<Vcl::TComponent> (*make)(platform::HWND*))
{
    int width = 0, height = 0;
    const auto want = KelmarTest::ReadPng(KelmarTest::TreePath(std::string(KELMAR_TEST_DATA "/") + picture),
                                          &width, &height);
    ASSERT_EQ(width, sceneWidth);
    platform::HWND window = nullptr;
    Vcl::TOwnedPtr<Vcl::TComponent> scene = make(&window);
    EXPECT_EQ(KelmarTest::CaptureXwdUntil("-root", x, y, width, want,
                                          [] {
                                              platform::winuser::ProcessEvents(50);
                                              QApplication::sync();
                                          }),
              "");
}

TEST(ControlsXvfbTest, ARealTopLevelControlShowsItsAlignedChildrenAndGraphicControl)
{
    ExpectControls("controls.png", VclControlsScene::kX, VclControlsScene::kY, VclControlsScene::kWidth,
                   VclControlsScene::Make);
}

TEST(TreeViewXvfbTest, ARealTopLevelControlShowsItsFocusedTree)
{
    ExpectControls("treeview.png", VclTreeViewScene::kX, VclTreeViewScene::kY, VclTreeViewScene::kWidth,
                   VclTreeViewScene::Make);
}

} // namespace

int main(int argc, char** argv)
{
    return KelmarTest::RunXvfbTests(argc, argv, KelmarTest::TreePath(KELMAR_XVFB_FIXTURE));
}
