// VariantChangeType against the OLE Automation coercion rules.
#include "variant_values.h"

#include "platform/locale.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>

namespace {

using namespace oleaut_test;

// LCIDs of English (United States) and German (Germany). They differ in decimal and grouping
// separators, date order and boolean words, which the tables below rely on.
constexpr LCID English = 1033;
constexpr LCID German = 1031;

// One row of a conversion table. A row owns whatever its two VARIANTs hold, and CheckAll releases
// both after the check. Rows that expect a failure put Empty() in expected, which is then not
// compared.
struct Case
{
    const char* what;
    VARIANT source;
    VARTYPE target;
    LCID lcid;
    USHORT flags;
    HRESULT result;
    VARIANT expected; // when result is S_OK
};

// Converts into a destination that starts as VT_EMPTY, so that a failed call which wrote to it is
// noticed. Values are compared through Describe, whose text carries the type number as well as the
// value: a VT_BSTR holding x reads 8:"x". An I4 and an I2 of equal value therefore do not pass for
// each other.
void Check(const Case& c)
{
    SCOPED_TRACE(c.what);
    VARIANT out;
    VariantInit(&out);
    const HRESULT hr = VariantChangeTypeEx(&out, &c.source, c.lcid, c.flags, c.target);
    EXPECT_EQ(c.result, hr) << Describe(out);
    // A wrong HRESULT has already been reported above; comparing values makes sense only when
    // success was both expected and returned.
    if (SUCCEEDED(hr) && SUCCEEDED(c.result)) {
        EXPECT_EQ(Describe(c.expected), Describe(out));
    }
    if (FAILED(hr)) {
        EXPECT_EQ(VT_EMPTY, out.vt); // a failed conversion leaves the destination alone
    }
    VariantClear(&out);
}

// Runs the rows in order. The rows' VARIANTs are released by hand, as Case has no destructor to do
// it, so two rows must not hold the same BSTR.
void CheckAll(std::initializer_list<Case> cases)
{
    for (const Case& c : cases) {
        Check(c);
        VariantClear(const_cast<VARIANT*>(&c.source));
        VariantClear(const_cast<VARIANT*>(&c.expected));
    }
}

// Ties go to the even neighbour, and the range is checked after rounding: 32767.5 becomes 32768,
// one more than an I2 holds, and overflows. An I8 of 2^53 + 1 has no exact double and becomes
// 2^53, without an error.
TEST(Coercion, NumbersBetweenTypes)
{
    // Cy takes ten-thousandths: 123456 is 12.3456, and 1.23456 scales to 12345.6 and rounds to
    // 12346. Dec takes an integer, a power of ten to divide by, a sign and the upper 32 bits, so
    // Dec(125, 2, true) is -1.25 and the largest decimal is 2^96 - 1, about 7.9e28, which 1e30
    // exceeds. The double 0.1 must become 1 / 10 and not its long binary expansion.
    CheckAll({
        {"true is -1", Bool(true), VT_I4, English, 0, S_OK, I4(-1)},
        {"non-zero is true", I4(7), VT_BOOL, English, 0, S_OK, Bool(true)},
        {"zero is false", R8(0), VT_BOOL, English, 0, S_OK, Bool(false)},
        {"empty is 0", Empty(), VT_I4, English, 0, S_OK, I4(0)},
        {"empty is false", Empty(), VT_BOOL, English, 0, S_OK, Bool(false)},
        {"2.5 rounds to even", R8(2.5), VT_I4, English, 0, S_OK, I4(2)},
        {"3.5 rounds to even", R8(3.5), VT_I4, English, 0, S_OK, I4(4)},
        {"-2.5 rounds to even", R8(-2.5), VT_I4, English, 0, S_OK, I4(-2)},
        {"2.6 rounds up", R8(2.6), VT_I2, English, 0, S_OK, I2(3)},
        {"I4 overflow", R8(2147483648.0), VT_I4, English, 0, DISP_E_OVERFLOW, Empty()},
        {"I4 lowest", R8(-2147483648.0), VT_I4, English, 0, S_OK, I4(-2147483647 - 1)},
        {"rounding into overflow", R8(32767.5), VT_I2, English, 0, DISP_E_OVERFLOW, Empty()},
        {"NaN overflows", R8(std::numeric_limits<double>::quiet_NaN()), VT_I4, English, 0, DISP_E_OVERFLOW,
         Empty()},
        {"UI1 too big", I4(256), VT_UI1, English, 0, DISP_E_OVERFLOW, Empty()},
        {"UI1 negative", I4(-1), VT_UI1, English, 0, DISP_E_OVERFLOW, Empty()},
        {"UI4 beyond I4", UI4(0xFFFFFFFF), VT_I4, English, 0, DISP_E_OVERFLOW, Empty()},
        {"I8 to R8 rounds", I8((1LL << 53) + 1), VT_R8, English, 0, S_OK, R8(9007199254740992.0)},
        {"UI8 keeps 64 bits", UI8(18446744073709551615ULL), VT_DECIMAL, English, 0, S_OK,
         Dec(18446744073709551615ULL, 0)},
        {"decimal to double", Dec(15, 1), VT_R8, English, 0, S_OK, R8(1.5)},
        {"negative decimal", Dec(125, 2, true), VT_R8, English, 0, S_OK, R8(-1.25)},
        {"decimal rounds to even", Dec(25, 1), VT_I4, English, 0, S_OK, I4(2)},
        {"largest decimal", Dec(~0ULL, 0, false, 0xFFFFFFFF), VT_R8, English, 0, S_OK,
         R8(79228162514264337593543950335.0)},
        {"currency to double", Cy(123456), VT_R8, English, 0, S_OK, R8(12.3456)},
        {"double to currency", R8(1.23456), VT_CY, English, 0, S_OK, Cy(12346)},
        {"currency rounds to even", Cy(25000), VT_I4, English, 0, S_OK, I4(2)},
        {"currency overflow", R8(1e15), VT_CY, English, 0, DISP_E_OVERFLOW, Empty()},
        {"double to decimal", R8(0.1), VT_DECIMAL, English, 0, S_OK, Dec(1, 1)},
        {"decimal overflow", R8(1e30), VT_DECIMAL, English, 0, DISP_E_OVERFLOW, Empty()},
        {"float overflow", R8(1e39), VT_R4, English, 0, DISP_E_OVERFLOW, Empty()},
        {"date out of range", R8(3e6), VT_DATE, English, 0, DISP_E_OVERFLOW, Empty()},
        {"date to integer", Date(36526.75), VT_I4, English, 0, S_OK, I4(36527)},
    });
}

// Two failures are kept apart: text that does not read as a number is a type mismatch, while a
// readable number outside the target's range is an overflow. The 64-bit limits need an integer
// path, because a double would round 18446744073709551615 up to 2^64.
TEST(Coercion, TextToNumbers)
{
    // The locale decides what a comma means. In German "1,5" is 1.5; in English the comma only
    // groups digits and the group's size is not checked, so the same text is 15. &HFF is 15 * 16 +
    // 15 = 255 and &O17 is 8 + 7 = 15. "0.10" keeps its trailing zero as a decimal: 10 with scale
    // 2.
    CheckAll({
        {"digits", Str(u"42"), VT_I4, English, 0, S_OK, I4(42)},
        {"blanks around", Str(u"  42 "), VT_I4, English, 0, S_OK, I4(42)},
        {"letters", Str(u"forty-two"), VT_I4, English, 0, DISP_E_TYPEMISMATCH, Empty()},
        {"digits then letters", Str(u"42x"), VT_I4, English, 0, DISP_E_TYPEMISMATCH, Empty()},
        {"empty text", Str(u""), VT_I4, English, 0, DISP_E_TYPEMISMATCH, Empty()},
        {"null BSTR", Make(VT_BSTR), VT_R8, English, 0, DISP_E_TYPEMISMATCH, Empty()},
        {"I2 overflow", Str(u"32768"), VT_I2, English, 0, DISP_E_OVERFLOW, Empty()},
        {"fraction rounds to even", Str(u"2.5"), VT_I4, English, 0, S_OK, I4(2)},
        {"exponent", Str(u"1e3"), VT_I4, English, 0, S_OK, I4(1000)},
        {"parentheses", Str(u"(5)"), VT_I4, English, 0, S_OK, I4(-5)},
        {"trailing minus", Str(u"5-"), VT_I4, English, 0, S_OK, I4(-5)},
        {"hexadecimal", Str(u"&HFF"), VT_I4, English, 0, S_OK, I4(255)},
        {"octal", Str(u"&O17"), VT_I4, English, 0, S_OK, I4(15)},
        {"English separators", Str(u"1,000.5"), VT_R8, English, 0, S_OK, R8(1000.5)},
        {"German separators", Str(u"1.000,5"), VT_R8, German, 0, S_OK, R8(1000.5)},
        {"German decimal comma", Str(u"1,5"), VT_R8, German, 0, S_OK, R8(1.5)},
        {"English comma groups", Str(u"1,5"), VT_R8, English, 0, S_OK, R8(15)},
        {"currency symbol", Str(u"$12.50"), VT_CY, English, 0, S_OK, Cy(125000)},
        {"UI8 at its limit", Str(u"18446744073709551615"), VT_UI8, English, 0, S_OK,
         UI8(18446744073709551615ULL)},
        {"I8 overflow", Str(u"9223372036854775808"), VT_I8, English, 0, DISP_E_OVERFLOW, Empty()},
        {"decimal keeps its digits", Str(u"0.10"), VT_DECIMAL, English, 0, S_OK, Dec(10, 2)},
        {"double overflow", Str(u"1e400"), VT_R8, English, 0, DISP_E_OVERFLOW, Empty()},
        {"correctly rounded", Str(u"0.1"), VT_R8, English, 0, S_OK, R8(0.1)},
        {"a lone sign", Str(u"-"), VT_R8, English, 0, DISP_E_TYPEMISMATCH, Empty()},
        {"a lone separator", Str(u"."), VT_R8, English, 0, DISP_E_TYPEMISMATCH, Empty()},
    });
}

// Numbers are written with the locale's decimal separator but without grouping, and a double gets
// at most 15 significant digits. A float needs fewer: 0.1f widened to a double and written with 15
// digits would read 0.100000001490116.
TEST(Coercion, ValuesToText)
{
    // Booleans have three spellings: the number -1 or 0 without a flag, English words with
    // VARIANT_ALPHABOOL even for a German LCID, and the locale's words with VARIANT_LOCALBOOL.
    // Empty becomes an empty string, whereas Null is refused.
    CheckAll({
        {"integer", I4(-5), VT_BSTR, English, 0, S_OK, Str(u"-5")},
        {"fraction", R8(0.1), VT_BSTR, English, 0, S_OK, Str(u"0.1")},
        {"German fraction", R8(0.1), VT_BSTR, German, 0, S_OK, Str(u"0,1")},
        {"15 significant digits", R8(1.0 / 3), VT_BSTR, English, 0, S_OK, Str(u"0.333333333333333")},
        {"large exponent", R8(1e20), VT_BSTR, English, 0, S_OK, Str(u"1E+20")},
        {"small exponent", R8(1e-5), VT_BSTR, English, 0, S_OK, Str(u"1E-05")},
        {"no grouping", R8(1234567.5), VT_BSTR, English, 0, S_OK, Str(u"1234567.5")},
        {"float digits", R4(0.1f), VT_BSTR, English, 0, S_OK, Str(u"0.1")},
        {"currency", Cy(15000), VT_BSTR, English, 0, S_OK, Str(u"1.5")},
        {"decimal", Dec(12345, 3, true), VT_BSTR, German, 0, S_OK, Str(u"-12,345")},
        {"empty", Empty(), VT_BSTR, English, 0, S_OK, Str(u"")},
        {"null", Null(), VT_BSTR, English, 0, DISP_E_TYPEMISMATCH, Empty()},
        {"bool as number", Bool(true), VT_BSTR, English, 0, S_OK, Str(u"-1")},
        {"bool as word", Bool(false), VT_BSTR, German, VARIANT_ALPHABOOL, S_OK, Str(u"False")},
        {"bool in the locale", Bool(true), VT_BSTR, German, VARIANT_LOCALBOOL, S_OK, Str(u"Wahr")},
        {"bool in English", Bool(false), VT_BSTR, English, VARIANT_LOCALBOOL, S_OK, Str(u"False")},
    });
}

// True and False are accepted in any letter case, also under a German LCID. The locale's own words
// count only with VARIANT_LOCALBOOL. Numeric text goes by its value, so "2" is true, and other
// words are a type mismatch.
TEST(Coercion, TextToBool)
{
    CheckAll({
        {"True", Str(u"True"), VT_BOOL, English, 0, S_OK, Bool(true)},
        {"case ignored", Str(u"fAlSe"), VT_BOOL, German, 0, S_OK, Bool(false)},
        {"locale word", Str(u"Wahr"), VT_BOOL, German, VARIANT_LOCALBOOL, S_OK, Bool(true)},
        {"locale word needs the flag", Str(u"Wahr"), VT_BOOL, German, 0, DISP_E_TYPEMISMATCH, Empty()},
        {"number", Str(u"2"), VT_BOOL, English, 0, S_OK, Bool(true)},
        {"zero", Str(u"0"), VT_BOOL, English, 0, S_OK, Bool(false)},
        {"other word", Str(u"yes"), VT_BOOL, English, 0, DISP_E_TYPEMISMATCH, Empty()},
    });
}

// Pins the user's locale with the locale layer's setter for one scope.
class PinnedUserLocale
{
public:
    explicit PinnedUserLocale(LCID lcid) { platform::SetUserDefaultLCID(lcid); }
    // Sets 0 and not the previous LCID, so pins must not be nested: the end of an inner one would
    // also undo the outer one.
    ~PinnedUserLocale() { platform::SetUserDefaultLCID(0); }
    // A copy would reset the locale a second time, possibly while the original is still in scope.
    PinnedUserLocale(const PinnedUserLocale&) = delete;
    PinnedUserLocale& operator=(const PinnedUserLocale&) = delete;
};

// Feeds the same inputs through two pinned locales. LOCALE_USER_DEFAULT, LCID 0 and
// VariantChangeType, which takes no LCID, must all follow the pin.
TEST(Coercion, UserLocaleIsTheLocaleLayers)
{
    constexpr LCID User = platform::LOCALE_USER_DEFAULT;
    {
        PinnedUserLocale german(German);
        // Day 36526 is January 1, 2000. Read day first, "1.2.2000" is February 1, which is 31 days
        // later: 36557.
        CheckAll({
            {"decimal comma", Str(u"1,5"), VT_R8, User, 0, S_OK, R8(1.5)},
            {"LCID 0 too", Str(u"1,5"), VT_R8, 0, 0, S_OK, R8(1.5)},
            {"day first", Str(u"1.2.2000"), VT_DATE, User, 0, S_OK, Date(36557)},
            {"German words", Str(u"Wahr"), VT_BOOL, User, VARIANT_LOCALBOOL, S_OK, Bool(true)},
            {"written with a comma", R8(1.5), VT_BSTR, User, 0, S_OK, Str(u"1,5")},
        });
        // Converted in place; afterwards the VARIANT holds a plain double, so there is nothing
        // left to clear.
        VARIANT plain = Str(u"1,5");
        ASSERT_EQ(S_OK, VariantChangeType(&plain, &plain, 0, VT_R8));
        EXPECT_EQ(1.5, plain.dblVal);
    }
    {
        PinnedUserLocale english(English);
        // Read month first, "1.2.2000" is January 2, day 36527, even though dots separate the
        // parts.
        CheckAll({
            {"comma groups digits", Str(u"1,5"), VT_R8, User, 0, S_OK, R8(15)},
            {"LCID 0 too", Str(u"1,5"), VT_R8, 0, 0, S_OK, R8(15)},
            {"month first", Str(u"1.2.2000"), VT_DATE, User, 0, S_OK, Date(36527)},
            {"no German words", Str(u"Wahr"), VT_BOOL, User, VARIANT_LOCALBOOL, DISP_E_TYPEMISMATCH, Empty()},
            {"written with a point", R8(1.5), VT_BSTR, User, 0, S_OK, Str(u"1.5")},
        });
        VARIANT plain = Str(u"1,5");
        ASSERT_EQ(S_OK, VariantChangeType(&plain, &plain, 0, VT_R8));
        EXPECT_EQ(15, plain.dblVal);
    }
}

// Empty converts to Null, but a number does not, while a number does convert to Empty. Type number
// 15 is unassigned and gives DISP_E_BADVARTYPE; a real type that merely cannot be reached from a
// number gives DISP_E_TYPEMISMATCH.
TEST(Coercion, NullEmptyAndOtherTypes)
{
    CheckAll({
        {"null to number", Null(), VT_I4, English, 0, DISP_E_TYPEMISMATCH, Empty()},
        {"null stays null", Null(), VT_NULL, English, 0, S_OK, Null()},
        {"empty to null", Empty(), VT_NULL, English, 0, S_OK, Null()},
        {"number to null", I4(1), VT_NULL, English, 0, DISP_E_TYPEMISMATCH, Empty()},
        {"anything to empty", I4(1), VT_EMPTY, English, 0, S_OK, Empty()},
        {"no such type", I4(1), 15, English, 0, DISP_E_BADVARTYPE, Empty()},
        {"number to object", I4(1), VT_DISPATCH, English, 0, DISP_E_TYPEMISMATCH, Empty()},
        {"number to array", I4(1), VT_ARRAY | VT_I4, English, 0, DISP_E_TYPEMISMATCH, Empty()},
    });
}

TEST(Coercion, ByteArraysAndText)
{
    // The five bytes A 0 B 0 C are two characters and an odd byte.
    SAFEARRAY* bytes = SafeArrayCreateVector(VT_UI1, 0, 5);
    std::memcpy(bytes->pvData, "A\0B\0C", 5);
    // From here on the VARIANT owns the SAFEARRAY, and clearing it in the loop at the end destroys
    // the array.
    VARIANT array = Make(VT_ARRAY | VT_UI1);
    array.parray = bytes;
    VARIANT text;
    VariantInit(&text);
    // The bytes are taken over as they are, not formatted as numbers: A 0 is the little-endian
    // UTF-16 form of "A". The odd fifth byte counts in the byte length but not in the character
    // length, 5 / 2 = 2.
    ASSERT_EQ(S_OK, VariantChangeType(&text, &array, 0, VT_BSTR));
    EXPECT_EQ(5u, SysStringByteLen(text.bstrVal));
    EXPECT_EQ(std::u16string(u"AB"), std::u16string(text.bstrVal, SysStringLen(text.bstrVal)));

    VARIANT back;
    VariantInit(&back);
    ASSERT_EQ(S_OK, VariantChangeType(&back, &text, 0, VT_ARRAY | VT_UI1));
    // The element count must come from the byte length; two characters of two bytes would give 4
    // and lose the C.
    ASSERT_EQ(5u, back.parray->rgsabound[0].cElements);
    EXPECT_EQ(0, std::memcmp("A\0B\0C", back.parray->pvData, 5));

    // An array of strings is no substitute for a byte array, even with a single element.
    VARIANT strings = Make(VT_ARRAY | VT_BSTR);
    strings.parray = SafeArrayCreateVector(VT_BSTR, 0, 1);
    VARIANT none;
    VariantInit(&none);
    EXPECT_EQ(DISP_E_TYPEMISMATCH, VariantChangeType(&none, &strings, 0, VT_BSTR));
    // The failed conversion left none empty, so it is not in the list.
    for (VARIANT* v : {&array, &text, &back, &strings})
        VariantClear(v);
}

// Source and destination are the same VARIANT, so the string has to be read before it is released,
// and released only once the conversion has succeeded.
TEST(Coercion, InPlaceReplacesTheSource)
{
    VARIANT v = Str(u"42");
    ASSERT_EQ(S_OK, VariantChangeType(&v, &v, 0, VT_I4));
    EXPECT_EQ(VT_I4, v.vt);
    EXPECT_EQ(42, v.lVal);

    VARIANT kept = Str(u"x");
    EXPECT_EQ(DISP_E_TYPEMISMATCH, VariantChangeType(&kept, &kept, 0, VT_I4));
    EXPECT_EQ("8:\"x\"", Describe(kept)); // unchanged on failure
    // Still owns its string after the failure, unlike v above, which now holds an integer.
    VariantClear(&kept);
}

} // namespace
