// VariantChangeType's rules: which type converts to which, and how.
#include "platform/dispatch.h"
#include "platform/safearray.h"

#include "coerce.h"

#include <cstring>
#include <string>

namespace platform::oleaut {

namespace {

// Decides which error a caller sees: a type refused here gives DISP_E_BADVARTYPE, while a type
// accepted here may still meet a source that cannot convert to it and give DISP_E_TYPEMISMATCH.
bool IsTargetType(VARTYPE vt)
{
    return vt == VT_EMPTY || vt == VT_NULL || vt == VT_BSTR || vt == VT_BOOL || vt == VT_DATE ||
           vt == VT_ERROR || vt == VT_DISPATCH || vt == VT_UNKNOWN || IsNumericType(vt);
}

// Significant digits of the text form of each floating-point type.
int TextDigits(VARTYPE vt)
{
    return vt == VT_R4 ? 7 : 15;
}

// Handles only what Coerce lets through: text, null, error, interface and array sources are dealt
// with before the call. `out` is written by the last step alone, and setting the vt word is left
// to the caller.
HRESULT ToText(const VARIANT& src, LCID lcid, USHORT flags, BSTR& out)
{
    const VarLocale& locale = GetVarLocale(lcid);
    std::u16string text;
    switch (src.vt) {
    case VT_EMPTY:
        break;
    case VT_BOOL:
        // VARIANT_LOCALBOOL wins when both word flags are set.
        if (flags & VARIANT_LOCALBOOL)
            text = src.boolVal ? locale.trueWord : locale.falseWord;
        else if (flags & VARIANT_ALPHABOOL)
            text = src.boolVal ? u"True" : u"False";
        else
            text = src.boolVal ? u"-1" : u"0"; // the number, as any other integer
        break;
    case VT_DATE: {
        const HRESULT hr = DateToText(src.date, locale, 0, text);
        if (FAILED(hr))
            return hr;
        break;
    }
    default: {
        Number number;
        const HRESULT hr = NumberFromValue(src, number);
        if (FAILED(hr))
            return hr;
        text = NumberToText(number, locale, TextDigits(src.vt));
        break;
    }
    }
    return MakeBstr(text, out);
}

} // namespace

// `flags` may hold VARIANT_ or VAR_ flags: the one bit tested here, LOCALBOOL, is 0x10 in both
// sets. Dates and booleans have parsers of their own; every other target goes through Number.
HRESULT ValueFromText(const char16_t* text, std::size_t length, LCID lcid, ULONG flags, VARTYPE vt,
                      VARIANT& out)
{
    const VarLocale& locale = GetVarLocale(lcid);
    if (vt == VT_DATE) {
        DATE date;
        const HRESULT hr = DateFromText(text, length, locale, date);
        if (FAILED(hr))
            return hr;
        out.date = date;
        out.vt = VT_DATE;
        return S_OK;
    }
    if (vt == VT_BOOL) {
        VARIANT_BOOL value;
        const HRESULT hr = BoolFromText(text, length, locale, (flags & VARIANT_LOCALBOOL) != 0, value);
        if (FAILED(hr))
            return hr;
        out.boolVal = value;
        out.vt = VT_BOOL;
        return S_OK;
    }
    Number number;
    const HRESULT hr = NumberFromText(text, length, locale, vt == VT_R4 || vt == VT_R8, number);
    if (FAILED(hr))
        return hr;
    return NumberToValue(number, vt, out);
}

namespace {

// The default value of an object: its DISPID_VALUE property.
HRESULT DefaultValue(IDispatch* object, LCID lcid, VARIANT& out)
{
    if (!object)
        return DISP_E_TYPEMISMATCH;
    DISPPARAMS none = {nullptr, nullptr, 0, 0};
    // Must precede Invoke, because the failure path clears `out` and VariantClear reads its type.
    // On success the caller owns the value and has to clear it.
    VariantInit(&out);
    const HRESULT hr =
        object->Invoke(DISPID_VALUE, IID_NULL, lcid, DISPATCH_PROPERTYGET, &none, &out, nullptr, nullptr);
    if (FAILED(hr)) {
        VariantClear(&out);
        return DISP_E_TYPEMISMATCH;
    }
    return S_OK;
}

// QueryInterface supplies the reference that `out` then owns. A null pointer converts to a null
// pointer of the new type.
HRESULT ToInterface(const VARIANT& src, VARTYPE vt, VARIANT& out)
{
    if (src.vt != VT_UNKNOWN && src.vt != VT_DISPATCH)
        return DISP_E_TYPEMISMATCH;
    out.punkVal = nullptr;
    if (src.punkVal) {
        const HRESULT hr = src.punkVal->QueryInterface(vt == VT_DISPATCH ? IID_IDispatch : IID_IUnknown,
                                                       reinterpret_cast<void**>(&out.punkVal));
        if (FAILED(hr))
            return hr;
    }
    out.vt = vt;
    return S_OK;
}

} // namespace

// `dest` must be a VARIANT other than `src`, already VT_EMPTY: the VT_EMPTY target returns without
// touching it, the other branches overwrite its value without releasing anything, and ToInterface
// nulls the pointer before reading the source's.
HRESULT Coerce(VARIANT& dest, const VARIANT& src, LCID lcid, USHORT flags, VARTYPE vt)
{
    // Comes before all refusals, so types that convert to little else, such as VT_ERROR or an
    // array, can still be copied to their own type.
    if (src.vt == vt)
        return VariantCopy(&dest, &src);
    if (vt & VT_ARRAY) {
        // Only text and byte arrays convert into each other.
        if (vt == (VT_ARRAY | VT_UI1) && src.vt == VT_BSTR) {
            const HRESULT hr = VectorFromBstr(src.bstrVal, &dest.parray);
            if (SUCCEEDED(hr))
                dest.vt = vt;
            return hr;
        }
        // VT_ARRAY | VT_I4 (0x2003) has no bits outside the mask and is a mismatch; adding
        // VT_BYREF (0x6003) leaves 0x4000 and is a bad type.
        return (vt & ~(VT_ARRAY | VT_TYPEMASK)) ? DISP_E_BADVARTYPE : DISP_E_TYPEMISMATCH;
    }
    if (!IsTargetType(vt))
        return DISP_E_BADVARTYPE;
    if (vt == VT_EMPTY)
        return S_OK;
    if (vt == VT_NULL) {
        if (src.vt != VT_EMPTY)
            return DISP_E_TYPEMISMATCH;
        dest.vt = VT_NULL;
        return S_OK;
    }
    // Tested before the default value is read, so an object asked for an interface is queried
    // itself.
    if (vt == VT_DISPATCH || vt == VT_UNKNOWN)
        return ToInterface(src, vt, dest);
    if (src.vt == VT_DISPATCH) {
        if (flags & VARIANT_NOVALUEPROP)
            return DISP_E_TYPEMISMATCH;
        VARIANT value;
        HRESULT hr = DefaultValue(src.pdispVal, lcid, value);
        if (FAILED(hr))
            return hr;
        // One level only: an object whose value is an object does not convert.
        if (value.vt & VT_BYREF || value.vt == VT_DISPATCH)
            hr = DISP_E_TYPEMISMATCH;
        else
            hr = Coerce(dest, value, lcid, flags | VARIANT_NOVALUEPROP, vt);
        // `dest` holds its own result by now, so the fetched value is released on success and
        // failure alike.
        VariantClear(&value);
        return hr;
    }
    if (src.vt & VT_ARRAY) {
        if (src.vt == (VT_ARRAY | VT_UI1) && vt == VT_BSTR) {
            const HRESULT hr = BstrFromVector(src.parray, &dest.bstrVal);
            if (SUCCEEDED(hr))
                dest.vt = VT_BSTR;
            return hr;
        }
        return DISP_E_TYPEMISMATCH;
    }
    switch (src.vt) {
    case VT_NULL:
    case VT_ERROR:
    case VT_UNKNOWN:
        return DISP_E_TYPEMISMATCH;
    case VT_BSTR:
        if (vt == VT_ERROR)
            return DISP_E_TYPEMISMATCH;
        // The length comes from the BSTR prefix, so embedded zeros do not end the text; a null
        // BSTR is read as empty text.
        return ValueFromText(src.bstrVal ? src.bstrVal : u"", SysStringLen(src.bstrVal), lcid, flags, vt,
                             dest);
    default:
        break;
    }
    if (vt == VT_ERROR)
        return DISP_E_TYPEMISMATCH;
    if (vt == VT_BSTR) {
        // The type is set only on success, so a failed conversion never leaves `dest` claiming a
        // string it does not own.
        const HRESULT hr = ToText(src, lcid, flags, dest.bstrVal);
        if (SUCCEEDED(hr))
            dest.vt = VT_BSTR;
        return hr;
    }
    // Number is the common middle form: each source type needs one way in and each target one way
    // out, not a routine per pair.
    Number number;
    const HRESULT hr = NumberFromValue(src, number);
    if (FAILED(hr))
        return hr;
    return NumberToValue(number, vt, dest);
}

} // namespace platform::oleaut
