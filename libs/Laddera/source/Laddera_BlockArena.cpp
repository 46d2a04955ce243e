#include "Laddera_BlockArena.h"

#include <Faulter_Errors.h>

#include <algorithm>
#include <cstring>
#include <new>

#include <sys/mman.h>

#ifdef LADDERA_ASAN
#define LADDERA_ARENA_POISON(p, n) ASAN_POISON_MEMORY_REGION(p, n)
#define LADDERA_ARENA_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION(p, n)
#else
#define LADDERA_ARENA_POISON(p, n) ((void)(p), (void)(n))
#define LADDERA_ARENA_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

namespace Laddera {

BlockArena::BlockArena() = default;

BlockArena::~BlockArena()
{
    for (Chunk* chunk : m_Chunks) {
        LADDERA_ARENA_UNPOISON(chunk, kChunkBytes);
        ::munmap(chunk, kChunkBytes);
    }
}

BlockArena& BlockArena::Shared()
{
    // Constructed in place and never destroyed: see the declaration.
    alignas(BlockArena) static unsigned char storage[sizeof(BlockArena)];
    static BlockArena* const arena = new (storage) BlockArena();
    return *arena;
}

std::size_t BlockArena::ClassOf(std::size_t bytes)
{
    if (bytes == 0 || bytes > kMaxBlockBytes)
        Faulter::ThrowAssertException("0 < bytes && bytes <= kMaxBlockBytes", "Laddera_BlockArena", __LINE__);
    return (bytes + kGranule - 1) / kGranule;
}

BlockArena::Chunk* BlockArena::ChunkOf(void* block)
{
    return reinterpret_cast<Chunk*>(reinterpret_cast<std::uintptr_t>(block) & ~(kChunkBytes - 1));
}

// A free block holds the next one of its list in its first word; the rest of it,
// and the word too between uses, stays poisoned under AddressSanitizer.
void* BlockArena::NextFree(void* block)
{
    void* next = nullptr;
    LADDERA_ARENA_UNPOISON(block, sizeof(void*));
    std::memcpy(&next, block, sizeof(void*));
    LADDERA_ARENA_POISON(block, sizeof(void*));
    return next;
}

void BlockArena::SetNextFree(void* block, void* next)
{
    LADDERA_ARENA_UNPOISON(block, sizeof(void*));
    std::memcpy(block, &next, sizeof(void*));
    LADDERA_ARENA_POISON(block, sizeof(void*));
}

BlockArena::Chunk* BlockArena::NewChunk()
{
    // Twice the size, so that an aligned chunk lies inside; the rest goes back.
    void* mapped =
        ::mmap(nullptr, 2 * kChunkBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED)
        throw std::bad_alloc();
    char* const begin = static_cast<char*>(mapped);
    char* const aligned = reinterpret_cast<char*>(
        (reinterpret_cast<std::uintptr_t>(begin) + kChunkBytes - 1) & ~(kChunkBytes - 1));
    if (aligned > begin)
        ::munmap(begin, static_cast<std::size_t>(aligned - begin));
    char* const end = aligned + kChunkBytes;
    if (begin + 2 * kChunkBytes > end)
        ::munmap(end, static_cast<std::size_t>(begin + 2 * kChunkBytes - end));
    Chunk* chunk = new (aligned) Chunk{};
    try {
        m_Chunks.push_back(chunk);
    } catch (...) {
        ::munmap(aligned, kChunkBytes);
        throw;
    }
    LADDERA_ARENA_POISON(aligned + kHeaderBytes, kChunkBytes - kHeaderBytes);
    return chunk;
}

void* BlockArena::Take(std::size_t bytes)
{
    const std::size_t c = ClassOf(bytes);
    const std::lock_guard<std::mutex> lock(m_Mutex);
    return Take_(c);
}

int BlockArena::TakeSome(std::size_t bytes, void** blocks, int count)
{
    const std::size_t c = ClassOf(bytes);
    const std::lock_guard<std::mutex> lock(m_Mutex);
    int taken = 0;
    try {
        for (; taken < count; ++taken)
            blocks[taken] = Take_(c);
    } catch (const std::bad_alloc&) {
        if (taken == 0)
            throw;
    }
    return taken;
}

void* BlockArena::Take_(std::size_t c)
{
    const std::size_t size = c * kGranule;
    void* block = nullptr;
    if (Chunk* from = m_Free[c]) {
        block = from->free[c];
        from->free[c] = NextFree(block);
        if (!from->free[c])
            UnchainChunk(c, from);
    } else {
        if (static_cast<std::size_t>(m_pCutEnd - m_pCut) < size) {
            // The chunk cut out may take a huge page from now on. A chunk advised at
            // once faults in a whole huge page at its first write, which the system
            // clears, and on a virtual machine whose host took the memory back fetches
            // anew first: some 15 ms a chunk there, against 0.3 ms for the small pages
            // faulted in as its blocks are cut. The small pages of a chunk advised
            // once it is full are gathered into a huge page by the kernel's own thread.
            // Only a hint: without transparent huge pages the chunk keeps small ones.
            if (m_pCutting)
                ::madvise(m_pCutting, kChunkBytes, MADV_HUGEPAGE);
            Chunk* chunk = NewChunk();
            // The chunk cut before, if empty, may now go back.
            const bool leftEmpty = m_pCutting && m_pCutting->out == 0;
            m_pCutting = chunk;
            m_pCut = reinterpret_cast<char*>(chunk) + kHeaderBytes;
            m_pCutEnd = reinterpret_cast<char*>(chunk) + kChunkBytes;
            if (leftEmpty && ++m_nEmptyChunks > SpareChunks())
                ReleaseEmptyChunks();
        }
        block = m_pCut;
        m_pCut += size;
    }
    Chunk* chunk = ChunkOf(block);
    if (chunk->out++ == 0 && chunk != m_pCutting)
        --m_nEmptyChunks;
    ++m_nBlocksOut;
    LADDERA_ARENA_UNPOISON(block, size);
    return block;
}

void BlockArena::Give(void* block, std::size_t bytes)
{
    const std::size_t c = ClassOf(bytes);
    const std::lock_guard<std::mutex> lock(m_Mutex);
    LADDERA_ARENA_POISON(block, c * kGranule);
    Chunk* chunk = ChunkOf(block);
    SetNextFree(block, chunk->free[c]);
    if (!chunk->free[c])
        ChainChunk(c, chunk);
    chunk->free[c] = block;
    --m_nBlocksOut;
    if (--chunk->out == 0 && chunk != m_pCutting && ++m_nEmptyChunks > SpareChunks())
        ReleaseEmptyChunks();
}

int BlockArena::SpareChunks() const
{
    return std::max(kSpareChunks, static_cast<int>(m_Chunks.size() / kSpareShare));
}

void BlockArena::ChainChunk(std::size_t c, Chunk* chunk)
{
    chunk->prev[c] = nullptr;
    chunk->next[c] = m_Free[c];
    if (m_Free[c])
        m_Free[c]->prev[c] = chunk;
    m_Free[c] = chunk;
}

void BlockArena::UnchainChunk(std::size_t c, Chunk* chunk)
{
    (chunk->prev[c] ? chunk->prev[c]->next[c] : m_Free[c]) = chunk->next[c];
    if (chunk->next[c])
        chunk->next[c]->prev[c] = chunk->prev[c];
}

void BlockArena::ReleaseEmptyChunks()
{
    const auto keep = std::partition(m_Chunks.begin(), m_Chunks.end(),
                                     [this](Chunk* chunk) { return chunk->out != 0 || chunk == m_pCutting; });
    for (auto it = keep; it != m_Chunks.end(); ++it) {
        // All its blocks are on its own free lists: they go with it.
        for (std::size_t c = 0; c < kClasses; ++c)
            if ((*it)->free[c])
                UnchainChunk(c, *it);
        LADDERA_ARENA_UNPOISON(*it, kChunkBytes);
        ::munmap(*it, kChunkBytes);
    }
    m_Chunks.erase(keep, m_Chunks.end());
    m_nEmptyChunks = 0;
}

int BlockArena::ChunkCount() const
{
    const std::lock_guard<std::mutex> lock(m_Mutex);
    return static_cast<int>(m_Chunks.size());
}

long long BlockArena::BlocksOut() const
{
    const std::lock_guard<std::mutex> lock(m_Mutex);
    return m_nBlocksOut;
}

} // namespace Laddera
