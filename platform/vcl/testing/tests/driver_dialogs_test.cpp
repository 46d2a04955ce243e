// The driver's answers to the file dialogs and the folder browser, in one queue with
// its answers to message boxes, and their failures.
#include <kelmar/testing/Files.h>

#include <platform/codepage.h>
#include <platform/shell.h>
#include <platform/vcl/dialogs.h>
#include <platform/vcl/testing.h>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

using namespace Vcl;
using Vcl::Testing::FormDriver;
namespace fs = std::filesystem;

// A null c_str() has to be caught here, as a std::string must not be built from it.
std::string S(const AnsiString& text)
{
    return text.c_str() ? std::string(text.c_str()) : std::string();
}

// The temporary stream is closed at the end of the statement, so the file exists with its one
// character when the call returns. Its folder must exist already.
void Touch(const fs::path& path)
{
    std::ofstream(path) << "x";
}

// Members are destroyed in reverse order: the driver goes first, reporting answers left unused,
// and the temporary folder object last.
class DriverDialogsTest : public testing::Test
{
protected:
    // The Application is shared by the tests of the program, so a terminated state left by an
    // earlier one is cleared before the driver runs its loop.
    void SetUp() override { Application->ClearTerminated_(); }

    KelmarTest::TemporaryFolder folder_{"driver-dialogs"};
    KelmarTest::CurrentFolder keep_{fs::current_path()};
    FormDriver d_;
};

TEST_F(DriverDialogsTest, AnOpenDialogTakesItsAnswersAndTheBoxesBetweenThemInOrder)
{
    const fs::path existing = folder_.Path("definitions.xml");
    Touch(existing);
    TOwnedPtr<TOpenDialog> dialog = CreateOwned<TOpenDialog>(nullptr);
    dialog->SetOptions({ofPathMustExist, ofFileMustExist, ofEnableSizing});
    dialog->SetFilter("Definition files (*.xml)|*.xml|All files|*.*");
    dialog->SetDefaultExt("xml");

    // One Execute uses up all three answers: the missing file is refused with a message box, the
    // box is answered, and the dialog then takes the existing file. ofFileMustExist is what causes
    // the refusal.
    d_.AnswerFileDialog({folder_.Path("none.xml").string()});
    d_.AnswerMessageBox("none.xml\r\nFile not found.\r\nCheck the file name and try again.");
    d_.AnswerFileDialog({existing.string()});
    ASSERT_TRUE(dialog->Execute());
    EXPECT_EQ(existing.string(), S(dialog->FileName()));
    EXPECT_EQ(1, dialog->FilterIndex());
    EXPECT_EQ(1u, d_.MessageBoxes().size());

    // A cancelled dialog returns false and must leave the file name of the last success in place.
    d_.CancelFileDialog();
    EXPECT_FALSE(dialog->Execute());
    EXPECT_EQ(existing.string(), S(dialog->FileName()));

    // Several files, relative to the dialog's folder, with the second filter.
    Touch(folder_.Path("b.xml"));
    dialog->SetOptions({ofAllowMultiSelect, ofFileMustExist});
    // No initial folder is set here, so the bare names are expected in the folder of the file
    // chosen before. The filter index counts from 1, which makes 2 the "All files" entry.
    d_.AnswerFileDialog({"definitions.xml", "b.xml"}, 2);
    ASSERT_TRUE(dialog->Execute());
    ASSERT_EQ(2, dialog->Files()->Count());
    EXPECT_EQ(existing.string(), S(dialog->Files()->Strings(0)));
    EXPECT_EQ(folder_.Path("b.xml").string(), S(dialog->Files()->Strings(1)));
    // With several files chosen, FileName is the first of them.
    EXPECT_EQ(existing.string(), S(dialog->FileName()));
    EXPECT_EQ(2, dialog->FilterIndex());
}

TEST_F(DriverDialogsTest, ASaveDialogAsksBeforeReplacingAndNoShowsItAgain)
{
    Touch(folder_.Path("report.rtf"));
    TOwnedPtr<TSaveDialog> dialog = CreateOwned<TSaveDialog>(nullptr);
    dialog->SetOptions({ofOverwritePrompt, ofHideReadOnly, ofEnableSizing});
    dialog->SetDefaultExt("rtf");
    dialog->SetInitialDir(folder_.Root().string().c_str());

    // "report" becomes report.rtf through the default extension, which is why the question about
    // replacing comes up. IDNO brings the dialog back for the third answer, and IDYES then accepts
    // the same name.
    d_.AnswerFileDialog({"report"});
    d_.AnswerMessageBox("report.rtf already exists.\r\nDo you want to replace it?", platform::IDNO);
    d_.AnswerFileDialog({"report"});
    // The same question is matched by its first sentence alone, so an expected text need not be
    // the whole text of the box.
    d_.AnswerMessageBox("report.rtf already exists.", platform::IDYES);
    ASSERT_TRUE(dialog->Execute());
    EXPECT_EQ(folder_.Path("report.rtf").string(), S(dialog->FileName()));

    // This name has its own extension, which is kept, and no such file exists, so no answer for a
    // message box is queued.
    d_.AnswerFileDialog({"report.txt"});
    ASSERT_TRUE(dialog->Execute());
    EXPECT_EQ(folder_.Path("report.txt").string(), S(dialog->FileName()));
}

