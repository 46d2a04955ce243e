// The dialog in the profile mode: the stored locations of a registry profile, their
// protected passwords, New, Edit and Delete folder, and the stored values that no
// longer open under the user's key.
#include "dialog/folderpost_locations.h"
#include "folderpost.h"
#include "folderpost_dav_fixture.h"

#include <Hivemark_RegKey.h>
#include <Holdwell_RefObject.h>
#include <Squeezel_Mime64Coder.h>
#include <remotix_factories.h>

#include <kelmar/testing/Text.h>

#include <platform/dpapi.h>
#include <platform/dpapi_testing.h>
#include <platform/messagebox.h>
#include <platform/registry.h>

#include <filesystem>
#include <functional>

namespace FolderpostTest {
namespace {

using namespace Vcl;
using Profile = Holdwell::RefPtrC<Hivemark::RegProfiler>;
using String = Remotix::String;
namespace fs = std::filesystem;

// The tests' own branch of the current user's registry; each location is a subkey below it.
constexpr const char16_t* kBase = u"Software\\Kelmar\\FolderpostTest";
// Locations nobody answers at once: a listing fails without waiting.
constexpr const char16_t* kSaved1 = u"http://127.0.0.1:1/eins/";
constexpr const char16_t* kSaved2 = u"http://127.0.0.1:1/zwei/";
constexpr const char16_t* kClear = u"http://127.0.0.1:1/klar/";

String Key(const String& url)
{
    return String(u"Remote connections\\") + url;
}

// The stored password's bytes opened, or the failure's code.
struct Opened
{
    std::uint32_t error = 0;
    std::u16string password;
};

// Undoes the storing step by step, without the dialog's own reading code: base64 to bytes, bytes
// through CryptUnprotectData, then bytes to UTF-16. Error 0 means the password was opened, 1 that
// the text did not decode, and any other value is the platform's error code.
Opened OpenStored(const String& stored)
{
    Opened opened;
    Holdwell::AutoObject<Squeezel::Mime64Coder, Holdwell::RefObject> coder;
    vosk::ArrayT<unsigned char> blob;
    if (coder.Decode(stored.c_str(), stored.Length(), blob) != 1) {
        opened.error = 1;
        return opened;
    }
    // The decoded bytes begin with the mark KDP1, and the whole of them, mark included, goes to
    // CryptUnprotectData.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(blob.GetData()), 4), "KDP1");
    platform::DATA_BLOB in{static_cast<::DWORD>(blob.Count()), blob.GetData()};
    platform::DATA_BLOB out{0, nullptr};
    if (!platform::CryptUnprotectData(&in, nullptr, nullptr, nullptr, nullptr, 0, &out)) {
        opened.error = platform::GetLastError();
        return opened;
    }
    // The password is stored as UTF-16 with the low byte first: the bytes 61 00 make 0x61 | 0x00
    // << 8, the letter a, so "alt" takes six bytes. The test on i + 1 keeps the loop from reading
    // past an odd last byte.
    for (::DWORD i = 0; i + 1 < out.cbData; i += 2)
        opened.password += char16_t(out.pbData[i] | out.pbData[i + 1] << 8);
    // CryptUnprotectData allocates the output, and the caller has to release it with LocalFree.
    platform::LocalFree(out.pbData);
    return opened;
}

class ProfileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        driver_ = std::make_unique<FormDriver>();
        profile_ = Profile(new Hivemark::RegProfiler(platform::HKEY_CURRENT_USER, kBase));
    }
    void TearDown() override
    {
        // The driver goes first, so that messages still waiting are handled without it and do not
        // reach the next test.
        driver_.reset();
        Vcl::Application->ProcessMessages();
    }

