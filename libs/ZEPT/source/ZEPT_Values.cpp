#include "ZEPT_CreateValue.h"
#include "ZEPT_Value.h"

#include <sys/mman.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <new>
#include <type_traits>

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

// The values made inside batches are carved from chunks of kChunkBytes, aligned to
// their size, inside one region of address space reserved for them, so that a
// release tells a carved value from a heap block by its address alone. A chunk
// begins with its count:
//
//   | offset | size | content                                                      |
//   |--------|------|--------------------------------------------------------------|
//   | 0      | 8    | values carved and not yet released, plus kOpenBias while a   |
//   |        |      | thread carves from the chunk (atomic: any thread releases)   |
//   | 8      | 8    | the next free chunk, while the chunk is free                 |
//   | 16     | ...  | the values, each rounded up to 8 bytes                       |
//
// The carving thread counts its values itself and settles the bias when it leaves
// the chunk (full, or at the thread's end): the count reaches 0 only after that,
// when the last value is released, and whoever brings it there frees the chunk.
// Releases are counted the same way: a thread counts the values it releases from
// one chunk, the values of a set being released in the order they were made, and
// takes them off the chunk's count in one step when it releases a value of another
// chunk or ends. Until then the chunk may stay, however few of its values live.
//
// Carved blocks are aligned to 8 bytes, as every value and property set is (no
// payload is wider aligned than a pointer or a 64-bit number): a block of 24 bytes, a
// value of an int, takes 24 bytes rather than 32, and the rows of a result set take
// fewer cache lines to make and to release.
constexpr std::size_t kCarvedAlign = 8;
constexpr std::size_t kChunkBytes = std::size_t(16) << 10;
constexpr std::size_t kChunkHeader = 16;
constexpr std::size_t kCarvedMax = 1024; // larger blocks come from the heap (a property set fits)
constexpr std::size_t kRegionBytes = std::size_t(1) << 30;
// Free chunks that keep their pages: 32 MiB. The rows of one result set read from a
// request take several MiB of chunks (some 7 MiB for 10,000 rows of five values);
// with fewer kept, each read gave back the pages of the one before and took its own
// afresh, a page fault for every 4 KiB.
constexpr std::size_t kWarmChunks = 2048;
constexpr std::int64_t kOpenBias = std::int64_t(1) << 40;

struct Chunk
{
    std::atomic<std::int64_t> live;
    Chunk* next;
};
static_assert(sizeof(Chunk) <= kChunkHeader);

struct BlockCache
{
    FreeBlock* heads[kSizes];
    int counts[kSizes];
    int state;
    int batches;           // the batches standing on the thread
    Chunk* chunk;          // the chunk carved from, or null
    unsigned char* cursor; // its free room, up to limit
    unsigned char* limit;
    std::int64_t carved;   // the values carved from it
    Chunk* releasing;      // the chunk of the values released last, or null
    std::int64_t released; // their number, not yet taken off its count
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

// The region's bounds: set once, when the first chunk is taken. A size of 0 holds
// no address; the size is published after the start.
std::atomic<std::uintptr_t> g_regionStart{0};
std::atomic<std::uintptr_t> g_regionSize{0};

// This and the two carving steps below go unused where blocks are not cached.
[[maybe_unused]] bool Carved(const void* block) noexcept
{
    const std::uintptr_t size = g_regionSize.load(std::memory_order_acquire);
    return reinterpret_cast<std::uintptr_t>(block) - g_regionStart.load(std::memory_order_relaxed) < size;
}

// The free chunks and the region's untouched rest. The free chunks with their pages
// are taken first; beyond kWarmChunks of them a chunk given back returns its pages
// (all but the first, which links it). Made before any value and never destroyed:
// values may be released while the program ends.
class ChunkPool
{
public:
    constexpr ChunkPool() = default;

    Chunk* Take()
    {
        const std::lock_guard<std::mutex> guard(m_Lock);
        if (Chunk* chunk = Pop(m_pWarm)) {
            m_nWarm -= 1;
            return chunk;
        }
        if (Chunk* chunk = Pop(m_pCold))
            return chunk;
        if (!m_bReserved)
            Reserve();
        if (m_nNext == m_nEnd)
            return nullptr; // the region is used up: values take heap blocks
        auto* chunk = reinterpret_cast<Chunk*>(m_nNext);
        m_nNext += kChunkBytes;
        return chunk;
    }
    void Give(Chunk* chunk) noexcept
    {
        const std::lock_guard<std::mutex> guard(m_Lock);
        if (m_nWarm < kWarmChunks) {
            chunk->next = m_pWarm;
            m_pWarm = chunk;
            m_nWarm += 1;
            return;
        }
        madvise(reinterpret_cast<unsigned char*>(chunk) + kPage, kChunkBytes - kPage, MADV_DONTNEED);
        chunk->next = m_pCold;
        m_pCold = chunk;
    }

private:
    static constexpr std::size_t kPage = 4096;

