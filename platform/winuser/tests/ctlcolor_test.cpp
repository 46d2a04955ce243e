// The colour requests of the system's controls: which WM_CTLCOLOR... each class asks
// its parent in which state, with which arguments, and what the answered brush (or
// DefWindowProcW's) and the colours left in the device context paint.
#include "winuser_test_util.h"

#include <gtest/gtest.h>

#include <string>

using namespace WinTest;

namespace {

// Records the colour requests that controls send to the fixture's parent window and checks them
// together with the pixels the controls then paint. The hook set in SetUp runs in the middle of a
// control's painting: it appends a Request, sets the text colour if ink_ is given and returns
// brush_, or gives no answer of its own. A test chooses brush_ and ink_ first, makes its child
// control and calls UpdateWindow, which paints at once, so that the records and pixels can be read
// straight afterwards.
constexpr bool IsColourRequest(UINT message)
{
    return message == WM_CTLCOLOREDIT || message == WM_CTLCOLORLISTBOX || message == WM_CTLCOLORBTN ||
           message == WM_CTLCOLORSCROLLBAR || message == WM_CTLCOLORSTATIC;
}

struct Request
{
    UINT message;
    HWND control;
    RECT clip; // the device context's clip box when it was asked
};

class ColourTest : public ParentTest
{
protected:
    ColourTest() : ParentTest(u"ColourParent", 320, 220) {}
    void SetUp() override
    {
        ParentTest::SetUp();
        Rec().answer = [this](HWND hwnd, UINT message, WPARAM wParam,
                              LPARAM lParam) -> std::optional<LRESULT> {
            if (hwnd != top_.hwnd || !IsColourRequest(message))
                return std::nullopt;
            const HDC dc = reinterpret_cast<HDC>(wParam);
            Request r{message, reinterpret_cast<HWND>(lParam), {}};
            EXPECT_EQ(GetObjectType(dc), OBJ_DC);
            // Read during the request, because the device context belongs to the control's paint
            // and cannot be relied on once the message is answered.
            GetClipBox(dc, &r.clip);
            requests_.push_back(r);
            if (ink_ != CLR_INVALID)
                SetTextColor(dc, ink_);
            if (brush_)
                return reinterpret_cast<LRESULT>(brush_);
            return std::nullopt;
        };
    }
    void TearDown() override
    {
        // Until the base class has torn down, the hook may still hand out brush_, so the brush is
        // deleted last.
        ParentTest::TearDown();
        if (brush_)
            DeleteObject(brush_);
    }
    HWND Make(const char16_t* cls, DWORD style, const char16_t* text = u"", int w = 200, int h = 40)
    {
        return CreateWindowExW(0, cls, text, WS_CHILD | WS_VISIBLE | style, 10, 10, w, h, top_,
                               reinterpret_cast<HMENU>(std::intptr_t(5)), nullptr, nullptr);
    }
    // The client rectangle starts at (0, 0), so its right edge is the row length: in a control 200
    // wide, (5, 5) is element 5 * 200 + 5 = 1005. The point must lie inside the client area.
    static std::uint32_t At(HWND hwnd, int x, int y)
    {
        RECT r;
        GetClientRect(hwnd, &r);
        return Pixels(hwnd)[std::size_t(y * r.right + x)];
    }
    std::vector<Request> requests_;
    HBRUSH brush_ = nullptr;
    COLORREF ink_ = CLR_INVALID;
};

TEST_F(ColourTest, EachControlAsksItsParentBeforeItPaints)
{
    struct Case
    {
        const char* name;
        const char16_t* cls;
        DWORD style;
        UINT asked;
        int w, h;
        POINT background;        // a pixel of the control's own background
        std::uint32_t byDefault; // its colour under DefWindowProcW's answer
    };
    const std::uint32_t window = Px(GetSysColor(COLOR_WINDOW)), face = Px(GetSysColor(COLOR_BTNFACE));
    const Case cases[] = {
        {"enabled edit", u"Edit", 0, WM_CTLCOLOREDIT, 200, 24, {5, 5}, window},
        {"read-only edit", u"Edit", ES_READONLY, WM_CTLCOLORSTATIC, 200, 24, {5, 5}, face},
        {"disabled edit", u"Edit", WS_DISABLED, WM_CTLCOLORSTATIC, 200, 24, {5, 5}, face},
        {"list box", u"ListBox", LBS_NOINTEGRALHEIGHT, WM_CTLCOLORLISTBOX, 200, 60, {5, 5}, window},
        {"check box", u"Button", BS_AUTOCHECKBOX, WM_CTLCOLORSTATIC, 200, 24, {150, 5}, face},
        {"radio button", u"Button", BS_AUTORADIOBUTTON, WM_CTLCOLORSTATIC, 200, 24, {150, 5}, face},
        {"push button", u"Button", BS_PUSHBUTTON, WM_CTLCOLORBTN, 200, 24, {-1, -1}, 0},
        {"scroll bar",
         u"ScrollBar",
         SBS_HORZ,
         WM_CTLCOLORSCROLLBAR,
         200,
         17,
         {150, 8},
         Px(GetSysColor(COLOR_SCROLLBAR))},
        {"static", u"STATIC", SS_LEFT, WM_CTLCOLORSTATIC, 200, 24, {5, 5}, face},
    };
    // The first round runs with a null brush_, so the parent's default answer decides the colours.
    // The second makes one yellow brush that serves all its cases and is deleted in TearDown.
    for (const bool answered : {false, true}) {
        if (answered)
            brush_ = CreateSolidBrush(RGB(255, 255, 0));
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (answered ? ", yellow brush" : ", DefWindowProcW"));
            Owned control(Make(c.cls, c.style, u"", c.w, c.h));
            // Drops whatever was asked while the control was created, so that requests_[0] stems
            // from the paint below.
            requests_.clear();
            UpdateWindow(control);
            ASSERT_FALSE(requests_.empty());
            EXPECT_EQ(requests_[0].message, c.asked);
            EXPECT_EQ(requests_[0].control, control.hwnd);
            // The paint's device context: clipped to the client area it paints.
            const RECT& clip = requests_[0].clip;
            EXPECT_EQ((std::vector<LONG>{clip.left, clip.top, clip.right, clip.bottom}),
                      (std::vector<LONG>{0, 0, c.w, c.h}));
            // A negative x marks a case without a pixel check, here the push button, of which only
            // the request is compared.
            if (c.background.x >= 0) {
                EXPECT_EQ(At(control, c.background.x, c.background.y), answered ? 0xFFFF00u : c.byDefault);
            }
        }
    }
}

