/*
 * Checks how Shell_NotifyIcon keeps track of icons and what it passes on to the provider. A call's
 * structure is checked against the icons already kept, merged with the kept fields and given to
 * the provider, whose recorded calls the tests read back. The provider can also refuse, and its
 * error must then reach the caller. The last test registers no provider and so meets the default
 * one.
 */
#include "platform/shell.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace platform {
namespace {

struct Recorded
{
    // The icon is stored by value, so each record keeps the state as it was at that call.
    DWORD message;
    NotifyIcon icon;
};

// Registers itself for as long as it lives. The destructor resets the provider to null, so only
// one may exist at a time, and the last test depends on that reset.
class RecordingProvider final : public INotifyIconProvider
{
public:
    RecordingProvider() { SetNotifyIconProvider(this); }
    ~RecordingProvider() override { SetNotifyIconProvider(nullptr); }

    bool Notify(DWORD message, const NotifyIcon& icon) override
    {
        // A refusal returns before the call is recorded, so the list holds accepted calls only.
        if (refuse) {
            SetLastError(5);
            return false;
        }
        calls.push_back({message, icon});
        return true;
    }

    bool refuse = false;
    std::vector<Recorded> calls;
};

HWND Window(std::uintptr_t n)
{
    return reinterpret_cast<HWND>(n);
}

// Fills the fields whatever the flags say; the flags alone decide which of them count.
NOTIFYICONDATAA IconData(UINT flags)
{
    NOTIFYICONDATAA data{};
    data.cbSize = sizeof(data);
    data.hWnd = Window(0x10);
    data.uID = 1;
    data.uFlags = flags;
    data.uCallbackMessage = 0x8001;
    data.hIcon = reinterpret_cast<HICON>(std::uintptr_t(0x20));
    std::strcpy(data.szTip, "Kelmar Z\xfcrich");
    return data;
}

TEST(NotifyIcon, ChangesReachTheProviderMergedWithWhatTheIconHad)
{
    RecordingProvider provider;
    NOTIFYICONDATAA data = IconData(NIF_MESSAGE | NIF_ICON | NIF_TIP);
    ASSERT_TRUE(Shell_NotifyIconA(NIM_ADD, &data));

    // The balloon: only NIF_INFO given, the tip and icon kept from before.
    data.uFlags = NIF_INFO;
    // NIF_TIP is not set, so this text must be ignored and the earlier tip must survive.
    std::strcpy(data.szTip, "not looked at");
    std::memset(data.szInfo, 'x', sizeof(data.szInfo)); // no terminator: cut to the array
    std::strcpy(data.szInfoTitle, "Export");
    data.uTimeout = 10000;
    data.dwInfoFlags = NIIF_INFO;
    ASSERT_TRUE(Shell_NotifyIconA(NIM_MODIFY, &data));

    // The wide form removes an icon that the narrow form added: window and id are enough to find
    // it.
    NOTIFYICONDATAW wide{};
    wide.cbSize = sizeof(wide);
    wide.hWnd = data.hWnd;
    wide.uID = data.uID;
    ASSERT_TRUE(Shell_NotifyIconW(NIM_DELETE, &wide));

    ASSERT_EQ(3u, provider.calls.size());
    const NotifyIcon& added = provider.calls[0].icon;
    EXPECT_EQ(NIM_ADD, provider.calls[0].message);
    EXPECT_EQ(NIF_MESSAGE | NIF_ICON | NIF_TIP, added.flags);
    EXPECT_EQ(Window(0x10), added.window);
    EXPECT_EQ(1u, added.id);
    EXPECT_EQ(0x8001u, added.callbackMessage);
    EXPECT_EQ(data.hIcon, added.icon);
    EXPECT_EQ(u"Kelmar Zürich", added.tip);

    const NotifyIcon& balloon = provider.calls[1].icon;
    EXPECT_EQ(NIM_MODIFY, provider.calls[1].message);
    // The flags name only what this call brought, while the tip and icon checked next come from
    // the addition.
    EXPECT_EQ(NIF_INFO, balloon.flags);
    EXPECT_EQ(u"Kelmar Zürich", balloon.tip);
    EXPECT_EQ(data.hIcon, balloon.icon);
    // All 256 characters arrive; none is given up for a terminator.
    EXPECT_EQ(std::u16string(256, u'x'), balloon.info);
    EXPECT_EQ(u"Export", balloon.infoTitle);
    EXPECT_EQ(10000u, balloon.timeout);
    EXPECT_EQ(NIIF_INFO, balloon.infoFlags);

    EXPECT_EQ(NIM_DELETE, provider.calls[2].message);
    EXPECT_EQ(Window(0x10), provider.calls[2].icon.window);
}

TEST(NotifyIcon, CallsThatDoNotFitTheIconsKeptFailWithoutReachingTheProvider)
{
    RecordingProvider provider;
    NOTIFYICONDATAA data = IconData(NIF_TIP);
    ASSERT_TRUE(Shell_NotifyIconA(NIM_ADD, &data));
    NOTIFYICONDATAA other = data;
    // The same window with another id counts as a different icon.
    other.uID = 2;
    NOTIFYICONDATAA small = data;
    small.cbSize = 88; // an older, shorter layout
    const struct
    {
        const char* name;
        DWORD message;
        NOTIFYICONDATAA* data;
        DWORD error;
    } cases[] = {
        {"added twice", NIM_ADD, &data, 183},
        {"changing an icon never added", NIM_MODIFY, &other, 87},
        {"removing an icon never added", NIM_DELETE, &other, 87},
        {"short structure", NIM_MODIFY, &small, 87},
        {"unknown message", 7, &data, 87},
        {"no structure", NIM_ADD, nullptr, 87},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the last error, so that a code left by the previous row cannot satisfy the check.
        SetLastError(0);
        EXPECT_FALSE(Shell_NotifyIconA(c.message, c.data));
        EXPECT_EQ(c.error, GetLastError());
    }
    EXPECT_EQ(1u, provider.calls.size());

    // A refused addition keeps nothing: the icon is still unknown afterwards.
    provider.refuse = true;
    EXPECT_FALSE(Shell_NotifyIconA(NIM_ADD, &other));
    EXPECT_EQ(5u, GetLastError());
    provider.refuse = false;
    // This must come before the addition below. Had the refused icon been kept, this change would
    // succeed and the addition would fail as a duplicate with 183.
    EXPECT_FALSE(Shell_NotifyIconA(NIM_MODIFY, &other));
    EXPECT_TRUE(Shell_NotifyIconA(NIM_ADD, &other));
}

TEST(NotifyIcon, WithoutATrayTheDefaultProviderRefusesEveryIcon)
{
    NOTIFYICONDATAA data = IconData(NIF_MESSAGE | NIF_ICON | NIF_TIP);
    EXPECT_FALSE(Shell_NotifyIconA(NIM_ADD, &data)); // no application at all
    EXPECT_EQ(50u, GetLastError());

    // Qt picks its platform when the application object is built, so this has to be set first.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // The application keeps references to argc and argv, so both must outlive it.
    int argc = 1;
    char name[] = "shell_tests";
    char* argv[] = {name, nullptr};
    QApplication application(argc, argv);
    EXPECT_FALSE(Shell_NotifyIconA(NIM_ADD, &data));
    EXPECT_EQ(50u, GetLastError());
    EXPECT_FALSE(Shell_NotifyIconA(NIM_MODIFY, &data)); // nothing was kept
    // Changing an icon that is not kept gives 87, as in the table above, which shows that the
    // refused addition left nothing behind.
    EXPECT_EQ(87u, GetLastError());
}

} // namespace
} // namespace platform
