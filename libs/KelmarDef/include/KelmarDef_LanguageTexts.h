// LanguageTexts: the texts of a definition object by language (labels, hints), in
// ascending order of the language: the order in which they are listed and written.
// Setting a language's text replaces the one held; an empty text removes it, so no
// held text is empty.
//
// Most holders have one text or none, and a definition set has tens of thousands of
// holders, each of whose bytes is walked when the set is made and cleared: the only
// text is held inline and costs no block of its own, and the whole takes the room of
// that one entry. A second text moves both into a block of entries that then holds
// every text (also when they go down to one again); the block's address and size take
// the inline entry's place, told apart by a language word that no inline entry holds.
#pragma once

#include <KelmarDef_Carved.h>
#include <Textura_String.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>

namespace KelmarDef {

class LanguageTexts
{
public:
    using String = Textura::StringT<char16_t>;
    using Entry = std::pair<unsigned long, String>;

    LanguageTexts() noexcept : m_Only() {}
    LanguageTexts(const LanguageTexts& other)
    {
        if (!other.IsMany()) {
            new (&m_Only) Entry(other.m_Only);
            return;
        }
        const Entry* from = other.begin();
        const std::uint32_t count = other.m_Many.count;
        if (count == 0 || (count == 1 && from->first != kMany)) {
            new (&m_Only) Entry(count ? *from : Entry());
            return;
        }
        Entry* entries = NewEntries(count);
        std::uninitialized_copy(from, from + count, entries);
        new (&m_Many) Many{kMany, entries, count, count};
    }
    LanguageTexts(LanguageTexts&& other) noexcept { Take(other); }
    LanguageTexts& operator=(const LanguageTexts& other)
    {
        if (this != &other)
            *this = LanguageTexts(other);
        return *this;
    }
    LanguageTexts& operator=(LanguageTexts&& other) noexcept
    {
        if (this != &other) {
            Destroy();
            Take(other);
        }
        return *this;
    }
    ~LanguageTexts() { Destroy(); }

    // The language's text; null when there is none.
    const String* Find(unsigned long lcid) const
    {
        const Entry* entry = Search(lcid);
        return entry ? &entry->second : nullptr;
    }
    // The language's text; empty when there is none.
    String Get(unsigned long lcid) const
    {
        const Entry* entry = Search(lcid);
        return entry ? entry->second : String();
    }
    void Set(unsigned long lcid, const String& text) { Put(lcid, String(text)); }
    // The same with a text that is the holder's from now on: it is kept as it is, not
    // shared with the caller (a shared string's count changes by interlocked operations).
    void Set(unsigned long lcid, String&& text) { Put(lcid, std::move(text)); }
    int Count() const { return static_cast<int>(end() - begin()); }
    bool IsEmpty() const { return begin() == end(); }

    const Entry* begin() const { return IsMany() ? m_Many.entries : &m_Only; }
    const Entry* end() const
    {
        return IsMany() ? m_Many.entries + m_Many.count : &m_Only + (m_Only.second.IsEmpty() ? 0 : 1);
    }

private:
    // The block form: `count` texts in the first of `room` entries, carved while a
    // block batch stands (see KelmarDef_Carved.h).
    struct Many
    {
        unsigned long marker; // kMany, where the inline entry keeps its language
        Entry* entries;
        std::uint32_t count;
        std::uint32_t room;
    };
    // No inline entry holds this language: a text of it always goes into a block.
    static constexpr unsigned long kMany = ~0UL;
    // The marker is read through whichever member is alive, as the two share their
    // first word.
    static_assert(std::is_standard_layout_v<Entry> && std::is_standard_layout_v<Many>);
    static_assert(offsetof(Entry, first) == offsetof(Many, marker) && sizeof(Many) <= sizeof(Entry));

    bool IsMany() const { return m_Many.marker == kMany; }

    static Entry* NewEntries(std::uint32_t room)
    {
        return static_cast<Entry*>(Private::NewCarvedObject(room * sizeof(Entry)));
    }
    void Destroy() noexcept
    {
        if (IsMany()) {
            std::destroy_n(m_Many.entries, m_Many.count);
            Private::DeleteCarvedObject(m_Many.entries);
        } else {
            m_Only.~Entry();
        }
    }
    // Moves the other's texts here (none is alive here) and leaves it empty.
    void Take(LanguageTexts& other) noexcept
    {
        if (other.IsMany()) {
            new (&m_Many) Many(other.m_Many);
            new (&other.m_Only) Entry();
        } else {
            new (&m_Only) Entry(std::move(other.m_Only));
        }
    }

    void Put(unsigned long lcid, String&& text)
    {
        if (text.IsEmpty()) {
            Remove(lcid);
            return;
        }
        if (!IsMany()) {
            if (lcid != kMany && (m_Only.second.IsEmpty() || m_Only.first == lcid)) {
                m_Only.first = lcid;
                m_Only.second = std::move(text);
                return;
            }
            ToMany();
        }
        Entry* const first = m_Many.entries;
        Entry* const last = first + m_Many.count;
        Entry* at = LowerBound(lcid);
        if (at != last && at->first == lcid) {
            at->second = std::move(text);
            return;
        }
        if (m_Many.count < m_Many.room) {
            new (last) Entry(lcid, std::move(text));
            std::rotate(at, last, last + 1);
            ++m_Many.count;
            return;
        }
        // A larger block, with the new entry moved in at its place.
        const std::uint32_t room = m_Many.room * 2;
        Entry* const entries = NewEntries(room);
        Entry* to = std::uninitialized_move(first, at, entries);
        new (to) Entry(lcid, std::move(text));
        std::uninitialized_move(at, last, to + 1);
        std::destroy(first, last);
        Private::DeleteCarvedObject(first);
        m_Many.entries = entries;
        m_Many.room = room;
        ++m_Many.count;
    }
    // The inline entry, if any, becomes the first of a block with room for two.
    void ToMany()
    {
        Entry* const entries = NewEntries(2);
        Entry only(std::move(m_Only));
        m_Only.~Entry();
        const std::uint32_t count = only.second.IsEmpty() ? 0 : 1;
        if (count)
            new (entries) Entry(std::move(only));
        new (&m_Many) Many{kMany, entries, count, 2};
    }
    Entry* LowerBound(unsigned long lcid) const
    {
        return std::lower_bound(m_Many.entries, m_Many.entries + m_Many.count, lcid,
                                [](const Entry& entry, unsigned long key) { return entry.first < key; });
    }
    const Entry* Search(unsigned long lcid) const
    {
        for (const Entry *entry = begin(), *last = end(); entry != last && entry->first <= lcid; ++entry) {
            if (entry->first == lcid)
                return entry;
        }
        return nullptr;
    }
    void Remove(unsigned long lcid)
    {
        if (!IsMany()) {
            if (m_Only.first == lcid)
                m_Only = Entry();
            return;
        }
        Entry* const last = m_Many.entries + m_Many.count;
        Entry* const at = LowerBound(lcid);
        if (at == last || at->first != lcid)
            return;
        std::move(at + 1, last, at);
        std::destroy_at(last - 1);
        --m_Many.count;
    }

    union
    {
        Entry m_Only; // while the texts are not in a block: an empty text is none
        Many m_Many;  // once a second text came: m_Many.marker is kMany
    };
};

} // namespace KelmarDef
