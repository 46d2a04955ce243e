// The static text on an owner-drawn "STATIC" window of the stand-in (offscreen),
// inside a recording parent that hands WM_DRAWITEM to Draw as the control's owner
// does; its pixels read back through GetDIBits. The flicker test counts the fills and
// blits of one paint on its device context by standing in for GDI's FillRect and
// BitBlt in this program (the library's calls reach them first and are passed on).
#include "knobwork_statictext.h"

#include "winuser_test_util.h"

#include <Paneler_Bitmap.h>
#include <Paneler_GraphicalObject.h>

#include <kelmar/testing/Raised.h>

#include <platform/gdi.h>

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

using namespace platform;
using Knobwork::StaticText;

// --- the counting device context ---

namespace {

// The target rectangle as BitBlt was given it: a corner and an extent, where the RECTs in g_fills
// hold right and bottom edges.
struct Blit
{
    int x, y, width, height;
};
// The device context whose calls are counted, and what they did.
HDC g_countedDc = nullptr;
// Both lists grow only while g_countedDc names a context, and are emptied just before a counted
// paint.
std::vector<RECT> g_fills;
std::vector<Blit> g_blits;

// Looks the mangled name up in the modules that come after this program in the search order, so
// the wrapper reaches the real function and not itself. Nothing checks F against the symbol: the
// name and the signature must be changed together.
template <class F>
F Next(const char* name)
{
    void* found = dlsym(RTLD_NEXT, name);
    // Without the real function no drawing could be passed on, so the program ends here instead of
    // calling through null.
    if (found == nullptr)
        std::abort();
    F f;
    // dlsym answers an object pointer; copying its bytes gives the function pointer without a cast
    // between the two kinds.
    std::memcpy(&f, &found, sizeof(f));
    return f;
}

} // namespace

namespace platform {

// Must keep the namespace and parameter types of GDI's own function: the mangled name is what
// makes calls from the library bind to this definition.
int FillRect(HDC hdc, const RECT* r, HBRUSH brush)
{
    using Fn = int (*)(HDC, const RECT*, HBRUSH);
    static const Fn next = Next<Fn>("_ZN8platform8FillRectEPNS_5HDC__EPKNS_4RECTEPNS_8HBRUSH__E");
    // g_countedDc is null outside a counted paint, so a null hdc would otherwise match it. The
    // rectangle is copied, since the caller's may be gone when the test looks.
    if (hdc != nullptr && hdc == g_countedDc && r != nullptr)
        g_fills.push_back(*r);
    return next(hdc, r, brush);
}

BOOL BitBlt(HDC dst, int x, int y, int width, int height, HDC src, int xSrc, int ySrc, DWORD rop)
{
    using Fn = BOOL (*)(HDC, int, int, int, int, HDC, int, int, DWORD);
    static const Fn next = Next<Fn>("_ZN8platform6BitBltEPNS_5HDC__EiiiiS1_iij");
    // Only the target context counts. A blit from the counted context to another one is passed on
    // unrecorded.
    if (dst != nullptr && dst == g_countedDc)
        g_blits.push_back(Blit{x, y, width, height});
    return next(dst, x, y, width, height, src, xSrc, ySrc, rop);
}

} // namespace platform

