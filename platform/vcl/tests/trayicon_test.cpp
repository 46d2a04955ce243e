// The tray icon component over a recording notification-icon provider.
#include "graphics_test_util.h"
#include "platform/vcl/menus.h"
#include "platform/vcl/trayicon.h"

#include <platform/gdi.h>
#include <platform/syserror.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace Vcl {
namespace {

using platform::NotifyIcon;

// Installs itself as the notification-icon provider for its own lifetime. The tests declare it
// before the icon, so it is destroyed after it and anything the icon sends on its way out still
// finds a live provider.
class RecordingProvider final : public platform::INotifyIconProvider
{
public:
    RecordingProvider() { platform::SetNotifyIconProvider(this); }
    // Goes back to the default provider, not to one that was set before, so two recorders must not
    // overlap.
    ~RecordingProvider() override { platform::SetNotifyIconProvider(nullptr); }

    bool Notify(::DWORD message, const NotifyIcon& icon) override
    {
        // Both vectors grow together: messages[i] and icons[i] describe the same call. A test that
        // clears one has to clear the other.
        messages.push_back(message);
        icons.push_back(icon);
        // True tells the caller that the shell took the request.
        return true;
    }
    // What the desktop does at a click: the callback message posted to the window.
    void Activate(UINT mouseMessage)
    {
        // Needs at least one earlier Notify, since back() on an empty vector is undefined. The
        // reference is used up before the loop below: a dispatched handler may lead to another
        // Notify, whose push_back can move the elements.
        const NotifyIcon& icon = icons.back();
        platform::PostMessageW(icon.window, icon.callbackMessage, icon.id, platform::LPARAM(mouseMessage));
        platform::MSG msg;
        // Drains the thread's whole queue, so the handlers have run by the time Activate returns
        // and a test can check their effects directly.
        while (platform::PeekMessageW(&msg, nullptr, 0, 0, platform::PM_REMOVE))
            platform::DispatchMessageW(&msg);
    }

    std::vector<::DWORD> messages;
    std::vector<NotifyIcon> icons;
};

// A descendant as the applications make it: a balloon through IconData, and the icon
// removed at the session's end.
class TBalloonTrayIcon : public TTrayIcon
{
public:
    using TTrayIcon::TTrayIcon;

    // Fills the balloon fields and lets Update send them. NIF_INFO is or-ed in, so the flags
    // already set for message, icon and tip stay as they are.
    void ShowBalloon(const char* title, const char* text, UINT timeout)
    {
        std::strcpy(IconData.szInfoTitle, title);
        std::strcpy(IconData.szInfo, text);
        IconData.uTimeout = timeout;
        IconData.dwInfoFlags = platform::NIIF_INFO;
        IconData.uFlags |= platform::NIF_INFO;
        Update();
    }

