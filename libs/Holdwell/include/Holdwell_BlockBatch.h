// Blocks carved in batches: while a BlockBatch stands on a thread, the small blocks
// that the thread's values, property sets and texts ask for are carved one after the
// other from chunks of 16 KiB instead of taking a heap block each. Things made
// together and released together (the rows of a result set read from a request, some
// sixty thousand blocks at a time) then cost a few instructions to make and release,
// lie side by side in memory, and spare the heap a block each.
//
// A chunk goes back when the last block carved from it is released, on whatever
// thread: a thread counts the blocks it releases from the last two chunks it released
// from and settles a chunk's when it has released from two others since or ends, so
// those two chunks may wait until then. The thread keeps carving from its chunk across batches
// until it is full. A block kept long keeps its chunk alive: a batch is for things
// that die together. Batches nest. Under AddressSanitizer nothing is carved, so that
// a use after release is reported.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace Holdwell {

// Whether the program is built with AddressSanitizer, under which blocks are neither
// carved nor kept for reuse, so that a block used after its release is reported.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kAddressSanitizer = true;
#else
inline constexpr bool kAddressSanitizer = false;
#endif
#else
inline constexpr bool kAddressSanitizer = false;
#endif

// Whether the program is built with ThreadSanitizer, which does not see the ordering a
// fence gives: code that orders by a fence takes an atomic step there instead.
#if defined(__SANITIZE_THREAD__)
inline constexpr bool kThreadSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
inline constexpr bool kThreadSanitizer = true;
#else
inline constexpr bool kThreadSanitizer = false;
#endif
#else
inline constexpr bool kThreadSanitizer = false;
#endif

// A batch entered and left without a scope object of this class, for the scope
// class of another library.
void EnterBlockBatch() noexcept;
void LeaveBlockBatch() noexcept;

class BlockBatch
{
public:
    BlockBatch() noexcept { EnterBlockBatch(); }
    ~BlockBatch() { LeaveBlockBatch(); }
    BlockBatch(const BlockBatch&) = delete;
    BlockBatch& operator=(const BlockBatch&) = delete;
};

namespace Private {

// The carving of one thread: the batches standing on it, the chunk carved from and
// its free room (cursor up to limit), and the chunk of the blocks released last with
// their number, not yet taken off its count.
struct CarvingState
{
    int batches;
    std::int64_t carved; // the blocks carved from `chunk`
    unsigned char* cursor;
    unsigned char* limit;
    void* chunk;
    void* releasing;
    std::int64_t released;
};

// Trivially made and destroyed, so reading it costs one load at every point of the
// thread's life; Holdwell is loaded with the program, which lets the variable live in
// the initial thread storage.
extern constinit thread_local CarvingState t_carving __attribute__((tls_model("initial-exec")));

// The bounds of the region of address space the chunks come from: a size of 0 (no
// region yet) holds no address. The size is published after the start.
extern std::atomic<std::uintptr_t> g_carvedStart;
extern std::atomic<std::uintptr_t> g_carvedSize;

inline constexpr std::size_t kCarveAlign = 8;
inline constexpr std::size_t kCarveMax = 1024; // larger blocks are never carved
inline constexpr std::size_t kChunkBytes = std::size_t(16) << 10;

// `bytes` (a multiple of kCarveAlign) from a new chunk, the thread's being full; null
// where the thread has ended or no chunk is left.
void* CarveFromNewChunk(std::size_t bytes);
// A carved block released from another chunk than the last one (it may be the one
// before).
void ReleaseCarvedSlowly(void* chunk) noexcept;

} // namespace Private

// Whether a batch stands on the thread: one load, for a caller that keeps its carving
// out of its usual way.
inline bool InBlockBatch() noexcept
{
    return Private::t_carving.batches > 0;
}

// Whether `block` was carved by CarveBatchBlock (one load and a comparison).
inline bool IsCarvedBlock(const void* block) noexcept
{
    const std::uintptr_t size = Private::g_carvedSize.load(std::memory_order_acquire);
    return reinterpret_cast<std::uintptr_t>(block) - Private::g_carvedStart.load(std::memory_order_relaxed) <
           size;
}

// A block of `size` bytes aligned to 8, carved while a batch stands on the thread;
// null outside a batch, beyond 1 KiB, or where no chunk can be had (the caller then
// takes a heap block).
inline void* CarveBatchBlock(std::size_t size)
{
    Private::CarvingState& state = Private::t_carving;
    if (state.batches <= 0 || size > Private::kCarveMax)
        return nullptr;
    const std::size_t bytes = (size + Private::kCarveAlign - 1) & ~(Private::kCarveAlign - 1);
    if (static_cast<std::size_t>(state.limit - state.cursor) >= bytes) {
        void* block = state.cursor;
        state.cursor += bytes;
        state.carved += 1;
        return block;
    }
    return Private::CarveFromNewChunk(bytes);
}

// Whether `block` was carved by CarveBatchBlock: its release is then counted here,
// and the caller does nothing more; any other block is the caller's to free.
inline bool ReleaseCarvedBlock(void* block) noexcept
{
    if (!IsCarvedBlock(block))
        return false;
    Private::CarvingState& state = Private::t_carving;
    void* chunk =
        reinterpret_cast<void*>(reinterpret_cast<std::uintptr_t>(block) & ~(Private::kChunkBytes - 1));
    if (chunk == state.releasing)
        state.released += 1;
    else
        Private::ReleaseCarvedSlowly(chunk);
    return true;
}

} // namespace Holdwell
