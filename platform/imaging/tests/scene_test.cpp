// The kit's screenshot scene, composed on the offscreen platform and, in the xvfb
// program, captured from the fixture's X server: both equal the generated picture.
#include "imaging_scene.h"

#include <platform/vcl/testing.h>

#include <gtest/gtest.h>

namespace {

using namespace Vcl;
using namespace Vcl::Testing;

TEST(ImagingScene, TheViewShowsTheFixtureAtFourTimesItsSize)
{
    Application->Initialize();
    Application->ClearTerminated_();
    FormDriver driver;
    TOwnedPtr<TForm> form = ImagingScene::Make();
    const std::string expected = ImagingTest::DataPath("multiimage.png");
#ifdef IMAGING_XVFB_SCENE
    EXPECT_TRUE(ComparePicture(CaptureScene(driver, *form), expected));
#endif
    driver.RunUntilIdle();
    EXPECT_TRUE(ComparePicture(OffscreenPicture(form->Handle()), expected));
}

} // namespace
