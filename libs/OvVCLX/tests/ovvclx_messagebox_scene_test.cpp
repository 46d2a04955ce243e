// The switch-off box on the fixture's X server: what the server shows equals the
// picture the window stand-in composes, with the check box and both buttons showing.
#include "ovvclx_globalfunctions.h"

#include "../source/dialogs/ovvclx_messagebox.h"
#include "ovvclx_scene_capture.h"

#include <platform/gdi.h>
#include <platform/vcl/testing.h>
#include <platform/vcl/vcl_application.h>
#include <platform/winuser.h>

#include <gtest/gtest.h>

#include <cstdint>

namespace {

using namespace Vcl;
using namespace Vcl::Testing;
using orvBasePkg::Private::TfrmMessageBox;

TEST(MessageBoxScene, TheSwitchOffBoxCaptureEqualsTheComposedPicture)
{
    Application->Initialize();
    Application->ClearTerminated_();
    FormDriver d;
    bool captured = false;
    d.AnswerNextModal("frmMessageBox", [&](FormDriver& driver) {
        auto& form = driver.Find<TfrmMessageBox>("frmMessageBox");
        OvVclxScene::CaptureEqualToOffscreen(driver, form);
        EXPECT_TRUE(driver.Showing("frmMessageBox.cbDontShowAgain"));
        EXPECT_TRUE(driver.Showing("frmMessageBox.btnYes"));
        EXPECT_TRUE(driver.Showing("frmMessageBox.btnNo"));
        // The buttons side by side.
        const TRect yes = driver.BoundsOf("frmMessageBox.btnYes");
        const TRect no = driver.BoundsOf("frmMessageBox.btnNo");
        EXPECT_EQ(yes.right + 7, no.left);
        captured = true;
        driver.Click("frmMessageBox.btnYes");
    });
    bool show = false;
    EXPECT_EQ(6, orvBasePkg::UnobtrusiveMessageBoxEx({}, 17, u"Delete the selected term and its 3 links?",
                                                     u"Confirmation", 0x24, false, show));
    EXPECT_TRUE(captured);
}

} // namespace
