// Item lists of paths, and the folder browser: a winuser window that the callback
// talks to, a provider that shows the folders, and a modal loop on the one pump.
#include "platform/codepage.h"
#include "platform/shell.h"
#include "platform/syserror.h"
#include "shell_browse_qt.h"
#include "shell_provider.h"

#include <cstring>
#include <filesystem>
#include <limits>
#include <string>

namespace platform {

// Packs paths into item lists, unpacks them again, and runs the modal folder browser on top of
// them. SHBrowseForFolderW builds a Browser for one call, and its Run shows the provider's dialog
// and pumps messages until Accept, Cancel or a quit sets m_done. The provider reports user actions
// through Navigated and Accept, while the callback sends BFFM_ messages to a hidden window, whose
// Proc hands them to Take. Both sides meet in the Browser's fields, which the provider reads again
// whenever Changed is called.
PIDLIST_ABSOLUTE ItemListFromPath(std::u16string_view path)
{
    // The size field counts itself but not the closing zero: "/tmp" gives 2 + 8 = 10, in a block
    // of 12 bytes. As the field has 16 bits, the longest path is 32766 units.
    const std::size_t bytes = 2 + path.size() * 2;
    if (path.empty() || bytes > std::numeric_limits<USHORT>::max())
        return nullptr;
    auto* block = static_cast<unsigned char*>(CoTaskMemAlloc(bytes + 2));
    if (!block)
        return nullptr;
    const USHORT size = USHORT(bytes);
    std::memcpy(block, &size, 2);
    std::memcpy(block + 2, path.data(), path.size() * 2);
    std::memset(block + bytes, 0, 2);
    return reinterpret_cast<PIDLIST_ABSOLUTE>(block);
}

namespace {

// The path a list holds; empty for none.
std::u16string PathOf(PCIDLIST_ABSOLUTE list)
{
    if (!list)
        return {};
    USHORT size = 0;
    std::memcpy(&size, list, 2);
    // Under 4 bytes there is no room for a character. This also catches the zero size that ends a
    // list, for which the subtraction below would go negative.
    if (size < 4)
        return {};
    // Only the first item is read: a size of 10 gives back 4 units.
    std::u16string path((size - 2) / 2, u'\0');
    std::memcpy(path.data(), reinterpret_cast<const unsigned char*>(list) + 2, path.size() * 2);
    return path;
}

} // namespace

BOOL SHGetPathFromIDListW(PCIDLIST_ABSOLUTE list, char16_t* path)
{
    if (!path)
        return 0;
    // Emptied first, so that a failure below leaves an empty string and not old text.
    path[0] = u'\0';
    const std::u16string text = PathOf(list);
    // The buffer is taken to hold MAX_PATH units with the terminator, so a path of exactly
    // MAX_PATH units is refused, not cut.
    if (text.empty() || text.size() >= std::size_t(MAX_PATH))
        return 0;
    std::memcpy(path, text.c_str(), (text.size() + 1) * 2);
    return 1;
}

BOOL SHGetPathFromIDListEx(PCIDLIST_ABSOLUTE list, char16_t* path, DWORD length, int)
{
    if (!path || length == 0)
        return 0;
    path[0] = u'\0';
    const std::u16string text = PathOf(list);
    // The length includes the terminator: "/tmp" needs 5.
    if (text.empty() || text.size() >= length)
        return 0;
    std::memcpy(path, text.c_str(), (text.size() + 1) * 2);
    return 1;
}

BOOL SHGetPathFromIDListA(PCIDLIST_ABSOLUTE list, char* path)
{
    if (!path)
        return 0;
    path[0] = '\0';
    const std::u16string text = PathOf(list);
    bool lossy = false;
    const std::string ansi = Encode(1252, text, &lossy);
    // A path that code page 1252 cannot express fails, since a substituted character would name a
    // different file.
    if (text.empty() || lossy || ansi.size() >= std::size_t(MAX_PATH))
        return 0;
    std::memcpy(path, ansi.c_str(), ansi.size() + 1);
    return 1;
}

void ILFree(PIDLIST_ABSOLUTE list)
{
    // Pairs with the CoTaskMemAlloc in ItemListFromPath.
    CoTaskMemFree(list);
}

HRESULT SHGetMalloc(IMalloc** out)
{
    return CoGetMalloc(1, out);
}

namespace {

constexpr char16_t kBrowserClass[] = u"KelmarFolderBrowser";

// The state of one browsing call. It keeps references to the caller's structure and the provider,
// so both must outlive Run.
class Browser final : public FolderBrowser
{
public:
    Browser(BROWSEINFOW& info, IFolderBrowserProvider& provider) : m_info(info), m_provider(provider)
    {
        m_title = info.lpszTitle ? std::u16string(info.lpszTitle) : std::u16string();
        m_root = info.pidlRoot ? PathOf(info.pidlRoot) : u"/";
        // A root list that holds no path falls back to the file system's root, so the selection
        // never starts out empty.
        if (m_root.empty())
            m_root = u"/";
        m_selection = m_root;
    }

