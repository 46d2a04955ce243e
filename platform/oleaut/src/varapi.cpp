// The Var...From... functions: each is one VariantChangeType case with typed
// arguments.
#include "coerce.h"

#include <cstring>
#include <string>
#include <type_traits>

using namespace platform::oleaut;

namespace {

// Turns typed arguments into VARIANTs and back so that single conversions can share the routines
// from coerce.h. Text input is read by ValueFromText into a scratch VARIANT, whose payload Extract
// copies out. Numeric input is wrapped in a VARIANT, read into a Number and written out as the
// target type or as text, and text results end in Text, which makes the BSTR. Each public function
// mostly supplies a VARTYPE that must agree with its C type, since the templates copy raw bytes
// and check no match. A null result pointer gives E_INVALIDARG throughout.
std::size_t Length(LPCOLESTR text)
{
    // char_traits::length may not be given a null pointer, hence the test.
    return text ? std::char_traits<char16_t>::length(text) : 0;
}

// Copies the first sizeof(T) bytes of the value union. This works for every by-value member
// because they all start at the same address as llVal, so T must have the size of the type that
// was stored.
template <class T>
void Extract(const VARIANT& value, T* out)
{
    std::memcpy(out, &value.llVal, sizeof(T));
}

// A DECIMAL fills the VARIANT from its start instead of sitting at llVal, so it needs its own
// overload, which is preferred over the template for a DECIMAL pointer.
void Extract(const VARIANT& value, DECIMAL* out)
{
    *out = value.decVal;
    // This field shares its storage with the VARIANT's vt, so without the reset the caller would
    // receive the type tag inside the DECIMAL.
    out->wReserved = 0;
}

// Reads text as type `vt` and stores it in `*out`, which stays untouched on failure.
template <class T>
HRESULT FromText(LPCOLESTR text, LCID lcid, ULONG flags, VARTYPE vt, T* out)
{
    if (!out)
        return E_INVALIDARG;
    // Null text is a type mismatch, whereas a non-null empty text goes on to ValueFromText with
    // length 0 and is judged there.
    if (!text)
        return DISP_E_TYPEMISMATCH;
    VARIANT value;
    VariantInit(&value);
    const HRESULT hr = ValueFromText(text, Length(text), lcid, flags, vt, value);
    if (SUCCEEDED(hr))
        Extract(value, out);
    return hr;
}

// Converts `in`, held as a VARIANT of type `from`, to type `to`.
template <class In, class Out>
HRESULT Convert(const In& in, VARTYPE from, VARTYPE to, Out* out)
{
    // Tested before any conversion, so a null `out` is reported even when the value would not
    // convert either.
    if (!out)
        return E_INVALIDARG;
    VARIANT source;
    VariantInit(&source);
    if constexpr (std::is_same_v<In, DECIMAL>)
        source.decVal = in;
    else
        std::memcpy(&source.llVal, &in, sizeof in);
    // Must follow the payload: assigning decVal overwrites the bytes of vt, so a tag set earlier
    // would be lost for a DECIMAL.
    source.vt = from;
    Number number;
    HRESULT hr = NumberFromValue(source, number);
    if (FAILED(hr))
        return hr;
    VARIANT result;
    VariantInit(&result);
    // The target type is applied only here. A value that NumberToValue refuses returns its error,
    // and `*out` keeps its old contents.
    hr = NumberToValue(number, to, result);
    if (SUCCEEDED(hr))
        Extract(result, out);
    return hr;
}

HRESULT Text(const std::u16string& text, BSTR* out)
{
    if (!out)
        return E_INVALIDARG;
    return MakeBstr(text, *out);
}

// Takes the first half of Convert's route, then formats the Number under the locale instead of
// storing it as another type.
template <class In>
HRESULT NumberText(const In& in, VARTYPE from, LCID lcid, BSTR* out)
{
    if (!out)
        return E_INVALIDARG;
    VARIANT source;
    VariantInit(&source);
    // In is deduced from the argument, so the branch is settled at compile time. Smaller types
    // copy only their own bytes: a BYTE fills one byte of the zeroed union, and `from` tells
    // NumberFromValue how to read it.
    if constexpr (std::is_same_v<In, DECIMAL>)
        source.decVal = in;
    else
        std::memcpy(&source.llVal, &in, sizeof in);
    source.vt = from;
    Number number;
    const HRESULT hr = NumberFromValue(source, number);
    if (FAILED(hr))
        return hr;
    // The last argument is 7 for VT_R4 and 15 for every other source type, integers and DECIMAL
    // included.
    return Text(NumberToText(number, GetVarLocale(lcid), from == VT_R4 ? 7 : 15), out);
}

} // namespace

