// The edits' scene on the fixture's X server, captured and compared: the frames,
// backgrounds and scroll bar pixel for pixel, the texts by their ink.
#include "ovedits_scene.h"

#include <kelmar/testing/TreePaths.h>

#include <platform/vcl/testing.h>

#include <gtest/gtest.h>

namespace {

using namespace Vcl;
using namespace Vcl::Testing;

TEST(EditsScene, TheCaptureShowsTheFramesBackgroundsScrollBarAndTexts)
{
    FormDriver driver;
    TCustomForm* form = nullptr;
    TOwnedPtr<TComponent> scene = OvEditsScene::Make(&form);
    Picture picture = CaptureScene(driver, *form);
    ASSERT_EQ(picture.width, OvEditsScene::kWidth);
    ASSERT_EQ(picture.height, OvEditsScene::kHeight);
    EXPECT_EQ(OvEditsScene::CheckAndClearText(picture.pixels), "");
    EXPECT_TRUE(ComparePicture(picture, KelmarTest::TreePath(KELMAR_TEST_DATA "/edits_scene.png")));
}

} // namespace
