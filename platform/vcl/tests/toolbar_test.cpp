// Tool bars on a shown form: the buttons' order and layout, the edges, clicks on
// buttons with actions, check and grouped buttons, and the flat buttons' pixels.
#include "forms_test_classes.h"
#include "graphics_test_util.h"
#include "stdctrls_fixture.h"

#include <platform/vcl/comctrls.h>
#include <platform/vcl/menus.h>

namespace {

using namespace Vcl;
using VclFormsTest::TSink;
using VclStdTest::StdControlsTest;

class ToolBarTest : public StdControlsTest
{
protected:
    void SetUp() override
    {
        StdControlsTest::SetUp();
        bar_ = Make<TToolBar>("Bar", form_, 0, 0);
    }
    TToolButton* Add(const char* name, TToolButtonStyle style = tbsButton, int width = 0)
    {
        auto* b = Create<TToolButton>(owner_.get());
        b->SetName(name);
        b->SetStyle(style);
        if (width)
            b->SetWidth(width);
        b->SetParent(bar_);
        return b;
    }
    std::vector<std::string> Order() const
    {
        std::vector<std::string> out;
        for (int i = 0; i < bar_->ButtonCount(); ++i)
            out.push_back(bar_->Buttons(i)->Name().c_str());
        return out;
    }
    // A click on the button's middle, through the bar's window.
    void ClickButton(TToolButton* b)
    {
        ClickAt(bar_->Handle(), b->Left() + b->Width() / 2, b->Top() + b->Height() / 2);
    }
    std::uint32_t Pixel(int x, int y)
    {
        platform::UpdateWindow(bar_->Handle());
        WinTest::Pump();
        const auto pixels = WinTest::Pixels(bar_->Handle());
        return pixels[std::size_t(y * bar_->ClientWidth() + x)];
    }
    // The mouse at the bar's client point, and the mouse's idle step.
    void Hover(int x, int y)
    {
        platform::POINT p{x, y};
        platform::ClientToScreen(bar_->Handle(), &p);
        WinTest::MoveTo(p);
        WinTest::Pump();
        UpdateMouseControl();
    }
    // A list of one 16 x 16 image of one colour.
    TCustomImageList* Solid(TColor colour)
    {
        auto* list = Create<TImageList>(owner_.get());
        list->AddMasked(VclGraphicsTest::Filled(16, 16, colour).get(), clFuchsia);
        return list;
    }
    TToolBar* bar_ = nullptr;
};

TEST_F(ToolBarTest, NewButtonsGoToTheLeadingEdge)
{
    EXPECT_EQ(bar_->Align(), alTop);
    EXPECT_EQ(bar_->Height(), 29);
    for (const char* name : {"Last", "Next", "Previous", "First"})
        Add(name);
    EXPECT_EQ(Order(), (std::vector<std::string>{"First", "Previous", "Next", "Last"}));
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(bar_->Buttons(i)->Left(), 23 * i);
        EXPECT_EQ(bar_->Buttons(i)->Index(), i);
        EXPECT_EQ(bar_->Buttons(i)->Width(), 23);
        EXPECT_EQ(bar_->Buttons(i)->Height(), 22);
    }
    // A divider of its own width, then a button, both to the front.
    Add("Divider", tbsDivider, 12);
    Add("Delete");
    EXPECT_EQ(Order(), (std::vector<std::string>{"Delete", "Divider", "First", "Previous", "Next", "Last"}));
    EXPECT_EQ(bar_->Buttons(1)->Width(), 12);
    EXPECT_EQ(bar_->Buttons(2)->Left(), 35);

    // A Left past the last moves the button to the end.
    bar_->Buttons(0)->SetLeft(500);
    EXPECT_EQ(Order(), (std::vector<std::string>{"Divider", "First", "Previous", "Next", "Last", "Delete"}));
    EXPECT_EQ(bar_->Buttons(5)->Left(), 12 + 4 * 23);
    // Leaving the bar takes the button out of the order.
    bar_->Buttons(0)->SetParent(form_);
    EXPECT_EQ(bar_->ButtonCount(), 5);
    EXPECT_EQ(bar_->Buttons(0)->Left(), 0);
}

