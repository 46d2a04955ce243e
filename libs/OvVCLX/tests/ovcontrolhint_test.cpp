// The control hint over a shown form: where it shows (at the cursor, at the last
// place, at a point), the time-out on the loop, the text, colour and font setters,
// and what a form file keeps.
#include "ovcontrolhint.h"

#include "ovvclx_controlform.h"
#include "ovvclx_testcomponents.h"
#include "ovvclx_testhelpers.h"

#include <kelmar/testing/Raised.h>

#include <platform/gdi.h>

#include <chrono>

namespace OvVclxTest {
namespace {

using namespace Vcl;
using orvBasePkg::TOvControlHint;

// Each test starts with a hint that has a text but has not been shown, so the test itself decides
// how and where the first Show happens.
class OvControlHintTest : public ControlFormTest
{
protected:
    void SetUp() override
    {
        // The base set-up runs first because the hint is then made over its form_.
        ControlFormTest::SetUp();
        hint_ = Create<TOvControlHint>(form_.get());
        hint_->SetName("hint");
        hint_->SetText(u"Hinweis");
    }
    // The rectangle is in screen coordinates, which lets the tests compare it with cursor
    // positions directly. It goes through GetHintWindow(), so it may be called only while the hint
    // has a window; with an empty text that pointer is null.
    platform::RECT WindowRect()
    {
        platform::RECT r{};
        platform::GetWindowRect(hint_->GetHintWindow()->Handle(), &r);
        return r;
    }
    TOvControlHint* hint_ = nullptr;
};

TEST_F(OvControlHintTest, ItShowsAtTheCursorThenAtItsLastPlace)
{
    EXPECT_EQ(PalettePage(TOvControlHint::ClassInfo()), "orv Std");
    EXPECT_FALSE(hint_->_GetVisible());
    EXPECT_EQ(hint_->_GetWidth(), 0);
    EXPECT_EQ(hint_->_GetHeight(), 0);

    // With no place known yet, Show takes the cursor's: left stays 200, top goes 16 below it, 150
    // + 16 = 166.
    WinTest::MoveTo(platform::POINT{200, 150});
    hint_->Show();
    driver_->RunUntilIdle();
    ASSERT_TRUE(hint_->_GetVisible());
    // No parent means a top-level window, so the hint is not clipped to the form.
    EXPECT_EQ(platform::GetParent(hint_->GetHintWindow()->Handle()), nullptr);
    EXPECT_EQ(WindowRect().left, 200);
    EXPECT_EQ(WindowRect().top, 150 + 16);
    EXPECT_GT(hint_->_GetWidth(), 0);
    EXPECT_GT(hint_->_GetHeight(), 0);

    // The cursor has moved, but a plain Show keeps the last place (200, 166). Only
    // SetFirstShow(true) makes the next Show read the cursor again, giving 300 and 250 + 16 = 266.
    WinTest::MoveTo(platform::POINT{300, 250});
    hint_->Show();
    EXPECT_EQ(WindowRect().left, 200);
    EXPECT_EQ(WindowRect().top, 166);
    hint_->SetFirstShow(true);
    hint_->Show();
    EXPECT_EQ(WindowRect().left, 300);
    EXPECT_EQ(WindowRect().top, 266);

    // Another text replaces the shown one in place; the width follows it.
    const int width = hint_->_GetWidth();
    hint_->SetText(u"Ein viel längerer Hinweis");
    driver_->RunUntilIdle();
    EXPECT_EQ(WindowRect().left, 300);
    EXPECT_EQ(WindowRect().top, 266);
    EXPECT_GT(hint_->_GetWidth(), width);
    // The empty text hides it, and shows nothing at a point.
    hint_->SetText(u"");
    EXPECT_FALSE(hint_->_GetVisible());
    EXPECT_EQ(hint_->GetHintWindow(), nullptr);
    // A given point does not override the empty text: the hint stays hidden.
    hint_->Show(100, 50);
    EXPECT_FALSE(hint_->_GetVisible());
}

TEST_F(OvControlHintTest, TheTimeOutHidesItWhileTheLoopRuns)
{
    hint_->_SetTimeOut(300);
    // The clock is read before Show, so the time measured below includes the whole time-out and
    // cannot come out shorter than the timer's 300 ms.
    const auto shown = std::chrono::steady_clock::now();
    hint_->Show(100, 50);
    EXPECT_TRUE(hint_->_GetVisible());
    driver_->RunUntil([&] { return !hint_->_GetVisible(); }, 5000, "the hint's time-out");
    EXPECT_GE(std::chrono::steady_clock::now() - shown, std::chrono::milliseconds(300));
    EXPECT_FALSE(hint_->GetTimer()->Enabled());

    // Zero switches the time-out off: the hint is still there after 1500, five times the interval
    // that hid it above, and goes only on Hide.
    hint_->_SetTimeOut(0);
    hint_->Show(100, 50);
    driver_->RunFor(1500);
    EXPECT_TRUE(hint_->_GetVisible());
    hint_->Hide();
    EXPECT_FALSE(hint_->_GetVisible());

    // A negative time-out is stored as 0, which means that the hint stays.
    hint_->_SetTimeOut(-1);
    EXPECT_EQ(hint_->_GetTimeOut(), 0);
}

TEST_F(OvControlHintTest, ANewColourShowsItAgainAtItsPlace)
{
    hint_->Show(120, 60);
    driver_->RunUntilIdle();
    // The place was given to Show as a point, so it must come back at exactly 120, 60, without the
    // 16 that is added below a cursor.
    hint_->_SetColor(clYellow);
    driver_->RunUntilIdle();
    ASSERT_TRUE(hint_->_GetVisible());
    EXPECT_EQ(WindowRect().left, 120);
    EXPECT_EQ(WindowRect().top, 60);
    const platform::HWND wnd = hint_->GetHintWindow()->Handle();
    // Forces the pending paint now, so that the pixels read next already have the new colour.
    platform::UpdateWindow(wnd);
    const std::vector<std::uint32_t> pixels = WinTest::Composed(wnd);
    const platform::RECT r = WindowRect();
    // The pixels lie row by row, so column 3 of the third row from the bottom is at (h - 3) * w +
    // 3; for a window of 60 by 20 that is 17 * 60 + 3 = 1023.
    const int w = r.right - r.left;
    const int h = r.bottom - r.top;
    // Inside the frame, in the bottom margin.
    EXPECT_EQ(pixels.at(std::size_t(h - 3) * std::size_t(w) + 3), 0xFFFF00u);
}

TEST_F(OvControlHintTest, OnlyAFontOtherThanItsOwnIsStored)
{
    EXPECT_EQ(WrittenText(hint_).find("Font."), std::string::npos) << WrittenText(hint_);
    TFont other;
    // Starting from a copy of the hint's own font leaves the size as the one difference that
    // causes the font to be written.
    other.Assign(hint_->GetFont_());
    other.SetSize(10);
    hint_->_SetFont(&other);
    EXPECT_EQ(hint_->GetFont_()->Size(), 10);
    EXPECT_NE(WrittenText(hint_).find("Font.Height"), std::string::npos) << WrittenText(hint_);
    // A null font is refused by an assertion, and the raised text must name the failed condition.
    const std::string raised = KelmarTest::RaisedText([&] { hint_->_SetFont(nullptr); });
    EXPECT_EQ(KelmarTest::AssertedCondition(raised), "Value != NULL");
}

} // namespace
} // namespace OvVclxTest
