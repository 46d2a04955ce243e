/*
 * Checks item lists and their path conversions, then the folder browser against a scripted
 * provider and against the default Qt one. SHBrowseForFolderW blocks while its loop pumps, so a
 * test prepares its user beforehand: a message posted to a hidden window runs the script from
 * inside that loop. The script drives the browser while Callback answers the browser's messages
 * and records them in CallbackData. The assertions after the call compare that record with the
 * returned list. The default browser's test creates its own QApplication, after first checking the
 * failure without one.
 */
#include "platform/shell.h"

#include "platform/codepage.h"

#include <kelmar/testing/Files.h>

#include <QApplication>
#include <QFileDialog>
#include <QLabel>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace platform {
namespace {

using KelmarTest::TemporaryFolder;

TEST(ItemList, ThePathComesBackInBothFormsOrNotAtAll)
{
    // MAX_PATH is 260, so the fourth path, with 261 units, is too long for both fixed forms but
    // fits 400. In the first, U+00FC becomes the single byte 0xFC of code page 1252.
    const struct
    {
        std::u16string path;
        bool wide;
        std::string ansi; // empty: the 8-bit form fails
        bool longForm;    // the form with a length of 400
    } cases[] = {
        {u"/tmp/B\u00fccher", true,
         "/tmp/B\xfc"
         "cher",
         true},
        {u"/", true, "/", true},
        {u"/tmp/\u0141\u00f3d\u017a", true, "", true}, // outside 1252: no "?" naming another folder
        {u"/" + std::u16string(MAX_PATH, u'x'), false, "", true},
        {u"/" + std::u16string(399, u'x'), false, "", false}, // 400 units need 401
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(ToUtf8(c.path).substr(0, 20));
        PIDLIST_ABSOLUTE list = ItemListFromPath(c.path);
        ASSERT_NE(nullptr, list);
        // The item's size counts its own two-byte field and two bytes per UTF-16 unit, without a
        // terminator: "/" gives 4.
        EXPECT_EQ(2 + c.path.size() * 2, list->mkid.cb);
        // Old text in the buffers shows that a failed conversion empties them rather than leaving
        // them as they were.
        char16_t wide[MAX_PATH] = u"stale";
        char ansi[MAX_PATH] = "stale";
        EXPECT_EQ(c.wide, bool(SHGetPathFromIDListW(list, wide)));
        EXPECT_EQ(c.wide ? c.path : u"", std::u16string(wide));
        EXPECT_EQ(!c.ansi.empty(), bool(SHGetPathFromIDListA(list, ansi)));
        EXPECT_EQ(c.ansi, std::string(ansi));
        // Filled to the end with no terminator inside the 400 units, so the comparison below holds
        // only if the call writes one.
        std::u16string longer(400, u'?');
        EXPECT_EQ(c.longForm, bool(SHGetPathFromIDListEx(list, longer.data(), 400, GPFIDL_DEFAULT)));
        EXPECT_EQ(c.longForm ? c.path : u"", std::u16string(longer.c_str()));
        ILFree(list);
    }
    // A size of 0 is the list's end mark, so this list has no items and therefore no path.
    const unsigned char empty[2] = {0, 0};
    char16_t wide[MAX_PATH];
    EXPECT_FALSE(SHGetPathFromIDListW(reinterpret_cast<PCIDLIST_ABSOLUTE>(empty), wide));
    EXPECT_FALSE(SHGetPathFromIDListW(nullptr, wide));
    EXPECT_FALSE(SHGetPathFromIDListEx(nullptr, wide, MAX_PATH, GPFIDL_DEFAULT));
    EXPECT_EQ(nullptr, ItemListFromPath(u""));
}

// Runs `act` when the pump delivers a message posted now.
class Posted
{
public:
    // The window procedure finds this object through the window's user data, which is set before
    // the message is posted. The object must stay at its address and live until the pump has
    // delivered the message.
    explicit Posted(std::function<void()> act) : m_act(std::move(act))
    {
        WNDCLASSW wc{};
        wc.lpfnWndProc = &Posted::Proc;
        wc.lpszClassName = u"PostedAction";
        RegisterClassW(&wc);
        m_window =
            CreateWindowExW(0, wc.lpszClassName, u"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
        SetWindowLongPtrW(m_window, GWLP_USERDATA, LONG_PTR(this));
        PostMessageW(m_window, WM_APP, 0, 0);
    }
    ~Posted()
    {
        // The window goes first, because a class with a window still open cannot be unregistered.
        DestroyWindow(m_window);
        UnregisterClassW(u"PostedAction", nullptr);
    }

private:
    static LRESULT Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
    {
        // Creating the window already sends messages here, before the user data is set; only
        // WM_APP, posted afterwards, may use the pointer.
        if (message == WM_APP)
            reinterpret_cast<Posted*>(GetWindowLongPtrW(window, GWLP_USERDATA))->m_act();
        return DefWindowProcW(window, message, wParam, lParam);
    }

    std::function<void()> m_act;
    HWND m_window = nullptr;
};

// A provider whose user acts once the browser's loop pumps: Show posts the script.
class ScriptedBrowser final : public IFolderBrowserProvider
{
public:
    // Installs itself for its lifetime; the destructor puts the default provider back for later
    // tests.
    ScriptedBrowser() { SetFolderBrowserProvider(this); }
    ~ScriptedBrowser() override { SetFolderBrowserProvider(nullptr); }