TEST_F(ToolBarTest, RowsWrapAndAutoSizeFollowsThem)
{
    bar_->SetEdgeBorders({});
    bar_->SetAlign(alNone);
    bar_->SetBounds(0, 0, 100, 29);
    EXPECT_EQ(bar_->ClientRect(), (TRect{0, 0, 100, 29})) << "no edges: the whole window";
    bar_->SetButtonWidth(24);
    bar_->SetButtonHeight(24);
    for (const char* name : {"E", "D", "C", "B", "A"})
        Add(name);
    EXPECT_EQ(bar_->RowCount(), 2);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(bar_->Buttons(i)->BoundsRect(), (TRect{24 * i, 0, 24 * i + 24, 24}));
    EXPECT_EQ(bar_->Buttons(4)->BoundsRect(), (TRect{0, 24, 24, 48}));

    bar_->SetAutoSize(true);
    EXPECT_EQ(bar_->Height(), 48);
    // The default edge: the top, raised inner and lowered outer, two pixels.
    bar_->SetEdgeBorders({ebTop});
    EXPECT_EQ(bar_->ClientHeight(), 48);
    EXPECT_EQ(bar_->Height(), 50);

    // Without Wrapable one row; Wrap still breaks after its button.
    bar_->SetWrapable(false);
    EXPECT_EQ(bar_->RowCount(), 1);
    bar_->Buttons(1)->SetWrap(true);
    EXPECT_EQ(bar_->RowCount(), 2);
    EXPECT_EQ(bar_->Buttons(2)->BoundsRect(), (TRect{0, 24, 24, 48}));
}

TEST_F(ToolBarTest, ClicksRunActionsAndToggleCheckButtons)
{
    auto* action = Create<TAction>(owner_.get());
    int runs = 0;
    TSink<void(TObject*)> execute([&](TObject*) { ++runs; });
    action->SetOnExecute(execute.Event());
    TToolButton* run = Add("Run");
    run->SetAction(action);
    WinTest::Pump();
    ClickButton(run);
    EXPECT_EQ(runs, 1);

    TToolButton* check = Add("Check", tbsCheck);
    ClickButton(check);
    EXPECT_TRUE(check->Down());
    ClickButton(check);
    EXPECT_FALSE(check->Down());

    // Three grouped check buttons: one down at a time, and it stays down.
    std::vector<TToolButton*> group;
    for (const char* name : {"G3", "G2", "G1"}) {
        group.insert(group.begin(), Add(name, tbsCheck));
        group.front()->SetGrouped(true);
    }
    const auto downs = [&] {
        std::vector<bool> out;
        for (TToolButton* b : group)
            out.push_back(b->Down());
        return out;
    };
    ClickButton(group[0]);
    EXPECT_EQ(downs(), (std::vector<bool>{true, false, false}));
    ClickButton(group[2]);
    EXPECT_EQ(downs(), (std::vector<bool>{false, false, true}));
    ClickButton(group[2]);
    EXPECT_EQ(downs(), (std::vector<bool>{false, false, true})) << "without AllowAllUp";
    group[2]->SetAllowAllUp(true);
    ClickButton(group[2]);
    EXPECT_EQ(downs(), (std::vector<bool>{false, false, false}));
    group[1]->SetDown(true);
    EXPECT_EQ(downs(), (std::vector<bool>{false, true, false}));
    group[0]->SetDown(true);
    EXPECT_EQ(downs(), (std::vector<bool>{true, false, false}));
}

