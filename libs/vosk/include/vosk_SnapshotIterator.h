// An iterator over a copy of a collection, taken while its owner is locked: the copy
// is shared by the iterator's clones and lives as long as the last of them, so the
// iterator stays valid whatever later happens to the collection it was made from.
#pragma once

#include "vosk_Assert.h"
#include "vosk_Iterators.h"

#include <Holdwell_RefPtr.h>

#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

namespace vosk {

template <class T>
class SnapshotIteratorT : public Private::IteratorImplT<SnapshotIteratorT<T>, T>
{
public:
    explicit SnapshotIteratorT(std::vector<T> items)
        : m_pItems(std::make_shared<const std::vector<T>>(std::move(items)))
    {}
    SnapshotIteratorT(const SnapshotIteratorT&) = default;

    bool AtEnd() const override { return m_nIndex >= m_pItems->size(); }
    bool AtLast() const override { return m_nIndex + 1 == m_pItems->size(); }
    T c_At() const override
    {
        VOSK_ASSERT(!AtEnd(), "!AtEnd()", "vosk_SnapshotIterator", __LINE__);
        return (*m_pItems)[m_nIndex];
    }
    // At the end it stays there.
    void Next() override
    {
        if (!AtEnd())
            ++m_nIndex;
    }
    void Reset() override { m_nIndex = 0; }

private:
    std::shared_ptr<const std::vector<T>> m_pItems;
    std::size_t m_nIndex = 0;
};

template <class T>
IteratorT_<T> MakeSnapshotIterator(std::vector<T> items)
{
    return IteratorT_<T>(Holdwell::RefPtr<IteratorT<T>>(new SnapshotIteratorT<T>(std::move(items))));
}

} // namespace vosk