    static Chunk* Pop(Chunk*& list)
    {
        Chunk* chunk = list;
        if (chunk)
            list = chunk->next;
        return chunk;
    }

    // Address space only: the pages are taken as chunks are first carved from.
    void Reserve()
    {
        m_bReserved = true;
        void* region = mmap(nullptr, kRegionBytes + kChunkBytes, PROT_READ | PROT_WRITE,
                            MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (region == MAP_FAILED)
            return;
        const auto start = (reinterpret_cast<std::uintptr_t>(region) + kChunkBytes - 1) & ~(kChunkBytes - 1);
        m_nNext = start;
        m_nEnd = start + kRegionBytes;
        g_regionStart.store(start, std::memory_order_relaxed);
        g_regionSize.store(kRegionBytes, std::memory_order_release);
    }

    std::mutex m_Lock;
    Chunk* m_pWarm = nullptr;
    Chunk* m_pCold = nullptr;
    std::size_t m_nWarm = 0;
    bool m_bReserved = false;
    std::uintptr_t m_nNext = 0, m_nEnd = 0;
};

static_assert(std::is_trivially_destructible_v<ChunkPool>);
constinit ChunkPool g_pool;

void ReleaseFromChunk(Chunk* chunk, std::int64_t count) noexcept
{
    if (chunk->live.fetch_sub(count, std::memory_order_acq_rel) == count)
        g_pool.Give(chunk);
}

// The thread stops carving from its chunk.
void LeaveChunk(BlockCache& cache) noexcept
{
    if (Chunk* chunk = cache.chunk) {
        cache.chunk = nullptr;
        cache.cursor = cache.limit = nullptr;
        ReleaseFromChunk(chunk, kOpenBias - cache.carved);
        cache.carved = 0;
    }
}

// Takes the values the thread released off their chunk's count.
void SettleReleases(BlockCache& cache) noexcept
{
    if (Chunk* chunk = cache.releasing) {
        cache.releasing = nullptr;
        ReleaseFromChunk(chunk, cache.released);
        cache.released = 0;
    }
}

// Gives the thread's blocks back to the heap, leaves its chunk and settles its
// releases when the thread ends.
struct CacheEmptier
{
    ~CacheEmptier()
    {
        LeaveChunk(t_cache);
        SettleReleases(t_cache);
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

// A value of `bytes` (a multiple of kCarvedAlign) carved from a new chunk, the thread's chunk
// being full; null where the thread has ended or no chunk is left.
[[gnu::noinline, maybe_unused]] void* CarveFromNewChunk(BlockCache& cache, std::size_t bytes)
{
    if (!CacheInUse(cache))
        return nullptr;
    LeaveChunk(cache);
    Chunk* chunk = g_pool.Take();
    if (!chunk)
        return nullptr;
    chunk->live.store(kOpenBias, std::memory_order_relaxed);
    cache.chunk = chunk;
    cache.cursor = reinterpret_cast<unsigned char*>(chunk) + kChunkHeader + bytes;
    cache.limit = reinterpret_cast<unsigned char*>(chunk) + kChunkBytes;
    cache.carved = 1;
    return reinterpret_cast<unsigned char*>(chunk) + kChunkHeader;
}

// A carved value released from another chunk than the last one, or the thread's
// first, or after its end (then taken off at once).
[[gnu::noinline, maybe_unused]] void ReleaseCarvedSlowly(BlockCache& cache, Chunk* chunk) noexcept
{
    if (!CacheInUse(cache)) {
        ReleaseFromChunk(chunk, 1);
        return;
    }
    SettleReleases(cache);
    cache.releasing = chunk;
    cache.released = 1;
}

} // namespace

void* AllocateValueBlock(std::size_t size)
{
    if constexpr (kCacheBlocks) {
        BlockCache& cache = t_cache;
        if (cache.batches > 0 && size <= kCarvedMax) {
            const std::size_t bytes = (size + kCarvedAlign - 1) & ~(kCarvedAlign - 1);
            if (static_cast<std::size_t>(cache.limit - cache.cursor) >= bytes) {
                void* block = cache.cursor;
                cache.cursor += bytes;
                cache.carved += 1;
                return block;
            }
            if (void* block = CarveFromNewChunk(cache, bytes))
                return block;
        }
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
        BlockCache& cache = t_cache;
        if (Carved(block)) {
            auto* chunk =
                reinterpret_cast<Chunk*>(reinterpret_cast<std::uintptr_t>(block) & ~(kChunkBytes - 1));
            if (chunk == cache.releasing)
                cache.released += 1;
            else
                ReleaseCarvedSlowly(cache, chunk);
            return;
        }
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
    Private::t_cache.batches += 1;
}

ValueBatch::~ValueBatch()
{
    Private::t_cache.batches -= 1;
}

} // namespace ZEPT
