// The package's message box on Qt's offscreen platform, worked through the forms'
// test driver: the buttons, default and icon of the type flags, escape and the
// buttons' answers, the layout's arithmetic, and the boxes that the user switches
// off under a registry profile of the test.
#include "ovvclx_globalfunctions.h"

#include "../source/dialogs/ovvclx_messagebox.h"

#include <Hivemark_RegKey.h>
#include <kelmar/testing/Raised.h>

#include <platform/gdi.h>
#include <platform/keyboard.h>
#include <platform/registry_testing.h>
#include <platform/vcl/testing.h>
#include <platform/vcl/vcl_application.h>
#include <platform/vcl/vcl_exceptions.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace Vcl;
using namespace orvBasePkg;
using orvBasePkg::Private::TfrmMessageBox;
using Vcl::Testing::FormDriver;
using W = Textura::StringT<char16_t>;

// The one message box among the screen's forms (shown or not yet).
TfrmMessageBox* ShownBox()
{
    for (int i = 0; i < Screen->FormCount(); ++i)
        if (auto* form = dynamic_cast<TfrmMessageBox*>(Screen->Forms(i)))
            return form;
    return nullptr;
}

// The visible buttons, left to right.
std::vector<TButton*> VisibleButtons(TfrmMessageBox& form)
{
    std::vector<TButton*> buttons;
    for (int i = 0; i < form.ControlCount(); ++i)
        if (auto* button = dynamic_cast<TButton*>(form.Controls(i)); button && button->Visible())
            buttons.push_back(button);
    std::sort(buttons.begin(), buttons.end(), [](TButton* a, TButton* b) { return a->Left() < b->Left(); });
    return buttons;
}

std::string Text(const AnsiString& text)
{
    return text.c_str() ? text.c_str() : "";
}

class MessageBoxTest : public testing::Test
{
protected:
    void SetUp() override
    {
        Application->Initialize();
        Application->ClearTerminated_();
        driver_ = std::make_unique<FormDriver>();
        driver_->RunUntilIdle();
    }
    void TearDown() override
    {
        driver_->RunUntilIdle();
        driver_.reset();
        Application->ProcessMessages();
    }
    // Shows `box` modally; `actions` run inside its loop with the form.
    int Show(IMessageBox& box, std::function<void(TfrmMessageBox&)> actions)
    {
        driver_->AnswerNextModal("frmMessageBox", [actions](FormDriver&) {
            TfrmMessageBox* form = ShownBox();
            ASSERT_NE(nullptr, form);
            actions(*form);
        });
        return box.ShowModal();
    }
    std::unique_ptr<FormDriver> driver_;
};

TEST_F(MessageBoxTest, FlagsChooseButtonsDefaultAndIcon)
{
    struct Row
    {
        int flags;
        std::vector<std::string> buttons; // left to right
        std::string defaultButton;        // empty: none
        std::uint16_t icon;
    };
    const Row rows[] = {
        {0x24, {"&Yes", "&No"}, "&Yes", platform::IDI_QUESTION},
        {0x124, {"&Yes", "&No"}, "&No", platform::IDI_QUESTION},
        {0x300, {"OK"}, "", platform::IDI_WARNING},
        {0x06, {"OK"}, "OK", platform::IDI_WARNING},
        {0x03, {"&Yes", "&No", "Cancel"}, "&Yes", platform::IDI_WARNING},
        {0x10, {"OK"}, "OK", platform::IDI_ERROR},
        {0x30, {"OK"}, "OK", platform::IDI_WARNING},
        {0x42, {"&Abort", "&Retry", "&Ignore"}, "&Abort", platform::IDI_INFORMATION},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.flags);
        Holdwell::CoPtr<IMessageBox> box = CreateMessageBox(u"Short text", u"Caption", row.flags);
        std::vector<std::string> captions;
        std::string defaultButton;
        platform::HICON icon = nullptr;
        const int result = Show(*box, [&](TfrmMessageBox& form) {
            for (TButton* button : VisibleButtons(form)) {
                captions.push_back(Text(button->Caption()));
                if (button->Default())
                    defaultButton = Text(button->Caption());
            }
            icon = form.Image1->Picture()->Icon()->Handle();
            EXPECT_EQ("Caption", Text(form.Caption()));
            driver_->Escape();
        });
        EXPECT_EQ(row.buttons, captions);
        EXPECT_EQ(row.defaultButton, defaultButton);
        EXPECT_EQ(platform::LoadIconW(nullptr, reinterpret_cast<const char16_t*>(std::uintptr_t(row.icon))),
                  icon);
        EXPECT_EQ(2, result);
    }
}

