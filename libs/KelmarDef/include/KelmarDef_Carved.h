// The blocks of the definition objects a file makes by the thousand (field
// definitions, tags, the lists of their display texts): carved one after the other
// from a block batch's chunks while a Holdwell::BlockBatch stands on the thread, a heap
// block each otherwise. Such objects live and go with their set, as a batch's blocks
// should.
#pragma once

#include <Holdwell_BlockBatch.h>

#include <cstddef>
#include <new>

namespace KelmarDef {
namespace Private {

inline void* NewCarvedObject(std::size_t size)
{
    if (void* block = Holdwell::CarveBatchBlock(size))
        return block;
    return ::operator new(size);
}

inline void DeleteCarvedObject(void* block) noexcept
{
    if (!Holdwell::ReleaseCarvedBlock(block))
        ::operator delete(block);
}

// The same for the elements of a container (aligned to 8 at most).
template <class T>
struct CarvedAllocator
{
    static_assert(alignof(T) <= alignof(std::max_align_t) && alignof(T) <= 8);
    using value_type = T;

    CarvedAllocator() = default;
    template <class U>
    CarvedAllocator(const CarvedAllocator<U>&) noexcept
    {}

    T* allocate(std::size_t count) { return static_cast<T*>(NewCarvedObject(count * sizeof(T))); }
    void deallocate(T* block, std::size_t) noexcept { DeleteCarvedObject(block); }

    friend bool operator==(const CarvedAllocator&, const CarvedAllocator&) { return true; }
};

} // namespace Private
} // namespace KelmarDef
