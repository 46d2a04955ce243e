#include "Laddera_TestSupport.h"

#include <Laddera_BlockArena.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <set>
#include <thread>
#include <vector>

namespace {

using Laddera::BlockArena;
using LadderaTest::AssertionHead;
using LadderaTest::RaisedText;

// A block out of the arena, filled with a byte of its own.
struct Held
{
    unsigned char* bytes;
    std::size_t size;
    unsigned char fill;
};

Held TakeFilled(BlockArena& arena, std::size_t size, unsigned char fill)
{
    auto* bytes = static_cast<unsigned char*>(arena.Take(size));
    std::memset(bytes, fill, size);
    return {bytes, size, fill};
}

// Whether the block still holds only its own byte.
bool Intact(const Held& held)
{
    for (std::size_t i = 0; i < held.size; ++i)
        if (held.bytes[i] != held.fill)
            return false;
    return true;
}

// Random takes and gives of random sizes over a few chunks: every block is aligned,
// keeps its bytes while others come and go, and given back all, the arena keeps no
// more than the chunk it cuts and its spare ones.
void TakeAndGiveAtRandom(BlockArena& arena, unsigned seed, int operations)
{
    std::mt19937 random(seed);
    std::uniform_int_distribution<std::size_t> size(1, BlockArena::kMaxBlockBytes);
    std::vector<Held> held;
    for (int n = 0; n < operations; ++n) {
        // Mostly takes at first, mostly gives later: the arena grows and shrinks.
        const bool take = held.empty() || random() % 100 < (n < operations / 2 ? 70u : 30u);
        if (take) {
            held.push_back(TakeFilled(arena, size(random), static_cast<unsigned char>(random())));
            ASSERT_EQ(reinterpret_cast<std::uintptr_t>(held.back().bytes) % BlockArena::kGranule, 0u);
        } else {
            const std::size_t k = random() % held.size();
            ASSERT_TRUE(Intact(held[k])) << "block " << k << " of " << held.size();
            arena.Give(held[k].bytes, held[k].size);
            held[k] = held.back();
            held.pop_back();
        }
    }
    for (const Held& h : held) {
        ASSERT_TRUE(Intact(h));
        arena.Give(h.bytes, h.size);
    }
}

TEST(BlockArena, BlocksKeepTheirBytesWhileOthersComeAndGo)
{
    BlockArena arena;
    TakeAndGiveAtRandom(arena, 7, 60000);
    EXPECT_EQ(arena.BlocksOut(), 0);
    EXPECT_LE(arena.ChunkCount(), 1 + BlockArena::kSpareChunks);
}

// Blocks taken some at a time are what as many takes one by one give: free blocks
// first, then cut ones, over a chunk's end too; each aligned, apart from every
// other block out, and counted out until it is given back.
TEST(BlockArena, BlocksTakenSomeAtATimeAreBlocksOfTheirOwn)
{
    struct Case
    {
        std::size_t size;
        int freed; // blocks given back before
        int count; // taken at once
    };
    const Case cases[] = {{16, 0, 1}, {100, 0, 32}, {100, 20, 32}, {4096, 0, 600}, {4096, 300, 600}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.size << " " << c.freed << " " << c.count);
        BlockArena arena;
        std::vector<Held> held;
        for (int i = 0; i < 2 * c.freed; ++i)
            held.push_back(TakeFilled(arena, c.size, static_cast<unsigned char>(i)));
        // Every other one back: the free blocks lie between held ones.
        std::vector<Held> kept;
        std::set<void*> given;
        for (std::size_t i = 0; i < held.size(); ++i) {
            if (i % 2) {
                arena.Give(held[i].bytes, held[i].size);
                given.insert(held[i].bytes);
            } else {
                kept.push_back(held[i]);
            }
        }
        std::vector<void*> blocks(static_cast<std::size_t>(c.count));
        ASSERT_EQ(c.count, arena.TakeSome(c.size, blocks.data(), c.count));
        EXPECT_EQ(given, std::set<void*>(blocks.begin(), blocks.begin() + c.freed));
        EXPECT_EQ(arena.BlocksOut(), static_cast<long long>(kept.size()) + c.count);
        std::set<std::uintptr_t> starts;
        for (std::size_t i = 0; i < blocks.size(); ++i) {
            const auto at = reinterpret_cast<std::uintptr_t>(blocks[i]);
            EXPECT_EQ(at % BlockArena::kGranule, 0u);
            starts.insert(at);
            kept.push_back(
                {static_cast<unsigned char*>(blocks[i]), c.size, static_cast<unsigned char>(0x5A + i)});
            std::memset(blocks[i], kept.back().fill, c.size);
        }
        EXPECT_EQ(starts.size(), blocks.size());
        for (const Held& h : kept) {
            EXPECT_TRUE(Intact(h));
            arena.Give(h.bytes, h.size);
        }
        EXPECT_EQ(arena.BlocksOut(), 0);
    }
}

