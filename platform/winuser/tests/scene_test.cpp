// The screenshot scenes drawn on the offscreen platform and read back through
// GetDC and GetDIBits equal their expected pictures in every pixel.
#include "scene.h"
#include "scene_controls.h"
#include "scene_image.h"
#include "winuser_test_util.h"

#include <gtest/gtest.h>

#include <kelmar/testing/TreePaths.h>

namespace {

TEST(SceneTest, TheSceneReadThroughGetDcEqualsTheExpectedPicture)
{
    int width = 0, height = 0;
    const auto want = Scene::ReadPng(KelmarTest::TreePath(KELMAR_TEST_DATA "/scene.png"), &width, &height);
    ASSERT_EQ(width, Scene::kWidth);
    ASSERT_EQ(height, Scene::kHeight);
    // The picture kept in the test data is the one the generator writes.
    EXPECT_EQ(Scene::Differences(Scene::Expected(), want, width), "");

    WinTest::Owned scene(Scene::Make());
    WinTest::Pump(20);
    EXPECT_EQ(Scene::Differences(WinTest::Composed(scene), want, width), "");
}

TEST(SceneTest, TheControlsSceneReadThroughGetDcEqualsTheExpectedPicture)
{
    int width = 0, height = 0;
    const auto want = Scene::ReadPng(KelmarTest::TreePath(KELMAR_TEST_DATA "/controls.png"), &width, &height);
    ASSERT_EQ(width, Scene::kWidth);
    ASSERT_EQ(height, Scene::kHeight);
    EXPECT_EQ(Scene::Differences(Scene::ExpectedControls(), want, width), "");

    WinTest::Owned scene(Scene::MakeControls());
    WinTest::Pump(20);
    EXPECT_EQ(Scene::Differences(WinTest::Composed(scene), want, width), "");
}

} // namespace
