// Character classes and simple case mapping from ICU's Unicode properties.
#include "platform/chartype.h"

#include "locale_internal.h"

#include "platform/codepage.h"
#include "platform/collate.h"
#include "platform/syserror.h"

#include <algorithm>
#include <unicode/uchar.h>

namespace platform {
namespace {

// The ASCII letters of one case, as an offset to the other.
enum class AsciiEnum
{
    ToLower, // A-Z become a-z
    ToUpper  // a-z become A-Z
};

// Applies a one-to-one character mapping to n units in place. ASCII goes through
// the given rule without a call (it agrees with Unicode's mappings); a surrogate
// pair is mapped as its character; a result that would need another number of
// units leaves the character unchanged.
template <class Map>
void MapUnits(char16_t* s, std::size_t n, AsciiEnum ascii, Map map)
{
    const char16_t first = ascii == AsciiEnum::ToLower ? u'A' : u'a';
    const int offset = ascii == AsciiEnum::ToLower ? 32 : -32;
    for (std::size_t i = 0; i < n; ++i) {
        char16_t c = s[i];
        if (c < 0x80) {
            // The unsigned cast turns anything below the first letter into a huge number, so one
            // comparison tests both ends of the range. With ToLower, '[' gives 0x5B - 0x41 = 26
            // and stays, while 'Z' gives 25 and becomes 'z'.
            if (static_cast<unsigned>(c - first) < 26u)
                s[i] = static_cast<char16_t>(c + offset);
            continue;
        }
        // The i + 1 < n test keeps a pair cut off by the end of the buffer from being read past
        // it; its lone half then matches neither branch and stays as it is. Example: D801 DC00 is
        // U+10400, whose small letter U+10428 is written back as D801 DC28.
        if (IsHighSurrogate(c) && i + 1 < n && IsLowSurrogate(s[i + 1])) {
            char32_t cp = 0x10000 + ((char32_t(c) - 0xD800) << 10) + (char32_t(s[i + 1]) - 0xDC00);
            char32_t mapped = map(cp);
            if (mapped >= 0x10000) {
                mapped -= 0x10000;
                s[i] = static_cast<char16_t>(0xD800 + (mapped >> 10));
                s[i + 1] = static_cast<char16_t>(0xDC00 + (mapped & 0x3FF));
            }
            // Steps over the low half even when the pair was left unchanged, as both units have
            // been dealt with.
            ++i;
        } else if (!IsHighSurrogate(c) && !IsLowSurrogate(c)) {
            char32_t mapped = map(c);
            if (mapped < 0x10000 && !IsHighSurrogate(char16_t(mapped)) && !IsLowSurrogate(char16_t(mapped)))
                s[i] = static_cast<char16_t>(mapped);
        }
    }
}

// Maps narrow text in code page 1252 byte by byte, keeping bytes whose mapped
// character 1252 cannot hold.
template <class Map>
void MapAnsi(char* s, std::uint32_t n, Map map)
{
    for (std::uint32_t i = 0; i < n; ++i) {
        char16_t wide = AnsiToWide(static_cast<unsigned char>(s[i]));
        char32_t mapped = map(wide);
        // A mapping beyond U+FFFF has to be dropped here, because the cast below would cut it down
        // to an unrelated character.
        if (mapped == wide || mapped >= 0x10000)
            continue;
        char narrow = WideToAnsi(static_cast<char16_t>(mapped));
        // Decoding the byte again shows whether the code page really holds the mapped character.
        // 0xFF (ÿ) becomes 0x9F (Ÿ), but the capital of 0xB5 (µ) is U+039C, which 1252 lacks, so
        // that byte stays.
        if (AnsiToWide(static_cast<unsigned char>(narrow)) == mapped)
            s[i] = narrow;
    }
}

bool CheckStringTypeCall(std::uint32_t infoType, const void* src, int n, const std::uint16_t* charType)
{
    // A length of 0 passes, but null pointers fail even then. This test comes first, so a call
    // with both a bad pointer and a bad type reports InvalidParameter.
    if (!src || !charType || n < -1) {
        SetLastError(err::InvalidParameter);
        return false;
    }
    if (infoType != CT_CTYPE1) {
        SetLastError(err::InvalidFlags);
        return false;
    }
    return true;
}

int LengthOf(const char16_t* s, int n)
{
    // The + 1 takes in the terminating zero, so with n == -1 the caller's charType array needs one
    // entry more than the text has units.
    return n == -1 ? static_cast<int>(Utf16Length(s)) + 1 : n;
}

} // namespace

// The general category picks one group of bits, then the property tests below add to it
// independently. 'A' gets UPPER and ALPHA from its category and XDIGIT from the last test; an
// unassigned code point gets 0, without even C1_DEFINED.
std::uint16_t GetCharType1(char32_t c)
{
    UChar32 cp = static_cast<UChar32>(c);
    std::int8_t type = u_charType(cp);
    if (type == U_UNASSIGNED)
        return 0;
    std::uint16_t bits = C1_DEFINED;
    switch (type) {
    case U_UPPERCASE_LETTER:
    case U_TITLECASE_LETTER:
        bits |= C1_UPPER | C1_ALPHA;
        break;
    case U_LOWERCASE_LETTER:
        bits |= C1_LOWER | C1_ALPHA;
        break;
    case U_MODIFIER_LETTER:
    case U_OTHER_LETTER:
        bits |= C1_ALPHA;
        break;
    case U_DECIMAL_DIGIT_NUMBER:
        bits |= C1_DIGIT;
        break;
    case U_CONTROL_CHAR:
    case U_FORMAT_CHAR:
        bits |= C1_CNTRL;
        break;
    case U_DASH_PUNCTUATION:
    case U_START_PUNCTUATION:
    case U_END_PUNCTUATION:
    case U_CONNECTOR_PUNCTUATION:
    case U_OTHER_PUNCTUATION:
    case U_INITIAL_PUNCTUATION:
    case U_FINAL_PUNCTUATION:
    case U_MATH_SYMBOL:
    case U_CURRENCY_SYMBOL:
    case U_MODIFIER_SYMBOL:
    case U_OTHER_SYMBOL:
        bits |= C1_PUNCT;
        break;
    // Marks, separators and private-use characters keep C1_DEFINED alone at this point; a space
    // gets its SPACE and BLANK bits from the tests below.
    default:
        break;
    }
    if (u_hasBinaryProperty(cp, UCHAR_WHITE_SPACE))
        bits |= C1_SPACE;
    // Tab has to be named because its category is control character, not space separator.
    if (type == U_SPACE_SEPARATOR || cp == u'\t')
        bits |= C1_BLANK;
    if (u_isxdigit(cp))
        bits |= C1_XDIGIT;
    return bits;
}

bool GetStringTypeW(std::uint32_t infoType, const char16_t* src, int n, std::uint16_t* charType)
{
    if (!CheckStringTypeCall(infoType, src, n, charType))
        return false;
    int length = LengthOf(src, n);
    for (int i = 0; i < length; ++i) {
        char16_t c = src[i];
        if (IsHighSurrogate(c) && i + 1 < length && IsLowSurrogate(src[i + 1])) {
            char32_t cp = 0x10000 + ((char32_t(c) - 0xD800) << 10) + (char32_t(src[i + 1]) - 0xDC00);
            // Both halves get the class of the whole character, so charType stays parallel to src,
            // one entry per unit.
            charType[i] = charType[i + 1] = GetCharType1(cp);
            ++i;
        } else if (IsHighSurrogate(c) || IsLowSurrogate(c)) {
            charType[i] = C1_DEFINED;
        } else {
            charType[i] = GetCharType1(c);
        }
    }
    return true;
}

bool GetStringTypeA(LCID lcid, std::uint32_t infoType, const char* src, int n, std::uint16_t* charType)
{
    if (!CheckStringTypeCall(infoType, src, n, charType))
        return false;
    std::uint32_t codePage = detail::AnsiCodePage(lcid);
    int length = n == -1 ? static_cast<int>(std::char_traits<char>::length(src)) + 1 : n;
    for (int i = 0; i < length; ++i) {
        char16_t wide = 0;
        // Each byte is decoded by itself to keep one entry per byte. One that does not give
        // exactly one unit alone is classed as U+FFFD, a symbol, and so gets C1_PUNCT.
        if (DecodeText(codePage, src + i, 1, &wide, 1) != 1)
            wide = 0xFFFD;
        charType[i] = GetCharType1(wide);
    }
    return true;
}

char32_t ToUpperChar(char32_t c)
{
    // This is the one-to-one mapping without locale or context: 'ß' stays 'ß' instead of becoming
    // "SS", which lets the buffer functions work in place.
    return static_cast<char32_t>(u_toupper(static_cast<UChar32>(c)));
}

char32_t ToLowerChar(char32_t c)
{
    return static_cast<char32_t>(u_tolower(static_cast<UChar32>(c)));
}

char32_t FoldCaseChar(char32_t c)
{
    // Folding is not the same as lowering: final sigma U+03C2 folds to U+03C3, whereas ToLowerChar
    // leaves it alone.
    return static_cast<char32_t>(u_foldCase(static_cast<UChar32>(c), U_FOLD_CASE_DEFAULT));
}

// n is a plain count: no terminator is looked for, and zeros inside the range are passed over like
// other unmapped characters.
std::uint32_t CharUpperBuffW(char16_t* s, std::uint32_t n)
{
    if (!s)
        return 0;
    MapUnits(s, n, AsciiEnum::ToUpper, ToUpperChar);
    return n;
}

std::uint32_t CharLowerBuffW(char16_t* s, std::uint32_t n)
{
    if (!s)
        return 0;
    MapUnits(s, n, AsciiEnum::ToLower, ToLowerChar);
    return n;
}

std::uint32_t CharUpperBuffA(char* s, std::uint32_t n)
{
    if (!s)
        return 0;
    MapAnsi(s, n, ToUpperChar);
    return n;
}

std::uint32_t CharLowerBuffA(char* s, std::uint32_t n)
{
    if (!s)
        return 0;
    MapAnsi(s, n, ToLowerChar);
    return n;
}

void FoldCaseInPlace(char16_t* s, std::size_t n)
{
    if (s)
        MapUnits(s, n, AsciiEnum::ToLower, FoldCaseChar);
}

std::u16string FoldCase(std::u16string_view text)
{
    std::u16string folded(text);
    FoldCaseInPlace(folded.data(), folded.size());
    return folded;
}

int CompareStringOrdinal(const char16_t* a, int n, const char16_t* b, int m, bool ignoreCase)
{
    // A null pointer is accepted only with length 0; a null with -1 fails here, before Utf16Length
    // could read it.
    if ((!a && n != 0) || (!b && m != 0) || n < -1 || m < -1) {
        SetLastError(err::InvalidParameter);
        return 0;
    }
    // Unlike LengthOf, -1 leaves the terminator out of the length here.
    std::size_t na = n == -1 ? Utf16Length(a) : static_cast<std::size_t>(n);
    std::size_t nb = m == -1 ? Utf16Length(b) : static_cast<std::size_t>(m);
    int order;
    if (ignoreCase) {
        // Folding keeps every unit in its place and takes an ASCII capital to its
        // small letter: a start of ASCII units is compared as it stands, and only
        // the rest from the first unit beyond ASCII is folded.
        const auto small = [](char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c; };
        const std::size_t common = std::min(na, nb);
        std::size_t i = 0;
        for (; i < common && a[i] < 0x80 && b[i] < 0x80; ++i) {
            // The order is that of the small letters: '_' (0x5F) sorts before 'A', which counts as
            // 0x61, although 'A' itself is 0x41.
            if (small(a[i]) != small(b[i]))
                return small(a[i]) < small(b[i]) ? CSTR_LESS_THAN : CSTR_GREATER_THAN;
        }
        // No difference within the shorter text, so it is a start of the longer one and sorts
        // first: "ab" comes before "ABC".
        if (i == common) {
            order = na < nb ? -1 : na > nb ? 1 : 0;
        } else {
            // Both rests are folded even if only one has a unit beyond ASCII there, since such a
            // unit can fold into ASCII: the Kelvin sign U+212A equals 'k'. Cutting at i cannot
            // split a surrogate pair, as the units before it are all ASCII.
            std::u16string fa = FoldCase(std::u16string_view(a + i, na - i));
            std::u16string fb = FoldCase(std::u16string_view(b + i, nb - i));
            order = Utf16Compare(fa.data(), fa.size(), fb.data(), fb.size());
        }
    } else {
        order = Utf16Compare(a, na, b, nb);
    }
    return order < 0 ? CSTR_LESS_THAN : order > 0 ? CSTR_GREATER_THAN : CSTR_EQUAL;
}

} // namespace platform
