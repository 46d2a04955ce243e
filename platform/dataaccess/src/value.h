// An owned VARIANT with value semantics, the cell of every row this layer keeps.
#pragma once

#include "platform/variant.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform::dataaccess {

class Value
{
public:
    Value() : m_v() {} // all bytes zero: VT_EMPTY
    explicit Value(const VARIANT& v);
    Value(const Value& o) : Value(o.m_v) {}
    Value(Value&& o) noexcept : m_v(o.m_v) { o.m_v = VARIANT(); }
    Value& operator=(Value o) noexcept
    {
        std::swap(m_v, o.m_v);
        return *this;
    }
    // The types up to VT_DATE hold nothing to free, and are the commonest cells:
    // they are let go without a call.
    ~Value()
    {
        if (m_v.vt > VT_DATE)
            VariantClear(&m_v);
    }

    static Value Null();
    static Value I4(std::int32_t value);
    static Value I8(std::int64_t value);
    static Value R8(double value);
    static Value Bool(bool value);
    static Value Date(DATE value);
    static Value Text(std::u16string_view text);
    static Value Bytes(const void* data, std::size_t size);

    const VARIANT& Get() const { return m_v; }
    VARIANT* Put()
    {
        if (m_v.vt > VT_DATE)
            VariantClear(&m_v);
        else
            m_v = VARIANT();
        return &m_v;
    }
    VARTYPE Type() const { return m_v.vt; }
    // Hands over what the value holds, which the caller then owns; the value is
    // left VT_EMPTY.
    VARIANT Detach()
    {
        const VARIANT held = m_v;
        m_v = VARIANT();
        return held;
    }
    bool IsNull() const { return m_v.vt == VT_NULL || m_v.vt == VT_EMPTY; }
    // A copy into a VARIANT the caller owns.
    HRESULT CopyTo(VARIANT* out) const;

private:
    VARIANT m_v;
};

using Row = std::vector<Value>;

// The bytes of a VT_ARRAY|VT_UI1 value.
std::vector<unsigned char> BytesOf(const VARIANT& v);
// The count of those bytes, and in `data` where they lie, which stays so while the
// value holds its array unchanged; null where they cannot be read (BytesOf then
// reads as many zeros).
std::size_t BytesIn(const VARIANT& v, const void*& data);
// The text of a VT_BSTR value (empty for a null BSTR).
std::u16string TextOf(const VARIANT& v);

} // namespace platform::dataaccess
