// The string-edit dialog and the text editor as a user works them: what confirms,
// what cancels, where Enter goes, and that no form outlives the call.
#include "orvbasepkg_texteditor.h"
#include "ovvclx_formstringedit.h"

#include <platform/vcl/testing.h>
#include <platform/vcl/vcl_application.h>
#include <platform/vcl/vcl_screen.h>
#include <platform/winuser.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace OvVclxTest {
namespace {

using namespace Vcl;
using orvBasePkg::ExecuteDialog_EditText;
using orvBasePkg::ExecuteForm_StringEdit;
using orvBasePkg::TfrmTextEditor;
using orvBasePkg::TOvMemo;
using orvBasePkg::Private::TfrmStringEdit;
using Vcl::Testing::FormDriver;
using W = Textura::StringT<char16_t>;

// Copies by length and not up to the first zero, so the whole text is compared.
std::u16string U(const W& text)
{
    return std::u16string(text.c_str(), std::size_t(text.Length()));
}

// One of the two dialogs: its form's name and how it is opened.
struct Dialog
{
    const char* form;
    // Returns true when the user confirmed. `text` goes in as the initial text and comes back
    // changed only after a confirmation.
    std::function<bool(W& text)> run;
};

// Opened without an owner here; the confirm test passes one to see where the form ends up.
const Dialog kStringEdit{"frmStringEdit",
                         [](W& text) { return ExecuteForm_StringEdit(nullptr, W(u"Zelle"), text); }};
const Dialog kTextEditor{"frmTextEditor", [](W& text) { return ExecuteDialog_EditText(text, W(u"Notiz")); }};

class EditDialogsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // As the system's loop does: the characters of a key come from
        // TranslateMessage, so a key the class library takes (Tab, Escape) types none.
        translating_ = platform::winuser::SetTranslateCharacters(true);
        // The driver exists before the forms are counted and until they have been counted again,
        // so it cannot shift the comparison in TearDown.
        driver_ = std::make_unique<FormDriver>();
        forms_ = Screen->FormCount();
    }
    void TearDown() override
    {
        // Neither dialog outlives its call.
        EXPECT_EQ(Screen->FormCount(), forms_);
        // The driver goes before the remaining messages are processed. The translate setting is
        // put back last, as it would otherwise carry over into other tests.
        driver_.reset();
        Application->ProcessMessages();
        platform::winuser::SetTranslateCharacters(translating_);
    }

    // The memo has no name of its own; the driver finds it by the one given here.
    static void NameMemo(FormDriver& d, const std::string& form)
    {
        // Must run inside the modal answer, since the form exists only during the call. A form of
        // another class is left as it is.
        TComponent& found = d.Find(form);
        if (auto* edit = dynamic_cast<TfrmStringEdit*>(&found))
            edit->Memo()->SetName("memo");
        else if (auto* editor = dynamic_cast<TfrmTextEditor*>(&found))
            editor->Memo()->SetName("memo");
    }

    std::unique_ptr<FormDriver> driver_;
    int forms_ = 0;
    bool translating_ = false;
};

TEST_F(EditDialogsTest, StringEditConfirmsWithEnterOnOkAndTakesTheMemosText)
{
    W text(u"alt");
    TOwnedPtr<TComponent> owner = CreateOwned<TComponent>(nullptr);
    // The answer is registered before the dialog is opened, because the opening call returns only
    // when the dialog has closed. The steps run in between, while the form is modal.
    driver_->AnswerNextModal("frmStringEdit", [&](FormDriver& d) {
        NameMemo(d, "frmStringEdit");
        EXPECT_EQ(d.Find("frmStringEdit").Owner(), owner.get());
        EXPECT_EQ(d.TextOf("frmStringEdit"), "Zelle");
        EXPECT_TRUE(d.Find<TfrmStringEdit>("frmStringEdit").Memo()->Focused());
        EXPECT_EQ(d.TextOf("frmStringEdit.memo"), "alt");
        // Selects the old text so that the typing replaces it: "alt" becomes "neu" and not
        // "altneu". The Tab that follows leaves the memo for the button and adds no character.
        d.PressKeys("Ctrl+A");
        d.TypeText("neu");
        d.Tab();
        EXPECT_EQ(d.FocusedPath(), "frmStringEdit.btnOK");
        d.Enter();
    });
    EXPECT_TRUE(ExecuteForm_StringEdit(owner.get(), W(u"Zelle"), text));
    EXPECT_EQ(U(text), u"neu");
    EXPECT_EQ(owner->ComponentCount(), 0) << "the form left its owner";
}

