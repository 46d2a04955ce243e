// The application's help and F1 in a form, over a help folder and a fake opener.
#include "forms_test_classes.h"

#include "platform/vcl/forms.h"
#include "platform/vcl/vcl_application.h"
#include "platform/vcl/vcl_screen.h"

#include <kelmar/testing/FakeOpener.h>
#include <kelmar/testing/Files.h>
#include <platform/keyboard.h>

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using namespace Vcl;
using KelmarTest::FakeOpener;
using KelmarTest::TemporaryFolder;
using KelmarTest::WriteFile;
using VclFormsTest::TPushButton;
using VclFormsTest::TSink;

// The help folder "kelmar/" of "kelmar.chm", the application's help file; F, a shown
// active form holding a panel P with the button B.
class ApplicationHelp : public testing::Test
{
protected:
    // The .chm file itself is not made: its name without the ending names the folder that holds
    // the pages. context.map gives a page for a number, keywords.map for a word; the folder other
    // has just a start page and no maps.
    void SetUp() override
    {
        const auto folder = root_.Path("kelmar");
        std::filesystem::create_directory(folder);
        for (const char* page : {"index.html", "connect.html", "login.html", "other.html"})
            WriteFile(folder / page, "<html></html>");
        WriteFile(folder / "context.map", "102=connect.html\n");
        WriteFile(folder / "keywords.map", "Login=login.html\n");
        std::filesystem::create_directory(root_.Path("other"));
        WriteFile(root_.Path("other") / "index.html", "");
        Application->SetHelpFile(root_.Path("kelmar.chm").c_str());
        form_ = Create<TForm>(owner_.get());
        form_->SetBounds(100, 100, 300, 200);
        panel_ = Create<TWinControl>(owner_.get());
        panel_->SetBounds(10, 10, 200, 100);
        panel_->SetParent(form_);
        button_ = Create<TPushButton>(owner_.get());
        button_->SetBounds(10, 10, 75, 25);
        button_->SetParent(panel_);
        form_->Show();
        // The form must be the active one, as its OnHelp and help file come before the
        // application's; the messages are handled so that this has taken effect.
        platform::SetActiveWindow(form_->Handle());
        Application->ProcessMessages();
    }
    // Application outlives each test, and its OnHelp may point into a sink local to the test just
    // ended.
    void TearDown() override
    {
        Application->SetHelpFile("");
        Application->OnHelp = nullptr;
    }
    // The page the opener was given since the last call ("" when it did not run).
    std::string Opened()
    {
        if (!opener_.Started())
            return {};
        // The second line is the address. For a page login.html in the kelmar folder the prefix is
        // cut and login.html is left; a page elsewhere comes back whole. Forget after reading
        // makes the next call report just what follows.
        const auto lines = opener_.Lines();
        opener_.Forget();
        const std::string prefix = "file://" + (root_.Root() / "kelmar").string() + "/";
        if (lines.size() != 2)
            return "unexpected arguments";
        return lines[1].rfind(prefix, 0) == 0 ? lines[1].substr(prefix.size()) : lines[1];
    }
    // The key is posted and then taken by the application's message loop, so a form's short-cut
    // handler can have it before the control does.
    void PressF1(TWinControl* control)
    {
        control->SetFocus();
        platform::PostMessageW(control->Handle(), platform::WM_KEYDOWN, platform::VK_F1, 1);
        Application->ProcessMessages();
    }

    TemporaryFolder root_{"vclhelp"};
    FakeOpener opener_;
    // Declared after the folder and the opener, so it is destroyed before them and takes the form
    // and its controls along; the three pointers below own nothing.
    TOwnedPtr<TComponent> owner_ = CreateOwned<TComponent>(nullptr);
    TForm* form_ = nullptr;
    TWinControl* panel_ = nullptr;
    TPushButton* button_ = nullptr;
};

TEST_F(ApplicationHelp, CommandsOpenTheirPages)
{
    // The table passes the address of this list as the data of HELP_KEY. The word none is not in
    // keywords.map, so Login after the semicolon decides.
    const char keywords[] = "none;Login";
    const struct Case
    {
        const char* name;
        int command;
        std::intptr_t data;
        bool answer;
        std::string page;
    } cases[] = {
        {"context", HELP_CONTEXT, 102, true, "connect.html"},
        {"unknown context", HELP_CONTEXT, 999, false, ""},
        {"keywords, the first found", HELP_KEY, std::intptr_t(keywords), true, "login.html"},
        {"contents", HELP_CONTENTS, 0, true, "index.html"},
        {"finder", HELP_FINDER, 0, true, "index.html"},
        {"another command", 0x0105, 0, false, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Application->HelpCommand(c.command, c.data), c.answer) << c.name;
        EXPECT_EQ(Opened(), c.page) << c.name;
    }
    EXPECT_TRUE(Application->HelpKeyword("LOGIN"));
    EXPECT_EQ(Opened(), "login.html") << "keywords ignore case";
    EXPECT_TRUE(Application->HelpKeyword("nowhere"));
    EXPECT_EQ(Opened(), "index.html") << "an unknown keyword: the start page";
    EXPECT_TRUE(Application->HelpContext(102));
    EXPECT_EQ(Opened(), "connect.html");

    Application->SetHelpFile("");
    EXPECT_FALSE(Application->HelpContext(102)) << "no help file";
    Application->SetHelpFile(root_.Path("missing.chm").c_str());
    EXPECT_FALSE(Application->HelpContext(102)) << "no help folder";
    // One check covers both refusals above: neither may have started the opener.
    EXPECT_EQ(Opened(), "");
}

