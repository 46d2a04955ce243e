// A table of values by text (a run of characters or bytes) for the term storage's
// caches, which are asked once or twice for every term: open addressing over a power
// of two slots of 32 bytes, at most half of them in use, each holding what tells its
// text from another (half the hash, the length, the first sixteen bytes, where the
// rest lies); the values in the order filed, with their texts' hashes beside them,
// and the texts one after the other in one buffer. A Find that matches a text of up
// to sixteen bytes reads its slot and its value alone. Filing a value allocates
// nothing of its own but when the table, the values or the buffer grow; entries leave
// only all at once, and the slots stay for the next fill.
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

    // The hash of the text, which the calls below that take one are given: a caller
    // that asks a table more than once about a text, or several tables, hashes it once.
    static std::size_t HashOf(Text text) { return Hash(text); }

    // The value filed under the text; null when none is. It stays in place until the
    // next Add or Clear.
    const Value* Find(Text text) const { return Find(text, Hash(text)); }
    Value* Find(Text text) { return const_cast<Value*>(std::as_const(*this).Find(text)); }
    const Value* Find(Text text, std::size_t hash) const
    {
        if (m_Values.empty())
            return nullptr;
        const Slot& slot = m_Slots[SlotOf(text, hash)];
        return slot.entry != 0 ? &m_Values[slot.entry - 1] : nullptr;
    }
    // Starts fetching the slot a Find of the text reads first: in a table of many
    // thousand texts that read misses the cache, and a caller that knows the text a
    // while before it asks hides the miss.
    void Prefetch(Text text) const { PrefetchSlot(Hash(text)); }
    void PrefetchSlot(std::size_t hash) const
    {
        if (!m_Slots.empty())
            __builtin_prefetch(&m_Slots[hash & (m_Slots.size() - 1)]);
    }
    // Reads that slot, best fetched a while before (PrefetchSlot), and starts fetching
    // the value it leads to and, for a text longer than the slot holds, the rest of
    // the text, which a Find that matches reads next: a Find a while after finds them
    // in the cache.
    void PrefetchEntry(std::size_t hash) const
    {
        if (m_Slots.empty())
            return;
        const Slot& slot = m_Slots[hash & (m_Slots.size() - 1)];
        if (slot.entry == 0)
            return;
        // Its last byte too where a value may lie across two cache lines (one larger
        // than its alignment): the line a caller reads first need not be the one it
        // begins in.
        const Value* const value = &m_Values[slot.entry - 1];
        __builtin_prefetch(value);
        if constexpr (sizeof(Value) > alignof(Value))
            __builtin_prefetch(reinterpret_cast<const char*>(value + 1) - 1);
        if (slot.length * sizeof(Char) > kHeadBytes)
            __builtin_prefetch(reinterpret_cast<const char*>(m_Texts.data() + slot.at) + kHeadBytes);
    }
    // Files the value unless the text has one already; the value filed under the
    // text, in place as Find answers it.
    Value* Add(Text text, const Value& value) { return Add(text, value, Hash(text)); }
    Value* Add(Text text, const Value& value, std::size_t hash)
    {
        if (2 * (m_Values.size() + 1) > m_Slots.size())
            Grow();
        Slot& slot = m_Slots[SlotOf(text, hash)];
        if (slot.entry != 0)
            return &m_Values[slot.entry - 1];
        m_Values.push_back(value);
        m_Hashes.push_back(hash);
        slot = Slot{Tag(hash), static_cast<std::uint32_t>(m_Values.size()),
                    static_cast<std::uint32_t>(text.size()), static_cast<std::uint32_t>(m_Texts.size()),
                    Head(text)};
        m_Texts.append(text);
        return &m_Values.back();
    }
    std::size_t Count() const { return m_Values.size(); }
    void Clear()
    {
        if (m_Values.empty())
            return;
        std::fill(m_Slots.begin(), m_Slots.end(), Slot{});
        m_Values.clear();
        m_Hashes.clear();
        m_Texts.clear();
    }