TEST_F(EditDialogsTest, StringEditEnterInsideTheMemoIsALineBreak)
{
    W text(u"alt");
    driver_->AnswerNextModal("frmStringEdit", [](FormDriver& d) {
        NameMemo(d, "frmStringEdit");
        // Moves the caret behind "alt", so the line break and the new text are appended. As Enter
        // belongs to the memo here, the dialog is confirmed by a click.
        d.PressKeys("End");
        d.Enter();
        d.TypeText("neu");
        EXPECT_TRUE(d.Exists("frmStringEdit")) << "Enter in the memo left the form open";
        EXPECT_EQ(d.TextOfW("frmStringEdit.memo"), u"alt\r\nneu");
        d.Click("frmStringEdit.btnOK");
    });
    EXPECT_TRUE(ExecuteForm_StringEdit(nullptr, W(u"Zelle"), text));
    EXPECT_EQ(U(text), u"alt\r\nneu");
}

TEST_F(EditDialogsTest, CancellingEitherDialogLeavesTheTextUnchanged)
{
    const struct
    {
        const char* how;
        std::function<void(FormDriver& d, const std::string& form)> cancel;
    } kWays[] = {
        {"Escape", [](FormDriver& d, const std::string&) { d.Escape(); }},
        {"the cancel button", [](FormDriver& d, const std::string& form) { d.Click(form + ".btnCancel"); }},
        {"closing the window",
         [](FormDriver& d, const std::string& form) {
             auto& window = d.Find<TCustomForm>(form);
             // The message is posted and not sent, so it waits in the queue. The run until idle
             // delivers it before the answer ends.
             platform::PostMessageW(window.Handle(), platform::WM_CLOSE, 0, 0);
             d.RunUntilIdle();
         }},
    };
    // Two dialogs and three ways give six runs. A fresh text for each keeps one run from hiding a
    // change made by another, and the trace names the pair that failed.
    for (const Dialog* dialog : {&kStringEdit, &kTextEditor})
        for (const auto& way : kWays) {
            SCOPED_TRACE(std::string(dialog->form) + ", " + way.how);
            W text(u"alt");
            driver_->AnswerNextModal(dialog->form, [&](FormDriver& d) {
                // Without this edit the final comparison would prove nothing, since the text would
                // be unchanged anyway.
                d.TypeText("xyz");
                way.cancel(d, dialog->form);
            });
            EXPECT_FALSE(dialog->run(text));
            EXPECT_EQ(U(text), u"alt");
            EXPECT_FALSE(driver_->Exists(dialog->form));
        }
}

TEST_F(EditDialogsTest, TextEditorIsTitledEditTextWithoutACaptionAndConfirmsWithOk)
{
    TForm* main = nullptr;
    // The first form created this way becomes the main form. The editor takes it as its owner,
    // whereas the string edit takes the owner from its caller.
    Application->CreateForm(main);
    ASSERT_EQ(Application->MainForm(), main);
    W text(u"Zeile 1\r\nZeile 2");
    driver_->AnswerNextModal("frmTextEditor", [&](FormDriver& d) {
        NameMemo(d, "frmTextEditor");
        EXPECT_EQ(d.Find("frmTextEditor").Owner(), main);
        EXPECT_EQ(d.TextOf("frmTextEditor"), "Edit Text");
        TOvMemo* memo = d.Find<TfrmTextEditor>("frmTextEditor").Memo();
        EXPECT_TRUE(memo->Focused());
        EXPECT_EQ(std::string(memo->Font()->Name().c_str()), "Courier New");
        // A negative height gives the size of the characters without the leading above them, here
        // 13 pixels.
        EXPECT_EQ(memo->Font()->Height(), -13);
        d.PressKeys("Ctrl+End");
        d.TypeText("!");
        d.Click("frmTextEditor.btnOk");
    });
    EXPECT_TRUE(ExecuteDialog_EditText(text, W()));
    EXPECT_EQ(U(text), u"Zeile 1\r\nZeile 2!");
    EXPECT_EQ(main->ComponentCount(), 0) << "the editor left the main form";
    // Freed here because TearDown compares with a form count taken before this form existed.
    main->Free();
}

