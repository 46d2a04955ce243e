#include "Holdwell_BlockBatch.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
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

} // namespace