    bool Show(FolderBrowser& browser) override
    {
        // Sampled here because the owner is enabled again by the time the browse call returns.
        ownerEnabledWhileShown = ownerToCheck && IsWindowEnabled(ownerToCheck);
        // Kept in a member, since the message arrives only after Show has returned. The script is
        // looked up when it runs, and the browser must still exist then.
        m_user = std::make_unique<Posted>([this, &browser] { script(browser); });
        return true;
    }
    void Changed(FolderBrowser& browser) override { statusTexts.push_back(browser.StatusText()); }
    void Close(FolderBrowser&) override { closed = true; }

    std::function<void(FolderBrowser&)> script;
    HWND ownerToCheck = nullptr;
    // Starts as true, so the test's EXPECT_FALSE also fails if Show was not reached.
    bool ownerEnabledWhileShown = true;
    bool closed = false;
    std::vector<std::u16string> statusTexts;

private:
    std::unique_ptr<Posted> m_user;
};

struct Call
{
    UINT message;
    bool validWindow;
    std::string path; // of BFFM_SELCHANGED's list (8-bit form) or BFFM_VALIDATEFAILEDW's text
};

struct CallbackData
{
    std::string select; // 1252, sent at BFFM_INITIALIZED
    std::vector<Call> calls;
    int validateAnswer = 1;
};

// The last argument is BROWSEINFOW's lParam, here the address of the test's CallbackData.
int Callback(HWND window, UINT message, LPARAM lParam, LPARAM data)
{
    auto& record = *reinterpret_cast<CallbackData*>(data);
    Call call{message, IsWindow(window) != 0, {}};
    if (message == BFFM_INITIALIZED) {
        // The 1 says that the text is a path and not an item list. SendMessageW returns after the
        // browser has handled it, so the string need not live longer.
        SendMessageW(window, BFFM_SETSELECTIONA, 1, LPARAM(record.select.c_str()));
    } else if (message == BFFM_SELCHANGED) {
        char path[MAX_PATH];
        SHGetPathFromIDListA(reinterpret_cast<PCIDLIST_ABSOLUTE>(lParam), path);
        call.path = path;
        // Echoes the path as status text, which lets a test follow the 8-bit text into the browser
        // and back out.
        SendMessageW(window, BFFM_SETSTATUSTEXTA, 0, LPARAM(path));
    } else if (message == BFFM_VALIDATEFAILEDW) {
        call.path = ToUtf8(reinterpret_cast<const char16_t*>(lParam));
        // Recorded before the early return. The answer decides what follows: nonzero keeps the
        // browser open, 0 does not ask for that.
        record.calls.push_back(call);
        return record.validateAnswer;
    }
    // Recorded after the messages above were sent, so a callback nested in one of them would come
    // first in the list.
    record.calls.push_back(call);
    return 0;
}

class FolderBrowse : public ::testing::Test
{
protected:
    void SetUp() override { std::filesystem::create_directory(Folder()); }
    std::filesystem::path Folder() const
    {
        // The name is spelled in UTF-8 bytes, with C3 BC for U+00FC; FolderAnsi turns the pair
        // into the one byte FC.
        return m_root.Path("B\xc3\xbc"
                           "cher");
    }
    std::string FolderAnsi() const { return Encode(1252, FromUtf8(Folder().string())); }
    // Also fills the selection the callback will send. The result points at the caller's buffer
    // and at m_data, which must both outlive the browse call.
    BROWSEINFOW Info(char16_t* name)
    {
        BROWSEINFOW info{};
        info.pszDisplayName = name;
        info.lpszTitle = u"Ordner w\u00e4hlen";
        info.ulFlags = BIF_NEWDIALOGSTYLE | BIF_EDITBOX | BIF_STATUSTEXT;
        info.lpfn = &Callback;
        info.lParam = LPARAM(&m_data);
        m_data.select = FolderAnsi();
        return info;
    }

