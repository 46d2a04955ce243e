// The message-box form on the offscreen platform: its buttons, keys, icons, layout,
// texts and owner, answered from inside its modal loop.
#include "forms_test_classes.h"
#include "platform/vcl/clipbrd.h"
#include "platform/vcl/dialogs.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/vcl_screen.h"
#include "winuser_test_util.h"

#include <kelmar/testing/ResourceLanguage.h>
#include <platform/clipboard_testing.h>
#include <platform/registry_testing.h>

#include <QClipboard>
#include <QGuiApplication>

#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace Vcl;
using namespace platform;
using Captions = std::vector<std::string>;

// The form's hook in place for each test, the one before back after it; `answer`
// runs once per box from the box's first idle.
class MessageFormTest : public testing::Test
{
protected:
    // The modal loop hook is called from inside each box's loop while MessageBox is still waiting,
    // which is what lets a test answer a call that blocks. A test that sets no `answer` still has
    // its boxes counted.
    void SetUp() override
    {
        // InstallMessageForm hands back the hook it replaces; TearDown needs that value to undo
        // the change.
        previous_ = InstallMessageForm();
        SetModalLoopHook([this](TCustomForm* form) {
            auto* box = dynamic_cast<TMessageForm*>(form);
            ASSERT_NE(box, nullptr) << "a box shows a TMessageForm";
            ++shown_;
            if (answer)
                answer(box);
        });
    }
    // The hook and OnIdle go before the messages are pumped: the hook holds this fixture, and an
    // idle handler may be a local of a test body that has already ended. The pump then drains
    // whatever the test left queued, so it does not reach the next one.
    void TearDown() override
    {
        SetModalLoopHook(nullptr);
        Application->OnIdle = nullptr;
        SetMessageBoxHook(previous_);
        Application->ProcessMessages();
    }
    static Captions CaptionsOf(TMessageForm* box)
    {
        Captions captions;
        for (TWinControl* b : box->Buttons())
            captions.push_back(b->Caption().c_str());
        return captions;
    }
    // Posts the key to the window focused now, not when the message is handled. The lParam follows
    // the WM_KEY layout: a repeat count of 1, and for the release also the two top bits, "was
    // down" and "going up".
    static void PostKey(int vk)
    {
        HWND focus = GetFocus();
        PostMessageW(focus, WM_KEYDOWN, WPARAM(vk), 1);
        PostMessageW(focus, WM_KEYUP, WPARAM(vk), LPARAM(0xC0000001));
    }

    std::function<void(TMessageForm*)> answer;
    int shown_ = 0;
    MessageBoxHook previous_ = nullptr;
};

TEST_F(MessageFormTest, ButtonsDefaultsAndKeysOfEachType)
{
    // `defaultButton` is a zero-based index into Buttons(), `keys` are posted in order, and
    // `answer` is what MessageBox must return. In the first case MB_DEFBUTTON2 gives index 1,
    // "&No", so Enter returns IDNO.
    struct Case
    {
        std::uint32_t style;
        std::vector<int> keys;
        Captions captions;
        int defaultButton;
        int answer;
    };
    const Case cases[] = {
        {MB_YESNOCANCEL | MB_ICONQUESTION | MB_DEFBUTTON2, {VK_RETURN}, {"&Yes", "&No", "Cancel"}, 1, IDNO},
        {MB_YESNOCANCEL | MB_ICONQUESTION | MB_DEFBUTTON2,
         {VK_ESCAPE},
         {"&Yes", "&No", "Cancel"},
         1,
         IDCANCEL},
        {MB_OK, {VK_ESCAPE}, {"OK"}, 0, IDOK},
        {MB_OKCANCEL | MB_DEFBUTTON3, {VK_RETURN}, {"OK", "Cancel"}, 0, IDOK}, // fewer buttons: the first
        {MB_ABORTRETRYIGNORE | MB_DEFBUTTON3, {VK_RETURN}, {"&Abort", "&Retry", "&Ignore"}, 2, IDIGNORE},
        {MB_ABORTRETRYIGNORE,
         {VK_ESCAPE, VK_RETURN},
         {"&Abort", "&Retry", "&Ignore"},
         0,
         IDABORT},                                                     // no Cancel
        {MB_YESNO, {VK_ESCAPE, VK_RETURN}, {"&Yes", "&No"}, 0, IDYES}, // Escape ignored
        {MB_RETRYCANCEL, {VK_ESCAPE}, {"&Retry", "Cancel"}, 0, IDCANCEL},
        // Tab moves the focus, and Enter presses the focused button.
        {MB_CANCELTRYCONTINUE, {VK_TAB, VK_RETURN}, {"Cancel", "&Try Again", "&Continue"}, 0, IDTRYAGAIN},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "style 0x" << std::hex << c.style);
        // Capturing `c` by reference works because MessageBox returns only after the box has
        // ended, within the same pass of the loop.
        answer = [&](TMessageForm* box) {
            EXPECT_EQ(CaptionsOf(box), c.captions);
            ASSERT_EQ(box->DefaultButton(), box->Buttons()[std::size_t(c.defaultButton)]);
            EXPECT_EQ(GetFocus(), box->DefaultButton()->Handle());
            // All keys are queued before the loop handles the first. For Tab and Enter both
            // messages carry the handle of "Cancel", so IDTRYAGAIN comes out only if Enter goes by
            // the focus at the time it is handled.
            for (int vk : c.keys)
                PostKey(vk);
        };
        EXPECT_EQ(MessageBox(nullptr, u"Continue?", u"Kelmar", c.style), c.answer);
    }
    // One box per case: no answer was given without showing the form.
    EXPECT_EQ(shown_, int(std::size(cases)));
}

