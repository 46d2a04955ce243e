// The localisation kit: the active resource locale from the setting, and the dialog
// that changes it for the process and, when asked, for the next start.
#include <platform/registry_testing.h>
#include <platform/resources.h>
#include <platform/vcl/forms.h>
#include <platform/vcl/menus.h>
#include <platform/vcl/reslang.h>
#include <platform/vcl/stdctrls.h>
#include <platform/vcl/testing.h>

#include <kelmar/testing/ResourceLanguage.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using namespace Vcl;
using Vcl::Testing::FormDriver;

// The setting as stored for this program; nullopt when there is none.
std::optional<std::u16string> Setting()
{
    platform::HKEY key = nullptr;
    // The key is shared between programs; the value inside it is named after the module file of
    // this one.
    if (platform::RegOpenKeyEx(platform::HKEY_CURRENT_USER, u"Software\\Borland\\Locales", 0,
                               platform::KEY_READ, &key) != 0)
        return std::nullopt;
    char16_t text[16] = {};
    // The size is in bytes and leaves out the last character: 32 - 2 = 30 bytes, or 15 characters.
    // The final zero is therefore never overwritten, and the text ends properly even if the stored
    // data has no terminator.
    std::uint32_t size = sizeof text - 2;
    std::uint32_t type = 0;
    const auto rc = platform::RegQueryValueEx(key, platform::ModuleFileName(nullptr).c_str(), nullptr, &type,
                                              reinterpret_cast<std::uint8_t*>(text), &size);
    // Closed before the result is looked at, so the key is released on both ways out.
    platform::RegCloseKey(key);
    // Any failure counts as no setting, including a value too long for the buffer.
    if (rc != 0)
        return std::nullopt;
    return std::u16string(text);
}

class ResourceLanguageTest : public testing::Test
{
protected:
    void SetUp() override
    {
        Application->Initialize();
        // Application is shared by all tests in the process, so a terminated state left by an
        // earlier one is cleared before a dialog has to run.
        Application->ClearTerminated_();
    }
    // The process's choice goes with the test.
    void TearDown() override { platform::SetProcessResourceLanguage(platform::kLangIdNeutral); }
};

TEST_F(ResourceLanguageTest, TheActiveLocaleFollowsTheSettingAndIsGermanOtherwise)
{
    const struct
    {
        const char16_t* setting; // null: none
        LCID locale;
        // The language is the low ten bits of the locale: 0x0409 & 0x3FF = 9 and 0x0407 & 0x3FF =
        // 7. French is a valid setting but not an available language, so it gives German just as a
        // missing one does.
        int language;
    } cases[] = {{u"ENU", 0x0409, 9}, {u"DEU", 0x0407, 7}, {nullptr, 0x0407, 7}, {u"FRA", 0x0407, 7}};
    for (const auto& c : cases) {
        // A new registry for each case, so the case without a setting does not see the one stored
        // by the case before it.
        platform::TemporaryRegistry registry;
        if (c.setting)
            KelmarTest::SetResourceLanguage(c.setting);
        EXPECT_EQ(GetActiveResourceLocale(), c.locale) << (c.setting ? "set" : "none");
        EXPECT_EQ(GetActiveResourceLanguage(), c.language);
    }
    platform::TemporaryRegistry registry;
    // An unavailable locale throws even when storing is asked for, and it does so before anything
    // changes: the active locale stays German and no setting is written.
    EXPECT_THROW(SetActiveResourceLocale(0x040C, true), Exception);
    EXPECT_EQ(GetActiveResourceLocale(), 0x0407u);
    EXPECT_EQ(Setting(), std::nullopt);
}

// "English" chosen (one Down from German) and OK, or Cancel; with and without
// storing the choice. A short-cut's text is the stand-in's string table in the new
// language ("Strg" is German for Ctrl).
TEST_F(ResourceLanguageTest, TheDialogSetsTheProcesssLanguageAndStoresItWhenAsked)
{
    const struct
    {
        // Bit value 4 is the option that stores the choice. In the last row it is absent, so OK
        // switches the process to English while the setting remains DEU.
        TResourceLanguageOptions options;
        bool ok;
        bool answer;
        std::u16string setting; // afterwards
        LCID locale;
        const char* shortCut;
    } cases[] = {
        {TResourceLanguageOptions::FromBits(4), true, true, u"ENU", 0x0409, "Ctrl+O"},
        {TResourceLanguageOptions::FromBits(4), false, false, u"DEU", 0x0407, "Strg+O"},
        {{}, true, true, u"DEU", 0x0409, "Ctrl+O"},
    };
    for (const auto& c : cases) {
        FormDriver driver;
        // Set after the driver is made, since a driver starts out in English, as the next test
        // relies on. The German captions checked below depend on this order.
        KelmarTest::SetResourceLanguage(u"DEU");
        // The answer has to be in place before SelectResourceLanguage is called, because that call
        // returns only once the dialog is closed. The function runs while the dialog is open.
        driver.AnswerNextModal("frmResourceLanguage", [&](FormDriver& in) {
            EXPECT_EQ(in.TextOf("frmResourceLanguage"), "Sprache");
            EXPECT_EQ(in.TextOf("frmResourceLanguage.btnCancel"), "Abbrechen");
            in.Focus("frmResourceLanguage.lstLanguages");
            in.PressKeys("Down");
            in.Click(c.ok ? "frmResourceLanguage.btnOk" : "frmResourceLanguage.btnCancel");
        });
        EXPECT_EQ(SelectResourceLanguage(c.options), c.answer);
        EXPECT_EQ(Setting(), c.setting);
        EXPECT_EQ(GetActiveResourceLocale(), c.locale);
        EXPECT_EQ(std::string(ShortCutToText(TShortCut(scCtrl | 'O')).c_str()), c.shortCut);
        // Takes back the choice made by this case. Otherwise the English chosen in the first row
        // would still be active in the second, whose dialog is expected in German with German
        // selected.
        platform::SetProcessResourceLanguage(platform::kLangIdNeutral);
    }
}

TEST_F(ResourceLanguageTest, TheListNamesTheLanguagesAsAskedWithTheActiveOneSelected)
{
    const struct
    {
        TResourceLanguageOptions options;
        // No option at all gives the same list as native names.
        std::vector<std::string> names;
    } cases[] = {{{}, {"Deutsch", "English"}},
                 {{rloNativeNames}, {"Deutsch", "English"}},
                 {{rloEnglishNames}, {"German", "English"}}};
    for (const auto& c : cases) {
        FormDriver driver; // English
        driver.AnswerNextModal("frmResourceLanguage", [&](FormDriver& in) {
            EXPECT_EQ(in.TextOf("frmResourceLanguage"), "Language");
            // The list belongs to the dialog, so it is read here, while the dialog is still open.
            auto& list = in.Find<TListBox>("frmResourceLanguage.lstLanguages");
            std::vector<std::string> names;
            for (int i = 0; i < list.Items()->Count(); ++i)
                names.push_back(list.Items()->Strings(i).c_str());
            EXPECT_EQ(names, c.names);
            // English is active and stands second in the list, hence index 1. The order does not
            // depend on how the names are written.
            EXPECT_EQ(list.ItemIndex(), 1);
            in.Escape();
        });
        // Escape counts as Cancel, so the answer is false.
        EXPECT_FALSE(SelectResourceLanguage(c.options));
    }
}

} // namespace
