// A plain map of wide names to wide values, for places where both are text (the
// options of the XML writer of document queries, for example). Unlike a property
// set, names compare exactly and iteration follows no particular order. A map can be
// shared through Holdwell::RefPtr<PropertyMap>; a copy starts with its own count.
#pragma once

#include <Holdwell_RefCounted.h>
#include <Textura_String.h>
#include <vosk_Iterators.h>
#include <vosk_Pairs.h>

#include <unordered_map>

namespace ZEPT {

class PropertyMap : public Holdwell::RefCounted
{
public:
    using Pair = vosk::PairT<Textura::StringT<char16_t>, Textura::StringT<char16_t>>;
    using Iterator = vosk::IteratorT_<Pair>;

    PropertyMap() = default;
    PropertyMap(const PropertyMap& other) : Holdwell::RefCounted(), m_Entries(other.m_Entries) {}
    PropertyMap& operator=(const PropertyMap& other)
    {
        m_Entries = other.m_Entries;
        return *this;
    }
    virtual ~PropertyMap() = default;

    void Empty() { m_Entries.clear(); }
    bool IsEmpty() const { return m_Entries.empty(); }
    // The empty string when the name is absent.
    Textura::StringT<char16_t> GetProperty(const Textura::LightStringT<char16_t>& name) const;
    void SetProperty(const Textura::StringT<char16_t>& name, const Textura::StringT<char16_t>& value);
    // Over the entries as they stand; the map must outlive the iterator and stay
    // unchanged while it is used.
    Iterator PropertiesBegin() const;

private:
    struct Hash
    {
        std::size_t operator()(const Textura::StringT<char16_t>& s) const
        {
            return static_cast<std::size_t>(static_cast<unsigned>(s.GetHashValue()));
        }
    };
    std::unordered_map<Textura::StringT<char16_t>, Textura::StringT<char16_t>, Hash> m_Entries;
};

} // namespace ZEPT
