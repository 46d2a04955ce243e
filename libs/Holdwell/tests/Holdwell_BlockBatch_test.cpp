#include "Holdwell_BlockBatch.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <set>
#include <thread>
#include <utility>
#include <vector>

namespace {

using namespace Holdwell;

// Blocks of every small size carved in a batch, enough to fill many chunks, each
// filled with a byte of its own: none overlaps another, and half of them released on
// another thread, the rest here, come back as carved. Outside a batch, beyond 1 KiB
// and for a heap block nothing is carved. (Under AddressSanitizer nothing is carved
// at all: every block is the caller's to take from the heap.)
TEST(BlockBatch, ConcurrencyCarvedBlocksStandApartAndAreReleasedOnAnyThread)
{
    EXPECT_EQ(nullptr, CarveBatchBlock(24));
    std::vector<std::pair<unsigned char*, std::size_t>> blocks;
    {
        const BlockBatch batch;
        EXPECT_EQ(nullptr, CarveBatchBlock(1025));
        for (int i = 0; i < 3000; ++i) {
            const std::size_t size = 1 + static_cast<std::size_t>(i % 200);
            auto* block = static_cast<unsigned char*>(CarveBatchBlock(size));
            if (!block)
                return; // nothing is carved here
            EXPECT_EQ(0u, reinterpret_cast<std::uintptr_t>(block) % 8);
            std::memset(block, i & 0xFF, size);
            blocks.emplace_back(block, size);
        }
    }
    EXPECT_EQ(nullptr, CarveBatchBlock(24));
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        const auto [block, size] = blocks[i];
        for (std::size_t k = 0; k < size; ++k)
            ASSERT_EQ(static_cast<unsigned char>(i & 0xFF), block[k]) << i;
    }
    int released = 0;
    std::thread other([&] {
        for (std::size_t i = 0; i < blocks.size(); i += 2)
            released += ReleaseCarvedBlock(blocks[i].first);
    });
    other.join();
    for (std::size_t i = 1; i < blocks.size(); i += 2)
        released += ReleaseCarvedBlock(blocks[i].first);
    EXPECT_EQ(3000, released);
    void* heap = std::malloc(24);
    EXPECT_FALSE(ReleaseCarvedBlock(heap));
    std::free(heap);
}

// The chunks a thread carves `count` blocks of `size` bytes from, in a batch; empty where
// nothing is carved.
std::vector<unsigned char*> CarveBlocks(std::size_t count, std::size_t size)
{
    std::vector<unsigned char*> blocks;
    const BlockBatch batch;
    for (std::size_t i = 0; i < count; ++i) {
        auto* block = static_cast<unsigned char*>(CarveBatchBlock(size));
        if (!block)
            return {};
        blocks.push_back(block);
    }
    return blocks;
}

std::set<std::uintptr_t> ChunksOf(const std::vector<unsigned char*>& blocks)
{
    std::set<std::uintptr_t> chunks;
    for (unsigned char* block : blocks)
        chunks.insert(reinterpret_cast<std::uintptr_t>(block) & ~((std::uintptr_t(16) << 10) - 1));
    return chunks;
}

// A thread releases blocks taking turns between two chunks, then between three, and
// ends: every chunk goes back once, so the next thread carves from exactly those chunks
// (the free chunks are taken last given first). A release miscounted would keep a chunk
// (the next thread then takes another) or give it back twice (two threads would carve
// from it at once; here the next thread would take it twice and find fewer chunks).
TEST(BlockBatch, ConcurrencyReleasesTakingTurnsBetweenChunksGiveEachChunkBackOnce)
{
    constexpr std::size_t kBlocks = 1200; // about 15 chunks of 200-byte blocks
    constexpr std::size_t kSize = 200;
    std::set<std::uintptr_t> first;
    std::thread releasing([&] {
        const std::vector<unsigned char*> blocks = CarveBlocks(kBlocks, kSize);
        first = ChunksOf(blocks);
        const std::size_t half = blocks.size() / 2;
        for (std::size_t k = 0; k < half; ++k)
            ReleaseCarvedBlock(blocks[k % 2 * (half / 2) + k / 2]);
        const std::size_t third = (blocks.size() - half) / 3;
        for (std::size_t k = 0; k < blocks.size() - half; ++k)
            ReleaseCarvedBlock(blocks[half + k % 3 * third + k / 3]);
    });
    releasing.join();
    if (first.empty())
        GTEST_SKIP() << "nothing is carved here";
    std::set<std::uintptr_t> second;
    std::thread carving([&] {
        const std::vector<unsigned char*> blocks = CarveBlocks(kBlocks, kSize);
        second = ChunksOf(blocks);
        for (unsigned char* block : blocks)
            ReleaseCarvedBlock(block);
    });
    carving.join();
    EXPECT_EQ(first, second);
}

} // namespace
