#include <KelmarUser_Digest.h>

#include <Hivemark_RegKey.h>
#include <kelmar/testing/Text.h>

#include <platform/registry.h>
#include <platform/registry_testing.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

using KelmarUser::EncryptUserNamePassword;
using StringW = Textura::StringT<char16_t>;

// A digest's digits as narrow text (a wider unit shows as '#').
std::string Ascii(const StringW& digest)
{
    std::string text;
    for (char16_t c : KelmarTest::Wide(digest))
        text += c < 0x80 ? static_cast<char>(c) : '#';
    return text;
}

const char16_t kKey[] = u"SOFTWARE\\Orvane\\libs\\KelmarUser";

const std::string kMD4_abc = "a448017aaf21d8525fc10ae87aa6729d"; // RFC 1320
const std::string kMD5_abc = "900150983cd24fb0d6963f7d28e17f72"; // RFC 1321

class DigestTest : public ::testing::Test
{
protected:
    void SetMethodText(const StringW& method)
    {
        Hivemark::RegKey key(true);
        key.Create(platform::HKEY_CURRENT_USER, kKey, Hivemark::kKeyReadWrite);
        key.SetValue(u"EncryptionMethod", method);
    }

    std::string Digest(const StringW& name, const StringW& password)
    {
        return Ascii(EncryptUserNamePassword(name, password));
    }

    platform::TemporaryRegistry registry_;
};

TEST_F(DigestTest, WithoutTheKeyItIsMD4)
{
    EXPECT_EQ(Digest(u"ab", u"c"), kMD4_abc);
    EXPECT_EQ(Digest(u"", u""), "31d6cfe0d16ae931b73c59d7e0c089c0");
    EXPECT_EQ(Digest(u"a", u"bc"), kMD4_abc); // joined without a separator
}

// What the setting selects; nullopt: the key exists without the value.
TEST_F(DigestTest, TheSettingSelectsTheAlgorithm)
{
    struct Case
    {
        std::optional<std::u16string> method;
        const std::string& expected;
    };
    const Case cases[] = {
        {u"md4", kMD4_abc}, {u"MD4", kMD4_abc}, {u"Md4", kMD4_abc},  {std::nullopt, kMD5_abc},
        {u"", kMD5_abc},    {u"MD5", kMD5_abc}, {u"SHA1", kMD5_abc}, {u"MD4 ", kMD5_abc},
    };
    for (const Case& c : cases) {
        platform::TemporaryRegistry fresh;
        Hivemark::RegKey key(true);
        key.Create(platform::HKEY_CURRENT_USER, kKey, Hivemark::kKeyReadWrite);
        if (c.method)
            key.SetValue(u"EncryptionMethod", StringW(c.method->c_str()));
        EXPECT_EQ(Digest(u"ab", u"c"), c.expected)
            << (c.method ? Ascii(StringW(c.method->c_str())) : "(no value)");
    }
}

TEST_F(DigestTest, ADwordSettingReadsAsItsDecimalTextAndSelectsMD5)
{
    Hivemark::RegKey key(true);
    key.Create(platform::HKEY_CURRENT_USER, kKey, Hivemark::kKeyReadWrite);
    key.SetValue(u"EncryptionMethod", 4u);
    EXPECT_EQ(Digest(u"ab", u"c"), kMD5_abc);
}

TEST_F(DigestTest, TheSettingIsReadOnEveryCall)
{
    EXPECT_EQ(Digest(u"ab", u"c"), kMD4_abc);
    SetMethodText(u"MD5");
    EXPECT_EQ(Digest(u"ab", u"c"), kMD5_abc);
    SetMethodText(u"MD4");
    EXPECT_EQ(Digest(u"ab", u"c"), kMD4_abc);
}

// Expected values: Python's hashlib.md5 of name + password encoded as "cp1252".
TEST_F(DigestTest, TextIsDigestedInWindows1252)
{
    SetMethodText(u"MD5");
    EXPECT_EQ(Digest(u"J\u00FCrgen", u"p\u00E4ssw\u00F6rd"), "13ca61d89b5864c71d62e1b61b193d24");
    EXPECT_EQ(Digest(u"\u20ACuro", u"x"), "1946a0489ba4c74a4a44e4bdf78ea498");
    EXPECT_EQ(Digest(u"\u00C5ngstr\u00F6m", u"\u0152uvre"), "466fe8e5b7bfe4e50cce3fd35b6f4c3a");
    // Characters 1252 cannot hold count as '?'.
    EXPECT_EQ(Digest(u"a\u03A9", u"b"), "0166d849f21a9d699d896ea2a79a375f");
    EXPECT_EQ(Digest(u"a\U0001F600", u"b"), Digest(u"a?", u"b"));
}

TEST_F(DigestTest, LetterCaseCountsAndEveryDigestIs32LowerHexDigits)
{
    EXPECT_NE(Digest(u"Admin", u"pw"), Digest(u"admin", u"pw"));
    for (const char16_t* name : {u"", u"x", u"J\u00FCrgen", u"\u4E2D\u6587"}) {
        const std::string digest = Digest(name, u"secret");
        ASSERT_EQ(digest.size(), 32u);
        EXPECT_EQ(digest.find_first_not_of("0123456789abcdef"), std::string::npos) << digest;
    }
}

} // namespace
