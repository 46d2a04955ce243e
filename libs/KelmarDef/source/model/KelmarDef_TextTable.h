// TextTableT: a table from texts to pointers (or to values that, like them, test
// false when empty and change hands by Swap) for look-ups that need no order. One
// vector of slots searched by linear probing, each slot holding 32 bits of the key's
// hash, the key's length, the key itself when it is at most kInline units long (else
// its place in one block of key text the table keeps) and the value: a look-up reads
// one slot for a short key, and an insertion allocates nothing but the slots when they
// grow (and the key text block, for a long key). The first holder of a key keeps it.
//
// Slot of a table of pointers (32 bytes; 8 more a further table):
//   | hash, low 32 bits | length | key units, or the key's offset in the text block | values |
//   | 4                 | 4      | 16                                               | 8 each |
// A slot of pointers needs no destruction: a table going, or given back, frees its
// vector without a walk over the slots.
//
// With kTables above 1 the slots hold that many tables over one set of keys: value
// `which` of a slot belongs to table `which`, and each table keeps its own first
// holders; a key entered into several tables at once is hashed and found once.
//
// Invariants: a slot is free exactly when all its values are null, and no free slot
// lies between a key's home slot (hash & mask) and the slot that holds it; removals
// shift the rest of the run back instead of leaving markers. At most three quarters
// of the slots are used. The text block holds every long key of a used slot; the text
// of keys gone is counted and dropped when it outweighs both the live text and the
// slots (so that dropping it, a walk over the slots, costs a unit per unit dropped).
//
// A value that dies on leaving the table (the table held the last reference) dies
// after the table is consistent again, so that its destructor may use the table.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace KelmarDef {

template <class P, std::size_t kTables = 1>
class TextTableT
{
    struct Slot;

public:
    // Where a key stands, or the free slot it would take: the look-up and the entry
    // that may follow it (FillEverywhere) probe once between them. The table makes
    // room for one more key first, and must not change until the entry is made.
    class Place
    {
    public:
        // The value of table `which` under the key; null when none.
        const P* Find(std::size_t which) const
        {
            return m_bHeld && m_pSlot->values[which] ? &m_pSlot->values[which] : nullptr;
        }

    private:
        friend class TextTableT;
        Place(Slot* slot, bool held) : m_pSlot(slot), m_bHeld(held) {}
        Slot* m_pSlot;
        bool m_bHeld; // the slot holds the key
    };
    Place Locate(std::u16string_view key, std::size_t hash)
    {
        Slot& slot = Probe(key, hash);
        return Place(&slot, !IsFree(slot));
    }
    // InsertEverywhere at the key's place found just before.
    // A value given as an rvalue moves into the last table it fills (a counted pointer
    // hands its reference over there).
    template <class V>
    void FillEverywhere(const Place& place, std::u16string_view key, std::size_t hash, V&& value)
    {
        if (!place.m_bHeld)
            Claim(*place.m_pSlot, key, Low(hash));
        Fill(*place.m_pSlot, std::forward<V>(value));
    }

    // False when the key is held already: the held value stays. `value` is not null.
    // The value is taken over (a counted pointer without a new reference).
    bool Insert(std::u16string_view key, P value) { return Take(key, Hash(key), value, 0); }
    // The same with the key's Hash, for a caller that enters one key into several
    // tables, and into table `which`.
    bool Insert(std::u16string_view key, std::size_t hash, P value, std::size_t which = 0)
    {
        return Take(key, hash, value, which);
    }
    // Into every table that holds nothing under the key.
    void InsertEverywhere(std::u16string_view key, std::size_t hash, const P& value)
    {
        Fill(SlotFor(key, hash), value);
    }

    // The value of table `which` under the key with its Hash, made null with the key's
    // slot when there is none: the caller gives a value made so one at once, before the
    // table is used again.
    P& Entry(std::u16string_view key, std::size_t hash, std::size_t which = 0)
    {
        return SlotFor(key, hash).values[which];
    }

    // The value held under the key; null when none.
    const P* Find(std::u16string_view key) const { return Find(key, Hash(key)); }
    P* Find(std::u16string_view key) { return const_cast<P*>(std::as_const(*this).Find(key)); }
    const P* Find(std::u16string_view key, std::size_t hash, std::size_t which = 0) const
    {
        const Slot* slot = Search(key, hash);
        return slot && slot->values[which] ? &slot->values[which] : nullptr;
    }

