// The standard controls on forms shown modally: a button's ModalResult ends
// ShowModal, the default and cancel buttons answer Enter and Escape, and a radio
// button that is the ActiveControl of a form being shown is checked when it can take
// the focus.
#include "forms_test_classes.h"
#include "graphics_test_util.h"
#include "vcl_test_classes.h"
#include "winuser_test_util.h"

#include <platform/vcl/forms.h>
#include <platform/vcl/stdctrls.h>
#include <platform/vcl/testing.h>
#include <platform/winuser.h>

#include <gtest/gtest.h>

namespace {

using namespace Vcl;
using VclFormsTest::TSink;
using VclTest::Str;
using Lines = std::vector<std::string>;

// Holds the owner of the dialogs and registers the control classes, which Read needs because the
// text names the controls by their class.
class StdFormsTest : public testing::Test
{
protected:
    void SetUp() override { RegisterStdControls(); }
    void TearDown() override
    {
        // The hook goes first: the tests give it lambdas that refer to their local variables, and
        // those are gone by now.
        SetModalLoopHook(nullptr);
        // The dialogs are destroyed while their classes are still registered, and the messages
        // they leave are handled before the classes go.
        owner_.reset();
        WinTest::Pump();
        UnRegisterStdControls();
    }
    // A dialog read from the text, made without a form file of its own.
    TForm* Read(const std::string& text)
    {
        TStringStream input(AnsiString(text.c_str(), int(text.size())));
        TMemoryStream binary;
        // ReadComponent takes the binary form, so the text is converted first.
        ObjectTextToBinary(&input, &binary);
        // The conversion leaves the position at the end of what it wrote. Without going back to 0
        // the reader would find nothing.
        binary.SetPosition(0);
        // The form belongs to owner_, so a test may leave it to TearDown or free it earlier
        // itself.
        TForm* form = CreateNew<TForm>(owner_.get());
        binary.ReadComponent(form);
        return form;
    }
    static platform::POINT Centre(TWinControl* control)
    {
        // The middle in the control's own coordinates, turned into the screen point that a mouse
        // click needs. This asks for the handle.
        platform::POINT p{control->Width() / 2, control->Height() / 2};
        platform::ClientToScreen(control->Handle(), &p);
        return p;
    }

