// The hint window over a shown form: its width follows the widest caption line plus
// its margins (CRs, tabs and ampersands as the measuring takes them), its window
// styles, and the mouse passing through it to a button below.
#include "ovhintwindow.h"

#include "ovvclx_controlform.h"

#include <platform/gdi.h>
#include <platform/vcl/stdctrls.h>

#include <algorithm>

namespace OvVclxTest {
namespace {

using namespace Vcl;
using orvBasePkg::TOvHintWindow;

class OvHintWindowTest : public ControlFormTest
{
protected:
    void SetUp() override
    {
        ControlFormTest::SetUp();
        hint_ = Create<TOvHintWindow>(form_.get());
        hint_->SetName("hnt");
        // A window of its own, owned by the form.
        hint_->SetParentWindow(form_->Handle());
        hint_->SetBounds(form_->Left() + 40, form_->Top() + 40, 50, 20);
    }
    // The line's width in the hint's font, measured as the hint measures it.
    int LineWidth(const std::u16string& line)
    {
        const platform::HDC dc = platform::GetDC(nullptr);
        const platform::HGDIOBJ previous =
            platform::SelectObject(dc, hint_->NativeControl()->GetFont()->GetHandle());
        platform::RECT r{0, 0, 0, 0};
        platform::DrawTextExW(dc, line.data(), int(line.size()), &r,
                              platform::DT_SINGLELINE | platform::DT_EXPANDTABS | platform::DT_CALCRECT |
                                  platform::DT_NOPREFIX,
                              nullptr);
        platform::SelectObject(dc, previous);
        platform::ReleaseDC(nullptr, dc);
        return r.right - r.left;
    }
    TOvHintWindow* hint_ = nullptr;
};

TEST_F(OvHintWindowTest, TheWidthIsTheWidestLinePlusTheMargins)
{
    struct Case
    {
        const char16_t* caption;
        const char16_t* widest;   // the line that decides
        const char16_t* narrower; // a text the decisive line must be wider than (null: none)
    };
    const Case cases[] = {
        {u"kurz\r\nein längerer Text", u"ein längerer Text", u"kurz"},
        {u"", u"", nullptr},
        {u"a\tb", u"a\tb", u"ab"},
        {u"A&B", u"A&B", u"AB"},
    };
    hint_->Show();
    // The static text is never narrower than one average character inside its margins.
    const int least = hint_->NativeControl()->GetFontWidth() + 6;
    for (const Case& c : cases) {
        hint_->SetCaption(c.caption);
        driver_->RunUntilIdle();
        const std::string what(c.caption, c.caption + std::char_traits<char16_t>::length(c.caption));
        EXPECT_EQ(hint_->ClientWidth(), std::max(LineWidth(c.widest) + 6, least)) << what;
        EXPECT_EQ(hint_->NativeControl()->GetWidth(), hint_->ClientWidth()) << what;
        // The one-pixel frame is the window's, around the text area.
        EXPECT_EQ(hint_->Width(), hint_->ClientWidth() + 2) << what;
        if (c.narrower) {
            EXPECT_GT(LineWidth(c.widest), LineWidth(c.narrower)) << what;
        }
    }
}

TEST_F(OvHintWindowTest, APopUpToolWindowThroughWhichTheMouseReachesTheButtonBelow)
{
    EXPECT_EQ(hint_->Color(), clInfoBk);
    EXPECT_TRUE(hint_->_GetAutoSize());
    EXPECT_EQ(hint_->_GetLeftMargin(), 2);
    EXPECT_EQ(hint_->_GetTopMargin(), 2);
    EXPECT_EQ(hint_->_GetRightMargin(), 4);
    EXPECT_EQ(hint_->_GetBottomMargin(), 4);
    auto* button = Create<TButton>(form_.get());
    button->SetName("btn");
    button->SetParent(form_.get());
    button->SetBounds(30, 30, 120, 60);
    button->OnClick = {&events_, &Recorder::Click};
    hint_->SetCaption(u"Hinweis");
    hint_->Show();
    driver_->RunUntilIdle();
    const platform::HWND wnd = hint_->Handle();
    EXPECT_EQ(DWORD(platform::GetWindowLongW(wnd, platform::GWL_STYLE)) &
                  (platform::WS_POPUP | platform::WS_BORDER | platform::WS_CHILD),
              platform::WS_POPUP | platform::WS_BORDER);
    EXPECT_EQ(DWORD(platform::GetWindowLongW(wnd, platform::GWL_EXSTYLE)),
              platform::WS_EX_TOOLWINDOW | platform::WS_EX_TOPMOST);
    platform::RECT r;
    platform::GetWindowRect(wnd, &r);
    WinTest::Click(platform::POINT{r.left + 5, r.top + 5});
    driver_->RunUntilIdle();
    EXPECT_EQ(events_.log, std::vector<std::string>{"Click"});
}

} // namespace
} // namespace OvVclxTest