    // Reads through a key opened afresh on each call, so it sees what the dialog has just written.
    // A missing value comes back as an empty string.
    String Value(const String& url, const char16_t* name)
    {
        Hivemark::RegKey key(true);
        profile_->OpenKey(key, Key(url), 0x20019);
        String value;
        key.GetValue(name, value, String());
        return value;
    }
    // Every value of the location's key, as raw bytes.
    std::vector<std::string> RawValues(const String& url)
    {
        Hivemark::RegKey key(true);
        profile_->OpenKey(key, Key(url), 0x20019);
        std::vector<std::string> values;
        for (const char16_t* name : {u"UseSSL", u"Username", u"Password"}) {
            Hivemark::ByteArray data;
            std::uint32_t type = 0;
            key.ReadData(name, data, type);
            // The value's type is put before its bytes, so a comparison also notices a value
            // rewritten with the same bytes under another type. Nothing is decrypted, which lets
            // it compare passwords that no longer open.
            values.push_back(
                std::to_string(type) + ":" +
                std::string(reinterpret_cast<const char*>(data.GetData()), std::size_t(data.Count())));
        }
        return values;
    }
    // Protects the password with the key file of the moment, so a later ReplaceKey leaves it
    // stored but impossible to open.
    void Save(const String& url, const char16_t* user, const char16_t* password)
    {
        const auto credentials = Remotix::CreateDAVCredentials(url, user, password, false);
        Folderpost::Private::WriteStoredLocation(*profile_, *credentials,
                                                 Folderpost::Private::ProtectPassword(password));
    }
    // Writes the three values directly, the password as clear text and the user name fixed to
    // bert. The key name is used as given, which allows a URL without its final slash.
    void SaveClear(const String& keyName, const char16_t* password)
    {
        Hivemark::RegKey key(true);
        profile_->CreateKey(key, Key(keyName), 0x2001F);
        key.SetValue(u"UseSSL", 0);
        key.SetValue(u"Username", String(u"bert"));
        key.SetValue(u"Password", String(password));
    }
    // The key file replaced: the old one moved away, a new one made by a protection.
    void ReplaceKey()
    {
        // Needs an existing key file, as made by an earlier Save, because rename throws when the
        // source is missing. The protection that follows is called only for the new key it
        // creates; its result is dropped.
        fs::rename(home_.KeyFile(), home_.Root() / "old.key");
        Folderpost::Private::ProtectPassword(u"x");
    }

    static IVTNodePtr Root(FormDriver& d) { return Form(d).tvDAV->GetRootNode(); }
    static Holdwell::CoPtrC<Remotix::IDAVCredentials> CredentialsOf(const IVTNodePtr& node)
    {
        return Holdwell::CoPtr<Remotix::IDAVObject>(Holdwell::CoPtr<IUnknown>(node->GetObject()))
            ->GetCredentials();
    }
    static std::vector<std::u16string> Locations(FormDriver& d)
    {
        std::vector<std::u16string> urls;
        for (IVTNodePtr n = Root(d)->GetFirstChild(); !n.IsNull(); n = n->GetNextSibling())
            urls.push_back(Wide(CredentialsOf(n)->GetURL()));
        return urls;
    }
    static IVTNodePtr LocationNode(FormDriver& d, const String& url)
    {
        // Compares whole URLs, final slash included. If none matches, the test is marked failed
        // but runs on with a null node, so a caller that goes on to use the node needs the
        // location to be listed.
        for (IVTNodePtr n = Root(d)->GetFirstChild(); !n.IsNull(); n = n->GetNextSibling())
            if (Wide(CredentialsOf(n)->GetURL()) == Wide(url))
                return n;
        ADD_FAILURE() << "no location " << KelmarTest::Narrow(Textura::StringT<char>(url));
        return IVTNodePtr();
    }
    // Edit folder on the location, its password box set to `password`, and OK;
    // `then` queues the answers that come after the credentials form.
    static void EditPassword(FormDriver& d, const String& url, const char* password,
                             const std::function<void()>& then = {})
    {
        // The ASSERT leaves only this helper, not the test that called it.
        const IVTNodePtr node = LocationNode(d, url);
        ASSERT_FALSE(node.IsNull());
        node->Select();
        // Lets the dialog take in the new selection before the edit button, which works on the
        // selected location, is clicked.
        d.RunUntilIdle();
        // The order matters: the credentials form is queued first, then by `then` the boxes that
        // follow it, and the click comes last because it runs through all of them before it
        // returns.
        d.AnswerNextModal("frmDAVCredentials", [password](FormDriver& c) {
            c.Find<TEdit>("frmDAVCredentials.edtPassword").SetText(password);
            c.Click("frmDAVCredentials.btnOk");
        });
        if (then)
            then();
        d.Click(In("btnDAVLocation_Edit"));
    }

    // Members are built in this order and destroyed in reverse, so the temporary data home with
    // its key file exists before the others and outlasts them.
    platform::TemporaryDataHome home_;
    Vexbind::CoInit com_;
    std::unique_ptr<FormDriver> driver_;
    Profile profile_;
};

