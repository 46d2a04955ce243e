#include <KelmarDef_Keys.h>

#include <kelmar/testing/Raised.h>
#include <kelmar/testing/Text.h>

#include <gtest/gtest.h>

namespace {

using KelmarDef::BlockKey;
using KelmarDef::DocKey;
using KelmarTest::Wide;
using String = Textura::StringT<char16_t>;

TEST(Keys, FormattingTypeAndCode)
{
    struct Case
    {
        const char16_t* type;
        const char16_t* code;
        const char16_t* text;
        const char16_t* number_suffix; // GetCode
    };
    const Case cases[] = {
        {u"DOC", u"42", u"DOC     00000042", u"00000042"},
        {u"DOC", u"00000042X1", u"DOC     00000042X1", u"00000042X1"},
        {u" DOC ", u"  42 X1 ", u"DOC     00042 X1", u"00042 X1"}, // the first 8 of the trimmed code
        {u"DOC", u"", u"DOC     00000000", u"00000000"},
        {u"NINECHARS", u"7", u"NINECHARS00000007", u"S00000007"}, // a long type shifts what follows
        {u"DOC", u"123456789012345678901234567890123456789012345",
         u"DOC     1234567890123456789012345678901234567890",
         u"1234567890123456789012345678901234567890"}, // at most 40 characters of code
    };
    for (const Case& c : cases) {
        const DocKey key(c.type, c.code);
        EXPECT_EQ(Wide(key.GetText()), c.text);
        EXPECT_EQ(Wide(key.GetCode()), c.number_suffix);
    }
    EXPECT_EQ(Wide(DocKey(u"DOC", u"00000042X1").GetType()), u"DOC");
    EXPECT_EQ(Wide(DocKey(u"DOC", u"00000042X1").GetSuffix()), u"X1");
    EXPECT_EQ(Wide(DocKey(u" DOC ", u"  42 X1 ").GetSuffix()), u""); // the blank belongs to the number
    EXPECT_EQ(Wide(DocKey(u"NINECHARS", u"7").GetType()), u"NINECHAR");
    EXPECT_EQ(Wide(BlockKey(u"SEG", u"5").GetText()), u"SEG     00000005");
}

TEST(Keys, NormalisingAKeyText)
{
    EXPECT_EQ(Wide(DocKey(String(u"DOC     00000042")).GetText()), u"DOC     00000042");
    EXPECT_EQ(Wide(DocKey(String(u"DOC")).GetText()), u"DOC     00000000");
    EXPECT_TRUE(DocKey(String(u"    ")).IsEmpty());
    EXPECT_TRUE(DocKey().IsEmpty());
    EXPECT_TRUE(DocKey(String(u"DOC     00000042")) == DocKey(u"DOC", u"42"));
    EXPECT_FALSE(DocKey(u"DOC", u"42") == DocKey(u"doc", u"42"));
    EXPECT_EQ(DocKey(u"DOC", u"42").GetHashValue(), String(u"DOC     00000042").GetHashValue());
}

TEST(Keys, CommonKeyRanges)
{
    EXPECT_TRUE(KelmarDef::IsCommonKeyRange(u"RootProp"));
    EXPECT_TRUE(KelmarDef::IsCommonKeyRange(u"PropSet"));
    for (const char16_t* name : {u"rootprop", u"PROPSET", u"", u"RootProp "})
        EXPECT_FALSE(KelmarDef::IsCommonKeyRange(name));
}

// A part longer than its place would read back as another key: the parts that
// callers take in are checked (spaces at both ends do not count), making a key is not.
TEST(Keys, PartsThatWouldNotReadBack)
{
    KelmarDef::CheckKeyNumber(u" 12345678 ");
    KelmarDef::CheckKeySuffix(u"12345678901234567890123456789012");
    EXPECT_EQ("Key number '123456789' is longer than 8 characters.",
              KelmarTest::RaisedText([] { KelmarDef::CheckKeyNumber(u"123456789"); }));
    EXPECT_EQ(
        "Key suffix '123456789012345678901234567890123' is longer than 32 characters.",
        KelmarTest::RaisedText([] { KelmarDef::CheckKeySuffix(u"123456789012345678901234567890123"); }));
}

} // namespace
