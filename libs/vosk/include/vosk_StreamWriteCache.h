// StreamWriteCache: records queued for writing at their stream positions, at most
// one per position, written together by Flush. The owner looks a position up
// (Find) and changes the queued bytes in place, or adds a new record; a record
// whose bytes are emptied is skipped when the cache is written.
//
// Flush writes in ascending position order, so a file is written front to back.
#pragma once

#include <Textura_String.h>

#include <cstdint>
#include <map>
#include <vector>

namespace vosk {

struct StreamWriteCacheElement
{
    StreamWriteCacheElement() = default;
    StreamWriteCacheElement(std::int64_t position, const Textura::StringT<char>& bytes)
        : m_nPosition(position), m_Bytes(bytes)
    {}

    std::int64_t m_nPosition = 0;
    Textura::StringT<char> m_Bytes;
};

class StreamWriteCache
{
public:
    // Asked about every record before Flush writes; the second argument is unused.
    using BeforeFlushFunction = void (*)(void* data, void* unused, StreamWriteCacheElement* element);

    StreamWriteCache() = default;
    StreamWriteCache(const StreamWriteCache&) = delete;
    StreamWriteCache& operator=(const StreamWriteCache&) = delete;

    void Add(const StreamWriteCacheElement& element) { m_Elements[element.m_nPosition] = element; }

    // The stored record stays where it is until Add, Empty or Flush: the pointer
    // may be kept across other Finds.
    bool Find(std::int64_t position, StreamWriteCacheElement*& element)
    {
        const auto it = m_Elements.find(position);
        element = it == m_Elements.end() ? nullptr : &it->second;
        return element != nullptr;
    }

    int Count() const { return static_cast<int>(m_Elements.size()); }
    bool IsEmpty() const { return m_Elements.empty(); }
    void Empty() { m_Elements.clear(); }

    // Visits the records queued when it starts that hold bytes; records the callback
    // adds are not visited but are written.
    void BeforeFlush()
    {
        if (!OnBeforeFlush)
            return;
        std::vector<std::int64_t> positions;
        positions.reserve(m_Elements.size());
        for (const auto& entry : m_Elements)
            positions.push_back(entry.first);
        for (std::int64_t position : positions) {
            StreamWriteCacheElement* element;
            if (Find(position, element) && element->m_Bytes.Length() > 0)
                OnBeforeFlush(OnBeforeFlushData, nullptr, element);
        }
    }

    // Stream: a pointer to anything with Seek64(offset, origin 0) and Write(bytes,
    // count). The cache is empty afterwards; when a write fails the records not yet
    // written stay queued.
    template <class Stream>
    void Flush(const Stream& stream)
    {
        while (!m_Elements.empty()) {
            const auto it = m_Elements.begin();
            const Textura::StringT<char>& bytes = it->second.m_Bytes;
            if (bytes.Length() > 0) {
                stream->Seek64(it->first, {});
                stream->Write(bytes.c_str(), bytes.Length());
            }
            m_Elements.erase(it);
        }
    }

    BeforeFlushFunction OnBeforeFlush = nullptr;
    void* OnBeforeFlushData = nullptr;

private:
    std::map<std::int64_t, StreamWriteCacheElement> m_Elements;
};

} // namespace vosk
