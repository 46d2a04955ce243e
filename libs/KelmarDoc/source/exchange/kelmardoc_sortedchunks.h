// SortedChunksT: the sorter's buffer of keys, kept in ascending order as the keys
// arrive. A sorted array shifts its whole tail for every insert, which makes filling
// it quadratic in its length; here the elements stand in chunks of at most kChunk,
// so that an insert moves the rest of one chunk and counts the chunks after it.
//
// Every key goes where vosk::ArrayT::InsertSorted puts it: the same binary search
// over the same positions, so that keys equal to each other (which the search
// places wherever it meets the first of them) stand in the same order as in the
// array, and the runs written from the buffer stay byte for byte the same.
#pragma once

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <utility>
#include <vector>

namespace KelmarDoc::Private {

template <class T, int kChunk = 512>
class SortedChunksT
{
public:
    int Count() const { return m_nCount; }

    // 0 <= index < Count().
    const T& operator[](int index) const
    {
        const std::size_t chunk = ChunkOf_(index);
        return m_Chunks[chunk][static_cast<std::size_t>(index - m_Starts[chunk])];
    }

    // vosk::ArrayT::InsertSorted: `compare.Compare(element, value)` negative, 0 or
    // positive; a raising comparison inserts nothing.
    template <class Compare>
    void InsertSorted(const Compare& compare, const T& value)
    {
        InsertAt_(FindInsertPosition_(compare, value), value);
    }

    void RemoveAll()
    {
        m_Chunks.clear();
        m_Starts.clear();
        m_nCount = 0;
    }

private:
    // vosk::ArrayT::FindInsertPosition, step for step.
    template <class Compare>
    int FindInsertPosition_(const Compare& compare, const T& value) const
    {
        if (m_nCount == 0)
            return 0;
        int L = 0;
        int R = m_nCount - 1;
        while (L <= R) {
            const int M = L + (R - L) / 2;
            const int c = compare.Compare((*this)[M], value);
            if (c < 0)
                L = M + 1;
            else if (c > 0)
                R = M - 1;
            else
                return M;
        }
        if (L < m_nCount && compare.Compare((*this)[L], value) >= 0)
            return L;
        return R + 1;
    }

    // The chunk that holds the index; Count() falls into the last one.
    std::size_t ChunkOf_(int index) const
    {
        const auto after = std::upper_bound(m_Starts.begin(), m_Starts.end(), index);
        return static_cast<std::size_t>(after - m_Starts.begin()) - 1;
    }

    void InsertAt_(int index, const T& value)
    {
        if (m_Chunks.empty()) {
            m_Chunks.emplace_back().reserve(kChunk);
            m_Starts.push_back(0);
        }
        const std::size_t chunk = ChunkOf_(index);
        std::vector<T>& elements = m_Chunks[chunk];
        elements.insert(elements.begin() + (index - m_Starts[chunk]), value);
        ++m_nCount;
        for (std::size_t i = chunk + 1; i < m_Starts.size(); ++i)
            ++m_Starts[i];
        if (elements.size() <= static_cast<std::size_t>(kChunk))
            return;
        // A full chunk gives its upper half to a new one behind it.
        const std::size_t half = elements.size() / 2;
        std::vector<T> upper;
        upper.reserve(kChunk);
        std::move(elements.begin() + static_cast<std::ptrdiff_t>(half), elements.end(),
                  std::back_inserter(upper));
        elements.erase(elements.begin() + static_cast<std::ptrdiff_t>(half), elements.end());
        const int start = m_Starts[chunk] + static_cast<int>(half);
        m_Chunks.insert(m_Chunks.begin() + static_cast<std::ptrdiff_t>(chunk) + 1, std::move(upper));
        m_Starts.insert(m_Starts.begin() + static_cast<std::ptrdiff_t>(chunk) + 1, start);
    }

    std::vector<std::vector<T>> m_Chunks;
    std::vector<int> m_Starts; // the index of each chunk's first element
    int m_nCount = 0;
};

} // namespace KelmarDoc::Private