TEST_F(ProfileTest, TheRootListsTheStoredLocationsWithTheirPasswords)
{
    Save(kSaved1, u"anna", u"geheim");
    SaveClear(u"http://127.0.0.1:1/klar", u"alt"); // no trailing "/"
    Result result;
    driver_->AnswerNextModal(kForm, [&](FormDriver& d) {
        EXPECT_TRUE(d.Visible(In("pnlDAVOperations")));
        const IVTNodePtr root = Root(d);
        ASSERT_FALSE(root.IsNull());
        EXPECT_EQ(Wide(root->GetCaption()), u"WebDAV collections");
        EXPECT_EQ(root->GetImageIndex(), 0);
        EXPECT_TRUE(root->IsExpanded());
        // The key stored as ".../klar" is listed as ".../klar/": the missing slash is added on
        // reading, so both locations compare equal to the constants.
        EXPECT_EQ(Locations(d), (std::vector<std::u16string>{kSaved1, kClear}));
        EXPECT_EQ(Wide(CredentialsOf(LocationNode(d, kSaved1))->GetPassword()), u"geheim");
        EXPECT_EQ(Wide(CredentialsOf(LocationNode(d, kClear))->GetPassword()), u"alt");
        EXPECT_EQ(Wide(CredentialsOf(LocationNode(d, kClear))->GetUserName()), u"bert");

        // Edit folder and OK store the clear password protected.
        EditPassword(d, kClear, "alt");
        d.Escape();
    });
    EXPECT_FALSE(Folderpost::ExecuteForm_DAVImportDialog(nullptr, profile_, result, u"", u""));
    // Neither the protected nor the clear password counts as unreadable, so no box may have
    // appeared.
    EXPECT_TRUE(driver_->MessageBoxes().empty());
    // The edit writes under the URL with its final slash, which is a different key from the one
    // SaveClear made. The old key must go, or the location would be stored twice.
    const Opened opened = OpenStored(Value(kClear, u"Password"));
    EXPECT_EQ(opened.error, 0u);
    EXPECT_EQ(opened.password, u"alt");
    EXPECT_FALSE(profile_->KeyExists(Key(u"http://127.0.0.1:1/klar"))) << "the old key stayed";
}

TEST_F(ProfileTest, NewFolderStoresTheLocationWithItsPasswordProtected)
{
    Result result;
    driver_->AnswerNextModal(kForm, [&](FormDriver& d) {
        EXPECT_TRUE(Locations(d).empty()) << "no \"Remote connections\" yet";
        d.AnswerNextModal("frmDAVCredentials", [](FormDriver& c) {
            c.Focus("frmDAVCredentials.edtURL");
            c.TypeText("https://127.0.0.1:1/neu/");
            c.Focus("frmDAVCredentials.edtUsername");
            c.TypeText("anna");
            c.Focus("frmDAVCredentials.edtPassword");
            c.TypeText("p w");
            c.Click("frmDAVCredentials.btnOk");
        });
        d.Click(In("btnDAVLocation_New"));
        // The new location has to be in the tree as soon as the click returns, without F5 or
        // reopening the dialog.
        EXPECT_EQ(Locations(d), (std::vector<std::u16string>{u"https://127.0.0.1:1/neu/"}));
        d.Escape();
    });
    EXPECT_FALSE(Folderpost::ExecuteForm_DAVExportDialog(nullptr, profile_, result, u"", u""));
    const String url = u"https://127.0.0.1:1/neu/";
    Hivemark::RegKey key(true);
    profile_->OpenKey(key, Key(url), 0x20019);
    // The default of -1 tells a missing value from a stored 0. The 1 expected here goes with the
    // https address that was typed.
    int ssl = 0;
    key.GetValue(u"UseSSL", ssl, -1);
    EXPECT_EQ(ssl, 1);
    EXPECT_EQ(Wide(Value(url, u"Username")), u"anna");
    const String stored = Value(url, u"Password");
    // The stored text starts with a MIME header, which the decoder in OpenStored accepts along
    // with the base64. Base64 has no spaces, so "p w" could be found only if the password had been
    // stored in clear.
    EXPECT_EQ(Wide(stored).rfind(u"Content-transfer-encoding: base64", 0), 0u);
    EXPECT_EQ(Wide(stored).find(u"p w"), std::u16string::npos);
    EXPECT_EQ(OpenStored(stored).password, u"p w");
}

TEST_F(ProfileTest, DeleteFolderAsksAndRemovesKeyAndNode)
{
    Save(kSaved1, u"anna", u"geheim");
    Save(kSaved2, u"anna", u"geheim");
    Result result;
    driver_->AnswerNextModal(kForm, [&](FormDriver& d) {
        // Deleting acts on the selected node, so the second location is selected first; the first
        // must survive in both the tree and the registry.
        LocationNode(d, kSaved2)->Select();
        d.RunUntilIdle();
        d.AnswerMessageBox("Are you sure you want to delete WebDAV location 'zwei on 127.0.0.1'?",
                           platform::IDNO);
        d.Click(In("btnDAVLocation_Delete"));
        EXPECT_EQ(Locations(d).size(), 2u);
        // Only the beginning of the question is given this time; the full text with the location's
        // name was checked by the first answer.
        d.AnswerMessageBox("Are you sure you want to delete WebDAV location", platform::IDYES);
        d.Click(In("btnDAVLocation_Delete"));
        EXPECT_EQ(Locations(d), (std::vector<std::u16string>{kSaved1}));
        d.Escape();
    });
    EXPECT_FALSE(Folderpost::ExecuteForm_DAVImportDialog(nullptr, profile_, result, u"", u""));
    EXPECT_TRUE(profile_->KeyExists(Key(kSaved1)));
    EXPECT_FALSE(profile_->KeyExists(Key(kSaved2)));
    ASSERT_EQ(driver_->MessageBoxes().size(), 2u);
    EXPECT_EQ(driver_->MessageBoxes()[0].caption, u"Attention!");
    EXPECT_EQ(driver_->MessageBoxes()[0].style, 0x24u);
}