TEST_F(ColourTest, TheComboBoxHandsOnTheRequestsOfItsEditAndList)
{
    brush_ = CreateSolidBrush(RGB(255, 255, 0));
    Owned box(Make(u"COMBOBOX", CBS_SIMPLE, u"", 200, 120));
    COMBOBOXINFO info{};
    info.cbSize = sizeof info;
    ASSERT_TRUE(GetComboBoxInfo(box, &info));
    // Both parts are children of the combo box, while the hook takes only messages that reach
    // top_. A recorded request therefore shows that the box passed it on, with the part's own
    // handle still in lParam.
    const std::pair<HWND, UINT> parts[] = {{info.hwndItem, WM_CTLCOLOREDIT},
                                           {info.hwndList, WM_CTLCOLORLISTBOX}};
    for (const auto& [part, asked] : parts) {
        SCOPED_TRACE(asked);
        // Forces a paint even if the part has painted already; without it UpdateWindow might have
        // nothing to do and no request would come.
        InvalidateRect(part, nullptr, 1);
        requests_.clear();
        UpdateWindow(part);
        ASSERT_EQ(requests_.size(), 1u);
        EXPECT_EQ(requests_[0].message, asked);
        EXPECT_EQ(requests_[0].control, part);
        EXPECT_EQ(At(part, 2, 2), 0xFFFF00u);
    }
}

TEST_F(ColourTest, TextTakesTheParentsColourUnlessTheEditIsDisabled)
{
    ink_ = RGB(220, 0, 0);
    brush_ = CreateSolidBrush(RGB(255, 255, 255)); // DefWindowProcW would set its own colours
    // Counts the pixels of exactly the parent's red and of exactly the grey text colour; blended
    // edge pixels fall in neither count. A COLORREF holds red in its low byte, the pixels hold it
    // in the high one, so RGB(220, 0, 0) is looked up as 0xDC0000.
    const auto colours = [](HWND hwnd) {
        const auto px = Pixels(hwnd);
        return std::pair{std::count(px.begin(), px.end(), 0xDC0000u),
                         std::count(px.begin(), px.end(), Px(GetSysColor(COLOR_GRAYTEXT)))};
    };
    Owned edit(Make(u"Edit", 0, u"WWW", 200, 24));
    UpdateWindow(edit);
    EXPECT_GT(colours(edit).first, 20);
    // The disabled edit asks with another message, which the hook answers with the same red; the
    // zero count below shows that the grey wins over it.
    EnableWindow(edit, 0);
    UpdateWindow(edit);
    EXPECT_EQ(colours(edit).first, 0);
    EXPECT_GT(colours(edit).second, 20);
    // A check box's caption and a list's rows take the parent's colour too.
    Owned check(Make(u"Button", BS_AUTOCHECKBOX, u"WWW", 200, 24));
    Owned list(Make(u"ListBox", 0, u"", 200, 60));
    // The row is added before UpdateWindow, so that the list's paint contains it.
    SendMessageW(list, LB_ADDSTRING, 0, LPARAM(u"WWW"));
    UpdateWindow(check);
    UpdateWindow(list);
    EXPECT_GT(colours(check).first, 20);
    EXPECT_GT(colours(list).first, 20);
}

} // namespace