namespace {

constexpr const char16_t* kOwnerClass = u"KnobworkStaticTextOwner";
constexpr COLORREF kBack = RGB(240, 240, 200);
constexpr COLORREF kInk = RGB(10, 20, 160);

// What the control's events are answered with. A test sets the fields before the control asks. The
// events are bound to this object's address, so it must live as long as they can fire; as a member
// of the fixture it outlasts TearDown.
struct Owner
{
    Knobwork::StringW defaultCaption;
    bool hasDefault = false;
    bool autoSize = false;
    StaticText::OrientationEnum orientation = StaticText::orVertical;
    // Counts how often the event fired, by which a test sees whether the size rules were applied.
    int canResize = 0;
    int clampWidth = 0; // the widest the owner allows; 0: any
    void DefaultCaption(Knobwork::Control*, Knobwork::StringW& caption) { caption = defaultCaption; }
    void Orientation(Knobwork::Control*, StaticText::OrientationEnum& o) { o = orientation; }
    void AutoSize(Knobwork::Control*, bool& value) { value = autoSize; }
    void CanResize(Knobwork::Control*, int& width, int&, bool&)
    {
        ++canResize;
        // Narrows only: with clampWidth 60 a width of 200 becomes 60, while 40 stays 40. The
        // height is left alone.
        if (clampWidth > 0)
            width = std::min(width, clampWidth);
    }
};

// The bounding box of the pixels that are not the background, or an empty box.
struct Box
{
    // Right and bottom lie one past the last ink pixel, so right - left is the width.
    int left = 0, top = 0, right = 0, bottom = 0;
    bool Empty() const { return right <= left; }
};
// Expects the rows one after another from the top, each exactly `width` pixels long. Any pixel
// that differs from kBack counts as ink, a blended letter edge included.
Box InkBox(const std::vector<std::uint32_t>& pixels, int width, int height)
{
    // Starts inside out, so the first ink pixel sets all four edges: in 200 x 50, a lone pixel at
    // (7, 3) turns {200, 50, 0, 0} into {7, 3, 8, 4}.
    Box box{width, height, 0, 0};
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            if (pixels[std::size_t(y * width + x)] != WinTest::Px(kBack)) {
                box.left = std::min(box.left, x);
                box.top = std::min(box.top, y);
                box.right = std::max(box.right, x + 1);
                box.bottom = std::max(box.bottom, y + 1);
            }
        }
    }
    // Without ink the box is still inside out; it is answered as zeros instead of those starting
    // values.
    if (box.right <= box.left)
        return Box{};
    return box;
}

// Each test gets a fresh parent and a control that has no window yet. Tests that need one call
// Create; the others work on the object alone.
class StaticTextTest : public testing::Test
{
protected:
    void SetUp() override
    {
        WinTest::TestClass(kOwnerClass);
        WinTest::Rec().Clear();
        parent.hwnd = WinTest::Popup(kOwnerClass, 100, 100, 400, 300);
        WinTest::Pump();
        text = new StaticText;
        text->_SetColor(Paneler::Color(kBack));
        text->_SetTextColor(Paneler::Color(kInk));
        // These two events are bound for every test and follow the fields of `owner`. The default
        // caption and CanResize events are bound by the tests that use them.
        text->OnGetAutoSize = Knobwork::Bind(&owner, &Owner::AutoSize);
        text->OnGetAutoSizeOrientation = Knobwork::Bind(&owner, &Owner::Orientation);
        // The owner's part: the parent's WM_DRAWITEM for the control goes to Draw.
        WinTest::Rec().answer = [this](HWND hwnd, UINT message, WPARAM,
                                       LPARAM lParam) -> std::optional<LRESULT> {
            // Other messages, and items of other controls, are declined with an empty optional.
            if (hwnd != parent.hwnd || message != WM_DRAWITEM)
                return std::nullopt;
            const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
            if (item->hwndItem != text->GetHandle())
                return std::nullopt;
            // Counted before Draw, so a paint that reaches the parent shows here even when it
            // leaves no ink.
            ++drawItems;
            text->Draw(item);
            return 1;
        };
    }
    void TearDown() override
    {
        // The answer captures the fixture and reads `text`, so it must go before the control is
        // released: a late WM_DRAWITEM would otherwise reach a control that is gone.
        WinTest::Rec().answer = nullptr;
        text->Release();
        WinTest::Pump(0);
        WinTest::Rec().Clear();
        // A global outlives the test, so counting is switched off here for the next one.
        g_countedDc = nullptr;
    }
    void Create(int width, int height)
    {
        // The bounds are set first, so the window is created at its final size. The size rules
        // apply to them: the control may end up with another size than asked for.
        text->SetBounds(10, 10, width, height);
        text->CreateWnd(parent);
    }
    void BindDefault() { text->OnGetDefaultCaption = Knobwork::Bind(&owner, &Owner::DefaultCaption); }
    // The control painted anew through its window, and its pixels.
    std::vector<std::uint32_t> Painted()
    {
        InvalidateRect(text->GetHandle(), nullptr, 1);
        // UpdateWindow sends WM_PAINT before it returns, so the pixels read next are those of this
        // paint and no message loop has to run.
        UpdateWindow(text->GetHandle());
        return WinTest::Pixels(text->GetHandle());
    }
    Box PaintedInk()
    {
        const auto pixels = Painted();
        // The client size gives the row length of the pixels; the control's outer size would be
        // wrong with a border.
        return InkBox(pixels, text->GetClientWidth(), text->GetClientHeight());
    }
    // The caption's one-line size in the control's font.
    SIZE Extent(const char16_t* s) const
    {
        // A memory context of the screen is enough for measuring, so this works before the control
        // has a window.
        const HDC dc = CreateCompatibleDC(nullptr);
        const HGDIOBJ old = SelectObject(dc, text->GetFont()->GetHandle());
        SIZE size{};
        GetTextExtentPoint32W(dc, s, int(std::char_traits<char16_t>::length(s)), &size);
        // The control's font goes out of the context before the context is deleted; the font stays
        // the control's.
        SelectObject(dc, old);
        DeleteDC(dc);
        return size;
    }

