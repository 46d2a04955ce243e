// An enumeration kept in one byte, for the members of the definition objects a set
// holds by the thousand (field definitions, tags): each of their bytes is walked when
// the set is made and cleared, and their enumerations' members all fit in a byte. It
// reads and takes the enumeration as the member it stands for did.
#pragma once

#include <cstdint>
#include <type_traits>

namespace KelmarDef {
namespace Private {

template <class E>
class ByteEnumT
{
    static_assert(std::is_enum_v<E>);

public:
    // Explicit, so that a conditional of this and an E has one type to go to.
    explicit constexpr ByteEnumT(E value) noexcept : m_nValue(static_cast<std::uint8_t>(value)) {}
    ByteEnumT& operator=(E value) noexcept
    {
        m_nValue = static_cast<std::uint8_t>(value);
        return *this;
    }
    constexpr operator E() const noexcept { return static_cast<E>(m_nValue); }

private:
    std::uint8_t m_nValue;
};

} // namespace Private
} // namespace KelmarDef
