// The text editor on the fixture's X server over a borderless main form: its title,
// the memo above the button bar in the memo's colour below the text, and the capture
// equal to the offscreen picture.
#include "orvbasepkg_texteditor.h"
#include "ovvclx_scene_capture.h"

#include <platform/vcl/testing.h>
#include <platform/vcl/vcl_application.h>
#include <platform/vcl/vcl_graphicsobjects.h>
#include <platform/winuser.h>

#include <gtest/gtest.h>

#include <cstdint>

namespace {

using namespace Vcl;
using namespace Vcl::Testing;
using orvBasePkg::ExecuteDialog_EditText;
using orvBasePkg::TfrmTextEditor;
using W = Textura::StringT<char16_t>;

TEST(EditTextScene, TheCaptureShowsTheMemoAboveTheBarAndEqualsTheOffscreenPicture)
{
    TOwnedPtr<TForm> main = OvVclxScene::ShowSceneMainForm();
    FormDriver d;
    W text(u"Zeile 1\r\nZeile 2");
    d.AnswerNextModal("frmTextEditor", [&](FormDriver& driver) {
        auto& form = driver.Find<TfrmTextEditor>("frmTextEditor");
        form.Memo()->SetName("memo");
        EXPECT_EQ(driver.TextOf("frmTextEditor"), "Notiz");
        const TRect memo = driver.BoundsOf("frmTextEditor.memo");
        const TRect bar = driver.BoundsOf("frmTextEditor.Panel1");
        EXPECT_EQ(memo.left, 0);
        EXPECT_EQ(memo.top, 0);
        EXPECT_EQ(memo.right, form.ClientWidth());
        EXPECT_EQ(memo.bottom, bar.top);

        const Picture captured = OvVclxScene::CaptureEqualToOffscreen(driver, form);
        if (::testing::Test::HasFailure()) {
            driver.Escape();
            return;
        }

        // Below the two lines of text, inside the memo's frame, only the memo's
        // colour: the memo's client area in the window's picture.
        platform::RECT window{};
        platform::GetWindowRect(form.Handle(), &window);
        const TRect screen = driver.ScreenRectOf("frmTextEditor.memo");
        const std::uint32_t colour = std::uint32_t(ColorToRGB(form.Memo()->Color()));
        const std::uint32_t rgb = ((colour & 0xFF) << 16) | (colour & 0xFF00) | ((colour >> 16) & 0xFF);
        // Rows from `top` to `bottom` (screen coordinates) inside the frame, short of
        // the scroll bars' places: the pixels that are not the memo's colour.
        const auto notMemo = [&](int top, int bottom) {
            std::size_t count = 0;
            for (int y = top; y < bottom; ++y)
                for (int x = screen.left + 4; x < screen.right - 24; ++x)
                    count += captured.pixels[std::size_t(y - window.top) * std::size_t(captured.width) +
                                             std::size_t(x - window.left)] != rgb;
            return count;
        };
        // Two lines of "Courier New" at 13 pixels stay within 2 x 16 rows.
        const int textEnd = screen.top + 4 + 2 * 16;
        EXPECT_GT(notMemo(screen.top + 2, textEnd), 0u) << "the two lines' ink";
        EXPECT_EQ(notMemo(textEnd, screen.bottom - 24), 0u)
            << "pixels below the text that are not the memo's colour";
        driver.Escape();
    });
    EXPECT_FALSE(ExecuteDialog_EditText(text, W(u"Notiz")));
    EXPECT_FALSE(d.Exists("frmTextEditor"));
}

} // namespace
