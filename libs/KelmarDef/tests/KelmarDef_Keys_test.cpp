/*
 * Pins down the text form of keys: a type filled with blanks to 8 characters, a number filled with
 * zeros to 8, and a suffix of up to 32. A key is made either from a type and a code or from one
 * whole text, and both ways must end in the same normal form, since equality and hash rest on it.
 * The later tests build on that form when they read the number, count it up and down, and order
 * keys. Failures are checked by their message, and the key must be unchanged after a failed count.
 */
#include <KelmarDef_Keys.h>

#include <kelmar/testing/PinnedLocale.h>
#include <kelmar/testing/Raised.h>
#include <kelmar/testing/Text.h>

#include <gtest/gtest.h>

#include <cstddef>
#include <iterator>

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
        // The expected code is the key text from its ninth character on, number and suffix
        // together.
        const char16_t* number_suffix; // GetCode
    };
    // The code is trimmed, its first 8 characters become the number, filled with zeros on the
    // left, and the rest is the suffix. So 00000042X1 splits into 00000042 and X1, while the 45
    // digits of the last case are cut to 40, which is 8 of number and 32 of suffix.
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
    // The type is read back as the first 8 characters of the text, so the ninth letter is lost
    // here and turns up at the start of the code instead.
    EXPECT_EQ(Wide(DocKey(u"NINECHARS", u"7").GetType()), u"NINECHAR");
    EXPECT_EQ(Wide(BlockKey(u"SEG", u"5").GetText()), u"SEG     00000005");
}

TEST(Keys, NormalisingAKeyText)
{
    EXPECT_EQ(Wide(DocKey(String(u"DOC     00000042")).GetText()), u"DOC     00000042");
    // A text with a type alone gets the number zero, but one of blanks alone stays an empty key,
    // equal in that to a default one.
    EXPECT_EQ(Wide(DocKey(String(u"DOC")).GetText()), u"DOC     00000000");
    EXPECT_TRUE(DocKey(String(u"    ")).IsEmpty());
    EXPECT_TRUE(DocKey().IsEmpty());
    EXPECT_TRUE(DocKey(String(u"DOC     00000042")) == DocKey(u"DOC", u"42"));
    EXPECT_FALSE(DocKey(u"DOC", u"42") == DocKey(u"doc", u"42"));
    // The hash is that of the normalised text, so keys that are equal hash alike however they were
    // made.
    EXPECT_EQ(DocKey(u"DOC", u"42").GetHashValue(), String(u"DOC     00000042").GetHashValue());
}

