// A VARIANT that owns its value, for tests that pass values to automation-style
// interfaces and read them back. Needs platform_oleaut.
#pragma once

#include <platform/variant.h>

#include <string_view>

namespace KelmarTest {

struct OwnedVariant
{
    OwnedVariant() { VariantInit(&v); }
    explicit OwnedVariant(const VARIANT& from)
    {
        VariantInit(&v);
        VariantCopy(&v, &from);
    }
    OwnedVariant(const OwnedVariant& other) : OwnedVariant(other.v) {}
    OwnedVariant(OwnedVariant&& other) noexcept : v(other.v) { VariantInit(&other.v); }
    OwnedVariant& operator=(const OwnedVariant& other)
    {
        if (this != &other)
            VariantCopy(&v, &other.v);
        return *this;
    }
    ~OwnedVariant() { VariantClear(&v); }

    static OwnedVariant Text(std::u16string_view text)
    {
        OwnedVariant r;
        r.v.vt = VT_BSTR;
        r.v.bstrVal = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
        return r;
    }
    static OwnedVariant I4(LONG n)
    {
        OwnedVariant r;
        r.v.vt = VT_I4;
        r.v.lVal = n;
        return r;
    }
    static OwnedVariant Null()
    {
        OwnedVariant r;
        r.v.vt = VT_NULL;
        return r;
    }
    // An omitted optional argument.
    static OwnedVariant Omitted()
    {
        OwnedVariant r;
        r.v.vt = VT_ERROR;
        r.v.scode = DISP_E_PARAMNOTFOUND;
        return r;
    }
    // A reference to `p` (added).
    static OwnedVariant Unknown(IUnknown* p)
    {
        OwnedVariant r;
        r.v.vt = VT_UNKNOWN;
        r.v.punkVal = p;
        p->AddRef();
        return r;
    }

    VARIANT v;
};

} // namespace KelmarTest