TEST_F(MessageFormTest, CloseAnswersOnlyWhereEscapeDoes)
{
    // Close on a box without Cancel leaves it shown; the No button still ends it.
    answer = [](TMessageForm* box) {
        box->Close();
        EXPECT_TRUE(box->Visible());
        // Posted, not sent, so the click is handled after this function has returned to the loop.
        // Index 1 is "&No".
        PostMessageW(box->Buttons()[1]->Handle(), BM_CLICK, 0, 0);
    };
    EXPECT_EQ(MessageBox(nullptr, u"Save?", u"Kelmar", MB_YESNO), IDNO);
    // The same bare Close serves both boxes below: OK alone yields IDOK, and a box with Cancel
    // yields IDCANCEL.
    answer = [](TMessageForm* box) { box->Close(); };
    EXPECT_EQ(MessageBox(nullptr, u"Done.", u"Kelmar", MB_OK), IDOK);
    EXPECT_EQ(MessageBox(nullptr, u"Save?", u"Kelmar", MB_YESNOCANCEL), IDCANCEL);
}

TEST_F(MessageFormTest, GermanButtons)
{
    TemporaryRegistry registry;
    // The language must be set before the first box, as the captions are compared in German from
    // there on.
    KelmarTest::SetResourceLanguage(u"DEU");
    struct Case
    {
        std::uint32_t style;
        Captions captions;
    };
    // "Abbrechen" stands for two buttons: with an ampersand it is Abort, without one it is Cancel.
    const Case cases[] = {
        {MB_YESNOCANCEL, {"&Ja", "&Nein", "Abbrechen"}},
        {MB_OKCANCEL, {"OK", "Abbrechen"}},
        {MB_ABORTRETRYIGNORE, {"&Abbrechen", "&Wiederholen", "&Ignorieren"}},
        {MB_CANCELTRYCONTINUE, {"Abbrechen", "&Erneut versuchen", "&Weiter"}},
    };
    for (const Case& c : cases) {
        answer = [&](TMessageForm* box) {
            EXPECT_EQ(CaptionsOf(box), c.captions);
            PostKey(VK_RETURN);
        };
        MessageBox(nullptr, u"?", u"", c.style);
    }
    // The caption passed below is a null pointer, and the box then titles itself with the German
    // word for "Error".
    answer = [](TMessageForm* box) {
        EXPECT_EQ(box->Caption(), "Fehler") << "an empty caption";
        box->SetModalResult(mrOk);
    };
    MessageBox(nullptr, u"x", nullptr, MB_OK);
    // Back to English, since the other tests compare English captions.
    KelmarTest::SetResourceLanguage(u"ENU");
}

