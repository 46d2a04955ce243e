// The folder dialog: its title rules, what it asks of the shell's folder browser
// (title, flags, initial folder, status line) and what it answers, through the forms'
// test driver's answers or a provider of the test that records the browser.
#include "ovopenfolderdialog.h"

#include "ovvclx_testhelpers.h"

#include <kelmar/testing/Files.h>
#include <kelmar/testing/Raised.h>

#include <platform/codepage.h>
#include <platform/resources.h>
#include <platform/shell.h>
#include <platform/vcl/testing.h>
#include <platform/vcl/vcl_application.h>
#include <platform/vcl/vcl_registry.h>
#include <platform/vcl/vcl_typinfo.h>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <optional>
#include <string>

namespace {

using namespace Vcl;
using namespace orvBasePkg;
using OvVclxTest::Later;
using W = Textura::StringT<char16_t>;

// A Textura string can hand out a null c_str(), and building a std::u16string from null is
// undefined, so null becomes an empty string here.
std::u16string U16(const W& text)
{
    return text.c_str() ? std::u16string(text.c_str()) : std::u16string();
}

// A browser provider that records what the browser was asked to show and answers
// at the next pump: navigates to `navigate` (when given), then accepts `answer` or
// cancels.
class RecordingBrowser final : public platform::IFolderBrowserProvider
{
public:
    RecordingBrowser(std::optional<std::u16string> navigate, std::optional<std::u16string> answer)
        : m_navigate(std::move(navigate)), m_answer(std::move(answer))
    {
        // The provider slot holds one pointer. A browser built later takes the slot over, and each
        // destructor sets it to null and does not put an earlier provider back.
        platform::SetFolderBrowserProvider(this);
    }
    ~RecordingBrowser() override { platform::SetFolderBrowserProvider(nullptr); }

    bool Show(platform::FolderBrowser& browser) override
    {
        title = browser.Title();
        flags = browser.Flags();
        // Show returns before the browser is answered, so the lambda's reference to the browser
        // must stay valid until the pump delivers it. The order inside matters: the selection is
        // read before navigating and so shows the initial place, the status line is read after
        // navigating, and Accept or Cancel comes last.
        m_later.Post([this, &browser] {
            selection = browser.Selection();
            if (m_navigate)
                browser.Navigated(*m_navigate);
            status = browser.StatusText();
            if (m_answer)
                browser.Accept(*m_answer);
            else
                browser.Cancel();
        });
        return true;
    }
    void Changed(platform::FolderBrowser&) override {}
    void Close(platform::FolderBrowser&) override {}

    // title and flags are filled inside Show, selection and status only once the posted answer has
    // run; until then those two are empty.
    std::u16string title, selection, status;
    unsigned flags = 0;

private:
    Later m_later;
    std::optional<std::u16string> m_navigate;
    std::optional<std::u16string> m_answer;
};

class FolderDialogTest : public testing::Test
{
protected:
    FolderDialogTest() : m_dialog(CreateOwned<TOvOpenFolderDialog>(nullptr)) {}
    // The body runs before the members are destroyed, so messages still queued are handled while
    // the dialog and the temporary folder exist.
    ~FolderDialogTest() override { Application->ProcessMessages(); }

    std::u16string Folder(const std::string& name)
    {
        // The name may contain a slash: create_directories makes the levels in between as well,
        // which the test of the overlong path relies on.
        const std::filesystem::path path = m_folder.Path(name);
        std::filesystem::create_directories(path);
        return platform::FromUtf8(path.string());
    }

