#include "documents/kelmardoc_fieldstore.h"

#include <atomic>
#include <cstdint>
#include <new>

#include <sanitizer/asan_interface.h>

namespace KelmarDoc {
namespace Private {

struct FieldBlock
{
    std::atomic<std::int32_t> count;
    std::uint32_t used; // bytes handed out behind the header
    LastReadDefinition lastRead;
};

namespace {

constexpr std::size_t kAlign = 16;
constexpr std::size_t kHeader = 64; // the block's count, use and note, rounded up
constexpr std::size_t kNote = 16;   // before each object, so that it stays aligned
constexpr std::size_t kLine = 64;   // a cache line: where an object on the heap starts
// Room for the twenty-odd fields of a common document.
constexpr std::size_t kBlockBytes = 8192;

static_assert(sizeof(FieldBlock) <= kHeader);

constexpr std::size_t Rounded(std::size_t size)
{
    return (size + kAlign - 1) / kAlign * kAlign;
}

FieldBlock*& NoteOf(char* at)
{
    return *reinterpret_cast<FieldBlock**>(at);
}

// Where the heap block of an object on the heap starts: the note's second word.
char*& HeapStartOf(char* at)
{
    return *reinterpret_cast<char**>(at + sizeof(FieldBlock*));
}

void Release(FieldBlock* block) noexcept
{
    // The last one to go sees every write of those gone before it.
    if (block->count.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return;
    ASAN_UNPOISON_MEMORY_REGION(block, kBlockBytes);
    block->~FieldBlock();
    ::operator delete(block);
}

} // namespace

void* AllocateInFieldStore(FieldBlock*& current, std::size_t size)
{
    const std::size_t need = kNote + Rounded(size);
    if (need > kBlockBytes - kHeader)
        return AllocateWithNote(size);
    if (!current || current->used + need > kBlockBytes - kHeader) {
        ReleaseFieldStore(current);
        current = new (::operator new(kBlockBytes)) FieldBlock{{1}, 0, {}};
        // What is not handed out is off limits, as a heap block's end would be.
        ASAN_POISON_MEMORY_REGION(reinterpret_cast<char*>(current) + kHeader, kBlockBytes - kHeader);
    }
    char* at = reinterpret_cast<char*>(current) + kHeader + current->used;
    current->used += static_cast<std::uint32_t>(need);
    current->count.fetch_add(1, std::memory_order_relaxed);
    ASAN_UNPOISON_MEMORY_REGION(at, need);
    NoteOf(at) = current;
    return at + kNote;
}

void* AllocateWithNote(std::size_t size)
{
    // The object starts a cache line, so that the first 256 bytes of a field, which hold
    // what a save reads of it, lie in four lines; the note keeps the heap block's start.
    char* const at = static_cast<char*>(::operator new(kLine + size));
    const std::uintptr_t start = reinterpret_cast<std::uintptr_t>(at) + kNote;
    char* const object = at + ((start + kLine - 1) / kLine * kLine - start) + kNote;
    NoteOf(object - kNote) = nullptr;
    HeapStartOf(object - kNote) = at;
    return object;
}

void FreeWithNote(void* object, std::size_t size) noexcept
{
    if (!object)
        return;
    char* at = static_cast<char*>(object) - kNote;
    FieldBlock* block = NoteOf(at);
    if (!block) {
        ::operator delete(HeapStartOf(at));
        return;
    }
    // A stored object's place is never handed out again: a use after its delete
    // stays an error the address checker reports.
    ASAN_POISON_MEMORY_REGION(at, kNote + Rounded(size));
    Release(block);
}

LastReadDefinition* LastReadDefinitionOf(FieldBlock* current) noexcept
{
    return current ? &current->lastRead : nullptr;
}

void ReleaseFieldStore(FieldBlock*& current) noexcept
{
    if (!current)
        return;
    FieldBlock* block = current;
    current = nullptr;
    Release(block);
}

} // namespace Private
} // namespace KelmarDoc
