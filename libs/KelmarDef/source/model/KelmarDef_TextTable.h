// TextTableT: a table from texts to pointers for look-ups that need no order. One
// vector of slots searched by linear probing, each slot holding the key's hash, the
// key and the value: a look-up reads one slot for a short key, and an insertion
// allocates nothing but a key longer than the string's inline buffer (and the slots
// when they grow). The first holder of a key keeps it.
//
// Invariants: a slot is free exactly when its value is null, and no free slot lies
// between a key's home slot (hash & mask) and the slot that holds it; removals shift
// the rest of the run back instead of leaving markers. At most half the slots are used.
//
// A value that dies on leaving the table (the table held the last reference) dies
// after the table is consistent again, so that its destructor may use the table.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace KelmarDef {

template <class P>
class TextTableT
{
public:
    // False when the key is held already: the held value stays. `value` is not null.
    bool Insert(std::u16string_view key, const P& value)
    {
        if ((m_nCount + 1) * 2 > m_Slots.size())
            Grow();
        const std::size_t hash = Hash(key);
        for (std::size_t i = hash & Mask();; i = (i + 1) & Mask()) {
            Slot& slot = m_Slots[i];
            if (!slot.value) {
                slot.hash = hash;
                slot.key.assign(key);
                slot.value = value;
                ++m_nCount;
                return true;
            }
            if (slot.hash == hash && slot.key == key)
                return false;
        }
    }

    // The value held under the key; null when none.
    const P* Find(std::u16string_view key) const
    {
        if (m_nCount == 0)
            return nullptr;
        const std::size_t hash = Hash(key);
        for (std::size_t i = hash & Mask();; i = (i + 1) & Mask()) {
            const Slot& slot = m_Slots[i];
            if (!slot.value)
                return nullptr;
            if (slot.hash == hash && slot.key == key)
                return &slot.value;
        }
    }

    // Takes out the key's entry (only when it holds `object`, if that is given); false
    // when nothing went.
    bool Erase(std::u16string_view key, const void* object = nullptr)
    {
        if (m_nCount == 0)
            return false;
        const std::size_t hash = Hash(key);
        std::size_t i = hash & Mask();
        for (;; i = (i + 1) & Mask()) {
            const Slot& slot = m_Slots[i];
            if (!slot.value)
                return false;
            if (slot.hash == hash && slot.key == key)
                break;
        }
        if (object && Address(m_Slots[i].value) != object)
            return false;
        [[maybe_unused]] P leaving = std::move(m_Slots[i].value); // dies last
        m_Slots[i].value = P();
        --m_nCount;
        // Backward shift: a later slot of the run moves into the gap unless its home
        // lies cyclically after the gap (then it is reachable where it is).
        for (std::size_t j = (i + 1) & Mask(); m_Slots[j].value; j = (j + 1) & Mask()) {
            const std::size_t home = m_Slots[j].hash & Mask();
            const bool reachable = i <= j ? (i < home && home <= j) : (i < home || home <= j);
            if (reachable)
                continue;
            m_Slots[i] = std::move(m_Slots[j]);
            m_Slots[j].value = P();
            i = j;
        }
        return true;
    }

    void Clear()
    {
        std::vector<Slot> leaving;
        leaving.swap(m_Slots);
        m_nCount = 0;
    }

    std::size_t Size() const { return m_nCount; }

private:
    struct Slot
    {
        std::size_t hash = 0;
        std::u16string key;
        P value{};
    };

    static std::size_t Hash(std::u16string_view key) { return std::hash<std::u16string_view>()(key); }
    template <class T>
    static const void* Address(const T& value)
    {
        if constexpr (std::is_pointer_v<T>)
            return value;
        else
            return value.Get();
    }
    std::size_t Mask() const { return m_Slots.size() - 1; }

    void Grow()
    {
        std::vector<Slot> old(m_Slots.empty() ? 16 : m_Slots.size() * 2);
        old.swap(m_Slots);
        for (Slot& slot : old) {
            if (!slot.value)
                continue;
            std::size_t i = slot.hash & Mask();
            while (m_Slots[i].value)
                i = (i + 1) & Mask();
            m_Slots[i] = std::move(slot);
        }
    }

    std::vector<Slot> m_Slots; // a power of two in size, or empty
    std::size_t m_nCount = 0;
};

} // namespace KelmarDef
