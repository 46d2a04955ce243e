// ZEPT::EnumSet<E>: a set of values of an enumeration, passed by value. The values
// live in a vosk::HashTableT whose default traits hash an enumeration as its
// integral value, so any value of E (named or not) can be held.
#pragma once

#include <vosk_HashTables.h>

#include <type_traits>

namespace ZEPT {

template <class E>
class EnumSet
{
    static_assert(std::is_enum_v<E>, "EnumSet holds values of an enumeration");

public:
    using Table = vosk::HashTableT<E>;

    EnumSet() = default;
    EnumSet(const EnumSet& other) { CopyFrom(other); }
    EnumSet& operator=(const EnumSet& other)
    {
        EnumSet copy(other);
        m_Values.Swap(copy.m_Values);
        return *this;
    }
    EnumSet(EnumSet&& other) noexcept { m_Values.Swap(other.m_Values); }
    EnumSet& operator=(EnumSet&& other) noexcept
    {
        m_Values.Swap(other.m_Values);
        return *this;
    }

    // True when the value was not in the set before.
    bool Add(E value) { return m_Values.Add(value); }
    // True when the value was in the set.
    bool Remove(E value) { return m_Values.Remove(value); }
    bool Contains(E value) const { return m_Values.Contains(value); }
    int GetCount() const { return m_Values.GetCount(); }
    bool IsEmpty() const { return m_Values.IsEmpty(); }
    void Clear() { m_Values.RemoveAll(); }

    // Same values, whatever the order they were added in.
    friend bool operator==(const EnumSet& a, const EnumSet& b)
    {
        if (a.GetCount() != b.GetCount())
            return false;
        for (auto it = a.m_Values.GetFirst(); !it.AtEnd(); it.Next()) {
            if (!b.Contains(it.c_At()))
                return false;
        }
        return true;
    }

    const Table& GetTable() const { return m_Values; }

private:
    void CopyFrom(const EnumSet& other)
    {
        for (auto it = other.m_Values.GetFirst(); !it.AtEnd(); it.Next())
            m_Values.Add(it.c_At());
    }

    Table m_Values;
};

} // namespace ZEPT
