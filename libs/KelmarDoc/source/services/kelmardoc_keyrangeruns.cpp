/*
 * Keeps entries, each a pair of bounds with an optional range, in the order callers place them, in
 * a tree whose leaves also form a doubly linked list. Inner nodes store entry counts and the last
 * bounds of each child, so an index is found by descending and a step to a neighbour uses the
 * list. Insert and Erase change one leaf, then Propagate_ repairs its ancestors; splits climb
 * through InsertAfter_, while a leaf stays until its last entry goes. Both may move entries
 * between slots, so callers continue from the position returned.
 */
#include "kelmardoc_keyrangeruns.h"

#include <algorithm>
#include <iterator>

namespace KelmarDoc {
namespace Private {

KeyRangeRuns::KeyRangeRuns(const KeyRangeRuns& other)
{
    if (other.m_pRoot) {
        Leaf* previous = nullptr;
        // The clone visits leaves from left to right and sets m_pFirst at the first one; previous
        // ends as the rightmost leaf, which is m_pLast.
        m_pRoot = Clone_(other.m_pRoot.get(), nullptr, previous);
        m_pLast = previous;
    }
}

KeyRangeRuns& KeyRangeRuns::operator=(const KeyRangeRuns& other)
{
    if (this != &other) {
        // The copy is complete before anything here changes, so an exception while cloning leaves
        // this object as it was. After the swap, the old nodes go with the local.
        KeyRangeRuns copy(other);
        Swap(copy);
    }
    return *this;
}

// The root owns the nodes through the child pointers; parent, list and first/last links are plain
// pointers and release nothing.
KeyRangeRuns::~KeyRangeRuns() = default;

// The ranges of a set were made in the order their keys came, so a leaf lets go of
// ranges that lie apart in memory, each with the texts of its keys elsewhere again:
// the range some entries ahead and the texts of the one half as far ahead are
// fetched while the current one is released, instead of each load waiting on the
// one before.
KeyRangeRuns::Leaf::~Leaf()
{
    constexpr int kAhead = 8;
    KeyRangePtr* ranges = m_pRanges.get();
    const int count = ranges ? m_nCount : 0;
    for (int i = 0; i < count; ++i) {
        // At i = 4 the range at 8, requested at i = 0, is read for its text pointers, while the
        // range at 12 is requested. Reading it any sooner would wait on the very load this avoids.
        if (i + kAhead < count)
            __builtin_prefetch(ranges[i + kAhead].Get());
        if (i + kAhead / 2 < count) {
            if (const KeyRange* ahead = ranges[i + kAhead / 2].Get()) {
                __builtin_prefetch(ahead->GetMinKey().GetText().c_str());
                __builtin_prefetch(ahead->GetMaxKey().GetText().c_str());
            }
        }
        ranges[i] = nullptr;
    }
}

const KeyRangePtr KeyRangeRuns::kNoRange;

// The array is made on first use, so a leaf whose entries have no ranges carries none. The extra
// slot holds the entry that overfills a leaf just before it is split.
KeyRangePtr* KeyRangeRuns::Leaf::Ranges()
{
    if (!m_pRanges)
        m_pRanges = std::make_unique<KeyRangePtr[]>(kLeafLength + 1);
    return m_pRanges.get();
}

std::unique_ptr<KeyRangeRuns::Node> KeyRangeRuns::Clone_(const Node* node, Inner* parent, Leaf*& previous)
{
    if (node->m_bLeaf) {
        const Leaf* from = static_cast<const Leaf*>(node);
        auto leaf = std::make_unique<Leaf>();
        std::copy_n(from->m_Bounds, from->m_nCount, leaf->m_Bounds);
        if (from->m_pRanges)
            std::copy_n(from->m_pRanges.get(), from->m_nCount, leaf->Ranges());
        leaf->m_nCount = from->m_nCount;
        leaf->m_pParent = parent;
        // The previous leaf is passed by reference through the whole recursion, so the list also
        // joins leaves that lie under different parents.
        leaf->m_pPrev = previous;
        if (previous)
            previous->m_pNext = leaf.get();
        else
            m_pFirst = leaf.get();
        previous = leaf.get();
        return leaf;
    }
    const Inner* from = static_cast<const Inner*>(node);
    auto inner = std::make_unique<Inner>();
    inner->m_nCount = from->m_nCount;
    inner->m_pParent = parent;
    inner->m_nChildren = from->m_nChildren;
    std::copy_n(from->m_Lasts, from->m_nChildren, inner->m_Lasts);
    for (int i = 0; i < from->m_nChildren; ++i)
        inner->m_Children[i] = Clone_(from->m_Children[i].get(), inner.get(), previous);
    return inner;
}

KeyRangeRuns::Pos KeyRangeRuns::Next(Pos pos) const
{
    const Leaf* leaf = LeafOf(pos);
    if (pos.m_nAt + 1 < leaf->m_nCount)
        return Pos{leaf, pos.m_nAt + 1};
    return leaf->m_pNext ? Pos{leaf->m_pNext, 0} : End();
}

// From the end this gives the last entry, so the runs must not be empty, and the position must not
// be the first entry, which has no leaf before it.
KeyRangeRuns::Pos KeyRangeRuns::Prev(Pos pos) const
{
    if (IsEnd(pos))
        return Pos{m_pLast, m_pLast->m_nCount - 1};
    if (pos.m_nAt > 0)
        return Pos{pos.m_pLeaf, pos.m_nAt - 1};
    const Leaf* previous = LeafOf(pos)->m_pPrev;
    return Pos{previous, previous->m_nCount - 1};
}

// The index must be below the total count. With children of 3 and 4 entries, index 5 skips the
// first child and becomes offset 2 in the second.
KeyRangeRuns::Pos KeyRangeRuns::Locate(int index) const
{
    const Node* node = m_pRoot.get();
    while (!node->m_bLeaf) {
        const Inner* inner = static_cast<const Inner*>(node);
        for (int i = 0; i < inner->m_nChildren; ++i) {
            const Node* child = inner->m_Children[i].get();
            if (index < child->m_nCount) {
                node = child;
                break;
            }
            index -= child->m_nCount;
        }
    }
    return Pos{node, index};
}

// The reverse of Locate: climbs to the root, adding the counts of the siblings to the left at each
// level. Offset 2 behind a sibling of 3 entries gives 5.
int KeyRangeRuns::IndexOf(Pos pos) const
{
    int index = pos.m_nAt;
    const Node* node = LeafOf(pos);
    for (const Inner* parent = node->m_pParent; parent; node = parent, parent = parent->m_pParent) {
        for (int i = 0; parent->m_Children[i].get() != node; ++i)
            index += parent->m_Children[i]->m_nCount;
    }
    return index;
}

int KeyRangeRuns::IndexIn(const Inner* parent, const Node* child)
{
    int index = 0;
    while (parent->m_Children[index].get() != child)
        ++index;
    return index;
}

KeyRangeRuns::Bounds KeyRangeRuns::LastOf(const Node* node)
{
    if (node->m_bLeaf)
        return static_cast<const Leaf*>(node)->m_Bounds[node->m_nCount - 1];
    const Inner* inner = static_cast<const Inner*>(node);
    return inner->m_Lasts[inner->m_nChildren - 1];
}

void KeyRangeRuns::Propagate_(Node* node, int delta, bool lastChanged)
{
    node->m_nCount += delta;
    for (Inner* parent = node->m_pParent; parent; node = parent, parent = parent->m_pParent) {
        if (lastChanged) {
            const int index = IndexIn(parent, node);
            parent->m_Lasts[index] = LastOf(node);
            // A new last entry matters to the grandparent only if this child is its parent's last;
            // above that point only the counts still change.
            lastChanged = index == parent->m_nChildren - 1;
        } else if (delta == 0) {
            return;
        }
        parent->m_nCount += delta;
    }
}

KeyRangeRuns::Pos KeyRangeRuns::Insert(Pos pos, Entry entry)
{
    if (!m_pRoot) {
        auto leaf = std::make_unique<Leaf>();
        m_pFirst = m_pLast = leaf.get();
        m_pRoot = std::move(leaf);
        pos = Pos{m_pFirst, 0};
    } else if (IsEnd(pos)) {
        pos = Pos{m_pLast, m_pLast->m_nCount};
    }
    Leaf* leaf = LeafOf(pos);
    const int n = leaf->m_nCount;
    // Source and target overlap, so the shift runs from the back. The bounds need one slot beyond
    // kLeafLength for this.
    std::copy_backward(leaf->m_Bounds + pos.m_nAt, leaf->m_Bounds + n, leaf->m_Bounds + n + 1);
    leaf->m_Bounds[pos.m_nAt] = entry.m_Bounds;
    if (KeyRangePtr* ranges = leaf->m_pRanges.get())
        std::move_backward(ranges + pos.m_nAt, ranges + n, ranges + n + 1);
    // An entry without a range writes nothing, so the slot freed by the shift must be null after
    // the move.
    if (entry.m_pRange)
        leaf->Ranges()[pos.m_nAt] = std::move(entry.m_pRange);
    // Ancestors count the entry before any split, because a split only redistributes entries and
    // leaves the totals above alone.
    Propagate_(leaf, 1, pos.m_nAt == n);
    if (leaf->m_nCount > kLeafLength) {
        const int half = leaf->m_nCount / 2;
        SplitLeaf_(leaf);
        // With 5 entries, half is 2: offset 3 becomes offset 1 in the new right leaf, while offset
        // 1 stays put.
        if (pos.m_nAt >= half)
            pos = Pos{leaf->m_pNext, pos.m_nAt - half};
    }
    return pos;
}

void KeyRangeRuns::SplitLeaf_(Leaf* leaf)
{
    const int half = leaf->m_nCount / 2;
    const int moved = leaf->m_nCount - half;
    auto right = std::make_unique<Leaf>();
    std::copy_n(leaf->m_Bounds + half, moved, right->m_Bounds);
    if (KeyRangePtr* ranges = leaf->m_pRanges.get())
        std::move(ranges + half, ranges + leaf->m_nCount, right->Ranges());
    // Both counts must be final before InsertAfter_, which reads the last bounds of each half
    // through them.
    right->m_nCount = moved;
    leaf->m_nCount = half;
    right->m_pPrev = leaf;
    right->m_pNext = leaf->m_pNext;
    if (leaf->m_pNext)
        leaf->m_pNext->m_pPrev = right.get();
    else
        m_pLast = right.get();
    leaf->m_pNext = right.get();
    InsertAfter_(leaf, std::move(right));
}

void KeyRangeRuns::SplitInner_(Inner* inner)
{
    const int half = inner->m_nChildren / 2;
    auto right = std::make_unique<Inner>();
    for (int i = half; i < inner->m_nChildren; ++i) {
        // Moved children must point to their new parent, or later climbs would update the wrong
        // node.
        inner->m_Children[i]->m_pParent = right.get();
        right->m_nCount += inner->m_Children[i]->m_nCount;
        right->m_Lasts[i - half] = inner->m_Lasts[i];
        right->m_Children[i - half] = std::move(inner->m_Children[i]);
    }
    right->m_nChildren = inner->m_nChildren - half;
    inner->m_nChildren = half;
    inner->m_nCount -= right->m_nCount;
    InsertAfter_(inner, std::move(right));
}

// Hangs the new right half beside left. If left was the root, a new root takes both and the tree
// grows by one level.
void KeyRangeRuns::InsertAfter_(Node* left, std::unique_ptr<Node> right)
{
    Inner* parent = left->m_pParent;
    if (!parent) {
        auto root = std::make_unique<Inner>();
        root->m_nCount = left->m_nCount + right->m_nCount;
        left->m_pParent = right->m_pParent = root.get();
        root->m_Lasts[0] = LastOf(left);
        root->m_Lasts[1] = LastOf(right.get());
        root->m_Children[0] = std::move(m_pRoot);
        root->m_Children[1] = std::move(right);
        root->m_nChildren = 2;
        m_pRoot = std::move(root);
        return;
    }
    const int index = IndexIn(parent, left);
    const int n = parent->m_nChildren;
    right->m_pParent = parent;
    std::copy_backward(parent->m_Lasts + index + 1, parent->m_Lasts + n, parent->m_Lasts + n + 1);
    std::move_backward(parent->m_Children + index + 1, parent->m_Children + n, parent->m_Children + n + 1);
    // Left lost its upper half, so its stored last bounds are stale too.
    parent->m_Lasts[index] = LastOf(left);
    parent->m_Lasts[index + 1] = LastOf(right.get());
    parent->m_Children[index + 1] = std::move(right);
    // The arrays briefly hold one child more than kFanOut; the split that follows can climb up to
    // the root.
    if (++parent->m_nChildren > kFanOut)
        SplitInner_(parent);
}

KeyRangeRuns::Pos KeyRangeRuns::Erase(Pos pos)
{
    Leaf* leaf = LeafOf(pos);
    if (leaf->m_nCount > 1) {
        const int n = leaf->m_nCount;
        std::copy(leaf->m_Bounds + pos.m_nAt + 1, leaf->m_Bounds + n, leaf->m_Bounds + pos.m_nAt);
        if (KeyRangePtr* ranges = leaf->m_pRanges.get()) {
            std::move(ranges + pos.m_nAt + 1, ranges + n, ranges + pos.m_nAt);
            // When the last entry is erased nothing is shifted over it, so this is what releases
            // its range.
            ranges[n - 1] = nullptr;
        }
        Propagate_(leaf, -1, pos.m_nAt == n - 1);
        if (pos.m_nAt < leaf->m_nCount)
            return pos;
        return leaf->m_pNext ? Pos{leaf->m_pNext, 0} : End();
    }
    // Taken first, because RemoveLeaf_ destroys the leaf. The next leaf itself stays in place even
    // if the root is replaced.
    const Pos next = leaf->m_pNext ? Pos{leaf->m_pNext, 0} : End();
    RemoveLeaf_(leaf);
    return next;
}

// The leaf's last entry goes: the leaf leaves the list and the tree, with every
// ancestor that held nothing else.
void KeyRangeRuns::RemoveLeaf_(Leaf* leaf)
{
    (leaf->m_pPrev ? leaf->m_pPrev->m_pNext : m_pFirst) = leaf->m_pNext;
    (leaf->m_pNext ? leaf->m_pNext->m_pPrev : m_pLast) = leaf->m_pPrev;
    Node* node = leaf;
    Inner* parent = node->m_pParent;
    // Climbs to the highest node that holds only this leaf, so no inner node is left without
    // children.
    while (parent && parent->m_nChildren == 1) {
        node = parent;
        parent = parent->m_pParent;
    }
    if (!parent) {
        Clear();
        return;
    }
    const int index = IndexIn(parent, node);
    const int n = parent->m_nChildren;
    std::copy(parent->m_Lasts + index + 1, parent->m_Lasts + n, parent->m_Lasts + index);
    std::move(parent->m_Children + index + 1, parent->m_Children + n, parent->m_Children + index);
    parent->m_Children[n - 1].reset(); // the removed node, or the slot the shift emptied
    parent->m_nChildren = n - 1;
    // Runs after the child count is lowered, so that LastOf finds the new last child.
    Propagate_(parent, -1, index == n - 1);
    // A root of one child gives way to the child.
    while (!m_pRoot->m_bLeaf && static_cast<Inner*>(m_pRoot.get())->m_nChildren == 1) {
        std::unique_ptr<Node> child = std::move(static_cast<Inner*>(m_pRoot.get())->m_Children[0]);
        child->m_pParent = nullptr;
        m_pRoot = std::move(child);
    }
}

// For callers that changed an entry's bounds in place. Ancestors store only last bounds, so a
// change elsewhere in the leaf ends at the first parent.
void KeyRangeRuns::Refreshed(Pos pos)
{
    Propagate_(LeafOf(pos), 0, pos.m_nAt == LeafOf(pos)->m_nCount - 1);
}

void KeyRangeRuns::SetRange(Pos pos, KeyRangePtr range)
{
    Leaf* leaf = LeafOf(pos);
    // Setting null on a leaf without an array does nothing, which avoids allocating one just to
    // hold nulls.
    if (range || leaf->m_pRanges)
        leaf->Ranges()[pos.m_nAt] = std::move(range);
}

void KeyRangeRuns::Clear()
{
    m_pRoot.reset();
    m_pFirst = m_pLast = nullptr;
}

// Nodes link only to each other, so exchanging the three pointers moves the whole contents.
void KeyRangeRuns::Swap(KeyRangeRuns& other) noexcept
{
    std::swap(m_pRoot, other.m_pRoot);
    std::swap(m_pFirst, other.m_pFirst);
    std::swap(m_pLast, other.m_pLast);
}

} // namespace Private
} // namespace KelmarDoc
