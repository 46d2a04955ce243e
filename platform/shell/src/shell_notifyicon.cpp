// The notification icons added, and their changes handed to the provider.
#include "platform/codepage.h"
#include "platform/shell.h"
#include "platform/syserror.h"
#include "shell_tray.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <utility>

namespace platform {
namespace {

struct Icons
{
    std::mutex mutex;
    INotifyIconProvider* provider = nullptr; // null: the tray
    std::map<std::pair<HWND, UINT>, NotifyIcon> added;
};

Icons& GetIcons()
{
    static Icons* icons = new Icons; // outlives static destructors
    return *icons;
}

std::u16string Text(const char16_t* text, std::size_t capacity)
{
    return std::u16string(text, std::find(text, text + capacity, u'\0'));
}

// Decodes the 8-bit field as code page 1252, so the record and the provider hold UTF-16 whichever
// form the caller used.
std::u16string Text(const char* text, std::size_t capacity)
{
    return Decode(1252, std::string_view(text, std::size_t(std::find(text, text + capacity, '\0') - text)));
}

template <typename Char>
BOOL Notify(DWORD message, NOTIFYICONDATAT<Char>* data)
{
    // The size is tested before the other fields are read: a structure shorter than this form is
    // refused, a longer one accepted.
    if (!data || data->cbSize < sizeof(*data) || message > NIM_DELETE) {
        SetLastError(err::InvalidParameter);
        return 0;
    }
    Icons& icons = GetIcons();
    std::unique_lock lock(icons.mutex);
    const auto key = std::make_pair(data->hWnd, data->uID);
    const auto known = icons.added.find(key);
    // Equal sides mean a refusal: adding a key that is known (true == true), or changing or
    // deleting one that is not (false == false).
    if ((message == NIM_ADD) == (known != icons.added.end())) {
        SetLastError(message == NIM_ADD ? err::AlreadyExists : err::InvalidParameter);
        return 0;
    }
    // Starts from the recorded icon, so that fields this call does not flag keep their values: a
    // NIM_MODIFY with NIF_TIP alone still hands on the earlier callback message and icon.
    NotifyIcon icon = known != icons.added.end() ? known->second : NotifyIcon{};
    icon.window = data->hWnd;
    icon.id = data->uID;
    // Tells the provider what this call changes, not what the icon has gathered so far.
    icon.flags = message == NIM_DELETE ? 0 : data->uFlags;
    if (message != NIM_DELETE) {
        if (data->uFlags & NIF_MESSAGE)
            icon.callbackMessage = data->uCallbackMessage;
        if (data->uFlags & NIF_ICON)
            icon.icon = data->hIcon;
        if (data->uFlags & NIF_TIP)
            icon.tip = Text(data->szTip, std::size(data->szTip));
        if (data->uFlags & NIF_INFO) {
            icon.info = Text(data->szInfo, std::size(data->szInfo));
            icon.infoTitle = Text(data->szInfoTitle, std::size(data->szInfoTitle));
            icon.timeout = data->uTimeout;
            icon.infoFlags = data->dwInfoFlags;
        }
    }
    INotifyIconProvider& provider = icons.provider ? *icons.provider : shell::TrayProvider();
    // The provider may post or send messages; it runs without the lock, which only
    // guards the record of the icons.
    lock.unlock();
    if (!provider.Notify(message, icon))
        return 0;
    // The record changes only after the provider has agreed, so a failed NIM_ADD leaves the key
    // free for another try.
    lock.lock();
    if (message == NIM_DELETE)
        icons.added.erase(key);
    else
        icons.added[key] = icon;
    return 1;
}

} // namespace

void SetNotifyIconProvider(INotifyIconProvider* provider)
{
    Icons& icons = GetIcons();
    std::lock_guard lock(icons.mutex);
    icons.provider = provider;
    // Icons added under the earlier provider are forgotten: a NIM_MODIFY for one fails until it is
    // added again.
    icons.added.clear();
}

BOOL Shell_NotifyIconW(DWORD message, NOTIFYICONDATAW* data)
{
    return Notify(message, data);
}

BOOL Shell_NotifyIconA(DWORD message, NOTIFYICONDATAA* data)
{
    return Notify(message, data);
}

} // namespace platform