TEST_F(ProfileTest, PasswordsThatNoLongerOpenAreNamedOnceAndLeftAsStored)
{
    Save(kSaved1, u"anna", u"eins");
    Save(kSaved2, u"anna", u"zwei");
    SaveClear(kClear, u"alt");
    // From here the two protected passwords cannot be opened, while the clear one does not depend
    // on the key and must still be read.
    ReplaceKey();
    // Taken after the key change and before the dialog opens, so the comparisons below show that
    // merely listing a location does not rewrite a password it failed to open.
    const auto before1 = RawValues(kSaved1);
    const auto before2 = RawValues(kSaved2);
    // One box names both locations, joined by a comma in the order they are listed, instead of one
    // box for each.
    const std::string box = KelmarTest::Narrow(Textura::StringT<char>(
        String(u"The password stored for the WebDAV folder ") + kSaved1 + u", " + kSaved2 +
        u" cannot be decrypted (Bad Data.). Enter it again with Edit folder."));
    // The box comes while the tree is built, before the dialog shows.
    driver_->AnswerMessageBox(box, platform::IDOK);
    Result result;
    driver_->AnswerNextModal(kForm, [&](FormDriver& d) {
        // The failed passwords are empty in memory only; the stored bytes compared below are
        // unchanged, so they could still be opened if the old key came back.
        EXPECT_EQ(Wide(CredentialsOf(LocationNode(d, kSaved1))->GetPassword()), u"");
        EXPECT_EQ(Wide(CredentialsOf(LocationNode(d, kSaved2))->GetPassword()), u"");
        EXPECT_EQ(Wide(CredentialsOf(LocationNode(d, kClear))->GetPassword()), u"alt");
        EXPECT_EQ(RawValues(kSaved1), before1);
        EXPECT_EQ(RawValues(kSaved2), before2);
        // A new password, entered with Edit folder, is stored under the new key; the
        // rebuilt listing names the other one only.
        EditPassword(d, kSaved1, "neu", [&] {
            d.AnswerMessageBox("The password stored for the WebDAV folder http://127.0.0.1:1/zwei/ cannot",
                               platform::IDOK);
        });
        d.Escape();
    });
    EXPECT_FALSE(Folderpost::ExecuteForm_DAVImportDialog(nullptr, profile_, result, u"", u""));
    // OpenStored works with the key file now in place, so this shows that the edited password was
    // protected under the new key. The other location still has its old bytes.
    EXPECT_EQ(OpenStored(Value(kSaved1, u"Password")).password, u"neu");
    EXPECT_EQ(RawValues(kSaved2), before2);
    const auto& boxes = driver_->MessageBoxes();
    // One box from the first listing and one from the listing after the edit; opening a location's
    // node or closing the dialog must not add another.
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].caption, u"Attention!");
    EXPECT_EQ(boxes[0].style, 0x30u);
}

TEST_F(ProfileTest, AnEditWhoseProtectionFailsKeepsTheStoredLocation)
{
    Save(kSaved1, u"anna", u"eins");
    const auto before = RawValues(kSaved1);
    // Lets group and others read the key file. The file is then refused both for opening and for
    // protecting, with "Bad Key." rather than the "Bad Data." that a replaced key gives.
    fs::permissions(home_.KeyFile(), fs::perms(0644));
    // The listing cannot open the stored password either; the box comes first.
    driver_->AnswerMessageBox("cannot be decrypted (Bad Key.)", platform::IDOK);
    Result result;
    driver_->AnswerNextModal(kForm, [&](FormDriver& d) {
        // This box comes from the protection after OK in the credentials form, a second failure
        // apart from the one in the listing.
        EditPassword(d, kSaved1, "neu", [&] { d.AnswerMessageBox("Bad Key.", platform::IDOK); });
        EXPECT_TRUE(d.Exists(kForm));
        EXPECT_EQ(Locations(d), (std::vector<std::u16string>{kSaved1}));
        d.Escape();
    });
    EXPECT_FALSE(Folderpost::ExecuteForm_DAVImportDialog(nullptr, profile_, result, u"", u""));
    EXPECT_TRUE(profile_->KeyExists(Key(kSaved1)));
    // The password has to be protected before the stored key is touched. Were the old key deleted
    // or rewritten first, a failure at this point would lose the location.
    EXPECT_EQ(RawValues(kSaved1), before);
}

} // namespace
} // namespace FolderpostTest