TEST_F(ToolBarTest, FlatButtonPixels)
{
    bar_->SetFlat(true);
    bar_->SetEdgeBorders({});
    TToolButton* divider = Add("Divider", tbsDivider, 12);
    TToolButton* b = Add("B"); // first: x 0 ... 23
    WinTest::Pump();
    const auto pixel = [&](int x, int y) {
        platform::UpdateWindow(bar_->Handle());
        WinTest::Pump();
        const auto pixels = WinTest::Pixels(bar_->Handle());
        return pixels[std::size_t(y * bar_->ClientWidth() + x)];
    };
    EXPECT_EQ(pixel(0, 0), 0xF0F0F0u) << "flat: nothing before the mouse comes";
    EXPECT_EQ(pixel(22, 21), 0xF0F0F0u);

    platform::POINT p{10, 10};
    platform::ClientToScreen(bar_->Handle(), &p);
    WinTest::MoveTo(p);
    WinTest::Pump();
    Application->Idle(platform::MSG{}); // the mouse's idle step: enter
    EXPECT_EQ(pixel(0, 0), 0xFFFFFFu);
    EXPECT_EQ(pixel(22, 21), 0xA0A0A0u);

    // Down and not under the mouse: face and highlight alternate inside.
    platform::POINT away{300, 200};
    platform::ClientToScreen(form_->Handle(), &away);
    WinTest::MoveTo(away);
    WinTest::Pump();
    Application->Idle(platform::MSG{});
    b->SetDown(true);
    EXPECT_EQ(pixel(0, 0), 0xA0A0A0u); // the sunken outer edge
    EXPECT_NE(pixel(5, 5), pixel(6, 5));
    EXPECT_EQ(pixel(5, 5), pixel(6, 6));
    for (int x : {5, 6})
        EXPECT_TRUE(pixel(x, 5) == 0xF0F0F0u || pixel(x, 5) == 0xFFFFFFu);

    // The divider's etched line lies in its middle column pair.
    const int mid = divider->Left() + 12 / 2;
    EXPECT_EQ(pixel(mid - 1, 10), 0xA0A0A0u);
    EXPECT_EQ(pixel(mid, 10), 0xFFFFFFu);
    EXPECT_EQ(pixel(mid - 1, 1), 0xF0F0F0u); // 2 below the top
    EXPECT_EQ(pixel(mid + 1, 10), 0xF0F0F0u);
}

// The image of the bar's lists: centred on the face, HotImages while hot, drawn
// disabled or from DisabledImages, moved by (1, 1) while down.
TEST_F(ToolBarTest, ButtonImagesFollowTheButtonsState)
{
    bar_->SetFlat(true);
    bar_->SetEdgeBorders({});
    bar_->SetImages(Solid(clRed));
    TToolButton* b = Add("B");
    b->SetImageIndex(0);
    Hover(300, 25); // away from the button
    // 23 x 22: the image at (3, 3) ... (18, 18), nothing else drawn.
    EXPECT_EQ(Pixel(3, 3), 0xFF0000u);
    EXPECT_EQ(Pixel(18, 18), 0xFF0000u);
    for (auto [x, y] : {std::pair{2, 3}, {19, 18}, {0, 0}, {22, 21}})
        EXPECT_EQ(Pixel(x, y), 0xF0F0F0u) << x << "," << y;

    b->SetEnabled(false);
    EXPECT_NE(Pixel(10, 10), 0xFF0000u) << "drawn disabled";
    bar_->SetDisabledImages(Solid(clBlue));
    EXPECT_EQ(Pixel(10, 10), 0x0000FFu);
    b->SetEnabled(true);

    bar_->SetHotImages(Solid(clLime));
    EXPECT_EQ(Pixel(10, 10), 0xFF0000u);
    Hover(10, 10);
    EXPECT_EQ(Pixel(10, 10), 0x00FF00u);
    EXPECT_EQ(Pixel(0, 0), 0xFFFFFFu);
    Hover(300, 25);

    b->SetDown(true);
    EXPECT_EQ(Pixel(19, 19), 0xFF0000u) << "moved by (1, 1)";
    EXPECT_NE(Pixel(3, 3), 0xFF0000u);
}

