// The tab control and the page control on a shown form: the tabs' geometry, the
// frame's pixels, the events of clicks and keys, and the page control's sheets.
#include "graphics_test_util.h"
#include "stdctrls_fixture.h"

#include <kelmar/testing/Xwd.h>

#include <platform/keyboard.h>
#include <platform/vcl/comctrls.h>

#include <algorithm>
#include <functional>

namespace {

using namespace Vcl;
using VclStdTest::StdControlsTest;
using Events = std::vector<std::string>;

// Records OnChanging (answering `allow`), OnChange and the sheets' OnShow and OnHide.
class TTabLog : public TObject
{
public:
    Events lines;
    // What OnChanging answers. With false the control must keep its tab, and no OnChange may
    // follow.
    bool allow = true;
    void Changing(TObject* sender, bool& allowChange)
    {
        lines.push_back("OnChanging");
        allowChange = allow;
    }
    void Change(TObject* sender) { lines.push_back("OnChange"); }
    // The cast is unchecked, so only events whose sender is a TComponent may be bound here; the
    // name tells the sheets apart in the log.
    void Show(TObject* sender)
    {
        lines.push_back("OnShow " + std::string(static_cast<TComponent*>(sender)->Name().c_str()));
    }
    void Hide(TObject* sender)
    {
        lines.push_back("OnHide " + std::string(static_cast<TComponent*>(sender)->Name().c_str()));
    }
    // Hands over the lines and leaves the list empty, so each check sees only the events since the
    // last Take.
    Events Take() { return std::exchange(lines, {}); }
};

class TabsTest : public StdControlsTest
{
protected:
    // The font's tmHeight on the screen.
    static int FontHeight(TFont* font)
    {
        platform::HDC dc = platform::GetDC(nullptr);
        TCanvas canvas;
        canvas.SetHandle(dc);
        canvas.SetFont(font);
        platform::TEXTMETRICW tm{};
        platform::GetTextMetricsW(canvas.Handle(), &tm);
        // A side result: the tests label their tabs "Bb" and work out the expected tab widths from
        // this measurement.
        const int width = canvas.TextWidth(AnsiString("Bb"));
        // The canvas lets go of the device context before it is released, so it never holds a
        // handle that is no longer valid.
        canvas.SetHandle(nullptr);
        platform::ReleaseDC(nullptr, dc);
        textWidth_ = width;
        return tm.tmHeight;
    }
    // Takes client coordinates and finishes any pending paint before it reads. Pixels come in rows
    // of ClientWidth, as 0xRRGGBB, unlike a TColor, which has red in its low byte.
    static std::uint32_t At(TWinControl* c, int x, int y)
    {
        platform::UpdateWindow(c->Handle());
        WinTest::Pump();
        const auto pixels = WinTest::Pixels(c->Handle());
        return pixels[std::size_t(y * c->ClientWidth() + x)];
    }
    // Set by FontHeight alone, so a test has to call that for its control's font before it reads
    // this.
    static inline int textWidth_ = 0;
    TTabLog log_;
};

TEST_F(TabsTest, TabGeometryAndDisplayArea)
{
    auto* tabs = Make<TTabControl>("Tabs", form_, 10, 10);
    tabs->SetBounds(10, 10, 300, 200);
    // A tab is 6 higher than its font. The row starts at y 2, which leaves room for the selected
    // tab to grow upwards, so it ends at 2 + h.
    const int h = FontHeight(tabs->Font()) + 6;
    const int row = 2 + h;
    // No tabs: no row.
    EXPECT_EQ(tabs->DisplayRect(), (TRect{4, 4, 296, 196}));
    // The button styles have no frame, so without tabs the display area is the whole client area;
    // tsTabs keeps 4 on each side.
    tabs->SetStyle(tsButtons);
    EXPECT_EQ(tabs->DisplayRect(), (TRect{0, 0, 300, 200}));
    tabs->SetStyle(tsTabs);

    tabs->Tabs()->Add("Bb");
    tabs->Tabs()->Add("Bb");
    tabs->Tabs()->Add("Bb");
    // Without a fixed width a tab is 12 wider than its text.
    const int w = textWidth_ + 12;
    struct Case
    {
        TTabStyle style;
        int gap;
        TRect display;
    };
    // With tsTabs the tabs touch and the display area lies 4 inside the frame. Both button styles
    // leave 3 between tabs and 3 below the row, and use the full width.
    const Case cases[] = {
        {tsTabs, 0, TRect{4, row + 4, 296, 196}},
        {tsButtons, 3, TRect{0, row + 3, 300, 200}},
        {tsFlatButtons, 3, TRect{0, row + 3, 300, 200}},
    };
    for (const Case& c : cases) {
        tabs->SetStyle(c.style);
        for (int i = 0; i < 3; ++i) {
            const int x = 2 + i * (w + c.gap);
            EXPECT_EQ(tabs->TabRect(i), (TRect{x, 2, x + w, 2 + h})) << int(c.style) << " tab " << i;
        }
        EXPECT_EQ(tabs->DisplayRect(), c.display) << int(c.style);
    }
    tabs->SetStyle(tsTabs);
    // A fixed width replaces the one from the text: tab 1 starts at 2 + 30 = 32 and ends at 62.
    // Setting 0 goes back to the text's width.
    tabs->SetTabWidth(30);
    EXPECT_EQ(tabs->TabRect(1), (TRect{32, 2, 62, 2 + h}));
    tabs->SetTabWidth(0);

    // The selected tab is 2 larger on three sides: its neighbour's edge is its own.
    tabs->SetTabIndex(1);
    EXPECT_EQ(tabs->IndexOfTabAt(2 + w + 5, 5), 1);
    // Tab 1 starts at 2 + w but, being selected, reaches 2 further left. So 2 + w - 1 already hits
    // it, while 2 + w - 3 is still tab 0.
    EXPECT_EQ(tabs->IndexOfTabAt(2 + w - 1, 5), 1);
    EXPECT_EQ(tabs->IndexOfTabAt(2 + w - 3, 5), 0);
    // Below the row, and at 280 right of the last tab, there is no tab to hit.
    EXPECT_EQ(tabs->IndexOfTabAt(2 + w + 5, row + 10), -1);
    EXPECT_EQ(tabs->IndexOfTabAt(280, 5), -1);

    // The frame's corners: EDGE_RAISED with BF_SOFT.
    EXPECT_EQ(At(tabs, 0, row + 20), 0xFFFFFFu);    // outer top-left: white
    EXPECT_EQ(At(tabs, 1, row + 20), 0xE3E3E3u);    // inner top-left: light
    EXPECT_EQ(At(tabs, 299, 199), 0x696969u);       // outer bottom-right: dark shadow
    EXPECT_EQ(At(tabs, 298, 198), 0xA0A0A0u);       // inner bottom-right: shadow
    EXPECT_EQ(At(tabs, 250, row), 0xFFFFFFu);       // the frame's top, right of the tabs
    // The frame's top edge is left out here, so the selected tab opens into the display area.
    EXPECT_EQ(At(tabs, 2 + w + 5, row), 0xF0F0F0u); // cleared under the selected tab
}

// The captions are drawn once and copied from then on: every paint still shows what
// DrawTextExW draws in each tab's text rectangle, also after the text, the font or the
// control's colour changed.
TEST_F(TabsTest, CaptionsShowWhatDrawTextExWDrawsAfterEveryChange)
{
    auto* tabs = Make<TTabControl>("Tabs", form_, 10, 10);
    tabs->SetBounds(10, 10, 300, 80);
    for (const char* t : {"Eins", "Zwei", "Drei"})
        tabs->Tabs()->Add(t);
    tabs->SetTabIndex(1);
    const platform::HWND hwnd = tabs->Handle();
    // Invalidates everything, so the control really paints again and the picture is not what an
    // earlier step left on the window.
    const auto painted = [&] {
        platform::InvalidateRect(hwnd, nullptr, true);
        platform::UpdateWindow(hwnd);
        WinTest::Pump();
        return WinTest::Pixels(hwnd);
    };
    // Each tab's inside refilled and its caption drawn over it straight on the window.
    const auto drawn = [&] {
        // Draws over what the control has just painted. Edges and frame are therefore the same in
        // both pictures, and a difference can only come from the tabs' insides. Call it after
        // painted().
        const platform::HDC dc = platform::GetDC(hwnd);
        TCanvas canvas;
        canvas.SetHandle(dc);
        for (int i = 0; i < tabs->Tabs()->Count(); ++i) {
            TRect r = tabs->TabRect(i), text = r;
            // The selected tab's area is larger by 2 at the left, top and right and by 1 at the
            // bottom, and its text sits 1 higher.
            if (i == tabs->TabIndex()) {
                r = TRect{r.left - 2, r.top - 2, r.right + 2, r.bottom + 1};
                platform::OffsetRect(&text, 0, -1);
            }
            // Keeps the refill off the tab's edges, which are not drawn again here.
            platform::InflateRect(&r, -2, -2);
            canvas.Brush()->SetColor(tabs->Color());
            canvas.FillRect(r);
            canvas.SetFont(tabs->Font());
            // Without this DrawTextExW would fill the text's background with the device context's
            // own background colour.
            platform::SetBkMode(canvas.Handle(), platform::TRANSPARENT);
            platform::SetTextColor(canvas.Handle(), platform::COLORREF(ColorToRGB(tabs->Font()->Color())));
            const std::u16string wide = AnsiToWindowText(tabs->Tabs()->Strings(i));
            platform::DrawTextExW(canvas.Handle(), wide.c_str(), int(wide.size()), &text,
                                  platform::DT_SINGLELINE | platform::DT_CENTER | platform::DT_VCENTER,
                                  nullptr);
        }
        canvas.SetHandle(nullptr);
        platform::ReleaseDC(hwnd, dc);
        WinTest::Pump();
        return WinTest::Pixels(hwnd);
    };
    // The steps build on each other: a change stays in force for those after it. The second step
    // changes nothing and so checks a repaint from the copied captions.
    const struct
    {
        const char* change;
        std::function<void()> apply;
    } steps[] = {
        {"none", [] {}},
        {"painted again", [] {}},
        {"a tab's text", [&] { tabs->Tabs()->SetStrings(0, "Vier"); }},
        {"the font", [&] { tabs->Font()->SetSize(tabs->Font()->Size() + 4); }},
        {"the colour", [&] { tabs->SetColor(clYellow); }},
        {"the font's colour", [&] { tabs->Font()->SetColor(clRed); }},
    };
    for (const auto& step : steps) {
        step.apply();
        const auto shown = painted();
        const auto ink = std::uint32_t(ColorToRGB(tabs->Font()->Color()));
        // Swaps red and blue to match the pixels: clRed is 0x0000FF as a colour value and 0xFF0000
        // in the picture.
        const std::uint32_t word = (ink & 0xFF) << 16 | (ink & 0xFF00) | (ink >> 16 & 0xFF);
        // Without this check two pictures that both lack their captions would count as equal.
        EXPECT_NE(std::count(shown.begin(), shown.end(), word), 0) << step.change << ": some caption pixels";
        EXPECT_EQ(KelmarTest::PixelDifferences(shown, drawn(), tabs->ClientWidth()), "") << step.change;
    }
}

TEST_F(TabsTest, TheUserChangesTabsThroughOnChanging)
{
    auto* tabs = Make<TTabControl>("Tabs", form_, 10, 10);
    tabs->SetBounds(10, 10, 300, 200);
    tabs->SetStyle(tsFlatButtons);
    // Only the addresses matter: they show that each tab keeps the object it was added with.
    TObject frames[3];
    for (int i = 0; i < 3; ++i)
        tabs->Tabs()->AddObject(AnsiString("Page") + AnsiString(std::to_string(i).c_str()), &frames[i]);
    tabs->OnChanging = TTabChangingEvent(&log_, &TTabLog::Changing);
    tabs->OnChange = TNotifyEvent(&log_, &TTabLog::Change);
    WinTest::Pump();

    // Setting the index in code changes the tab without asking OnChanging or reporting OnChange;
    // only the user's clicks and keys do that.
    tabs->SetTabIndex(1);
    EXPECT_EQ(log_.Take(), Events{}) << "from code: no events";

    TRect r = tabs->TabRect(2);
    ClickAt(tabs->Handle(), (r.left + r.right) / 2, (r.top + r.bottom) / 2);
    EXPECT_EQ(log_.Take(), (Events{"OnChanging", "OnChange"}));
    EXPECT_EQ(tabs->TabIndex(), 2);
    EXPECT_EQ(tabs->Tabs()->Objects(tabs->TabIndex()), &frames[2]);

    // A refused click stops after OnChanging, and tab 2 stays selected.
    log_.allow = false;
    r = tabs->TabRect(0);
    ClickAt(tabs->Handle(), (r.left + r.right) / 2, (r.top + r.bottom) / 2);
    EXPECT_EQ(log_.Take(), (Events{"OnChanging"}));
    EXPECT_EQ(tabs->TabIndex(), 2);

    // Left while focused: the neighbour, through the same events.
    log_.allow = true;
    // The arrow key goes to the focused window, so the control needs the focus before the tap.
    tabs->SetFocus();
    WinTest::Tap(platform::VK_LEFT);
    VclFocusTest::Run();
    EXPECT_EQ(log_.Take(), (Events{"OnChanging", "OnChange"}));
    EXPECT_EQ(tabs->TabIndex(), 1);

    // Deleting tabs keeps the index inside them.
    tabs->Tabs()->Delete(2);
    // This deletes the selected tab. One tab is left, so the index falls from 1 to 0.
    tabs->Tabs()->Delete(1);
    EXPECT_EQ(tabs->TabIndex(), 0);
}

// Tabs that do not fit one row: further rows with MultiLine (the selected one next to
// the display area, stretched unless RaggedRight), else arrows that scroll the row.
TEST_F(TabsTest, TabsThatDoNotFitWrapOrScroll)
{
    auto* tabs = Make<TTabControl>("Tabs", form_, 10, 10);
    tabs->SetBounds(10, 10, 150, 120);
    const int h = FontHeight(tabs->Font()) + 6;
    const int w = textWidth_ + 12;
    for (int i = 0; i < 9; ++i)
        tabs->Tabs()->Add("Bb");
    // The room is the control's width less 2 at each end; a tab that would fit only in part goes
    // to the next row.
    const int perRow = (150 - 2 - 2) / w; // tabs that fit between x 2 and 148
    // The cases below need tab 1 in the first row and at least one more row. A font that breaks
    // this stops the test here instead of giving misleading failures.
    ASSERT_GE(perRow, 2);
    ASSERT_LT(perRow, 9);
    // Rounds up, so a partly filled last row counts: with 4 tabs per row, (9 + 3) / 4 gives 3
    // rows.
    const int rows = (9 + perRow - 1) / perRow;

    tabs->SetMultiLine(true);
    EXPECT_EQ(tabs->RowCount(), rows);
    EXPECT_EQ(tabs->ScrollArrowsRect(), (TRect{0, 0, 0, 0}));
    EXPECT_EQ(tabs->DisplayRect().top, 2 + rows * h + 4);
    struct Case
    {
        int selected;
        bool ragged;
        int rowOfTab0; // the place of the first row from the top
        int rightOfRow0;
    };
    // rowOfTab0 counts from 0 at the top, so rows - 1 is the row that touches the display area.
    // Tab perRow is the first tab of the second row.
    const Case cases[] = {
        {0, false, rows - 1, 148},           // the selected row at the bottom, stretched
        {0, true, rows - 1, 2 + perRow * w}, // ragged: as wide as the texts
        {perRow, false, rows - 2, 148},      // the second row selected: it goes down, the first above it
    };
    for (const Case& c : cases) {
        tabs->SetRaggedRight(c.ragged);
        tabs->SetTabIndex(c.selected);
        EXPECT_EQ(tabs->TabRect(0).top, 2 + c.rowOfTab0 * h) << c.selected << c.ragged;
        // Tab perRow - 1 is the last of the first row: stretched it ends at 148, ragged where its
        // text width puts it.
        EXPECT_EQ(tabs->TabRect(perRow - 1).right, c.rightOfRow0) << c.selected << c.ragged;
        EXPECT_EQ(tabs->TabRect(c.selected).bottom, 2 + rows * h) << "next to the display area";
        // The hit test has to follow the rows to their new places, so the point is taken from the
        // tab's current rectangle.
        const TRect r = tabs->TabRect(1);
        EXPECT_EQ(tabs->IndexOfTabAt(r.left + 3, r.top + 3), 1);
    }

    // One row: the arrows at its right end, a click scrolls by one tab.
    tabs->SetMultiLine(false);
    // The last case left a tab of the second row selected; from tab 0 the row starts unscrolled.
    tabs->SetTabIndex(0);
    EXPECT_EQ(tabs->RowCount(), 1);
    const TRect arrows = tabs->ScrollArrowsRect();
    // Two arrows side by side, each 17 by 17, at the control's right edge. The clicks below aim 8
    // in from either end, the middle of one arrow.
    EXPECT_EQ(arrows.right - arrows.left, 34);
    EXPECT_EQ(arrows.bottom - arrows.top, 17);
    EXPECT_EQ(arrows.right, 150);
    WinTest::Pump();
    ClickAt(tabs->Handle(), arrows.right - 8, arrows.top + 8);
    EXPECT_EQ(tabs->FirstVisibleTab(), 1);
    // TabRect takes the scrolling into account: the first visible tab starts at 2 again.
    EXPECT_EQ(tabs->TabRect(1).left, 2);
    EXPECT_EQ(tabs->IndexOfTabAt(3, 5), 1) << "the first tab is scrolled off";
    ClickAt(tabs->Handle(), arrows.left + 8, arrows.top + 8);
    EXPECT_EQ(tabs->FirstVisibleTab(), 0);
    EXPECT_EQ(tabs->TabIndex(), 0) << "the arrows change no tab";

    // Far more than there are tabs, so this tests the limit; the count is cut down rather than
    // refused.
    tabs->ScrollTabs(100);
    const int last = tabs->FirstVisibleTab();
    EXPECT_GT(last, 0);
    EXPECT_LE(tabs->TabRect(8).right, arrows.left) << "scrolled as far as the last tab shows";
    // Together with the check above this fixes the exact stopping place. Scrolled one tab less,
    // everything would lie further right by the width of tab last - 1, and tab 8 would run under
    // the arrows.
    EXPECT_GT(tabs->TabRect(8).right + (tabs->TabRect(last).left - tabs->TabRect(last - 1).left),
              arrows.left);
    tabs->ScrollTabs(-100);
    EXPECT_EQ(tabs->FirstVisibleTab(), 0);
    // Selecting the last tab scrolls only as far as it needs to show, which is the same place as
    // the limit above. Selecting tab 0 scrolls all the way back.
    tabs->SetTabIndex(8);
    EXPECT_EQ(tabs->FirstVisibleTab(), last) << "a selected tab is scrolled into view";
    tabs->SetTabIndex(0);
    EXPECT_EQ(tabs->FirstVisibleTab(), 0);

    // Wide enough again: no arrows, nothing scrolled.
    tabs->ScrollTabs(2);
    // Nine tabs need 9 * w plus 2 at each end, so with 10 extra they fit. The change of size alone
    // has to undo the scrolling.
    tabs->SetWidth(9 * w + 10);
    EXPECT_EQ(tabs->ScrollArrowsRect(), (TRect{0, 0, 0, 0}));
    EXPECT_EQ(tabs->FirstVisibleTab(), 0);
    EXPECT_EQ(tabs->TabRect(0).left, 2);
}

// Images beside the texts, owner-drawn insides and the hot tab's text.
TEST_F(TabsTest, ImagesOwnerDrawAndHotTrack)
{
    using VclGraphicsTest::Filled;
    auto* tabs = Make<TTabControl>("Tabs", form_, 10, 10);
    tabs->SetBounds(10, 10, 300, 120);
    for (int i = 0; i < 3; ++i)
        tabs->Tabs()->Add("Bb");
    // Called only to set textWidth_; the height is not needed.
    FontHeight(tabs->Font());
    const int w = textWidth_ + 12;
    auto* images = Create<TImageList>(owner_.get());
    // Two images for three tabs: tab 0 gets red, tab 1 blue, and index 2 lies beyond the list.
    for (TColor c : {clRed, clBlue})
        images->AddMasked(Filled(16, 16, c).get(), clFuchsia);
    tabs->SetImages(images);
    // The image index is the tab's; tab 2 has none in the list.
    EXPECT_EQ(tabs->TabRect(0).right - tabs->TabRect(0).left, w + 19);
    // A tab without an image takes no extra room; one with an image is 19 wider, 16 for the image
    // and 3 more.
    EXPECT_EQ(tabs->TabRect(2).right - tabs->TabRect(2).left, w);
    TRect r = tabs->TabRect(1);
    const int midY = (r.top + r.bottom) / 2;
    // The image covers 16 columns, from left + 6 to left + 21. The column before it still shows
    // the tab's background.
    EXPECT_EQ(At(tabs, r.left + 6, midY), 0x0000FFu);
    EXPECT_EQ(At(tabs, r.left + 21, midY), 0x0000FFu);
    EXPECT_EQ(At(tabs, r.left + 5, midY), 0xF0F0F0u);

    struct Swap : TObject
    {
        // The answer replaces the tab's own index: tab 1 gets the red image 0, and -1 means no
        // image for the others.
        void Get(TObject*, int tab, int& image) { image = tab == 1 ? 0 : -1; }
    } swap;
    tabs->OnGetImageIndex = TTabGetImageEvent(&swap, &Swap::Get);
    tabs->SetImages(nullptr); // the images are asked for again when the list changes
    tabs->SetImages(images);
    EXPECT_EQ(tabs->TabRect(0).right - tabs->TabRect(0).left, w);
    // Tab 0 lost its image and became narrower, so tab 1 moved left and its rectangle has to be
    // read again.
    r = tabs->TabRect(1);
    EXPECT_EQ(At(tabs, r.left + 6, midY), 0xFF0000u) << "OnGetImageIndex's answer";

    // Owner-drawn: the handler paints the inside of each tab, the selected one last.
    struct Drawer : TObject
    {
        Events calls;
        void Draw(TCustomTabControl* control, int tab, const TRect& rect, bool active)
        {
            // Notes which tab was asked for and whether it was the selected one, so the order of
            // the calls can be checked.
            calls.push_back(std::to_string(tab) + (active ? " active" : ""));
            control->Canvas()->Brush()->SetColor(clLime);
            control->Canvas()->FillRect(rect);
        }
    } drawer;
    // The images go first, so the insides show nothing but what the handler fills.
    tabs->SetImages(nullptr);
    tabs->SetTabIndex(1);
    tabs->OnDrawTab = TDrawTabEvent(&drawer, &Drawer::Draw);
    tabs->SetOwnerDraw(true);
    r = tabs->TabRect(0);
    EXPECT_EQ(At(tabs, r.left + 4, r.top + 4), 0x00FF00u);
    EXPECT_EQ(At(tabs, r.left, r.top + 4), 0xFFFFFFu) << "the tab's edge stays";
    // The control may have painted more than once by now, so only the last three calls, one full
    // pass over the tabs, are compared.
    ASSERT_GE(drawer.calls.size(), 3u);
    // The selected tab comes last because it is larger than its place and covers its neighbours'
    // edges.
    EXPECT_EQ((Events{drawer.calls.end() - 3, drawer.calls.end()}), (Events{"0", "2", "1 active"}));
    tabs->SetOwnerDraw(false);

    // HotTrack: the text of the tab under the mouse in clHotLight.
    const auto hotPixels = [&](int tab) {
        platform::UpdateWindow(tabs->Handle());
        WinTest::Pump();
        const auto pixels = WinTest::Pixels(tabs->Handle());
        const TRect t = tabs->TabRect(tab);
        int n = 0;
        for (int y = t.top; y < t.bottom; ++y)
            for (int x = t.left; x < t.right; ++x)
                n += pixels[std::size_t(y * tabs->ClientWidth() + x)] == 0x0066CCu;
        return n;
    };
    r = tabs->TabRect(2);
    platform::POINT p{r.left + 3, r.top + 3};
    platform::ClientToScreen(tabs->Handle(), &p);
    WinTest::MoveTo(p);
    WinTest::Pump();
    EXPECT_EQ(hotPixels(2), 0) << "without HotTrack";
    tabs->SetHotTrack(true);
    // One pixel further, still inside the tab, so the mouse really moves after HotTrack was
    // switched on.
    p.x += 1;
    WinTest::MoveTo(p);
    WinTest::Pump();
    UpdateMouseControl(); // the mouse's idle step: enter
    EXPECT_GT(hotPixels(2), 0);
    EXPECT_EQ(hotPixels(0), 0);
    // A point of the form beyond the tab control, which ends at 310 across and 130 down.
    platform::POINT away{390, 290};
    platform::ClientToScreen(form_->Handle(), &away);
    WinTest::MoveTo(away);
    WinTest::Pump();
    UpdateMouseControl(); // the mouse's idle step: leave
    EXPECT_EQ(hotPixels(2), 0);
}

// Three sheets fill the form. The second is active and the third has its tab hidden, so page
// indices and tab indices differ from the start.
class PagesTest : public TabsTest
{
protected:
    void SetUp() override
    {
        TabsTest::SetUp();
        pages_ = Make<TPageControl>("Pages", form_, 0, 0);
        pages_->SetAlign(alClient);
        for (const char* name : {"Sheet1", "Sheet2", "Sheet3"}) {
            TTabSheet* s = Create<TTabSheet>(owner_.get());
            s->SetName(name);
            s->SetPageControl(pages_);
            s->OnShow = TNotifyEvent(&log_, &TTabLog::Show);
            s->OnHide = TNotifyEvent(&log_, &TTabLog::Hide);
            sheets_.push_back(s);
        }
        // The third sheet stays a page of the control; only its tab goes.
        sheets_[2]->SetTabVisible(false);
        pages_->SetActivePage(sheets_[1]);
        pages_->OnChanging = TTabChangingEvent(&log_, &TTabLog::Changing);
        pages_->OnChange = TNotifyEvent(&log_, &TTabLog::Change);
        // The sheets' OnShow and OnHide are bound before the active page is set, so whatever they
        // logged during the setup is dropped here.
        log_.Take();
        WinTest::Pump();
    }
    // One entry per sheet in the order of sheets_, to compare the visibility of all of them at
    // once.
    std::vector<bool> Shown() const
    {
        std::vector<bool> out;
        for (TTabSheet* s : sheets_)
            out.push_back(s->Visible());
        return out;
    }
    TPageControl* pages_ = nullptr;
    // Plain pointers in page order. A test that frees a sheet also has to take it out of here, or
    // later loops would use a dead pointer.
    std::vector<TTabSheet*> sheets_;
};

TEST_F(PagesTest, TheActivePageIsTheOneVisibleSheet)
{
    EXPECT_EQ(pages_->PageCount(), 3);
    EXPECT_EQ(Shown(), (std::vector<bool>{false, true, false}));
    EXPECT_EQ(pages_->ActivePageIndex(), 1);
    EXPECT_EQ(pages_->TabIndex(), 1);
    // A hidden tab has no tab index, but its sheet keeps its place among the pages.
    EXPECT_EQ(sheets_[2]->TabIndex(), -1);
    EXPECT_EQ(sheets_[2]->PageIndex(), 2);
    const TRect d = pages_->DisplayRect();
    EXPECT_EQ(sheets_[1]->BoundsRect(), d);

    // A click on the first tab: OnChanging, the sheets' change, then OnChange.
    TRect r = pages_->TabRect(0);
    // The events enclose the change: the old sheet hides before the new one shows, and OnChange
    // comes when both are done.
    ClickAt(pages_->Handle(), (r.left + r.right) / 2, (r.top + r.bottom) / 2);
    EXPECT_EQ(log_.Take(), (Events{"OnChanging", "OnHide Sheet2", "OnShow Sheet1", "OnChange"}));
    EXPECT_EQ(pages_->ActivePage(), sheets_[0]);
    EXPECT_EQ(Shown(), (std::vector<bool>{true, false, false}));

    // Refused: the first stays.
    log_.allow = false;
    r = pages_->TabRect(1);
    ClickAt(pages_->Handle(), (r.left + r.right) / 2, (r.top + r.bottom) / 2);
    // The refusal comes before any sheet changes, so neither OnHide nor OnShow fires.
    EXPECT_EQ(log_.Take(), (Events{"OnChanging"}));
    EXPECT_EQ(pages_->ActivePage(), sheets_[0]);
    log_.allow = true;

    // From code: the sheets' events only; a hidden tab's sheet can be active.
    pages_->SetActivePage(sheets_[2]);
    EXPECT_EQ(log_.Take(), (Events{"OnHide Sheet1", "OnShow Sheet3"}));
    // The active sheet has no tab in the row, so no tab is selected.
    EXPECT_EQ(pages_->TabIndex(), -1);
    EXPECT_EQ(Shown(), (std::vector<bool>{false, false, true}));

    // The next page skips hidden tabs.
    EXPECT_EQ(pages_->FindNextPage(sheets_[1], true, true), sheets_[0]);
    // The second argument is the direction, the third whether hidden tabs are skipped. Forward
    // from Sheet2 the next is Sheet3; when that is skipped, the search wraps round to Sheet1.
    EXPECT_EQ(pages_->FindNextPage(sheets_[1], true, false), sheets_[2]);
    // Backward from Sheet1 the search wraps to the end, passes over the hidden Sheet3 and stops at
    // Sheet2.
    EXPECT_EQ(pages_->FindNextPage(sheets_[0], false, true), sheets_[1]);

    // A page of another control is ignored.
    auto* other = Make<TPageControl>("Other", form_, 0, 0);
    TTabSheet* foreign = Create<TTabSheet>(owner_.get());
    foreign->SetPageControl(other);
    pages_->SetActivePage(foreign);
    // Still the sheet set before: the foreign one neither becomes active nor clears the active
    // page.
    EXPECT_EQ(pages_->ActivePage(), sheets_[2]);
}

TEST_F(PagesTest, CtrlTabFromInsideTheSheetSkipsHiddenTabs)
{
    // The focus is in a child of the sheet, not in the page control, so the key has to find its
    // way up from the edit.
    auto* edit = Make<TEdit>("Edit", sheets_[1], 10, 10);
    WinTest::Pump();
    edit->SetFocus();
    WinTest::Pump();
    // Without the focus in the edit the keys would go elsewhere, and the checks below would say
    // nothing about the page control.
    ASSERT_TRUE(edit->Focused());
    // Control stays down around the tap and is released before the checks, so it does not affect
    // later keys.
    WinTest::Key(platform::VK_CONTROL, true);
    WinTest::Tap(platform::VK_TAB);
    WinTest::Key(platform::VK_CONTROL, false);
    VclFocusTest::Run();
    EXPECT_EQ(pages_->ActivePage(), sheets_[0]) << "the third's tab is hidden";
    EXPECT_EQ(log_.Take(), (Events{"OnChanging", "OnHide Sheet2", "OnShow Sheet1", "OnChange"}));

    // Now the page control has the focus itself. With Shift the direction is backward: from Sheet1
    // round the end, past the hidden Sheet3, to Sheet2.
    pages_->SetFocus();
    WinTest::Pump();
    WinTest::Key(platform::VK_CONTROL, true);
    WinTest::Key(platform::VK_SHIFT, true);
    WinTest::Tap(platform::VK_TAB);
    WinTest::Key(platform::VK_SHIFT, false);
    WinTest::Key(platform::VK_CONTROL, false);
    VclFocusTest::Run();
    EXPECT_EQ(pages_->ActivePage(), sheets_[1]);
}

TEST_F(PagesTest, RemovingTheActiveSheetActivatesTheNextAndHiddenTabsLeaveNoRow)
{
    // With its tab shown, the third sheet is an ordinary successor when the active second one
    // goes.
    sheets_[2]->SetTabVisible(true);
    // Takes the sheet out without destroying it. Sheet3 becomes active and moves up from page
    // index 2 to 1.
    sheets_[1]->SetPageControl(nullptr);
    EXPECT_EQ(pages_->ActivePage(), sheets_[2]);
    EXPECT_EQ(pages_->PageCount(), 2);
    EXPECT_EQ(sheets_[2]->PageIndex(), 1);
    // The sheet has no page control any more, so the test frees it, and drops its pointer before
    // the loop below goes through sheets_.
    sheets_[1]->Free();
    sheets_.erase(sheets_.begin() + 1);

    // Every tab hidden: no row, the sheet fills the framed area.
    for (TTabSheet* s : sheets_)
        s->SetTabVisible(false);
    // The same area as a tab control without tabs: 4 inside the frame on every side, with no room
    // kept for a row.
    const TRect expected{4, 4, pages_->Width() - 4, pages_->Height() - 4};
    EXPECT_EQ(pages_->DisplayRect(), expected);
    EXPECT_EQ(pages_->ActivePage()->BoundsRect(), expected);

    // The active sheet going activates the next.
    sheets_[1]->Free();
    // The freed sheet was active and last, so the choice falls on the first one, although its tab
    // is hidden.
    sheets_.pop_back();
    EXPECT_EQ(pages_->ActivePage(), sheets_[0]);
    EXPECT_EQ(pages_->PageCount(), 1);
}

TEST_F(PagesTest, AltLetterOfACaptionAndTheSheetsImages)
{
    // The letter after "&" is the one that Alt selects: E, Z and D.
    sheets_[0]->SetCaption("&Eins");
    sheets_[1]->SetCaption("&Zwei");
    sheets_[2]->SetCaption("&Drei");
    auto* edit = Make<TEdit>("Edit", sheets_[1], 10, 10);
    WinTest::Pump();
    edit->SetFocus();
    WinTest::Pump();
    // Holds Alt down around the letter, as a user would, and lets it go before the checks.
    const auto altTap = [](int vk) {
        WinTest::Key(platform::VK_MENU, true);
        WinTest::Tap(vk);
        WinTest::Key(platform::VK_MENU, false);
        VclFocusTest::Run();
    };
    altTap('E');
    EXPECT_EQ(pages_->ActivePage(), sheets_[0]);
    EXPECT_EQ(log_.Take(), (Events{"OnChanging", "OnHide Sheet2", "OnShow Sheet1", "OnChange"}));
    altTap('D');
    // D belongs to the third sheet, whose tab is hidden, so the first sheet stays active.
    EXPECT_EQ(pages_->ActivePage(), sheets_[0]) << "a hidden tab has no letter";
    log_.allow = false;
    altTap('Z');
    EXPECT_EQ(pages_->ActivePage(), sheets_[0]);
    // The letter takes the same way as a click: OnChanging is asked, and its refusal keeps the
    // page.
    EXPECT_EQ(log_.Take(), (Events{"OnChanging"}));

    // The sheets' ImageIndex picks the tabs' images.
    using VclGraphicsTest::Filled;
    auto* images = Create<TImageList>(owner_.get());
    images->AddMasked(Filled(16, 16, clRed).get(), clFuchsia);
    // The width with the caption alone, measured because these captions are not the "Bb" that
    // FontHeight measures.
    const int plain = pages_->TabRect(0).right - pages_->TabRect(0).left;
    pages_->SetImages(images);
    // An image list alone changes nothing: a sheet without an ImageIndex of its own has -1 and
    // gets no extra room.
    EXPECT_EQ(pages_->TabRect(0).right - pages_->TabRect(0).left, plain) << "ImageIndex -1";
    sheets_[0]->SetImageIndex(0);
    EXPECT_EQ(pages_->TabRect(0).right - pages_->TabRect(0).left, plain + 19);
    // The page control has to notice that the list is gone: it drops its reference, and the tab
    // shrinks to its old width.
    images->Free();
    EXPECT_EQ(pages_->Images(), nullptr);
    EXPECT_EQ(pages_->TabRect(0).right - pages_->TabRect(0).left, plain);
}

// The main window's layout in a form file: the sheets are the page control's
// children and ActivePage a reference resolved after loading.
constexpr const char kPagesForm[] = "object PagesForm: TForm\r\n"
                                    "  Left = 0\r\n"
                                    "  Top = 0\r\n"
                                    "  ClientHeight = 170\r\n"
                                    "  ClientWidth = 292\r\n"
                                    "  Color = clBtnFace\r\n"
                                    "  ParentFont = False\r\n"
                                    "  Font.Charset = DEFAULT_CHARSET\r\n"
                                    "  Font.Color = clWindowText\r\n"
                                    "  Font.Height = -11\r\n"
                                    "  Font.Name = 'MS Sans Serif'\r\n"
                                    "  Font.Style = []\r\n"
                                    "  OldCreateOrder = False\r\n"
                                    "  PixelsPerInch = 96\r\n"
                                    "  TextHeight = 13\r\n"
                                    "  object Pages: TPageControl\r\n"
                                    "    Left = 0\r\n"
                                    "    Top = 0\r\n"
                                    "    Width = 292\r\n"
                                    "    Height = 170\r\n"
                                    "    ActivePage = Second\r\n"
                                    "    Align = alClient\r\n"
                                    "    TabOrder = 0\r\n"
                                    "    object First: TTabSheet\r\n"
                                    "      Left = 4\r\n"
                                    "      Top = 25\r\n"
                                    "      Width = 284\r\n"
                                    "      Height = 141\r\n"
                                    "      Caption = 'Eins'\r\n"
                                    "    end\r\n"
                                    "    object Second: TTabSheet\r\n"
                                    "      Left = 4\r\n"
                                    "      Top = 25\r\n"
                                    "      Width = 284\r\n"
                                    "      Height = 141\r\n"
                                    "      Caption = 'Zwei'\r\n"
                                    "    end\r\n"
                                    "    object Third: TTabSheet\r\n"
                                    "      Left = 4\r\n"
                                    "      Top = 25\r\n"
                                    "      Width = 284\r\n"
                                    "      Height = 141\r\n"
                                    "      Caption = 'Drei'\r\n"
                                    "      TabVisible = False\r\n"
                                    "    end\r\n"
                                    "  end\r\n"
                                    "end\r\n";

TEST(PageControlStreaming, ReadsTheActivePageAndWritesBackTheSameText)
{
    // The reader finds the classes of the nested objects by their names in the stream, so both
    // have to be registered before it runs.
    RegisterClass(TPageControl::ClassInfo());
    RegisterClass(TTabSheet::ClassInfo());
    {
        // Owns the form, so the end of this block destroys the form and its sheets before the
        // classes are unregistered.
        TOwnedPtr<TComponent> owner = CreateOwned<TComponent>(nullptr);
        TForm* form = CreateNew<TForm>(owner.get());
        TStringStream input{AnsiString(kPagesForm)};
        TMemoryStream binary;
        ObjectTextToBinary(&input, &binary);
        // Writing left the position at the end; reading has to start at the first byte.
        binary.SetPosition(0);
        // Fills the form that exists already, while the page control and its sheets are created
        // from the stream.
        binary.ReadComponent(form);

        auto* pages = dynamic_cast<TPageControl*>(form->FindComponent("Pages"));
        ASSERT_NE(pages, nullptr);
        ASSERT_EQ(pages->PageCount(), 3);
        // The text names Second before its object appears, so this passes only if the reference is
        // kept and resolved later.
        EXPECT_EQ(pages->ActivePage(), pages->Pages(1));
        EXPECT_FALSE(pages->Pages(0)->Visible());
        EXPECT_TRUE(pages->Pages(1)->Visible());
        // Only the active sheet is visible. The third also has TabVisible = False, which leaves it
        // without a tab index.
        EXPECT_FALSE(pages->Pages(2)->Visible());
        EXPECT_EQ(pages->Pages(2)->TabIndex(), -1);
        EXPECT_EQ(pages->TabIndex(), 1);

        TMemoryStream written;
        // Writes the form back to binary and turns that into text, the reverse of the way in.
        written.WriteComponent(form);
        written.SetPosition(0);
        TMemoryStream text;
        ObjectBinaryToText(&written, &text);
        // Compares every byte, so the order of the properties, which of them are written, the
        // indentation and the "\r\n" line ends all have to match the constant.
        EXPECT_EQ(VclGraphicsTest::Bytes(text), std::string(kPagesForm));
    }
    UnRegisterClass(TTabSheet::ClassInfo());
    UnRegisterClass(TPageControl::ClassInfo());
}

} // namespace
