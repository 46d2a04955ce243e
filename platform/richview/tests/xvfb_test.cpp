// The editor's scene as a real window on Qt's X11 platform under the private X server
// of scripts/xvfb-fixture, captured from the server itself.
#include "editor_scene.h"

#include <kelmar/testing/Png.h>
#include <kelmar/testing/TreePaths.h>
#include <kelmar/testing/XvfbProgram.h>
#include <kelmar/testing/Xwd.h>

#include <QApplication>

#include <gtest/gtest.h>

namespace {

TEST(RichViewXvfbTest, ARealEditorWindowShowsItsBreaks)
{
    int width = 0, height = 0;
    const auto want =
        KelmarTest::ReadPng(KelmarTest::TreePath(KELMAR_TEST_DATA "/editor.png"), &width, &height);
    ASSERT_EQ(width, RichViewScene::kWidth);
    RichView::TCustomRichViewEdit* editor = nullptr;
    auto scene = RichViewScene::Make(&editor);
    EXPECT_EQ(KelmarTest::CaptureRootUntil(RichViewScene::kX, RichViewScene::kY, width, want,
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
