// The open and save dialogs, answered by a scripted provider (and once by the real
// Qt dialog), their boxes by a recording message-box hook.
#include "graphics_test_util.h"
#include "platform/vcl/dialogs.h"
#include "platform/vcl/vcl_application.h"
#include "platform/vcl/vcl_utilwindow.h"

#include <kelmar/testing/Files.h>
#include <kelmar/testing/ResourceLanguage.h>
#include <platform/codepage.h>
#include <platform/messagebox.h>
#include <platform/registry_testing.h>

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace Vcl {
namespace {

namespace fs = std::filesystem;
using platform::FileDialogRequest;

// The boxes shown, answered in order (IDOK, IDYES ...).
struct Boxes
{
    // These are static because the hook is a plain function with no object behind it. Each new
    // ScriptedProvider empties them.
    static inline std::vector<std::u16string> texts;
    static inline std::vector<std::u16string> captions;
    static inline std::deque<int> answers;

    // Stands in for the box: notes its text and caption and returns the next button at once, so
    // nothing waits for a user.
    static int Hook(void*, const char16_t* text, const char16_t* caption, std::uint32_t)
    {
        texts.push_back(text);
        captions.push_back(caption);
        // A box that the test did not foresee fails the test, but still gets an answer, so that
        // the code behind it can run to its end.
        if (answers.empty()) {
            ADD_FAILURE() << "a box without an answer: " << platform::ToUtf8(text);
            return platform::IDCANCEL;
        }
        const int answer = answers.front();
        answers.pop_front();
        return answer;
    }
};

// Answers each showing of a dialog, from the loop, with the next answer: paths and a
// filter (or a cancel, no paths). A choice the dialog refuses takes the next answer.
class ScriptedProvider final : public TObject, public platform::IFileDialogProvider
{
public:
    struct Answer
    {
        std::vector<std::u16string> paths; // none: cancel
        int filterIndex = 1;
    };

    // Puts itself in place of the provider and the box hook and keeps the previous ones for the
    // destructor. It also clears the recorded boxes, so a test must fill Boxes::answers after
    // making the provider.
    ScriptedProvider()
    {
        m_window = AllocateHWnd(TWndMethod(this, &ScriptedProvider::Proc));
        m_previous = Vcl::SetFileDialogProvider(this);
        m_previousHook = platform::SetMessageBoxHook(&Boxes::Hook);
        Boxes::texts.clear();
        Boxes::captions.clear();
        Boxes::answers.clear();
    }
    // The previous provider and hook go back before the window is given up, so no dialog can reach
    // this object while it is being taken apart. Answers left over mean that fewer dialogs or
    // boxes came up than the test expected.
    ~ScriptedProvider() override
    {
        Vcl::SetFileDialogProvider(m_previous);
        platform::SetMessageBoxHook(m_previousHook);
        DeallocateHWnd(m_window);
        EXPECT_TRUE(answers.empty()) << "answers left";
        EXPECT_TRUE(Boxes::answers.empty()) << "box answers left";
    }

    // Answers nothing by itself: it notes the request and posts a message. The answer is then
    // given in Proc, once the loop that the dialog runs delivers it.
    bool Show(platform::FileDialog& dialog) override
    {
        // Kept as a copy, so a test can examine it after Execute has returned.
        requests.push_back(dialog.Request());
        if (watched)
            watchedEnabled.push_back(platform::IsWindowEnabled(watched));
        m_dialog = &dialog;
        if (answering)
            platform::PostMessageW(m_window, platform::WM_APP, 0, 0);
        return true;
    }
    // With the pointer gone, a WM_APP still waiting in the queue is ignored by Proc instead of
    // reaching a closed dialog.
    void Close(platform::FileDialog&) override { m_dialog = nullptr; }

    std::deque<Answer> answers;
    std::vector<FileDialogRequest> requests;
    bool answering = true; // false: the dialog stays until something else ends it
    platform::HWND watched = nullptr;
    std::vector<bool> watchedEnabled; // at each showing

private:
    // Gives one answer for each WM_APP. A refused choice posts the message again without another
    // call of Show, so requests grows by one for each Execute, however many answers that takes.
    void Proc(TMessage& message)
    {
        if (message.Msg != platform::WM_APP || !m_dialog)
            return;
        // A script that is too short fails the test and cancels the dialog, since Execute would
        // otherwise wait for ever.
        if (answers.empty()) {
            ADD_FAILURE() << "a dialog without an answer: " << platform::ToUtf8(m_dialog->Request().title);
            m_dialog->Cancel();
            return;
        }
        // Copied out, because pop_front destroys the entry.
        const Answer answer = answers.front();
        answers.pop_front();
        if (answer.paths.empty())
            m_dialog->Cancel();
        else if (!m_dialog->Accept(answer.paths, answer.filterIndex))
            platform::PostMessageW(m_window, platform::WM_APP, 0, 0); // shown again
    }

    platform::HWND m_window = nullptr;
    platform::IFileDialogProvider* m_previous = nullptr;
    platform::MessageBoxHook m_previousHook = nullptr;
    platform::FileDialog* m_dialog = nullptr;
};

using Answer = ScriptedProvider::Answer;

Answer Choose(std::vector<std::u16string> paths, int filterIndex = 1)
{
    return {std::move(paths), filterIndex};
}

// An answer without paths, which Proc turns into Cancel.
const Answer kCancel{};

// The dialog interface takes UTF-16, while the paths of the tests are UTF-8 strings.
std::u16string U(const fs::path& path)
{
    return platform::FromUtf8(path.string());
}

std::string S(const AnsiString& text)
{
    return text.IsEmpty() ? std::string() : std::string(text.c_str());
}

// Leaves a file of one byte; the temporary stream is closed at the end of the statement, so the
// file is complete when the dialog looks for it.
void Touch(const fs::path& path)
{
    std::ofstream(path) << "x";
}

TEST(OpenDialog, AMissingFileIsToldAndTheDialogShownAgain)
{
    KelmarTest::TemporaryFolder folder("dialogs");
    // Declared after folder and so destroyed before it: the working directory is put back while
    // the temporary folder still exists.
    KelmarTest::CurrentFolder keep(fs::current_path()); // a dialog changes it
    const fs::path existing = folder.Root() / "archive.xml";
    Touch(existing);
    ScriptedProvider provider;
    TOwnedPtr<TOpenDialog> dialog = CreateOwned<TOpenDialog>(nullptr);
    dialog->SetOptions({ofPathMustExist, ofFileMustExist, ofEnableSizing});
    dialog->SetFilter("Definition files (*.xml)|*.xml|All files|*.*");
    dialog->SetDefaultExt("xml");

    // Both answers serve one Execute: the first name is refused with a box, and the dialog goes on
    // to the second.
    provider.answers = {Choose({U(folder.Root() / "none.xml")}), Choose({U(existing)})};
    Boxes::answers = {platform::IDOK};
    ASSERT_TRUE(dialog->Execute());
    EXPECT_EQ(existing.string(), S(dialog->FileName()));
    EXPECT_EQ(1, dialog->FilterIndex());
    ASSERT_EQ(1, dialog->Files()->Count());
    EXPECT_EQ(existing.string(), S(dialog->Files()->Strings(0)));
    ASSERT_EQ(1u, Boxes::texts.size());
    // The text begins with the full path, then the message on lines of its own. The caption of the
    // box is the title of the dialog.
    EXPECT_EQ(U(folder.Root() / "none.xml") + u"\r\nFile not found.\r\nCheck the file name and try again.",
              Boxes::texts[0]);
    EXPECT_EQ(u"Open", Boxes::captions[0]);
    EXPECT_EQ(folder.Root(), fs::current_path()); // without ofNoChangeDir
    EXPECT_FALSE(dialog->Options().Contains(ofExtensionDifferent));

    // One request for the two answers above, because the refused choice did not count as a new
    // showing.
    const FileDialogRequest& request = provider.requests.at(0);
    EXPECT_EQ(u"Open", request.title);
    EXPECT_FALSE(request.save);
    EXPECT_TRUE(request.existingOnly);
    // The filter string is a list of pairs parted by bars, so its four parts make two filters.
    ASSERT_EQ(2u, request.filters.size());
    EXPECT_EQ(u"Definition files (*.xml)", request.filters[0].description);
    EXPECT_EQ(std::vector<std::u16string>{u"*.xml"}, request.filters[0].patterns);
    EXPECT_EQ(std::vector<std::u16string>{u"*.*"}, request.filters[1].patterns);

    // A cancel leaves the choice as it was; the next showing starts at the last file.
    provider.answers = {kCancel};
    EXPECT_FALSE(dialog->Execute());
    EXPECT_EQ(existing.string(), S(dialog->FileName()));
    // The full name kept from the first run is split for the request: the folder on one side and
    // the bare file name on the other.
    EXPECT_EQ(U(folder.Root()), provider.requests.at(1).folder);
    EXPECT_EQ(u"archive.xml", provider.requests.at(1).fileName);
}

TEST(OpenDialog, SeveralFilesAndTheSecondOfThreeFilters)
{
    KelmarTest::TemporaryFolder folder("dialogs");
    KelmarTest::CurrentFolder keep(fs::current_path()); // a dialog changes it
    Touch(folder.Root() / "a.xls");
    Touch(folder.Root() / "b.XLS");
    ScriptedProvider provider;
    TOwnedPtr<TOpenDialog> dialog = CreateOwned<TOpenDialog>(nullptr);
    dialog->SetOptions({ofAllowMultiSelect, ofFileMustExist, ofNoChangeDir});
    dialog->SetFilter("Text (*.txt)|*.txt|Excel (*.xls)|*.xls;*.xlsx|All files|*.*");
    // Counted from 1, so 2 selects the Excel entry, which is filters[1] in the request.
    dialog->SetFilterIndex(2);
    dialog->SetInitialDir(folder.Root().string().c_str());

    // The answer also switches to the third filter, so FilterIndex must be 3 afterwards although
    // the dialog was opened with 2.
    provider.answers = {Choose({u"a.xls", u"b.XLS"}, 3)}; // relative to the folder shown
    ASSERT_TRUE(dialog->Execute());
    ASSERT_EQ(2, dialog->Files()->Count());
    EXPECT_EQ((folder.Root() / "a.xls").string(), S(dialog->Files()->Strings(0)));
    EXPECT_EQ((folder.Root() / "b.XLS").string(), S(dialog->Files()->Strings(1)));
    // With several files chosen, FileName is the first of them.
    EXPECT_EQ((folder.Root() / "a.xls").string(), S(dialog->FileName()));
    EXPECT_EQ(3, dialog->FilterIndex());
    // The files come from the temporary folder, yet the working directory must not have moved
    // there.
    EXPECT_NE(folder.Root(), fs::current_path()); // ofNoChangeDir

    const FileDialogRequest& request = provider.requests.at(0);
    EXPECT_TRUE(request.multiSelect);
    EXPECT_EQ(2, request.filterIndex);
    EXPECT_EQ(U(folder.Root()), request.folder);
    ASSERT_EQ(3u, request.filters.size());
    EXPECT_EQ(u"Text (*.txt)", request.filters[0].description);
    // The patterns of one filter are parted by semicolons and arrive as separate entries.
    EXPECT_EQ((std::vector<std::u16string>{u"*.xls", u"*.xlsx"}), request.filters[1].patterns);
    EXPECT_EQ(u"All files", request.filters[2].description);
}

TEST(SaveDialog, TheDefaultExtensionAndTheReplacePrompt)
{
    KelmarTest::TemporaryFolder folder("dialogs");
    KelmarTest::CurrentFolder keep(fs::current_path()); // a dialog changes it
    ScriptedProvider provider;
    TOwnedPtr<TSaveDialog> dialog = CreateOwned<TSaveDialog>(nullptr);
    dialog->SetOptions({ofOverwritePrompt, ofHideReadOnly, ofEnableSizing});
    dialog->SetDefaultExt("rtf");
    dialog->SetFilter("RTF (*.rtf)|*.rtf");
    dialog->SetInitialDir(folder.Root().string().c_str());
    const fs::path report = folder.Root() / "report.rtf";

    // A bare name gets the default extension, so "report" becomes report.rtf in the initial
    // folder.
    provider.answers = {Choose({u"report"})};
    ASSERT_TRUE(dialog->Execute());
    EXPECT_EQ(report.string(), S(dialog->FileName()));
    EXPECT_TRUE(Boxes::texts.empty()); // a new file asks nothing
    EXPECT_EQ(u"Save As", provider.requests.at(0).title);
    EXPECT_TRUE(provider.requests.at(0).save);

    Touch(report);
    // Both spellings lead to the same existing file, the first through the default extension, so
    // the prompt comes up twice within this Execute.
    provider.answers = {Choose({u"report"}), Choose({u"report.rtf"})};
    Boxes::answers = {platform::IDNO, platform::IDYES}; // No: the dialog again; Yes: taken
    ASSERT_TRUE(dialog->Execute());
    EXPECT_EQ(report.string(), S(dialog->FileName()));
    // The earlier Execute showed no box, so both entries belong to this one.
    ASSERT_EQ(2u, Boxes::texts.size());
    EXPECT_EQ(U(report) + u" already exists.\r\nDo you want to replace it?", Boxes::texts[0]);

    // The name has an extension of its own, so nothing is appended. As it differs from "rtf", the
    // dialog sets ofExtensionDifferent. No box answer is needed, because report.txt doesn't exist
    // yet.
    provider.answers = {Choose({u"report.txt"})};
    ASSERT_TRUE(dialog->Execute());
    EXPECT_EQ((folder.Root() / "report.txt").string(), S(dialog->FileName()));
    EXPECT_TRUE(dialog->Options().Contains(ofExtensionDifferent));
}

TEST(FileDialogs, TheChecksOfAChoice)
{
    KelmarTest::TemporaryFolder folder("dialogs");
    KelmarTest::CurrentFolder keep(fs::current_path()); // a dialog changes it
    const fs::path locked = folder.Root() / "locked.txt";
    Touch(locked);
    // Takes away every write permission, which is what the read-only check goes by.
    fs::permissions(locked, fs::perms::owner_read | fs::perms::group_read);
    // The folder "gone" is never made, so it is the path that is missing and not just the file.
    const fs::path missingFolder = folder.Root() / "gone" / "a.txt";
    const fs::path newFile = folder.Root() / "new.txt";
    // The literal is in two pieces because a hex escape takes every hex digit that follows it:
    // joined, the "d" would become part of \xb3.
    const fs::path polish = folder.Path("\xc5\x81\xc3\xb3"
                                        "d\xc5\xba.txt"); // "Łódź.txt": outside 1252
    Touch(polish);

    // Each row gives the choice and the one box it should cause. With an empty box text none may
    // appear, and boxAnswer is then not used.
    const struct
    {
        const char* name;
        bool save;
        TOpenOptions options;
        fs::path answer;
        std::u16string box; // empty: none
        int boxAnswer;
        bool taken;
    } cases[] = {
        {"path must exist",
         false,
         {ofPathMustExist},
         missingFolder,
         U(missingFolder) + u"\r\nPath does not exist.\r\nCheck the path and try again.",
         platform::IDOK,
         false},
        {"a save dialog's path",
         true,
         {ofPathMustExist},
         missingFolder,
         U(missingFolder) + u"\r\nPath does not exist.\r\nCheck the path and try again.",
         platform::IDOK,
         false},
        {"no check without options", false, {}, missingFolder, u"", 0, true},
        {"read-only refused",
         true,
         {ofNoReadOnlyReturn},
         locked,
         U(locked) + u"\r\nThis file is set to read-only.\r\nTry again with a different file name.",
         platform::IDOK,
         false},
        {"read-only allowed", false, {}, locked, u"", 0, true},
        {"a name outside 1252",
         false,
         {},
         polish,
         U(polish) + u"\r\nThis file name cannot be used here.\r\nTry again with a different file name.",
         platform::IDOK,
         false},
        {"create: yes",
         false,
         {ofCreatePrompt},
         newFile,
         U(newFile) + u"\r\nThis file does not exist.\r\nDo you want to create it?",
         platform::IDYES,
         true},
        {"create: no",
         false,
         {ofCreatePrompt},
         newFile,
         U(newFile) + u"\r\nThis file does not exist.\r\nDo you want to create it?",
         platform::IDNO,
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Made anew for every row: this empties the recorded boxes, and its destructor checks that
        // the row used up all its answers.
        ScriptedProvider provider;
        // Both branches have to give the same type, so the save dialog is released from its own
        // pointer and taken over by one to its base class.
        TOwnedPtr<TOpenDialog> dialog =
            c.save ? TOwnedPtr<TOpenDialog>(CreateOwned<TSaveDialog>(nullptr).release())
                   : CreateOwned<TOpenDialog>(nullptr);
        // Added to every row, so that a choice that is taken doesn't move the working directory
        // for the rows after it.
        dialog->SetOptions(c.options + TOpenOptions{ofNoChangeDir});
        // A name that none of the choices has: if it is still there at the end, the refused choice
        // left the property alone.
        dialog->SetFileName("before");
        provider.answers = {Choose({U(c.answer)})};
        // After a refusal the dialog stays open and asks for another answer; the cancel ends it
        // and makes Execute return false.
        if (!c.taken)
            provider.answers.push_back(kCancel); // then cancelled
        if (!c.box.empty())
            Boxes::answers = {c.boxAnswer};
        EXPECT_EQ(c.taken, dialog->Execute());
        // A taken choice replaces the name, and a refused and then cancelled one leaves "before".
        EXPECT_EQ(c.taken ? c.answer.string() : "before", S(dialog->FileName()));
        EXPECT_EQ(c.box.empty() ? std::vector<std::u16string>{} : std::vector<std::u16string>{c.box},
                  Boxes::texts);
    }
}

TEST(FileDialogs, FiltersTitlesAndTheirLanguage)
{
    ScriptedProvider provider;
    TOwnedPtr<TOpenDialog> open = CreateOwned<TOpenDialog>(nullptr);
    TOwnedPtr<TSaveDialog> save = CreateOwned<TSaveDialog>(nullptr);
    open->SetFilter("*.*"); // no "|": its own description and pattern
    // Past the only filter there is. The request gets 1 instead, but the property itself keeps the
    // 5.
    open->SetFilterIndex(5);
    save->SetTitle("Dokument exportieren");
    // One cancel for each dialog; only the requests matter here.
    provider.answers = {kCancel, kCancel};
    EXPECT_FALSE(open->Execute());
    EXPECT_FALSE(save->Execute());
    ASSERT_EQ(1u, provider.requests[0].filters.size());
    EXPECT_EQ(u"*.*", provider.requests[0].filters[0].description);
    EXPECT_EQ(std::vector<std::u16string>{u"*.*"}, provider.requests[0].filters[0].patterns);
    EXPECT_EQ(1, provider.requests[0].filterIndex); // clamped to the filters
    EXPECT_EQ(u"Dokument exportieren", provider.requests[1].title);
    EXPECT_EQ(5, open->FilterIndex()); // a cancel changes nothing

    platform::TemporaryRegistry registry;
    KelmarTest::SetResourceLanguage(u"DEU");
    // An empty title makes the dialog use its default one, which follows the resource language and
    // so is German now.
    save->SetTitle("");
    provider.answers = {kCancel, kCancel};
    open->Execute();
    save->Execute();
    // The same provider goes on counting, so these two showings are requests 2 and 3.
    EXPECT_EQ(u"\u00d6ffnen", provider.requests[2].title);
    EXPECT_EQ(u"Speichern unter", provider.requests[3].title);
}

TEST(FileDialogs, ModalOverTheThreadsWindowsAndEndedByQuit)
{
    ScriptedProvider provider;
    platform::WNDCLASSW wc{};
    wc.lpfnWndProc = &platform::DefWindowProcW;
    wc.lpszClassName = u"DialogOwner";
    platform::RegisterClassW(&wc);
    const platform::HWND owner = platform::CreateWindowExW(
        0, wc.lpszClassName, u"Owner", platform::WS_OVERLAPPEDWINDOW | platform::WS_VISIBLE, 0, 0, 100, 100,
        nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(nullptr, owner);
    TOwnedPtr<TOpenDialog> dialog = CreateOwned<TOpenDialog>(nullptr);
    provider.watched = owner;
    // No answer will be posted, so only the quit can end the dialog.
    provider.answering = false;

    // The owner is disabled while the dialog runs; a quit ends it as a cancel and is
    // posted again for the outer loop.
    platform::PostQuitMessage(7);
    EXPECT_FALSE(dialog->Execute());
    // Noted inside Show, so the owner must already be disabled when the dialog comes up, and not
    // just at some point later.
    EXPECT_EQ(std::vector<bool>{false}, provider.watchedEnabled);
    EXPECT_TRUE(platform::IsWindowEnabled(owner));
    platform::MSG msg;
    // Shows that the quit is back in the queue with its exit code 7. PM_REMOVE also takes it out,
    // so that it doesn't end the loop of a later test.
    ASSERT_TRUE(platform::PeekMessageW(&msg, nullptr, 0, 0, platform::PM_REMOVE));
    EXPECT_EQ(platform::WM_QUIT, msg.message);
    EXPECT_EQ(7u, msg.wParam);
    EXPECT_FALSE(Application->Terminated()); // the outer loop sets it when the quit reaches it
    // The window goes first, since a class can't be unregistered while a window of it exists.
    platform::DestroyWindow(owner);
    platform::UnregisterClassW(wc.lpszClassName, nullptr);
}

// Runs an action when the pump delivers the message posted at its making.
class TPosted : public TObject
{
public:
    // The message waits until some loop delivers it. Made just before a modal call, the object
    // therefore runs its action inside that call's loop, while the dialog is open.
    explicit TPosted(std::function<void()> action) : m_action(std::move(action))
    {
        m_window = AllocateHWnd(TWndMethod(this, &TPosted::Proc));
        platform::PostMessageW(m_window, platform::WM_APP, 0, 0);
    }
    ~TPosted() override { DeallocateHWnd(m_window); }

private:
    void Proc(TMessage& message)
    {
        // The window gets other messages too; only the posted one runs the action.
        if (message.Msg == platform::WM_APP)
            m_action();
    }
    std::function<void()> m_action;
    platform::HWND m_window = nullptr;
};

TEST(FileDialogs, TheQtDialogIsShownOnTheOnePumpAndAnswersExecute)
{
    KelmarTest::TemporaryFolder folder("dialogs");
    KelmarTest::CurrentFolder keep(fs::current_path());
    const fs::path chosen = folder.Path("Liste.XLS"); // the pattern matches ignoring case
    Touch(chosen);
    Touch(folder.Path("other.txt"));
    // The call returns the provider that was set before. Null shows that no scripted one is left
    // over, so the dialog below is the Qt one.
    ASSERT_EQ(nullptr, Vcl::SetFileDialogProvider(nullptr)); // the default

    TOwnedPtr<TOpenDialog> dialog = CreateOwned<TOpenDialog>(nullptr);
    dialog->SetFilter("Text (*.txt)|*.txt|Excel (*.xls)|*.xls");
    dialog->SetFilterIndex(2);
    dialog->SetOptions({ofFileMustExist});
    dialog->SetInitialDir(folder.Root().string().c_str());
    bool delivered = false;
    // Runs while Execute is waiting, and plays the user. A failed ASSERT in here leaves only the
    // lambda and not the test.
    TPosted answer([&] {
        delivered = true;
        QFileDialog* shown = nullptr;
        // The dialog is not handed out by Execute, so it is looked up among the top-level widgets
        // by its object name. Being visible tells it from one that is not on show.
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (widget->objectName() == QStringLiteral("FileDialog") && widget->isVisible())
                shown = qobject_cast<QFileDialog*>(widget);
        ASSERT_NE(nullptr, shown);
        EXPECT_TRUE(shown->testOption(QFileDialog::DontUseNativeDialog));
        EXPECT_EQ(QFileDialog::ExistingFile, shown->fileMode());
        // Each filter is written as its description followed by its patterns in brackets. The
        // descriptions already name the pattern, which is why it appears twice.
        EXPECT_EQ((QStringList{"Text (*.txt) (*.txt)", "Excel (*.xls) (*.xls)"}), shown->nameFilters());
        EXPECT_EQ(QStringLiteral("Excel (*.xls) (*.xls)"), shown->selectedNameFilter());
        EXPECT_EQ(QString::fromStdString(folder.Root().string()), shown->directory().absolutePath());
        // Typed into the name line, as a user does: selectFile leaves that line alone
        // while it has the focus, and where Qt puts the focus is Qt's affair.
        auto* name = shown->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(nullptr, name);
        // Only the bare name is typed; the dialog completes it with the folder it shows, which is
        // the initial one.
        name->setText(QString::fromStdString(chosen.filename().string()));
        // In QFileDialog accept is protected, while in QDialog it is public. The call is virtual,
        // so the file dialog's own version still runs.
        static_cast<QDialog*>(shown)->accept(); // as the Open button does
    });
    ASSERT_TRUE(dialog->Execute());
    // Execute could also have returned by another way, so this makes sure that the checks in the
    // lambda were run.
    EXPECT_TRUE(delivered);
    EXPECT_EQ(chosen.string(), S(dialog->FileName()));
    EXPECT_EQ(2, dialog->FilterIndex());
}

TEST(FileDialogs, PublishedPropertiesStreamWithTheirDefaultsLeftOut)
{
    TOwnedPtr<TSaveDialog> dialog = CreateOwned<TSaveDialog>(nullptr);
    dialog->SetName("ExportDialog");
    dialog->SetTitle("Dokument exportieren");
    dialog->SetDefaultExt("rtf");
    dialog->SetOptions({ofOverwritePrompt, ofHideReadOnly, ofEnableSizing});
    std::string text;
    const std::string binary =
        VclGraphicsTest::ThroughText(VclGraphicsTest::WrittenForm(dialog.get()), &text);
    // Only the three properties that differ from their defaults are written; the name stands in
    // the object line. Any other published property that appeared here would mean a wrong default.
    EXPECT_EQ("object ExportDialog: TSaveDialog\r\n"
              "  DefaultExt = 'rtf'\r\n"
              "  Options = [ofOverwritePrompt, ofHideReadOnly, ofEnableSizing]\r\n"
              "  Title = 'Dokument exportieren'\r\n"
              "end\r\n",
              text);
    // A fresh dialog, so what the stream leaves out has to come from its constructor.
    TOwnedPtr<TSaveDialog> read = CreateOwned<TSaveDialog>(nullptr);
    VclGraphicsTest::ReadForm(binary, read.get());
    EXPECT_EQ("rtf", S(read->DefaultExt()));
    EXPECT_EQ(dialog->Options(), read->Options());
    // Neither FilterIndex nor Ctl3D is in the text above, so 1 and true are the defaults that
    // allowed them to be left out.
    EXPECT_EQ(1, read->FilterIndex());
    EXPECT_TRUE(read->Ctl3D());
}

} // namespace
} // namespace Vcl
