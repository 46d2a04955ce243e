// Small builders and printers of VARIANT values for the tests.
#pragma once

#include "platform/oleaut.h"

#include <cstdio>
#include <ostream>
#include <string>

namespace oleaut_test {

// The value is zeroed before the type is set, so a pointer type starts as null: Make(VT_BSTR) is a
// null BSTR and is harmless to clear.
inline VARIANT Make(VARTYPE vt)
{
    VARIANT v;
    VariantInit(&v);
    v.llVal = 0;
    v.vt = vt;
    return v;
}
inline VARIANT Empty()
{
    return Make(VT_EMPTY);
}
inline VARIANT Null()
{
    return Make(VT_NULL);
}
inline VARIANT I4(LONG value)
{
    VARIANT v = Make(VT_I4);
    v.lVal = value;
    return v;
}
inline VARIANT UI4(ULONG value)
{
    VARIANT v = Make(VT_UI4);
    v.ulVal = value;
    return v;
}
inline VARIANT I2(SHORT value)
{
    VARIANT v = Make(VT_I2);
    v.iVal = value;
    return v;
}
inline VARIANT UI1(BYTE value)
{
    VARIANT v = Make(VT_UI1);
    v.bVal = value;
    return v;
}
inline VARIANT I8(LONGLONG value)
{
    VARIANT v = Make(VT_I8);
    v.llVal = value;
    return v;
}
inline VARIANT UI8(ULONGLONG value)
{
    VARIANT v = Make(VT_UI8);
    v.ullVal = value;
    return v;
}
inline VARIANT R4(float value)
{
    VARIANT v = Make(VT_R4);
    v.fltVal = value;
    return v;
}
inline VARIANT R8(double value)
{
    VARIANT v = Make(VT_R8);
    v.dblVal = value;
    return v;
}
inline VARIANT Date(double value)
{
    VARIANT v = Make(VT_DATE);
    v.date = value;
    return v;
}
inline VARIANT Bool(bool value)
{
    VARIANT v = Make(VT_BOOL);
    // VARIANT_TRUE is -1, not 1, so true prints as "11:-1" in Describe.
    v.boolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
    return v;
}
// Currency counts ten-thousandths, so 15000 means 1.5.
inline VARIANT Cy(LONGLONG scaled)
{
    VARIANT v = Make(VT_CY);
    v.cyVal.int64 = scaled;
    return v;
}
// mantissa (up to 96 bits as hi:lo) / 10^scale
inline VARIANT Dec(ULONGLONG lo, BYTE scale, bool negative = false, ULONG hi = 0)
{
    VARIANT v;
    v.decVal.wReserved = 0;
    v.decVal.scale = scale;
    v.decVal.sign = negative ? DECIMAL_NEG : 0;
    v.decVal.Hi32 = hi;
    v.decVal.Lo64 = lo;
    // The type must be written last: it shares its word with wReserved, and zeroing that
    // afterwards would turn the value into VT_EMPTY.
    v.vt = VT_DECIMAL;
    return v;
}
// A VARIANT owning a new BSTR; the caller clears it.
inline VARIANT Str(const char16_t* text)
{
    VARIANT v = Make(VT_BSTR);
    v.bstrVal = SysAllocString(text);
    return v;
}

inline std::string Narrow(const char16_t* text, std::size_t length)
{
    std::string out;
    for (std::size_t i = 0; i < length; ++i)
        out += text[i] < 0x80 ? static_cast<char>(text[i]) : '?';
    return out;
}

// A null BSTR has length 0, so the loop never reads it and the result is empty.
inline std::string Narrow(BSTR text)
{
    return Narrow(text, SysStringLen(text));
}

// A readable form of a value: its type and what it holds.
inline std::string Describe(const VARIANT& v)
{
    // The prefix is the numeric type code: an I4 of 42 reads "3:42" and the text abc reads
    // 8:"abc".
    std::string type = std::to_string(v.vt) + ":";
    switch (v.vt) {
    case VT_EMPTY:
        return "Empty";
    case VT_NULL:
        return "Null";
    case VT_I1:
        return type + std::to_string(static_cast<signed char>(v.cVal));
    case VT_UI1:
        return type + std::to_string(v.bVal);
    // boolVal shares its storage with iVal, so one branch serves both types.
    case VT_I2:
    case VT_BOOL:
        return type + std::to_string(v.iVal);
    case VT_UI2:
        return type + std::to_string(v.uiVal);
    case VT_I4:
    case VT_INT:
    case VT_ERROR:
        return type + std::to_string(v.lVal);
    case VT_UI4:
    case VT_UINT:
        return type + std::to_string(v.ulVal);
    case VT_I8:
    // Currency is printed as its raw scaled integer: Cy(15000) gives "6:15000".
    case VT_CY:
        return type + std::to_string(v.llVal);
    case VT_UI8:
        return type + std::to_string(v.ullVal);
    case VT_R4: {
        char text[40];
        // Nine significant digits tell any two floats apart, and the seventeen used below do the
        // same for doubles.
        std::snprintf(text, sizeof text, "%.9g", v.fltVal);
        return type + text;
    }
    case VT_R8:
    case VT_DATE: {
        char text[40];
        std::snprintf(text, sizeof text, "%.17g", v.dblVal);
        return type + text;
    }
    case VT_BSTR:
        return type + "\"" + Narrow(v.bstrVal) + "\"";
    case VT_DECIMAL:
        // The upper 32 and lower 64 bits of the mantissa are printed separately: Dec(15, 1) gives
        // "14:0:15e-1".
        return type + std::to_string(v.decVal.Hi32) + ":" + std::to_string(v.decVal.Lo64) + "e-" +
               std::to_string(v.decVal.scale) + (v.decVal.sign ? " neg" : "");
    // Objects, arrays and by-reference values show only their type code, so a test has to check
    // their contents directly.
    default:
        return type + "?";
    }
}

} // namespace oleaut_test
