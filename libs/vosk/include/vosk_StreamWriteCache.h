// StreamWriteCache: records queued for writing at their stream positions, at most
// one per position, written together by Flush. The owner looks a position up
// (Find) and changes the queued bytes in place, or adds a new record; a record
// whose bytes are emptied is skipped when the cache is written.
//
// Flush writes in ascending position order, so a file is written front to back, and
// records that lie end to end go out as one write.
#pragma once

#include <Textura_String.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <unordered_map>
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
        for (std::int64_t position : SortedPositions()) {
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
        const std::vector<std::int64_t> positions = SortedPositions();
        std::vector<char> run;
        for (std::size_t i = 0; i < positions.size();) {
            const StreamWriteCacheElement& first = m_Elements.find(positions[i])->second;
            if (first.m_Bytes.Length() == 0) {
                m_Elements.erase(positions[i++]);
                continue;
            }
            // The records that follow end to end, up to a bounded run.
            std::size_t j = i + 1;
            std::int64_t end = positions[i] + first.m_Bytes.Length();
            for (; j < positions.size() && positions[j] == end && end - positions[i] < kMaxRun; ++j) {
                const int length = m_Elements.find(positions[j])->second.m_Bytes.Length();
                if (length == 0)
                    break;
                end += length;
            }
            stream->Seek64(positions[i], {});
            if (j == i + 1) {
                stream->Write(first.m_Bytes.c_str(), first.m_Bytes.Length());
            } else {
                run.resize(static_cast<std::size_t>(end - positions[i]));
                for (std::size_t k = i; k < j; ++k) {
                    const Textura::StringT<char>& bytes = m_Elements.find(positions[k])->second.m_Bytes;
                    std::memcpy(run.data() + (positions[k] - positions[i]), bytes.c_str(),
                                static_cast<std::size_t>(bytes.Length()));
                }
                stream->Write(run.data(), static_cast<int>(run.size()));
            }
            for (; i < j; ++i)
                m_Elements.erase(positions[i]);
        }
    }

    BeforeFlushFunction OnBeforeFlush = nullptr;
    void* OnBeforeFlushData = nullptr;

private:
    static constexpr std::int64_t kMaxRun = 16 << 20;

    std::vector<std::int64_t> SortedPositions() const
    {
        std::vector<std::int64_t> positions;
        positions.reserve(m_Elements.size());
        for (const auto& entry : m_Elements)
            positions.push_back(entry.first);
        std::sort(positions.begin(), positions.end());
        return positions;
    }

    // Records stay where they are until erased: Find's pointers survive growth.
    std::unordered_map<std::int64_t, StreamWriteCacheElement> m_Elements;
};

} // namespace vosk