    WinTest::Owned parent;
    // Holds the reference from `new`, which TearDown gives back with Release.
    StaticText* text = nullptr;
    Owner owner;
    int drawItems = 0;
};

TEST_F(StaticTextTest, ConstructionAndIdentity)
{
    EXPECT_EQ(text->GetWindowStyle(), 0x4000000Du);
    // The size a new control has before anyone sets bounds.
    EXPECT_EQ(text->GetWidth(), 145);
    EXPECT_EQ(text->GetHeight(), 120);
    EXPECT_EQ(text->GetHorzAlignment(), StaticText::haLeft);
    EXPECT_EQ(text->GetVertAlignment(), StaticText::vaCenter);
    EXPECT_FALSE(text->GetWordWrap());
    EXPECT_FALSE(text->CanFocus());
    const GUID id = {0x38B54E44, 0xED6E, 0x49A7, {0xA2, 0x07, 0xA7, 0xDD, 0xB9, 0x99, 0x25, 0xA1}};
    EXPECT_EQ(std::memcmp(&uuidT<StaticText>::uuid(), &id, sizeof(GUID)), 0);
    void* found = nullptr;
    EXPECT_EQ(text->QueryInterface(id, &found), S_OK);
    EXPECT_EQ(found, static_cast<void*>(text));
    // Gives back the reference that the successful QueryInterface added; TearDown releases the
    // first one.
    text->Release();
    Create(100, 40);
    // Asked once the window exists, so the refusal comes from the control and not from a missing
    // window.
    EXPECT_FALSE(text->SetFocus());
    EXPECT_NE(GetFocus(), text->GetHandle());
}

