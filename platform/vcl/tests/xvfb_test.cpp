// The graphics, image-list, controls', menus' and forms' scenes as real windows on Qt's X11 platform
// under the private X server of scripts/xvfb-fixture, captured from the server itself.
#include "bars_scene.h"
#include "controls_scene.h"
#include "extctrls_scene.h"
#include "forms_scene.h"
#include "graphics_scene.h"
#include "imagelist_scene.h"
#include "listview_scene.h"
#include "mdi_scene.h"
#include "menus_scene.h"
#include "stdctrls_scene.h"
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
    // Checked before the window exists, so a failure here returns with nothing left on the screen.
    // The width also tells the capture how to divide the flat pixel array into rows.
    ASSERT_EQ(width, sceneWidth);
    const platform::HWND scene = make();
    // The capture is repeated until it matches, because the server shows a window some time after
    // it is made. Between tries the callback runs the event loop for 50 ms, so paints happen, and
    // then syncs, so that the drawing requests have reached the server. An empty answer means a
    // match; any other text says what went wrong.
    EXPECT_EQ(KelmarTest::CaptureRootUntil(x, y, width, want,
                                           [] {
                                               platform::winuser::ProcessEvents(50);
                                               QApplication::sync();
                                           }),
              "");
    // The comparison above is an EXPECT, so this line is reached after a mismatch too. A window
    // left behind could cover the next scene, since captures are taken from the root window.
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
    // Filled by `make`. The comparison reads the root window at fixed coordinates and does not
    // need the handle.
    platform::HWND window = nullptr;
    // The owner must stay in scope until the capture is over. Its release at the end of the
    // function takes the scene down, which is why there is no DestroyWindow here.
    Vcl::TOwnedPtr<Vcl::TComponent> scene = make(&window);
    EXPECT_EQ(KelmarTest::CaptureRootUntil(x, y, width, want,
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

TEST(MenusXvfbTest, ARealWindowShowsItsOwnerDrawnBarAndOpenPopup)
{
    int width = 0, height = 0;
    const auto want =
        KelmarTest::ReadPng(KelmarTest::TreePath(KELMAR_TEST_DATA "/menus.png"), &width, &height);
    // Also guards the division by `width` further down, which derives the picture's height from
    // its pixel count.
    ASSERT_EQ(width, VclMenusScene::kWidth);
    platform::HWND window = nullptr;
    Vcl::TOwnedPtr<Vcl::TComponent> scene = VclMenusScene::Make(&window);
    // Stays as the failure text if the callback below never runs; each capture overwrites it.
    std::string differences = "the popup did not open";
    // One capture on each tick of the popup's loop, which shows the popup between
    // them, until the screen shows the scene.
    VclMenusScene::WhileOpen(scene.get(), [&](platform::HWND) {
        // Only a sync is needed here, without ProcessEvents: the callback is called from within
        // the popup's own loop, which handles the events between ticks.
        QApplication::sync();
        const KelmarTest::XwdCapture c = KelmarTest::CaptureRoot();
        // A failed capture puts its error in the same string, so it counts as a mismatch and is
        // tried again on the next tick. Otherwise the scene's rectangle is cut out of the full
        // screen and compared, with an empty string for equal pixels.
        differences =
            c.error.empty()
                ? KelmarTest::PixelDifferences(KelmarTest::CutXwd(c, VclMenusScene::kX, VclMenusScene::kY,
                                                                  width, int(want.size()) / width),
                                               want, width)
                : c.error;
        // True ends the wait once the pixels agree; false leaves the popup open for another tick.
        return differences.empty();
    });
    // Judges the last capture taken, so after a wait that ended without a match the message
    // describes the final state of the screen.
    EXPECT_EQ(differences, "");
}

// The two forms as real windows, the stay-on-top one over the other's corner.
TEST(FormsXvfbTest, ARealSizeableFormAndAStayOnTopFormOverItsCornerShowTheScene)
{
    int width = 0, height = 0;
    const auto want =
        KelmarTest::ReadPng(KelmarTest::TreePath(KELMAR_TEST_DATA "/forms.png"), &width, &height);
    ASSERT_EQ(width, VclFormsScene::kWidth);
    // Holds both forms for the rest of the test, so they are still on the screen while the capture
    // is repeated.
    VclFormsScene::Forms scene = VclFormsScene::Make();
    // One rectangle covers both forms, so the stacking order is tested along with their looks: the
    // wrong form on top would change the pixels of the shared corner.
    EXPECT_EQ(KelmarTest::CaptureRootUntil(VclFormsScene::kX, VclFormsScene::kY, width, want,
                                           [] {
                                               platform::winuser::ProcessEvents(50);
                                               QApplication::sync();
                                           }),
              "");
}

// The frame and its two cascaded children as one real window.
TEST(MdiXvfbTest, ARealFrameShowsItsCascadedChildren)
{
    int width = 0, height = 0;
    const auto want = KelmarTest::ReadPng(KelmarTest::TreePath(KELMAR_TEST_DATA "/mdi.png"), &width, &height);
    ASSERT_EQ(width, VclMdiScene::kWidth);
    // Kept in a local until the end of the test for the same reason as the forms above.
    const VclMdiScene::Scene scene = VclMdiScene::Make();
    EXPECT_EQ(KelmarTest::CaptureRootUntil(VclMdiScene::kX, VclMdiScene::kY, width, want,
                                           [] {
                                               platform::winuser::ProcessEvents(50);
                                               QApplication::sync();
                                           }),
              "");
}

TEST(StdControlsXvfbTest, ARealFormShowsTheStandardControls)
{
    int width = 0, height = 0;
    const auto want =
        KelmarTest::ReadPng(KelmarTest::TreePath(KELMAR_TEST_DATA "/stdctrls.png"), &width, &height);
    ASSERT_EQ(width, VclStdScene::kWidth);
    platform::HWND window = nullptr;
    Vcl::TOwnedPtr<Vcl::TComponent> scene = VclStdScene::Make(&window);
    // The steps are those of ExpectControls written out, so a change to the polling there has to
    // be repeated here and in the form and frame tests.
    EXPECT_EQ(KelmarTest::CaptureRootUntil(VclStdScene::kX, VclStdScene::kY, width, want,
                                           [] {
                                               platform::winuser::ProcessEvents(50);
                                               QApplication::sync();
                                           }),
              "");
}

TEST(ExtControlsXvfbTest, ARealFormShowsThePanelBevelButtonsAndCaptionPieces)
{
    ExpectControls("extctrls.png", VclExtScene::kX, VclExtScene::kY, VclExtScene::kWidth, VclExtScene::Make);
}

TEST(ListViewXvfbTest, ARealTopLevelControlShowsItsReportListAndGrid)
{
    ExpectControls("listview.png", VclListViewScene::kX, VclListViewScene::kY, VclListViewScene::kWidth,
                   VclListViewScene::Make);
}

TEST(BarsXvfbTest, ARealTopLevelControlShowsTheToolBarPagesProgressAndStatusBar)
{
    // The scene's constants give the position and width, so moving or resizing the scene needs no
    // change here, but a new width needs a new reference picture.
    ExpectControls("bars.png", VclBarsScene::kX, VclBarsScene::kY, VclBarsScene::kWidth, VclBarsScene::Make);
}

} // namespace

// The program has its own main because the tests need the private X server, whose fixture script
// is handed to the runner together with the command line. The runner's answer is the exit code.
int main(int argc, char** argv)
{
    return KelmarTest::RunXvfbTests(argc, argv, KelmarTest::TreePath(KELMAR_XVFB_FIXTURE));
}
