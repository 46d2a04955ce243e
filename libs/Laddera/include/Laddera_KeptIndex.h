// KeptIndexT: the nodes of a list's lowest kept level in key order, each beside a
// copy of its key, for a search to bisect instead of walking nodes all over memory.
//
// The entries lie in two sorted arrays: the main one, and a short one that takes the
// nodes added since the two were last merged. Adding a node moves at most the short
// one's entries instead of half the index; once the short one holds kRecent entries
// it is merged into the main one. No two entries have equal keys: among equal keys
// only the links tell the order, so Add refuses the node and the list makes the
// index again from its links.
//
// `Compare{}(a, b)` orders two keys as the list does (negative, zero or positive).
#pragma once

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <utility>
#include <vector>

namespace Laddera {

template <class Key, class Node, class Compare>
class KeptIndexT
{
public:
    static constexpr std::size_t kRecent = 256;

    struct Entry
    {
        Key key;
        Node* node;
    };

    void Clear()
    {
        m_Main.clear();
        m_Recent.clear();
    }
    std::size_t Size() const { return m_Main.size() + m_Recent.size(); }

    // For making the index from the level: each key above the one appended before.
    void Append(const Key& key, Node* node) { m_Main.push_back(Entry{key, node}); }

    // False, adding nothing, where an entry has an equal key.
    bool Add(const Key& key, Node* node)
    {
        // One bisection of each array: the first entry not below the key is the
        // only one that may be equal to it.
        const auto mainAt = LowerBound(m_Main, key);
        if (mainAt != m_Main.end() && Compare{}(mainAt->key, key) == 0)
            return false;
        const auto at = LowerBound(m_Recent, key);
        if (at != m_Recent.end() && Compare{}(at->key, key) == 0)
            return false;
        m_Recent.insert(at, Entry{key, node});
        if (m_Recent.size() >= kRecent)
            Merge();
        return true;
    }

    // False where the node is not listed under its key.
    bool Remove(const Key& key, const Node* node)
    {
        return RemoveFrom(m_Main, key, node) || RemoveFrom(m_Recent, key, node);
    }

    // The node took a key equal to the one listed for it: its entry takes the new
    // key in place, keeping its position. False where the node is not listed so.
    bool Rekey(const Key& key, const Node* node)
    {
        Entry* entry = Find(m_Main, key, node);
        if (!entry)
            entry = Find(m_Recent, key, node);
        if (!entry)
            return false;
        entry->key = key;
        return true;
    }

    // The node of the last entry `below` holds for and that of the first it does not
    // hold for, each null where there is none. `below(key)` holds for the keys of a
    // first part of the order and for no key after them.
    template <class Below>
    std::pair<Node*, Node*> Split(Below below) const
    {
        const auto mainSplit = std::partition_point(m_Main.begin(), m_Main.end(),
                                                    [&](const Entry& entry) { return below(entry.key); });
        const auto split = std::partition_point(m_Recent.begin(), m_Recent.end(),
                                                [&](const Entry& entry) { return below(entry.key); });
        const Entry* last = Later(mainSplit == m_Main.begin() ? nullptr : &*std::prev(mainSplit),
                                  split == m_Recent.begin() ? nullptr : &*std::prev(split));
        const Entry* first = Earlier(mainSplit == m_Main.end() ? nullptr : &*mainSplit,
                                     split == m_Recent.end() ? nullptr : &*split);
        return {last ? last->node : nullptr, first ? first->node : nullptr};
    }

private:
    using Entries = std::vector<Entry>;

    static bool Less(const Entry& a, const Entry& b) { return Compare{}(a.key, b.key) < 0; }
    // Against the key itself: no entry is made for the search, so no key is copied.
    static typename Entries::iterator LowerBound(Entries& entries, const Key& key)
    {
        return std::partition_point(entries.begin(), entries.end(),
                                    [&](const Entry& entry) { return Compare{}(entry.key, key) < 0; });
    }
    static std::pair<typename Entries::iterator, typename Entries::iterator> EqualRange(Entries& entries,
                                                                                        const Key& key)
    {
        const auto from = std::partition_point(entries.begin(), entries.end(), [&](const Entry& entry) {
            return Compare{}(entry.key, key) < 0;
        });
        const auto to = std::partition_point(
            from, entries.end(), [&](const Entry& entry) { return Compare{}(entry.key, key) <= 0; });
        return {from, to};
    }
    static Entry* Find(Entries& entries, const Key& key, const Node* node)
    {
        const auto [from, to] = EqualRange(entries, key);
        const auto it = std::find_if(from, to, [node](const Entry& entry) { return entry.node == node; });
        return it == to ? nullptr : &*it;
    }
    static bool RemoveFrom(Entries& entries, const Key& key, const Node* node)
    {
        Entry* entry = Find(entries, key, node);
        if (!entry)
            return false;
        entries.erase(entries.begin() + (entry - entries.data()));
        return true;
    }
    static const Entry* Later(const Entry* a, const Entry* b)
    {
        return !a ? b : !b ? a : Less(*a, *b) ? b : a;
    }
    static const Entry* Earlier(const Entry* a, const Entry* b)
    {
        return !a ? b : !b ? a : Less(*b, *a) ? b : a;
    }

    void Merge()
    {
        m_Merged.clear();
        m_Merged.reserve(m_Main.size() + m_Recent.size());
        std::merge(std::make_move_iterator(m_Main.begin()), std::make_move_iterator(m_Main.end()),
                   std::make_move_iterator(m_Recent.begin()), std::make_move_iterator(m_Recent.end()),
                   std::back_inserter(m_Merged), Less);
        m_Main.swap(m_Merged);
        m_Recent.clear();
    }

    Entries m_Main;
    Entries m_Recent;
    Entries m_Merged; // the merge's room, kept for the next one
};

} // namespace Laddera