    std::vector<UINT> seen; // by DoMessage, before the default handling

protected:
    // Records before it decides, so `seen` also holds messages the base class goes on to handle.
    // WM_ENDSESSION ends here: the icon is hidden and the default handling is skipped.
    void DoMessage(TMessage& message) override
    {
        seen.push_back(message.Msg);
        if (message.Msg == platform::WM_ENDSESSION) {
            SetVisible(false);
            return;
        }
        TTrayIcon::DoMessage(message);
    }
};

// Writes the events into one string, a word and a space for each, so that a single comparison
// checks which events came and in what order.
class TEvents : public TObject
{
public:
    void Click(TObject*) { log += "click "; }
    void DblClick(TObject*) { log += "dblclick "; }
    void Down(TObject*, TMouseButton button, TShiftState, int, int) { log += "down" + Name(button) + " "; }
    void Up(TObject*, TMouseButton button, TShiftState, int, int) { log += "up" + Name(button) + " "; }
    void Move(TObject*, TShiftState, int, int) { log += "move "; }
    std::string log;

private:
    static std::string Name(TMouseButton button)
    {
        // A button that is neither left nor right is logged as M.
        return button == mbLeft ? "L" : button == mbRight ? "R" : "M";
    }
};

TEST(TrayIcon, ShowingChangingAndHidingReachTheShell)
{
    RecordingProvider provider;
    TOwnedPtr<TBalloonTrayIcon> tray = CreateOwned<TBalloonTrayIcon>(nullptr);
    // A narrow string with the byte 0xFC. The provider must see U+00FC, so the tip check below
    // also covers the conversion to UTF-16.
    tray->SetHint("Kelmar Z\xfcrich");
    EXPECT_TRUE(provider.messages.empty()); // hidden: nothing reaches the shell

    tray->SetVisible(true);
    ASSERT_EQ(1u, provider.messages.size());
    EXPECT_EQ(platform::NIM_ADD, provider.messages[0]);
    // Refers into the vector, so it holds only until the next Notify may reallocate it. The checks
    // on it therefore come before ShowBalloon.
    const NotifyIcon& added = provider.icons[0];
    EXPECT_EQ(platform::NIF_MESSAGE | platform::NIF_ICON | platform::NIF_TIP, added.flags);
    EXPECT_EQ(u"Kelmar Z\u00fcrich", added.tip);
    EXPECT_EQ(tray->Handle(), added.window);
    EXPECT_EQ(WM_SYSTEM_TRAY_NOTIFY, added.callbackMessage);
    EXPECT_EQ(
        platform::LoadIconW(nullptr, platform::MakeIntResource<const char16_t>(platform::IDI_APPLICATION)),
        added.icon); // no icon of its own

    // The icon is already shown, so the balloon has to arrive as a change to it, not as a second
    // NIM_ADD.
    tray->ShowBalloon("Export", "Die Datei ist geschrieben.", 10000);
    ASSERT_EQ(2u, provider.messages.size());
    EXPECT_EQ(platform::NIM_MODIFY, provider.messages[1]);
    const NotifyIcon& balloon = provider.icons[1];
    // Tests the one bit, as the flags from the add may still be set beside it.
    EXPECT_TRUE(balloon.flags & platform::NIF_INFO);
    EXPECT_EQ(u"Export", balloon.infoTitle);
    EXPECT_EQ(u"Die Datei ist geschrieben.", balloon.info);
    EXPECT_EQ(10000u, balloon.timeout);
    EXPECT_EQ(platform::NIIF_INFO, balloon.infoFlags);

    tray->SetVisible(false);
    ASSERT_EQ(3u, provider.messages.size());
    EXPECT_EQ(platform::NIM_DELETE, provider.messages[2]);
    tray->SetHint("hidden"); // nothing while hidden
    EXPECT_EQ(3u, provider.messages.size());
}

TEST(TrayIcon, TheCallbackMessageBecomesTheMouseEvents)
{
    RecordingProvider provider;
    TOwnedPtr<TTrayIcon> tray = CreateOwned<TTrayIcon>(nullptr);
    TEvents events;
    tray->OnClick = TNotifyEvent(&events, &TEvents::Click);
    tray->OnDblClick = TNotifyEvent(&events, &TEvents::DblClick);
    tray->OnMouseDown = TMouseEvent(&events, &TEvents::Down);
    tray->OnMouseUp = TMouseEvent(&events, &TEvents::Up);
    tray->OnMouseMove = TMouseMoveEvent(&events, &TEvents::Move);
    tray->SetVisible(true);

    // The order within a row counts: "upL click " means OnMouseUp ran before OnClick. Rows are
    // single messages without the rest of a real click, so a button-up clicks without a
    // button-down before it, and a double-click message logs no "downL".
    const struct
    {
        UINT mouse;
        const char* log;
    } cases[] = {
        {platform::WM_LBUTTONUP, "upL click "}, // a click fires OnClick once
        {platform::WM_LBUTTONDOWN, "downL "},
        {platform::WM_RBUTTONDOWN, "downR "},
        {platform::WM_RBUTTONUP, "upR "},
        {platform::WM_MBUTTONUP, "upM "},
        {platform::WM_LBUTTONDBLCLK, "dblclick "},
        {platform::WM_MOUSEMOVE, "move "},
        {platform::WM_KEYDOWN, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mouse);
        // One icon and one log serve all rows, so the log has to start empty for each.
        events.log.clear();
        provider.Activate(c.mouse);
        EXPECT_EQ(c.log, events.log);
    }
}

// Records each popup of its menu and closes the menu at once (Escape to its loop).
class TPopped : public TObject
{
public:
    // Runs before the menu's loop takes messages, so Escape is posted and waits in the queue.
    // Without it the menu would stay up for input and Activate would not return.
    void OnPopup(TObject* sender)
    {
        component = static_cast<TPopupMenu*>(sender)->PopupComponent();
        ++count;
        platform::PostMessageW(PopupListWindow(), platform::WM_KEYDOWN, platform::VK_ESCAPE, 0);
    }
    // Keeps the value of the latest popup. The test resets `count` between rows but not this.
    TComponent* component = nullptr;
    int count = 0;
};

TEST(TrayIcon, ThePopupMenuShowsAtTheActivationPopupMenuOnNames)
{
    RecordingProvider provider;
    TOwnedPtr<TTrayIcon> tray = CreateOwned<TTrayIcon>(nullptr);
    TOwnedPtr<TPopupMenu> menu = CreateOwned<TPopupMenu>(nullptr);
    menu->Items()->Add(NewItem("&Open", 0, false, true, nullptr, 0, "miOpen", menu.get()));
    TPopped popped;
    menu->OnPopup = TNotifyEvent(&popped, &TPopped::OnPopup);
    tray->SetPopupMenu(menu.get());
    tray->SetVisible(true);
    EXPECT_EQ(tray->PopupMenuOn(), imRightClickUp);

    // Pairs of a setting and a mouse message, with near misses beside the hits: imRightClickUp
    // ignores both the left button's release and the right button's press. imClick answers to the
    // left button's release, the message that also fires OnClick.
    const struct
    {
        TTrayIconMessage on;
        UINT mouse;
        bool pops;
    } cases[] = {
        {imRightClickUp, platform::WM_RBUTTONUP, true},
        {imRightClickUp, platform::WM_LBUTTONUP, false},
        {imRightClickUp, platform::WM_RBUTTONDOWN, false},
        {imLeftClickUp, platform::WM_LBUTTONUP, true},
        {imClick, platform::WM_LBUTTONUP, true},
        {imMouseUp, platform::WM_MBUTTONUP, true},
        {imMouseDown, platform::WM_RBUTTONDOWN, true},
        {imMouseDown, platform::WM_RBUTTONUP, false},
        {imLeftDoubleClick, platform::WM_LBUTTONDBLCLK, true},
        {imRightDoubleClick, platform::WM_RBUTTONDBLCLK, true},
        {imRightDoubleClick, platform::WM_LBUTTONDBLCLK, false},
        {imNone, platform::WM_RBUTTONUP, false},
        {imNone, platform::WM_MOUSEMOVE, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.on) << " " << c.mouse);
        tray->SetPopupMenuOn(c.on);
        popped.count = 0;
        provider.Activate(c.mouse);
        EXPECT_EQ(popped.count, c.pops ? 1 : 0);
    }
    // Still set from the last row that popped up, as the imNone rows after it leave it alone.
    EXPECT_EQ(popped.component, tray.get());

