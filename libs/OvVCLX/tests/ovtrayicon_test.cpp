// The notification-area icon over a recording notification-icon provider: balloon
// tips cut to their fields, an empty balloon that leaves the icon working, the icon
// taken off at the session's end, and the registration.
#include "ovtrayicon.h"

#include <platform/shell.h>
#include <platform/vcl/vcl_registry.h>
#include <platform/winuser.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace OvVclxTest {
namespace {

using namespace Vcl;
using orvBasePkg::TOvTrayIcon;

// What a modification carries when no balloon is shown; a balloon adds NIF_INFO to these.
constexpr UINT kIconFlags = platform::NIF_MESSAGE | platform::NIF_ICON | platform::NIF_TIP;

// Installs itself as the process's notification-icon provider for as long as it lives, so just one
// should exist at a time. Its destructor sets the provider back to null.
class RecordingProvider final : public platform::INotifyIconProvider
{
public:
    RecordingProvider() { platform::SetNotifyIconProvider(this); }
    ~RecordingProvider() override { platform::SetNotifyIconProvider(nullptr); }

    // Both vectors grow together, so the same index in each belongs to one call. The icon is
    // copied and stays readable after the call, and the result true reports success to the caller.
    bool Notify(::DWORD message, const platform::NotifyIcon& icon) override
    {
        messages.push_back(message);
        icons.push_back(icon);
        return true;
    }

    std::vector<::DWORD> messages;
    std::vector<platform::NotifyIcon> icons;
};

// The record the shell is handed, made readable.
class TProbeTrayIcon : public TOvTrayIcon
{
public:
    using TOvTrayIcon::IconData;
    using TOvTrayIcon::TOvTrayIcon;
};

class OvTrayIconTest : public ::testing::Test
{
protected:
    OvTrayIconTest()
    {
        icon_ = CreateOwned<TProbeTrayIcon>(nullptr);
        icon_->SetVisible(true);
    }

    // The order of these two members matters: the provider is built before the icon and destroyed
    // after it, so whatever the icon sends while it is shown or destroyed still meets a living
    // provider.
    RecordingProvider provider_;
    TOwnedPtr<TProbeTrayIcon> icon_;
};

TEST_F(OvTrayIconTest, ABalloonTipIsCutToItsFieldsAndAnEmptyOneLeavesTheIconWorking)
{
    // Both strings are longer than their fields take: 300 characters against 255 for the text, and
    // 100 against 63 for the title.
    const std::string text(300, 't');
    const std::string title(100, 'T');
    struct Case
    {
        const char* what;
        std::string text;
        std::string title;
        unsigned timeout;
        UINT flags;
        std::u16string info;
        std::u16string infoTitle;
    };
    const Case cases[] = {
        {"long texts", text, title, 4000, kIconFlags | platform::NIF_INFO, std::u16string(255, u't'),
         std::u16string(63, u'T')},
        {"short texts", "Gesichert", "Kelmar", 1500, kIconFlags | platform::NIF_INFO, u"Gesichert",
         u"Kelmar"},
        // No NIF_INFO: the shell keeps its balloon fields as they were and shows none.
        {"an empty text", "", "Kelmar", 1500, kIconFlags, u"", u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Drops what the fixture or the previous case sent, so that the comparison below proves
        // this call sends exactly one message.
        provider_.messages.clear();
        provider_.icons.clear();
        icon_->ShowBalloonTip(AnsiString(c.text.c_str()), AnsiString(c.title.c_str()), c.timeout);
        ASSERT_EQ(provider_.messages, std::vector<::DWORD>{platform::NIM_MODIFY});
        const platform::NotifyIcon& shown = provider_.icons.back();
        EXPECT_EQ(shown.flags, c.flags);
        // For short strings substr returns the whole string, so one expression serves all cases.
        // In the empty case the record's text is empty while its title still becomes "Kelmar";
        // only the flag keeps the balloon away.
        EXPECT_EQ(std::string(icon_->IconData.szInfo), c.text.substr(0, 255));
        EXPECT_EQ(std::string(icon_->IconData.szInfoTitle), c.title.substr(0, 63));
        // Without NIF_INFO the balloon members are not part of the request, so their contents are
        // not compared.
        if (!(c.flags & platform::NIF_INFO))
            continue;
        EXPECT_EQ(shown.info, c.info);
        EXPECT_EQ(shown.infoTitle, c.infoTitle);
        EXPECT_EQ(shown.timeout, c.timeout);
        EXPECT_EQ(shown.infoFlags, platform::NIIF_INFO);
    }

    // After the empty balloon, a new hint still reaches the shell with the icon's flags.
    icon_->SetHint("Neuer Hinweis");
    ASSERT_EQ(provider_.messages.back(), platform::NIM_MODIFY);
    EXPECT_EQ(provider_.icons.back().flags, kIconFlags);
    EXPECT_EQ(provider_.icons.back().tip, u"Neuer Hinweis");
}

TEST_F(OvTrayIconTest, TheSessionsEndTakesTheIconOffOnce)
{
    // Forgets the messages from showing the icon in the fixture's constructor.
    provider_.messages.clear();
    // The 1 in wParam says that the session really is ending; 0 would mean that the end was called
    // off.
    platform::SendMessageW(icon_->Handle(), platform::WM_ENDSESSION, 1, 0);
    EXPECT_EQ(provider_.messages, std::vector<::DWORD>{platform::NIM_DELETE});
    EXPECT_FALSE(icon_->Visible());
    // The list is not cleared in between, so a second NIM_DELETE would make it two entries long
    // and fail the comparison.
    platform::SendMessageW(icon_->Handle(), platform::WM_ENDSESSION, 1, 0);
    EXPECT_EQ(provider_.messages, std::vector<::DWORD>{platform::NIM_DELETE});
}

TEST_F(OvTrayIconTest, IsRegisteredOnTheSystemPage)
{
    orvBasePkg::Ovtrayicon::Register();
    EXPECT_EQ(GetClass("TOvTrayIcon"), TOvTrayIcon::ClassInfo());
    bool onPage = false;
    // The palette may hold entries of other classes, so one matching entry is enough; the |= keeps
    // a hit through the rest of the loop.
    for (const TPaletteEntry& entry : GetPaletteEntries())
        onPage |= entry.Class == TOvTrayIcon::ClassInfo() && std::string(entry.Page.c_str()) == "orv Sys";
    EXPECT_TRUE(onPage);
}

} // namespace
} // namespace OvVclxTest
