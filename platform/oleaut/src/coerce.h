// Internal interfaces of the VARIANT conversions: the number that values pass
// through on their way between types, the locale rules, and the text forms.
#pragma once

#include "platform/variant.h"

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace platform::oleaut {

using u128 = unsigned __int128;

// An exact decimal: (negative ? -1 : 1) * magnitude / 10^scale, with
// 0 <= scale <= 38 and magnitude below 10^38.
struct Exact
{
    u128 magnitude = 0;
    int scale = 0;
    bool negative = false;
};

// A number between two types: exact (integers, currency, decimals, digits read
// from text) or binary floating point (R4, R8, dates).
struct Number
{
    bool real = false;
    double value = 0; // when real
    Exact exact;      // otherwise
    // Read from "&H"/"&O" text: the bits of an unsigned value, which a signed
    // target of the same width takes as its two's complement (&HFFFF -> -1 as I2).
    bool bits = false;
};

// --- numbers (number.cpp) ---
// The number a by-value VARIANT of a numeric type, VT_BOOL, VT_DATE or VT_EMPTY
// holds; DISP_E_TYPEMISMATCH for other types.
HRESULT NumberFromValue(const VARIANT& value, Number& out);
// Stores `number` as a value of type vt (integers, VT_R4, VT_R8, VT_CY, VT_DATE,
// VT_DECIMAL, VT_BOOL) into `out`; DISP_E_OVERFLOW when it does not fit.
HRESULT NumberToValue(const Number& number, VARTYPE vt, VARIANT& out);
// Rounds (half to even) or extends to the given scale; false when the magnitude
// would reach 10^38.
bool Rescale(const Exact& in, int scale, Exact& out);
double ExactToDouble(const Exact& value);
u128 Pow10(int n);
// The decimal digits of a magnitude, most significant first ("0" for 0).
std::string DecimalDigits(u128 magnitude);
// The number with 15 significant digits, as decimals take doubles.
bool ExactFromDouble(double value, Exact& out);
bool IsNumericType(VARTYPE vt);

// --- the locale rules (varlocale.cpp) ---
enum class DateOrder
{
    MDY,
    DMY,
    YMD
};

// What the conversions need of a locale, read once from platform/locale.
struct VarLocale
{
    LCID lcid; // concrete: never 0 or one of the user-default aliases
    std::u16string decimal;
    std::u16string thousands;
    std::u16string currency;
    DateOrder order;
    std::u16string dateSeparator;
    // The time separator and picture use ':' where the locale's own separator
    // would read as a date separator ("." in Danish).
    std::u16string timeSeparator;
    std::u16string shortDate;  // date picture of platform/datefmt.h
    std::u16string timeFormat; // time picture of platform/datefmt.h
    std::u16string am;
    std::u16string pm;
    const char16_t* trueWord;
    const char16_t* falseWord;
    std::array<std::u16string, 14> dayNames; // 7 full names from Monday, then 7 abbreviations
    // Literal text of the two pictures that the date reader skips ("г.", a
    // right-to-left mark before "/"), longest first; blanks and the punctuation the
    // reader takes anyway are left out.
    std::vector<std::u16string> pictureLiterals;
};

// The rules for an LCID; 0, LOCALE_USER_DEFAULT and LOCALE_SYSTEM_DEFAULT give the
// user's locale (platform/locale.h), LCIDs without locale data English (1033).
const VarLocale& GetVarLocale(LCID lcid);
const VarLocale& EnglishVarLocale();
// The month (1 to 12) that a word names in the locale or, failing that, in
// English; 0 when it names none.
int MonthOf(std::u16string_view word, const VarLocale& locale);
// Whether two texts are equal ignoring case (ordinal after simple case folding).
bool EqualIgnoringCase(std::u16string_view a, std::u16string_view b);

// --- text (numtext.cpp, datetext.cpp) ---
// Reads a number; DISP_E_TYPEMISMATCH when the text is none. `real` asks for a
// binary floating-point result (exact digits otherwise, when they fit).
HRESULT NumberFromText(const char16_t* text, std::size_t length, const VarLocale& locale, bool real,
                       Number& out);
// Writes a number: exact values with all their digits (trailing fraction zeros
// dropped), reals with `digits` significant digits.
std::u16string NumberToText(const Number& number, const VarLocale& locale, int digits);
HRESULT DateFromText(const char16_t* text, std::size_t length, const VarLocale& locale, DATE& out);
HRESULT DateToText(DATE value, const VarLocale& locale, ULONG flags, std::u16string& out);
HRESULT BoolFromText(const char16_t* text, std::size_t length, const VarLocale& locale, bool localWords,
                     VARIANT_BOOL& out);

// --- VARIANT level (variant.cpp, coerce.cpp, safearray.cpp) ---
// Bytes of a value of type vt held by value (as an array element or behind
// VT_BYREF); 0 for a type no VARIANT value has.
ULONG ValueSize(VARTYPE vt);
// A by-value view of `src` (following VT_BYREF) that borrows what it holds.
HRESULT BorrowValue(const VARIANT& src, VARIANT& view);
// Converts the by-value `src` into the empty `dest`; dest owns what it gets.
HRESULT Coerce(VARIANT& dest, const VARIANT& src, LCID lcid, USHORT flags, VARTYPE vt);
// Reads text as a value of type vt (numbers, VT_BOOL, VT_DATE) into `out`. flags:
// VARIANT_LOCALBOOL / VAR_LOCALBOOL (the same bit) accepts the locale's words.
HRESULT ValueFromText(const char16_t* text, std::size_t length, LCID lcid, ULONG flags, VARTYPE vt,
                      VARIANT& out);
// A new BSTR of the text; E_OUTOFMEMORY when that fails.
HRESULT MakeBstr(const std::u16string& text, BSTR& out);

} // namespace platform::oleaut
