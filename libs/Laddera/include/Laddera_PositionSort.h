// SortByPosition: (position, payload) pairs in ascending order of position, as a
// commit writes its queued records. A commit of a large transaction queues tens of
// thousands of them: those are sorted by radix, at most 11 bits of the position a
// pass, passing over the bits in which every position agrees; short lists by comparison;
// a list in order already is left as it is, one in order but for a few items has
// those merged back in. Equal positions keep their order. The
// positions are signed (a negative one sends the whole list to the comparison) or
// unsigned words, as the external sorter's keys.
#pragma once

#include <algorithm>
#include <bit>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <utility>
#include <vector>

namespace Laddera {

template <class K, class P>
void SortByPosition(std::vector<std::pair<K, P>>& items, std::vector<std::pair<K, P>>& scratch)
{
    static_assert(std::is_integral_v<K> && sizeof(K) == 8, "positions are 64-bit integers");
    constexpr std::size_t kRadixFrom = 512;
    constexpr int kBits = 11;
    const auto byPosition = [](const auto& a, const auto& b) { return a.first < b.first; };
    // A queue in order already, as a bulk append into a new list leaves it, stays.
    if (std::is_sorted(items.begin(), items.end(), byPosition))
        return;
    // A queue in order but for a few items, as a bulk append at the end of a list that
    // held elements leaves it (the last nodes of its levels and a sentinel queued
    // among the new nodes): the items below the last one kept before them are taken
    // out, sorted and merged back in. Every item kept equal to one taken out came
    // before it, and the merge puts it first.
    const std::size_t fewest = std::min(items.size() / 8, kRadixFrom);
    std::size_t out = 0;
    for (std::size_t i = 1, kept = 0; i < items.size() && out <= fewest; ++i) {
        if (items[i].first < items[kept].first)
            ++out;
        else
            kept = i;
    }
    if (out <= fewest) {
        scratch.clear();
        std::size_t kept = 0;
        for (std::size_t i = 1; i < items.size(); ++i) {
            if (items[i].first < items[kept].first)
                scratch.push_back(items[i]);
            else
                items[++kept] = items[i];
        }
        std::stable_sort(scratch.begin(), scratch.end(), byPosition);
        // From the back: of two equal positions the one taken out goes last.
        std::size_t to = items.size();
        std::size_t from = kept + 1;
        for (std::size_t j = scratch.size(); j > 0;) {
            if (from > 0 && items[from - 1].first > scratch[j - 1].first)
                items[--to] = items[--from];
            else
                items[--to] = scratch[--j];
        }
        return;
    }
    if (items.size() < kRadixFrom) {
        std::stable_sort(items.begin(), items.end(), byPosition);
        return;
    }
    std::uint64_t any = 0;
    std::uint64_t all = ~std::uint64_t{0};
    for (const auto& item : items) {
        if constexpr (std::is_signed_v<K>) {
            if (item.first < 0) {
                std::stable_sort(items.begin(), items.end(), byPosition);
                return;
            }
        }
        any |= static_cast<std::uint64_t>(item.first);
        all &= static_cast<std::uint64_t>(item.first);
    }
    // The digits cover the bits from the lowest that varies to the highest, in as few
    // passes of at most kBits as those take, each digit as narrow as that allows: a
    // commit's queue of a few thousand records spends more on clearing and summing
    // wide buckets than on its items.
    const std::uint64_t varying = any ^ all;
    if (varying == 0 || items.size() > UINT32_MAX) {
        std::stable_sort(items.begin(), items.end(), byPosition);
        return;
    }
    const int low = std::countr_zero(varying);
    const int span = 64 - std::countl_zero(varying) - low;
    const int passes = (span + kBits - 1) / kBits;
    const int bits = (span + passes - 1) / passes;
    const std::size_t buckets = std::size_t{1} << bits;
    const std::uint64_t mask = buckets - 1;
    constexpr int kMostDigits = (64 + kBits - 1) / kBits;
    int shifts[kMostDigits];
    int digits = 0;
    for (int shift = low; shift < 64; shift += bits) {
        if ((varying >> shift & mask) != 0)
            shifts[digits++] = shift;
    }
    std::vector<std::uint32_t> counts(static_cast<std::size_t>(digits) * buckets);
    scratch.resize(items.size());
    for (int d = 0; d < digits; ++d) {
        std::uint32_t* const starts = counts.data() + static_cast<std::size_t>(d) * buckets;
        const int shift = shifts[d];
        for (const auto& item : items)
            ++starts[static_cast<std::uint64_t>(item.first) >> shift & mask];
        std::uint32_t start = 0;
        for (std::size_t b = 0; b < buckets; ++b)
            start += std::exchange(starts[b], start);
        for (const auto& item : items)
            scratch[starts[static_cast<std::uint64_t>(item.first) >> shift & mask]++] = item;
        items.swap(scratch);
    }
}

} // namespace Laddera