    KelmarTest::TemporaryFolder m_folder{"ovvclx-folders"};
    TOwnedPtr<TOvOpenFolderDialog> m_dialog;
};

TEST_F(FolderDialogTest, TheDefaultTitleIsNeverStoredAndCaseAloneChangesNothing)
{
    struct Row
    {
        std::vector<const char16_t*> set;
        const char16_t* title;
        bool stored;
    };
    // The values of `set` are applied in order. "Ablage" then "ABLAGE" keeps the first spelling,
    // as only the case differs. Any spelling of the default, or an empty text, leads back to the
    // default in its own spelling, and that one is not stored.
    const Row rows[] = {
        {{}, u"Select folder location", false},
        {{u"select folder location"}, u"Select folder location", false},
        {{u"Ablage"}, u"Ablage", true},
        {{u"Ablage", u"ABLAGE"}, u"Ablage", true},
        {{u"Ablage", u"Archiv"}, u"Archiv", true},
        {{u"Ablage", u"SELECT FOLDER LOCATION"}, u"Select folder location", false},
        {{u"Ablage", u""}, u"Select folder location", false},
    };
    for (const Row& row : rows) {
        TOwnedPtr<TOvOpenFolderDialog> dialog = CreateOwned<TOvOpenFolderDialog>(nullptr);
        for (const char16_t* value : row.set)
            dialog->SetTitle(W(value));
        SCOPED_TRACE(platform::ToUtf8(row.title));
        EXPECT_EQ(std::u16string(row.title), U16(dialog->GetTitle()));
        EXPECT_EQ(row.stored, dialog->_TitleIsStored());
        // The stored state is asked a second time through the property's type information, so that
        // the published property and the direct call cannot drift apart.
        const TPropInfo* title = GetPropInfo(TOvOpenFolderDialog::ClassInfo(), "Title");
        ASSERT_NE(nullptr, title);
        EXPECT_EQ(row.stored, IsStoredProp(dialog.get(), title));
    }
}

TEST_F(FolderDialogTest, TheBrowserOpensOnTheInitialFolderAndShowsTheSelectedPath)
{
    const std::u16string initial = Folder("mit Leerzeichen");
    const std::u16string next = Folder("B\u00fccher");
    RecordingBrowser browser(next, next);
    // The old value shows that Execute replaces what the caller's variable held.
    W path(u"stale");
    const std::string narrow = platform::ToUtf8(initial); // ASCII: the same bytes in 1252
    ASSERT_TRUE(m_dialog->Execute(nullptr, path, Textura::StringT<char>(narrow.c_str())));
    EXPECT_EQ(next, U16(path));
    EXPECT_EQ(u"Select folder location", browser.title);
    EXPECT_EQ(0x54u, browser.flags);
    EXPECT_EQ(initial, browser.selection) << "BFFM_SETSELECTIONA with the initial folder";
    EXPECT_EQ(next, browser.status) << "BFFM_SETSTATUSTEXTA with the selected folder's path";

    m_dialog->SetTitle(W(u"Ablage"));
    // This takes over from the first browser, which is still alive. With neither a navigation nor
    // an answer it cancels, and `path`, still holding the folder accepted above, must come back
    // empty.
    RecordingBrowser cancel(std::nullopt, std::nullopt);
    EXPECT_FALSE(m_dialog->Execute(nullptr, path, Textura::StringT<char>()));
    EXPECT_TRUE(path.IsEmpty());
    EXPECT_EQ(u"Ablage", cancel.title);
    EXPECT_NE(initial, cancel.selection) << "no initial folder: the browser's own place";
}

TEST_F(FolderDialogTest, TheDriversAnswerComesBackAsThePath)
{
    Vcl::Testing::FormDriver d;
    const std::u16string chosen = Folder("Ablage");
    d.AnswerFolderBrowser(platform::ToUtf8(chosen));
    W path;
    EXPECT_TRUE(m_dialog->Execute(nullptr, path, Textura::StringT<char>()));
    EXPECT_EQ(chosen, U16(path));

    // 300 characters: the buffer cannot take it, and no empty path pretends a
    // virtual folder.
    std::string name = std::string(200, 'a') + "/";
    const std::size_t rootLength = m_folder.Root().string().size() + 1;
    // Two levels are used because common file systems do not take a single name of 300 characters.
    // With a root of 40 characters, rootLength is 41 and name holds 201, so 58 times 'b' make 41 +
    // 201 + 58 = 300. The subtraction is unsigned, so the root has to be short enough to leave a
    // remainder.
    name += std::string(300 - rootLength - name.size(), 'b');
    const std::u16string deep = Folder(name);
    ASSERT_EQ(300u, deep.size());
    d.AnswerFolderBrowser(platform::ToUtf8(deep));
    path = W(u"stale");
    // The failure is raised as an exception, yet the caller's path is emptied too. The message
    // quotes the first 259 of the 300 characters.
    const std::string failure =
        KelmarTest::RaisedText([&] { m_dialog->Execute(nullptr, path, Textura::StringT<char>()); });
    EXPECT_EQ("The chosen folder's path is longer than 259 characters: " +
                  platform::ToUtf8(deep.substr(0, 259)),
              failure);
    EXPECT_TRUE(path.IsEmpty());
}

TEST(FolderDialogClass, IsOnItsPalettePage)
{
    EXPECT_EQ("orv Dlg", OvVclxTest::PalettePage(TOvOpenFolderDialog::ClassInfo()));
}

} // namespace
