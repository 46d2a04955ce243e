/*
 * Builds VARIANT cells from native values and reads text and bytes back out of them. The factories
 * start from an empty Value and set its type tag and payload directly, so what they allocate is
 * freed by that Value's destructor. BytesIn finds where a byte array lies and how long it is, and
 * BytesOf makes a copy from that.
 */
#include "value.h"

#include "platform/safearray.h"

#include <cstring>

namespace platform::dataaccess {

Value::Value(const VARIANT& v)
{
    // VariantCopy clears its destination first, so m_v has to be a valid VARIANT before the call.
    VariantInit(&m_v);
    VariantCopy(&m_v, &v);
}

Value Value::Null()
{
    Value v;
    v.m_v.vt = VT_NULL;
    return v;
}

Value Value::I4(std::int32_t value)
{
    Value v;
    v.m_v.vt = VT_I4;
    v.m_v.lVal = value;
    return v;
}

Value Value::I8(std::int64_t value)
{
    Value v;
    v.m_v.vt = VT_I8;
    v.m_v.llVal = value;
    return v;
}

Value Value::R8(double value)
{
    Value v;
    v.m_v.vt = VT_R8;
    v.m_v.dblVal = value;
    return v;
}

Value Value::Bool(bool value)
{
    Value v;
    v.m_v.vt = VT_BOOL;
    v.m_v.boolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
    return v;
}

Value Value::Date(DATE value)
{
    Value v;
    v.m_v.vt = VT_DATE;
    v.m_v.date = value;
    return v;
}

Value Value::Text(std::u16string_view text)
{
    Value v;
    v.m_v.bstrVal = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    v.m_v.vt = VT_BSTR;
    return v;
}

Value Value::Bytes(const void* data, std::size_t size)
{
    Value v;
    SAFEARRAY* array = SafeArrayCreateVector(VT_UI1, 0, static_cast<ULONG>(size));
    if (!array)
        return Null();
    // Size 0 skips the copy but still yields an array, so empty bytes stay distinct from NULL.
    if (size) {
        void* target = nullptr;
        SafeArrayAccessData(array, &target);
        std::memcpy(target, data, size);
        SafeArrayUnaccessData(array);
    }
    v.m_v.parray = array;
    v.m_v.vt = VT_ARRAY | VT_UI1;
    return v;
}

HRESULT Value::CopyTo(VARIANT* out) const
{
    if (!out)
        return E_POINTER;
    // VariantInit frees nothing: `out` must not hold anything the caller still has to release.
    VariantInit(out);
    return VariantCopy(out, &m_v);
}

std::size_t BytesIn(const VARIANT& v, const void*& data)
{
    data = nullptr;
    if (v.vt != (VT_ARRAY | VT_UI1) || !v.parray)
        return 0;
    // These starting bounds describe an empty range, which is what remains if the bounds cannot be
    // read.
    LONG low = 0, high = -1;
    SafeArrayGetLBound(v.parray, 1, &low);
    SafeArrayGetUBound(v.parray, 1, &high);
    if (high < low)
        return 0;
    void* at = nullptr;
    if (SUCCEEDED(SafeArrayAccessData(v.parray, &at))) {
        SafeArrayUnaccessData(v.parray);
        data = at;
    }
    // Both bounds are inclusive: 0 and 4 give 5 bytes.
    return static_cast<std::size_t>(high - low + 1);
}

std::vector<unsigned char> BytesOf(const VARIANT& v)
{
    const void* data = nullptr;
    const std::size_t size = BytesIn(v, data);
    if (!data)
        return std::vector<unsigned char>(size);
    const auto* bytes = static_cast<const unsigned char*>(data);
    return std::vector<unsigned char>(bytes, bytes + size);
}

std::u16string TextOf(const VARIANT& v)
{
    if (v.vt != VT_BSTR || !v.bstrVal)
        return {};
    return std::u16string(v.bstrVal, SysStringLen(v.bstrVal));
}

} // namespace platform::dataaccess
