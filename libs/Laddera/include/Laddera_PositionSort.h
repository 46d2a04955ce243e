// SortByPosition: (position, payload) pairs in ascending order of position, as a
// commit writes its queued records. A commit of a large transaction queues tens of
// thousands of them: those are sorted by radix, 11 bits of the position per pass and
// only as many passes as the largest position needs; short lists by comparison; a
// list in order already is left as it is. Equal positions keep their order.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace Laddera {

template <class P>
void SortByPosition(std::vector<std::pair<long long, P>>& items,
                    std::vector<std::pair<long long, P>>& scratch)
{
    constexpr std::size_t kRadixFrom = 512;
    constexpr int kBits = 11;
    constexpr std::size_t kBuckets = std::size_t{1} << kBits;
    const auto byPosition = [](const auto& a, const auto& b) { return a.first < b.first; };
    // A queue in order already, as a bulk append into a new list leaves it, stays.
    if (std::is_sorted(items.begin(), items.end(), byPosition))
        return;
    if (items.size() < kRadixFrom) {
        std::stable_sort(items.begin(), items.end(), byPosition);
        return;
    }
    std::uint64_t highest = 0;
    for (const auto& item : items) {
        if (item.first < 0) {
            std::stable_sort(items.begin(), items.end(), byPosition);
            return;
        }
        highest |= static_cast<std::uint64_t>(item.first);
    }
    scratch.resize(items.size());
    std::vector<std::size_t> counts(kBuckets);
    for (int shift = 0; shift < 64 && (shift == 0 || (highest >> shift) != 0); shift += kBits) {
        std::fill(counts.begin(), counts.end(), 0);
        for (const auto& item : items)
            ++counts[static_cast<std::uint64_t>(item.first) >> shift & (kBuckets - 1)];
        std::size_t start = 0;
        for (std::size_t& count : counts)
            start += std::exchange(count, start);
        for (const auto& item : items)
            scratch[counts[static_cast<std::uint64_t>(item.first) >> shift & (kBuckets - 1)]++] = item;
        items.swap(scratch);
    }
}

} // namespace Laddera
