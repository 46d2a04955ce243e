// LanguageTexts: the texts of a definition object by language (labels, hints), in
// ascending order of the language: the order in which they are listed and written.
// Setting a language's text replaces the one held; an empty text removes it, so no
// held text is empty.
//
// Most holders have one text or none, and a definition set has tens of thousands of
// holders: the only text is held inline and costs no block of its own. A second one
// moves both into a vector, which then holds every text (also when they go down to
// one again).
#pragma once

#include <KelmarDef_Carved.h>
#include <Textura_String.h>

#include <algorithm>
#include <utility>
#include <vector>

namespace KelmarDef {

class LanguageTexts
{
public:
    using String = Textura::StringT<char16_t>;
    using Entry = std::pair<unsigned long, String>;
    // Carved from a block batch's chunks while one stands (see KelmarDef_Carved.h).
    using More = std::vector<Entry, Private::CarvedAllocator<Entry>>;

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

    const Entry* begin() const { return m_More.empty() ? &m_Only : m_More.data(); }
    const Entry* end() const
    {
        return m_More.empty() ? &m_Only + (m_Only.second.IsEmpty() ? 0 : 1) : m_More.data() + m_More.size();
    }

private:
    void Put(unsigned long lcid, String&& text)
    {
        if (text.IsEmpty()) {
            Remove(lcid);
            return;
        }
        if (m_More.empty()) {
            if (m_Only.second.IsEmpty() || m_Only.first == lcid) {
                m_Only.first = lcid;
                m_Only.second = std::move(text);
                return;
            }
            m_More.reserve(2);
            m_More.push_back(std::move(m_Only));
            m_Only = Entry();
        }
        const auto it = LowerBound(lcid);
        if (it != m_More.end() && it->first == lcid)
            it->second = std::move(text);
        else
            m_More.insert(it, Entry(lcid, std::move(text)));
    }
    More::iterator LowerBound(unsigned long lcid)
    {
        return std::lower_bound(m_More.begin(), m_More.end(), lcid,
                                [](const Entry& entry, unsigned long key) { return entry.first < key; });
    }
    const Entry* Search(unsigned long lcid) const
    {
        for (const Entry* entry = begin(); entry != end() && entry->first <= lcid; ++entry) {
            if (entry->first == lcid)
                return entry;
        }
        return nullptr;
    }
    void Remove(unsigned long lcid)
    {
        if (m_More.empty()) {
            if (m_Only.first == lcid)
                m_Only = Entry();
            return;
        }
        const auto it = LowerBound(lcid);
        if (it != m_More.end() && it->first == lcid)
            m_More.erase(it);
    }

    Entry m_Only{};            // the one text while m_More is empty; an empty text: none
    More m_More;               // all of them, ascending, once a second one came
};

} // namespace KelmarDef
