// The progress form in error mode on the fixture's X server: the capture equals the
// offscreen picture, and the bar's filled part ends where the units say.
#include "ovprogressobject.h"

#include "../source/dialogs/ovvclx_formprogress.h"
#include "ovvclx_scene_capture.h"

#include <platform/vcl/testing.h>
#include <platform/vcl/vcl_application.h>
#include <platform/winuser.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

namespace {

using namespace Vcl;
using namespace Vcl::Testing;
using orvBasePkg::OvProgressObject;
using orvBasePkg::Private::TfrmProgress;
using W = Textura::StringT<char16_t>;

TEST(ProgressScene, TheErrorModeCaptureEqualsTheOffscreenPictureAndTheBarEndsWhereTheUnitsSay)
{
    TOwnedPtr<TForm> main = OvVclxScene::ShowSceneMainForm();
    FormDriver d;
    {
        OvProgressObject p(W(u"Export"), main.get());
        p.SetMessage(W(u"Zeile 42 von 100"));
        p.SetUnitsCount(100);
        p.SetProgressUnits(42);
        p.ShowError(W(u"Dok 4711"), W(), W(u"Feld fehlt"));
        auto& form = d.Find<TfrmProgress>("frmProgress");

        const Picture captured = OvVclxScene::CaptureEqualToOffscreen(d, form);
        ASSERT_FALSE(HasFailure());

        // The bar's middle row in the capture: its sunken edge, then whole blocks of
        // clHighlight up to 100 x done / count of the inner length.
        platform::RECT window{};
        platform::GetWindowRect(form.Handle(), &window);
        const TRect bar = d.ScreenRectOf("frmProgress.ProgressBar");
        const int width = bar.right - bar.left;
        const int height = bar.bottom - bar.top;
        const int inner = width - 2;
        const int filled = inner * static_cast<int>(100 * p.GetProgressUnits() / p.GetUnitsCount()) / 100;
        const int block = std::max(1, (height - 2) * 2 / 3);
        int lastEnd = 0;
        for (int at = 0; at + block <= filled; at += block + 2)
            lastEnd = at + block;
        const int y = bar.top - window.top + height / 2;
        const int x0 = bar.left - window.left;
        const std::uint32_t highlight =
            captured.pixels[std::size_t(y) * captured.width + std::size_t(x0 + 1)];
        int last = -1;
        for (int x = 1; x < width - 1; ++x)
            if (captured.pixels[std::size_t(y) * captured.width + std::size_t(x0 + x)] == highlight)
                last = x;
        EXPECT_EQ(lastEnd, last) << "the last filled column, counted from the bar's edge";
        EXPECT_NE(highlight, captured.pixels[std::size_t(y) * captured.width + std::size_t(x0 + width - 2)]);
    }
    // Left open in error mode: the user closes it.
    d.Click("frmProgress.btnClose");
    d.RunUntilIdle();
    EXPECT_FALSE(d.Exists("frmProgress"));
}

} // namespace
