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

// A plain WS_POPUP window of one colour, shown without activation over the scene at
// (x, y) on the screen: the root window shows its pixels there.
std::string ExpectPopupOverScene(int x, int y)
{
    constexpr int kWidth = 106;
    constexpr int kHeight = 79;
    const platform::COLORREF colour = platform::RGB(0, 160, 80);
    WinTest::Owned scene(Scene::Make());
    WinTest::Pump(50);
    static const platform::ATOM cls =
        WinTest::TestClass(u"XvfbPlainPopup", 0, platform::CreateSolidBrush(colour));
    (void)cls;
    WinTest::Owned popup(WinTest::Popup(u"XvfbPlainPopup", x, y, kWidth, kHeight, false));
    platform::ShowWindow(popup, platform::SW_SHOWNOACTIVATE);
    const std::vector<std::uint32_t> want(std::size_t(kWidth * kHeight), WinTest::Px(colour));
    return KelmarTest::CaptureRootUntil(x, y, kWidth, want, [] {
        WinTest::Pump(50);
        QApplication::sync();
    });
}

TEST(XvfbTest, APopupOverAnotherWindowShowsItsPixels)
{
    // Wholly inside the scene (which xwd's picture of the screen showed black), then
    // past its right edge by one pixel, then past its bottom by one.
    EXPECT_EQ(ExpectPopupOverScene(Scene::kX + 20, Scene::kY + 40), "");
    EXPECT_EQ(ExpectPopupOverScene(Scene::kX + Scene::kWidth - 105, Scene::kY + 20), "");
    EXPECT_EQ(ExpectPopupOverScene(Scene::kX + 20, Scene::kY + Scene::kHeight - 78), "");
}

// A framed child with a grandchild that reaches over the child's right and bottom
// frame: the X server must cut the grandchild at the child's client area, as the
// composed picture does, never at the child's outer rectangle.
TEST(XvfbTest, AGrandchildIsCutAtItsParentsClientArea)
{
    static const platform::ATOM outer =
        WinTest::TestClass(u"XvfbClipOuter", 0, platform::CreateSolidBrush(platform::RGB(200, 200, 40)));
    static const platform::ATOM framed =
        WinTest::TestClass(u"XvfbClipFramed", 0, platform::CreateSolidBrush(platform::RGB(40, 80, 200)));
    static const platform::ATOM inner =
        WinTest::TestClass(u"XvfbClipInner", 0, platform::CreateSolidBrush(platform::RGB(220, 40, 40)));
    (void)outer;
    (void)framed;
    (void)inner;
    constexpr int kWidth = 140;
    WinTest::Owned top(WinTest::Popup(u"XvfbClipOuter", 60, 50, kWidth, 100, false));
    const platform::HWND child = platform::CreateWindowExW(
        0, u"XvfbClipFramed", u"", platform::WS_CHILD | platform::WS_VISIBLE | platform::WS_BORDER, 20, 15,
        90, 60, top, nullptr, nullptr, nullptr);
    ASSERT_NE(child, nullptr);
    const platform::HWND grandchild =
        platform::CreateWindowExW(0, u"XvfbClipInner", u"", platform::WS_CHILD | platform::WS_VISIBLE, 50, 30,
                                  70, 50, child, nullptr, nullptr, nullptr);
    ASSERT_NE(grandchild, nullptr);
    platform::ShowWindow(top, platform::SW_SHOWNOACTIVATE);
    WinTest::Pump(50);
    const auto want = WinTest::Composed(top);
    // The fixture shows the fault: the child's frame is in the picture, uncovered.
    platform::RECT frame;
    platform::GetWindowRect(child, &frame);
    platform::RECT at;
    platform::GetWindowRect(top, &at);
    const int edgeX = frame.right - 1 - at.left, edgeY = frame.top + 40 - at.top;
    ASSERT_NE(want[std::size_t(edgeY * kWidth + edgeX)], WinTest::Px(platform::RGB(220, 40, 40)));
    const std::uint64_t id = platform::winuser::GetNativeWindowId(top);
    ASSERT_NE(id, 0u);
    EXPECT_EQ(KelmarTest::CaptureXwdUntil("-id " + std::to_string(id), 0, 0, kWidth, want,
                                          [] {
                                              WinTest::Pump(50);
                                              QApplication::sync();
                                          }),
              "");
}

} // namespace

int main(int argc, char** argv)
{
    return KelmarTest::RunXvfbTests(argc, argv, KelmarTest::TreePath(KELMAR_XVFB_FIXTURE));
}
