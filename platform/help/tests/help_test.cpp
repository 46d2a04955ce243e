/*
 * Runs HtmlHelpW and HtmlHelpA against a real temporary help folder, with a fake opener in place
 * of the desktop's browser. The fixture writes the pages and both maps before each test; a test
 * then makes a call and compares the returned handle, the URL the opener received and, in many
 * cases, the thread's last error. Opened clears the opener's record as it reads it, so each check
 * sees just the call before it. The last error has to be read before the next help call replaces
 * it.
 */
#include "platform/help.h"

#include "platform/codepage.h"

#include <kelmar/testing/FakeOpener.h>
#include <kelmar/testing/Files.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace platform {
namespace {

using KelmarTest::FakeOpener;
using KelmarTest::TemporaryFolder;
using KelmarTest::WriteFile;

// A help folder "kelmar/" beside the help file name "kelmar.chm", with a fake opener
// that records the page's URL.
class HtmlHelp : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const auto folder = m_root.Path("kelmar");
        std::filesystem::create_directory(folder);
        for (const char* page : {"index.html", "connect.html", "login.html", "export.html"})
            WriteFile(folder / page, "<html></html>");
        // The map mixes lines to skip with lines to find: the first has no "=", "x" is not a
        // number, and " 7 = export.html " has blanks on both sides. Its CR LF endings also test
        // that "\r" is trimmed.
        WriteFile(folder / "context.map",
                  "# pages of the help contexts\r\n102=connect.html\r\n 7 = export.html \r\nx=y\r\n");
        WriteFile(folder / "keywords.map", "Login=login.html\nExport=export.html\nEscape=../outside.html\n");
        // This page really exists, so refusing "../outside.html" shows that the climb out of the
        // folder is detected, not merely that a file is missing.
        WriteFile(m_root.Path("outside.html"), "");
    }

    std::u16string File() const { return FromUtf8(m_root.Path("kelmar.chm").string()); }
    // Nothing is percent-encoded here, so a page with special characters must be passed already
    // encoded, as in "m%C3%A4rz.html".
    std::string Url(const std::string& page) const
    {
        return "file://" + (m_root.Root() / "kelmar" / page).string();
    }
    // The URL the opener got since the last call; empty when it did not run.
    std::string Opened()
    {
        if (!m_opener.Started())
            return {};
        // The lines are copied before Forget clears the record; without that, a later call that
        // opens nothing would seem to have opened this page.
        const auto lines = m_opener.Lines();
        m_opener.Forget();
        return lines.size() == 2 ? lines[1] : "unexpected arguments";
    }
    struct Error
    {
        HRESULT hr;
        std::u16string description;
    };
    // Copies the description and frees the BSTR, so tests own nothing. A null description comes
    // back as an empty string, which is how successes and errors without text are compared.
    static Error LastError(int cbStruct = 12)
    {
        HH_LAST_ERROR error{};
        error.cbStruct = cbStruct;
        EXPECT_NE(nullptr, HtmlHelpW(nullptr, nullptr, HH_GET_LAST_ERROR, DWORD_PTR(&error)));
        Error answer{error.hr, error.description ? std::u16string(error.description) : u""};
        SysFreeString(error.description);
        return answer;
    }

    TemporaryFolder m_root{"help"};
    FakeOpener m_opener;
};

