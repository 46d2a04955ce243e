#include "ZEPT_CreateValue.h"
#include "ZEPT_Value.h"

#include <Holdwell_BlockBatch.h>

#include <cstdlib>
#include <new>

namespace ZEPT {

#define ZEPT_INSTANTIATE_VALUE(T) template class Value<T>;
ZEPT_VALUE_INSTANCES(ZEPT_INSTANTIATE_VALUE)
#undef ZEPT_INSTANTIATE_VALUE

// Values carved inside a batch are aligned to 8 bytes (see AllocateValueBlock); the
// other payloads are pointers.
#define ZEPT_CHECK_CARVED_ALIGNMENT(T) static_assert(alignof(Value<T>) <= 8);
ZEPT_VALUE_INSTANCES(ZEPT_CHECK_CARVED_ALIGNMENT)
#undef ZEPT_CHECK_CARVED_ALIGNMENT

namespace Private {

namespace {

// Under AddressSanitizer every value has a heap block of its own, so that a value
// used after its release is reported.
constexpr bool kCacheBlocks = !Holdwell::kAddressSanitizer;

// The released blocks of one thread: a list for each size from 8 to 64 bytes in
// steps of 8, linked through their first word, each of at most kKept blocks. Every
// block is one of the heap's of exactly its list's size, so a block goes back to the
// heap as it came, whoever made it and whichever thread releases it. Inside a batch
// values are carved instead (Holdwell_BlockBatch.h).
//
//   | state   | meaning                                                        |
//   |---------|----------------------------------------------------------------|
//   | kUnused | nothing kept yet; the emptying at the thread's end not set up  |
//   | kInUse  | blocks are kept; the thread's end gives them back to the heap  |
//   | kGone   | the thread's end has passed: blocks go straight to the heap    |
constexpr std::size_t kStep = 8;
constexpr std::size_t kSizes = 8;
constexpr int kKept = 32;

enum CacheState : int
{
    kUnused = 0,
    kInUse = 1,
    kGone = 2,
};

struct FreeBlock
{
    FreeBlock* next;
};

struct BlockCache
{
    FreeBlock* heads[kSizes];
    int counts[kSizes];
    int state;
};

// Trivially made and destroyed, so reading it costs one load at every point of the
// thread's life, its end included. ZEPT is loaded with the program, which lets the
// variable live in the initial thread storage.
constinit thread_local BlockCache t_cache __attribute__((tls_model("initial-exec"))) = {};

// Value blocks come from the C heap directly, without the two calls of the global
// operators around it; every block is made and given back here, and nowhere else.
void* HeapBlock(std::size_t size)
{
    if (void* block = std::malloc(size == 0 ? 1 : size))
        return block;
    throw std::bad_alloc();
}

void FreeHeapBlock(void* block) noexcept
{
    std::free(block);
}

// Gives the thread's blocks back to the heap when the thread ends.
struct CacheEmptier
{
    ~CacheEmptier()
    {
        for (std::size_t slot = 0; slot < kSizes; ++slot) {
            while (FreeBlock* block = t_cache.heads[slot]) {
                t_cache.heads[slot] = block->next;
                FreeHeapBlock(block);
            }
            t_cache.counts[slot] = 0;
        }
        t_cache.state = kGone;
    }
};

// The list of blocks of `size` bytes; kSizes for a size that is not cached.
std::size_t SlotOf(std::size_t size)
{
    return size % kStep == 0 && size != 0 && size <= kSizes * kStep ? size / kStep - 1 : kSizes;
}

// Sets up the emptying at the thread's end; false after that end.
bool CacheInUse(BlockCache& cache) noexcept
{
    if (cache.state == kUnused) {
        thread_local CacheEmptier emptier;
        cache.state = kInUse;
    }
    return cache.state == kInUse;
}

} // namespace

void* AllocateValueBlock(std::size_t size)
{
    if constexpr (kCacheBlocks) {
        if (void* block = Holdwell::CarveBatchBlock(size))
            return block;
        BlockCache& cache = t_cache;
        const std::size_t slot = SlotOf(size);
        if (slot < kSizes) {
            if (FreeBlock* block = cache.heads[slot]) {
                cache.heads[slot] = block->next;
                --cache.counts[slot];
                return block;
            }
        }
    }
    return HeapBlock(size);
}

namespace {

// A block released while its thread keeps none yet (the first one, when the emptying
// at the thread's end is set up), while it can keep no more, or after its end.
[[gnu::noinline]] void FreeValueBlockSlowly(void* block, std::size_t size) noexcept
{
    BlockCache& cache = t_cache;
    if (kCacheBlocks && SlotOf(size) < kSizes && cache.state == kUnused) {
        CacheInUse(cache);
        FreeValueBlock(block, size);
        return;
    }
    FreeHeapBlock(block);
}

} // namespace

void FreeValueBlock(void* block, std::size_t size) noexcept
{
    if constexpr (kCacheBlocks) {
        if (Holdwell::ReleaseCarvedBlock(block))
            return;
        BlockCache& cache = t_cache;
        const std::size_t slot = SlotOf(size);
        if (slot < kSizes && cache.state == kInUse) {
            if (cache.counts[slot] < kKept) {
                auto* freed = static_cast<FreeBlock*>(block);
                freed->next = cache.heads[slot];
                cache.heads[slot] = freed;
                ++cache.counts[slot];
                return;
            }
            // A full list: the block goes to the heap here, as every block of a set
            // released whole after the first kKept does.
            FreeHeapBlock(block);
            return;
        }
    }
    FreeValueBlockSlowly(block, size);
}

} // namespace Private

ValueBatch::ValueBatch() noexcept
{
    Holdwell::EnterBlockBatch();
}

ValueBatch::~ValueBatch()
{
    Holdwell::LeaveBlockBatch();
}

} // namespace ZEPT
