// The hosted controls' scene on the fixture's X server, captured and compared: the
// backgrounds and frames pixel for pixel, the texts by their ink.
#include "ovvclx_hosted_scene.h"

#include <kelmar/testing/TreePaths.h>

#include <platform/vcl/testing.h>

#include <gtest/gtest.h>

namespace {

using namespace Vcl;
using namespace Vcl::Testing;

TEST(HostedScene, TheCaptureShowsTheColoursFramesAndTexts)
{
    FormDriver driver;
    TCustomForm* form = nullptr;
    TOwnedPtr<TComponent> scene = OvVclxScene::Make(&form);
    Picture picture = CaptureScene(driver, *form);
    ASSERT_EQ(picture.width, OvVclxScene::kWidth);
    ASSERT_EQ(picture.height, OvVclxScene::kHeight);
    EXPECT_EQ(OvVclxScene::CheckAndClearText(picture.pixels), "");
    EXPECT_TRUE(ComparePicture(picture, KelmarTest::TreePath(KELMAR_TEST_DATA "/hosted_scene.png")));
}

} // namespace
