/*
 * Checks the global memory calls that supply the clipboard's blocks: lock counts, fixed and
 * movable handles, exact sizes, and the codes for bad handles and oversized requests. Several
 * calls return the same value for success and failure, so the tests set the last error first and
 * read it afterwards. The total from GlobalBlockCount is compared before and after to show that
 * nothing leaks, also when threads allocate at the same time.
 */
#include "platform/globalmem.h"
#include "platform/syserror.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace platform;

TEST(GlobalMemory, MovableBlocksCountTheirLocks)
{
    const HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, 4);
    ASSERT_NE(nullptr, block);
    EXPECT_EQ(0u, GlobalFlags(block));
    void* first = GlobalLock(block);
    void* second = GlobalLock(block);
    ASSERT_NE(nullptr, first);
    EXPECT_EQ(first, second);
    // A movable block's handle is not its address; the data is reached through GlobalLock.
    EXPECT_NE(static_cast<void*>(block), first);
    EXPECT_EQ(2u, GlobalFlags(block) & GMEM_LOCKCOUNT);

    // The result tells whether locks remain, so false comes both when the last lock goes and on
    // failure. The code decides: 0 for the former, 158 (ERROR_NOT_LOCKED) for a block that had
    // none.
    EXPECT_TRUE(GlobalUnlock(block)); // one lock left
    SetLastError(99);
    EXPECT_FALSE(GlobalUnlock(block));
    EXPECT_EQ(0u, GetLastError()); // the last lock went: no failure
    EXPECT_FALSE(GlobalUnlock(block));
    EXPECT_EQ(158u, GetLastError());
    EXPECT_EQ(nullptr, GlobalFree(block));
}

TEST(GlobalMemory, FixedBlocksAreTheirOwnHandle)
{
    const HGLOBAL block = GlobalAlloc(GPTR, 3);
    ASSERT_NE(nullptr, block);
    EXPECT_EQ(static_cast<void*>(block), GlobalLock(block));
    // Fixed blocks keep no lock count, so it stays 0 after the lock and the unlock below is no
    // error.
    EXPECT_EQ(0u, GlobalFlags(block));
    SetLastError(99);
    EXPECT_FALSE(GlobalUnlock(block));
    EXPECT_EQ(0u, GetLastError());
    EXPECT_EQ(nullptr, GlobalFree(block));
}

TEST(GlobalMemory, BlocksHaveExactlyTheSizeAskedForAndAreZeroed)
{
    for (const UINT flags : {GMEM_FIXED, GMEM_MOVEABLE | GMEM_DDESHARE}) {
        // The sizes cover an empty block, a single byte and one byte past 4096; none may be
        // rounded up.
        for (const SIZE_T size : {SIZE_T{0}, SIZE_T{1}, SIZE_T{8}, SIZE_T{4097}}) {
            SCOPED_TRACE(testing::Message() << "flags " << flags << ", size " << size);
            const HGLOBAL block = GlobalAlloc(flags, size);
            ASSERT_NE(nullptr, block);
            SetLastError(99);
            EXPECT_EQ(size, GlobalSize(block));
            if (size == 0) {
                // Size 0 is also what a bad handle gives, so the code must be reset to 0 here.
                EXPECT_EQ(0u, GetLastError()); // an empty block is no failure
            }
            const auto* bytes = static_cast<const unsigned char*>(GlobalLock(block));
            // Even an empty block has an address when locked.
            ASSERT_NE(nullptr, bytes);
            EXPECT_EQ(std::string(size, '\0'), std::string(reinterpret_cast<const char*>(bytes), size));
            GlobalUnlock(block);
            EXPECT_EQ(nullptr, GlobalFree(block));
        }
    }
}

TEST(GlobalMemory, BadHandlesFailWithCode6)
{
    const HGLOBAL freed = GlobalAlloc(GMEM_MOVEABLE, 4);
    ASSERT_EQ(nullptr, GlobalFree(freed));
    int local = 0;
    // One handle was valid once, the other is the address of a local variable; both must be
    // recognised without being used as a block.
    const HGLOBAL cases[] = {freed, reinterpret_cast<HGLOBAL>(&local)};
    for (const HGLOBAL bad : cases) {
        SetLastError(0);
        EXPECT_EQ(0u, GlobalSize(bad));
        EXPECT_EQ(6u, GetLastError());
        SetLastError(0);
        EXPECT_EQ(nullptr, GlobalLock(bad));
        EXPECT_EQ(6u, GetLastError());
        SetLastError(0);
        EXPECT_FALSE(GlobalUnlock(bad));
        EXPECT_EQ(6u, GetLastError());
        SetLastError(0);
        // The flags call has its own failure value, since 0 is a normal result for an unlocked
        // block.
        EXPECT_EQ(GMEM_INVALID_HANDLE, GlobalFlags(bad));
        EXPECT_EQ(6u, GetLastError());
        SetLastError(0);
        EXPECT_EQ(bad, GlobalFree(bad)); // a second free is refused, not done twice
        EXPECT_EQ(6u, GetLastError());
    }
    // Freeing null succeeds, and null is also the success result.
    EXPECT_EQ(nullptr, GlobalFree(nullptr));
}

TEST(GlobalMemory, OversizedRequestsFailWithCode8)
{
    const std::size_t before = GlobalBlockCount();
    // The first size is one byte over the limit. The second would wrap around to a small number if
    // anything were added to it before the check.
    for (const SIZE_T size : {kGlobalBlockMaxSize + 1, std::numeric_limits<SIZE_T>::max()}) {
        SetLastError(0);
        EXPECT_EQ(nullptr, GlobalAlloc(GHND, size));
        EXPECT_EQ(8u, GetLastError());
    }
    // A refused request must not be counted as a block.
    EXPECT_EQ(before, GlobalBlockCount());
}

TEST(GlobalMemoryConcurrency, ThreadsAllocateLockAndFreeTheirOwnBlocks)
{
    constexpr int kThreads = 8;
    constexpr int kRounds = 500;
    const std::size_t before = GlobalBlockCount();
    // The threads count failures in elements of their own, which are checked after the joins.
    std::vector<int> failures(kThreads, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t, &failures] {
            for (int round = 0; round < kRounds; ++round) {
                const std::string text = "thread " + std::to_string(t) + " round " + std::to_string(round);
                // Odd rounds take movable blocks and even rounds fixed ones, so both kinds are in
                // use at once.
                const HGLOBAL block = GlobalAlloc(round % 2 ? GMEM_MOVEABLE : GMEM_FIXED, text.size());
                std::memcpy(GlobalLock(block), text.data(), text.size());
                GlobalUnlock(block);
                // The block is unlocked and locked again before reading, so the text must survive
                // between locks.
                const auto* back = static_cast<const char*>(GlobalLock(block));
                if (GlobalSize(block) != text.size() || std::string(back, text.size()) != text)
                    ++failures[t];
                GlobalUnlock(block);
                if (GlobalFree(block) != nullptr)
                    ++failures[t];
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(std::vector<int>(kThreads, 0), failures);
    // Equal totals show that each block allocated by the threads was also removed from the count.
    EXPECT_EQ(before, GlobalBlockCount());
}

} // namespace