    // The menu's end leaves the component without one.
    menu.reset();
    // The icon must have dropped its pointer when the menu was destroyed, although nobody called
    // SetPopupMenu(nullptr).
    EXPECT_EQ(tray->PopupMenu(), nullptr);
    // The table ended with imNone. The setting is turned back to one that popped the menu up
    // before, so that the activation below would reach for the menu if a stale pointer were left.
    tray->SetPopupMenuOn(imRightClickUp);
    provider.Activate(platform::WM_RBUTTONUP);
}

TEST(TrayIcon, TheSessionsEndReachesAnOverridingDoMessageFirst)
{
    RecordingProvider provider;
    TOwnedPtr<TBalloonTrayIcon> tray = CreateOwned<TBalloonTrayIcon>(nullptr);
    tray->SetVisible(true);
    // Sent, not posted: the window has handled it when the call returns, so no pumping is needed
    // before the checks.
    platform::SendMessageW(tray->Handle(), platform::WM_ENDSESSION, 1, 0);
    // Compares the whole vector: showing the icon must not have brought any other message to
    // DoMessage.
    EXPECT_EQ(std::vector<UINT>{platform::WM_ENDSESSION}, tray->seen);
    EXPECT_FALSE(tray->Visible());
    EXPECT_EQ(platform::NIM_DELETE, provider.messages.back());
}

TEST(TrayIcon, WithoutATrayTheShellRefusesAndNothingRaises)
{
    platform::SetNotifyIconProvider(nullptr); // the default provider; the offscreen platform has no tray
    platform::NOTIFYICONDATAA data{};
    data.cbSize = sizeof data;
    data.uFlags = platform::NIF_TIP;
    // Cleared first, so that the error read below comes from this call.
    platform::SetLastError(0);
    EXPECT_FALSE(platform::Shell_NotifyIconA(platform::NIM_ADD, &data));
    EXPECT_EQ(50u, platform::GetLastError());

    TOwnedPtr<TTrayIcon> tray = CreateOwned<TTrayIcon>(nullptr);
    EXPECT_NO_THROW(tray->SetVisible(true));
    // Visible keeps what was asked for, even though the shell refused the icon.
    EXPECT_TRUE(tray->Visible());
    EXPECT_NO_THROW(tray->SetHint("x"));
    EXPECT_NO_THROW(tray->SetVisible(false));
}

TEST(TrayIcon, ALoadedIconShowsItselfOnceLoaded)
{
    RecordingProvider provider;
    TOwnedPtr<TTrayIcon> tray = CreateOwned<TTrayIcon>(nullptr);
    tray->SetName("Tray");
    tray->SetHint("Kelmar");
    tray->SetVisible(true);
    std::string text;
    // The text is there for the comparison; the returned binary form is what gets read back below.
    const std::string binary = VclGraphicsTest::ThroughText(VclGraphicsTest::WrittenForm(tray.get()), &text);
    EXPECT_EQ("object Tray: TTrayIcon\r\n"
              "  Hint = 'Kelmar'\r\n"
              "  Visible = True\r\n"
              "end\r\n",
              text);
    // The first icon is still alive and has recorded its own add. Clearing both vectors leaves the
    // records of the icon being read.
    provider.messages.clear();
    provider.icons.clear();
    TOwnedPtr<TTrayIcon> read = CreateOwned<TTrayIcon>(nullptr);
    VclGraphicsTest::ReadForm(binary, read.get());
    // An exact comparison: a NIM_MODIFY after the add, or a second add, would fail it.
    ASSERT_EQ(std::vector<::DWORD>{platform::NIM_ADD}, provider.messages); // once, with the hint read
    EXPECT_EQ(u"Kelmar", provider.icons[0].tip);
    // The window is the read icon's own, not that of the icon it was written from.
    EXPECT_EQ(read->Handle(), provider.icons[0].window);
}

} // namespace
} // namespace Vcl
