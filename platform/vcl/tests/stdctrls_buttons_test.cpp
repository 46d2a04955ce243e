// Buttons, check boxes, radio buttons and group boxes on a shown form: clicks by the
// mouse and by code, the default and cancel buttons, mnemonics, radio groups and the
// group box's frame.
#include "graphics_test_util.h"
#include "stdctrls_fixture.h"
#include "vcl_test_classes.h"

namespace {

using namespace Vcl;
using VclGraphicsTest::Px;
using VclGraphicsTest::PxOf;
using VclStdTest::StdControlsTest;
using Events = std::vector<std::string>;

using ButtonTest = StdControlsTest;

// Drives buttons, check boxes, radio buttons and group boxes with mouse clicks, with dialog
// messages sent to the form and with setters, then checks their state, native window styles,
// pixels and OnClick events. Handlers from log_ record entries such as "btnOk OnClick"; Take
// returns what has gathered and empties the log, so each check sees only the events since the last
// one. Where setup itself may fire events, a test attaches the handlers late or discards the log
// before the step it measures.
TEST_F(ButtonTest, AClickCallsOnClickOnce)
{
    TButton* ok = Make<TButton>("btnOk", form_, 10, 10);
    ok->SetCaption("OK");
    ok->SetModalResult(1);
    ok->OnClick = log_.OnClick();
    ClickAt(ok->Handle(), 10, 10);
    EXPECT_EQ(log_.Take(), Events{"btnOk OnClick"});
    EXPECT_TRUE(ok->Focused());
}

TEST_F(ButtonTest, TheDefaultButtonIsTheDefPushButtonUntilAnotherButtonHasTheFocus)
{
    TButton* ok = Make<TButton>("btnOk", form_, 10, 10);
    TButton* cancel = Make<TButton>("btnCancel", form_, 100, 10);
    TEdit* edit = Make<TEdit>("Edit1", form_, 10, 50);
    ok->SetDefault(true);
    // The low style bits hold a button type as a number, not as separate flags, and BS_PUSHBUTTON
    // is 0. The masked value must therefore be compared whole; testing for a set bit could not
    // recognise a plain button.
    const auto type = [](TButton* b) { return Style(b->Handle()) & platform::BS_TYPEMASK; };
    EXPECT_EQ(type(ok), platform::BS_DEFPUSHBUTTON);
    EXPECT_EQ(type(cancel), platform::BS_PUSHBUTTON);
    cancel->SetFocus();
    EXPECT_EQ(type(ok), platform::BS_PUSHBUTTON);
    EXPECT_EQ(type(cancel), platform::BS_DEFPUSHBUTTON);
    // An edit is no button, so moving the focus to it hands the default look back to btnOk.
    edit->SetFocus();
    EXPECT_EQ(type(ok), platform::BS_DEFPUSHBUTTON);
    EXPECT_EQ(type(cancel), platform::BS_PUSHBUTTON);
}

TEST_F(ButtonTest, EnterAndEscapeClickTheDefaultAndTheCancelButtonWhenTheyCanTakeTheFocus)
{
    struct Case
    {
        WPARAM key;
        bool visible, enabled;
        Events clicked;
    };
    const Case cases[] = {
        {platform::VK_RETURN, true, true, {"btnOk OnClick"}},
        {platform::VK_ESCAPE, true, true, {"btnCancel OnClick"}},
        {platform::VK_RETURN, false, true, {}},
        {platform::VK_ESCAPE, true, false, {}},
    };
    TButton* ok = Make<TButton>("btnOk", form_, 10, 10);
    TButton* cancel = Make<TButton>("btnCancel", form_, 100, 10);
    ok->SetDefault(true);
    cancel->SetCancel(true);
    ok->OnClick = log_.OnClick();
    cancel->OnClick = log_.OnClick();
    for (const Case& c : cases) {
        // Both buttons get the same flags, so a hidden or disabled target cannot be replaced by
        // the other one: the expected log is then empty.
        for (TButton* b : {ok, cancel}) {
            b->SetVisible(c.visible);
            b->SetEnabled(c.enabled);
        }
        form_->Perform(CM_DIALOGKEY, c.key, 0);
        EXPECT_EQ(log_.Take(), c.clicked) << c.key << " " << c.visible << c.enabled;
    }
}

TEST_F(ButtonTest, MnemonicsClickToggleCheckAndSelect)
{
    TButton* cancel = Make<TButton>("btnCancel", form_, 10, 10);
    cancel->SetCaption("Abbre&chen");
    cancel->OnClick = log_.OnClick();
    TCheckBox* check = Make<TCheckBox>("chkAll", form_, 10, 40);
    check->SetCaption("&Alle");
    TRadioButton* radio = Make<TRadioButton>("rbNew", form_, 10, 70);
    radio->SetCaption("&Neu");
    TGroupBox* group = Make<TGroupBox>("grpMore", form_, 150, 10);
    group->SetCaption("&Mehr");
    // Gives the group box something to focus, since its mnemonic is expected to land on a control
    // inside it.
    TEdit* inner = Make<TEdit>("edtInner", group, 10, 20);

    // The characters are sent in lower case although "&Alle", "&Neu" and "&Mehr" mark capitals, so
    // matching has to ignore case. A result of 1 means some control took the character; 'z', which
    // no caption marks, must give 0.
    EXPECT_EQ(form_->Perform(CM_DIALOGCHAR, 'c', 0), 1);
    EXPECT_EQ(log_.Take(), Events{"btnCancel OnClick"});
    EXPECT_EQ(form_->Perform(CM_DIALOGCHAR, 'a', 0), 1);
    EXPECT_TRUE(check->Focused());
    EXPECT_EQ(check->State(), cbChecked);
    EXPECT_EQ(form_->Perform(CM_DIALOGCHAR, 'n', 0), 1);
    VclFocusTest::Run();
    EXPECT_TRUE(radio->Focused());
    EXPECT_TRUE(radio->Checked());
    EXPECT_EQ(form_->Perform(CM_DIALOGCHAR, 'm', 0), 1);
    EXPECT_TRUE(inner->Focused());
    EXPECT_EQ(form_->Perform(CM_DIALOGCHAR, 'z', 0), 0);
}

using CheckBoxTest = StdControlsTest;

TEST_F(CheckBoxTest, ClicksMoveTheStateAsTheClassLibraryDoes)
{
    struct Case
    {
        bool allowGrayed;
        std::vector<TCheckBoxState> states; // after each click, from cbUnchecked
    };
    const Case cases[] = {
        {true, {cbGrayed, cbChecked, cbUnchecked}},
        {false, {cbChecked, cbUnchecked}},
    };
    for (const Case& c : cases) {
        // Both boxes stay on the form together, so the second goes to Top 40, clear of the first
        // at 10.
        TCheckBox* box =
            Make<TCheckBox>(c.allowGrayed ? "chkGrayed" : "chkPlain", form_, 10, c.allowGrayed ? 10 : 40);
        box->SetAllowGrayed(c.allowGrayed);
        box->OnClick = log_.OnClick();
        for (TCheckBoxState expected : c.states) {
            ClickAt(box->Handle(), 6, 8);
            EXPECT_EQ(box->State(), expected) << c.allowGrayed;
            // The cast works because the states have the same numbers as the native check values:
            // unchecked 0, checked 1, grayed 2. Checking the window as well catches a control
            // whose own state has drifted from what is displayed.
            EXPECT_EQ(platform::SendMessageW(box->Handle(), platform::BM_GETCHECK, 0, 0), LRESULT(expected));
            EXPECT_EQ(log_.Take().size(), 1u) << c.allowGrayed;
        }
    }
}

TEST_F(CheckBoxTest, CheckedFromCodeClicksOnlyForAChange)
{
    TCheckBox* box = Make<TCheckBox>("chkCode", form_, 10, 10);
    box->OnClick = log_.OnClick();
    box->SetChecked(true);
    EXPECT_EQ(log_.Take(), Events{"chkCode OnClick"});
    // Sets the value it already has, so the log must stay empty.
    box->SetChecked(true);
    EXPECT_TRUE(log_.Take().empty());
    EXPECT_EQ(Style(box->Handle()) & platform::BS_LEFTTEXT, 0u);
    // The alignment is carried by a window style bit, shown clear just before. The check mark has
    // to survive the change both in the control and in its window.
    box->SetAlignment(taLeftJustify);
    EXPECT_NE(Style(box->Handle()) & platform::BS_LEFTTEXT, 0u);
    EXPECT_TRUE(box->Checked());
    EXPECT_EQ(platform::SendMessageW(box->Handle(), platform::BM_GETCHECK, 0, 0),
              LRESULT(platform::BST_CHECKED));
}

using RadioButtonTest = StdControlsTest;

// A and B on the form, C in a group box; A checked.
class RadioGroupTest : public StdControlsTest
{
protected:
    void SetUp() override
    {
        // Must come first: the form and the log used below belong to the base fixture.
        StdControlsTest::SetUp();
        a_ = Make<TRadioButton>("rbA", form_, 10, 10);
        b_ = Make<TRadioButton>("rbB", form_, 10, 40);
        group_ = Make<TGroupBox>("grp", form_, 150, 10);
        c_ = Make<TRadioButton>("rbC", group_, 10, 30);
        // rbC has the group box as its parent, so checking rbA afterwards leaves it checked; both
        // groups start with one checked button.
        c_->SetChecked(true);
        a_->SetChecked(true);
        // Attached after the initial checks, so those leave nothing in the log.
        for (TRadioButton* r : {a_, b_, c_})
            r->OnClick = log_.OnClick();
        WinTest::Pump();
    }
    TRadioButton* a_ = nullptr;
    TRadioButton* b_ = nullptr;
    TRadioButton* c_ = nullptr;
    TGroupBox* group_ = nullptr;
};

TEST_F(RadioGroupTest, AClickChecksTheButtonAndUnchecksItsSiblingsOnly)
{
    ClickAt(b_->Handle(), 6, 8);
    EXPECT_EQ(log_.Take(), Events{"rbB OnClick"});
    EXPECT_TRUE(b_->Checked());
    EXPECT_FALSE(a_->Checked());
    // Only buttons with the same parent exclude each other.
    EXPECT_TRUE(c_->Checked());
    // The tab stop moves along with the check, so the Tab key reaches the checked button of the
    // group.
    EXPECT_FALSE(a_->TabStop());
    EXPECT_TRUE(b_->TabStop());
    EXPECT_EQ(platform::SendMessageW(a_->Handle(), platform::BM_GETCHECK, 0, 0),
              LRESULT(platform::BST_UNCHECKED));
}

TEST_F(RadioGroupTest, TheKeyboardsFocusChecksAndAPressClicksOnce)
{
    b_->SetChecked(true);
    // Drops the event from checking rbB by code; what follows must come from the focus change
    // alone.
    log_.Take();
    a_->SetFocus();
    VclFocusTest::Run();
    EXPECT_TRUE(a_->Checked());
    EXPECT_EQ(log_.Take(), Events{"rbA OnClick"});

    // Unchecked first so that the press makes a real change. The press also brings the focus,
    // which by itself checks a radio button, so focus and click together must still log one event.
    c_->SetChecked(false);
    log_.Take();
    ClickAt(c_->Handle(), 6, 8);
    EXPECT_TRUE(c_->Checked());
    EXPECT_EQ(log_.Take(), Events{"rbC OnClick"});
}

using GroupBoxTest = StdControlsTest;

TEST_F(GroupBoxTest, TheFramePaintsItsEdgesHalfwayDownTheFontsHeight)
{
    form_->SetColor(clBtnFace);
    TGroupBox* group = Make<TGroupBox>("grp", form_, 10, 10);
    group->SetBounds(10, 10, 100, 50);
    // A font whose "0" is 16 pixels high.
    int height = -8;
    // Tries heights -8 down to -29 and measures after each one, ending as soon as "0" is 16 pixels
    // high. By then height has already moved one step past the font in use, so it must not be read
    // afterwards. The assertion below stops the test if no height fits, as the pixel positions
    // depend on 16.
    for (; height > -30 && group->Canvas()->TextHeight(AnsiString("0")) != 16; --height) {
        group->Font()->SetHeight(height);
        group->Canvas()->SetFont(group->Font());
    }
    ASSERT_EQ(group->Canvas()->TextHeight(AnsiString("0")), 16);
    struct Case
    {
        bool ctl3D;
        std::vector<std::pair<TPoint, std::uint32_t>> pixels;
    };
    const std::uint32_t frame = PxOf(ColorToRGB(clWindowFrame));
    const std::uint32_t face = Px(240, 240, 240), shadow = Px(160, 160, 160), light = Px(255, 255, 255);
    // The top edge lies at 16 / 2 - 1 = 7. In 3D a shadow rectangle runs from (0, 7) to (98, 48)
    // and a light one, shifted by a pixel, from (1, 8) to (99, 49). The flat frame is a single
    // rectangle from (0, 7) to (99, 49), which leaves (1, 8) in the face colour.
    const Case cases[] = {
        {true,
         {{{0, 7}, shadow},
          {{98, 48}, shadow},
          {{1, 8}, light},
          {{99, 49}, light},
          {{50, 25}, face},
          {{0, 5}, face}}},
        {false, {{{0, 7}, frame}, {{99, 49}, frame}, {{1, 8}, face}, {{50, 25}, face}}},
    };
    for (const Case& c : cases) {
        group->SetCtl3D(c.ctl3D);
        // Repaints the whole box with its background erased, so no line of the previous case's
        // frame can be read as this one's.
        platform::InvalidateRect(group->Handle(), nullptr, 1);
        WinTest::Pump();
        const auto pixels = WinTest::Pixels(group->Handle());
        // The group is 100 pixels wide, so (98, 48) is index 48 * 100 + 98 = 4898.
        for (const auto& [at, expected] : c.pixels)
            EXPECT_EQ(pixels[std::size_t(at.y * 100 + at.x)], expected)
                << c.ctl3D << " (" << at.x << ", " << at.y << ")";
    }

    // The children align inside the frame, below the caption's line.
    TEdit* edit = Make<TEdit>("edt", group, 0, 0);
    // Alignment replaces the edit's own position with the group's inner area: Top is the 16-pixel
    // caption line plus one pixel of frame, and Left is that one pixel.
    edit->SetAlign(alClient);
    EXPECT_EQ(edit->Top(), 16 + 1);
    EXPECT_EQ(edit->Left(), 1);
}

} // namespace
