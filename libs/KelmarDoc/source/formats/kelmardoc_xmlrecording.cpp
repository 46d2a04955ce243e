/*
 * Record starts from an empty state and accepts only a parse that ended without error, abort or
 * exception; anything else empties the record again. The views of the attributes follow in a loop
 * of their own. Storage grows by copying raw units into a larger array, so pointers into an old
 * array end with it.
 */
#include <kelmardoc_xmlrecording.h>

#include <algorithm>
#include <cstring>
#include <exception>
#include <span>
#include <stdexcept>

namespace KelmarDoc::Private {

XMLRecording::XMLRecording()
{
    SetTextDelivery(kNoText);
    // Errors stay with this reader: a text that fails here is read the ordinary way.
    m_bThrowErrors = false;
}

bool XMLRecording::Record(const void* data, int length, Markwell::XMLEncoding encoding)
{
    Clear_();
    bool recorded = false;
    try {
        recorded = ReadFromByteArray(data, length, encoding) && !IsAborted() && GetErrorCount() == 0;
    } catch (...) {
    }
    m_Playing.clear();
    if (!recorded) {
        Clear_();
        return false;
    }
    m_Playing.reserve(m_Attributes.used);
    for (const Attribute& attribute : std::span(m_Attributes.items.get(), m_Attributes.used))
        m_Playing.push_back(XMLAttribute{View(attribute.name), View(attribute.value)});
    return true;
}

template <class T>
T* XMLRecording::Block<T>::Grow(std::size_t count)
{
    // With room 1024, used 1000 and count 100 the new room is 2048; an empty block asked for 10
    // gets 1024.
    const std::size_t grown = std::max({2 * room, used + count, std::size_t{1024}});
    if (grown > UINT32_MAX)
        throw std::length_error("XMLRecording");
    auto moved = std::make_unique_for_overwrite<T[]>(grown);
    if (used > 0)
        std::memcpy(moved.get(), items.get(), used * sizeof(T));
    items = std::move(moved);
    room = grown;
    return items.get() + used;
}

template struct XMLRecording::Block<char16_t>;
template struct XMLRecording::Block<XMLRecording::Event>;
template struct XMLRecording::Block<XMLRecording::Attribute>;

} // namespace KelmarDoc::Private