    // Takes out the key's entry of table `which` (only when it holds `object`, if that
    // is given); false when nothing went.
    bool Erase(std::u16string_view key, const void* object = nullptr, std::size_t which = 0)
    {
        const Slot* found = Search(key, Hash(key));
        if (!found || !found->values[which])
            return false;
        if (object && Address(found->values[which]) != object)
            return false;
        EraseAt(static_cast<std::size_t>(found - m_Slots.data()), which);
        return true;
    }

    // Takes out the entry of table `which` that holds `object`, under whatever key,
    // by a walk over every slot; false when none holds it.
    bool EraseValue(const void* object, std::size_t which = 0)
    {
        for (std::size_t i = 0; i < m_Slots.size(); ++i) {
            if (m_Slots[i].values[which] && Address(m_Slots[i].values[which]) == object) {
                EraseAt(i, which);
                return true;
            }
        }
        return false;
    }

    // Empties the table and keeps its slots, as a cleared standard table keeps its
    // buckets: a set cleared to be read again refills them without growing anew.
    // Values that need no destruction (pointers, counts) are just overwritten: one
    // walk over the slots.
    void Clear()
    {
        if constexpr (!std::is_trivially_destructible_v<P>) {
            // The values die after the table is empty: its slots are taken aside and
            // emptied one by one, and given back unless a value's end refilled it.
            std::vector<Slot> slots;
            slots.swap(m_Slots);
            m_Text.clear();
            m_nDeadText = 0;
            m_nCount = 0;
            for (Slot& slot : slots)
                slot = Slot{};
            if (m_Slots.empty())
                m_Slots.swap(slots);
            return;
        }
        for (Slot& slot : m_Slots)
            slot = Slot{};
        m_Text.clear();
        m_nDeadText = 0;
        m_nCount = 0;
    }

    // Empties the table and gives its slots back, the values dying after it is empty:
    // for an owner that is going, the slots go at once (a walk over them only when
    // their values need one).
    void Release()
    {
        std::vector<Slot> leaving;
        leaving.swap(m_Slots);
        std::vector<char16_t>().swap(m_Text);
        m_nDeadText = 0;
        m_nCount = 0;
    }

    // The keys held (by any table).
    std::size_t Size() const { return m_nCount; }

    // Room for `count` keys in all: a run of insertions up to that many grows the
    // slots once, here, to what growing one by one would have left them, and not step
    // by step on the way (each step a new vector, cleared, and every key moved).
    void Reserve(std::size_t count)
    {
        std::size_t size = m_Slots.empty() ? 16 : m_Slots.size();
        while (count * 4 > size * 3)
            size *= 2;
        if (count > 0 && size > m_Slots.size())
            GrowTo(size);
    }

