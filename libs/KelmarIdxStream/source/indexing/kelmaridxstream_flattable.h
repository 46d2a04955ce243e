// A table of values by text (a run of characters or bytes) for the term storage's
// caches, which are asked once or twice for every term: open addressing over a power
// of two slots, at most half of them in use, each with the text's hash, and the texts
// one after the other in one buffer. Filing a value allocates nothing of its own but
// when the table or the buffer grows; entries leave only all at once, and the slots
// stay for the next fill.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace KelmarIdxStream {

template <class Char, class Value>
class FlatTableT
{
public:
    using Text = std::basic_string_view<Char>;

    // The value filed under the text; null when none is. It stays in place until the
    // next Add or Clear.
    const Value* Find(Text text) const
    {
        if (m_nCount == 0)
            return nullptr;
        const Slot& slot = m_Slots[SlotOf(text, Hash(text))];
        return slot.used ? &slot.value : nullptr;
    }
    Value* Find(Text text) { return const_cast<Value*>(std::as_const(*this).Find(text)); }
    // Files the value unless the text has one already; the value filed under the
    // text, in place as Find answers it.
    Value* Add(Text text, const Value& value)
    {
        if (2 * (m_nCount + 1) > m_Slots.size())
            Grow();
        const std::size_t hash = Hash(text);
        Slot& slot = m_Slots[SlotOf(text, hash)];
        if (slot.used)
            return &slot.value;
        slot.used = true;
        slot.hash = hash;
        slot.at = m_Texts.size();
        slot.length = text.size();
        slot.value = value;
        m_Texts.append(text);
        ++m_nCount;
        return &slot.value;
    }
    std::size_t Count() const { return m_nCount; }
    void Clear()
    {
        if (m_nCount == 0)
            return;
        for (Slot& slot : m_Slots) {
            if (slot.used) {
                slot.used = false;
                slot.value = Value();
            }
        }
        m_Texts.clear();
        m_nCount = 0;
    }

private:
    struct Slot
    {
        bool used = false;
        std::size_t hash = 0;
        std::size_t at = 0;
        std::size_t length = 0;
        Value value;
    };

    // Eight bytes at a time, each mixed in by a multiplication, and the sum folded
    // as MurmurHash3 ends its 64-bit hash: for the short texts filed here a fraction
    // of the standard hash's work, and its bits as well spread over the slots.
    static std::size_t Hash(Text text)
    {
        const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
        std::size_t left = text.size() * sizeof(Char);
        std::uint64_t h = 0x9E3779B97F4A7C15ull ^ left;
        for (; left >= 8; bytes += 8, left -= 8) {
            std::uint64_t word = 0;
            std::memcpy(&word, bytes, 8);
            h = (h ^ word) * 0xBF58476D1CE4E5B9ull;
            h ^= h >> 31;
        }
        if (left > 0) {
            std::uint64_t word = 0;
            for (std::size_t i = 0; i < left; ++i)
                word |= static_cast<std::uint64_t>(bytes[i]) << (8 * i);
            h = (h ^ word) * 0xBF58476D1CE4E5B9ull;
        }
        h ^= h >> 33;
        h *= 0xFF51AFD7ED558CCDull;
        h ^= h >> 33;
        h *= 0xC4CEB9FE1A85EC53ull;
        h ^= h >> 33;
        return static_cast<std::size_t>(h);
    }

    // The slot that holds the text, or the free one where it would go.
    std::size_t SlotOf(Text text, std::size_t hash) const
    {
        const std::size_t mask = m_Slots.size() - 1;
        for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
            const Slot& slot = m_Slots[i];
            if (!slot.used || (slot.hash == hash && slot.length == text.size() &&
                               (text.empty() || std::memcmp(m_Texts.data() + slot.at, text.data(),
                                                            text.size() * sizeof(Char)) == 0)))
                return i;
        }
    }

    void Grow()
    {
        constexpr std::size_t kFirstSlots = 1024;
        std::vector<Slot> old(std::max(kFirstSlots, 2 * m_Slots.size()));
        old.swap(m_Slots);
        const std::size_t mask = m_Slots.size() - 1;
        for (Slot& slot : old) {
            if (!slot.used)
                continue;
            std::size_t i = slot.hash & mask;
            while (m_Slots[i].used)
                i = (i + 1) & mask;
            m_Slots[i] = std::move(slot);
        }
    }

    std::vector<Slot> m_Slots;
    std::basic_string<Char> m_Texts;
    std::size_t m_nCount = 0;
};

} // namespace KelmarIdxStream