HRESULT VarI1FromStr(LPCOLESTR text, LCID lcid, ULONG flags, CHAR* out)
{
    return FromText(text, lcid, flags, VT_I1, out);
}
HRESULT VarI2FromStr(LPCOLESTR text, LCID lcid, ULONG flags, SHORT* out)
{
    return FromText(text, lcid, flags, VT_I2, out);
}
HRESULT VarI4FromStr(LPCOLESTR text, LCID lcid, ULONG flags, LONG* out)
{
    return FromText(text, lcid, flags, VT_I4, out);
}
HRESULT VarI8FromStr(LPCOLESTR text, LCID lcid, ULONG flags, LONGLONG* out)
{
    return FromText(text, lcid, flags, VT_I8, out);
}
HRESULT VarUI1FromStr(LPCOLESTR text, LCID lcid, ULONG flags, BYTE* out)
{
    return FromText(text, lcid, flags, VT_UI1, out);
}
HRESULT VarUI2FromStr(LPCOLESTR text, LCID lcid, ULONG flags, USHORT* out)
{
    return FromText(text, lcid, flags, VT_UI2, out);
}
HRESULT VarUI4FromStr(LPCOLESTR text, LCID lcid, ULONG flags, ULONG* out)
{
    return FromText(text, lcid, flags, VT_UI4, out);
}
HRESULT VarUI8FromStr(LPCOLESTR text, LCID lcid, ULONG flags, ULONGLONG* out)
{
    return FromText(text, lcid, flags, VT_UI8, out);
}
HRESULT VarR4FromStr(LPCOLESTR text, LCID lcid, ULONG flags, FLOAT* out)
{
    return FromText(text, lcid, flags, VT_R4, out);
}
HRESULT VarR8FromStr(LPCOLESTR text, LCID lcid, ULONG flags, DOUBLE* out)
{
    return FromText(text, lcid, flags, VT_R8, out);
}
HRESULT VarCyFromStr(LPCOLESTR text, LCID lcid, ULONG flags, CY* out)
{
    return FromText(text, lcid, flags, VT_CY, out);
}
HRESULT VarDecFromStr(LPCOLESTR text, LCID lcid, ULONG flags, DECIMAL* out)
{
    return FromText(text, lcid, flags, VT_DECIMAL, out);
}
// VARIANT_BOOL is a 16-bit integer like SHORT, so only VT_BOOL separates this call from
// VarI2FromStr.
HRESULT VarBoolFromStr(LPCOLESTR text, LCID lcid, ULONG flags, VARIANT_BOOL* out)
{
    return FromText(text, lcid, flags, VT_BOOL, out);
}
// DATE is a double, so VT_DATE alone makes the text be read as a date rather than as a number.
HRESULT VarDateFromStr(LPCOLESTR text, LCID lcid, ULONG flags, DATE* out)
{
    return FromText(text, lcid, flags, VT_DATE, out);
}

// The flags parameter is unnamed in the numeric functions from here to VarBstrFromDec because they
// ignore it; only the date and boolean versions below use it.
HRESULT VarBstrFromI1(CHAR value, LCID lcid, ULONG, BSTR* out)
{
    return NumberText(value, VT_I1, lcid, out);
}
HRESULT VarBstrFromI2(SHORT value, LCID lcid, ULONG, BSTR* out)
{
    return NumberText(value, VT_I2, lcid, out);
}
HRESULT VarBstrFromI4(LONG value, LCID lcid, ULONG, BSTR* out)
{
    return NumberText(value, VT_I4, lcid, out);
}
HRESULT VarBstrFromI8(LONGLONG value, LCID lcid, ULONG, BSTR* out)
{
    return NumberText(value, VT_I8, lcid, out);
}
HRESULT VarBstrFromUI1(BYTE value, LCID lcid, ULONG, BSTR* out)
{
    return NumberText(value, VT_UI1, lcid, out);
}
HRESULT VarBstrFromUI2(USHORT value, LCID lcid, ULONG, BSTR* out)
{
    return NumberText(value, VT_UI2, lcid, out);
}
HRESULT VarBstrFromUI4(ULONG value, LCID lcid, ULONG, BSTR* out)
{
    return NumberText(value, VT_UI4, lcid, out);
}
HRESULT VarBstrFromUI8(ULONGLONG value, LCID lcid, ULONG, BSTR* out)
{
    return NumberText(value, VT_UI8, lcid, out);
}
HRESULT VarBstrFromR4(FLOAT value, LCID lcid, ULONG, BSTR* out)
{
    return NumberText(value, VT_R4, lcid, out);
}
HRESULT VarBstrFromR8(DOUBLE value, LCID lcid, ULONG, BSTR* out)
{
    return NumberText(value, VT_R8, lcid, out);
}
HRESULT VarBstrFromCy(CY value, LCID lcid, ULONG, BSTR* out)
{
    return NumberText(value, VT_CY, lcid, out);
}
HRESULT VarBstrFromDec(const DECIMAL* value, LCID lcid, ULONG, BSTR* out)
{
    // The pointer is dereferenced to call NumberText, so it has to be tested here; `out` is tested
    // there.
    if (!value)
        return E_INVALIDARG;
    return NumberText(*value, VT_DECIMAL, lcid, out);
}