    TemporaryFolder m_root{"browse"};
    ScriptedBrowser m_provider;
    CallbackData m_data;
};

TEST_F(FolderBrowse, TheCallbackSelectsAndLabelsAndTheAnswerIsTheChosenFolder)
{
    const std::u16string folder = FromUtf8(Folder().string());
    std::u16string selected;
    m_provider.script = [&](FolderBrowser& browser) {
        // Already the callback's folder: BFFM_INITIALIZED was answered before the pump reached
        // this script.
        selected = browser.Selection();
        EXPECT_EQ(u"Ordner w\u00e4hlen", browser.Title());
        browser.Navigated(browser.Selection());
        EXPECT_TRUE(browser.Accept(browser.Selection()));
    };
    char16_t name[MAX_PATH] = {};
    BROWSEINFOW info = Info(name);
    WNDCLASSW wc{};
    wc.lpfnWndProc = &DefWindowProcW;
    wc.lpszClassName = u"BrowseOwner";
    RegisterClassW(&wc);
    info.hwndOwner =
        CreateWindowExW(0, wc.lpszClassName, u"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    m_provider.ownerToCheck = info.hwndOwner;
    PIDLIST_ABSOLUTE list = SHBrowseForFolderW(&info);
    ASSERT_NE(nullptr, list);
    EXPECT_FALSE(m_provider.ownerEnabledWhileShown); // modal for its owner
    EXPECT_TRUE(IsWindowEnabled(info.hwndOwner));
    DestroyWindow(info.hwndOwner);

    EXPECT_EQ(folder, selected);
    // One BFFM_INITIALIZED and two BFFM_SELCHANGED. The script navigates to the folder already
    // selected, so both changes carry the same path.
    ASSERT_EQ(3u, m_data.calls.size());
    EXPECT_EQ(BFFM_INITIALIZED, m_data.calls[0].message);
    EXPECT_TRUE(m_data.calls[0].validWindow);
    for (int i : {1, 2}) {
        EXPECT_EQ(BFFM_SELCHANGED, m_data.calls[std::size_t(i)].message);
        EXPECT_EQ(FolderAnsi(), m_data.calls[std::size_t(i)].path);
    }
    ASSERT_FALSE(m_provider.statusTexts.empty());
    EXPECT_EQ(folder, m_provider.statusTexts.back()); // the 1252 text read back from the browser
    EXPECT_TRUE(m_provider.closed);

    char16_t path[MAX_PATH];
    ASSERT_TRUE(SHGetPathFromIDListW(list, path));
    EXPECT_EQ(folder, std::u16string(path));
    // The display name is the last part of the path, not the whole of it.
    EXPECT_EQ(u"B\u00fccher", std::u16string(name));
    IMalloc* malloc = nullptr;
    ASSERT_EQ(S_OK, SHGetMalloc(&malloc));
    malloc->Free(list); // the sanitiser sees a leak if this did not release it
    malloc->Release();
}

TEST_F(FolderBrowse, CancelAndValidationKeepTheBrowserUntilAnAnswer)
{
    m_provider.script = [](FolderBrowser& browser) { browser.Cancel(); };
    char16_t name[MAX_PATH] = u"kept";
    BROWSEINFOW info = Info(name);
    EXPECT_EQ(nullptr, SHBrowseForFolderW(&info));
    // A cancelled browse leaves the caller's name buffer untouched.
    EXPECT_EQ(u"kept", std::u16string(name));

    // Nothing creates this folder, so accepting it has to fail validation.
    const std::u16string typed = FromUtf8(m_root.Path("none").string());
    info.ulFlags |= BIF_VALIDATE;
    // Three attempts in one browse: the first two are refused with the callback answering 1 and
    // then 0, and the root folder, which exists, ends it.
    m_provider.script = [&](FolderBrowser& browser) {
        EXPECT_FALSE(browser.Accept(typed)); // the callback keeps the browser open
        m_data.validateAnswer = 0;
        EXPECT_FALSE(browser.Accept(typed)); // not kept open, but still no folder
        EXPECT_TRUE(browser.Accept(browser.Root()));
    };
    // Drops the calls of the cancelled browse, so that the count below covers the second one only.
    m_data.calls.clear();
    PIDLIST_ABSOLUTE list = SHBrowseForFolderW(&info);
    ASSERT_NE(nullptr, list);
    char path[MAX_PATH];
    EXPECT_TRUE(SHGetPathFromIDListA(list, path));
    EXPECT_EQ("/", std::string(path));
    ILFree(list);
    int failed = 0;
    for (const Call& call : m_data.calls) {
        if (call.message == BFFM_VALIDATEFAILEDW) {
            ++failed;
            EXPECT_EQ(ToUtf8(typed), call.path);
        }
    }
    // One for each refused attempt; accepting the root adds none.
    EXPECT_EQ(2, failed);
}

TEST(DefaultFolderBrowser, IsANonNativeFolderDialogOpenedOnTheOnePump)
{
    BROWSEINFOW info{};
    EXPECT_EQ(nullptr, SHBrowseForFolderW(&info)); // no Qt application
    // 50 is ERROR_NOT_SUPPORTED, the answer when the provider has no QApplication to show a dialog
    // with.
    EXPECT_EQ(50u, GetLastError());
    EXPECT_EQ(nullptr, SHBrowseForFolderW(nullptr));

    TemporaryFolder root("browse-qt");
    const std::filesystem::path folder = root.Path("Akten");
    std::filesystem::create_directory(folder);
    // Set before the QApplication is constructed, which is when Qt picks its platform plugin;
    // offscreen needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // QApplication keeps references to argc and argv, so they are locals that outlive it.
    int argc = 1;
    char name[] = "shell_tests";
    char* argv[] = {name, nullptr};
    QApplication application(argc, argv);

    CallbackData data;
    data.select = folder.string();
    info.ulFlags = BIF_NEWDIALOGSTYLE | BIF_EDITBOX | BIF_STATUSTEXT;
    info.lpfn = &Callback;
    info.lParam = LPARAM(&data);
    QString status;
    bool nonNative = false;
    // Created before the browse call, which blocks; the pump inside that call delivers the message
    // and so runs this code with the dialog open.
    Posted driver([&] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* dialog = qobject_cast<QFileDialog*>(widget);
            // Other top-level widgets may exist, so the dialog is picked by type, object name and
            // visibility.
            if (!dialog || dialog->objectName() != QLatin1String("FolderBrowser") || !dialog->isVisible())
                continue;
            // Stays false if no dialog matched, so the expectation below also covers finding it.
            nonNative = dialog->testOption(QFileDialog::DontUseNativeDialog) &&
                        dialog->fileMode() == QFileDialog::Directory;
            if (auto* label = dialog->findChild<QLabel*>(QStringLiteral("StatusText")))
                status = label->text();
            dialog->selectFile(QString::fromStdString(folder.string()));
            QMetaObject::invokeMethod(dialog, "accept"); // a slot, as the dialog's button calls it
        }
    });
    PIDLIST_ABSOLUTE list = SHBrowseForFolderW(&info);
    ASSERT_NE(nullptr, list);
    EXPECT_TRUE(nonNative);
    EXPECT_EQ(QString::fromStdString(folder.string()), status); // set by the callback at BFFM_SELCHANGED
    char path[MAX_PATH];
    EXPECT_TRUE(SHGetPathFromIDListA(list, path));
    EXPECT_EQ(folder.string(), std::string(path));
    ILFree(list);
    ASSERT_FALSE(data.calls.empty());
    EXPECT_EQ(BFFM_INITIALIZED, data.calls.front().message);
}

} // namespace
} // namespace platform
