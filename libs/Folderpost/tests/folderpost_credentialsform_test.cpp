// The credentials form as a user fills it: what the URL box checks as it is typed,
// when OK may be pressed, and what comes back.
#include "credentials/folderpost_credentialsform.h"
#include "folderpost.h"

#include <remotix_factories.h>

#include <kelmar/testing/Text.h>

#include <platform/vcl/testing.h>
#include <platform/vcl/vcl_application.h>
#include <platform/vcl/vcl_screen.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace FolderpostTest {
namespace {

using namespace Vcl;
using Folderpost::ExecuteForm_DAVCredentialsEdit;
using Folderpost::TfrmDAVCredentials;
using KelmarTest::Wide;
using Vcl::Testing::FormDriver;
using Credentials = Holdwell::CoPtr<Remotix::IDAVCredentials>;

constexpr const char* kForm = "frmDAVCredentials";

std::string In(const char* control)
{
    return std::string(kForm) + "." + control;
}

class CredentialsFormTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        driver_ = std::make_unique<FormDriver>();
        forms_ = Screen->FormCount();
    }
    void TearDown() override
    {
        EXPECT_EQ(Screen->FormCount(), forms_) << "the form outlived its call";
        driver_.reset();
        Application->ProcessMessages();
    }

    std::unique_ptr<FormDriver> driver_;
    int forms_ = 0;
};

TEST_F(CredentialsFormTest, EmptyCredentialsShowAnEmptyFormAndCancelKeepsThePointer)
{
    Credentials credentials;
    driver_->AnswerNextModal(kForm, [](FormDriver& d) {
        EXPECT_EQ(d.TextOf(kForm), "Edit folder");
        for (const char* box : {"edtURL", "edtUsername", "edtPassword"})
            EXPECT_EQ(d.TextOf(In(box)), "") << box;
        EXPECT_EQ(d.PropertyOf(In("chbUseSSL"), "Checked"), "False");
        EXPECT_FALSE(d.Enabled(In("btnOk")));
        d.Click(In("btnCancel"));
    });
    EXPECT_FALSE(ExecuteForm_DAVCredentialsEdit(nullptr, credentials));
    EXPECT_TRUE(credentials.IsNull());

    const Credentials old = Remotix::CreateDAVCredentials(u"https://dav.example.org/a/", u"u", u"p", true);
    credentials = old;
    driver_->AnswerNextModal(kForm, [](FormDriver& d) {
        // The credentials' own SSL flag wins over the one the URL set.
        EXPECT_EQ(d.TextOf(In("edtURL")), "https://dav.example.org/a/");
        EXPECT_EQ(d.PropertyOf(In("chbUseSSL"), "Checked"), "True");
        EXPECT_EQ(d.TextOf(In("edtUsername")), "u");
        d.Focus(In("edtURL"));
        d.TypeText("x");
        d.Escape();
    });
    EXPECT_FALSE(ExecuteForm_DAVCredentialsEdit(nullptr, credentials));
    EXPECT_EQ(credentials.operator->(), old.operator->());
}

TEST_F(CredentialsFormTest, TheUrlIsCheckedAsItIsTyped)
{
    const struct
    {
        const char* url;
        bool parses;
        bool ssl; // the SSL box afterwards, checked before the typing began
        bool ok;
    } cases[] = {
        {"HTTPS://dav.example.org/archiv/", true, true, true},
        {"http://dav.example.org/", true, false, true},
        {"www.example.org/archiv/", true, false, true}, // the scheme from the host's prefix
        {"http//::x", false, true, false},
        {"ftp://dav.example.org/", true, false, false},
        {"http:///pfad", true, false, false}, // no host: the parser would take "pfad"
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        Credentials credentials;
        driver_->AnswerNextModal(kForm, [&](FormDriver& d) {
            auto& form = d.Find<TfrmDAVCredentials>(kForm);
            d.Focus(In("edtURL"));
            d.TypeText(c.url);
            if (!c.parses) {
                // A text that does not parse leaves the box as it was.
                form.chbUseSSL->SetChecked(true);
                d.TypeText("x");
            }
            EXPECT_EQ(form.edtURL->Font()->Color(), c.parses ? clWindowText : clRed);
            EXPECT_EQ(form.chbUseSSL->Checked(), c.ssl);
            EXPECT_EQ(d.Enabled(In("btnOk")), c.ok);
            d.Click(In("btnCancel"));
        });
        EXPECT_FALSE(ExecuteForm_DAVCredentialsEdit(nullptr, credentials));
    }
}