// What an empty, default or blank caption paints.
TEST_F(StaticTextTest, CaptionOrDefaultCaptionOrOnlyTheBackground)
{
    struct Case
    {
        const char* name;
        const char16_t* caption;
        const char16_t* defaultCaption; // null: no owner event
        bool ink;
    };
    const Case cases[] = {
        {"empty, no default", u"", nullptr, false}, {"empty, empty default", u"", u"", false},
        {"empty, default", u"", u"Default", true},  {"caption over default", u"Own", u"Default", true},
        {"blanks", u"   ", nullptr, false},
    };
    Create(200, 50);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The binding outlasts a round of the loop. It is removed first so that a case with a null
        // default runs without the event.
        text->OnGetDefaultCaption.Clear();
        if (c.defaultCaption) {
            owner.defaultCaption = c.defaultCaption;
            BindDefault();
        }
        text->SetCaption(c.caption);
        // Reset after SetCaption, so that a repaint caused by the new caption is not counted with
        // the one below.
        drawItems = 0;
        EXPECT_EQ(PaintedInk().Empty(), !c.ink);
        // A caption that leaves no ink still takes one WM_DRAWITEM, since the background has to be
        // painted.
        EXPECT_EQ(drawItems, 1);
    }
    // The default caption paints as a caption of its own does.
    owner.defaultCaption = u"Same";
    BindDefault();
    text->SetCaption(u"");
    // Whole images are compared, so font, colour and position must all agree, not just the
    // presence of ink.
    const auto byDefault = Painted();
    text->OnGetDefaultCaption.Clear();
    text->SetCaption(u"Same");
    EXPECT_EQ(Painted(), byDefault);
}

// Follows a default caption that changes under the control. GetCaption asks the event each time
// the window's own text is empty, so a stored copy would show as an outdated name.
TEST_F(StaticTextTest, TheDefaultCaptionIsNeverStored)
{
    owner.defaultCaption = u"Name1";
    BindDefault();
    Create(200, 50);
    EXPECT_EQ(text->GetCaption(), u"Name1");
    EXPECT_EQ(text->GetTextLength(), 5);
    text->SetCaption(u"Name1");
    // Reads the window directly, past the control. Setting a caption equal to the current default
    // leaves the window text empty, and that is why the rename below shows through.
    EXPECT_EQ(GetWindowTextLengthW(text->GetHandle()), 0);
    owner.defaultCaption = u"Renamed";
    EXPECT_EQ(text->GetCaption(), u"Renamed");
    EXPECT_EQ(text->GetTextLength(), 7);
    text->SetCaption(u"Own");
    // Once the control has a caption of its own, a changed default no longer matters.
    owner.defaultCaption = u"Again";
    EXPECT_EQ(text->GetCaption(), u"Own");
    EXPECT_EQ(GetWindowTextLengthW(text->GetHandle()), 3);
}

TEST_F(StaticTextTest, Margins)
{
    struct Case
    {
        const char* name;
        std::function<void(StaticText&, int)> set;
        // Setter and getter travel as a pair, so one loop puts the four margins through the same
        // steps.
        std::function<int(const StaticText&)> get;
    };
    const Case cases[] = {
        {"left", [](StaticText& t, int m) { t.SetLeftMargin(m); },
         [](const StaticText& t) { return t.GetLeftMargin(); }},
        {"top", [](StaticText& t, int m) { t.SetTopMargin(m); },
         [](const StaticText& t) { return t.GetTopMargin(); }},
        {"right", [](StaticText& t, int m) { t.SetRightMargin(m); },
         [](const StaticText& t) { return t.GetRightMargin(); }},
        {"bottom", [](StaticText& t, int m) { t.SetBottomMargin(m); },
         [](const StaticText& t) { return t.GetBottomMargin(); }},
    };
    // The event fires when the size rules are applied, so its count tells how often a margin
    // change did so.
    text->OnCanResize = Knobwork::Bind(&owner, &Owner::CanResize);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.set(*text, 7);
        EXPECT_EQ(c.get(*text), 7);
        owner.canResize = 0;
        c.set(*text, 7); // no change: the size rules are not applied again
        EXPECT_EQ(owner.canResize, 0);
        // A negative margin is stored as 0. Going from 7 to 0 is a change, so the rules are
        // applied once.
        c.set(*text, -3);
        EXPECT_EQ(c.get(*text), 0);
        EXPECT_EQ(owner.canResize, 1);
    }
    owner.canResize = 0;
    // The loop left all margins at 0, so this changes four of them and still applies the size
    // rules once, not four times.
    text->SetAllMargins(4);
    EXPECT_EQ(owner.canResize, 1);
    text->SetAllMargins(4);
    EXPECT_EQ(owner.canResize, 1);
    text->SetAllMargins(-3);
    EXPECT_EQ(text->GetLeftMargin() + text->GetTopMargin() + text->GetRightMargin() + text->GetBottomMargin(),
              0);
    // Two in all: one for 0 to 4 and one for 4 to 0. The repeated 4 added none.
    EXPECT_EQ(owner.canResize, 2);

    // Margins larger than the control leave an area of no extent at the left and top margins.
    text->SetLeftMargin(30);
    text->SetRightMargin(30);
    text->SetTopMargin(25);
    text->SetBottomMargin(25);
    // Right would be 20 - 30 = -10 and bottom 20 - 25 = -5. Both are held at the left and top
    // edges, 30 and 25, so the area never turns inside out.
    const Paneler::Rect area = text->GetCaptionArea(Paneler::Rect(0, 0, 20, 20));
    EXPECT_EQ((std::vector<LONG>{area.left, area.top, area.right, area.bottom}),
              (std::vector<LONG>{30, 25, 30, 25}));
}