    HWND Window() const override { return m_window; }
    const std::u16string& Title() const override { return m_title; }
    UINT Flags() const override { return m_info.ulFlags; }
    const std::u16string& Root() const override { return m_root; }
    const std::u16string& Selection() const override { return m_selection; }
    const std::u16string& StatusText() const override { return m_status; }
    bool OkEnabled() const override { return m_okEnabled; }

    void Navigated(const std::u16string& folder) override
    {
        if (m_done || folder.empty())
            return;
        PIDLIST_ABSOLUTE list = ItemListFromPath(folder);
        // The callback may use the list only during this call, as it is freed right after.
        Call(BFFM_SELCHANGED, LPARAM(list));
        ILFree(list);
    }
    bool Accept(const std::u16string& path) override
    {
        if (m_done)
            return false;
        std::error_code error;
        // With the error argument, a path that cannot be examined counts as no folder instead of
        // throwing.
        const bool folder = std::filesystem::is_directory(std::filesystem::path(ToUtf8(path)), error);
        if (!folder && (m_info.ulFlags & BIF_VALIDATE) &&
            Call(BFFM_VALIDATEFAILEDW, LPARAM(path.c_str())) != 0)
            return false;
        if (!folder)
            return false;
        // Run tells a choice from a cancel by whether this is empty, so it is set only once the
        // folder has passed.
        m_chosen = path;
        m_done = true;
        return true;
    }
    void Cancel() override { m_done = true; }

    PIDLIST_ABSOLUTE Run()
    {
        // A message-only window, never seen: it exists to give the callback a handle to send BFFM_
        // messages to.
        m_window = CreateWindowExW(0, ClassAtom(), m_title.c_str(), 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                   nullptr, nullptr);
        if (!m_window)
            return nullptr;
        // Proc finds the object through this; messages that arrive earlier, during creation, get
        // the default handling.
        SetWindowLongPtrW(m_window, GWLP_USERDATA, LONG_PTR(this));
        const HWND owner = m_info.hwndOwner;
        // Remembered so that an owner the caller had already disabled is not enabled at the end.
        const bool ownerWasEnabled = owner && IsWindowEnabled(owner);
        DWORD failure = 0;
        if (ownerWasEnabled)
            EnableWindow(owner, 0);
        // The dialog must exist before BFFM_INITIALIZED, because the callback often answers with
        // messages that Take passes on to the provider.
        if (m_provider.Show(*this)) {
            Call(BFFM_INITIALIZED, 0);
            // Reports the current selection, which the callback may just have replaced.
            Navigated(m_selection);
            MSG msg;
            while (!m_done) {
                const int got = GetMessageW(&msg, nullptr, 0, 0);
                // Zero is WM_QUIT and a negative value an error; both end the browsing without a
                // choice.
                if (got <= 0) {
                    if (got == 0)
                        PostQuitMessage(int(msg.wParam)); // the outer loop ends as asked
                    m_done = true;
                    break;
                }
                TranslateMessage(&msg);
                DispatchMessageW(&msg);
            }
            m_provider.Close(*this);
        } else {
            m_chosen.clear();
            // Read at once, before the calls below can overwrite it.
            failure = GetLastError();
        }
        if (ownerWasEnabled)
            EnableWindow(owner, 1);
        // Cleared first, so that messages sent during destruction no longer reach this object.
        SetWindowLongPtrW(m_window, GWLP_USERDATA, 0);
        DestroyWindow(m_window);
        if (m_chosen.empty()) {
            if (failure)
                SetLastError(failure); // the provider's reason, not the window's teardown
            return nullptr;
        }
        if (m_info.pszDisplayName) {
            std::u16string name = FromUtf8(std::filesystem::path(ToUtf8(m_chosen)).filename().string());
            // The root has no last component, so "/" is shown whole, while "/srv/data" gives
            // "data".
            if (name.empty())
                name = m_chosen;
            name.resize(std::min(name.size(), std::size_t(MAX_PATH - 1)));
            std::memcpy(m_info.pszDisplayName, name.c_str(), (name.size() + 1) * 2);
        }
        // The caller owns the new list and frees it with ILFree.
        return ItemListFromPath(m_chosen);
    }

private:
    static const char16_t* ClassAtom()
    {
        // Registers the class once, on first use. A failure is remembered too, and the null name
        // then makes the window creation in Run fail.
        static const bool registered = [] {
            WNDCLASSW wc{};
            wc.lpfnWndProc = &Browser::Proc;
            wc.lpszClassName = kBrowserClass;
            return RegisterClassW(&wc) != 0;
        }();
        return registered ? kBrowserClass : nullptr;
    }