TEST_F(CredentialsFormTest, OkStoresTheUrlWithTheSchemeOfTheSslBoxAndTheEntriesAsTyped)
{
    const struct
    {
        const char* typed;
        bool ssl;
        const char16_t* stored;
    } cases[] = {
        {"http://dav.example.org/archiv/", true, u"https://dav.example.org/archiv/"},
        {"https://dav.example.org/archiv/", false, u"http://dav.example.org/archiv/"},
        {"http://dav.example.org:8080/", true, u"https://dav.example.org:8080/"},
        {"http://dav.example.org\\archiv\\", false, u"http://dav.example.org/archiv/"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        Credentials credentials;
        driver_->AnswerNextModal(kForm, [&](FormDriver& d) {
            d.Focus(In("edtURL"));
            d.TypeText(c.typed);
            if (d.Find<TfrmDAVCredentials>(kForm).chbUseSSL->Checked() != c.ssl)
                d.Click(In("chbUseSSL"));
            d.Focus(In("edtUsername"));
            d.TypeText(" anna ");
            d.Focus(In("edtPassword"));
            d.TypeText("p w");
            d.Click(In("btnOk"));
        });
        ASSERT_TRUE(ExecuteForm_DAVCredentialsEdit(nullptr, credentials));
        ASSERT_FALSE(credentials.IsNull());
        EXPECT_EQ(Wide(credentials->GetURL()), c.stored);
        EXPECT_EQ(credentials->GetUseSSL(), c.ssl);
        EXPECT_EQ(Wide(credentials->GetUserName()), u" anna ");
        EXPECT_EQ(Wide(credentials->GetPassword()), u"p w");
    }
}

TEST_F(CredentialsFormTest, ThePasswordBoxShowsAsterisksOnly)
{
    Credentials credentials = Remotix::CreateDAVCredentials(u"http://dav.example.org/", u"u", u"p w", false);
    driver_->AnswerNextModal(kForm, [](FormDriver& d) {
        auto& box = d.Find<TEdit>(In("edtPassword"));
        EXPECT_EQ(d.TextOf(In("edtPassword")), "p w");
        const std::vector<std::uint32_t> masked = d.PixelsOf(In("edtPassword"));
        // The same box showing three asterisks as its text.
        box.SetPasswordChar(0);
        box.SetText("***");
        d.RunUntilIdle();
        EXPECT_EQ(d.PixelsOf(In("edtPassword")), masked);
        box.SetText("p w");
        d.RunUntilIdle();
        EXPECT_NE(d.PixelsOf(In("edtPassword")), masked);
        d.Escape();
    });
    EXPECT_FALSE(ExecuteForm_DAVCredentialsEdit(nullptr, credentials));
}

TEST_F(CredentialsFormTest, TheDialogTakesOverTheOwnerFormsFontName)
{
    TOwnedPtr<TForm> owner = CreateOwned<TForm>(nullptr);
    owner->Font()->SetName("Arial");
    Credentials credentials;
    driver_->AnswerNextModal(kForm, [&](FormDriver& d) {
        auto& form = d.Find<TfrmDAVCredentials>(kForm);
        EXPECT_EQ(std::string(form.Font()->Name().c_str()), "Arial");
        EXPECT_EQ(form.Owner(), owner.get());
        EXPECT_EQ(form.ClientWidth(), 386);
        EXPECT_EQ(form.ClientHeight(), 204);
        d.Escape();
    });
    EXPECT_FALSE(ExecuteForm_DAVCredentialsEdit(owner.get(), credentials));
    EXPECT_EQ(owner->ComponentCount(), 0);
}

} // namespace
} // namespace FolderpostTest
