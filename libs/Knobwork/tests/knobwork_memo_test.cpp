// The memo on the window stand-in's "Edit" class (offscreen): its scroll-bar rules,
// its text drawing into a white bitmap, and the re-creation that word wrap causes.
#include "knobwork_memo.h"

#include "knobwork_surface.h"
#include "winuser_test_util.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace platform;
using KnobworkTest::Surface;

namespace {

// Checks a multi-line memo both as a window and as something that draws without one. The window
// tests set wrapping, font and text, parent the memo to the fixture's popup, and compare its
// properties with the real style, text and selection. The drawing tests need no popup: they let
// the memo paint on a bitmap surface and compare pixels with reference drawings made by the same
// routine or a height measured by GDI.
constexpr const char16_t* kParentClass = u"KnobworkMemoParent";

class MemoTest : public testing::Test
{
protected:
    void SetUp() override
    {
        WinTest::TestClass(kParentClass);
        popup.hwnd = WinTest::Popup(kParentClass, 100, 100, 400, 300);
        WinTest::Pump();
    }
    void TearDown() override { WinTest::Pump(0); }
    WinTest::Owned popup;
};

struct Held
{
    // The holder creates the memo itself and gives that one reference back at the end of the
    // scope.
    Knobwork::Memo* p = new Knobwork::Memo;
    ~Held() { p->Release(); }
    Knobwork::Memo* operator->() const { return p; }
};

std::u16string Repeat(const std::u16string& s, int n)
{
    std::u16string out;
    for (int i = 0; i < n; ++i)
        out += s;
    return out;
}

TEST_F(MemoTest, Defaults)
{
    Held memo;
    const Paneler::Rect& b = memo->GetBounds();
    EXPECT_EQ(std::vector<LONG>({b.left, b.top, b.right, b.bottom}), std::vector<LONG>({0, 0, 145, 120}));
    EXPECT_EQ(memo->GetWindowStyle(), 0x40010044u);
    EXPECT_EQ(memo->GetWindowClassName(), u"Edit");
    EXPECT_TRUE(memo->GetWordWrap());
    EXPECT_FALSE(memo->GetInplaceEdit());
    EXPECT_EQ(memo->GetLineCount(), 0); // no window
    Knobwork::Memo* asked = nullptr;
    ASSERT_EQ(memo->QueryInterface(uuidT<Knobwork::Memo>::uuid(), reinterpret_cast<void**>(&asked)), S_OK);
    // The query hands out the very same object together with a reference of its own, which has to
    // be released separately from the holder's.
    EXPECT_EQ(asked, memo.p);
    asked->Release();
}

TEST_F(MemoTest, ScrollBarsKnowWrappingAndSingleLines)
{
    const std::u16string longLine = Repeat(u"word ", 100); // 500 characters
    struct Case
    {
        const char* name;
        bool wrap;
        std::u16string text;
        int points;
        DWORD expected; // WS_HSCROLL and WS_VSCROLL in the style
    };
    // A bar is expected only where scrolling helps. At 120 by 60 the wrapped line becomes many
    // rows and needs the vertical bar, while unwrapped it is one wide row and needs the horizontal
    // one. At 72 points even one row is too high, but with no second row to scroll to it gets no
    // bar; "i\r\ni" does.
    const Case cases[] = {
        {"wrapped long line", true, longLine, 8, WS_VSCROLL}, // many lines, none too wide
        {"unwrapped long line", false, longLine, 8, WS_HSCROLL},
        {"one line higher than the client", true, u"ii", 72, 0},
        {"several lines higher than the client", true, u"i\r\ni", 72, WS_VSCROLL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Held memo;
        memo->SetBounds(10, 10, 120, 60);
        memo->SetLogFont(Paneler::LogFont(u"Arial", c.points, false, false, false, false));
        // Wrapping, font and text are all set before the window is made, so the bars are decided
        // on the finished content.
        memo->_SetWordWrap(c.wrap);
        memo->SetText(c.text.c_str());
        memo->CreateWnd(popup);
        memo->ShowScrollBars(Knobwork::ssbAuto, Knobwork::ssbAuto);
        // The style the memo stores and the style of the real window must agree, as a later
        // re-creation could otherwise bring back different bars.
        EXPECT_EQ(memo->GetWindowStyle() & (WS_HSCROLL | WS_VSCROLL), c.expected);
        EXPECT_EQ(DWORD(GetWindowLongW(memo->GetHandle(), GWL_STYLE)) & (WS_HSCROLL | WS_VSCROLL),
                  c.expected);
    }
}

TEST_F(MemoTest, AnEmptyMemoMeasuresOneLineAndDrawsNothing)
{
    Held memo;
    memo->SetLogFont(Paneler::LogFont(u"Arial", 14, false, false, false, false));
    // The width goes in as the space available, and the height starts at 0 so that a result can
    // only come from the call.
    int width = 100;
    int height = 0;
    memo->GetTextExtent(u"", 0, width, height);

    // One line of "W" in the memo's font, measured by GDI itself.
    Surface surface(200, 100);
    RECT w{0, 0, 100, 0};
    {
        // The inner scope ends the font selection before the memo draws on the same canvas.
        Paneler::SelectGraphicalObject select(surface.Canvas(), *memo->GetFont());
        DrawTextExW(surface.Canvas().GetHandle(), u"W", 1, &w, DT_CALCRECT | DT_NOPREFIX, nullptr);
    }
    // Rules out that the comparison below passes merely because both heights are zero.
    EXPECT_GT(w.bottom, 0);
    EXPECT_EQ(height, w.bottom);

    Paneler::Rect rect(10, 10, 190, 90);
    memo->DrawTextA(surface.Canvas(), u"", 0, rect, false);
    // Null text with a length of 5: the pointer has to be checked before the length is believed.
    memo->DrawTextA(surface.Canvas(), nullptr, 5, rect, false);
    EXPECT_EQ(Surface::InkColumns(surface.Pixels(), 200), std::vector<int>());
}

TEST_F(MemoTest, InPlaceDrawingEndsAnOverlongWordInAnEllipsis)
{
    const std::u16string word = u"Donaudampfschifffahrt";
    const Paneler::LogFont font(u"Arial", 12, false, false, false, false);
    constexpr int kW = 300;
    constexpr int kH = 40;
    // The word unclipped, and the ellipsis alone, at the left edge.
    const auto draw = [&](bool inplace, const std::u16string& text, int right) {
        Held memo;
        memo->SetLogFont(font);
        memo->_SetInplaceEdit(inplace);
        Surface s(kW, kH);
        Paneler::Rect rect(0, 0, right, kH);
        memo->DrawTextA(s.Canvas(), text.c_str(), int(text.size()), rect, false);
        return s.Pixels();
    };
    const auto whole = draw(false, word, kW);
    const auto wholeInk = Surface::InkColumns(whole, kW);
    // An empty list would make back() undefined, so the test stops here if nothing was drawn.
    ASSERT_FALSE(wholeInk.empty());
    // The reference columns start near the left edge, so halving the last one gives a width the
    // word can't fit: last ink at 160 gives 80.
    const int narrow = wholeInk.back() / 2; // half the word fits
    const auto dots = draw(false, u"...", kW);
    const auto dotInk = Surface::InkColumns(dots, kW);
    ASSERT_FALSE(dotInk.empty());
    // A distance, not a count: dots inked from column 2 to 14 give 12 but cover 13 columns, hence
    // the inclusive loop further down.
    const int dotSpan = dotInk.back() - dotInk.front();

    // Not in place: the word's own pixels, cut off at the rectangle.
    const auto cut = draw(false, word, narrow);
    for (int y = 0; y < kH; ++y) {
        for (int x = 0; x < kW; ++x) {
            const std::size_t i = std::size_t(y * kW + x);
            // Left of the limit each pixel equals the full drawing, and from the limit on the
            // surface is still white, so clipping neither moves nor reshapes the letters.
            ASSERT_EQ(cut[i], x < narrow ? whole[i] : KnobworkTest::kWhite) << x << "," << y;
        }
    }

    // In place: the last inked columns are the ellipsis's, inside the rectangle.
    const auto ellipsis = draw(true, word, narrow);
    const auto ink = Surface::InkColumns(ellipsis, kW);
    ASSERT_FALSE(ink.empty());
    const int last = ink.back();
    EXPECT_LT(last, narrow);
    // Lines the two drawings up by their last inked column: with last at 78 and a span of 12,
    // columns 66 to 78 are compared with the dots' own 2 to 14.
    const int first = last - dotSpan;
    for (int y = 0; y < kH; ++y) {
        for (int k = 0; k <= dotSpan; ++k) {
            ASSERT_EQ(ellipsis[std::size_t(y * kW + first + k)],
                      dots[std::size_t(y * kW + dotInk.front() + k)])
                << k << "," << y;
        }
    }
    // ... and differ from the cut-off word there.
    bool differs = false;
    for (int y = 0; y < kH && !differs; ++y) {
        for (int x = first; x <= last && !differs; ++x)
            differs = ellipsis[std::size_t(y * kW + x)] != cut[std::size_t(y * kW + x)];
    }
    EXPECT_TRUE(differs);
}

TEST_F(MemoTest, SwitchingWordWrapRecreatesTheWindowWithTextAndSelection)
{
    Held memo;
    memo->SetBounds(10, 10, 200, 80);
    memo->SetText(u"eins zwei drei");
    memo->CreateWnd(popup);
    // Start 5 and length 4 select "zwei", a range that a fresh window wouldn't have by itself.
    memo->Select(5, 4);
    EXPECT_EQ(memo->GetLineCount(), 1);

    struct Step
    {
        bool wrap;
        DWORD autoHScroll;
    };
    // Wrapping is on by default, so the steps go off and then on, and each is a real change that
    // must produce a new handle. ES_AUTOHSCROLL is the reverse of wrapping: present when it is
    // off, absent when it is on.
    for (const Step& step : {Step{false, ES_AUTOHSCROLL}, Step{true, 0}}) {
        SCOPED_TRACE(step.wrap);
        const HWND before = memo->GetHandle();
        memo->_SetWordWrap(step.wrap);
        EXPECT_NE(memo->GetHandle(), before);
        EXPECT_EQ(DWORD(GetWindowLongW(memo->GetHandle(), GWL_STYLE)) & ES_AUTOHSCROLL, step.autoHScroll);
        char16_t text[64] = {};
        GetWindowTextW(memo->GetHandle(), text, 64);
        EXPECT_EQ(std::u16string(text), u"eins zwei drei");
        EXPECT_EQ(memo->GetSelStart(), 5);
        EXPECT_EQ(memo->GetSelLength(), 4);
    }
    // The same value again changes nothing.
    const HWND kept = memo->GetHandle();
    memo->_SetWordWrap(true);
    EXPECT_EQ(memo->GetHandle(), kept);
}

// A memo reports each text it is given once, by itself: its multi-line window sends
// no EN_CHANGE for the WM_SETTEXT that carries the text.
TEST_F(MemoTest, EachTextGivenIsOneChange)
{
    struct Counter
    {
        int changes = 0;
        void Change(Knobwork::Control*) { ++changes; }
    } counter;
    Held memo;
    memo->OnChange = Knobwork::Bind(&counter, &Counter::Change);
    memo->SetBounds(10, 10, 200, 80);
    memo->CreateWnd(popup);
    // Discards what creating the window logged, so that the notices counted below stem from the
    // four texts alone.
    WinTest::Rec().log.clear();
    for (const char16_t* text : {u"eins", u"zwei\r\ndrei", u"zwei\r\ndrei", u""})
        memo->SetText(text);
    // The third text repeats the second and is skipped, while the empty one at the end counts,
    // since it replaces "zwei\r\ndrei".
    EXPECT_EQ(counter.changes, 3); // the same text again is no change
    int notices = 0;
    for (const WinTest::Msg& m : WinTest::Rec().log) {
        // An edit notifies its parent through WM_COMMAND with the code in the high word, so the
        // popup's messages are the ones to search.
        if (m.hwnd == popup.hwnd && m.message == WM_COMMAND && HIWORD(m.wParam) == EN_CHANGE)
            ++notices;
    }
    EXPECT_EQ(notices, 0);
}

} // namespace
