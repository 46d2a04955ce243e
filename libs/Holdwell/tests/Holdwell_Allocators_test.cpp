/*
 * Checks how allocation sizes are rounded, how FastMemAllocator lays out and reuses its slots, and
 * that the machine's memory figures agree with each other. The allocator tests compare raw
 * addresses, so they depend on the exact slot size and on freed slots being handed out first. Bad
 * constructor arguments are checked by the full assertion text.
 */
#include "Holdwell_TestSupport.h"

#include "Holdwell_Allocators.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstring>
#include <new>
#include <set>
#include <vector>

namespace {

using namespace Holdwell;

// Requests of zero or less give 0, and small ones go up to a power of two. From 1 MiB on the steps
// are finer: 1100000 gives 1 MiB plus 64 KiB, not 2 MiB, while 1600000 lies above 1 MiB plus 512
// KiB and does give 2 MiB.
TEST(GetAlignedAllocByteCount, FollowsTheSizingRule)
{
    struct Case
    {
        int request;
        int size;
    } cases[] = {
        {-5, 0},
        {0, 0},
        {1, 1},
        {3, 4},
        {1000, 1024},
        {1048575, 1048576},
        {1048576, 1114112}, // one MiB plus 64 KiB
        {1100000, 1114112},
        {1600000, 2097152},
        {2097152, 2162688},
        {2146959360, 2146959360}, // 2047 MiB + 512 KiB: the largest that int holds
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.size, GetAlignedAllocByteCount(c.request)) << c.request;
}

TEST(GetAlignedAllocByteCount, ASizeBeyondIntRaisesBadAlloc)
{
    EXPECT_THROW(GetAlignedAllocByteCount(2146959361), std::bad_alloc); // would be 2048 MiB
    EXPECT_THROW(GetAlignedAllocByteCount(INT_MAX), std::bad_alloc);
}

TEST(FastMemAllocator, BlocksHoldSlotsInAddressOrder)
{
    FastMemAllocator allocator(16, 8, 0);
    // Nothing allocated yet: the first Alloc makes the first block.
    EXPECT_EQ(200u, allocator.GetBlockByteCount()); // (8 + 16) x 8 + 8
    std::vector<std::uintptr_t> slots;
    for (int i = 0; i < 8; ++i) {
        void* p = allocator.Alloc();
        std::memset(p, 0xAB, 16); // the whole object is usable
        slots.push_back(reinterpret_cast<std::uintptr_t>(p));
    }
    // Each slot takes 24 bytes, the 16 of the object plus 8, so the last of the eight starts 168
    // bytes after the first.
    for (std::size_t i = 1; i < slots.size(); ++i)
        EXPECT_EQ(slots[i - 1] + 24, slots[i]);

    // A ninth object needs a second block; freed slots come back first.
    void* ninth = allocator.Alloc();
    EXPECT_EQ(
        std::set<std::uintptr_t>(slots.begin(), slots.end()).count(reinterpret_cast<std::uintptr_t>(ninth)),
        0u);
    // The second block still has seven unused slots here, yet the freed one must be chosen.
    allocator.Free(reinterpret_cast<void*>(slots[3]));
    EXPECT_EQ(slots[3], reinterpret_cast<std::uintptr_t>(allocator.Alloc()));
}

TEST(FastMemAllocator, KeepsFullAddressesForManyBlocks)
{
    // 5 bytes plus 8 make 13, rounded up to a slot of 16.
    FastMemAllocator allocator(5, 3, 2); // odd object size: slots stay 8-byte aligned
    EXPECT_EQ(16u, allocator.GetSlotByteCount());
    std::vector<void*> objects;
    for (int i = 0; i < 3000; ++i) {
        void* p = allocator.Alloc();
        EXPECT_EQ(0u, reinterpret_cast<std::uintptr_t>(p) % 8);
        std::memset(p, i & 0xFF, 5);
        objects.push_back(p);
    }
    for (std::size_t i = 0; i < objects.size(); i += 2)
        allocator.Free(objects[i]);
    // A slot handed out twice would leave fewer than 1500 addresses in the set.
    std::set<void*> unique;
    for (int i = 0; i < 1500; ++i)
        unique.insert(allocator.Alloc());
    EXPECT_EQ(1500u, unique.size());
}

// Each case breaks one condition and keeps the others valid. The line is part of the expected
// text, so moving those assertions in the allocator's source means updating this table.
TEST(FastMemAllocator, RefusesBadSizes)
{
    struct Case
    {
        int objectSize, perBlock, initial;
        const char* condition;
        int line;
    } cases[] = {
        {0, 8, 1, "objectSize > 0", 24},
        {16, 0, 1, "nObjectsInBlock > 0", 25},
        {16, 8, -1, "nInitBlockCount >= 0", 26},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HoldwellTest::AssertionText(c.condition, "holdwell_allocators", c.line),
                  HoldwellTest::RaisedText([&] { FastMemAllocator a(c.objectSize, c.perBlock, c.initial); }));
}

// Absolute values differ between machines and moments, so only relations are tested.
TEST(MemoryFigures, AreThoseOfTheMachine)
{
    std::uint64_t totalPhysical = 0, availablePhysical = 0, totalVirtual = 0, availableVirtual = 0;
    GetGlobalMemoryStatus(totalPhysical, availablePhysical, totalVirtual, availableVirtual);
    EXPECT_GT(totalPhysical, 0u);
    EXPECT_LE(availablePhysical, totalPhysical);
    EXPECT_GT(GetGlobalMemoryAvailable(), 0u);
    EXPECT_LE(availableVirtual, totalVirtual);
}

} // namespace
