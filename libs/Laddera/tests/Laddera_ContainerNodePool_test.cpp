#include <Laddera_ContainerNodePool.h>

#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <map>
#include <unordered_map>
#include <utility>

namespace {

using Laddera::ContainerNodeAllocatorT;
using Laddera::ContainerNodePool;

// A node given back serves the next one taken, last given first taken; sizes other
// than the first asked for are not the pool's.
TEST(ContainerNodePool, AGivenBackNodeServesTheNextAndOtherSizesAreNotThePools)
{
    ContainerNodePool pool;
    ASSERT_TRUE(pool.Takes(40));
    EXPECT_TRUE(pool.Takes(40));
    EXPECT_FALSE(pool.Takes(48));
    EXPECT_FALSE(pool.Takes(8));
    EXPECT_FALSE(pool.Holds(64));
    void* const a = pool.Allocate();
    void* const b = pool.Allocate();
    EXPECT_NE(a, b);
    pool.Deallocate(a);
    pool.Deallocate(b);
    EXPECT_EQ(b, pool.Allocate());
    EXPECT_EQ(a, pool.Allocate());
    pool.Deallocate(a);
    pool.Deallocate(b);
}

// Containers filled and emptied again and again through one pool hold what a plain
// one holds, across the pool's growth and its release between rounds.
TEST(ContainerNodePool, ContainersFilledAndEmptiedThroughItHoldWhatPlainOnesHold)
{
    ContainerNodePool mapNodes;
    ContainerNodePool hashNodes;
    using Plain = std::map<long long, int>;
    using Node = std::pair<const long long, int>;
    using Map = std::map<long long, int, std::less<long long>, ContainerNodeAllocatorT<Node>>;
    using Hash = std::unordered_map<long long, int, std::hash<long long>, std::equal_to<long long>,
                                    ContainerNodeAllocatorT<Node>>;
    Map map{Map::allocator_type(&mapNodes)};
    Hash hash{Hash::allocator_type(&hashNodes)};
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE(round);
        Plain plain;
        for (int i = 0; i < 5000; ++i) {
            const long long key = (i * 7919LL + round) % 3001;
            if (i % 5 == 4) {
                const std::size_t erased = plain.erase(key);
                EXPECT_EQ(erased, map.erase(key));
                EXPECT_EQ(erased, hash.erase(key));
            } else {
                plain[key] = i;
                map[key] = i;
                hash[key] = i;
            }
        }
        EXPECT_EQ(plain, Plain(map.begin(), map.end()));
        EXPECT_EQ(plain, Plain(hash.begin(), hash.end()));
        map.clear();
        hash = Hash(Hash::allocator_type(&hashNodes));
        if (round % 2 == 1) {
            mapNodes.Release();
            hashNodes.Release();
        }
    }
}

} // namespace
