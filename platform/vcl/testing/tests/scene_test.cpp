// The driver's scene on the fixture's X server, captured and compared; the same
// comparison's failure and the offscreen picture run in driver_test.cpp.
#include "driver_scene.h"
#include "driver_scene_forms.h"

#include <kelmar/testing/TreePaths.h>
#include <platform/vcl/testing.h>

#include <gtest/gtest.h>

namespace {

using namespace Vcl;
using namespace Vcl::Testing;

TEST(DriverScene, TheCaptureAndTheOffscreenPictureEqualTheGeneratedOne)
{
    FormDriver driver;
    TOwnedPtr<TForm> form = VclDriverScene::Make();
    const std::string expected = KelmarTest::TreePath(KELMAR_TEST_DATA "/scene.png");
    EXPECT_TRUE(ComparePicture(CaptureScene(driver, *form), expected));
    driver.RunUntilIdle();
    EXPECT_TRUE(ComparePicture(OffscreenPicture(form->Handle()), expected));
}

} // namespace