TEST_F(MessageBoxTest, TheClickedButtonAnswersItsId)
{
    struct Row
    {
        int flags;
        std::string button;
        int result;
    };
    // Three buttons under a short text: the row stays inside the form, so each is clicked.
    const Row rows[] = {{0x24, "btnNo", 7},    {0x05, "btnRetry", 4},  {0x00, "btnOk", 1},
                        {0x02, "btnAbort", 3}, {0x02, "btnIgnore", 5}, {0x03, "btnCancel", 2}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.button);
        Holdwell::CoPtr<IMessageBox> box = CreateMessageBox(u"Click", u"Caption", row.flags);
        EXPECT_EQ(row.result,
                  Show(*box, [&](TfrmMessageBox&) { driver_->Click("frmMessageBox." + row.button); }));
    }
    Holdwell::CoPtr<IMessageBox> box = CreateMessageBox(u"Close", u"Caption", 0x24);
    EXPECT_EQ(2, Show(*box, [](TfrmMessageBox& form) { form.Close(); }));
}

TEST_F(MessageBoxTest, LayoutSizesTheFormToTheTextAndCentresTheButtons)
{
    std::u16string forty;
    for (int i = 0; i < 40; ++i)
        forty += u"line\r\n";
    forty += u"end";
    struct Row
    {
        std::u16string text;
        int flags;
        bool checkBox;
    };
    // The last row's buttons lie beyond the narrowed form at their designed places
    // until they are placed: the check box keeps its place above them all the same.
    const Row rows[] = {{u"One line.", 0x24, false},
                        {forty, 0x03, false},
                        {u"One line.", 0x00, true},
                        {u"Ok?", 0x02, false},
                        {u"Delete the selected term and its 3 links?", 0x24, true}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.flags);
        Holdwell::CoPtr<IMessageBox> box = CreateMessageBox(W(row.text.c_str()), u"Layout", row.flags);
        if (row.checkBox)
            box->ShowDontShowAgainBox(u"Don't show this message again");
        ASSERT_NE(nullptr, ShownBox());
        const int designedHeight = ShownBox()->Height();
        Show(*box, [&](TfrmMessageBox& form) {
            const std::vector<TButton*> buttons = VisibleButtons(form);
            const int n = static_cast<int>(buttons.size());
            ASSERT_GT(n, 0);
            int left = (form.Width() - (n * 82 + (n - 1) * 7)) / 2;
            EXPECT_GE(left, 0) << "every button inside the form";
            for (TButton* button : buttons) {
                EXPECT_EQ(82, button->Width());
                EXPECT_EQ(23, button->Height());
                EXPECT_EQ(left, button->Left());
                left += 82 + 7;
            }
            // The text measured in the form's font, as the layout measures it.
            TControlCanvas canvas;
            canvas.SetControl(&form);
            canvas.Font()->Assign(form.Font());
            const platform::HDC dc = canvas.Handle();
            platform::RECT rect{0, 0, 630, Screen->Height()};
            platform::DrawTextExW(dc, row.text.c_str(), static_cast<int>(row.text.size()), &rect, 0x2C50,
                                  nullptr);
            const int h = rect.bottom;
            if (row.text == forty) {
                // designed 96 + the frame, grown by h - 54 and the buttons' extra pixel
                // Grown by h - 54 and the buttons' extra pixel.
                EXPECT_EQ(designedHeight + h - 54 + 1, form.Height());
                EXPECT_EQ(h + 1, form.memMessage->Height());
            } else if (!row.checkBox) {
                EXPECT_EQ(123, form.Height());
                // Moved down by half of what the memo has more than the text (the memo
                // keeps its bottom edge, so its height after the move is not the one before).
                const int moved = form.memMessage->Top() - 6;
                EXPECT_GT(moved, 0);
                EXPECT_NEAR((form.memMessage->Top() + form.memMessage->Height() - 6 - h) / 2, moved, 1);
            } else {
                EXPECT_TRUE(form.cbDontShowAgain->Visible());
                EXPECT_EQ(buttons[0]->Top() - 7,
                          form.cbDontShowAgain->Top() + form.cbDontShowAgain->Height());
                EXPECT_GE(form.Width(), 4 * 9 + form.cbDontShowAgain->Width());
            }
            driver_->Escape();
        });
    }
}

TEST_F(MessageBoxTest, AnExceptionIsShownWithTheErrorIcon)
{
    std::u16string text;
    std::string caption;
    platform::HICON icon = nullptr;
    driver_->AnswerNextModal("frmMessageBox", [&](FormDriver& driver) {
        text = driver.TextOfW("frmMessageBox.memMessage");
        caption = driver.TextOf("frmMessageBox");
        icon = driver.Find<TImage>("frmMessageBox.Image1").Picture()->Icon()->Handle();
        driver.Click("frmMessageBox.btnOk");
    });
    EConvertError e("'x' is not a valid integer value");
    ShowException(&e);
    EXPECT_EQ(u"'x' is not a valid integer value", text);
    EXPECT_EQ("Exception ", caption);
    EXPECT_EQ(
        platform::LoadIconW(nullptr, reinterpret_cast<const char16_t*>(std::uintptr_t(platform::IDI_ERROR))),
        icon);
}