// The designed forms as their files give them, as the driver reads them back.
TEST_F(EditDialogsTest, TheFormsAreAsDesigned)
{
    struct Row
    {
        const char* path;
        const char* property;
        const char* expected;
    };
    const struct
    {
        // A reference to one of the two constants above, so the table holds no copy of the dialog.
        const Dialog& dialog;
        std::vector<Row> rows;
        // The last button of the bar: its size, top, and distance from the bar's
        // right edge (anchored right).
        const char* button;
        // The string edit's button fills its bar evenly: 8 above, 25 high and 8 below make 41. In
        // the text editor 10 and 27 leave 6 of the 43 below the button.
        int width, height, top, rightGap;
        int minWidth, minHeight;
    } kForms[] = {
        {kStringEdit,
         {{"frmStringEdit", "BorderIcons", "[biSystemMenu]"},
          {"frmStringEdit", "KeyPreview", "True"},
          {"frmStringEdit", "Position", "poScreenCenter"},
          {"frmStringEdit.Panel1", "Align", "alBottom"},
          {"frmStringEdit.Panel1", "Height", "41"},
          {"frmStringEdit.btnOK", "Caption", "&OK"},
          {"frmStringEdit.btnCancel", "Caption", "&Cancel"},
          {"frmStringEdit.btnCancel", "Cancel", "True"}},
         "frmStringEdit.btnCancel",
         75,
         25,
         8,
         7,
         0,
         0},
        {kTextEditor,
         {{"frmTextEditor", "KeyPreview", "True"},
          {"frmTextEditor", "Position", "poDesktopCenter"},
          {"frmTextEditor.Panel1", "Align", "alBottom"},
          {"frmTextEditor.Panel1", "Height", "43"},
          {"frmTextEditor.btnOk", "Default", "True"},
          {"frmTextEditor.btnOk", "ModalResult", "1"},
          {"frmTextEditor.btnCancel", "Cancel", "True"},
          {"frmTextEditor.btnCancel", "ModalResult", "2"}},
         "frmTextEditor.btnCancel",
         102,
         27,
         10,
         5,
         250,
         100},
    };
    for (const auto& f : kForms) {
        SCOPED_TRACE(f.dialog.form);
        driver_->AnswerNextModal(f.dialog.form, [&](FormDriver& d) {
            // The driver returns each property as text, so numbers and sets are compared as
            // strings.
            for (const Row& row : f.rows)
                EXPECT_EQ(d.PropertyOf(row.path, row.property), row.expected)
                    << row.path << "." << row.property;
            auto& form = d.Find<TCustomForm>(f.dialog.form);
            EXPECT_EQ(std::string(form.Font()->Name().c_str()), "Arial");
            EXPECT_EQ(form.Font()->Height(), -11);
            // 0 means that the form sets no lower limit in that direction.
            EXPECT_EQ(form.Constraints()->MinWidth(), f.minWidth);
            EXPECT_EQ(form.Constraints()->MinHeight(), f.minHeight);
            const TRect bar = d.BoundsOf(std::string(f.dialog.form) + ".Panel1");
            const TRect button = d.BoundsOf(f.button);
            EXPECT_EQ(button.right - button.left, f.width);
            EXPECT_EQ(button.bottom - button.top, f.height);
            EXPECT_EQ(button.top, f.top);
            // The button's bounds are relative to the bar, so its right edge is taken from the
            // bar's width. With a bar 300 wide and a right edge at 293 the gap is 7.
            EXPECT_EQ(bar.right - bar.left - button.right, f.rightGap);
            d.Escape();
        });
        W text;
        // Runs the checks above inside the dialog. The result is ignored, since Escape has to end
        // the dialog either way.
        f.dialog.run(text);
    }
}

} // namespace
} // namespace OvVclxTest
