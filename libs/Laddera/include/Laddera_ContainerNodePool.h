// ContainerNodePool: the nodes of one node-based container (a map, an unordered map) that
// fills and empties again and again, as the changes of each commit do. A node given
// back goes on a free list and serves the next one taken; the blocks stay until
// Release or the pool's end. The pool takes nodes of the size first asked for; the
// container's other allocations (an unordered map's buckets) go to the heap. Under
// AddressSanitizer a node on the free list is poisoned, but for the moment its link
// is read or written.
#pragma once

#include "Laddera_BlockArena.h"

#include <algorithm>
#include <cstddef>
#include <memory>
#include <vector>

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
            m_nNodeSize = RoundUp(size);
        return Holds(size);
    }
    bool Holds(std::size_t size) const { return m_nNodeSize != 0 && RoundUp(size) == m_nNodeSize; }

    // A node of the pool's size.
    void* Allocate()
    {
        if (!m_pFree)
            Grow();
        FreeNode* const node = m_pFree;
        Unpoison(node);
        m_pFree = node->next;
        return node;
    }
    void Deallocate(void* node) noexcept
    {
        auto* const freed = static_cast<FreeNode*>(node);
        freed->next = m_pFree;
        Poison(freed);
        m_pFree = freed;
    }
    // Lets every block go; no node may be in use.
    void Release() noexcept
    {
        for (const auto& block : m_Blocks)
            Unpoison(block.get(), block.size);
        m_Blocks.clear();
        m_pFree = nullptr;
        m_nNextCount = kFirstCount;
    }
    ~ContainerNodePool() { Release(); }

private:
    struct FreeNode
    {
        FreeNode* next;
    };
    struct Block
    {
        std::unique_ptr<std::byte[]> bytes;
        std::size_t size;
        std::byte* get() const { return bytes.get(); }
    };
    static constexpr std::size_t kFirstCount = 64;
    static constexpr std::size_t kMostCount = 4096;

    static std::size_t RoundUp(std::size_t size)
    {
        constexpr std::size_t align = alignof(std::max_align_t);
        return (std::max(size, sizeof(FreeNode)) + align - 1) / align * align;
    }
    void Poison(void* node) const { Poison(node, m_nNodeSize); }
    void Unpoison(void* node) const { Unpoison(node, m_nNodeSize); }
    static void Poison([[maybe_unused]] void* at, [[maybe_unused]] std::size_t size)
    {
#ifdef LADDERA_ASAN
        ASAN_POISON_MEMORY_REGION(at, size);
#endif
    }
    static void Unpoison([[maybe_unused]] void* at, [[maybe_unused]] std::size_t size)
    {
#ifdef LADDERA_ASAN
        ASAN_UNPOISON_MEMORY_REGION(at, size);
#endif
    }
    // A block of nodes twice the last one's count (at most kMostCount), all free.
    void Grow()
    {
        const std::size_t size = m_nNodeSize * m_nNextCount;
        m_Blocks.push_back({std::make_unique_for_overwrite<std::byte[]>(size), size});
        std::byte* const nodes = m_Blocks.back().get();
        for (std::size_t i = m_nNextCount; i-- > 0;)
            Deallocate(nodes + i * m_nNodeSize);
        m_nNextCount = std::min(2 * m_nNextCount, kMostCount);
    }

    std::size_t m_nNodeSize = 0;
    FreeNode* m_pFree = nullptr;
    std::vector<Block> m_Blocks;
    std::size_t m_nNextCount = kFirstCount;
};

// The allocator that takes a container's nodes from a pool, and the rest from the heap.
template <class T>
class ContainerNodeAllocatorT
{
public:
    using value_type = T;
    static_assert(alignof(T) <= alignof(std::max_align_t), "nodes of the pool are aligned as the heap's");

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