// A text that is a formatted key already reads back as itself; one a unit away from
// that form (a blank where a part starts or ends, a suffix too long) is formatted.
TEST(Keys, ReadingBackAKeyText)
{
    // The whole text is trimmed before it is cut into parts. In the case with a leading blank
    // everything moves one place to the left: the type takes in the first zero as 'DOC    0', and
    // the remaining 0000042 is filled up to 00000042, which gives nine digits in a row. Blanks
    // inside a part are kept, as in 00 00042.
    const struct
    {
        const char16_t* text;
        const char16_t* read;
    } cases[] = {
        {u"DOC     00000042", u"DOC     00000042"},
        {u"DOC     00000042X1", u"DOC     00000042X1"},
        {u"DOC     00 00042A B", u"DOC     00 00042A B"},
        {u"DOC      0000042", u"DOC     00000042"},
        {u"DOC     0000042 ", u"DOC     00000042"},
        {u"DOC     00000042 X1", u"DOC     00000042X1"},
        {u"DOC     00000042X1 ", u"DOC     00000042X1"},
        {u" DOC    00000042", u"DOC    000000042"},
        {u"DOC     00000042123456789012345678901234567890123",
         u"DOC     0000004212345678901234567890123456789012"},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(Wide(DocKey(String(cases[i].text)).GetText()), cases[i].read) << "case " << i;
}

TEST(Keys, CommonKeyRanges)
{
    // The names must match exactly: neither case nor a trailing blank is forgiven.
    EXPECT_TRUE(KelmarDef::IsCommonKeyRange(u"RootProp"));
    EXPECT_TRUE(KelmarDef::IsCommonKeyRange(u"PropSet"));
    for (const char16_t* name : {u"rootprop", u"PROPSET", u"", u"RootProp "})
        EXPECT_FALSE(KelmarDef::IsCommonKeyRange(name));
}

// A part longer than its place would read back as another key: the parts that
// callers take in are checked (spaces at both ends do not count), making a key is not.
TEST(Keys, PartsThatWouldNotReadBack)
{
    // Both calls sit right at the limit, 8 and 32 characters, and must pass without raising
    // anything.
    KelmarDef::CheckKeyNumber(u" 12345678 ");
    KelmarDef::CheckKeySuffix(u"12345678901234567890123456789012");
    // Made into a key, this code would give the number 12345678 and the suffix 9.
    EXPECT_EQ("Key number '123456789' is longer than 8 characters.",
              KelmarTest::RaisedText([] { KelmarDef::CheckKeyNumber(u"123456789"); }));
    EXPECT_EQ(
        "Key suffix '123456789012345678901234567890123' is longer than 32 characters.",
        KelmarTest::RaisedText([] { KelmarDef::CheckKeySuffix(u"123456789012345678901234567890123"); }));
}

TEST(Keys, NumberValuesPrefixesAndDistances)
{
    struct Case
    {
        const char16_t* code;
        long long value;
        const char16_t* prefix;
    };
    // The value is read from the number part after it has been filled with zeros. 12AB becomes
    // 000012AB, and its letters count as zeros, hence 1200. X12AB gives the same value with the
    // prefix X; the filling zeros before the X are not part of the prefix.
    const Case cases[] = {
        {u"42", 42, u""},
        {u"00000042X1", 42, u""}, // the suffix plays no part
        {u"A12", 12, u"A"},
        {u"12AB", 1200, u""}, // trailing non-digits stand for digits
        {u"X12AB", 1200, u"X"},
        {u"", 0, u""},
        {u"99999999", 99999999, u""},
    };
    for (const Case& c : cases) {
        // Declared inside the loop, so that a prefix from the case before cannot pass for the
        // result of this one.
        String prefix;
        EXPECT_EQ(c.value, BlockKey(u"DOC", c.code).GetKeyNumber(prefix)) << c.value;
        EXPECT_EQ(Wide(prefix), c.prefix);
    }
    const BlockKey nine(u"DOC", u"9"), two(u"DOC", u"00000002X");
    // The distance is the key's own number less that of the argument, 9 - 2 = 7; the suffix X does
    // not matter.
    EXPECT_EQ(7, nine.GetNumberDistance(two));
    EXPECT_EQ(-7, two.GetNumberDistance(nine));
    // With different prefixes the numbers are not subtracted, which would give 5 - 1 = 4; the
    // result only says that A comes before B.
    EXPECT_EQ(-1, BlockKey(u"DOC", u"A5").GetNumberDistance(BlockKey(u"DOC", u"B1"))); // other prefixes
    EXPECT_LT(BlockKey(u"DOC", u"A5").CompareNumber(BlockKey(u"DOC", u"B5")), 0);
    // Keys of different types have no distance, and asking for one fails an assertion.
    EXPECT_EQ("GetType() == key.GetType()", KelmarTest::AssertedCondition(KelmarTest::RaisedText([&] {
                  static_cast<void>(nine.GetNumberDistance(BlockKey(u"BLK", u"1")));
              })));
}

TEST(Keys, CountingUpAndDownKeepsTypeAndSuffix)
{
    // Counting from 9 to 10 keeps the width of 8 digits, so the suffix stays in its place. Zero is
    // a valid number and the lowest one.
    BlockKey key(u"DOC", u"00000009X");
    key.Increment(1);
    EXPECT_EQ(Wide(key.GetText()), u"DOC     00000010X");
    key.Decrement(10);
    EXPECT_EQ(Wide(key.GetText()), u"DOC     00000000X");
    EXPECT_FALSE(key.CanDecrement(1));
    EXPECT_EQ("The number '1' cannot be subtracted from the key 'DOC     00000000X'",
              KelmarTest::RaisedText([&] { key.Decrement(1); }));
    // The refused step has left the key as it was.
    EXPECT_EQ(Wide(key.GetText()), u"DOC     00000000X");

    // Eight digits end at 99999999, so one step from here still fits and two do not.
    BlockKey top(u"DOC", u"99999998");
    EXPECT_TRUE(top.CanIncrement(1));
    EXPECT_FALSE(top.CanIncrement(2));
    EXPECT_EQ("The number '2' cannot be added to the key 'DOC     99999998'",
              KelmarTest::RaisedText([&] { top.Increment(2); }));
    EXPECT_EQ(Wide(top.GetText()), u"DOC     99999998");
    // Increment reports a message naming the key, whereas the operator fails on the bare
    // condition.
    EXPECT_EQ("CanIncrement()", KelmarTest::AssertedCondition(KelmarTest::RaisedText([&] { top + 2; })));
    EXPECT_FALSE(BlockKey(u"DOC", u"A1").CanIncrement(1)); // a prefix cannot be counted
    // Counting writes the value back as digits: 12AB counts as 1200, so the letters are gone from
    // the result.
    EXPECT_EQ(Wide((BlockKey(u"DOC", u"12AB") + 1).GetText()), u"DOC     00001201");

    // Neighbours share type and suffix and have numbers one apart, and the direction matters: 5 is
    // the lower neighbour of 6, not the reverse.
    const BlockKey five(u"DOC", u"00000005S"), six(u"DOC", u"00000006S");
    EXPECT_TRUE(five.IsLowerAdjacentTo(six));
    EXPECT_TRUE(six.IsUpperAdjacentTo(five));
    EXPECT_FALSE(five.IsLowerAdjacentTo(BlockKey(u"DOC", u"00000006T"))); // another suffix
    EXPECT_FALSE(BlockKey(u"BLK", u"00000005S").IsLowerAdjacentTo(six));  // another type
    EXPECT_FALSE(six.IsLowerAdjacentTo(five));

    // Each setter replaces its own part only: the suffix set first survives the new number, which
    // is filled with zeros as in the constructor.
    BlockKey rebuilt(u"DOC", u"1");
    rebuilt.SetSuffix(u"Z");
    rebuilt.SetNumber(u"7");
    EXPECT_EQ(Wide(rebuilt.GetText()), u"DOC     00000007Z");
    EXPECT_EQ(Wide(rebuilt.GetNumber()), u"00000007");
}

TEST(Keys, LinguisticAndOrdinalOrder)
{
    // Compare follows the collation of the locale, so the locale is pinned (1033 is English,
    // United States). CompareOrdinal goes by code units, where 'd' (0x64) is above 'D' (0x44), and
    // thus gives the opposite order.
    const KelmarTest::PinnedLocale locale(1033);
    const BlockKey lower(u"doc", u"1"), upper(u"DOC", u"1");
    EXPECT_LT(lower.Compare(upper), 0);        // the collation puts lower case first
    EXPECT_GT(lower.CompareOrdinal(upper), 0); // code units put it last
    EXPECT_TRUE(BlockKey(u"DOC", u"1") < BlockKey(u"DOC", u"2"));
    EXPECT_TRUE(BlockKey(u"DOC", u"2") >= BlockKey(u"DOC", u"2"));
}

} // namespace