TEST_F(ApplicationHelp, OnHelpOfTheActiveFormFirstThenTheApplications)
{
    ASSERT_EQ(Screen->ActiveCustomForm(), form_);
    std::vector<std::string> heard;
    // The sinks read these two by reference when they are called, so the steps below change the
    // handlers' answers by assigning here.
    bool answer = false;
    bool callHelp = true;
    TSink<bool(std::uint16_t, std::intptr_t, bool&)> app(
        [&](std::uint16_t command, std::intptr_t data, bool& call) {
            heard.push_back("application " + std::to_string(command) + " " + std::to_string(data));
            call = callHelp;
            return answer;
        });
    TSink<bool(std::uint16_t, std::intptr_t, bool&)> form(
        [&](std::uint16_t command, std::intptr_t, bool& call) {
            heard.push_back("form " + std::to_string(command));
            call = callHelp;
            return answer;
        });
    Application->OnHelp = app.Event();
    EXPECT_TRUE(Application->HelpContext(102));
    EXPECT_EQ(Opened(), "connect.html");
    answer = true; // true stops it
    EXPECT_TRUE(Application->HelpContext(102));
    EXPECT_EQ(Opened(), "");
    answer = false;
    callHelp = false; // so does CallHelp false
    EXPECT_FALSE(Application->HelpContext(102));
    EXPECT_EQ(Opened(), "");
    callHelp = true;
    form_->OnHelp = form.Event();
    form_->SetHelpFile(root_.Path("other.chm").c_str()); // the form's file over the application's
    EXPECT_TRUE(Application->HelpCommand(HELP_CONTENTS, 0));
    // The page is not in the kelmar folder, so Opened returns the whole address.
    EXPECT_EQ(Opened(), "file://" + (root_.Root() / "other" / "index.html").string());
    // The last command reached the form's handler and not the application's, so the application
    // has three entries for four calls. 1 is HELP_CONTEXT and 3 is HELP_CONTENTS.
    EXPECT_EQ(heard, (std::vector<std::string>{"application 1 102", "application 1 102", "application 1 102",
                                               "form 3"}));
}

TEST_F(ApplicationHelp, F1TakesTheHelpOfTheFocusedControlOrItsFirstParentWithOne)
{
    PressF1(button_);
    EXPECT_EQ(Opened(), "index.html") << "no help anywhere: the start page";
    // 999 has no page, so opening connect.html shows that the search stopped at the panel and did
    // not go on to the form.
    form_->SetHelpContext(999);
    panel_->SetHelpContext(102);
    PressF1(button_);
    EXPECT_EQ(Opened(), "connect.html") << "the panel's, the nearest";
    button_->SetHelpType(htKeyword);
    button_->SetHelpKeyword("Login");
    PressF1(button_);
    EXPECT_EQ(Opened(), "login.html");
    // An empty keyword and context 0 both count as no help, so the search goes past button and
    // panel to the form. Its unknown 999 opens nothing; the start page is for the case of no help
    // at all.
    button_->SetHelpKeyword("");
    panel_->SetHelpContext(0);
    PressF1(button_);
    EXPECT_EQ(Opened(), "") << "the form's 999 is not in the help";

    // A short-cut takes F1 first.
    TSink<void(TWMKey&, bool&)> shortCut(
        [](TWMKey& key, bool& handled) { handled = key.CharCode() == platform::VK_F1; });
    form_->OnShortCut = shortCut.Event();
    // With 102 back on the panel F1 would open connect.html, so an empty answer shows that the
    // handler took the key.
    panel_->SetHelpContext(102);
    PressF1(button_);
    EXPECT_EQ(Opened(), "");
    // Cleared, or the short-cut would take the key before OnKeyDown sees it.
    form_->OnShortCut = nullptr;
    // So does the control's OnKeyDown that handles it.
    TSink<void(TObject*, std::uint16_t&, TShiftState)> keyDown(
        [](TObject*, std::uint16_t& key, TShiftState) { key = 0; });
    button_->OnKeyDown = keyDown.Event();
    PressF1(button_);
    EXPECT_EQ(Opened(), "");
}

} // namespace
