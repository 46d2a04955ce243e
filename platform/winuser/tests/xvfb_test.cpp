// The screenshot scene as a real window on Qt's X11 platform under the private X
// server of scripts/xvfb-fixture, captured from the server itself: the window with
// xwd, the screen with one read of the root window.
#include "scene.h"
#include "scene_controls.h"
#include "scene_image.h"
#include "winuser_test_util.h"

#include <kelmar/testing/TreePaths.h>
#include <kelmar/testing/XvfbProgram.h>
#include <kelmar/testing/Xwd.h>

#include <QApplication>

#include <gtest/gtest.h>

#include <string>

namespace {

// Captures until the picture is the wanted one or the guard runs out: the whole window,
// or where it lies in the root window.
std::string CaptureUntil(const std::string& target, const std::vector<std::uint32_t>& want, bool cutRoot)
{
    const auto pump = [] {
        WinTest::Pump(50);
        QApplication::sync();
    };
    if (cutRoot)
        return KelmarTest::CaptureRootUntil(Scene::kX, Scene::kY, Scene::kWidth, want, pump);
    return KelmarTest::CaptureXwdUntil(target, 0, 0, Scene::kWidth, want, pump);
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
    return KelmarTest::RunXvfbTests(argc, argv, KelmarTest::TreePath(KELMAR_XVFB_FIXTURE));
}