TEST(BlockArena, EmptyChunksGoBackAndTheirBlocksLeaveTheFreeLists)
{
    BlockArena arena;
    constexpr std::size_t kSize = 4096;
    // Six chunks of blocks; one block of the second chunk stays out.
    std::vector<Held> held;
    while (arena.ChunkCount() < 7)
        held.push_back(TakeFilled(arena, kSize, static_cast<unsigned char>(held.size())));
    const std::size_t perChunk = held.size() / 6;
    const Held kept = held[perChunk + 1];
    for (const Held& h : held)
        if (h.bytes != kept.bytes)
            arena.Give(h.bytes, h.size);
    EXPECT_EQ(arena.BlocksOut(), 1);
    EXPECT_LE(arena.ChunkCount(), 2 + BlockArena::kSpareChunks);
    EXPECT_TRUE(Intact(kept));
    // Every block the free lists still hold lies in a chunk that is still there: taken
    // and written all, they fill no more chunks than before.
    held.clear();
    for (std::size_t n = 0; n < 6 * perChunk; ++n)
        held.push_back(TakeFilled(arena, kSize, 0xA5));
    EXPECT_LE(arena.ChunkCount(), 8);
    EXPECT_TRUE(Intact(kept));
    for (const Held& h : held) {
        EXPECT_TRUE(Intact(h));
        arena.Give(h.bytes, h.size);
    }
    arena.Give(kept.bytes, kept.size);
    EXPECT_EQ(arena.BlocksOut(), 0);
}

std::uintptr_t ChunkOf(const void* block)
{
    return reinterpret_cast<std::uintptr_t>(block) & ~(BlockArena::kChunkBytes - 1);
}

TEST(BlockArena, ChunksThatEmptyAmongOthersTakeTheirFreeBlocksOfEveryClassWithThem)
{
    // Six chunks cut in blocks of two classes in turn; one block stays out in the
    // first, third and fifth, so the others empty and go back from between them.
    BlockArena arena;
    constexpr std::size_t kSizes[] = {4096, 2048};
    std::vector<Held> held;
    while (arena.ChunkCount() < 7)
        held.push_back(TakeFilled(arena, kSizes[held.size() % 2], static_cast<unsigned char>(held.size())));
    std::vector<std::uintptr_t> chunks;
    for (const Held& h : held)
        if (chunks.empty() || chunks.back() != ChunkOf(h.bytes))
            chunks.push_back(ChunkOf(h.bytes));
    ASSERT_EQ(7u, chunks.size());
    std::vector<Held> kept;
    for (const std::size_t c : {0, 2, 4})
        for (const Held& h : held)
            if (ChunkOf(h.bytes) == chunks[c]) {
                kept.push_back(h);
                break;
            }
    for (const Held& h : held)
        if (std::none_of(kept.begin(), kept.end(), [&](const Held& k) { return k.bytes == h.bytes; }))
            arena.Give(h.bytes, h.size);
    EXPECT_EQ(3, arena.BlocksOut());
    EXPECT_EQ(4, arena.ChunkCount()); // the three held and the one being cut
    // The free lists give back, of either class, exactly the blocks of the chunks
    // still there: none of the chunks gone, none cut anew.
    for (const std::size_t size : kSizes) {
        std::set<unsigned char*> free;
        for (const Held& h : held) {
            const std::uintptr_t chunk = ChunkOf(h.bytes);
            const bool stays =
                chunk == chunks[0] || chunk == chunks[2] || chunk == chunks[4] || chunk == chunks[6];
            if (h.size == size && stays &&
                std::none_of(kept.begin(), kept.end(), [&](const Held& k) { return k.bytes == h.bytes; }))
                free.insert(h.bytes);
        }
        std::vector<Held> again;
        const std::size_t count = free.size();
        for (std::size_t n = 0; n < count; ++n) {
            again.push_back(TakeFilled(arena, size, 0x5A));
            EXPECT_EQ(1u, free.erase(again.back().bytes)) << size << " #" << n;
        }
        EXPECT_EQ(4, arena.ChunkCount());
        for (const Held& h : again)
            arena.Give(h.bytes, h.size);
    }
    for (const Held& h : kept) {
        EXPECT_TRUE(Intact(h));
        arena.Give(h.bytes, h.size);
    }
    EXPECT_EQ(0, arena.BlocksOut());
}

TEST(BlockArena, ABlockGivenBackIsTakenAgainForItsSizeClass)
{
    BlockArena arena;
    void* a = arena.Take(100);
    arena.Give(a, 100);
    // 100 and 112 bytes are one class of 16-byte steps; 113 is the next.
    EXPECT_EQ(arena.Take(112), a);
    void* b = arena.Take(113);
    EXPECT_NE(b, a);
#ifdef LADDERA_ASAN
    arena.Give(b, 113);
    EXPECT_TRUE(__asan_address_is_poisoned(static_cast<char*>(b) + 64));
#endif
}

TEST(BlockArena, SizesOutsideItsRangeAreRefused)
{
    BlockArena arena;
    for (std::size_t size : {std::size_t(0), BlockArena::kMaxBlockBytes + 1})
        EXPECT_NE(std::string::npos,
                  RaisedText([&] {
                      arena.Take(size);
                  }).find(AssertionHead("0 < bytes && bytes <= kMaxBlockBytes", "Laddera_BlockArena")))
            << size;
    EXPECT_EQ(arena.ChunkCount(), 0);
}

TEST(BlockArena, ConcurrencyThreadsTakeAndGiveAtOnce)
{
    BlockArena arena;
    std::vector<std::thread> threads;
    for (unsigned t = 0; t < 4; ++t)
        threads.emplace_back([&arena, t] { TakeAndGiveAtRandom(arena, 100 + t, 20000); });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(arena.BlocksOut(), 0);
    EXPECT_LE(arena.ChunkCount(), 1 + BlockArena::kSpareChunks);
}

} // namespace
