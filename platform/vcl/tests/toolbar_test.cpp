// Tool bars on a shown form: the buttons' order and layout, the edges, clicks on
// buttons with actions, check and grouped buttons, and the flat buttons' pixels.
#include "forms_test_classes.h"
#include "stdctrls_fixture.h"

#include <platform/vcl/comctrls.h>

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

} // namespace