TEST_F(StaticTextTest, SizeRules)
{
    // A border takes one edge on each of two opposite sides, hence twice the metric.
    const int edgeX = 2 * GetSystemMetrics(SM_CXEDGE);
    const int edgeY = 2 * GetSystemMetrics(SM_CYEDGE);
    // The least room the control keeps for its caption when it does not size itself: one font
    // width by one font height.
    const SIZE w{text->GetFontWidth(), text->GetFontHeight()};
    const SIZE line = Extent(u"Hello there world");
    const SIZE word = Extent(u"WWW");
    struct Case
    {
        const char* name;
        bool autoSize;
        StaticText::OrientationEnum orientation;
        bool border;
        bool wrap;
        const char16_t* caption;
        int width, height;
        // Horizontal sizing replaces the width and keeps the height of 90; vertical sizing does
        // the reverse. In the wrapped case the 4 spare pixels cannot hold a second word, so three
        // words make three lines. Without auto size, 1 x 1 grows to the least size and 150 x 60
        // stays.
        int wantWidth, wantHeight;
    };
    // Margins 3 (left), 4 (top), 5 (right), 6 (bottom).
    const Case cases[] = {
        {"horizontal", true, StaticText::orHorizontal, false, false, u"Hello there world", 10, 90,
         int(line.cx) + 8, 90},
        {"horizontal, border", true, StaticText::orHorizontal, true, false, u"Hello there world", 10, 90,
         int(line.cx) + 8 + edgeX, 90},
        {"vertical, wrapped", true, StaticText::orVertical, false, true, u"WWW WWW WWW", int(word.cx) + 8 + 4,
         200, int(word.cx) + 8 + 4, 3 * int(word.cy) + 10},
        {"vertical, one line", true, StaticText::orVertical, false, false, u"WWW WWW WWW", int(word.cx) + 12,
         200, int(word.cx) + 12, int(word.cy) + 10},
        {"no auto size, small", false, StaticText::orVertical, false, false, u"Hello", 1, 1, int(w.cx) + 8,
         int(w.cy) + 10},
        {"no auto size, small, border", false, StaticText::orVertical, true, false, u"Hello", 1, 1,
         int(w.cx) + 8 + edgeX, int(w.cy) + 10 + edgeY},
        {"no auto size, large", false, StaticText::orVertical, false, false, u"Hello", 150, 60, 150, 60},
    };
    // Four different values, so that exchanged margins would show. They add 3 + 5 = 8 to the width
    // and 4 + 6 = 10 to the height.
    text->SetLeftMargin(3);
    text->SetTopMargin(4);
    text->SetRightMargin(5);
    text->SetBottomMargin(6);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        owner.autoSize = c.autoSize;
        owner.orientation = c.orientation;
        text->SetShowBorder(c.border);
        text->SetWordWrap(c.wrap);
        text->SetCaption(c.caption);
        // Comes last, because the setters above may resize the control themselves. Setting the
        // bounds starts each case from its own requested size.
        text->SetBounds(0, 0, c.width, c.height);
        EXPECT_EQ(text->GetWidth(), c.wantWidth);
        EXPECT_EQ(text->GetHeight(), c.wantHeight);
    }
}