    static LRESULT Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
    {
        auto* browser = reinterpret_cast<Browser*>(GetWindowLongPtrW(window, GWLP_USERDATA));
        // The range test works because the two status text messages have the lowest and highest
        // numbers of those Take handles.
        if (!browser || message < BFFM_SETSTATUSTEXTA || message > BFFM_SETSTATUSTEXTW)
            return DefWindowProcW(window, message, wParam, lParam);
        return browser->Take(message, wParam, lParam);
    }

    LRESULT Take(UINT message, WPARAM wParam, LPARAM lParam)
    {
        switch (message) {
        case BFFM_SETSTATUSTEXTA:
            m_status = lParam ? Decode(1252, reinterpret_cast<const char*>(lParam)) : std::u16string();
            break;
        case BFFM_SETSTATUSTEXTW:
            m_status = lParam ? std::u16string(reinterpret_cast<const char16_t*>(lParam)) : std::u16string();
            break;
        case BFFM_ENABLEOK:
            m_okEnabled = lParam != 0;
            break;
        case BFFM_SETSELECTIONA:
        case BFFM_SETSELECTIONW: {
            std::u16string path;
            if (!lParam)
                return 0;
            // wParam tells the two forms apart: zero means lParam is an item list, anything else a
            // string.
            if (!wParam)
                path = PathOf(reinterpret_cast<PCIDLIST_ABSOLUTE>(lParam));
            else if (message == BFFM_SETSELECTIONA)
                path = Decode(1252, reinterpret_cast<const char*>(lParam));
            else
                path = reinterpret_cast<const char16_t*>(lParam);
            if (path.empty())
                return 0;
            m_selection = path;
            break;
        }
        default:
            return 0;
        }
        // Comes after the fields are set, as the provider reads the new values from them. Ignored
        // messages return 0 earlier and cause no update.
        m_provider.Changed(*this);
        return 1;
    }

    int Call(UINT message, LPARAM lParam)
    {
        // Without a callback the answer is 0, the same as from one that declines.
        return m_info.lpfn ? m_info.lpfn(m_window, message, lParam, m_info.lParam) : 0;
    }

    BROWSEINFOW& m_info;
    IFolderBrowserProvider& m_provider;
    HWND m_window = nullptr;
    std::u16string m_title, m_root, m_selection, m_status, m_chosen;
    bool m_okEnabled = true;
    bool m_done = false;
};

} // namespace

void SetFolderBrowserProvider(IFolderBrowserProvider* provider)
{
    // A browser already running keeps the provider it was built with.
    shell::SlotOf<IFolderBrowserProvider>().Exchange(provider);
}

PIDLIST_ABSOLUTE SHBrowseForFolderW(BROWSEINFOW* info)
{
    if (!info) {
        SetLastError(err::InvalidParameter);
        return nullptr;
    }
    Browser browser(*info, shell::SlotOf<IFolderBrowserProvider>().Current(shell::QtFolderBrowserProvider()));
    return browser.Run();
}

} // namespace platform
