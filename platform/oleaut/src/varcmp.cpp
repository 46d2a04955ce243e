// Comparing and joining values: VarCmp and its text and decimal helpers.
#include "coerce.h"

#include "platform/collate.h"

#include <cstring>

using namespace platform::oleaut;

namespace {

// Orders two VARIANTs as text or as numbers, and joins BSTRs. VarCmp borrows both values, settles
// nulls, sends text pairs to VarBstrCmp and reads everything else into Numbers, which are compared
// exactly unless one is a real. The helpers return a negative, zero or positive int, which Order
// turns into a VARCMP_ code. Those codes are success HRESULTs and VARCMP_LT equals S_OK, so
// callers must compare the code itself.
HRESULT Order(int sign)
{
    return sign < 0 ? VARCMP_LT : sign > 0 ? VARCMP_GT : VARCMP_EQ;
}

int CompareExact(const Exact& a, const Exact& b)
{
    // A zero with its negative flag set counts as non-negative, so -0 equals 0.
    const bool aNegative = a.negative && a.magnitude;
    const bool bNegative = b.negative && b.magnitude;
    if (aNegative != bNegative)
        return aNegative ? -1 : 1;
    Exact x;
    Exact y;
    // The larger scale is the common one: 1.5 (15, scale 1) against 1.50 (150, scale 2) becomes
    // 150 against 150. If either side cannot be rescaled, both are compared as doubles.
    const int scale = a.scale > b.scale ? a.scale : b.scale;
    if (!Rescale(a, scale, x) || !Rescale(b, scale, y)) {
        const double da = ExactToDouble(a);
        const double db = ExactToDouble(b);
        return da < db ? -1 : da > db ? 1 : 0;
    }
    const int magnitude = x.magnitude < y.magnitude ? -1 : x.magnitude > y.magnitude ? 1 : 0;
    // Signs agree by now, so for negatives the order flips: -2 against -1 gives 1 for the
    // magnitudes and -1 as the result.
    return aNegative ? -magnitude : magnitude;
}

int CompareNumbers(const Number& a, const Number& b)
{
    if (!a.real && !b.real)
        return CompareExact(a.exact, b.exact);
    const double da = a.real ? a.value : ExactToDouble(a.exact);
    const double db = b.real ? b.value : ExactToDouble(b.exact);
    return da < db ? -1 : da > db ? 1 : 0;
}

// A number from either side: text is read as a double under the locale.
HRESULT Numeric(const VARIANT& value, LCID lcid, Number& out)
{
    if (value.vt == VT_BSTR)
        return NumberFromText(value.bstrVal ? value.bstrVal : u"", SysStringLen(value.bstrVal),
                              GetVarLocale(lcid), true, out);
    return NumberFromValue(value, out);
}

} // namespace

// Texts compare linguistically under the locale, the NORM_ flags (platform/collate.h)
// passed on to the collation; a null BSTR is the empty text.
HRESULT VarBstrCmp(BSTR left, BSTR right, LCID lcid, ULONG flags)
{
    const int order =
        platform::CompareStringW(lcid, flags, left ? left : u"", static_cast<int>(SysStringLen(left)),
                                 right ? right : u"", static_cast<int>(SysStringLen(right)));
    // CompareStringW returns 0 for failure; its three orderings are all nonzero.
    if (order == 0)
        return E_INVALIDARG;
    return order == platform::CSTR_LESS_THAN ? VARCMP_LT
           : order == platform::CSTR_EQUAL   ? VARCMP_EQ
                                             : VARCMP_GT;
}

HRESULT VarBstrCat(BSTR left, BSTR right, BSTR* result)
{
    if (!result)
        return E_INVALIDARG;
    // Lengths are in bytes, so a BSTR with an odd byte count is joined whole. A null BSTR has
    // length 0, and two nulls give an empty, non-null result.
    const UINT a = SysStringByteLen(left);
    const UINT b = SysStringByteLen(right);
    // Added in 64 bits, because a 32-bit sum could wrap: 0xFFFFFFF0 + 0x20 would become 0x10 and
    // pass the test.
    if (std::uint64_t{a} + b > 0x7FFFFFF0)
        return E_OUTOFMEMORY;
    BSTR joined = SysAllocStringByteLen(nullptr, a + b);
    if (!joined)
        return E_OUTOFMEMORY;
    if (a)
        std::memcpy(joined, left, a);
    if (b)
        std::memcpy(reinterpret_cast<char*>(joined) + a, right, b);
    *result = joined;
    return S_OK;
}

HRESULT VarDecCmp(const DECIMAL* left, const DECIMAL* right)
{
    if (!left || !right)
        return E_INVALIDARG;
    VARIANT a;
    VARIANT b;
    a.decVal = *left;
    // Set after decVal, whose assignment overwrites vt.
    a.vt = VT_DECIMAL;
    b.decVal = *right;
    b.vt = VT_DECIMAL;
    Number x;
    Number y;
    HRESULT hr = NumberFromValue(a, x);
    if (SUCCEEDED(hr))
        hr = NumberFromValue(b, y);
    if (FAILED(hr))
        return hr;
    return Order(CompareExact(x.exact, y.exact));
}

HRESULT VarCmp(VARIANT* left, VARIANT* right, LCID lcid, ULONG flags)
{
    if (!left || !right)
        return E_INVALIDARG;
    VARIANT a;
    VARIANT b;
    // The views follow VT_BYREF but own nothing, so they must not be passed to VariantClear.
    HRESULT hr = BorrowValue(*left, a);
    if (SUCCEEDED(hr))
        hr = BorrowValue(*right, b);
    if (FAILED(hr))
        return hr;
    // Comes before the type checks, so a null against an array is VARCMP_NULL, not a mismatch.
    if (a.vt == VT_NULL || b.vt == VT_NULL)
        return VARCMP_NULL;
    auto isText = [](const VARIANT& v) { return v.vt == VT_BSTR || v.vt == VT_EMPTY; };
    // VT_EMPTY acts as empty text only opposite a BSTR; two empties go on to the numeric path.
    if (isText(a) && isText(b) && (a.vt == VT_BSTR || b.vt == VT_BSTR))
        return VarBstrCmp(a.vt == VT_BSTR ? a.bstrVal : nullptr, b.vt == VT_BSTR ? b.bstrVal : nullptr, lcid,
                          flags);
    auto comparable = [](const VARIANT& v) {
        return v.vt == VT_BSTR || v.vt == VT_EMPTY || v.vt == VT_BOOL || v.vt == VT_DATE ||
               IsNumericType(v.vt);
    };
    if (!comparable(a) || !comparable(b))
        return DISP_E_TYPEMISMATCH;
    Number x;
    Number y;
    // A BSTR reaches this point only opposite a non-text value: "10" against the integer 9 is
    // greater as a number. Text that cannot be read as a number returns its error.
    hr = Numeric(a, lcid, x);
    if (SUCCEEDED(hr))
        hr = Numeric(b, lcid, y);
    if (FAILED(hr))
        return hr;
    return Order(CompareNumbers(x, y));
}
