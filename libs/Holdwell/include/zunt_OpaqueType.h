// OpaqueType<T, Tag>: a distinct type for each tag around one T (for example a wide
// string that names an attribute use), so that values of different meaning do not mix.
#pragma once

#include <utility>

namespace zunt {

template <class T, class Tag>
class OpaqueType
{
public:
    OpaqueType() = default;
    explicit OpaqueType(const T& value) : m_value(value) {}
    explicit OpaqueType(T&& value) : m_value(std::move(value)) {}

    operator const T&() const { return m_value; }
    const T& Get() const { return m_value; }
    T& Get() { return m_value; }

    bool operator==(const OpaqueType& other) const { return m_value == other.m_value; }

private:
    T m_value;
};

} // namespace zunt