    TOwnedPtr<TComponent> owner_ = CreateOwned<TComponent>(nullptr);
};

// The modal results 1 and 2 are the values that the tests expect back as mrOk and mrCancel.
// Default and Cancel tie the buttons to Enter and Escape.
const char* const kOkCancel = "object Dlg: TForm\r\n"
                              "  Left = 120\r\n"
                              "  Top = 120\r\n"
                              "  ClientWidth = 240\r\n"
                              "  ClientHeight = 120\r\n"
                              "  object btnOk: TButton\r\n"
                              "    Left = 70\r\n"
                              "    Top = 80\r\n"
                              "    Caption = 'OK'\r\n"
                              "    Default = True\r\n"
                              "    ModalResult = 1\r\n"
                              "  end\r\n"
                              "  object btnCancel: TButton\r\n"
                              "    Left = 150\r\n"
                              "    Top = 80\r\n"
                              "    Caption = 'Abbre&chen'\r\n"
                              "    Cancel = True\r\n"
                              "    ModalResult = 2\r\n"
                              "  end\r\n"
                              "end\r\n";

TEST_F(StdFormsTest, AClickOnAButtonSetsTheFormsModalResultBeforeOnClickAndEndsShowModal)
{
    TForm* dlg = Read(kOkCancel);
    auto* ok = static_cast<TButton*>(dlg->FindComponent("btnOk"));
    Lines heard;
    // The handler notes the form's ModalResult at the moment of the click. "OnClick 1" therefore
    // means that the result was set before the handler ran, and a 0 would mean that it came
    // afterwards.
    TSink<void(TObject*)> click(
        [&](TObject*) { heard.push_back("OnClick " + std::to_string(dlg->ModalResult())); });
    ok->OnClick = click.Event();
    // ShowModal returns when the dialog has ended, so the input that ends it has to be made from
    // inside its loop, where the hook is called.
    SetModalLoopHook([&](TCustomForm*) { WinTest::Click(Centre(ok)); });
    EXPECT_EQ(dlg->ShowModal(), mrOk);
    // Exactly one entry, so the click was also reported once.
    EXPECT_EQ(heard, Lines{"OnClick 1"});
}

TEST_F(StdFormsTest, EnterAndEscapeEndShowModalThroughTheDefaultAndTheCancelButton)
{
    struct Case
    {
        int key;
        TModalResult result;
    };
    // Each key gets a dialog of its own, since a form that has already ended with a result would
    // not show which key ended it.
    for (const Case& c : {Case{platform::VK_RETURN, mrOk}, Case{platform::VK_ESCAPE, mrCancel}}) {
        TForm* dlg = Read(kOkCancel);
        // Replaces the hook of the pass before, whose lambda refers to a dialog that has been
        // freed.
        SetModalLoopHook([&](TCustomForm*) { WinTest::Tap(c.key); });
        EXPECT_EQ(dlg->ShowModal(), c.result) << c.key;
        dlg->Free();
    }
}

// Three radio buttons, the first checked, the second the ActiveControl; OK ends the
// dialog by Enter.
std::string RadioDialog(bool secondEnabled)
{
    // The two variants differ in the second button's Enabled line alone. ActiveControl names a
    // button that comes later in the text, so the reference can be resolved only when that button
    // has been read. The first piece is a std::string because literals cannot be joined with +.
    return std::string("object Dlg: TForm\r\n"
                       "  Left = 120\r\n"
                       "  Top = 120\r\n"
                       "  ClientWidth = 240\r\n"
                       "  ClientHeight = 120\r\n"
                       "  ActiveControl = rbCreateSubblock\r\n"
                       "  object rbUseSelectedBlock: TRadioButton\r\n"
                       "    Left = 8\r\n"
                       "    Top = 8\r\n"
                       "    Caption = '&Markierten Block verwenden'\r\n"
                       "    Checked = True\r\n"
                       "  end\r\n"
                       "  object rbCreateSubblock: TRadioButton\r\n"
                       "    Left = 8\r\n"
                       "    Top = 28\r\n"
                       "    Caption = '&Unterblock anlegen'\r\n") +
           (secondEnabled ? "" : "    Enabled = False\r\n") +
           "  end\r\n"
           "  object rbOther: TRadioButton\r\n"
           "    Left = 8\r\n"
           "    Top = 48\r\n"
           "    Caption = '&Anderer'\r\n"
           "    Enabled = False\r\n"
           "  end\r\n"
           "  object btnOk: TButton\r\n"
           "    Left = 150\r\n"
           "    Top = 80\r\n"
           "    Caption = 'OK'\r\n"
           "    Default = True\r\n"
           "    ModalResult = 1\r\n"
           "  end\r\n"
           "end\r\n";
}

TEST_F(StdFormsTest, TheActiveRadioButtonOfAFormBeingShownIsCheckedWhenItCanTakeTheFocus)
{
    struct Case
    {
        bool secondEnabled;
        const char* chosen; // the checked button when OK ends the dialog
        Lines clicks;
    };
    // With the second button disabled, the first stays checked and no click is heard. With it
    // enabled, showing the form moves the check to it and raises one OnClick, from the newly
    // checked button and not from the one that lost the check.
    const Case cases[] = {
        {false, "rbUseSelectedBlock", {}},
        {true, "rbCreateSubblock", {"rbCreateSubblock OnClick"}},
    };
    for (const Case& c : cases) {
        TForm* dlg = Read(RadioDialog(c.secondEnabled));
        Lines clicks;
        TSink<void(TObject*)> click([&](TObject* sender) {
            clicks.push_back(std::string(static_cast<TComponent*>(sender)->Name().c_str()) + " OnClick");
        });
        // Connected after the dialog was read, so a click raised by reading "Checked = True" would
        // not be in the list. What is recorded comes from showing and ending the dialog.
        for (const char* name : {"rbUseSelectedBlock", "rbCreateSubblock", "rbOther"})
            static_cast<TRadioButton*>(dlg->FindComponent(name))->OnClick = click.Event();
        // The key is sent from the modal loop, when the form has been shown and its active control
        // dealt with. Enter reaches the default button from there.
        SetModalLoopHook([&](TCustomForm*) { WinTest::Tap(platform::VK_RETURN); });
        EXPECT_EQ(dlg->ShowModal(), mrOk) << c.secondEnabled;
        // The names of the checked buttons are joined, so two checked at once would give one long
        // name and none would give an empty one. Either fails the comparison.
        std::string chosen;
        for (const char* name : {"rbUseSelectedBlock", "rbCreateSubblock", "rbOther"})
            if (static_cast<TRadioButton*>(dlg->FindComponent(name))->Checked())
                chosen += name;
        // The form still exists after ShowModal, so its buttons can be asked until it is freed at
        // the end of the pass.
        EXPECT_EQ(chosen, c.chosen) << c.secondEnabled;
        EXPECT_EQ(clicks, c.clicks) << c.secondEnabled;
        dlg->Free();
    }
}

// Enter in a memo: a line break while it wants returns, else the default button's
// click (and no line break without one); Ctrl+Enter is a line break either way.
TEST_F(StdFormsTest, EnterInAMemoBreaksTheLineOrPressesTheDefaultButtonAsWantReturnsSays)
{
    // Characters come from TranslateMessage, as in the application, so that a key
    // down the class library takes types nothing.
    const bool translating = platform::winuser::SetTranslateCharacters(true);
    struct Case
    {
        bool wantReturns;
        bool defaultButton;
        const char* keys;
        const char* text; // the memo's text afterwards
        int clicks;       // of the button
    };
    // The memo holds "a" before the key, so a line break gives "a\r\n". In the third row Enter
    // goes to the button instead: the text stays "a" and there is one click. In the fifth there is
    // no default button to take it, and neither happens.
    const Case cases[] = {
        {true, true, "Enter", "a\r\n", 0}, {true, true, "Ctrl+Enter", "a\r\n", 0},
        {false, true, "Enter", "a", 1},    {false, true, "Ctrl+Enter", "a\r\n", 0},
        {false, false, "Enter", "a", 0},   {false, false, "Ctrl+Enter", "a\r\n", 0},
    };
    for (const Case& c : cases) {
        // Adds the row's keys and settings to the message of a check that fails within this pass.
        SCOPED_TRACE(testing::Message() << c.keys << (c.wantReturns ? ", WantReturns" : "")
                                        << (c.defaultButton ? ", a default button" : ""));
        TForm* dlg = Read(std::string("object Dlg: TForm\r\n"
                                      "  Left = 120\r\n"
                                      "  Top = 120\r\n"
                                      "  ClientWidth = 240\r\n"
                                      "  ClientHeight = 120\r\n"
                                      "  object mmoNote: TMemo\r\n"
                                      "    Left = 8\r\n"
                                      "    Top = 8\r\n"
                                      "    Width = 220\r\n"
                                      "    Height = 60\r\n"
                                      "    WantReturns = ") +
                          (c.wantReturns ? "True" : "False") +
                          "\r\n"
                          "  end\r\n"
                          "  object btnOk: TButton\r\n"
                          "    Left = 70\r\n"
                          "    Top = 80\r\n"
                          "    Caption = 'OK'\r\n"
                          "    Default = " +
                          (c.defaultButton ? "True" : "False") +
                          "\r\n"
                          "  end\r\n"
                          "end\r\n");
        // Declared inside the loop, so that the count starts at 0 for each row.
        int clicks = 0;
        TSink<void(TObject*)> click([&](TObject*) { ++clicks; });
        static_cast<TButton*>(dlg->FindComponent("btnOk"))->OnClick = click.Event();
        // Shown without a modal loop, so the keys can be sent from here and no hook is needed. The
        // button has no ModalResult in this dialog, and its click is just counted.
        dlg->Show();
        {
            // The block ends the driver's life before the form is freed.
            Testing::FormDriver driver;
            // The driver finds the memo by the form's name and the control's name, as they stand
            // in the text above.
            driver.Focus("Dlg.mmoNote");
            driver.TypeText("a");
            driver.PressKeys(c.keys);
            EXPECT_EQ(Str(static_cast<TMemo*>(dlg->FindComponent("mmoNote"))->Text()), c.text);
        }
        EXPECT_EQ(clicks, c.clicks);
        dlg->Free();
    }
    // The checks above are EXPECTs, which do not leave the function, so the setting is put back
    // after a failed row too.
    platform::winuser::SetTranslateCharacters(translating);
}

} // namespace
