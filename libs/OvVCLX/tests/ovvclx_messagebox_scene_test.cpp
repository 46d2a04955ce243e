// The switch-off box on the fixture's X server: what the server shows equals the
// picture the window stand-in composes, with the check box and both buttons showing,
// and the expected picture: frame, icon, check box and buttons' faces pixel for
// pixel, the texts by their ink.
#include "ovvclx_globalfunctions.h"

#include "../source/dialogs/ovvclx_messagebox.h"
#include "ovvclx_messagebox_scene.h"
#include "ovvclx_scene_capture.h"

#include <kelmar/testing/Png.h>
#include <kelmar/testing/TreePaths.h>

#include <platform/gdi.h>
#include <platform/vcl/testing.h>
#include <platform/vcl/vcl_application.h>
#include <platform/winuser.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace Vcl;
using namespace Vcl::Testing;
using orvBasePkg::Private::TfrmMessageBox;

// Shows the scene's switch-off box and runs `look` on it while it shows; `look`
// answers it. The box's result, or -1 when it did not show.
int ShowTheBox(const std::function<void(FormDriver&, TfrmMessageBox&)>& look)
{
    Application->Initialize();
    Application->ClearTerminated_();
    FormDriver d;
    bool shown = false;
    d.AnswerNextModal("frmMessageBox", [&](FormDriver& driver) {
        shown = true;
        look(driver, driver.Find<TfrmMessageBox>("frmMessageBox"));
    });
    bool show = false;
    const int result = orvBasePkg::UnobtrusiveMessageBoxEx(
        {}, 17, u"Delete the selected term and its 3 links?", u"Confirmation", 0x24, false, show);
    return shown ? result : -1;
}

TEST(MessageBoxScene, TheSwitchOffBoxCaptureEqualsTheComposedPicture)
{
    EXPECT_EQ(6, ShowTheBox([](FormDriver& driver, TfrmMessageBox& form) {
                  OvVclxScene::CaptureEqualToOffscreen(driver, form);
                  EXPECT_TRUE(driver.Showing("frmMessageBox.cbDontShowAgain"));
                  EXPECT_TRUE(driver.Showing("frmMessageBox.btnYes"));
                  EXPECT_TRUE(driver.Showing("frmMessageBox.btnNo"));
                  // The buttons side by side.
                  const TRect yes = driver.BoundsOf("frmMessageBox.btnYes");
                  const TRect no = driver.BoundsOf("frmMessageBox.btnNo");
                  EXPECT_EQ(yes.right + 7, no.left);
                  driver.Click("frmMessageBox.btnYes");
              }));
}

TEST(MessageBoxScene, TheSwitchOffBoxShowsTheExpectedPicture)
{
    namespace Box = OvMessageBoxScene;
    EXPECT_EQ(7, ShowTheBox([](FormDriver& driver, TfrmMessageBox& form) {
                  // The layout's places, as the expected picture holds them.
                  EXPECT_EQ(Box::kClientWidth, form.ClientWidth());
                  EXPECT_EQ(Box::kClientHeight, form.ClientHeight());
                  const auto place = [&](const char* path) {
                      const TRect r = driver.BoundsOf(path);
                      return Box::InWindow(r.left, r.top, r.right - r.left, r.bottom - r.top);
                  };
                  const auto equal = [](const platform::RECT& a, const platform::RECT& b) {
                      return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
                  };
                  EXPECT_TRUE(equal(Box::kCheckBox, place("frmMessageBox.cbDontShowAgain")));
                  EXPECT_TRUE(equal(Box::kYes, place("frmMessageBox.btnYes")));
                  EXPECT_TRUE(equal(Box::kNo, place("frmMessageBox.btnNo")));
                  EXPECT_TRUE(equal(Box::kMemo, place("frmMessageBox.memMessage")));

                  Picture picture = CaptureScene(driver, form);
                  const std::string png = KelmarTest::TreePath(KELMAR_TEST_DATA "/messagebox_scene.png");
                  int width = 0, height = 0;
                  const std::vector<std::uint32_t> expected = KelmarTest::ReadPng(png, &width, &height);
                  EXPECT_EQ(Box::kWidth, picture.width);
                  EXPECT_EQ(Box::kHeight, picture.height);
                  EXPECT_EQ(expected.size(), picture.pixels.size()) << png;
                  if (expected.size() == picture.pixels.size() && picture.width == Box::kWidth) {
                      EXPECT_EQ("", Box::CheckAndClearText(form, picture.pixels, expected));
                      EXPECT_TRUE(ComparePicture(picture, png));
                  }
                  driver.Click("frmMessageBox.btnNo");
              }));
}

} // namespace
