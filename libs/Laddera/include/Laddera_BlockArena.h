// BlockArena: the memory of node blocks, in chunks of 2 MiB.
//
// A search over a large list touches nodes spread over the heap: each one a miss of
// the address translation cache as much as of the data cache. The arena cuts blocks
// from chunks of 2 MiB, each aligned to its size and offered to the kernel for one
// transparent huge page, so that a few translations cover every node in memory.
//
// A chunk starts with a header counting the blocks it has out and holding its own
// free list of each size class (16-byte steps); the rest is cut in order. A block
// that comes back goes on its chunk's free list of its class. The chunks that have
// a free block of a class are chained for that class, the one that got its first
// such block last at the front: the next block of the class is taken from there
// before anything is cut. Once more than kSpareChunks chunks, or an eighth of them,
// have no block out, the empty ones leave the chains and go back to the system; the
// chunk being cut stays. Releasing a chunk touches its header only, never a block:
// a great many chunks emptying one after another (a large list closed) cost no
// more than their count.
//
// One mutex guards it all: the arena sits behind the per-thread pools of the nodes,
// which take from it only when they run dry and give back what they cannot keep.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

// Under AddressSanitizer the node pools and the arena poison the blocks they hold.
#if defined(__SANITIZE_ADDRESS__)
#define LADDERA_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define LADDERA_ASAN 1
#endif
#endif
#ifdef LADDERA_ASAN
#include <sanitizer/asan_interface.h>
#endif

namespace Laddera {

class BlockArena
{
public:
    static constexpr std::size_t kChunkBytes = std::size_t(2) << 20;
    static constexpr std::size_t kGranule = 16;
    static constexpr std::size_t kMaxBlockBytes = 4096;
    static constexpr int kSpareChunks = 2;
    // Empty chunks kept are at most one in this many of all chunks (or kSpareChunks).
    static constexpr std::size_t kSpareShare = 8;

    BlockArena();
    // Every chunk goes back to the system: blocks still out die with it.
    ~BlockArena();
    BlockArena(const BlockArena&) = delete;
    BlockArena& operator=(const BlockArena&) = delete;

    // The process's arena. It is never destroyed, so that blocks given back at the
    // program's end, after every static object went, still find it.
    static BlockArena& Shared();

    // A block of `bytes` (1 to kMaxBlockBytes), aligned to kGranule; std::bad_alloc
    // where the system has no chunk to give.
    void* Take(std::size_t bytes);
    // Up to `count` blocks of `bytes` at once, under one lock, into `blocks`; answers
    // how many (all of them, or std::bad_alloc where the system has no chunk to give
    // and none was taken yet).
    int TakeSome(std::size_t bytes, void** blocks, int count);
    // Takes back a block Take answered for the same number of bytes.
    void Give(void* block, std::size_t bytes);

    // What the arena holds: chunks taken from the system, and blocks out.
    int ChunkCount() const;
    long long BlocksOut() const;

private:
    static constexpr std::size_t kClasses = kMaxBlockBytes / kGranule + 1;
    struct Chunk
    {
        long long out; // blocks of this chunk not on a free list
        // By class: the first free block, and the chunk's neighbours in the chain of
        // chunks with a free block of the class (null at its ends).
        void* free[kClasses];
        Chunk* prev[kClasses];
        Chunk* next[kClasses];
    };
    static constexpr std::size_t kHeaderBytes = (sizeof(Chunk) + 63) / 64 * 64;

    static std::size_t ClassOf(std::size_t bytes);
    // Take's work, with the lock held.
    void* Take_(std::size_t c);
    static Chunk* ChunkOf(void* block);
    static void* NextFree(void* block);
    static void SetNextFree(void* block, void* next);
    Chunk* NewChunk();
    int SpareChunks() const;
    // Into, and out of, the chain of class c.
    void ChainChunk(std::size_t c, Chunk* chunk);
    void UnchainChunk(std::size_t c, Chunk* chunk);
    // Returns every empty chunk but the one being cut to the system.
    void ReleaseEmptyChunks();

    mutable std::mutex m_Mutex;
    // By class, the first chunk of its chain.
    Chunk* m_Free[kClasses] = {};
    std::vector<Chunk*> m_Chunks;
    Chunk* m_pCutting = nullptr;
    char* m_pCut = nullptr;
    char* m_pCutEnd = nullptr;
    int m_nEmptyChunks = 0;
    long long m_nBlocksOut = 0;
};

} // namespace Laddera
