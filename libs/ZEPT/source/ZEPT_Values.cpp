#include "ZEPT_Value.h"

#include <cstdlib>
#include <new>

namespace ZEPT {

#define ZEPT_INSTANTIATE_VALUE(T) template class Value<T>;
ZEPT_VALUE_INSTANCES(ZEPT_INSTANTIATE_VALUE)
#undef ZEPT_INSTANTIATE_VALUE

namespace Private {

namespace {

// Under AddressSanitizer every value has a heap block of its own, so that a value
// used after its release is reported.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kCacheBlocks = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kCacheBlocks = false;
#else
constexpr bool kCacheBlocks = true;
#endif
#else
constexpr bool kCacheBlocks = true;
#endif

// The released blocks of one thread: a list for each size from 8 to 64 bytes in
// steps of 8, linked through their first word, each of at most kKept blocks. Every
// block is one of the heap's of exactly its list's size, so a block goes back to the
// heap as it came, whoever made it and whichever thread releases it.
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

} // namespace

void* AllocateValueBlock(std::size_t size)
{
    if constexpr (kCacheBlocks) {
        const std::size_t slot = SlotOf(size);
        if (slot < kSizes) {
            BlockCache& cache = t_cache;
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
        thread_local CacheEmptier emptier;
        cache.state = kInUse;
        FreeValueBlock(block, size);
        return;
    }
    FreeHeapBlock(block);
}

} // namespace

void FreeValueBlock(void* block, std::size_t size) noexcept
{
    if constexpr (kCacheBlocks) {
        const std::size_t slot = SlotOf(size);
        BlockCache& cache = t_cache;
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

} // namespace ZEPT