TEST_F(StaticTextTest, TheCaptionStandsWhereTheAlignmentsPutIt)
{
    const SIZE size = Extent(u"WW");
    struct Case
    {
        const char* name;
        StaticText::HorzAlignmentEnum h;
        StaticText::VertAlignmentEnum v;
        int left, top; // the caption's extent's corner in the 200 x 50 control with margins 5
    };
    const int cx = int(size.cx), cy = int(size.cy);
    // Without a border the client area is the whole 200 x 50, which the expected positions are
    // worked out from.
    text->SetShowBorder(false);
    text->SetAllMargins(5);
    text->SetCaption(u"WW");
    Create(200, 50);
    ASSERT_EQ(text->GetClientWidth(), 200);
    // With margins of 5 the area runs from 5 to 195 and from 5 to 45. For an extent 30 wide, left
    // gives x = 5, center (200 - 30) / 2 = 85 and right 195 - 30 = 165.
    const Case cases[] = {
        {"left top", StaticText::haLeft, StaticText::vaTop, 5, 5},
        {"center center", StaticText::haCenter, StaticText::vaCenter, (200 - cx) / 2, (50 - cy) / 2},
        {"right bottom", StaticText::haRight, StaticText::vaBottom, 195 - cx, 45 - cy},
        {"left bottom", StaticText::haLeft, StaticText::vaBottom, 5, 45 - cy},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        text->SetHorzAlignment(c.h);
        text->SetVertAlignment(c.v);
        const Box ink = PaintedInk();
        ASSERT_FALSE(ink.Empty());
        // Inside the caption's extent, and near enough to its edges to tell the places apart.
        EXPECT_GE(ink.left, c.left);
        EXPECT_GE(ink.top, c.top);
        EXPECT_LE(ink.right, c.left + cx);
        EXPECT_LE(ink.bottom, c.top + cy);
        // Letters may leave a little blank at the sides of their extent, hence the 3 pixels. Only
        // the horizontal edges are held this close; the blank above and below a letter is larger.
        EXPECT_LE(ink.left - c.left, 3);
        EXPECT_LE(c.left + cx - ink.right, 3);
    }

    // A caption wider than the area: automatic size on one line that the owner keeps
    // at 60 pixels. Right-aligned, the caption ends at the area's right edge and
    // reaches beyond its left edge.
    owner.autoSize = true;
    owner.orientation = StaticText::orHorizontal;
    owner.clampWidth = 60;
    text->OnCanResize = Knobwork::Bind(&owner, &Owner::CanResize);
    text->SetCaption(u"WWWWWWWWWW");
    text->SetHorzAlignment(StaticText::haRight);
    // Asks for 200, but automatic sizing puts the caption's width in its place and the owner's
    // event then cuts that to 60.
    text->SetBounds(10, 10, 200, 50);
    ASSERT_EQ(text->GetClientWidth(), 60);
    const Box wide = PaintedInk();
    ASSERT_FALSE(wide.Empty());
    // The caption starts left of the control, so its ink fills the first column, over the left
    // margin too.
    EXPECT_EQ(wide.left, 0);
    // The area's right edge is 60 - 5 = 55; the lower bound of 52 allows the last letter its side
    // blank.
    EXPECT_LE(wide.right, 55);
    EXPECT_GE(wide.right, 52);
    owner.autoSize = false;
}

