#include "Holdwell_BlockBatch.h"

#include <sys/mman.h>

#include <mutex>
#include <type_traits>
#include <utility>

namespace Holdwell {

namespace Private {

constinit thread_local CarvingState t_carving __attribute__((tls_model("initial-exec"))) = {};
std::atomic<std::uintptr_t> g_carvedStart{0};
std::atomic<std::uintptr_t> g_carvedSize{0};

namespace {

// Under AddressSanitizer no batch is counted, so that nothing is carved.
constexpr bool kCarve = !kAddressSanitizer;

// The blocks are carved from chunks of kChunkBytes, aligned to their size, inside
// one region of address space reserved for them, so that a release tells a carved
// block from a heap block by its address alone. A chunk begins with its count:
//
//   | offset | size | content                                                      |
//   |--------|------|--------------------------------------------------------------|
//   | 0      | 8    | blocks carved and not yet released, plus kOpenBias while a   |
//   |        |      | thread carves from the chunk (atomic: any thread releases)   |
//   | 8      | 8    | the next free chunk, while the chunk is free                 |
//   | 16     | ...  | the blocks, each rounded up to 8 bytes                       |
//
// The carving thread counts its blocks itself and settles the bias when it leaves
// the chunk (full, or at the thread's end): the count reaches 0 only after that,
// when the last block is released, and whoever brings it there frees the chunk.
// Releases are counted the same way: a thread counts the blocks it releases from
// one chunk, the blocks of a set being released in the order they were made, and
// takes them off the chunk's count in one step when it leaves that chunk or ends.
// It counts for two chunks at once, the last two it released from: a set's objects and
// the texts they own were often carved apart (the tags before the fields that hold
// them), and their releases take turns between the two chunks. Until it settles, a
// chunk may stay, however few of its blocks live.
//
// Blocks are aligned to 8 bytes, as every value, property set and text block is (no
// payload is wider aligned than a pointer or a 64-bit number): a block of 24 bytes, a
// value of an int, takes 24 bytes rather than 32, and the rows of a result set take
// fewer cache lines to make and to release.
constexpr std::size_t kChunkHeader = 16;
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

enum CarvingStage : int
{
    kUnused = 0, // nothing carved or released yet; the settling at the thread's end not set up
    kInUse = 1,  // the thread's end leaves its chunk and settles its releases
    kGone = 2,   // the thread's end has passed: releases are taken off at once
};

constinit thread_local int t_stage __attribute__((tls_model("initial-exec"))) = kUnused;

// The chunk released from before the one in t_carving, with the blocks released from it
// and not yet taken off its count.
struct EarlierRelease
{
    void* chunk;
    std::int64_t released;
};
constinit thread_local EarlierRelease t_earlier __attribute__((tls_model("initial-exec"))) = {};

// The free chunks and the region's untouched rest. The free chunks with their pages
// are taken first; beyond kWarmChunks of them a chunk given back returns its pages
// (all but the first, which links it). Made before any block and never destroyed:
// blocks may be released while the program ends.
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
            return nullptr; // the region is used up: blocks come from the heap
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
        g_carvedStart.store(start, std::memory_order_relaxed);
        g_carvedSize.store(kRegionBytes, std::memory_order_release);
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
void LeaveChunk(CarvingState& state) noexcept
{
    if (auto* chunk = static_cast<Chunk*>(state.chunk)) {
        state.chunk = nullptr;
        state.cursor = state.limit = nullptr;
        ReleaseFromChunk(chunk, kOpenBias - state.carved);
        state.carved = 0;
    }
}

// Takes the blocks the thread released off their chunks' counts.
void SettleReleases(CarvingState& state) noexcept
{
    if (auto* chunk = static_cast<Chunk*>(t_earlier.chunk)) {
        const std::int64_t released = t_earlier.released;
        t_earlier = {};
        ReleaseFromChunk(chunk, released);
    }
    if (auto* chunk = static_cast<Chunk*>(state.releasing)) {
        state.releasing = nullptr;
        ReleaseFromChunk(chunk, state.released);
        state.released = 0;
    }
}

// Leaves the thread's chunk and settles its releases when the thread ends.
struct CarvingEnd
{
    ~CarvingEnd()
    {
        LeaveChunk(t_carving);
        SettleReleases(t_carving);
        t_stage = kGone;
    }
};

// Sets up the settling at the thread's end; false after that end.
bool CarvingInUse() noexcept
{
    if (t_stage == kUnused) {
        thread_local CarvingEnd end;
        t_stage = kInUse;
    }
    return t_stage == kInUse;
}

} // namespace

void* CarveFromNewChunk(std::size_t bytes)
{
    CarvingState& state = t_carving;
    if (!CarvingInUse())
        return nullptr;
    LeaveChunk(state);
    Chunk* chunk = g_pool.Take();
    if (!chunk)
        return nullptr;
    chunk->live.store(kOpenBias, std::memory_order_relaxed);
    state.chunk = chunk;
    state.cursor = reinterpret_cast<unsigned char*>(chunk) + kChunkHeader + bytes;
    state.limit = reinterpret_cast<unsigned char*>(chunk) + kChunkBytes;
    state.carved = 1;
    return reinterpret_cast<unsigned char*>(chunk) + kChunkHeader;
}

void ReleaseCarvedSlowly(void* chunkBlock) noexcept
{
    auto* chunk = static_cast<Chunk*>(chunkBlock);
    if (!CarvingInUse()) {
        ReleaseFromChunk(chunk, 1);
        return;
    }
    CarvingState& state = t_carving;
    EarlierRelease& earlier = t_earlier;
    if (chunk == earlier.chunk) {
        earlier.chunk = state.releasing;
        std::swap(earlier.released, state.released);
        state.releasing = chunk;
        state.released += 1;
        return;
    }
    // The earlier of the two settles; the one counted so far becomes the earlier.
    if (auto* settling = static_cast<Chunk*>(earlier.chunk))
        ReleaseFromChunk(settling, earlier.released);
    earlier = {state.releasing, state.released};
    state.releasing = chunk;
    state.released = 1;
}

} // namespace Private

void EnterBlockBatch() noexcept
{
    if constexpr (Private::kCarve)
        Private::t_carving.batches += 1;
}

void LeaveBlockBatch() noexcept
{
    if constexpr (Private::kCarve)
        Private::t_carving.batches -= 1;
}

} // namespace Holdwell