    // The tables' own hash: nothing walks a table in its order, so it need not be
    // std::hash, which is a call and a loop for every look-up. A key of up to eight
    // units (most IDs) is read as two words, overlapping for fewer, and mixed by two
    // multiplications; a longer one sixteen bytes a round, the last round overlapping.
    static std::size_t Hash(std::u16string_view key)
    {
        const char* p = reinterpret_cast<const char*>(key.data());
        const std::size_t bytes = key.size() * sizeof(char16_t);
        std::uint64_t seed = kSeed ^ bytes;
        std::uint64_t a = 0;
        std::uint64_t b = 0;
        if (bytes > 16) {
            std::size_t left = bytes;
            for (; left > 16; left -= 16, p += 16)
                seed = Mix(Load<std::uint64_t>(p) ^ kSpread, Load<std::uint64_t>(p + 8) ^ seed);
            a = Load<std::uint64_t>(p + left - 16);
            b = Load<std::uint64_t>(p + left - 8);
        } else if (bytes >= 8) {
            a = Load<std::uint64_t>(p);
            b = Load<std::uint64_t>(p + bytes - 8);
        } else if (bytes >= 4) {
            a = Load<std::uint32_t>(p);
            b = Load<std::uint32_t>(p + bytes - 4);
        } else if (bytes == 2) {
            a = Load<std::uint16_t>(p);
        }
        return static_cast<std::size_t>(Mix(kSpread ^ bytes, Mix(a ^ kSpread, b ^ seed)));
    }

private:
    static constexpr std::size_t kInline = 8;
    static constexpr std::uint64_t kSeed = 0xa076'1d64'78bd'642fu;
    static constexpr std::uint64_t kSpread = 0xe703'7ed1'a0b4'28dbu;
    template <class W>
    static std::uint64_t Load(const char* p)
    {
        W word;
        std::memcpy(&word, p, sizeof word);
        return word;
    }
    // The full product folded: every bit of either factor reaches the low bits.
    static std::uint64_t Mix(std::uint64_t x, std::uint64_t y)
    {
        using Wide = unsigned __int128;
        const Wide product = static_cast<Wide>(x) * y;
        return static_cast<std::uint64_t>(product) ^ static_cast<std::uint64_t>(product >> 64);
    }
    struct Slot
    {
        std::uint32_t hash = 0;
        std::uint32_t length = 0;
        union Key
        {
            char16_t units[kInline];
            std::uint32_t offset; // in m_Text, for a key longer than kInline
        } key{};
        P values[kTables]{};
    };
    static std::uint32_t Low(std::size_t hash) { return static_cast<std::uint32_t>(hash); }
    std::u16string_view KeyOf(const Slot& slot) const
    {
        return std::u16string_view(slot.length <= kInline ? slot.key.units : m_Text.data() + slot.key.offset,
                                   slot.length);
    }
    bool Holds(const Slot& slot, std::u16string_view key, std::uint32_t hash) const
    {
        if (slot.hash != hash || slot.length != key.size())
            return false;
        const std::size_t bytes = key.size() * sizeof(char16_t);
        const char* const held = reinterpret_cast<const char*>(KeyOf(slot).data());
        const char* const wanted = reinterpret_cast<const char*>(key.data());
        if (key.size() > kInline)
            return std::memcmp(held, wanted, bytes) == 0;
        // A short key as two words that overlap for fewer units, as Hash reads it.
        if (bytes >= 8)
            return ((Load<std::uint64_t>(held) ^ Load<std::uint64_t>(wanted)) |
                    (Load<std::uint64_t>(held + bytes - 8) ^ Load<std::uint64_t>(wanted + bytes - 8))) == 0;
        if (bytes >= 4)
            return ((Load<std::uint32_t>(held) ^ Load<std::uint32_t>(wanted)) |
                    (Load<std::uint32_t>(held + bytes - 4) ^ Load<std::uint32_t>(wanted + bytes - 4))) == 0;
        return bytes == 0 || Load<std::uint16_t>(held) == Load<std::uint16_t>(wanted);
    }
    void SetKey(Slot& slot, std::u16string_view key, std::uint32_t hash)
    {
        slot.hash = hash;
        slot.length = static_cast<std::uint32_t>(key.size());
        if (key.size() <= kInline) {
            std::copy(key.begin(), key.end(), slot.key.units);
            return;
        }
        slot.key.offset = static_cast<std::uint32_t>(m_Text.size());
        m_Text.insert(m_Text.end(), key.begin(), key.end());
    }

    // Empties value `which` of slot i, and the slot when that was its last value.
    void EraseAt(std::size_t i, std::size_t which)
    {
        [[maybe_unused]] P leaving{}; // dies last
        TakeValue(leaving, m_Slots[i].values[which]);
        if (!IsFree(m_Slots[i]))
            return;
        --m_nCount;
        if (m_Slots[i].length > kInline)
            m_nDeadText += m_Slots[i].length;
        // Backward shift: a later slot of the run moves into the gap unless its home
        // lies cyclically after the gap (then it is reachable where it is).
        for (std::size_t j = (i + 1) & Mask(); !IsFree(m_Slots[j]); j = (j + 1) & Mask()) {
            const std::size_t home = m_Slots[j].hash & Mask();
            const bool reachable = i <= j ? (i < home && home <= j) : (i < home || home <= j);
            if (reachable)
                continue;
            TakeSlot(m_Slots[i], m_Slots[j]);
            i = j;
        }
        if (m_nDeadText * 2 > m_Text.size() && m_nDeadText > m_Slots.size())
            DropDeadText();
    }