TEST_F(StaticTextTest, AWordWiderThanTheAreaEndsInAnEllipsis)
{
    for (bool wrap : {false, true}) {
        SCOPED_TRACE(wrap ? "word wrap" : "no word wrap");
        text->SetWordWrap(wrap);
        text->SetCaption(u"WWWWWWWWWWWWWWWWWWWW");
        text->SetHorzAlignment(StaticText::haLeft);
        // The window is made in the first round; the second changes the wrapping of the same
        // window.
        if (!text->HandleAllocated())
            Create(80, 40);
        const int width = text->GetClientWidth();
        const int height = text->GetClientHeight();
        const auto pixels = Painted();
        const Box ink = InkBox(pixels, width, height);
        ASSERT_FALSE(ink.Empty());
        EXPECT_LE(ink.right, width);
        // The last columns with ink hold dots: a few rows at the bottom of the line,
        // not a letter's full height.
        int rows = 0;
        // Box edges are exclusive, so the last ink column is ink.right - 1. The sum counts its
        // rows that are not background.
        for (int y = 0; y < height; ++y)
            rows += pixels[std::size_t(y * width + ink.right - 1)] != WinTest::Px(kBack) ? 1 : 0;
        EXPECT_GT(rows, 0);
        EXPECT_LE(rows, 3);
        // The ink as a whole is taller than the dots, so letters do stand before them and the few
        // rows above are not just a flat line.
        EXPECT_GT(ink.bottom - ink.top, 3);
    }
}