TEST_F(MessageFormTest, LayoutIconsAndCaption)
{
    struct Case
    {
        std::uint32_t style;
        std::uint16_t icon; // 0: none
        std::u16string text;
    };
    // 400 letters without a space offer no place to wrap between words, yet the text must still
    // keep within three quarters of the work area.
    const std::u16string longText(400, u'w');
    const Case cases[] = {
        {MB_OK, 0, u"Plain"},
        {MB_OKCANCEL | MB_ICONHAND, IDI_HAND, u"Stop"},
        {MB_YESNOCANCEL | MB_ICONQUESTION, IDI_QUESTION, u"Question"},
        {MB_OK | MB_ICONEXCLAMATION, IDI_EXCLAMATION, u"Warning"},
        {MB_ABORTRETRYIGNORE | MB_ICONASTERISK, IDI_ASTERISK,
         u"An information of many words that goes on and on " + std::u16string(40, u'x') + u" " + longText},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "style 0x" << std::hex << c.style);
        answer = [&](TMessageForm* box) {
            EXPECT_EQ(box->Name(), "MessageForm");
            EXPECT_EQ(box->BorderStyle(), bsDialog);
            char16_t title[64]{};
            // Read from the window as UTF-16, because two of the Polish letters have no code in
            // Windows-1252.
            GetWindowTextW(box->Handle(), title, 64);
            EXPECT_EQ(std::u16string(title), u"Z\u00fcrich \u0141\u00f3d\u017a") << "the caption in full";
            // Compares handles, not pictures: loading a system icon again gives the same shared
            // handle.
            EXPECT_EQ(box->BoxIcon(),
                      c.icon ? LoadIconW(nullptr, MakeIntResource<const char16_t>(c.icon)) : HICON(nullptr));
            const TRect text = box->TextRect();
            // An icon moves the text 43 to the right, from 11 to 54.
            EXPECT_EQ(text.left, c.icon ? 54 : 11);
            EXPECT_LE(text.right - text.left, Screen->WorkAreaWidth() * 3 / 4);
            // The buttons: 75 x 23, 6 apart, centred, below the text and the icon.
            const auto& buttons = box->Buttons();
            const int left = buttons.front()->Left();
            const int right = buttons.back()->Left() + buttons.back()->Width();
            // The space left and right of the row may differ by one when it does not halve evenly.
            // Three buttons take 3 * 75 + 2 * 6 = 237; in a client width of 300 the other 63 split
            // into 31 and 32.
            EXPECT_LE(std::abs(left - (box->ClientWidth() - right)), 1);
            for (std::size_t i = 0; i < buttons.size(); ++i) {
                EXPECT_EQ(buttons[i]->Width(), 75);
                EXPECT_EQ(buttons[i]->Height(), 23);
                // With an icon the row starts at 43 or lower, even when a short text ends above
                // that.
                EXPECT_GE(buttons[i]->Top(), std::max(int(text.bottom), c.icon ? 43 : 0));
                if (i > 0) {
                    EXPECT_EQ(buttons[i]->Left(), buttons[i - 1]->Left() + 75 + 6);
                }
            }
            EXPECT_EQ(box->ClientHeight(), buttons.front()->Top() + 23 + 11);
            PostKey(VK_RETURN);
        };
        MessageBox(nullptr, c.text.c_str(), u"Z\u00fcrich \u0141\u00f3d\u017a", c.style);
    }
}

TEST_F(MessageFormTest, OwnedByTheActiveFormWhichIsDisabledMeanwhile)
{
    auto* form = Create<TForm>(Application);
    form->SetBounds(100, 100, 400, 300);
    form->Show();
    // The calls below name no owner, so the box has to find this form as the active one.
    SetActiveWindow(form->Handle());
    Application->ProcessMessages();
    ASSERT_EQ(Screen->ActiveCustomForm(), form);
    Application->SetTitle("Kelmar");
    answer = [&](TMessageForm* box) {
        EXPECT_EQ(GetWindow(box->Handle(), GW_OWNER), form->Handle());
        EXPECT_FALSE(IsWindowEnabled(form->Handle()));
        // Centred on the owner.
        EXPECT_LE(std::abs((box->Left() + box->Width() / 2) - 300), 1);
        EXPECT_LE(std::abs((box->Top() + box->Height() / 2) - 250), 1);
        PostKey(VK_RETURN);
    };
    EXPECT_EQ(Application->MessageBox("Sure?", "Kelmar", MB_YESNO | MB_DEFBUTTON2), IDNO);
    // The owner must be usable again once the box has returned.
    EXPECT_TRUE(IsWindowEnabled(form->Handle()));

    // ShowMessage: the application's title, "OK" and no icon.
    answer = [&](TMessageForm* box) {
        EXPECT_EQ(box->Caption(), "Kelmar");
        EXPECT_EQ(CaptionsOf(box), Captions{"OK"});
        EXPECT_EQ(box->BoxIcon(), HICON(nullptr));
        EXPECT_EQ(box->Text(), u"Saved.");
        PostKey(VK_RETURN);
    };
    ShowMessage("Saved.");
    EXPECT_EQ(shown_, 2);
    // Application is shared by all tests, so the title is put back to empty.
    Application->SetTitle("");
    form->Free();
}

