// The ranges of a key-range set in set order: a B+ tree whose leaves hold runs of at
// most kLeafLength entries and whose inner nodes hold at most kFanOut children, each
// with the entry count of its subtree and the bounds of its last entry. An insertion
// or a removal shifts the entries of one leaf and walks one path, so that a set
// filled in any order takes n log n; a search by bounds and an access by index walk
// one path too.
//
// A leaf that runs empty leaves the tree, and so does an inner node that runs out of
// children; nodes are not merged otherwise, so that a tree emptied in part stays as
// deep as it grew. A copy of the tree shares the range objects (KeyRangePtr copies).
#pragma once

#include <kelmardoc_keyrange.h>

#include <algorithm>
#include <memory>
#include <utility>

namespace KelmarDoc {
namespace Private {

// The numbers of a range whose keys have number fields of 8 digits; -1 for any
// other range. Kept beside the ranges, so that searches read no range object.
struct KeyRangeBounds
{
    int m_nMin;
    int m_nMax;
};

// An entry without a range object holds a plain range: both keys are the set's plain
// type part and the 8 digits of their bound, and nothing more.
struct KeyRangeEntry
{
    KeyRangeBounds m_Bounds;
    KeyRangePtr m_pRange;
};

// The type part of a set's plain ranges (8 units, the first no space), shared between
// a set and its copies. It stands for the identity of their plain ranges: a plain
// range is the same range in two sets that share it and hold equal bounds, and a set
// that adds or changes a range while a copy shares it makes that range an object.
struct KeyRangePlainType
{
    static constexpr int kLength = 8;

    // The key of the number: its text is the type part and the 8 digits.
    BlockKey Key(int number) const
    {
        char16_t text[2 * kLength];
        std::copy_n(m_Units, kLength, text);
        for (int i = 2 * kLength - 1; i >= kLength; --i, number /= 10)
            text[i] = static_cast<char16_t>(u'0' + number % 10);
        return BlockKey(Textura::LightStringT<char16_t>(text, 2 * kLength));
    }
    // Whether the key's text is such a key's: 16 units, this type part, 8 digits.
    bool Holds(const BlockKey& key) const
    {
        const Textura::StringT<char16_t>& text = key.GetText();
        if (text.Length() != 2 * kLength || !std::equal(m_Units, m_Units + kLength, text.c_str()))
            return false;
        for (int i = kLength; i < 2 * kLength; ++i) {
            if (text[i] < u'0' || text[i] > u'9')
                return false;
        }
        return true;
    }

    char16_t m_Units[kLength];
};

// An entry where it stands in the tree, whose leaves keep bounds and ranges apart.
// The bounds may be changed in place (Refreshed afterwards), the range only through
// SetRange. The range of a leaf that holds no objects is one null handle of the
// tree's: an entry is taken again after SetRange.
struct KeyRangeEntryRef
{
    KeyRangeBounds& m_Bounds;
    const KeyRangePtr& m_pRange;
};
struct KeyRangeEntryCRef
{
    const KeyRangeBounds& m_Bounds;
    const KeyRangePtr& m_pRange;
};

class KeyRangeRuns;

// An entry of the tree: its leaf and its place there; the end has no leaf. A change
// of the tree moves the entries after it in its leaf (and a split half a leaf), so a
// position is taken again after a change, except one before a removed entry, which
// stays where it was.
struct KeyRangeRunPos
{
    const void* m_pLeaf = nullptr;
    int m_nAt = 0;
};

class KeyRangeRuns
{
public:
    using Bounds = KeyRangeBounds;
    using Entry = KeyRangeEntry;
    using Ref = KeyRangeEntryRef;
    using CRef = KeyRangeEntryCRef;
    using Pos = KeyRangeRunPos;

    KeyRangeRuns() = default;
    KeyRangeRuns(const KeyRangeRuns& other);
    KeyRangeRuns& operator=(const KeyRangeRuns& other);
    ~KeyRangeRuns();

    int Count() const { return m_pRoot ? m_pRoot->m_nCount : 0; }
    CRef operator[](int index) const { return At(Locate(index)); }
    Ref operator[](int index) { return At(Locate(index)); }
    CRef At(Pos pos) const { return CRef{LeafOf(pos)->m_Bounds[pos.m_nAt], LeafOf(pos)->RangeAt(pos.m_nAt)}; }
    Ref At(Pos pos) { return Ref{LeafOf(pos)->m_Bounds[pos.m_nAt], LeafOf(pos)->RangeAt(pos.m_nAt)}; }
    // Of a tree that is not empty.
    CRef First() const { return At(Begin()); }
    CRef Last() const { return At(Pos{m_pLast, m_pLast->m_nCount - 1}); }

    Pos Begin() const { return Pos{m_pFirst, 0}; }
    Pos End() const { return Pos{}; }
    bool IsBegin(Pos pos) const { return pos.m_pLeaf == m_pFirst && pos.m_nAt == 0; }
    bool IsEnd(Pos pos) const { return pos.m_pLeaf == nullptr; }
    Pos Next(Pos pos) const;
    // Of a position that is not the beginning.
    Pos Prev(Pos pos) const;
    // 0 <= index < Count().
    Pos Locate(int index) const;
    // Of a position that is not the end.
    int IndexOf(Pos pos) const;

