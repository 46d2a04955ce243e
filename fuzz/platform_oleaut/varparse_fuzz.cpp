// Text from outside read as numbers, booleans and dates: every conversion must
// answer with a value or a conversion error, and what it reads must write and
// read back to the same value.
#include "platform/oleaut.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

namespace {

void Require(bool condition)
{
    if (!condition)
        std::abort();
}

bool IsConversionResult(HRESULT hr)
{
    return hr == S_OK || hr == DISP_E_TYPEMISMATCH || hr == DISP_E_OVERFLOW;
}

// Writes `value` as text and reads it back as the same type.
void RoundTrip(const VARIANT& value, LCID lcid)
{
    VARIANT text;
    VariantInit(&text);
    Require(VariantChangeTypeEx(&text, &value, lcid, 0, VT_BSTR) == S_OK);
    VARIANT back;
    VariantInit(&back);
    const HRESULT hr = VariantChangeTypeEx(&back, &text, lcid, 0, value.vt);
    Require(hr == S_OK);
    switch (value.vt) {
    case VT_DATE:
        Require(std::fabs(back.date - value.date) < 1.0 / 86400);
        break;
    case VT_R8:
        Require(back.dblVal == value.dblVal ||
                std::fabs(back.dblVal - value.dblVal) <= std::fabs(value.dblVal) * 1e-14);
        break;
    case VT_DECIMAL:
        Require(VarDecCmp(&back.decVal, &value.decVal) == VARCMP_EQ);
        break;
    case VT_CY:
    case VT_I8:
        Require(back.llVal == value.llVal);
        break;
    default:
        break;
    }
    VariantClear(&text);
    VariantClear(&back);
}

void Exercise(BSTR text, LCID lcid)
{
    VARIANT source;
    VariantInit(&source);
    source.vt = VT_BSTR;
    source.bstrVal = text;
    for (VARTYPE vt : {VT_I4, VT_I8, VT_UI8, VT_R4, VT_R8, VT_CY, VT_DECIMAL, VT_DATE, VT_BOOL}) {
        VARIANT out;
        VariantInit(&out);
        const HRESULT hr = VariantChangeTypeEx(&out, &source, lcid, VARIANT_LOCALBOOL, vt);
        Require(IsConversionResult(hr));
        if (hr == S_OK) {
            Require(out.vt == vt);
            if (vt != VT_R8 || std::isfinite(out.dblVal))
                RoundTrip(out, lcid);
        }
        VariantClear(&out);
    }
    VARIANT number;
    VariantInit(&number);
    number.vt = VT_I4;
    number.lVal = 1;
    const HRESULT hr = VarCmp(&source, &number, lcid, 0);
    Require(hr == VARCMP_LT || hr == VARCMP_EQ || hr == VARCMP_GT || hr == DISP_E_TYPEMISMATCH ||
            hr == DISP_E_OVERFLOW);
    GUID guid;
    CLSIDFromString(text, &guid);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0 || size > 4096)
        return 0;
    // The two built-in locales, and ones whose dates read in other ways: day first
    // (2057), "." between hours (1030), literal picture text (1026), designators
    // of two words (1052) or before the time (1028).
    static constexpr LCID locales[] = {1031, 1033, 2057, 1030, 1026, 1052, 1028};
    const LCID lcid = locales[data[0] % (sizeof locales / sizeof locales[0])];
    ++data;
    --size;
    // The bytes as UTF-16 and, denser for the parsers, each byte as one character.
    BSTR wide = SysAllocStringByteLen(reinterpret_cast<const char*>(data), static_cast<UINT>(size & ~1u));
    BSTR narrow = SysAllocStringLen(nullptr, static_cast<UINT>(size));
    for (std::size_t i = 0; i < size; ++i)
        narrow[i] = data[i];
    Exercise(wide, lcid);
    Exercise(narrow, lcid);
    SysFreeString(wide);
    SysFreeString(narrow);
    return 0;
}
