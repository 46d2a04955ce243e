// ContainerNodePool: the nodes of one node-based container (a map, an unordered map) that
// fills and empties again and again, as the changes of each commit do. The nodes are
// slots of a Holdwell::FastMemAllocator: a node given back goes on its free list and
// serves the next one taken; the blocks stay until Release or the pool's end. The pool
// takes nodes of the size first asked for; the container's other allocations (an
// unordered map's buckets) go to the heap. Under AddressSanitizer a node on the free
// list is poisoned (its link lies in the slot's bytes before it).
#pragma once

#include "Laddera_BlockArena.h"

#include <Holdwell_Allocators.h>

#include <cstddef>
#include <memory>
#include <optional>

namespace Laddera {

class ContainerNodePool
{
public:
    ContainerNodePool() = default;
    ContainerNodePool(const ContainerNodePool&) = delete;
    ContainerNodePool& operator=(const ContainerNodePool&) = delete;

    // Whether the pool takes nodes of `size` bytes: those of the first size asked.
    bool Takes(std::size_t size)
    {
        if (m_nNodeSize == 0)
            m_nNodeSize = size;
        return Holds(size);
    }
    bool Holds(std::size_t size) const { return m_nNodeSize != 0 && size == m_nNodeSize; }

    // A node of the pool's size.
    void* Allocate()
    {
        if (!m_Slots)
            m_Slots.emplace(static_cast<int>(m_nNodeSize), kNodesInBlock, 0);
        void* const node = m_Slots->Alloc();
        Unpoison(node);
        return node;
    }
    void Deallocate(void* node) noexcept
    {
        Poison(node);
        m_Slots->Free(node);
    }
    // Lets every block go; no node may be in use.
    void Release() noexcept { m_Slots.reset(); }

private:
    static constexpr int kNodesInBlock = 256;

    void Poison([[maybe_unused]] void* node) const
    {
#ifdef LADDERA_ASAN
        ASAN_POISON_MEMORY_REGION(node, m_nNodeSize);
#endif
    }
    void Unpoison([[maybe_unused]] void* node) const
    {
#ifdef LADDERA_ASAN
        ASAN_UNPOISON_MEMORY_REGION(node, m_nNodeSize);
#endif
    }

    std::size_t m_nNodeSize = 0;
    std::optional<Holdwell::FastMemAllocator> m_Slots;
};

// The allocator that takes a container's nodes from a pool, and the rest from the heap.
template <class T>
class ContainerNodeAllocatorT
{
public:
    using value_type = T;
    static_assert(alignof(T) <= 8, "the pool's slots are aligned to 8 bytes");

    explicit ContainerNodeAllocatorT(ContainerNodePool* pool) noexcept : m_pPool(pool) {}
    template <class U>
    ContainerNodeAllocatorT(const ContainerNodeAllocatorT<U>& other) noexcept : m_pPool(other.Pool())
    {}

    T* allocate(std::size_t n)
    {
        if (n == 1 && m_pPool->Takes(sizeof(T)))
            return static_cast<T*>(m_pPool->Allocate());
        return std::allocator<T>().allocate(n);
    }
    void deallocate(T* p, std::size_t n) noexcept
    {
        if (n == 1 && m_pPool->Holds(sizeof(T)))
            m_pPool->Deallocate(p);
        else
            std::allocator<T>().deallocate(p, n);
    }
    ContainerNodePool* Pool() const noexcept { return m_pPool; }

    friend bool operator==(const ContainerNodeAllocatorT& a, const ContainerNodeAllocatorT& b) noexcept
    {
        return a.m_pPool == b.m_pPool;
    }

private:
    ContainerNodePool* m_pPool;
};

} // namespace Laddera
