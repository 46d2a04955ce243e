// A table of values by text (a run of characters or bytes) for the term storage's
// caches, which are asked once or twice for every term: open addressing over a power
// of two slots of eight bytes, at most half of them in use; the values with their
// texts' hashes in the order filed, and the texts one after the other in one buffer.
// Filing a value allocates nothing of its own but when the table, the values or the
// buffer grow; entries leave only all at once, and the slots stay for the next fill.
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
        if (m_Entries.empty())
            return nullptr;
        const std::uint64_t slot = m_Slots[SlotOf(text, hash)];
        return slot != 0 ? &m_Entries[EntryOf(slot)].value : nullptr;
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
    // the entry it leads to and that entry's text, which a Find that matches reads
    // next and misses as well: a Find a while after finds the three in the cache.
    void PrefetchEntry(std::size_t hash) const
    {
        if (m_Slots.empty())
            return;
        const std::uint64_t slot = m_Slots[hash & (m_Slots.size() - 1)];
        if (slot == 0)
            return;
        const Entry& entry = m_Entries[EntryOf(slot)];
        __builtin_prefetch(&entry);
        __builtin_prefetch(reinterpret_cast<const char*>(&entry) + sizeof(Entry) - 1);
        __builtin_prefetch(m_Texts.data() + entry.at);
    }
    // Files the value unless the text has one already; the value filed under the
    // text, in place as Find answers it.
    Value* Add(Text text, const Value& value) { return Add(text, value, Hash(text)); }
    Value* Add(Text text, const Value& value, std::size_t hash)
    {
        if (2 * (m_Entries.size() + 1) > m_Slots.size())
            Grow();
        std::uint64_t& slot = m_Slots[SlotOf(text, hash)];
        if (slot != 0)
            return &m_Entries[EntryOf(slot)].value;
        m_Entries.push_back(Entry{hash, m_Texts.size(), text.size(), Head(text), value});
        slot = SlotFor(hash, m_Entries.size() - 1);
        m_Texts.append(text);
        return &m_Entries.back().value;
    }
    std::size_t Count() const { return m_Entries.size(); }
    void Clear()
    {
        if (m_Entries.empty())
            return;
        std::fill(m_Slots.begin(), m_Slots.end(), std::uint64_t{0});
        m_Entries.clear();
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

    // The values, their hashes, where their texts lie and how they begin, in the
    // order filed.
    struct Entry
    {
        std::size_t hash = 0;
        std::size_t at = 0;
        std::size_t length = 0;
        HeadBytes head{};
        Value value;
    };

    // A slot is 0 when free, else the entry's index + 1 in its low half and the high
    // half of the entry's hash in its high half: a probe tells most other texts by
    // the slot alone, and the slots of a table of many thousand texts stay in the
    // cache (the entries, which the slots lead to, are touched on a match only).
    // (At most 2^32 - 1 entries, far more than the caches are let keep.)
    static constexpr std::uint64_t kTagBits = 0xFFFFFFFF00000000ull;
    static std::uint64_t SlotFor(std::size_t hash, std::size_t entry)
    {
        return (static_cast<std::uint64_t>(hash) & kTagBits) | (static_cast<std::uint64_t>(entry) + 1);
    }
    static std::size_t EntryOf(std::uint64_t slot)
    {
        return static_cast<std::size_t>((slot & 0xFFFFFFFFu) - 1);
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
        const std::uint64_t tag = static_cast<std::uint64_t>(hash) & kTagBits;
        const std::size_t bytes = text.size() * sizeof(Char);
        const HeadBytes head = Head(text);
        for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
            const std::uint64_t slot = m_Slots[i];
            if (slot == 0)
                return i;
            if ((slot & kTagBits) != tag)
                continue;
            const Entry& entry = m_Entries[EntryOf(slot)];
            if (entry.length == text.size() && entry.head == head &&
                (bytes <= kHeadBytes ||
                 std::memcmp(reinterpret_cast<const char*>(m_Texts.data() + entry.at) + kHeadBytes,
                             reinterpret_cast<const char*>(text.data()) + kHeadBytes,
                             bytes - kHeadBytes) == 0))
                return i;
        }
    }

    void Grow()
    {
        constexpr std::size_t kFirstSlots = 1024;
        std::vector<std::uint64_t> slots(std::max(kFirstSlots, 2 * m_Slots.size()), 0);
        const std::size_t mask = slots.size() - 1;
        for (std::size_t e = 0; e < m_Entries.size(); ++e) {
            std::size_t i = m_Entries[e].hash & mask;
            while (slots[i] != 0)
                i = (i + 1) & mask;
            slots[i] = SlotFor(m_Entries[e].hash, e);
        }
        m_Slots.swap(slots);
    }

    std::vector<std::uint64_t> m_Slots;
    std::vector<Entry> m_Entries;
    std::basic_string<Char> m_Texts;
};

} // namespace KelmarIdxStream
