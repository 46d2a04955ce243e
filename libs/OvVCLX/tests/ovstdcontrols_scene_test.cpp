// The combo box, the static text and the check box on the fixture's X server: a
// bsNone form of 200 x 90 at (40, 30) with a read-only combo box without text, a red
// static text without caption and a grayed check box without caption. The combo
// box's edit field is all the read-only grey, the static text all red, and the
// capture equals the offscreen picture of the form.
#include "ovcheckbox.h"
#include "ovcombobox.h"
#include "ovstatictext.h"
#include "ovvclx_scene_capture.h"

#include <platform/vcl/forms.h>
#include <platform/vcl/testing.h>
#include <platform/winuser.h>

#include <gtest/gtest.h>

namespace {

using namespace Vcl;
using OvVclxScene::At;
using Vcl::Testing::FormDriver;
using Vcl::Testing::Picture;

// The client rectangle of `wnd` in the client coordinates of `form`.
TRect InForm(platform::HWND wnd, TCustomForm& form)
{
    platform::RECT r;
    platform::GetClientRect(wnd, &r);
    platform::POINT topLeft{r.left, r.top}, bottomRight{r.right, r.bottom};
    platform::ClientToScreen(wnd, &topLeft);
    platform::ClientToScreen(wnd, &bottomRight);
    platform::ScreenToClient(form.Handle(), &topLeft);
    platform::ScreenToClient(form.Handle(), &bottomRight);
    return {topLeft.x, topLeft.y, bottomRight.x, bottomRight.y};
}

TEST(OvStdControlsScene, TheReadOnlyFieldTheRedTextAndTheGrayedBox)
{
    Application->Initialize();
    FormDriver driver;
    TOwnedPtr<TForm> form = CreateOwned<TForm>(nullptr);
    form->SetName("frmScene");
    form->SetBorderStyle(bsNone);
    form->SetColor(clBtnFace);
    form->SetBounds(40, 30, 200, 90);

    auto* combo = Create<orvBasePkg::TOvComboBox>(form.get());
    combo->SetName("cbo");
    combo->SetParent(form.get());
    combo->SetBounds(10, 5, 150, 21);
    combo->_SetStyle(orvBasePkg::cbsDropDown);
    combo->_SetReadOnly(true);
    combo->SetText(u"");

    auto* text = Create<orvBasePkg::TOvStaticText>(form.get());
    text->SetName("lbl");
    text->SetParent(form.get());
    text->SetBounds(10, 35, 150, 21);
    text->_SetCaption(u"");
    text->SetColor(clRed);

    auto* check = Create<orvBasePkg::TOvCheckBox>(form.get());
    check->SetName("chk");
    check->SetParent(form.get());
    check->SetBounds(10, 62, 150, 21);
    check->_SetCaption(u"");
    check->_SetAllowGrayed(true);
    check->_SetState(orvBasePkg::TOvCheckBox::stGrayed);

    form->Show();
    // The focus (and so the caret) away from the combo box's field.
    driver.Focus("frmScene.chk");
    driver.RunUntilIdle();
    const Picture scene = Vcl::Testing::CaptureScene(driver, *form);
    ASSERT_EQ(scene.width, 200);
    ASSERT_EQ(scene.height, 90);

    struct Area
    {
        const char* what;
        TRect rect;
        std::uint32_t pixel;
    };
    const Area areas[] = {
        {"the combo box's field",
         InForm(static_cast<Knobwork::ComboBox*>(combo->NativeControl())->GetEditWindowHandle(), *form),
         0x00EDECE9},
        {"the static text", InForm(text->GetControlWindowHandle(), *form), 0x00FF0000},
    };
    for (const Area& a : areas) {
        SCOPED_TRACE(a.what);
        ASSERT_GT(a.rect.right, a.rect.left);
        ASSERT_GT(a.rect.bottom, a.rect.top);
        for (int y = a.rect.top; y < a.rect.bottom; ++y)
            for (int x = a.rect.left; x < a.rect.right; ++x)
                ASSERT_EQ(At(scene, x, y), a.pixel) << x << "," << y;
    }

    const Picture offscreen = Vcl::Testing::OffscreenPicture(form->Handle());
    EXPECT_EQ(offscreen.width, scene.width);
    EXPECT_EQ(offscreen.height, scene.height);
    EXPECT_TRUE(offscreen.pixels == scene.pixels);
}

} // namespace