TEST_F(HtmlHelp, CommandsOpenTheirPagesAndFailuresLeaveTheirError)
{
    const std::u16string file = File();
    const std::u16string withTopic = file + u"::/login.html";
    const std::u16string missing = FromUtf8(m_root.Path("none.chm").string());
    const struct Case
    {
        const char* name;
        // A reference to one of the strings above, which therefore have to outlive the table.
        const std::u16string& file;
        UINT command;
        DWORD_PTR data;
        std::string page; // empty: fails with `hr`
        HRESULT hr;
        const char16_t* description;
    } cases[] = {
        {"context", file, HH_HELP_CONTEXT, 102, "connect.html", S_OK, u""},
        {"context with blanks", file, HH_HELP_CONTEXT, 7, "export.html", S_OK, u""},
        {"unknown context", file, HH_HELP_CONTEXT, 999, "", HH_E_NOCONTEXTIDS,
         u"The context ID could not be found in the help file."},
        {"topic", file, HH_DISPLAY_TOPIC, DWORD_PTR(u"export.html#top"), "export.html#top", S_OK, u""},
        {"start page", file, HH_DISPLAY_TOPIC, 0, "index.html", S_OK, u""},
        {"topic of the name", withTopic, HH_DISPLAY_TOPIC, 0, "login.html", S_OK, u""},
        {"contents", file, HH_DISPLAY_TOC, 0, "index.html", S_OK, u""},
        {"index", file, HH_DISPLAY_INDEX, 0, "index.html", S_OK, u""},
        {"missing page", file, HH_DISPLAY_TOPIC, DWORD_PTR(u"none.html"), "", HH_E_FILENOTFOUND,
         u"The help file could not be found."},
        {"page outside", file, HH_DISPLAY_TOPIC, DWORD_PTR(u"../outside.html"), "", HH_E_FILENOTFOUND,
         u"The help file could not be found."},
        {"missing folder", missing, HH_HELP_CONTEXT, 102, "", HH_E_FILENOTFOUND,
         u"The help file could not be found."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const HWND answer = HtmlHelpW(nullptr, c.file.c_str(), c.command, c.data);
        EXPECT_EQ(c.page.empty(), answer == nullptr);
        EXPECT_EQ(c.page.empty() ? "" : Url(c.page), Opened());
        const Error error = LastError();
        EXPECT_EQ(c.hr, error.hr);
        EXPECT_EQ(c.description, error.description);
    }
    // The last case in the table failed, so reading S_OK afterwards proves that HH_CLOSE_ALL
    // resets the error. The query uses size 16 to cover the other accepted layout.
    EXPECT_NE(nullptr, HtmlHelpW(nullptr, nullptr, HH_CLOSE_ALL, 0));
    EXPECT_EQ(S_OK, LastError(16).hr);
}

TEST_F(HtmlHelp, KeywordsAreLookedUpIgnoringCaseInBothLayouts)
{
    const std::u16string file = File();
    // In "none; export ;login" the first keyword has no page, the second is trimmed to "export"
    // and wins, and "login" is never tried. The size 20 fails even with indexOnFail set, because a
    // bad structure is refused before any lookup or fallback.
    const struct
    {
        int cbStruct;
        const char16_t* keywords;
        BOOL indexOnFail;
        std::string page; // empty: fails
    } cases[] = {
        {32, u"login", 0, "login.html"},
        {56, u"LOGIN", 0, "login.html"},
        {32, u"none; export ;login", 0, "export.html"},
        {32, u"none", 1, "index.html"},
        {32, u"none", 0, ""},
        {32, u"escape", 0, ""}, // a map's page outside the folder
        {20, u"login", 1, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.cbStruct << " " << ToUtf8(c.keywords));
        HH_AKLINKW link{};
        link.cbStruct = c.cbStruct;
        link.pszKeywords = c.keywords;
        link.fIndexOnFail = c.indexOnFail;
        EXPECT_EQ(c.page.empty(),
                  HtmlHelpW(nullptr, file.c_str(), HH_KEYWORD_LOOKUP, DWORD_PTR(&link)) == nullptr);
        EXPECT_EQ(c.page.empty() ? "" : Url(c.page), Opened());
    }
    // A call of its own is needed, since the loop ends with the refused size, which leaves a
    // different error. fIndexOnFail stays 0 from the initializer, so there is no fallback to the
    // start page.
    HH_AKLINKW link{};
    link.cbStruct = 32;
    link.pszKeywords = u"none";
    HtmlHelpW(nullptr, file.c_str(), HH_KEYWORD_LOOKUP, DWORD_PTR(&link));
    const Error error = LastError();
    EXPECT_EQ(HH_E_KEYWORDNOTFOUND, error.hr);
    EXPECT_EQ(u"The keyword could not be found.", error.description);
}

TEST_F(HtmlHelp, TheEightBitFormAndItsErrors)
{
    // One name in three encodings: the file is created with the UTF-8 bytes C3 A4, the call passes
    // the single Windows-1252 byte E4, and the URL must contain "%C3%A4".
    WriteFile(m_root.Path("kelmar") / "m\xc3\xa4rz.html", "");
    const std::string file = Encode(1252, File());
    EXPECT_NE(nullptr, HtmlHelpA(nullptr, file.c_str(), HH_DISPLAY_TOPIC, DWORD_PTR("m\xe4rz.html")));
    EXPECT_EQ(Url("m%C3%A4rz.html"), Opened());
    HH_AKLINKA link{};
    link.cbStruct = 32;
    link.pszKeywords = "Login";
    EXPECT_NE(nullptr, HtmlHelpA(nullptr, file.c_str(), HH_KEYWORD_LOOKUP, DWORD_PTR(&link)));
    EXPECT_EQ(Url("login.html"), Opened());

    HH_LAST_ERROR wrongSize{};
    // Neither 12 nor 16, so the query must return null and leave the structure as it was.
    wrongSize.cbStruct = 20;
    EXPECT_EQ(nullptr, HtmlHelpW(nullptr, nullptr, HH_GET_LAST_ERROR, DWORD_PTR(&wrongSize)));
    EXPECT_EQ(nullptr, wrongSize.description);
    m_opener.Install(3); // the opener fails
    // Context 102 has an existing page, so the failure can come only from the opener.
    EXPECT_EQ(nullptr, HtmlHelpW(nullptr, File().c_str(), HH_HELP_CONTEXT, 102));
    const Error error = LastError();
    // A failing HRESULT is negative; the test asks for any failure without a description, not for
    // a particular code.
    EXPECT_LT(error.hr, 0);
    EXPECT_EQ(u"", error.description);
}

} // namespace
} // namespace platform