class UnobtrusiveTest : public MessageBoxTest
{
protected:
    void SetUp() override
    {
        MessageBoxTest::SetUp();
        auto* profiler = new Hivemark::RegProfiler(platform::HKEY_CURRENT_USER, u"SOFTWARE");
        profiler->SetCompanyName(u"KelmarTest");
        profiler->SetApplicationName(u"MessageBoxes");
        profiler_ = Holdwell::RefPtrC<Hivemark::RegProfiler>(profiler);
    }
    // The value 4711 under the key, or -1 when it is missing.
    int Stored()
    {
        if (!profiler_->KeyExists(u"UnobtrusiveMessageBoxes"))
            return -1;
        Hivemark::RegKey key(true);
        profiler_->OpenKey(key, u"UnobtrusiveMessageBoxes", 0x20019);
        int value = -1;
        key.GetValue(u"4711", value, -1);
        return value;
    }
    // The box of id 4711; `tick` sets the check box before OK; `seen` the check box
    // as it came up (false when no box was shown).
    int Call(bool force, std::optional<bool> tick, bool& show, bool& seen)
    {
        seen = false;
        if (tick)
            driver_->AnswerNextModal("frmMessageBox", [&, tick](FormDriver& driver) {
                TfrmMessageBox* form = ShownBox();
                ASSERT_NE(nullptr, form);
                seen = form->cbDontShowAgain->Checked();
                EXPECT_TRUE(form->cbDontShowAgain->Visible());
                if (form->cbDontShowAgain->Checked() != *tick)
                    driver.Click("frmMessageBox.cbDontShowAgain");
                driver.Click("frmMessageBox.btnOk");
            });
        return UnobtrusiveMessageBoxEx(profiler_, 4711, u"Switch me off", u"Note", 0, force, show);
    }
    platform::TemporaryRegistry registry_;
    Holdwell::RefPtrC<Hivemark::RegProfiler> profiler_;
};

TEST_F(UnobtrusiveTest, TheChoiceIsStoredPerIdAndResetShowsAgain)
{
    bool show = false, seen = true;
    EXPECT_EQ(1, Call(false, true, show, seen));
    EXPECT_FALSE(seen); // no value: the check box comes up clear
    EXPECT_FALSE(show);
    EXPECT_EQ(0, Stored());

    show = true;
    EXPECT_EQ(0, Call(false, std::nullopt, show, seen));
    EXPECT_FALSE(show);

    EXPECT_EQ(1, Call(true, false, show, seen));
    EXPECT_TRUE(seen); // shown only because of force: ticked
    EXPECT_TRUE(show);
    EXPECT_EQ(1, Stored());

    EXPECT_EQ(1, Call(false, true, show, seen));
    EXPECT_EQ(0, Stored());
    platform::INPUT shift{};
    shift.type = platform::INPUT_KEYBOARD;
    shift.ki.wVk = platform::VK_SHIFT;
    platform::SendInput(1, &shift, sizeof(shift));
    driver_->RunUntilIdle();
    EXPECT_EQ(1, Call(false, true, show, seen));
    EXPECT_TRUE(seen);
    shift.ki.dwFlags = platform::KEYEVENTF_KEYUP;
    platform::SendInput(1, &shift, sizeof(shift));
    driver_->RunUntilIdle();

    ResetAllUnobtrusiveMessageBoxes(profiler_);
    EXPECT_EQ(-1, Stored());
    EXPECT_EQ(1, Call(false, false, show, seen));
    EXPECT_FALSE(seen);
    EXPECT_EQ(1, Stored());
}

TEST_F(UnobtrusiveTest, AnEmptyProfilerAlwaysShowsAndCannotBeReset)
{
    bool show = false, seen = true;
    driver_->AnswerNextModal("frmMessageBox", [&](FormDriver& driver) {
        seen = ShownBox()->cbDontShowAgain->Checked();
        driver.Click("frmMessageBox.cbDontShowAgain");
        driver.Click("frmMessageBox.btnOk");
    });
    EXPECT_EQ(1, UnobtrusiveMessageBoxEx({}, 4711, u"No profile", u"Note", 0, false, show));
    EXPECT_FALSE(seen);
    EXPECT_FALSE(show);
    EXPECT_EQ(-1, Stored());
    EXPECT_EQ(0u, KelmarTest::RaisedText([] {
                      ResetAllUnobtrusiveMessageBoxes({});
                  }).find(KelmarTest::AssertionHead("!pRegProfiler.IsEmpty()") + "ovvclx_globalfunctions"));
}

} // namespace
