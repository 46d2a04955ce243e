#include "platform/variant.h"

#include "platform/dispatch.h"
#include "platform/safearray.h"

#include "coerce.h"
#include "variantcells.h"

#include <cstring>

namespace {

// The base types a VARIANT may carry by value.
bool IsValueType(VARTYPE vt)
{
    return (vt <= VT_DECIMAL && vt != VT_VARIANT) || (vt >= VT_I1 && vt <= VT_UINT);
}

// Whether `vt` (with its flag bits) is a type a VARIANT may hold.
bool IsValidVariantType(VARTYPE vt)
{
    if (vt & ~(VT_ARRAY | VT_BYREF | VT_TYPEMASK))
        return false;
    const VARTYPE base = vt & VT_TYPEMASK;
    if (vt & (VT_ARRAY | VT_BYREF))
        return base == VT_VARIANT || (IsValueType(base) && base != VT_EMPTY && base != VT_NULL);
    return IsValueType(base);
}

// Copies what `src` holds by value into the empty `dest`, duplicating what it owns.
HRESULT CopyValue(VARIANT& dest, const VARIANT& src)
{
    if (!IsValidVariantType(src.vt))
        return DISP_E_BADVARTYPE;
    VARIANT copy;
    std::memcpy(&copy, &src, sizeof copy);
    if (!(src.vt & VT_BYREF)) {
        if (src.vt & VT_ARRAY) {
            const HRESULT hr = SafeArrayCopy(src.parray, &copy.parray);
            if (FAILED(hr))
                return hr;
        } else if (src.vt == VT_BSTR) {
            if (src.bstrVal &&
                !(copy.bstrVal = SysAllocStringByteLen(reinterpret_cast<const char*>(src.bstrVal),
                                                       SysStringByteLen(src.bstrVal))))
                return E_OUTOFMEMORY;
        } else if ((src.vt == VT_UNKNOWN || src.vt == VT_DISPATCH) && src.punkVal)
            src.punkVal->AddRef();
    }
    std::memcpy(&dest, &copy, sizeof dest);
    return S_OK;
}

// The value a VT_BYREF VARIANT points at, as a by-value VARIANT that borrows
// (does not own) what it holds.
HRESULT Dereference(const VARIANT& src, VARIANT& view)
{
    if (!(src.vt & VT_BYREF)) {
        std::memcpy(&view, &src, sizeof view);
        return S_OK;
    }
    if (!src.byref)
        return E_INVALIDARG;
    const VARTYPE vt = src.vt & ~VT_BYREF;
    if (vt == VT_VARIANT) {
        // A VARIANT referring to another by-reference VARIANT is not followed further.
        if (src.pvarVal->vt == (VT_BYREF | VT_VARIANT))
            return E_INVALIDARG;
        return Dereference(*src.pvarVal, view);
    }
    VariantInit(&view);
    if (vt == VT_DECIMAL)
        std::memcpy(&view.decVal, src.pdecVal, sizeof(DECIMAL));
    else if (vt & VT_ARRAY)
        view.parray = *src.pparray;
    else
        std::memcpy(&view.llVal, src.byref, platform::oleaut::ValueSize(vt));
    view.vt = vt;
    return S_OK;
}

// Arrays of VARIANTs copy and release their cells with the functions below.
[[maybe_unused]] const bool g_variantCellsInstalled =
    (platform::oleaut::SetVariantCells({&VariantCopy, &VariantClear}), true);

} // namespace

namespace platform::oleaut {

HRESULT BorrowValue(const VARIANT& src, VARIANT& view)
{
    if (!IsValidVariantType(src.vt))
        return DISP_E_BADVARTYPE;
    return Dereference(src, view);
}

} // namespace platform::oleaut

void VariantInit(VARIANT* var)
{
    // All bytes, not only vt: a VARIANT whose type is set later without its value (an array type
    // without its array, say) then reads as a null value instead of whatever the memory held.
    std::memset(var, 0, sizeof(VARIANT));
}

HRESULT VariantClear(VARIANT* var)
{
    if (!var)
        return E_INVALIDARG;
    if (!IsValidVariantType(var->vt))
        return DISP_E_BADVARTYPE;
    if (!(var->vt & VT_BYREF)) {
        if (var->vt & VT_ARRAY) {
            const HRESULT hr = SafeArrayDestroy(var->parray);
            if (FAILED(hr))
                return hr;
        } else if (var->vt == VT_BSTR)
            SysFreeString(var->bstrVal);
        else if ((var->vt == VT_UNKNOWN || var->vt == VT_DISPATCH) && var->punkVal)
            var->punkVal->Release();
    }
    VariantInit(var);
    return S_OK;
}

HRESULT VariantCopy(VARIANT* dest, const VARIANT* src)
{
    if (!dest || !src)
        return E_INVALIDARG;
    if (dest == src)
        return S_OK;
    VARIANT copy;
    HRESULT hr = CopyValue(copy, *src);
    if (FAILED(hr))
        return hr;
    hr = VariantClear(dest);
    if (FAILED(hr)) {
        VariantClear(&copy);
        return hr;
    }
    std::memcpy(dest, &copy, sizeof copy);
    return S_OK;
}

HRESULT VariantCopyInd(VARIANT* dest, const VARIANT* src)
{
    if (!dest || !src)
        return E_INVALIDARG;
    VARIANT view;
    HRESULT hr = platform::oleaut::BorrowValue(*src, view);
    if (FAILED(hr))
        return hr;
    VARIANT copy;
    hr = CopyValue(copy, view);
    if (FAILED(hr))
        return hr;
    hr = VariantClear(dest); // dest may be src: the copy is complete by now
    if (FAILED(hr)) {
        VariantClear(&copy);
        return hr;
    }
    std::memcpy(dest, &copy, sizeof copy);
    return S_OK;
}

HRESULT VariantChangeType(VARIANT* dest, const VARIANT* src, USHORT flags, VARTYPE vt)
{
    return VariantChangeTypeEx(dest, src, 0, flags, vt);
}

HRESULT VariantChangeTypeEx(VARIANT* dest, const VARIANT* src, LCID lcid, USHORT flags, VARTYPE vt)
{
    if (!dest || !src)
        return E_INVALIDARG;
    VARIANT view;
    HRESULT hr = platform::oleaut::BorrowValue(*src, view);
    if (FAILED(hr))
        return hr;
    VARIANT result;
    VariantInit(&result);
    hr = platform::oleaut::Coerce(result, view, lcid, flags, vt);
    if (FAILED(hr))
        return hr;
    hr = VariantClear(dest); // dest may be src: the result no longer needs it
    if (FAILED(hr)) {
        VariantClear(&result);
        return hr;
    }
    std::memcpy(dest, &result, sizeof result);
    return S_OK;
}