// Widths with captions: auto-sized buttons as wide as their content needs, side by
// side with List; a drop-down button 14 wider.
TEST_F(ToolBarTest, CaptionsWidenAutoSizedButtons)
{
    bar_->SetImages(Solid(clRed));
    TToolButton* b = Add("B");
    b->SetCaption("Speichern unter");
    b->SetImageIndex(0);
    TCanvas canvas;
    platform::HDC dc = platform::GetDC(nullptr);
    canvas.SetHandle(dc);
    canvas.SetFont(bar_->Font());
    const int text = canvas.TextWidth(AnsiString("Speichern unter"));
    canvas.SetHandle(nullptr);
    platform::ReleaseDC(nullptr, dc);
    ASSERT_GT(text + 8, 23);
    struct Case
    {
        bool captions, autoSize, list;
        TToolButtonStyle style;
        int width;
    };
    const Case cases[] = {
        {false, true, false, tbsButton, 23},
        {true, false, false, tbsButton, 23},
        {true, true, false, tbsButton, text + 8},
        {true, true, true, tbsButton, 16 + 3 + text + 8},
        {true, true, false, tbsDropDown, text + 8 + 14},
    };
    for (const Case& c : cases) {
        bar_->SetShowCaptions(c.captions);
        bar_->SetList(c.list);
        b->SetAutoSize(c.autoSize);
        b->SetStyle(c.style);
        bar_->SetButtonWidth(24);
        bar_->SetButtonWidth(23); // lays out again
        EXPECT_EQ(b->Width(), c.width) << c.captions << c.autoSize << c.list << int(c.style);
    }
}

// A drop-down button: its arrow part shows the menu at the button's bottom-left
// corner, drawn pressed while it is up; its main part runs the action.
TEST_F(ToolBarTest, DropDownArrowShowsTheMenuAndTheMainPartRunsTheAction)
{
    auto* action = Create<TAction>(owner_.get());
    int runs = 0;
    TSink<void(TObject*)> execute([&](TObject*) { ++runs; });
    action->SetOnExecute(execute.Event());
    auto* menu = Create<TPopupMenu>(owner_.get());
    menu->Items()->Add(NewItem("Eins", 0, false, true, nullptr, 0, "Eins", owner_.get()));
    Add("Other");
    TToolButton* drop = Add("Drop", tbsDropDown);
    drop->SetAction(action);
    drop->SetAllowAllUp(true);
    drop->SetDropdownMenu(menu);
    EXPECT_EQ(drop->Width(), 23 + 14);
    WinTest::Pump();
    const std::uint32_t raised = Pixel(drop->Left() + 23, 1);

    std::vector<TPoint> shown;
    std::uint32_t during = 0;
    TSink<void(TObject*)> popped([&](TObject*) {
        shown.push_back(menu->PopupPoint());
        during = Pixel(drop->Left() + 23, 1);
        platform::PostMessageW(PopupListWindow(), platform::WM_KEYDOWN, platform::VK_ESCAPE, 0);
    });
    menu->OnPopup = popped.Event();
    ClickAt(bar_->Handle(), drop->Left() + 23 + 7, 10);
    const TPoint corner = bar_->ClientToScreen(TPoint{drop->Left(), drop->Top() + drop->Height()});
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].x, corner.x);
    EXPECT_EQ(shown[0].y, corner.y);
    EXPECT_NE(during, raised) << "the arrow part drawn pressed while the menu is up";
    EXPECT_EQ(Pixel(drop->Left() + 23, 1), raised);
    EXPECT_EQ(runs, 0);

    ClickAt(bar_->Handle(), drop->Left() + 10, 10);
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(shown.size(), 1u);

    // Without an action or OnClick the whole button drops the menu down.
    drop->SetAction(nullptr);
    drop->OnClick = nullptr;
    ClickAt(bar_->Handle(), drop->Left() + 10, 10);
    EXPECT_EQ(shown.size(), 2u);
}

// The action link: Checked as Down both ways, and ImageIndex.
TEST_F(ToolBarTest, ActionLinkCarriesCheckedAndImageIndex)
{
    auto* action = Create<TAction>(owner_.get());
    TSink<void(TObject*)> execute([](TObject*) {});
    action->SetOnExecute(execute.Event()); // else it is disabled for want of a handler
    action->SetImageIndex(3);
    action->SetChecked(true);
    TToolButton* b = Add("Check", tbsCheck);
    b->SetAction(action);
    EXPECT_TRUE(b->Down());
    EXPECT_EQ(b->ImageIndex(), 3);
    action->SetImageIndex(1);
    EXPECT_EQ(b->ImageIndex(), 1);
    action->SetChecked(false);
    EXPECT_FALSE(b->Down());
    WinTest::Pump();
    ClickButton(b);
    EXPECT_TRUE(b->Down());
    EXPECT_TRUE(action->Checked()) << "a click on a check button checks its action";
    ClickButton(b);
    EXPECT_FALSE(action->Checked());
}

} // namespace
