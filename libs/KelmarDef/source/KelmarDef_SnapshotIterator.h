// An iterator over a copy of a collection, shared by its clones: it stays valid
// whatever later happens to the collection it was made from.
#pragma once

#include <vosk_Iterators.h>

#include <memory>
#include <vector>

namespace KelmarDef {
namespace Private {

template <class T>
class SnapshotIterator : public vosk::Private::IteratorImplT<SnapshotIterator<T>, T>
{
public:
    explicit SnapshotIterator(std::vector<T> items)
        : m_pItems(std::make_shared<const std::vector<T>>(std::move(items)))
    {}
    SnapshotIterator(const SnapshotIterator&) = default;

    bool AtEnd() const override { return m_nIndex >= m_pItems->size(); }
    bool AtLast() const override { return m_nIndex + 1 == m_pItems->size(); }
    T c_At() const override { return m_pItems->at(m_nIndex); }
    void Next() override { ++m_nIndex; }
    void Reset() override { m_nIndex = 0; }

private:
    std::shared_ptr<const std::vector<T>> m_pItems;
    std::size_t m_nIndex = 0;
};

template <class T>
vosk::IteratorT_<T> Snapshot(std::vector<T> items)
{
    return vosk::IteratorT_<T>(SnapshotIterator<T>(std::move(items)));
}

} // namespace Private
} // namespace KelmarDef
