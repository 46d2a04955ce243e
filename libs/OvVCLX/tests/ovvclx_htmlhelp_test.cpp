// The help functions over a help folder the test writes and the fake opener: the
// topic found up a control's parents, and the help's error description shown in the
// message box when a topic is missing.
#include "ovvclx_htmlhelp.h"

#include <kelmar/testing/FakeOpener.h>
#include <kelmar/testing/Files.h>

#include <platform/gdi.h>
#include <platform/vcl/testing.h>
#include <platform/vcl/vcl_edit.h>
#include <platform/vcl/vcl_extctrls.h>
#include <platform/vcl/vcl_forms.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace OvVclxTest {
namespace {

using namespace Vcl;
using KelmarTest::FakeOpener;
using KelmarTest::TemporaryFolder;
using KelmarTest::WriteFile;
using Vcl::Testing::FormDriver;

// What the package's message box showed.
struct BoxSeen
{
    std::u16string text;
    std::string caption;
    platform::HICON icon;
};

// "kelmar.chm" (its folder "kelmar/": no start page) with one context and one keyword;
// a form holding a panel that holds an edit without help information.
class OvVclxHtmlHelpTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const auto folder = root_.Path("kelmar");
        std::filesystem::create_directory(folder);
        for (const char* page : {"ctx.html", "idx.html"})
            WriteFile(folder / page, "<html></html>");
        WriteFile(folder / "context.map", "40=ctx.html\n");
        WriteFile(folder / "keywords.map", "Index=idx.html\n");
        form_ = CreateOwned<TForm>(nullptr);
        form_->SetName("frmHelp");
        panel_ = Create<TPanel>(form_.get());
        panel_->SetParent(form_.get());
        edit_ = Create<TEdit>(form_.get());
        edit_->SetParent(panel_);
        driver_ = std::make_unique<FormDriver>();
    }
    void TearDown() override
    {
        driver_.reset();
        form_.reset();
    }
    Textura::StringT<char16_t> File() const
    {
        return Textura::StringT<char16_t>(root_.Path("kelmar.chm").string().c_str());
    }
    // The page the opener was given since the last call ("" when it did not run).
    std::string Opened()
    {
        if (!opener_.Started())
            return {};
        const auto lines = opener_.Lines();
        opener_.Forget();
        const std::string prefix = "file://" + root_.Path("kelmar").string() + "/";
        if (lines.size() != 2)
            return "unexpected arguments";
        return lines[1].rfind(prefix, 0) == 0 ? lines[1].substr(prefix.size()) : lines[1];
    }

    TemporaryFolder root_{"ovvclx-help"};
    FakeOpener opener_;
    TOwnedPtr<TForm> form_;
    TPanel* panel_ = nullptr;
    TEdit* edit_ = nullptr;
    std::unique_ptr<FormDriver> driver_;
};

TEST_F(OvVclxHtmlHelpTest, ContextHelpFindsTheNearestHelpUpTheParents)
{
    struct Case
    {
        const char* what;
        std::function<void()> setUp;
        bool succeeds;
        std::string opened;
        std::string box; // "" for none
    };
    const Case cases[] = {
        {"the panel's context", [&] { panel_->SetHelpContext(40); }, true, "ctx.html", ""},
        {"a context the map lacks", [&] { panel_->SetHelpContext(99); }, false, "",
         "The context ID could not be found in the help file.\r\nID=99"},
        {"the edit's keyword before the panel's context",
         [&] {
             panel_->SetHelpContext(40);
             edit_->SetHelpType(htKeyword);
             edit_->SetHelpKeyword("index");
         },
         true, "idx.html", ""},
        // Not found, the lookup turns to the start page, which this file lacks: the
        // description stands alone, without an ID.
        {"a keyword the map lacks",
         [&] {
             edit_->SetHelpType(htKeyword);
             edit_->SetHelpKeyword("Nichts");
         },
         false, "", "The help file could not be found."},
        {"an empty keyword goes on to the parent",
         [&] {
             edit_->SetHelpType(htKeyword);
             panel_->SetHelpContext(40);
         },
         true, "ctx.html", ""},
        {"no help at all", [] {}, false, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (TWinControl* control : {static_cast<TWinControl*>(panel_), static_cast<TWinControl*>(edit_)}) {
            control->SetHelpType(htContext);
            control->SetHelpContext(0);
            control->SetHelpKeyword("");
        }
        c.setUp();
        // The package's box, read and closed as a user would.
        std::optional<BoxSeen> seen;
        if (!c.box.empty())
            driver_->AnswerNextModal("frmMessageBox", [&](FormDriver& driver) {
                seen = BoxSeen{driver.TextOfW("frmMessageBox.memMessage"), driver.TextOf("frmMessageBox"),
                               driver.Find<TImage>("frmMessageBox.Image1").Picture()->Icon()->Handle()};
                driver.Click("frmMessageBox.btnOk");
            });
        const std::size_t boxes = driver_->MessageBoxes().size();
        const int answer = orvBasePkg::ShowContextHelp(nullptr, File(), edit_);
        EXPECT_EQ(answer != 0, c.succeeds);
        EXPECT_EQ(Opened(), c.opened);
        EXPECT_EQ(driver_->MessageBoxes().size(), boxes);
        if (c.box.empty())
            continue;
        ASSERT_TRUE(seen.has_value());
        EXPECT_EQ(seen->text, std::u16string(c.box.begin(), c.box.end()));
        EXPECT_EQ(seen->caption, "Error");
        EXPECT_EQ(seen->icon, platform::LoadIconW(nullptr, reinterpret_cast<const char16_t*>(
                                                               std::uintptr_t(platform::IDI_ERROR))));
    }
    EXPECT_EQ(orvBasePkg::ShowContextHelp(nullptr, File(), nullptr), 0);
}

TEST_F(OvVclxHtmlHelpTest, AKeywordNotFoundOpensTheStartPage)
{
    WriteFile(root_.Path("kelmar") / "index.html", "<html></html>");
    edit_->SetHelpType(htKeyword);
    edit_->SetHelpKeyword("Nichts");
    EXPECT_NE(orvBasePkg::ShowContextHelp(nullptr, File(), edit_), 0);
    EXPECT_EQ(Opened(), "index.html");
    EXPECT_TRUE(driver_->MessageBoxes().empty());
}

TEST_F(OvVclxHtmlHelpTest, AFailureWithoutDescriptionShowsNothing)
{
    // A command the help does not know fails with E_NOTIMPL and no description.
    EXPECT_EQ(orvBasePkg::ShowHtmlHelp(nullptr, File(), 0x0099, 0), 0);
    EXPECT_TRUE(driver_->MessageBoxes().empty());
    EXPECT_EQ(Opened(), "");
}

} // namespace
} // namespace OvVclxTest
