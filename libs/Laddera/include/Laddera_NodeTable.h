// NodeTableT: the nodes of one list in memory, found by their record positions.
//
// Open addressing with linear probing over a power-of-two array of (position, node)
// slots, at most half full; a slot keeps the position beside the node, so that a
// probe reads no node. Removal shifts the slots that follow back instead of leaving
// tombstones, so a search ends at the first empty slot whatever was removed.
//
// The table holds no references: a node leaves it when it dies (NodeT::Release) or
// when its list forgets it (a new position, a rollback, a new stream). A node knows
// whether it is in the table (IsRegistered_), so leaving costs no search when it is
// not.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace Laddera {

template <class Node>
class NodeTableT
{
public:
    NodeTableT() = default;
    NodeTableT(const NodeTableT&) = delete;
    NodeTableT& operator=(const NodeTableT&) = delete;

    Node* Find(long long position) const
    {
        if (m_nCount == 0)
            return nullptr;
        for (std::size_t i = Home(position);; i = (i + 1) & m_nMask) {
            const Slot& slot = m_pSlots[i];
            if (!slot.node)
                return nullptr;
            if (slot.position == position)
                return slot.node;
        }
    }

    // Starts fetching the slot a search for the position, or the position's Add,
    // looks at first: a table of millions of nodes misses the cache on nearly every
    // probe, and a caller that knows the next position early hides the miss.
    void Prefetch(long long position) const
    {
        if (m_pSlots)
            __builtin_prefetch(&m_pSlots[Home(position)], 1);
    }

    // Takes the node under its position, in place of one held there before (which is
    // forgotten).
    void Add(Node* pNode)
    {
        if (2 * static_cast<std::size_t>(m_nCount + 1) > Capacity())
            Grow();
        const long long position = pNode->GetPosition();
        std::size_t i = Home(position);
        for (; m_pSlots[i].node; i = (i + 1) & m_nMask) {
            if (m_pSlots[i].position == position) {
                m_pSlots[i].node->SetRegistered_(false);
                m_pSlots[i].node = pNode;
                pNode->SetRegistered_(true);
                return;
            }
        }
        m_pSlots[i] = Slot{position, pNode};
        pNode->SetRegistered_(true);
        ++m_nCount;
    }

    // Grows ahead, so that `more` nodes join without growing (and the slots of their
    // positions, fetched, stay where they are).
    void Reserve(int more)
    {
        std::size_t capacity = Capacity();
        while (2 * static_cast<std::size_t>(m_nCount + more) > capacity)
            capacity = capacity ? 2 * capacity : 64;
        // Once to the size the doublings would reach, moving every slot once.
        if (capacity > Capacity())
            Grow(capacity);
    }

    // Forgets the node, which is in the table under its present position.
    void Remove(Node* pNode)
    {
        std::size_t i = Home(pNode->GetPosition());
        while (m_pSlots[i].node != pNode)
            i = (i + 1) & m_nMask;
        pNode->SetRegistered_(false);
        --m_nCount;
        // Shift back every slot of the cluster that would no longer be found.
        for (std::size_t j = (i + 1) & m_nMask; m_pSlots[j].node; j = (j + 1) & m_nMask) {
            const std::size_t home = Home(m_pSlots[j].position);
            // The slot may move to i when its home does not lie in (i, j] cyclically.
            const bool between = i <= j ? (i < home && home <= j) : (i < home || home <= j);
            if (!between) {
                m_pSlots[i] = m_pSlots[j];
                i = j;
            }
        }
        m_pSlots[i] = Slot{};
    }

    // Forgets every node.
    void Clear()
    {
        for (std::size_t i = 0; i < Capacity(); ++i) {
            if (m_pSlots[i].node)
                m_pSlots[i].node->SetRegistered_(false);
            m_pSlots[i] = Slot{};
        }
        m_nCount = 0;
    }

    int Count() const { return m_nCount; }

    // Calls `f` with every node in the table.
    template <class F>
    void ForEach(F f) const
    {
        for (std::size_t i = 0; i < Capacity(); ++i)
            if (m_pSlots[i].node)
                f(m_pSlots[i].node);
    }

private:
    struct Slot
    {
        long long position = 0;
        Node* node = nullptr;
    };

    std::size_t Capacity() const { return m_pSlots ? m_nMask + 1 : 0; }
    // Fibonacci hashing: the high bits of the product spread positions that are all
    // multiples of a record size.
    std::size_t Home(long long position) const
    {
        const std::uint64_t h = static_cast<std::uint64_t>(position) * 0x9E3779B97F4A7C15ULL;
        return static_cast<std::size_t>(h >> m_nShift);
    }

    void Grow() { Grow(Capacity() ? 2 * Capacity() : 64); }
    // To `capacity`, a power of two above the present one.
    void Grow(std::size_t capacity)
    {
        const std::size_t oldCapacity = Capacity();
        std::unique_ptr<Slot[]> old = std::move(m_pSlots);
        m_pSlots = std::make_unique<Slot[]>(capacity);
        m_nMask = capacity - 1;
        m_nShift = 64;
        for (std::size_t c = capacity; c > 1; c >>= 1)
            --m_nShift;
        for (std::size_t k = 0; k < oldCapacity; ++k) {
            if (!old[k].node)
                continue;
            std::size_t i = Home(old[k].position);
            while (m_pSlots[i].node)
                i = (i + 1) & m_nMask;
            m_pSlots[i] = old[k];
        }
    }

    std::unique_ptr<Slot[]> m_pSlots;
    std::size_t m_nMask = 0;
    int m_nShift = 64;
    int m_nCount = 0;
};

} // namespace Laddera
