// The answers to the file dialogs and the folder browser, taken from the driver's one
// queue with its other answers.
#include "vcl_testing_internal.h"

#include <platform/codepage.h>
#include <platform/vcl/dialogs.h>
#include <platform/vcl/vcl_utilwindow.h>

namespace Vcl::Testing {

using namespace Private;

namespace {

// Answers file dialogs and folder browsers by standing in as the provider of both. Show only
// remembers the dialog and posts this message to a utility window, so the answer is given after
// Show has returned, once the message loop runs. Proc then has the driver take the front entry of
// its queue and posts again while the dialog stays open, so that one dialog can use up several
// entries.
constexpr unsigned kAnswerNow = platform::WM_APP;

// Quotes and joins paths for failure texts: two paths give 'a', 'b', and none gives an empty
// string.
std::string Joined(const std::vector<std::u16string>& paths)
{
    std::string text;
    for (const std::u16string& path : paths)
        text += (text.empty() ? "'" : ", '") + Utf8(path) + "'";
    return text;
}

} // namespace

namespace Private {

DialogAnswers::DialogAnswers(FormDriver& driver) : m_driver(driver)
{
    // The window comes before the providers, since Show posts to it as soon as a dialog opens.
    m_window = AllocateHWnd(TWndMethod(this, &DialogAnswers::Proc));
    m_previous = Vcl::SetFileDialogProvider(this);
    platform::SetFolderBrowserProvider(this);
}

DialogAnswers::~DialogAnswers()
{
    // The providers go before the window, so that no Show can post to a handle already freed.
    platform::SetFolderBrowserProvider(nullptr);
    Vcl::SetFileDialogProvider(m_previous);
    DeallocateHWnd(m_window);
}

bool DialogAnswers::Show(platform::FileDialog& dialog)
{
    m_dialog = &dialog;
    Post();
    return true;
}

void DialogAnswers::Close(platform::FileDialog& dialog)
{
    // Forgets only the dialog it remembers. A message still in the queue then finds no file dialog
    // and turns to the browser, if one is up.
    if (m_dialog == &dialog)
        m_dialog = nullptr;
}

bool DialogAnswers::Show(platform::FolderBrowser& browser)
{
    m_browser = &browser;
    Post();
    return true;
}

void DialogAnswers::Close(platform::FolderBrowser& browser)
{
    if (m_browser == &browser)
        m_browser = nullptr;
}

void DialogAnswers::Post()
{
    platform::PostMessageW(m_window, kAnswerNow, 0, 0);
}

void DialogAnswers::Proc(TMessage& message)
{
    if (message.Msg != kAnswerNow)
        return;
    // A file dialog can open from a browser's callback, never the other way round:
    // with both up, the file dialog is the one on top.
    if (m_dialog) {
        // False means still open, after a focus entry or a refused Accept. The reposting ends at
        // the latest when the queue runs out, because the Take method then fails, cancels the
        // dialog and returns true.
        if (!m_driver.TakeFileDialog_(*m_dialog))
            Post();
    } else if (m_browser) {
        if (!m_driver.TakeFolderBrowser_(*m_browser))
            Post();
    }
}

} // namespace Private

void FormDriver::AnswerFileDialog(const std::vector<std::string>& paths, int filterIndex)
{
    Answer answer{Answer::FileDialog, {}, {}};
    for (const std::string& path : paths)
        answer.paths.push_back(platform::FromUtf8(path));
    // For file dialogs and browsers the name serves only the report of an unused answer; nothing
    // is compared with it.
    answer.name = Joined(answer.paths);
    // TakeFileDialog_ reads an empty path list as a cancel, so a forgotten path is reported here,
    // where it was queued.
    if (answer.paths.empty())
        Fail_("AnswerFileDialog without a path (CancelFileDialog cancels)");
    answer.filterIndex = filterIndex;
    answers_.push_back(std::move(answer));
}

void FormDriver::CancelFileDialog()
{
    answers_.push_back(Answer{Answer::FileDialog, "a cancel", {}});
}

void FormDriver::FocusInFileDialog(const std::string& path, Actions actions)
{
    Answer answer{Answer::FileDialog, {}, std::move(actions)};
    answer.paths.push_back(platform::FromUtf8(path));
    answer.name = "the current file " + Joined(answer.paths);
    // Marks an entry that moves the dialog's current file and runs the actions, but leaves the
    // closing to a later entry.
    answer.focusOnly = true;
    answers_.push_back(std::move(answer));
}

void FormDriver::AnswerFolderBrowser(const std::string& path)
{
    Answer answer{Answer::FolderBrowser, {}, {}};
    answer.paths.push_back(platform::FromUtf8(path));
    answer.name = Joined(answer.paths);
    answers_.push_back(std::move(answer));
}

bool FormDriver::TakeFileDialog_(platform::FileDialog& dialog)
{
    const std::string title = Utf8(dialog.Request().title);
    if (answers_.empty() || answers_.front().kind != Answer::FileDialog) {
        Fail_("unexpected file dialog '" + title + "'");
        dialog.Cancel();
        return true;
    }
    const Answer answer = std::move(answers_.front());
    answers_.pop_front();
    if (answer.paths.empty()) {
        dialog.Cancel();
        return true;
    }
    if (answer.focusOnly) {
        dialog.CurrentChanged(answer.paths.front());
        if (answer.actions)
            answer.actions(*this);
        return false; // still open, for the next answer
    }
    // A refusal is passed on as false, and the next entry is tried on the same dialog.
    return dialog.Accept(answer.paths, answer.filterIndex);
}

bool FormDriver::TakeFolderBrowser_(platform::FolderBrowser& browser)
{
    const std::string title = Utf8(browser.Title());
    if (answers_.empty() || answers_.front().kind != Answer::FolderBrowser) {
        Fail_("unexpected folder browser '" + title + "'");
        browser.Cancel();
        return true;
    }
    const Answer answer = std::move(answers_.front());
    answers_.pop_front();
    // The browser hears of the folder before it is accepted. The list has its one path from
    // AnswerFolderBrowser, so front() is valid.
    browser.Navigated(answer.paths.front());
    return browser.Accept(answer.paths.front());
}

// Words the failure for an entry left over at the driver's end; a queued cancel reads "answer for
// a file dialog (a cancel) was not used".
std::string FormDriver::Unused_(const Answer& answer) const
{
    switch (answer.kind) {
    case Answer::Box:
        return "answer for the message box '" + answer.name + "' was not used";
    case Answer::FileDialog:
        return "answer for a file dialog (" + answer.name + ") was not used";
    case Answer::FolderBrowser:
        return "answer for a folder browser (" + answer.name + ") was not used";
    case Answer::Modal:
        break;
    }
    return "answer for " + answer.name + " was not used";
}

} // namespace Vcl::Testing
