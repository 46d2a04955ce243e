// The screenshot scene drawn on the offscreen platform and read back through
// GetDC and GetDIBits equals the expected picture in every pixel.
#include "scene.h"
#include "scene_image.h"
#include "winuser_test_util.h"

#include <gtest/gtest.h>

namespace {

TEST(SceneTest, TheSceneReadThroughGetDcEqualsTheExpectedPicture)
{
    int width = 0, height = 0;
    const auto want = Scene::ReadPng(KELMAR_TEST_DATA "/scene.png", &width, &height);
    ASSERT_EQ(width, Scene::kWidth);
    ASSERT_EQ(height, Scene::kHeight);
    // The picture kept in the test data is the one the generator writes.
    EXPECT_EQ(Scene::Differences(Scene::Expected(), want, width), "");

    WinTest::Owned scene(Scene::Make());
    WinTest::Pump(20);
    EXPECT_EQ(Scene::Differences(WinTest::Composed(scene), want, width), "");
}

} // namespace