TEST_F(MessageFormTest, CtrlCCopiesTheBoxAsText)
{
    // The idle handler takes any text on the clipboard for the copy, so there must be none at the
    // start.
    TemporaryClipboard fresh;
    bool copied = false;
    TMessageForm* shown = nullptr;
    answer = [&](TMessageForm* box) {
        shown = box;
        // Ctrl has to count as held while C is handled; a posted WM_KEYDOWN, as in PostKey, does
        // not change the key state.
        WinTest::Key(VK_CONTROL, true);
        WinTest::Tap('C');
        WinTest::Key(VK_CONTROL, false);
    };
    // The loop idles until the copy has arrived, then the test ends the box.
    VclFormsTest::TSink<void(TObject*, bool&)> idle([&](TObject*, bool&) {
        // Idle can come before the box is known, before the copy has arrived, or again after the
        // result is set; all three are passed over.
        if (!shown || copied || !Clipboard()->HasFormat(CF_TEXT))
            return;
        copied = true;
        shown->SetModalResult(mrOk);
        // WM_NULL does nothing itself, but gives the loop a message to wake up for, after which it
        // can notice the result.
        PostMessageW(shown->Handle(), WM_NULL, 0, 0);
    });
    Application->OnIdle = idle.Event();
    MessageBox(nullptr, u"Z\u00fcrich is gone.", u"Kelmar", MB_OKCANCEL | MB_ICONERROR);
    ASSERT_TRUE(copied);
    // Caption, text and buttons stand between ruled lines, with three spaces after each button,
    // the last included. The u-umlaut comes back as the single byte 0xFC.
    EXPECT_EQ(std::string(Clipboard()->AsText().c_str()), "---------------------------\r\n"
                                                          "Kelmar\r\n"
                                                          "---------------------------\r\n"
                                                          "Z\xfc"
                                                          "rich is gone.\r\n"
                                                          "---------------------------\r\n"
                                                          "OK   Cancel   \r\n"
                                                          "---------------------------\r\n");
}

TEST(ApplicationInitialize, InstallsTheBoxFormAndTheDesktopClipboardUntilRunEnds)
{
    const bool typing = winuser::SetTranslateCharacters(false);
    // Starting from no hook shows that the one found below was put there by Initialize. This test
    // has no fixture, so it keeps the old hook and restores it itself.
    const MessageBoxHook before = SetMessageBoxHook(nullptr);
    Application->ClearTerminated_();
    Application->Initialize();
    Application->Initialize(); // once is enough: the second changes nothing
    // Setting a hook returns the one before; setting the same one again reads it without changing
    // it.
    EXPECT_EQ(SetMessageBoxHook(&MessageFormHook), &MessageFormHook);
    Clipboard()->SetTextBuf("Z\xfc"
                            "rich");
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QString::fromUtf8("Z\u00fcrich"))
        << "the desktop's clipboard";

    // The quit message is queued before Run starts, so Run ends when it reaches it instead of
    // waiting for input.
    PostQuitMessage(0);
    Application->Run();
    EXPECT_EQ(SetMessageBoxHook(nullptr), nullptr) << "the default box again";
    Clipboard()->SetTextBuf("gone");
    // The desktop still holds the text set before Run, so "gone" went elsewhere.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QString::fromUtf8("Z\u00fcrich"))
        << "no longer the desktop's";
    Application->ClearTerminated_();
    SetMessageBoxHook(before);
    winuser::SetTranslateCharacters(typing);
}

} // namespace