// Dates bypass NumberText, which would format the underlying double as a plain number.
HRESULT VarBstrFromDate(DATE value, LCID lcid, ULONG flags, BSTR* out)
{
    if (!out)
        return E_INVALIDARG;
    std::u16string text;
    const HRESULT hr = DateToText(value, GetVarLocale(lcid), flags, text);
    if (FAILED(hr))
        return hr;
    return Text(text, out);
}

// Any nonzero value counts as true, not only VARIANT_TRUE. With VAR_LOCALBOOL and a German lcid, 1
// gives "Wahr"; without the flag the lcid is ignored and the result is "True".
HRESULT VarBstrFromBool(VARIANT_BOOL value, LCID lcid, ULONG flags, BSTR* out)
{
    const VarLocale& locale = (flags & VAR_LOCALBOOL) ? GetVarLocale(lcid) : EnglishVarLocale();
    return Text(value ? locale.trueWord : locale.falseWord, out);
}

HRESULT VarI4FromR8(DOUBLE value, LONG* out)
{
    return Convert(value, VT_R8, VT_I4, out);
}
HRESULT VarI4FromCy(CY value, LONG* out)
{
    return Convert(value, VT_CY, VT_I4, out);
}
HRESULT VarI4FromDec(const DECIMAL* value, LONG* out)
{
    // Convert takes its input by reference, so a null DECIMAL must be caught before the call. The
    // other functions taking a DECIMAL pointer do the same.
    return value ? Convert(*value, VT_DECIMAL, VT_I4, out) : E_INVALIDARG;
}
HRESULT VarI8FromR8(DOUBLE value, LONGLONG* out)
{
    return Convert(value, VT_R8, VT_I8, out);
}
HRESULT VarI8FromDec(const DECIMAL* value, LONGLONG* out)
{
    return value ? Convert(*value, VT_DECIMAL, VT_I8, out) : E_INVALIDARG;
}
HRESULT VarR8FromCy(CY value, DOUBLE* out)
{
    return Convert(value, VT_CY, VT_R8, out);
}
HRESULT VarR8FromDec(const DECIMAL* value, DOUBLE* out)
{
    return value ? Convert(*value, VT_DECIMAL, VT_R8, out) : E_INVALIDARG;
}
HRESULT VarCyFromR8(DOUBLE value, CY* out)
{
    return Convert(value, VT_R8, VT_CY, out);
}
HRESULT VarCyFromI4(LONG value, CY* out)
{
    return Convert(value, VT_I4, VT_CY, out);
}
HRESULT VarCyFromDec(const DECIMAL* value, CY* out)
{
    return value ? Convert(*value, VT_DECIMAL, VT_CY, out) : E_INVALIDARG;
}
HRESULT VarDecFromR8(DOUBLE value, DECIMAL* out)
{
    return Convert(value, VT_R8, VT_DECIMAL, out);
}
HRESULT VarDecFromI4(LONG value, DECIMAL* out)
{
    return Convert(value, VT_I4, VT_DECIMAL, out);
}
HRESULT VarDecFromI8(LONGLONG value, DECIMAL* out)
{
    return Convert(value, VT_I8, VT_DECIMAL, out);
}
HRESULT VarDecFromUI8(ULONGLONG value, DECIMAL* out)
{
    return Convert(value, VT_UI8, VT_DECIMAL, out);
}
HRESULT VarDecFromCy(CY value, DECIMAL* out)
{
    return Convert(value, VT_CY, VT_DECIMAL, out);
}
// Both types are doubles, but the value still passes through NumberToValue, so its handling of
// VT_DATE applies.
HRESULT VarDateFromR8(DOUBLE value, DATE* out)
{
    return Convert(value, VT_R8, VT_DATE, out);
}