// Each case breaks one precondition and expects the raised text to name it. The cases build on
// each other and must run in this order: each one repairs what the one before broke, so that the
// next check is reached.
TEST_F(StaticTextTest, StopsBeforeDrawing)
{
    text->SetCaption(u"Caption");
    Create(200, 50);
    const auto before = Painted();
    struct Case
    {
        // Serves as the trace name and as the exact condition text expected in the raised message.
        const char* condition;
        std::function<void()> run;
    };
    DRAWITEMSTRUCT item{};
    item.CtlType = ODT_BUTTON;
    item.hwndItem = text->GetHandle();
    // The control's own window context: anything drawn in spite of the failed check would land in
    // the pixels compared below.
    const HDC dc = GetDC(text->GetHandle());
    item.hDC = dc;
    item.rcItem = RECT{0, 0, 200, 50};
    const Case cases[] = {
        {"pDrawItemStruct->CtlType == ODT_STATIC", [&] { text->Draw(&item); }},
        {"m_HorzAlignment == haRight",
         [&] {
             text->SetHorzAlignment(StaticText::HorzAlignmentEnum(5));
             item.CtlType = ODT_STATIC;
             text->Draw(&item);
         }},
        {"m_VertAlignment == vaBottom",
         [&] {
             text->SetHorzAlignment(StaticText::haLeft);
             text->SetVertAlignment(StaticText::VertAlignmentEnum(5));
             text->Draw(&item);
         }},
        {"AutoSizeOrientation == orHorizontal",
         [&] {
             text->SetVertAlignment(StaticText::vaTop);
             // The orientation matters only with automatic size, so that is switched on to reach
             // the check.
             owner.autoSize = true;
             owner.orientation = StaticText::OrientationEnum(5);
             int w = 100, h = 100;
             text->CanResize(w, h);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.condition);
        const std::string message = KelmarTest::RaisedText(c.run);
        EXPECT_EQ(KelmarTest::AssertedCondition(message), c.condition);
        EXPECT_NE(message.find("source\\knobwork_statictext"), std::string::npos);
        // Read without Painted, which would paint anew through Draw with the broken setting.
        EXPECT_EQ(WinTest::Pixels(text->GetHandle()), before);
    }
    ReleaseDC(text->GetHandle(), dc);
    owner.autoSize = false;
}

// One paint writes each pixel once: one blit of the caption's extent and one fill of
// the rest, which the blit's rectangle is clipped out of.
TEST_F(StaticTextTest, FlickerFreePaintWritesEachPixelOnce)
{
    struct Case
    {
        const char* name;
        const char16_t* caption;
        // Blits expected. The fill is expected in every case, so that an empty caption still gets
        // its background.
        std::size_t blits;
    };
    const Case cases[] = {
        {"caption", u"Caption", 1},
        {"empty", u"", 0},
        {"measures nothing", u"  ", 0},
    };
    // A measure that gives blanks no extent, as the system's may.
    struct BlanksMeasureNothing : StaticText
    {
        void DrawTextA(Paneler::Canvas& canvas, const char16_t* s, int length, Paneler::Rect& rect,
                       bool calcRect) const override
        {
            // The base measures first, then the result is cut to nothing. Only a measuring call
            // for a text that starts with a blank is changed; real drawing passes through
            // untouched.
            StaticText::DrawTextA(canvas, s, length, rect, calcRect);
            if (calcRect && s != nullptr && s[0] == u' ')
                rect = Paneler::Rect(rect.left, rect.top, rect.left, rect.top);
        }
    };
    // Has no window and no parent: Paint is called directly on a memory canvas.
    StaticText* painted = new BlanksMeasureNothing;
    painted->_SetColor(Paneler::Color(kBack));
    painted->SetBounds(0, 0, 200, 50);
    painted->SetHorzAlignment(StaticText::haCenter);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        painted->SetCaption(c.caption);
        Paneler::Canvas canvas;
        canvas.CreateMemDC();
        Paneler::Bitmap bitmap;
        {
            Paneler::Canvas screen;
            screen.GetDC(nullptr);
            // Made from the screen, not from the memory canvas: a new memory context holds a
            // monochrome bitmap, and a bitmap compatible with it would be monochrome too.
            bitmap.CreateCompatibleBitmap(screen, 200, 50);
        }
        // Declared after the canvas and the bitmap, so it is destroyed before them.
        Paneler::SelectGraphicalObject select(canvas, bitmap);
        Paneler::Rect rect(0, 0, 200, 50);
        g_fills.clear();
        g_blits.clear();
        // Counting covers just this one Paint call. Drawing on any other context, such as one the
        // caption is prepared on, stays out of the lists.
        g_countedDc = canvas.GetHandle();
        painted->Paint(canvas, rect);
        g_countedDc = nullptr;
        // Stops the test on a wrong count, since the next line reads the first element.
        ASSERT_EQ(g_fills.size(), 1u);
        EXPECT_EQ((std::vector<LONG>{g_fills[0].left, g_fills[0].top, g_fills[0].right, g_fills[0].bottom}),
                  (std::vector<LONG>{0, 0, 200, 50}));
        ASSERT_EQ(g_blits.size(), c.blits);
        if (c.blits == 0)
            continue;
        // Measured in the font of the fixture's own control; neither control's font was changed.
        const SIZE size = Extent(c.caption);
        EXPECT_EQ(g_blits[0].width, size.cx);
        EXPECT_EQ(g_blits[0].height, size.cy);
        // For an extent of 40 x 16 the blit belongs at x = 80, y = 17.
        EXPECT_EQ(g_blits[0].x, (200 - size.cx) / 2);
        EXPECT_EQ(g_blits[0].y, (50 - size.cy) / 2);
        // The fill left the blitted caption alone.
        RECT clip;
        EXPECT_NE(GetClipBox(canvas.GetHandle(), &clip), 0);
        // Paint leaves its clipping on the canvas: the caption's first pixel is clipped out while
        // the corner is still open. Each case has a canvas of its own, so this clipping does not
        // reach the next one.
        EXPECT_FALSE(PtVisible(canvas.GetHandle(), g_blits[0].x, g_blits[0].y));
        EXPECT_TRUE(PtVisible(canvas.GetHandle(), 0, 0));
    }
    painted->Release();
}

} // namespace