private:
    // A text's first bytes, zero past its end: most texts filed here are this short,
    // and a probe that matches one compares them in its entry alone.
    static constexpr std::size_t kHeadBytes = 16;
    struct HeadBytes
    {
        std::uint64_t words[2];
        bool operator==(const HeadBytes& other) const
        {
            return ((words[0] ^ other.words[0]) | (words[1] ^ other.words[1])) == 0;
        }
    };
    // Loads of fixed sizes, overlapping where the text is shorter than they are: no
    // call and no loop for the short texts that are the rule. The shifts keep each
    // byte at its place in the words, as they lie in memory on a little-endian machine.
    static HeadBytes Head(Text text)
    {
        const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
        const std::size_t size = text.size() * sizeof(Char);
        HeadBytes head{};
        if (size >= kHeadBytes) {
            std::memcpy(head.words, bytes, kHeadBytes);
        } else if (size >= 8) {
            head.words[0] = Load<std::uint64_t>(bytes);
            if (size > 8)
                head.words[1] = Load<std::uint64_t>(bytes + size - 8) >> (8 * (kHeadBytes - size));
        } else if (size >= 4) {
            head.words[0] = Load<std::uint32_t>(bytes) | std::uint64_t{Load<std::uint32_t>(bytes + size - 4)}
                                                             << (8 * (size - 4));
        } else if (size > 0) {
            head.words[0] = std::uint64_t{bytes[0]} | std::uint64_t{bytes[size / 2]} << (8 * (size / 2)) |
                            std::uint64_t{bytes[size - 1]} << (8 * (size - 1));
        }
        return head;
    }
    template <class Word>
    static std::uint64_t Load(const unsigned char* at)
    {
        Word word;
        std::memcpy(&word, at, sizeof word);
        return word;
    }

    // A slot: free while `entry` is 0, else the value's index + 1, the high half of
    // the text's hash (a probe tells most other texts by it alone), the text's length
    // and where it lies in the buffer of texts (in characters), and its first bytes.
    // A probe that matches compares the slot alone, and the buffer only for the bytes
    // past its head. Aligned to its size, so that it lies in one cache line. (At most
    // 2^32 - 1 entries and characters of texts, far more than the caches are let
    // keep.)
    struct alignas(32) Slot
    {
        std::uint32_t tag = 0;
        std::uint32_t entry = 0;
        std::uint32_t length = 0;
        std::uint32_t at = 0;
        HeadBytes head{};
    };
    static_assert(sizeof(Slot) == 32);
    static std::uint32_t Tag(std::size_t hash)
    {
        return static_cast<std::uint32_t>(std::uint64_t{hash} >> 32);
    }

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
            // The last bytes as one word, each at its place (little-endian), loaded as
            // Head loads a short text: overlapping loads instead of a loop.
            const std::uint64_t word =
                left >= 4 ? Load<std::uint32_t>(bytes) | std::uint64_t{Load<std::uint32_t>(bytes + left - 4)}
                                                             << (8 * (left - 4))
                          : std::uint64_t{bytes[0]} | std::uint64_t{bytes[left / 2]} << (8 * (left / 2)) |
                                std::uint64_t{bytes[left - 1]} << (8 * (left - 1));
            h = (h ^ word) * 0xBF58476D1CE4E5B9ull;
        }
        h ^= h >> 33;
        h *= 0xFF51AFD7ED558CCDull;
        h ^= h >> 33;
        h *= 0xC4CEB9FE1A85EC53ull;
        h ^= h >> 33;
        return static_cast<std::size_t>(h);
    }

    // The slot that holds the text, or the free one where it would go. Always inlined
    // into Find and Add, which every term of a bulk build passes: left to itself, the
    // compiler makes it a call in some of the callers.
    [[gnu::always_inline]] std::size_t SlotOf(Text text, std::size_t hash) const
    {
        const std::size_t mask = m_Slots.size() - 1;
        const std::uint32_t tag = Tag(hash);
        const std::size_t bytes = text.size() * sizeof(Char);
        const HeadBytes head = Head(text);
        for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
            const Slot& slot = m_Slots[i];
            if (slot.entry == 0)
                return i;
            if (slot.tag == tag && slot.length == text.size() && slot.head == head &&
                (bytes <= kHeadBytes ||
                 std::memcmp(reinterpret_cast<const char*>(m_Texts.data() + slot.at) + kHeadBytes,
                             reinterpret_cast<const char*>(text.data()) + kHeadBytes,
                             bytes - kHeadBytes) == 0))
                return i;
        }
    }

    void Grow()
    {
        constexpr std::size_t kFirstSlots = 1024;
        std::vector<Slot> slots(std::max(kFirstSlots, 2 * m_Slots.size()));
        const std::size_t mask = slots.size() - 1;
        for (const Slot& slot : m_Slots) {
            if (slot.entry == 0)
                continue;
            std::size_t i = m_Hashes[slot.entry - 1] & mask;
            while (slots[i].entry != 0)
                i = (i + 1) & mask;
            slots[i] = slot;
        }
        m_Slots.swap(slots);
    }

    std::vector<Slot> m_Slots;
    std::vector<Value> m_Values;
    std::vector<std::size_t> m_Hashes;
    std::basic_string<Char> m_Texts;
};

} // namespace KelmarIdxStream
