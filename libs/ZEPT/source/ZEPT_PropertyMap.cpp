/*
 * Stores and looks up properties by name in a map, and lets callers walk the entries through an
 * iterator that reads the live map rather than a snapshot.
 */
#include "ZEPT_PropertyMap.h"

namespace ZEPT {

namespace {

using Entries = std::unordered_map<Textura::StringT<char16_t>, Textura::StringT<char16_t>>;

template <class Map>
class EntryIterator : public vosk::Private::IteratorImplT<EntryIterator<Map>, PropertyMap::Pair>
{
public:
    // Keeps only a pointer, so the map must outlive the iterator.
    explicit EntryIterator(const Map* entries) : m_pEntries(entries), m_Current(entries->begin()) {}

    bool AtEnd() const override { return m_Current == m_pEntries->end(); }
    // The end test comes first because std::next on end() is undefined; an empty map is therefore
    // at its end but not at its last entry.
    bool AtLast() const override { return !AtEnd() && std::next(m_Current) == m_pEntries->end(); }
    // Dereferences the current position, so it must not be called once AtEnd() is true.
    PropertyMap::Pair c_At() const override { return PropertyMap::Pair(m_Current->first, m_Current->second); }
    void Next() override
    {
        if (!AtEnd())
            ++m_Current;
    }
    void Reset() override { m_Current = m_pEntries->begin(); }

private:
    const Map* m_pEntries;
    typename Map::const_iterator m_Current;
};

} // namespace

Textura::StringT<char16_t> PropertyMap::GetProperty(const Textura::LightStringT<char16_t>& name) const
{
    const auto found = m_Entries.find(Textura::StringT<char16_t>(name));
    // An absent name and a stored empty value give the same result.
    return found == m_Entries.end() ? Textura::StringT<char16_t>() : found->second;
}

void PropertyMap::SetProperty(const Textura::StringT<char16_t>& name, const Textura::StringT<char16_t>& value)
{
    m_Entries.insert_or_assign(name, value);
}

PropertyMap::Iterator PropertyMap::PropertiesBegin() const
{
    return Iterator(
        Holdwell::RefPtr<vosk::IteratorT<Pair>>(new EntryIterator<decltype(m_Entries)>(&m_Entries)));
}

} // namespace ZEPT
