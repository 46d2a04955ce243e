// StreamWriteCache: records queued for writing at their stream positions, at most
// one per position, written together by Flush. The owner looks a position up
// (Find) and changes the queued bytes in place, or adds a new record; a record
// whose bytes are emptied is skipped when the cache is written.
//
// Flush writes in ascending position order, so a file is written front to back, and
// records that lie end to end (or, when the owner can give the bytes between, close
// together) go out as one write.
#pragma once

#include <Textura_String.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <unordered_map>
#include <utility>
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
        for (const Entry& entry : SortedEntries())
            if (entry.second->m_Bytes.Length() > 0)
                OnBeforeFlush(OnBeforeFlushData, nullptr, entry.second);
    }

    // Stream: a pointer to anything with Seek64(offset, origin 0) and Write(bytes,
    // count). The cache is empty afterwards; when a write fails the records not yet
    // written stay queued.
    template <class Stream>
    void Flush(const Stream& stream)
    {
        Flush(stream, [](std::int64_t, char*, int) { return false; });
    }

    // The same, where `fill(position, bytes, count)` may give the stream's present
    // bytes of a short gap between two records (true when it did): the gap is then
    // written again as it is, and both records go out in one write.
    template <class Stream, class Fill>
    void Flush(const Stream& stream, Fill fill)
    {
        const std::vector<Entry> entries = SortedEntries();
        std::vector<char> run;
        std::size_t i = 0;
        try {
            while (i < entries.size()) {
                const Textura::StringT<char>& first = entries[i].second->m_Bytes;
                if (first.Length() == 0) {
                    ++i;
                    continue;
                }
                // The records that follow end to end or across a short gap that `fill`
                // gives, up to a bounded run.
                const std::int64_t start = entries[i].first;
                std::size_t j = i + 1;
                std::int64_t end = start + first.Length();
                run.clear();
                for (; j < entries.size() && end - start < kMaxRun; ++j) {
                    const int length = entries[j].second->m_Bytes.Length();
                    const std::int64_t gap = entries[j].first - end;
                    if (length == 0 || gap < 0 || gap > kMaxGap)
                        break;
                    if (gap > 0) {
                        if (run.empty())
                            run.assign(first.c_str(), first.c_str() + first.Length());
                        run.resize(static_cast<std::size_t>(end - start + gap));
                        if (!fill(end, run.data() + (end - start), static_cast<int>(gap))) {
                            run.resize(static_cast<std::size_t>(end - start));
                            break;
                        }
                    }
                    end += gap + length;
                }
                stream->Seek64(start, {});
                if (j == i + 1) {
                    stream->Write(first.c_str(), first.Length());
                } else {
                    run.resize(static_cast<std::size_t>(end - start));
                    for (std::size_t k = i; k < j; ++k) {
                        const Textura::StringT<char>& bytes = entries[k].second->m_Bytes;
                        std::memcpy(run.data() + (entries[k].first - start), bytes.c_str(),
                                    static_cast<std::size_t>(bytes.Length()));
                    }
                    stream->Write(run.data(), static_cast<int>(run.size()));
                }
                i = j;
            }
        } catch (...) {
            for (std::size_t k = 0; k < i; ++k)
                m_Elements.erase(entries[k].first);
            throw;
        }
        m_Elements.clear();
    }

    BeforeFlushFunction OnBeforeFlush = nullptr;
    void* OnBeforeFlushData = nullptr;

private:
    static constexpr std::int64_t kMaxRun = 16 << 20;
    static constexpr std::int64_t kMaxGap = 4096;

    using Entry = std::pair<std::int64_t, StreamWriteCacheElement*>;

    std::vector<Entry> SortedEntries()
    {
        std::vector<Entry> entries;
        entries.reserve(m_Elements.size());
        for (auto& element : m_Elements)
            entries.emplace_back(element.first, &element.second);
        std::sort(entries.begin(), entries.end(),
                  [](const Entry& a, const Entry& b) { return a.first < b.first; });
        return entries;
    }

    // Records stay where they are until erased: Find's pointers survive growth.
    std::unordered_map<std::int64_t, StreamWriteCacheElement> m_Elements;
};

} // namespace vosk
