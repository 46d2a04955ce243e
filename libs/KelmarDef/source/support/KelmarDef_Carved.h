// The blocks of the definition objects a file makes by the thousand (field
// definitions, tags): carved one after the other from a block batch's chunks while a
// Holdwell::BlockBatch stands on the thread, a heap block each otherwise. Such objects
// live and go with their set, as a batch's blocks should.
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

} // namespace Private
} // namespace KelmarDef
