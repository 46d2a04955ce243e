// The fixed-size block allocator, the sizing rule of growing buffers, and memory
// figures.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Holdwell {

// Hands out slots of one size from blocks of `nObjectsInBlock` slots. No locking of
// its own; objects are not constructed or destroyed by it.
//
// Block layout (links are full 64-bit addresses; the object size is rounded up to
// a multiple of 8 so that every link and object is 8-byte aligned):
//
//   offset 0        8 bytes   link to the previously allocated block
//   offset 8        8 bytes   slot 0 link (next free slot while free)
//   offset 16       S bytes   slot 0 object
//   offset 16 + S   ...       slot 1, and so on: (8 + S) x n + 8 bytes in all
class FastMemAllocator
{
public:
    FastMemAllocator(int objectSize, int nObjectsInBlock, int nInitBlockCount);
    ~FastMemAllocator(); // frees every block
    FastMemAllocator(const FastMemAllocator&) = delete;
    FastMemAllocator& operator=(const FastMemAllocator&) = delete;

    // Adds one block; its slots go to the head of the free list in address order.
    void AllocBlock();
    // A slot for one object (a new block when none is free).
    void* Alloc();
    // Returns a slot that Alloc handed out.
    void Free(void* object);

    std::size_t GetBlockByteCount() const { return m_blockBytes; }
    std::size_t GetSlotByteCount() const { return m_slotBytes; }
    int GetObjectSize() const { return m_objectSize; }
    int GetObjectsInBlock() const { return m_objectsInBlock; }

private:
    int m_objectSize;
    int m_objectsInBlock;
    std::size_t m_slotBytes = 0;
    std::size_t m_blockBytes = 0;
    unsigned char* m_blocks = nullptr;    // the most recently allocated block
    unsigned char* m_freeSlots = nullptr; // the first free slot
};

// The available physical memory, in bytes.
std::uint64_t GetGlobalMemoryAvailable();
void GetGlobalMemoryStatus(std::uint64_t& totalPhysical, std::uint64_t& availablePhysical,
                           std::uint64_t& totalVirtual, std::uint64_t& availableVirtual);

// The storage to allocate for a request of `byteCount` bytes: below 1 MiB the
// smallest power of two not below it (0 for 0 or less); from 1 MiB on, the whole
// MiBs plus the larger of 64 KiB and the power of two that holds the rest. A result
// that int cannot hold raises std::bad_alloc.
int GetAlignedAllocByteCount(int byteCount);

} // namespace Holdwell
