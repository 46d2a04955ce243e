// The hosted controls' and the edits' scenes on the fixture's X server, captured and
// compared: the backgrounds, frames and scroll bar pixel for pixel, the texts by
// their ink.
#include "ovedits_scene.h"
#include "ovvclx_hosted_scene.h"

#include <kelmar/testing/TreePaths.h>

#include <platform/vcl/testing.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace Vcl;
using namespace Vcl::Testing;

// What a scene gives the capture: its form, its size, its text check and its picture.
struct SceneKind
{
    TOwnedPtr<TComponent> (*make)(TCustomForm** form);
    int width;
    int height;
    std::string (*checkAndClearText)(std::vector<std::uint32_t>& actual);
    const char* picture;
};

void ExpectTheCaptureIsThePicture(const SceneKind& kind)
{
    FormDriver driver;
    TCustomForm* form = nullptr;
    TOwnedPtr<TComponent> scene = kind.make(&form);
    Picture picture = CaptureScene(driver, *form);
    ASSERT_EQ(picture.width, kind.width);
    ASSERT_EQ(picture.height, kind.height);
    EXPECT_EQ(kind.checkAndClearText(picture.pixels), "");
    EXPECT_TRUE(
        ComparePicture(picture, KelmarTest::TreePath(std::string(KELMAR_TEST_DATA "/") + kind.picture)));
}

TEST(HostedScene, TheCaptureShowsTheColoursFramesAndTexts)
{
    ExpectTheCaptureIsThePicture({&OvVclxScene::Make, OvVclxScene::kWidth, OvVclxScene::kHeight,
                                  &OvVclxScene::CheckAndClearText, "hosted_scene.png"});
}

TEST(EditsScene, TheCaptureShowsTheFramesBackgroundsScrollBarAndTexts)
{
    ExpectTheCaptureIsThePicture({&OvEditsScene::Make, OvEditsScene::kWidth, OvEditsScene::kHeight,
                                  &OvEditsScene::CheckAndClearText, "edits_scene.png"});
}

} // namespace
