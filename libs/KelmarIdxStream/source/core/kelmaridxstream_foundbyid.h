// Elements an index found by ID, kept for the next look-up of the same ID while the
// two lists the look-up went through stand unchanged. A walk of a term's hits, and
// every answer of a query's hits, looks up a block info (or doc info) and a zone per
// hit: two descents of skip lists each, and the element decoded again. Clients that
// page through the same hits again find them here.
#pragma once

#include <Laddera_SkipListT.h>

#include <array>
#include <cstddef>
#include <mutex>
#include <unordered_map>

namespace KelmarIdxStream {

// The change stamps and commit counts of the two lists of a look-up: every change of
// an element, a stream attached and a rollback renew a list's stamp, and no other list
// (nor one made later) ever shows the same stamp, so equal stamps mean the same lists,
// unchanged.
using ListStamps = std::array<unsigned long long, 4>;

template <class A, class B>
ListStamps StampsOf(const Laddera::SkipListT<A>& byID, const Laddera::SkipListT<B>& elements)
{
    return {byID.GetChangeStamp_(), byID.GetCommitCount_(), elements.GetChangeStamp_(),
            elements.GetCommitCount_()};
}

// At most `most` elements by ID, all found under one set of stamps. Thread-safe.
template <class P>
class FoundByIDMemo
{
public:
    explicit FoundByIDMemo(std::size_t most) : m_nMost(most) {}
    FoundByIDMemo(const FoundByIDMemo&) = delete;
    FoundByIDMemo& operator=(const FoundByIDMemo&) = delete;

    // The element kept for the ID while `now` are the stamps it was found under. A memo
    // of other stamps is emptied first and takes these.
    bool Find(int id, const ListStamps& now, P& element)
    {
        const std::lock_guard<std::mutex> lock(m_Mutex);
        if (now != m_Stamps) {
            m_Found.clear();
            m_Stamps = now;
            return false;
        }
        const auto found = m_Found.find(id);
        if (found == m_Found.end())
            return false;
        element = found->second;
        return true;
    }
    // Find for each of `count` IDs, under one lock: `found[n]` says whether
    // `elements[n]` was kept for ids[n] (else it is left as it was).
    void FindMany(const int* ids, std::size_t count, const ListStamps& now, P* elements, bool* found)
    {
        const std::lock_guard<std::mutex> lock(m_Mutex);
        if (now != m_Stamps) {
            m_Found.clear();
            m_Stamps = now;
        }
        for (std::size_t n = 0; n < count; ++n) {
            const auto kept = m_Found.find(ids[n]);
            found[n] = kept != m_Found.end();
            if (found[n])
                elements[n] = kept->second;
        }
    }
    // Kept only while the memo stands at the stamps read before the look-up began:
    // after a change meanwhile the element may be the old one. A full memo starts over.
    void Keep(int id, const ListStamps& before, const P& element)
    {
        const std::lock_guard<std::mutex> lock(m_Mutex);
        if (before != m_Stamps)
            return;
        if (m_Found.size() >= m_nMost)
            m_Found.clear();
        m_Found.emplace(id, element);
    }
    void Drop()
    {
        const std::lock_guard<std::mutex> lock(m_Mutex);
        m_Found.clear();
        m_Stamps = ListStamps{};
    }
    std::size_t GetCount() const
    {
        const std::lock_guard<std::mutex> lock(m_Mutex);
        return m_Found.size();
    }

private:
    const std::size_t m_nMost;
    mutable std::mutex m_Mutex;
    ListStamps m_Stamps{};
    std::unordered_map<int, P> m_Found;
};

} // namespace KelmarIdxStream