TEST_F(DriverDialogsTest, TheFolderBrowserIsAnsweredWithTheFolder)
{
    const fs::path chosen = folder_.Path("Fonds");
    fs::create_directory(chosen);
    const std::u16string title = u"Ordner w\u00e4hlen";
    platform::BROWSEINFOW info{};
    // The structure only points at the characters, so title must outlive both calls that use info.
    info.lpszTitle = title.c_str();
    info.ulFlags = platform::BIF_RETURNONLYFSDIRS | platform::BIF_NEWDIALOGSTYLE;

    d_.AnswerFolderBrowser(chosen.string());
    platform::PIDLIST_ABSOLUTE list = platform::SHBrowseForFolderW(&info);
    ASSERT_NE(nullptr, list);
    char16_t path[platform::MAX_PATH] = {};
    EXPECT_TRUE(platform::SHGetPathFromIDListW(list, path));
    EXPECT_EQ(chosen.string(), platform::ToUtf8(path));
    // The returned item list belongs to the caller, so each successful call is paired with an
    // ILFree.
    platform::ILFree(list);

    // A file is no folder: the browser stays for the next answer.
    Touch(folder_.Path("file.txt"));
    d_.AnswerFolderBrowser(folder_.Path("file.txt").string());
    d_.AnswerFolderBrowser(folder_.Root().string());
    list = platform::SHBrowseForFolderW(&info);
    ASSERT_NE(nullptr, list);
    EXPECT_TRUE(platform::SHGetPathFromIDListW(list, path));
    EXPECT_EQ(folder_.Root().string(), platform::ToUtf8(path));
    platform::ILFree(list);
}

TEST_F(DriverDialogsTest, DialogsWithoutTheirAnswerFailWithTheirTitle)
{
    TOwnedPtr<TOpenDialog> dialog = CreateOwned<TOpenDialog>(nullptr);
    dialog->SetTitle("Dokument importieren");
    // Starts as true so that the checks below prove that Execute returned false.
    bool chosen = true;
    // The macro catches the failure the driver reports and passes only if there is exactly one,
    // containing this text.
    EXPECT_NONFATAL_FAILURE(chosen = dialog->Execute(), "unexpected file dialog 'Dokument importieren'");
    EXPECT_FALSE(chosen);

    // An answer of another kind at the head of the queue does not serve the file dialog, and it is
    // not used up either: the MessageBox call below still finds it.
    d_.AnswerMessageBox("Saved.");
    EXPECT_NONFATAL_FAILURE(chosen = dialog->Execute(), "unexpected file dialog 'Dokument importieren'");
    EXPECT_FALSE(chosen);
    Application->MessageBox("Saved.", "Kelmar", platform::MB_OK); // the answer still waits

    const std::u16string title = u"Folder";
    platform::BROWSEINFOW info{};
    info.lpszTitle = title.c_str();
    // The same rule for the folder browser: a cancel meant for a file dialog is not taken by it,
    // and the Execute after it uses that cancel up without a failure.
    d_.CancelFileDialog();
    platform::PIDLIST_ABSOLUTE list = nullptr;
    EXPECT_NONFATAL_FAILURE(list = platform::SHBrowseForFolderW(&info), "unexpected folder browser 'Folder'");
    EXPECT_EQ(nullptr, list);
    EXPECT_FALSE(dialog->Execute()); // the cancel is still first in the queue

    // The inner driver reports its unused answer when it is destroyed, so its scope has to end
    // inside the macro's statement.
    EXPECT_NONFATAL_FAILURE(
        {
            FormDriver inner;
            inner.AnswerFileDialog({"/tmp/a.txt", "/tmp/b.txt"});
        },
        "answer for a file dialog ('/tmp/a.txt', '/tmp/b.txt') was not used");
    EXPECT_NONFATAL_FAILURE(
        {
            FormDriver inner;
            inner.AnswerFolderBrowser("/tmp");
        },
        "answer for a folder browser ('/tmp') was not used");
}

} // namespace
