#include "Holdwell_Allocators.h"

#include <Faulter_Errors.h>
#include <platform/memory.h>

#include <bit>
#include <climits>
#include <cstring>
#include <new>

namespace Holdwell {
namespace {

constexpr std::size_t kLink = sizeof(void*);
static_assert(kLink == 8, "links are 64-bit addresses");

// Links are read and written with memcpy: a slot holds raw bytes, not a pointer object.
unsigned char* LoadLink(const unsigned char* at)
{
    unsigned char* link;
    std::memcpy(&link, at, kLink);
    return link;
}

void StoreLink(unsigned char* at, unsigned char* link)
{
    std::memcpy(at, &link, kLink);
}

std::size_t Multiply(std::size_t a, std::size_t b)
{
    std::size_t product;
    if (__builtin_mul_overflow(a, b, &product))
        throw std::bad_alloc();
    return product;
}

std::size_t Add(std::size_t a, std::size_t b)
{
    std::size_t sum;
    if (__builtin_add_overflow(a, b, &sum))
        throw std::bad_alloc();
    return sum;
}

} // namespace

FastMemAllocator::FastMemAllocator(int objectSize, int nObjectsInBlock, int nInitBlockCount)
    : m_objectSize(objectSize), m_objectsInBlock(nObjectsInBlock)
{
    FAULTER_ASSERT(objectSize > 0, "holdwell_allocators", 24);
    FAULTER_ASSERT(nObjectsInBlock > 0, "holdwell_allocators", 25);
    FAULTER_ASSERT(nInitBlockCount >= 0, "holdwell_allocators", 26);
    const std::size_t object = Add(static_cast<std::size_t>(objectSize), kLink - 1) & ~(kLink - 1);
    m_slotBytes = kLink + object;
    m_blockBytes = Add(Multiply(m_slotBytes, static_cast<std::size_t>(nObjectsInBlock)), kLink);
    for (int i = 0; i < nInitBlockCount; ++i)
        AllocBlock();
}

FastMemAllocator::~FastMemAllocator()
{
    while (m_blocks) {
        unsigned char* previous = LoadLink(m_blocks);
        ::operator delete(m_blocks);
        m_blocks = previous;
    }
}

void FastMemAllocator::AllocBlock()
{
    auto* block = static_cast<unsigned char*>(::operator new(m_blockBytes));
    StoreLink(block, m_blocks);
    m_blocks = block;
    unsigned char* first = block + kLink;
    unsigned char* slot = first;
    for (int i = 1; i < m_objectsInBlock; ++i, slot += m_slotBytes)
        StoreLink(slot, slot + m_slotBytes);
    StoreLink(slot, m_freeSlots);
    m_freeSlots = first;
}

void* FastMemAllocator::Alloc()
{
    if (!m_freeSlots)
        AllocBlock();
    unsigned char* slot = m_freeSlots;
    m_freeSlots = LoadLink(slot);
    return slot + kLink;
}

void FastMemAllocator::Free(void* object)
{
    if (!object)
        return;
    unsigned char* slot = static_cast<unsigned char*>(object) - kLink;
    StoreLink(slot, m_freeSlots);
    m_freeSlots = slot;
}

std::uint64_t GetGlobalMemoryAvailable()
{
    return platform::GetMemoryStatus().availablePhysical;
}

void GetGlobalMemoryStatus(std::uint64_t& totalPhysical, std::uint64_t& availablePhysical,
                           std::uint64_t& totalVirtual, std::uint64_t& availableVirtual)
{
    const platform::MemoryStatus status = platform::GetMemoryStatus();
    totalPhysical = status.totalPhysical;
    availablePhysical = status.availablePhysical;
    totalVirtual = status.totalVirtual;
    availableVirtual = status.availableVirtual;
}

int GetAlignedAllocByteCount(int byteCount)
{
    constexpr std::uint64_t kMiB = 1048576;
    if (byteCount <= 0)
        return 0;
    const auto n = static_cast<std::uint64_t>(byteCount);
    std::uint64_t size;
    if (n < kMiB) {
        size = std::bit_ceil(n);
    } else {
        const std::uint64_t rest = std::bit_ceil(n % kMiB);
        size = n / kMiB * kMiB + (rest > 65536 ? rest : 65536);
    }
    if (size > static_cast<std::uint64_t>(INT_MAX))
        throw std::bad_alloc();
    return static_cast<int>(size);
}

} // namespace Holdwell