    // The first entry whose bounds are not below(bounds), or the end: the entries for
    // which below holds come first. Only for a tree whose bounds all hold numbers.
    template <class Below>
    Pos Search(const Below& below) const;

    // The position of the inserted entry, respectively of the one after the removed
    // one.
    Pos Insert(Pos pos, Entry entry);
    Pos Erase(Pos pos);
    void InsertAt(int index, Entry entry)
    {
        Insert(index == Count() ? End() : Locate(index), std::move(entry));
    }
    void RemoveAt(int index) { Erase(Locate(index)); }
    // The bounds of the entry at the position were changed in place.
    void Refreshed(Pos pos);
    void SetRange(Pos pos, KeyRangePtr range);
    void Clear();
    void Swap(KeyRangeRuns& other) noexcept;

private:
    // A node takes less than 1 KiB of the heap: glibc's malloc empties its fast bins
    // (walking every small block freed since) before each request of 1 KiB or more,
    // and a set's first leaf comes right after the previous set freed its ranges.
    static constexpr int kLeafLength = 59;
    static constexpr int kFanOut = 59;

    // The arrays stand in the nodes, right after the counts that a search reads
    // first; each has room for one more than it keeps, which a split takes out.
    struct Inner;
    struct Node
    {
        explicit Node(bool leaf) : m_bLeaf(leaf) {}
        virtual ~Node() = default;
        Inner* m_pParent = nullptr;
        // The entries of the subtree; of a leaf, its own.
        int m_nCount = 0;
        const bool m_bLeaf;
    };
    struct Leaf final : Node
    {
        Leaf() : Node(true) {}
        ~Leaf() override;
        Bounds m_Bounds[kLeafLength + 1];
        const KeyRangePtr& RangeAt(int at) const { return m_pRanges ? m_pRanges[at] : kNoRange; }
        // The handles, made for the first range object the leaf takes.
        KeyRangePtr* Ranges();

        Leaf* m_pPrev = nullptr;
        Leaf* m_pNext = nullptr;
        // The entries' range objects, null while no entry has held one: a leaf of plain
        // ranges is its bounds alone, half the size, and a change of it neither moves
        // nor reads handles.
        std::unique_ptr<KeyRangePtr[]> m_pRanges;
    };
    static const KeyRangePtr kNoRange;
    struct Inner final : Node
    {
        Inner() : Node(false) {}
        int m_nChildren = 0;
        // The bounds of each child's last entry.
        Bounds m_Lasts[kFanOut + 1];
        std::unique_ptr<Node> m_Children[kFanOut + 1];
    };
    static_assert(sizeof(Leaf) <= 1000 && sizeof(Inner) <= 1000, "a node is a small request");

    // The entries for which below holds, which come first: counted rather than
    // halved, so that the loads of a node's bounds do not wait on one another and no
    // step waits on a guessed branch.
    template <class Below>
    static int CountBelow_(const Bounds* bounds, int count, const Below& below);
    static Leaf* LeafOf(Pos pos) { return static_cast<Leaf*>(const_cast<void*>(pos.m_pLeaf)); }
    static int IndexIn(const Inner* parent, const Node* child);
    // The path from the node up: counts changed by delta, and the last bounds taken
    // again as far up as the node's last entry is its ancestors' last (lastChanged:
    // the node's last entry, or for an inner node its last child, is another or has
    // other bounds).
    void Propagate_(Node* node, int delta, bool lastChanged);
    void SplitLeaf_(Leaf* leaf);
    void SplitInner_(Inner* inner);
    // Puts the new node right after `left` in left's parent, growing a root when
    // `left` is the root.
    void InsertAfter_(Node* left, std::unique_ptr<Node> right);
    void RemoveLeaf_(Leaf* leaf);
    static Bounds LastOf(const Node* node);
    std::unique_ptr<Node> Clone_(const Node* node, Inner* parent, Leaf*& previous);

    std::unique_ptr<Node> m_pRoot;
    Leaf* m_pFirst = nullptr;
    Leaf* m_pLast = nullptr;
};

template <class Below>
int KeyRangeRuns::CountBelow_(const Bounds* bounds, int count, const Below& below)
{
    int low = 0;
    for (int i = 0; i < count; ++i)
        low += below(bounds[i]) ? 1 : 0;
    return low;
}

template <class Below>
KeyRangeRuns::Pos KeyRangeRuns::Search(const Below& below) const
{
    const Node* node = m_pRoot.get();
    if (!node)
        return End();
    while (!node->m_bLeaf) {
        const Inner* inner = static_cast<const Inner*>(node);
        const int low = CountBelow_(inner->m_Lasts, inner->m_nChildren, below);
        if (low == inner->m_nChildren)
            return End();
        node = inner->m_Children[low].get();
    }
    const Leaf* leaf = static_cast<const Leaf*>(node);
    const int low = CountBelow_(leaf->m_Bounds, leaf->m_nCount, below);
    if (low == leaf->m_nCount)
        return End(); // only at the root leaf: an inner node chose a leaf whose last is not below
    return Pos{leaf, low};
}

} // namespace Private
} // namespace KelmarDoc