    // Copies the long keys of the used slots into a new text block.
    void DropDeadText()
    {
        std::vector<char16_t> text;
        text.reserve(m_Text.size() - m_nDeadText);
        for (Slot& slot : m_Slots) {
            if (IsFree(slot) || slot.length <= kInline)
                continue;
            const std::size_t offset = text.size();
            text.insert(text.end(), m_Text.begin() + slot.key.offset,
                        m_Text.begin() + slot.key.offset + slot.length);
            slot.key.offset = static_cast<std::uint32_t>(offset);
        }
        m_Text.swap(text);
        m_nDeadText = 0;
    }

    template <class T>
    static const void* Address(const T& value)
    {
        if constexpr (std::is_pointer_v<T>)
            return value;
        else
            return value.Get();
    }
    std::size_t Mask() const { return m_Slots.size() - 1; }
    static bool IsFree(const Slot& slot)
    {
        for (const P& value : slot.values) {
            if (value)
                return false;
        }
        return true;
    }

    const Slot* Search(std::u16string_view key, std::size_t hash) const
    {
        if (m_nCount == 0)
            return nullptr;
        const std::uint32_t low = Low(hash);
        for (std::size_t i = low & Mask();; i = (i + 1) & Mask()) {
            const Slot& slot = m_Slots[i];
            if (IsFree(slot))
                return nullptr;
            if (Holds(slot, key, low))
                return &slot;
        }
    }
    // The key's slot, or the free one where it would go, with room made for one more.
    Slot& Probe(std::u16string_view key, std::size_t hash)
    {
        if ((m_nCount + 1) * 4 > m_Slots.size() * 3)
            Grow();
        const std::uint32_t low = Low(hash);
        for (std::size_t i = low & Mask();; i = (i + 1) & Mask()) {
            Slot& slot = m_Slots[i];
            if (IsFree(slot) || Holds(slot, key, low))
                return slot;
        }
    }
    // A free slot takes the key (its values are given at once).
    void Claim(Slot& slot, std::u16string_view key, std::uint32_t low)
    {
        SetKey(slot, key, low);
        ++m_nCount;
    }
    // The key's slot, made when there is none.
    Slot& SlotFor(std::u16string_view key, std::size_t hash)
    {
        Slot& slot = Probe(key, hash);
        if (IsFree(slot))
            Claim(slot, key, Low(hash));
        return slot;
    }
    template <class V>
    static void Fill(Slot& slot, V&& value)
    {
        P* last = nullptr;
        for (P& held : slot.values) {
            if (held)
                continue;
            if (last)
                *last = value;
            last = &held;
        }
        if (last)
            *last = std::forward<V>(value);
    }
    // Insert: `value` is left null when it entered. A slot made here gets its value at
    // once, so no free slot stays marked as used.
    bool Take(std::u16string_view key, std::size_t hash, P& value, std::size_t which)
    {
        Slot& slot = SlotFor(key, hash);
        if (slot.values[which])
            return false;
        TakeValue(slot.values[which], value);
        return true;
    }

    // Moves a value into a free place (`to` is null) and leaves `from` null: a counted
    // pointer changes hands without a count going up and down.
    static void TakeValue(P& to, P& from)
    {
        if constexpr (std::is_pointer_v<P>) {
            to = from;
            from = nullptr;
        } else {
            to.Swap(from);
        }
    }
    static void TakeSlot(Slot& to, Slot& from)
    {
        to.hash = from.hash;
        to.length = from.length;
        to.key = from.key;
        for (std::size_t v = 0; v < kTables; ++v)
            TakeValue(to.values[v], from.values[v]);
    }

    void Grow() { GrowTo(m_Slots.empty() ? 16 : m_Slots.size() * 2); }
    // Inline, so that a probe's growth stays the code it was.
    [[gnu::always_inline]] void GrowTo(std::size_t size)
    {
        std::vector<Slot> old(size);
        old.swap(m_Slots);
        for (Slot& slot : old) {
            if (IsFree(slot))
                continue;
            std::size_t i = slot.hash & Mask();
            while (!IsFree(m_Slots[i]))
                i = (i + 1) & Mask();
            TakeSlot(m_Slots[i], slot);
        }
    }

    std::vector<Slot> m_Slots;    // a power of two in size, or empty
    std::vector<char16_t> m_Text; // the keys longer than kInline, one after another
    std::size_t m_nDeadText = 0;  // units of m_Text no used slot points at
    std::size_t m_nCount = 0;
};

} // namespace KelmarDef
