// Iterators over a copy of a collection, taken while the service is locked: the
// copy is shared by the iterator's clones and lives as long as the last of them.
#pragma once

#include <Holdwell_RefPtr.h>
#include <vosk_Iterators.h>

#include <memory>
#include <utility>
#include <vector>

namespace KelmarUser {
namespace Private {

template <class T>
class SnapshotIteratorT : public vosk::Private::IteratorImplT<SnapshotIteratorT<T>, T>
{
public:
    explicit SnapshotIteratorT(std::vector<T> items)
        : m_pItems(std::make_shared<const std::vector<T>>(std::move(items)))
    {}
    SnapshotIteratorT(const SnapshotIteratorT& other) : m_pItems(other.m_pItems), m_nIndex(other.m_nIndex) {}

    bool AtEnd() const override { return m_nIndex >= m_pItems->size(); }
    bool AtLast() const override { return m_nIndex + 1 == m_pItems->size(); }
    T c_At() const override { return (*m_pItems)[m_nIndex]; }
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
vosk::IteratorT_<T> MakeSnapshotIterator(std::vector<T> items)
{
    return vosk::IteratorT_<T>(
        Holdwell::RefPtr<vosk::IteratorT<T>>(new SnapshotIteratorT<T>(std::move(items))));
}

} // namespace Private
} // namespace KelmarUser
