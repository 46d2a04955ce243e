// VBScript's coercions between subtypes. Objects stand for their default value;
// Null raises "Invalid use of Null" (94) wherever a plain value is needed; a text
// that is not a number raises "Type mismatch" (13); a number outside the target's
// range raises "Overflow" (6). Texts are read and written in the engine's locale.
#pragma once

#include "locale_info.h"
#include "value.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace platform::script {

// Parses a number as the conversions do: blanks around it, a sign, the locale's
// digit grouping and decimal separator, an exponent (E or D), "&H" hex and "&O"
// octal (up to four hex digits give a 16-bit value, so "&HFFFF" is -1).
bool ParseNumber(std::u16string_view text, const Locale& locale, double* out);

// An object's default value; anything else unchanged.
Value Plain(const Value& v);

double ToDouble(const Value& v, const Locale& locale);
float ToSingle(const Value& v, const Locale& locale);
std::int32_t ToLong(const Value& v, const Locale& locale);     // rounds half to even
std::int16_t ToInteger(const Value& v, const Locale& locale);  // rounds half to even
std::uint8_t ToByte(const Value& v, const Locale& locale);     // rounds half to even
std::int64_t ToCurrency(const Value& v, const Locale& locale); // units of 1/10000
double ToDate(const Value& v, const Locale& locale);
bool ToBool(const Value& v, const Locale& locale);
// The Boolean texts: "True"/"False", "#TRUE#"/"#FALSE#" and the locale's words, in
// any case. False when the text is none of them.
bool BoolFromText(std::u16string_view text, const Locale& locale, bool* out);
// CStr: Empty gives "", Null raises 94.
String ToStr(const Value& v, const Locale& locale);
// As ToStr, but Null gives "" (the & operator and the text functions' arguments).
String ToStrOrEmpty(const Value& v, const Locale& locale);

// The text of a number as CStr writes it: 15 significant digits for a Double, 7 for
// a Single, exponent form "1E+20" / "1.5E-05" outside the plain range.
std::u16string DoubleToText(double d, int precision, const Locale& locale);
std::u16string CurrencyToText(std::int64_t scaled, const Locale& locale);

// The value with exactly `digits` decimals ("-1234.50": ASCII, a point, no grouping),
// rounded from its 15 significant decimal digits, so that 2.675 rounds as written
// and not as its binary neighbour: half to even (Round) or half away from zero
// (the Format functions).
std::string FixedDigits(double value, int digits, bool halfEven);

// Rounds half to even; raises 6 when the result does not fit.
std::int32_t RoundToLong(double d);
// Double to currency units, rounding half to even; raises 6 when out of range.
std::int64_t DoubleToCurrency(double d);
double CurrencyToDouble(std::int64_t cy);

// Converts to the subtype (a CInt/CLng/... target); Empty stays as the conversions give it.
Value ConvertTo(const Value& v, VarType type, const Locale& locale);

// TypeName() of a value.
std::u16string TypeNameOf(const Value& v);

} // namespace platform::script
