// Stream lists: long, append-mostly lists of fixed-size elements kept in pages inside
// one binary stream that many lists share. The storage owns the stream and its
// header; a list remembers only its count and its first and last page, and its
// owner keeps those values in records of its own.
//
// Stream layout (little-endian, no alignment):
//
//   offset  width  field
//   0       1      consistent: 0 while an update or a commit is being written
//   1       8      time stamp of the last completed write (Chronel::DateTime)
//   9       4      element counter: every element ever appended (sint32)
//   13      ...    service data, written and checked by the traits
//
// Pages follow in any order, each written at the end of the stream when made and
// later rewritten in place; a page that loses all its elements is unlinked and left:
//
//   0       8      previous page of the same list, -1 for none
//   8       8      next page of the same list, -1 for none
//   16      4      count of elements (sint32)
//   20      count x sizeof(Elem)   the elements in list order
//
// Inside a transaction page images wait in the write cache, and so do the new
// links of a page without one (the links alone); the pages appended wait laid out
// end to end as the stream will hold them. The outermost commit writes them between
// a 0 and a 1 in the consistent byte. Page loads see what is pending.
// Every change is: the byte 0, a sync, the pages, a sync, the rest of the header,
// the byte 1, a sync.
#pragma once

#include "Laddera_ContainerNodePool.h"
#include "Laddera_Errors.h"
#include "Laddera_FileView.h"
#include "Laddera_PositionSort.h"
#include "Laddera_Records.h"

#include <Chronel_DateTime.h>
#include <Holdwell_CoPtr.h>
#include <Holdwell_RefCounted.h>
#include <Holdwell_RefPtr.h>
#include <Streams_DynamicMemTypedStreams.h>
#include <Streams_FileStreamCore.h>
#include <Streams_Identities.h>
#include <Streams_MemTypedStreams.h>
#include <Streams_Objects.h>
#include <vosk_Assert.h>
#include <vosk_Iterators.h>
#include <vosk_StreamWriteCache.h>
#include <vosk_Transactions.h>

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

namespace ZEPT {

#define ZEPT_STREAMLIST_CHECK(cond, text) VOSK_ASSERT(cond, text, "ZEPT_StreamLists", __LINE__)

// Every step of the stream lists' work (page loads, link changes, removals, the
// write cache, iterator moves) is reported as one line of text to this hook. None
// is set by default: then a step costs one test and nothing is formatted.
using StreamListTraceFunction = void (*)(const char* text);

inline std::atomic<StreamListTraceFunction>& StreamListTraceHook()
{
    static std::atomic<StreamListTraceFunction> hook{nullptr};
    return hook;
}

template <class... Args>
[[gnu::noinline, gnu::cold]] void StreamListTraceTo(StreamListTraceFunction hook, const char* format,
                                                    Args... args)
{
    char text[512];
    std::snprintf(text, sizeof text, format, args...);
    hook(text);
}

// Told for every link and page a commit writes: without a hook, a load and a test
// where the call stands.
template <class... Args>
inline void StreamListTrace(const char* format, Args... args)
{
    const StreamListTraceFunction hook = StreamListTraceHook().load(std::memory_order_relaxed);
    if (hook) [[unlikely]]
        StreamListTraceTo(hook, format, args...);
}

// Elements are stored as their bytes.
template <class Elem>
inline constexpr int kStreamListElementSize = static_cast<int>(sizeof(Elem));

inline constexpr int kStreamListPageHeaderSize = 20;
// The most elements an update puts into one page.
inline constexpr int kStreamListPageElements = 1000;

template <class Elem, class Traits>
class StreamListPageT : public Holdwell::RefCounted
{
    static_assert(std::is_trivially_copyable_v<Elem>, "stream list elements are stored as their bytes");

public:
    long long m_nPosition = -1;
    long long m_nPrevPage = -1;
    long long m_nNextPage = -1;
    std::vector<Elem> m_Elements;

    int Count() const { return static_cast<int>(m_Elements.size()); }
    int GetBinarySize() const { return kStreamListPageHeaderSize + Count() * kStreamListElementSize<Elem>; }

    template <class S>
    void Write(S& stream) const
    {
        stream.WriteValue(m_nPrevPage);
        stream.WriteValue(m_nNextPage);
        stream.WriteValue(static_cast<std::int32_t>(Count()));
        if (Count() > 0)
            stream.Write(reinterpret_cast<const char*>(m_Elements.data()),
                         Count() * kStreamListElementSize<Elem>);
    }

    // `available` is how many bytes the stream holds from the page's start: a count
    // that does not fit is refused before anything is allocated.
    template <class S>
    void Read(S& stream, long long position, long long available)
    {
        std::int32_t count = 0;
        const int bytes = ReadHeader(stream, position, available, m_nPrevPage, m_nNextPage, count);
        m_nPosition = position;
        m_Elements.resize(static_cast<std::size_t>(count));
        if (count > 0)
            stream.Read(reinterpret_cast<char*>(m_Elements.data()), bytes);
    }
    // The links and the count of the page the stream stands at, checked; answers how
    // many bytes its elements take after the header.
    template <class S>
    static int ReadHeader(S& stream, long long position, long long available, long long& prev, long long& next,
                          std::int32_t& count)
    {
        Laddera::Records::Read(stream, prev);
        Laddera::Records::Read(stream, next);
        Laddera::Records::Read(stream, count);
        // A page is read in one piece: it must fit the file and a single read.
        const long long bytes = static_cast<long long>(count) * kStreamListElementSize<Elem>;
        if (count < 0 || kStreamListPageHeaderSize + bytes > available ||
            kStreamListPageHeaderSize + bytes > INT32_MAX)
            Laddera::ErrCorruptPage(position, count);
        return static_cast<int>(bytes);
    }

    // Removes the matching elements, keeping the order of the others; answers how many.
    template <class F>
    int RemoveIf(F predicate)
    {
        const int before = Count();
        m_Elements.erase(std::remove_if(m_Elements.begin(), m_Elements.end(), predicate), m_Elements.end());
        return before - Count();
    }
};

template <class Elem, class Traits>
class StreamListStorageT : public vosk::SupportTransactions
{
public:
    using Page = StreamListPageT<Elem, Traits>;
    using PageRef = Holdwell::RefPtr<Page>;
    using Stream = Holdwell::CoPtr<Streams::IBinaryReadWriteStream>;
    using StreamLock = typename Traits::StreamLock;

    explicit StreamListStorageT(Traits* pTraits) : m_pTraits(pTraits) {}
    StreamListStorageT(const StreamListStorageT&) = delete;
    StreamListStorageT& operator=(const StreamListStorageT&) = delete;
    ~StreamListStorageT() = default;

    // Opens the storage in the stream (writing a new header into an empty one);
    // null closes it.
    void Attach(Stream stream)
    {
        ZEPT_STREAMLIST_CHECK(m_nTransactionLevel == 0, "m_nTransactionLevel == 0");
        m_WriteCache.Empty();
        m_LinkChanges.clear();
        ForgetAppended();
        m_AheadCleared.clear();
        ForgetCommitted();
        m_pStream = stream;
        // Pages of a file are read around the stream, from its mapping, where it
        // keeps none of the file's bytes in a capture of its own.
        Streams::FileStreamCore* core = m_pStream ? Streams::FileStreamCoreOf(m_pStream.Get()) : nullptr;
        m_FileView.Attach(core && core->IsOpen() ? core->Handle() : -1);
        m_pKept = m_pStream ? Streams::KeptFileBytesOf(m_pStream.Get()) : nullptr;
        StreamLock lock(m_pTraits, "ZEPT_StreamLists", __LINE__);
        m_nEndPos = m_pStream ? m_pStream->Seek64(0, Streams::dirEnd) : 0;
        ReadOrCreateHeader();
    }

    Traits* GetTraits() const { return m_pTraits; }
    Stream GetStream() const { return m_pStream; }
    long long GetEndPos() const { return m_nEndPos; }
    bool IsConsistent() const { return m_bConsistent; }
    std::int32_t GetElementCount() const { return m_nElementCount; }
    Chronel::DateTime GetTimeStamp() const { return m_TimeStamp; }
    // Pages whose image or links wait for the commit.
    int GetQueuedPageCount() const
    {
        return m_WriteCache.Count() + static_cast<int>(m_LinkChanges.size() + m_AppendedPages.size());
    }

    // Page positions come from the file and from the lists' owners: before one is
    // read or written at, it must leave room for a page header between the storage
    // header and the end of the stream.
    void CheckPagePosition(long long position) const
    {
        if (position < m_nDataStart || position > m_nEndPos - kStreamListPageHeaderSize)
            Laddera::ErrPageOutsideFile(position);
    }
    // The element counter can take `added` more, and so can a list's count.
    static void CheckCountGrowth(std::int32_t count, int added)
    {
        if (static_cast<long long>(count) + added > INT32_MAX)
            Laddera::ErrCountOverflow(count, added);
    }

    // The page at the position, from the write cache or the stream, into `page`
    // (whose block is reused unless another holder shares it).
    void LoadPage(PageRef& page, long long position, const char* operation = kLoadPage)
    {
        StreamLock lock(m_pTraits, "ZEPT_StreamLists", __LINE__);
        if (position < -1)
            Laddera::ErrPageOutsideFile(position);
        ZEPT_STREAMLIST_CHECK(position >= 0, "nStreamPos >= 0");
        if (page.IsNull() || page->GetRefCount() > 1)
            page = PageRef(new Page());
        int appendedSize = 0;
        if (const char* image = AppendedImage(position, appendedSize)) {
            Streams::MemBinaryReadStream stream(image, appendedSize);
            page->Read(stream, position, appendedSize);
            TraceLoad(operation, "WriteCache", *page);
            return;
        }
        vosk::StreamWriteCacheElement* pElem = nullptr;
        if (m_WriteCache.Find(position, pElem) && pElem->m_Bytes.Length() > 0) {
            Streams::MemBinaryReadStream image(pElem->m_Bytes.c_str(), pElem->m_Bytes.Length());
            page->Read(image, position, pElem->m_Bytes.Length());
            TraceLoad(operation, "WriteCache", *page);
            return;
        }
        CheckPagePosition(position);
        int mappedSize = 0;
        if (const char* mapped = MappedPage(position, mappedSize)) {
            // In place: a query reads a few pages of each of its terms' lists, and a
            // read of the stream each cost a system call more than the page.
            Streams::MemBinaryReadStream image(mapped, mappedSize);
            page->Read(image, position, m_nEndPos - position);
        } else {
            m_pStream->Seek64(position, Streams::dirBegin);
            page->Read(*m_pStream, position, m_nEndPos - position);
        }
        // Pending links are as much the transaction's page as a queued image.
        const bool linked = !m_LinkChanges.empty() && ApplyLinkChanges(*page);
        TraceLoad(operation, linked ? "WriteCache" : "Stream", *page);
    }

    // The whole page at its position: into the write cache inside a transaction.
    void StorePage(const Page& page, const char* operation = kStorePage)
    {
        StreamListTrace("%s: StorePage(%lld)", operation, page.m_nPosition);
        if (m_nTransactionLevel > 0) {
            int appendedSize = 0;
            if (char* image = AppendedImage(page.m_nPosition, appendedSize)) {
                // In its place where it keeps its size; else every appended page goes
                // to the write cache, which takes records of any size.
                if (appendedSize == page.GetBinarySize()) {
                    ChangedAhead(page.m_nPosition);
                    return PutImage(image, page);
                }
                SpillAppended();
            }
            return QueueImage(page.m_nPosition, Image(page));
        }
        StreamLock lock(m_pTraits, "ZEPT_StreamLists", __LINE__);
        WriteImage(page);
    }

    // `locked`: the caller holds the storage lock (an update does, for its whole life);
    // `stamp`: the page's AppendStamp_, where its list knows it.
    void LinkPageToNext(long long position, long long next, bool locked = false, std::uint64_t stamp = 0)
    {
        SetLink(position, 8, next, "StreamListStorageT<Elem,Traits>::LinkPageToNext", locked, stamp);
    }
    void LinkPageToPrev(long long position, long long prev)
    {
        SetLink(position, 0, prev, "StreamListStorageT<Elem,Traits>::LinkPageToPrev");
    }

    // The page buffer that removal loads every page into: kept between calls, so
    // that a walk over a long list allocates once.
    PageRef& GetPageBuffer_() { return m_pPage; }
    // The room an update collects a page's elements in, kept from one update to the
    // next: a commit appends to a thousand lists or more, each update a page.
    std::vector<Elem> TakeUpdateRoom_() { return std::exchange(m_UpdateRoom, {}); }
    void KeepUpdateRoom_(std::vector<Elem>& room)
    {
        if (room.capacity() <= m_UpdateRoom.capacity())
            return;
        room.clear();
        m_UpdateRoom.swap(room);
    }

    // Which commit writes the pages appended now: a list keeps it of its last page
    // (StreamListT), so that the storage knows, once that commit is done, that the
    // page holds the header it wrote there (IsCommitted_). 0 is no page's.
    std::uint64_t AppendStamp_() const { return m_nTransactionLevel > 0 ? m_nCommitStamp : 0; }
    bool IsCommitted_(std::uint64_t stamp) const
    {
        return stamp >= m_nKnownFromStamp && stamp < m_nCommitStamp;
    }

    void BeginWrite()
    {
        m_pStream->Seek64(0, Streams::dirBegin);
        m_bConsistent = false;
        m_pStream->WriteValue(false);
        m_pStream->Flush();
    }
    // The data reach the disk before the header that calls them consistent.
    void EndWrite()
    {
        m_pStream->Flush();
        m_TimeStamp.GetCurrentDateTime();
        WriteHeader();
    }

    void BeginTransaction() override { ++m_nTransactionLevel; }
    // The pages in the order of their positions: the write cache's (every one before
    // the appended pages), the appended ones, then the links alone.
    void CommitTransaction() override
    {
        ZEPT_STREAMLIST_CHECK(m_nTransactionLevel > 0, "m_nTransactionLevel > 0");
        if (--m_nTransactionLevel > 0 || !HasQueued())
            return;
        StreamLock lock(m_pTraits, "ZEPT_StreamLists", __LINE__);
        try {
            BeginWrite();
            ClearAhead();
            m_WriteCache.Flush(m_pStream);
            WriteAppended();
            WriteLinkChanges();
            EndWrite();
        } catch (...) {
            ForgetCommitted();
            throw;
        }
        ++m_nCommitStamp;
    }
    bool InTransaction() override { return m_nTransactionLevel > 0; }
    // The lists' own values are not restored here: their owners do that.
    void RollbackTransaction() override
    {
        ZEPT_STREAMLIST_CHECK(m_nTransactionLevel > 0, "m_nTransactionLevel > 0");
        if (--m_nTransactionLevel > 0 || !HasQueued())
            return;
        m_WriteCache.Empty();
        m_LinkChanges.clear();
        ForgetAppended();
        m_AheadCleared.clear();
        ForgetCommitted();
        StreamLock lock(m_pTraits, "ZEPT_StreamLists", __LINE__);
        m_nEndPos = m_pStream->Seek64(0, Streams::dirEnd);
        ReadOrCreateHeader();
    }

    // For updates: a new page image at the end of the stream, counted.
    void AppendPage(const Page& page)
    {
        ZEPT_STREAMLIST_CHECK(page.m_nPosition == m_nEndPos, "page.m_nPosition == m_nEndPos");
        if (m_nTransactionLevel > 0) {
            // The appended pages lie end to end up to the stream's end.
            if (m_AppendedPages.empty())
                m_nAppendedFrom = page.m_nPosition;
            m_AppendedPages.push_back(m_Appended.size());
            PutImage(m_Appended.Extend(static_cast<std::size_t>(page.GetBinarySize())), page);
        } else {
            WriteImage(page);
        }
        m_nEndPos += page.GetBinarySize();
        m_nElementCount += page.Count();
    }

    // A bulk load appends hundreds of MB of pages in one transaction, more than its
    // commit writes quickly: these go to the stream's file ahead of it. Into `bytes`
    // (emptied first) go the whole pages appended since the last call but the last
    // one (which the next appends may change), up to `most` bytes (one page at
    // least); the answer is the position of the first, -1 when there is none. The
    // caller writes them there, past the stream's end before the transaction, where
    // nothing reads them before the commit. A page changed since in its place (its
    // links, or its image of the same size) is written again by the commit, which
    // writes the rest of the appended pages as ever. Once one changes its size, and
    // the appended pages go to the write cache, the commit clears what went ahead
    // before it writes them: the stream ends as a commit with nothing ahead leaves
    // it (zeros where a shorter image leaves room). A rollback forgets them, and the
    // caller cuts the file back.
    long long TakeAppendedAhead(std::string& bytes, std::size_t most)
    {
        bytes.clear();
        if (m_nAheadPages + 1 >= m_AppendedPages.size())
            return -1;
        const std::size_t from = m_AppendedPages[m_nAheadPages];
        const std::size_t kept = m_AppendedPages.size() - 1;
        std::size_t last = m_nAheadPages + 1;
        while (last < kept && m_AppendedPages[last] - from <= most)
            ++last;
        // The pages up to the one that would pass `most`, or to the last.
        if (m_AppendedPages[last] - from > most && last > m_nAheadPages + 1)
            --last;
        const std::size_t to = m_AppendedPages[last];
        bytes.assign(m_Appended.data() + from, to - from);
        m_nAheadPages = last;
        return m_nAppendedFrom + static_cast<long long>(from);
    }
    // Room for the pages of `elements` more elements in `lists` lists, appended in
    // this transaction, for a caller about to append up to as many: the pages
    // appended then stay where they are instead of moving on the way, hundreds of MB
    // into memory taken fresh each time. Room not used is never touched.
    void ReserveAppended(std::size_t elements, std::size_t lists)
    {
        const std::size_t pages = lists + elements / static_cast<std::size_t>(kStreamListPageElements);
        m_Appended.Reserve(elements * static_cast<std::size_t>(kStreamListElementSize<Elem>) +
                           pages * static_cast<std::size_t>(kStreamListPageHeaderSize));
    }
    // Lets go of the memory of the appended pages TakeAppendedAhead has taken, for a
    // caller that has handed them to the file and reads none of them before the
    // commit (a bulk load then holds no more of its pages than lag behind the file's
    // writes): the system's pages that lie wholly within runs of them go back, their
    // room kept. The pages the commit writes again stay (those changed since they
    // were taken). A link of a page let go (a later append to its list links the
    // list's last page on) waits for the commit as the link of a stored page does,
    // written over the image that went ahead; a read or a store before the commit
    // of a page let go raises ErrReleasedPage. The commit writes what it would have
    // written. Answers the bytes let go.
    std::size_t ReleaseAppendedAhead()
    {
        std::sort(m_ChangedAhead.begin(), m_ChangedAhead.end());
        m_ChangedAhead.erase(std::unique(m_ChangedAhead.begin(), m_ChangedAhead.end()), m_ChangedAhead.end());
        std::size_t released = 0;
        const auto release = [&](std::size_t from, std::size_t to) {
            const auto [first, last] = m_Appended.Release(from, to);
            if (last > first) {
                m_Released.emplace_back(first, last);
                released += last - first;
            }
        };
        constexpr std::size_t kNone = SIZE_MAX;
        std::size_t run = kNone;
        for (std::size_t i = m_nReleasedPages; i < m_nAheadPages; ++i) {
            const std::size_t at = m_AppendedPages[i];
            const bool kept = std::binary_search(m_ChangedAhead.begin(), m_ChangedAhead.end(),
                                                 m_nAppendedFrom + static_cast<long long>(at));
            if (kept && run != kNone) {
                release(run, at);
                run = kNone;
            } else if (!kept && run == kNone) {
                run = at;
            }
        }
        if (run != kNone)
            release(run, m_AppendedPages[m_nAheadPages]);
        m_nReleasedPages = std::max(m_nReleasedPages, m_nAheadPages);
        return released;
    }
    // The bytes of appended pages let go in this transaction: for the tests.
    std::size_t GetReleasedBytes_() const
    {
        std::size_t bytes = 0;
        for (const auto& [from, to] : m_Released)
            bytes += to - from;
        return bytes;
    }
    // The bytes of the appended pages TakeAppendedAhead would take yet.
    std::size_t GetAppendedAheadLeft() const
    {
        return m_nAheadPages + 1 >= m_AppendedPages.size()
                   ? 0
                   : m_AppendedPages.back() - m_AppendedPages[m_nAheadPages];
    }

private:
    void ReadOrCreateHeader()
    {
        ZEPT_STREAMLIST_CHECK(m_nTransactionLevel == 0, "m_nTransactionLevel == 0");
        StreamLock lock(m_pTraits, "ZEPT_StreamLists", __LINE__);
        m_nDataStart = 0;
        if (!m_pStream || (m_pStream->Seek64(0, Streams::dirBegin), m_pStream->AtEnd())) {
            m_bConsistent = true;
            m_TimeStamp.GetCurrentDateTime();
            m_nElementCount = 0;
            if (m_pStream) {
                WriteHeader();
                m_nEndPos = m_pStream->Seek64(0, Streams::dirEnd);
                m_nDataStart = m_nEndPos;
            }
            return;
        }
        Streams::IBinaryReadWriteStream& s = *m_pStream;
        long long stamp = 0;
        Laddera::Records::Read(s, m_bConsistent);
        Laddera::Records::Read(s, stamp);
        Laddera::Records::Read(s, m_nElementCount);
        FILETIME time;
        time.dwLowDateTime = static_cast<std::uint32_t>(stamp);
        time.dwHighDateTime = static_cast<std::uint32_t>(static_cast<std::uint64_t>(stamp) >> 32);
        m_TimeStamp.Copy(time);
        m_pTraits->ReadServiceData(Holdwell::CoPtr<Streams::IBinaryReadStream>(m_pStream));
        m_nDataStart = m_pStream->Pos64();
    }

    // The consistent byte is written last, alone: a header cut short by a crash is
    // never one that says it is consistent.
    void WriteHeader()
    {
        Streams::IBinaryReadWriteStream& s = *m_pStream;
        s.Seek64(1, Streams::dirBegin);
        s.WriteValue(static_cast<long long>(m_TimeStamp.GetValue()));
        s.WriteValue(m_nElementCount);
        m_pTraits->WriteServiceData(Holdwell::CoPtr<Streams::IBinaryWriteStream>(m_pStream));
        s.Seek64(0, Streams::dirBegin);
        s.WriteValue(true);
        s.Flush();
        m_bConsistent = true;
    }

    static constexpr const char* kLoadPage = "StreamListStorageT<Elem,Traits>::LoadPage";
    static constexpr const char* kStorePage = "StreamListStorageT<Elem,Traits>::StorePage";

    static void TraceLoad(const char* operation, const char* from, const Page& page)
    {
        StreamListTrace("%s: %s, StreamListPage::Load(%lld) -> { PrevPage=%lld, NextPage=%lld, Count=%d, "
                        "BinarySize=%d }",
                        operation, from, page.m_nPosition, page.m_nPrevPage, page.m_nNextPage, page.Count(),
                        page.GetBinarySize());
    }

    // The whole page the file holds at the position, in its mapping; null where the
    // file is not mapped, a capture of the stream keeps bytes of the file (what the
    // file holds may not be the stream's), or the page does not lie whole below the
    // stream's end and inside the file (LoadPage then reads the stream, and refuses
    // a page that does not fit as ever).
    const char* MappedPage(long long position, int& size)
    {
        if (!m_FileView.IsAttached() || !m_FileView.CanMap() || (m_pKept && m_pKept->KeptBelow() > 0))
            return nullptr;
        const char* header = m_FileView.Bytes(position, kStreamListPageHeaderSize);
        if (!header)
            return nullptr;
        std::int32_t count = 0;
        std::memcpy(&count, header + 16, 4);
        const long long bytes =
            kStreamListPageHeaderSize + static_cast<long long>(count) * kStreamListElementSize<Elem>;
        if (count < 0 || bytes > m_nEndPos - position || bytes > INT32_MAX)
            return nullptr;
        size = static_cast<int>(bytes);
        return m_FileView.Bytes(position, bytes);
    }

    // The header of the page the stream holds at the position, checked as LoadPage
    // checks it and traced as it traces, before a transaction changes the page's
    // links: a page that does not fit the stream is refused as the read of all of it
    // would refuse it.
    void CheckStoredPage(long long position, const char* operation, bool locked, std::uint64_t stamp)
    {
        std::optional<StreamLock> lock;
        if (!locked)
            lock.emplace(m_pTraits, "ZEPT_StreamLists", __LINE__);
        if (position < -1)
            Laddera::ErrPageOutsideFile(position);
        ZEPT_STREAMLIST_CHECK(position >= 0, "nStreamPos >= 0");
        CheckPagePosition(position);
        // A page this storage appended and committed holds the header it wrote: it is
        // read again only for the trace, which shows it.
        if (IsCommitted_(stamp) && !StreamListTraceHook().load(std::memory_order_relaxed))
            return;
        const long long streamEnd = m_pStream->Seek64(0, Streams::dirEnd);
        m_pStream->Seek64(position, Streams::dirBegin);
        long long prev = -1;
        long long next = -1;
        std::int32_t count = 0;
        int bytes = 0;
        if (position + kStreamListPageHeaderSize <= streamEnd) {
            // The header in one read of the stream, its fields taken from memory.
            char header[kStreamListPageHeaderSize];
            m_pStream->Read(header, kStreamListPageHeaderSize);
            Streams::MemBinaryReadStream fields(header, kStreamListPageHeaderSize);
            bytes = Page::ReadHeader(fields, position, m_nEndPos - position, prev, next, count);
        } else {
            bytes = Page::ReadHeader(*m_pStream, position, m_nEndPos - position, prev, next, count);
        }
        const long long end = position + kStreamListPageHeaderSize + bytes;
        if (count > 0 && end > streamEnd) {
            std::vector<char> elements(static_cast<std::size_t>(bytes));
            m_pStream->Seek64(position + kStreamListPageHeaderSize, Streams::dirBegin);
            m_pStream->Read(elements.data(), bytes);
        }
        StreamListTrace("%s: %s, StreamListPage::Load(%lld) -> { PrevPage=%lld, NextPage=%lld, Count=%d, "
                        "BinarySize=%d }",
                        operation, "Stream", position, prev, next, static_cast<int>(count),
                        kStreamListPageHeaderSize + bytes);
    }

    // The links a transaction gave a page that the write cache holds no image of:
    // the commit writes them alone. A commit links the last page of every list it
    // appended to to the new page, and the page read whole, queued and written back
    // for that cost more than the rest of the list's commit. An image queued later
    // holds them (its page was loaded with them) and takes their place.
    struct LinkChange
    {
        long long prev = -1;
        long long next = -1;
        bool hasPrev = false;
        bool hasNext = false;
    };

    // Gives the loaded page its pending links; false where it has none.
    bool ApplyLinkChanges(Page& page) const
    {
        const auto found = m_LinkChanges.find(page.m_nPosition);
        if (found == m_LinkChanges.end())
            return false;
        if (found->second.hasPrev)
            page.m_nPrevPage = found->second.prev;
        if (found->second.hasNext)
            page.m_nNextPage = found->second.next;
        return true;
    }

    // After the queued images, in the order of the pages; each page's two links in
    // one write where both changed. Where a journal's capture takes the file's own
    // bytes (KeptFileBytes), links a short way apart go to it as one stretch, each
    // gap handed over by its place with the link written on from there: the file
    // receives the same bytes, and the capture holds one run for them instead of one
    // for each link. A gap shorter than kLeastKeptGap is not handed over, so that the
    // stretches that change, which the journal keeps, are each link's as before.
    void WriteLinkChanges()
    {
        if (m_LinkChanges.empty())
            return;
        std::vector<std::pair<long long, LinkChange>>& changes = m_SortedLinkChanges;
        changes.assign(m_LinkChanges.begin(), m_LinkChanges.end());
        // A commit of titles links a thousand pages and more: by radix.
        Laddera::SortByPosition(changes, m_LinkSortScratch);
        Streams::KeptFileBytes* const kept = Streams::KeptFileBytesOf(m_pStream.Get());
        const long long keptBelow = kept ? kept->KeptBelow() : 0;
        long long end = -1;
        for (const auto& [position, change] : changes) {
            char links[16];
            std::memcpy(links, &change.prev, 8);
            std::memcpy(links + 8, &change.next, 8);
            const int from = change.hasPrev ? 0 : 8;
            const int to = change.hasNext ? 16 : 8;
            const long long at = position + from;
            const long long gap = at - end;
            if (end >= 0 && gap >= kLeastKeptGap && gap <= kMostKeptGap && at <= keptBelow) {
                kept->KeepFileBytesThenWrite(end, gap, links + from, to - from);
            } else {
                m_pStream->Seek64(at, Streams::dirBegin);
                m_pStream->Write(links + from, to - from);
            }
            end = at + (to - from);
        }
        if (changes.size() <= kKeptLinkChangesMost) {
            m_LinkChanges.clear();
            return;
        }
        // A commit of far more lets its memory go: the map gives its room back to
        // the pool before the pool lets it go.
        m_LinkChanges = LinkChanges_(LinkAllocator_(&m_LinkNodes));
        m_LinkNodes.Release();
        m_SortedLinkChanges = {};
        m_LinkSortScratch = {};
    }
    static constexpr std::size_t kKeptLinkChangesMost = 1 << 16;
    static constexpr long long kLeastKeptGap = 32;
    static constexpr long long kMostKeptGap = 4096;

    // After a rollback or a failed commit the pages of the transaction's stamp are not
    // in the file: no stamp given before is known any more.
    void ForgetCommitted()
    {
        ++m_nCommitStamp;
        m_nKnownFromStamp = m_nCommitStamp;
    }

    // The page's bytes as Write puts them on a stream, GetBinarySize() of them at `out`.
    static void PutImage(char* out, const Page& page)
    {
        const auto put = [&out](const void* from, std::size_t count) {
            std::memcpy(out, from, count);
            out += count;
        };
        const std::int32_t count = page.Count();
        put(&page.m_nPrevPage, sizeof page.m_nPrevPage);
        put(&page.m_nNextPage, sizeof page.m_nNextPage);
        put(&count, sizeof count);
        if (count > 0)
            put(page.m_Elements.data(), static_cast<std::size_t>(count) * kStreamListElementSize<Elem>);
    }

    // The same, laid out at once in a block of their size.
    static Textura::StringT<char> Image(const Page& page)
    {
        Textura::StringT<char> bytes;
        bytes.Alloc(page.GetBinarySize());
        PutImage(bytes.str(), page);
        return bytes;
    }

    bool HasQueued() const
    {
        return !m_WriteCache.IsEmpty() || !m_LinkChanges.empty() || !m_Appended.empty();
    }

    // The image of the page a transaction appended at the position, and its size;
    // null where no appended page begins there.
    char* AppendedImage(long long position, int& size)
    {
        if (m_AppendedPages.empty() || position < m_nAppendedFrom ||
            position - m_nAppendedFrom >= static_cast<long long>(m_Appended.size()))
            return nullptr;
        const auto at = static_cast<std::size_t>(position - m_nAppendedFrom);
        const auto found = std::lower_bound(m_AppendedPages.begin(), m_AppendedPages.end(), at);
        if (found == m_AppendedPages.end() || *found != at)
            return nullptr;
        const std::size_t end =
            std::next(found) == m_AppendedPages.end() ? m_Appended.size() : *std::next(found);
        if (IsReleased(at, end))
            Laddera::ErrReleasedPage(position);
        size = static_cast<int>(end - at);
        return m_Appended.data() + at;
    }

    // Whether a page this transaction appended begins at the position and any of its
    // bytes were let go.
    bool IsReleasedPage(long long position) const
    {
        if (m_Released.empty() || position < m_nAppendedFrom ||
            position - m_nAppendedFrom >= static_cast<long long>(m_Appended.size()))
            return false;
        const auto at = static_cast<std::size_t>(position - m_nAppendedFrom);
        const auto found = std::lower_bound(m_AppendedPages.begin(), m_AppendedPages.end(), at);
        if (found == m_AppendedPages.end() || *found != at)
            return false;
        const std::size_t end =
            std::next(found) == m_AppendedPages.end() ? m_Appended.size() : *std::next(found);
        return IsReleased(at, end);
    }

    // Whether any of the appended bytes from `at` up to `end` were let go
    // (ReleaseAppendedAhead).
    bool IsReleased(std::size_t at, std::size_t end) const
    {
        if (m_Released.empty())
            return false;
        const auto found =
            std::upper_bound(m_Released.begin(), m_Released.end(), at,
                             [](std::size_t value, const std::pair<std::size_t, std::size_t>& range) {
                                 return value < range.second;
                             });
        return found != m_Released.end() && found->first < end;
    }

    void ForgetAppended()
    {
        m_Appended.clear();
        m_AppendedPages.clear();
        m_nAppendedFrom = -1;
        m_nAheadPages = 0;
        m_ChangedAhead.clear();
        m_Released.clear();
        m_nReleasedPages = 0;
    }

    // Zeros over the pages that went ahead before a spill; kept when a write fails.
    void ClearAhead()
    {
        static constexpr char kZeros[4096] = {};
        for (const auto& [at, count] : m_AheadCleared) {
            m_pStream->Seek64(at, Streams::dirBegin);
            for (long long left = count; left > 0; left -= static_cast<long long>(sizeof kZeros))
                m_pStream->Write(kZeros, static_cast<int>(std::min<long long>(left, sizeof kZeros)));
        }
        m_AheadCleared.clear();
    }

    // The appended page at the position changes: written again where it went ahead.
    void ChangedAhead(long long position)
    {
        const std::size_t aheadEnd =
            m_nAheadPages < m_AppendedPages.size() ? m_AppendedPages[m_nAheadPages] : m_Appended.size();
        if (m_nAheadPages > 0 && position - m_nAppendedFrom < static_cast<long long>(aheadEnd))
            m_ChangedAhead.push_back(position);
    }

    // Hands every appended page to the write cache, as a record of its own.
    void SpillAppended()
    {
        // The pages let go are not here to hand over.
        if (!m_Released.empty())
            Laddera::ErrReleasedPage(m_nAppendedFrom + static_cast<long long>(m_Released.front().first));
        if (m_nAheadPages > 0)
            m_AheadCleared.emplace_back(m_nAppendedFrom,
                                        static_cast<long long>(m_AppendedPages[m_nAheadPages]));
        for (std::size_t i = 0; i < m_AppendedPages.size(); ++i) {
            const std::size_t at = m_AppendedPages[i];
            const std::size_t end =
                i + 1 < m_AppendedPages.size() ? m_AppendedPages[i + 1] : m_Appended.size();
            m_WriteCache.Add(vosk::StreamWriteCacheElement(
                m_nAppendedFrom + static_cast<long long>(at),
                Textura::StringT<char>(m_Appended.data() + at, static_cast<int>(end - at))));
        }
        ForgetAppended();
    }

    // The appended pages in writes of whole pages, each of at most kMostAppendedWrite
    // bytes (or one page); when a write fails, the pages not written stay queued.
    void WriteAppended()
    {
        std::size_t from = 0;
        std::size_t first = 0;
        try {
            // Of the pages written ahead, those changed since; then the others.
            if (m_nAheadPages > 0) {
                std::sort(m_ChangedAhead.begin(), m_ChangedAhead.end());
                m_ChangedAhead.erase(std::unique(m_ChangedAhead.begin(), m_ChangedAhead.end()),
                                     m_ChangedAhead.end());
                for (const long long position : m_ChangedAhead) {
                    int size = 0;
                    const char* image = AppendedImage(position, size);
                    m_pStream->Seek64(position, Streams::dirBegin);
                    m_pStream->Write(image, size);
                }
                first = m_nAheadPages;
                from = first < m_AppendedPages.size() ? m_AppendedPages[first] : m_Appended.size();
            }
            while (first < m_AppendedPages.size()) {
                std::size_t last = first + 1;
                while (last < m_AppendedPages.size() && m_AppendedPages[last] - from < kMostAppendedWrite)
                    ++last;
                std::size_t to = last < m_AppendedPages.size() ? m_AppendedPages[last] : m_Appended.size();
                if (to - from > kMostAppendedWrite && last > first + 1) {
                    --last;
                    to = m_AppendedPages[last];
                }
                m_pStream->Seek64(m_nAppendedFrom + static_cast<long long>(from), Streams::dirBegin);
                m_pStream->Write(m_Appended.data() + from, static_cast<int>(to - from));
                from = to;
                first = last;
            }
        } catch (...) {
            // What went ahead is in the file, and so is what changed since, unless
            // the write of those failed: then they all stay as they were.
            if (from == 0)
                throw;
            // Every page let go went ahead, below `from`.
            m_nAheadPages = 0;
            m_ChangedAhead.clear();
            m_Released.clear();
            m_nReleasedPages = 0;
            m_Appended.ErasePrefix(from);
            m_AppendedPages.erase(m_AppendedPages.begin(),
                                  m_AppendedPages.begin() + static_cast<std::ptrdiff_t>(first));
            for (std::size_t& at : m_AppendedPages)
                at -= from;
            m_nAppendedFrom += static_cast<long long>(from);
            throw;
        }
        ForgetAppended();
    }

    // A page goes to the stream in one write: a write refused half way through a
    // page leaves no page with a new count over old elements.
    void WriteImage(const Page& page)
    {
        const Textura::StringT<char> bytes = Image(page);
        m_pStream->Seek64(page.m_nPosition, Streams::dirBegin);
        m_pStream->Write(bytes.c_str(), bytes.Length());
    }

    void QueueImage(long long position, const Textura::StringT<char>& bytes)
    {
        vosk::StreamWriteCacheElement* pElem = nullptr;
        if (m_WriteCache.Find(position, pElem))
            pElem->m_Bytes = bytes;
        else
            m_WriteCache.Add(vosk::StreamWriteCacheElement(position, bytes));
        if (!m_LinkChanges.empty())
            m_LinkChanges.erase(position);
    }

    // One link field of a page: `offset` 0 is the previous page, 8 the next.
    void SetLink(long long position, int offset, long long value, const char* operation, bool locked = false,
                 std::uint64_t stamp = 0)
    {
        if (m_nTransactionLevel > 0) {
            // A page appended and let go went ahead as this transaction laid it out:
            // its links change as a stored page's do, with no header to check.
            if (IsReleasedPage(position)) {
                LinkChange& change = m_LinkChanges[position];
                StreamListTrace("%s: page(%lld) let go, its link queued", operation, position);
                (offset == 0 ? change.prev : change.next) = value;
                (offset == 0 ? change.hasPrev : change.hasNext) = true;
                return;
            }
            int appendedSize = 0;
            if (char* image = AppendedImage(position, appendedSize)) {
                StreamListTrace("%s: page(%lld) updated in WriteCache", operation, position);
                ChangedAhead(position);
                std::memcpy(image + offset, &value, 8);
                return;
            }
            vosk::StreamWriteCacheElement* pElem = nullptr;
            if (m_WriteCache.Find(position, pElem) && pElem->m_Bytes.Length() > 0) {
                StreamListTrace("%s: page(%lld) updated in WriteCache", operation, position);
                std::memcpy(pElem->m_Bytes.str() + offset, &value, 8);
                return;
            }
            // Found or made with one look-up: a commit links each page once, nearly
            // always one it has not linked yet. A page that fails its check leaves
            // no change behind.
            const auto [found, made] = m_LinkChanges.try_emplace(position);
            if (made) {
                try {
                    CheckStoredPage(position, operation, locked, stamp);
                } catch (...) {
                    m_LinkChanges.erase(found);
                    throw;
                }
                StreamListTrace("%s: page(%lld) added to WriteCache", operation, position);
            } else {
                StreamListTrace("%s: page(%lld) updated in WriteCache", operation, position);
            }
            if (offset == 0) {
                found->second.prev = value;
                found->second.hasPrev = true;
            } else {
                found->second.next = value;
                found->second.hasNext = true;
            }
            return;
        }
        StreamLock lock(m_pTraits, "ZEPT_StreamLists", __LINE__);
        CheckPagePosition(position);
        m_pStream->Seek64(position + offset, Streams::dirBegin);
        m_pStream->WriteValue(value);
    }

    Traits* m_pTraits;
    Stream m_pStream;
    // The stream's file, read around it (MappedPage), and what it keeps of the file's
    // bytes while capturing, null for a stream that never does.
    Laddera::FileView m_FileView;
    Streams::KeptFileBytes* m_pKept = nullptr;
    long long m_nEndPos = 0;
    // Where the header ends and pages may begin.
    long long m_nDataStart = 0;
    bool m_bConsistent = true;
    Chronel::DateTime m_TimeStamp;
    std::int32_t m_nElementCount = 0;
    vosk::StreamWriteCache m_WriteCache;
    // A commit links the last page of each of a thousand lists or more: their nodes
    // come from a pool that keeps them from one commit to the next, and so does the
    // room the commit sorts them in.
    using LinkAllocator_ = Laddera::ContainerNodeAllocatorT<std::pair<const long long, LinkChange>>;
    using LinkChanges_ = std::unordered_map<long long, LinkChange, std::hash<long long>,
                                            std::equal_to<long long>, LinkAllocator_>;
    Laddera::ContainerNodePool m_LinkNodes;
    LinkChanges_ m_LinkChanges{LinkAllocator_(&m_LinkNodes)};
    std::vector<std::pair<long long, LinkChange>> m_SortedLinkChanges;
    std::vector<std::pair<long long, LinkChange>> m_LinkSortScratch;
    // The pages the transaction appended, end to end from m_nAppendedFrom up to the
    // stream's end, and where each begins among them: a record in the write cache,
    // an image of its own and the cache's run at the commit cost more than a page of
    // a few elements.
    // Bytes that grow at their end, the room taken unfilled (a bulk load appends
    // hundreds of MB of pages in one transaction), and let go of once the commit is
    // done with them where they are many. A large room reserved at once (a bulk
    // load's) is mapped from the system on its own: it grows without a copy, and the
    // memory of a part of it can go back while the rest stays where it is (Release).
    // Rooms grown by appends alone come from the heap, which keeps the memory of one
    // commit's for the next one's (a room of its own would meet fresh pages each time).
    class AppendedBytes
    {
    public:
        AppendedBytes() = default;
        AppendedBytes(const AppendedBytes&) = delete;
        AppendedBytes& operator=(const AppendedBytes&) = delete;
        ~AppendedBytes() { Free(); }

        std::size_t size() const { return m_nSize; }
        bool empty() const { return m_nSize == 0; }
        char* data() { return m_pBytes; }
        const char* data() const { return m_pBytes; }
        void clear()
        {
            m_nSize = 0;
            if (m_nRoom > kKeptRoom)
                Free();
        }
        // The memory of the system's pages that lie wholly within the bytes from
        // `from` up to `to` goes back (they read as zeros from then on) where the
        // room is mapped; answers the bytes that went, from and to, empty where none.
        std::pair<std::size_t, std::size_t> Release(std::size_t from, std::size_t to)
        {
            if (!m_bMapped)
                return {0, 0};
            const std::size_t page = SystemPage();
            const std::size_t first = (from + page - 1) / page * page;
            const std::size_t last = to / page * page;
            if (last <= first || ::madvise(m_pBytes + first, last - first, MADV_DONTNEED) != 0)
                return {0, 0};
            return {first, last};
        }
        // Room for `count` more at the end, to be filled.
        char* Extend(std::size_t count)
        {
            if (count > m_nRoom - m_nSize)
                Grow(std::max({m_nSize + count, 2 * m_nRoom, kLeastRoom}), m_bMapped);
            char* const at = m_pBytes + m_nSize;
            m_nSize += count;
            return at;
        }
        // Room for `count` more, taken at once.
        void Reserve(std::size_t count)
        {
            if (count > m_nRoom - m_nSize)
                Grow(m_nSize + count, m_nSize + count >= kMappedRoom);
        }
        void ErasePrefix(std::size_t count)
        {
            if (count == 0)
                return;
            std::memmove(m_pBytes, m_pBytes + count, m_nSize - count);
            m_nSize -= count;
        }

    private:
        static std::size_t SystemPage()
        {
            static const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
            return page;
        }
        // Mapped once `map` or mapped already.
        void Grow(std::size_t room, bool map)
        {
            if (!map && !m_bMapped) {
                char* grown = new char[room];
                if (m_nSize > 0)
                    std::memcpy(grown, m_pBytes, m_nSize);
                Free();
                m_pBytes = grown;
                m_nRoom = room;
                return;
            }
            const std::size_t page = SystemPage();
            room = (room + page - 1) / page * page;
            void* grown =
                m_bMapped ? ::mremap(m_pBytes, m_nRoom, room, MREMAP_MAYMOVE)
                          : ::mmap(nullptr, room, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
            if (grown == MAP_FAILED)
                throw std::bad_alloc();
            if (!m_bMapped) {
                if (m_nSize > 0)
                    std::memcpy(grown, m_pBytes, m_nSize);
                Free();
            }
            m_pBytes = static_cast<char*>(grown);
            m_nRoom = room;
            m_bMapped = true;
        }
        void Free()
        {
            if (m_bMapped)
                ::munmap(m_pBytes, m_nRoom);
            else
                delete[] m_pBytes;
            m_pBytes = nullptr;
            m_nRoom = 0;
            m_bMapped = false;
        }

        static constexpr std::size_t kLeastRoom = 4 << 10;
        static constexpr std::size_t kKeptRoom = 1 << 20;
        // Rooms reserved from this size on are mapped.
        static constexpr std::size_t kMappedRoom = 2 << 20;
        char* m_pBytes = nullptr;
        std::size_t m_nSize = 0;
        std::size_t m_nRoom = 0;
        bool m_bMapped = false;
    };
    AppendedBytes m_Appended;
    std::vector<std::size_t> m_AppendedPages;
    long long m_nAppendedFrom = -1;
    // The appended pages before this one went ahead (TakeAppendedAhead); of them,
    // the positions of those changed since.
    std::size_t m_nAheadPages = 0;
    std::vector<long long> m_ChangedAhead;
    // Of the appended bytes, the ranges whose memory went back (ReleaseAppendedAhead),
    // in order, and the appended pages before this one looked at for it.
    std::vector<std::pair<std::size_t, std::size_t>> m_Released;
    std::size_t m_nReleasedPages = 0;
    // Where pages went ahead before a spill, by position and byte count.
    std::vector<std::pair<long long, long long>> m_AheadCleared;
    static constexpr std::size_t kMostAppendedWrite = 16 << 20;
    std::int32_t m_nTransactionLevel = 0;
    PageRef m_pPage;
    std::vector<Elem> m_UpdateRoom;
    // The stamp of the next commit, and the first one known to be in the file.
    std::uint64_t m_nCommitStamp = 1;
    std::uint64_t m_nKnownFromStamp = 1;
};

template <class Elem, class Traits>
class StreamListT
{
public:
    using Storage = StreamListStorageT<Elem, Traits>;
    using Page = typename Storage::Page;
    using PageRef = typename Storage::PageRef;

    explicit StreamListT(Storage* pStorage) : m_pStorage(pStorage) {}

    Storage* GetStorage() const { return m_pStorage; }
    std::int32_t GetCount() const { return m_nCount; }
    long long GetFirstPage() const { return m_nFirstPage; }
    long long GetLastPage() const { return m_nLastPage; }
    // The values its owner kept.
    void Restore(std::int32_t count, long long firstPage, long long lastPage)
    {
        m_nCount = count;
        m_nFirstPage = firstPage;
        m_nLastPage = lastPage;
        m_nLastPageStamp = 0;
    }

    // Removes every element the predicate matches; a page left empty is unlinked.
    // The caller holds the storage lock or a transaction.
    template <class F>
    int RemoveAll(F predicate)
    {
        return RemoveAll(predicate, [](int) {});
    }
    // The same, telling `taken(n)` as soon as a page that lost n elements has been
    // changed, and lowering the count with it: an owner that counts along stays
    // right when a later page fails.
    template <class F, class G>
    int RemoveAll(F predicate, G taken)
    {
        // An owner's first page is checked before the file is marked as changing.
        if (m_nFirstPage != -1)
            m_pStorage->CheckPagePosition(m_nFirstPage);
        const bool direct = !m_pStorage->InTransaction();
        if (direct)
            m_pStorage->BeginWrite();
        static constexpr const char* kName = "StreamListT<Elem,Traits>::RemoveAll<Func>";
        int total = 0;
        PageRef& page = m_pStorage->GetPageBuffer_();
        // A damaged file can link pages in a circle: no list has more pages than the
        // stream has room for.
        const long long bound = m_pStorage->GetEndPos() / kStreamListPageHeaderSize + 1;
        long long pages = 0;
        for (long long position = m_nFirstPage; position != -1;) {
            if (++pages > bound)
                Laddera::ErrPageCycle(position);
            m_pStorage->LoadPage(page, position, kName);
            const long long next = page->m_nNextPage;
            const long long prev = page->m_nPrevPage;
            // Both neighbours may be written at below: checked before anything is.
            for (long long link : {prev, next})
                if (link != -1)
                    m_pStorage->CheckPagePosition(link);
            const int removed = page->RemoveIf(predicate);
            total += removed;
            if (removed == 0)
                StreamListTrace("%s: page(%lld), nothing removed", kName, position);
            else
                StreamListTrace("%s: page(%lld), %d elements removed", kName, position, removed);
            if (removed > 0 && page->Count() > 0) {
                m_pStorage->StorePage(*page, kName);
            } else if (page->Count() == 0) {
                StreamListTrace("%s: page(%lld) is empty, unlinking it from the page list", kName, position);
                if (prev == -1) {
                    m_nFirstPage = next;
                    StreamListTrace("%s: page(%lld) was first, StreamList::m_nFirstPage <- %lld", kName,
                                    position, next);
                } else {
                    StreamListTrace("%s: LinkPageToNext(%lld, %lld)", kName, prev, next);
                    m_pStorage->LinkPageToNext(prev, next);
                }
                if (next == -1) {
                    m_nLastPage = prev;
                    m_nLastPageStamp = 0;
                    StreamListTrace("%s: page(%lld) was last, StreamList::m_nLastPage <- %lld", kName,
                                    position, prev);
                } else {
                    StreamListTrace("%s: LinkPageToPrev(%lld, %lld)", kName, next, prev);
                    m_pStorage->LinkPageToPrev(next, prev);
                }
            }
            if (removed > 0) {
                // An owner's count below what the pages held stops at 0.
                m_nCount = static_cast<std::int32_t>(
                    std::max<long long>(0, static_cast<long long>(m_nCount) - removed));
                taken(removed);
            }
            position = next;
        }
        if (direct)
            m_pStorage->EndWrite();
        return total;
    }

private:
    template <class, class>
    friend class StreamListUpdateT;

    Storage* m_pStorage;
    std::int32_t m_nCount = 0;
    long long m_nFirstPage = -1;
    long long m_nLastPage = -1;
    // The storage's AppendStamp_ of the last page where an update appended it, else 0.
    std::uint64_t m_nLastPageStamp = 0;
};

// Appends to one list, a page of at most 1000 elements at a time, holding the
// storage lock for its whole life. Outside a transaction the consistent byte is 0
// from the first page written to the end of the update, so that an update cut
// short is never taken for a complete one.
template <class Elem, class Traits>
class StreamListUpdateT
{
public:
    using List = StreamListT<Elem, Traits>;
    using Storage = typename List::Storage;
    using Page = typename List::Page;

    StreamListUpdateT(List* pList, const char* file, int line)
        : m_pStreamList(pList), m_pStorage(Checked(pList)->GetStorage()),
          m_Lock(m_pStorage->GetTraits(), file, line)
    {
        ZEPT_STREAMLIST_CHECK(m_pStorage != nullptr, "m_pStorage != NULL");
        ZEPT_STREAMLIST_CHECK(m_pStorage->GetEndPos() >= 0, "m_nNewPage >= 0");
        m_Page.m_Elements = m_pStorage->TakeUpdateRoom_();
    }
    StreamListUpdateT(const StreamListUpdateT&) = delete;
    StreamListUpdateT& operator=(const StreamListUpdateT&) = delete;
    // Ends the update, unless an exception is leaving: a failed change is not half
    // written.
    ~StreamListUpdateT() noexcept(false)
    {
        // An update that End left has nothing to write: the exceptions in flight are
        // not asked after (a commit ends some thousand updates so, one a descriptor).
        if ((m_Page.Count() != 0 || m_bWriting) && std::uncaught_exceptions() == 0)
            End();
        m_pStorage->KeepUpdateRoom_(m_Page.m_Elements);
    }

    // Room for `bytes` more bytes of elements, for a caller that knows how many
    // follow; the page buffer never grows past one page. Without it the first element
    // takes room for a whole page. Only a transaction collects: outside one, nothing.
    void Reserve(int bytes)
    {
        if (!m_pStorage->InTransaction() || bytes <= 0)
            return;
        const long long wanted =
            m_Page.Count() +
            (static_cast<long long>(bytes) + kStreamListElementSize<Elem> - 1) / kStreamListElementSize<Elem>;
        m_Page.m_Elements.reserve(
            static_cast<std::size_t>(std::min<long long>(wanted, kStreamListPageElements)));
    }

    void Add(const Elem& element)
    {
        ReservePage();
        m_Page.m_Elements.push_back(element);
        if (m_Page.Count() == kStreamListPageElements)
            Flush();
    }

    // The `count` elements from `elements` on, in order, as Add adds them one by
    // one: a page's worth at a time.
    void AddRange(const Elem* elements, int count)
    {
        if (count > 0 && static_cast<std::size_t>(m_Page.Count() + count) > m_Page.m_Elements.capacity())
            ReservePage();
        while (count > 0) {
            const int n = std::min(count, kStreamListPageElements - m_Page.Count());
            m_Page.m_Elements.insert(m_Page.m_Elements.end(), elements, elements + n);
            elements += n;
            count -= n;
            if (m_Page.Count() == kStreamListPageElements)
                Flush();
        }
    }

    // Every element from the iterator's current one to its end, in order.
    void AddAll(vosk::IteratorT<Elem>& iterator)
    {
        while (!iterator.AtEnd())
            Add(iterator.GetNext());
    }

    void Flush()
    {
        if (m_Page.Count() == 0)
            return;
        List& list = *m_pStreamList;
        // The list's last page is written at and the counts grow: all checked first.
        if (list.m_nLastPage != -1)
            m_pStorage->CheckPagePosition(list.m_nLastPage);
        Storage::CheckCountGrowth(m_pStorage->GetElementCount(), m_Page.Count());
        Storage::CheckCountGrowth(list.m_nCount, m_Page.Count());
        if (!m_bWriting && !m_pStorage->InTransaction()) {
            m_pStorage->BeginWrite();
            m_bWriting = true;
        }
        m_Page.m_nPosition = m_pStorage->GetEndPos();
        m_Page.m_nPrevPage = list.m_nLastPage;
        m_Page.m_nNextPage = -1;
        m_pStorage->AppendPage(m_Page);
        if (list.m_nLastPage != -1) {
            StreamListTrace("%s: LinkPageToNext(%lld, %lld)", "StreamListUpdateT<Elem,Traits>::Flush",
                            list.m_nLastPage, m_Page.m_nPosition);
            m_pStorage->LinkPageToNext(list.m_nLastPage, m_Page.m_nPosition, true, list.m_nLastPageStamp);
        }
        if (list.m_nFirstPage == -1)
            list.m_nFirstPage = m_Page.m_nPosition;
        list.m_nLastPage = m_Page.m_nPosition;
        list.m_nLastPageStamp = m_pStorage->AppendStamp_();
        list.m_nCount += m_Page.Count();
        m_Page.m_Elements.clear();
    }

    // Writes what was collected and, outside a transaction, the header that says
    // the file is consistent again.
    void End()
    {
        Flush();
        if (m_bWriting) {
            m_bWriting = false;
            m_pStorage->EndWrite();
        }
    }

private:
    // A page's room, where no Reserve gave any.
    void ReservePage()
    {
        if (m_Page.m_Elements.capacity() == 0)
            m_Page.m_Elements.reserve(kStreamListPageElements);
    }

    static List* Checked(List* pList)
    {
        ZEPT_STREAMLIST_CHECK(pList != nullptr, "m_pStreamList != NULL");
        return pList;
    }

    List* m_pStreamList;
    Storage* m_pStorage;
    typename Storage::StreamLock m_Lock;
    Page m_Page;
    bool m_bWriting = false;
};

// Walks a list in both directions, loading a page when it crosses into it. Copies
// share the page they stand on; a move never overwrites a shared page.
//
// A list without pages (every one unlinked by removals) leaves the iterator with no
// page: at its beginning and at its end at once. Pages of a damaged file may link in
// a circle: a walk in one direction crosses no more pages than the stream has room
// for, else it ends with the cycle error.
template <class Elem, class Traits>
class StreamListIteratorT
{
public:
    using List = StreamListT<Elem, Traits>;
    using PageRef = typename List::PageRef;

    StreamListIteratorT(const List* pList, bool atLast) : m_pList(pList)
    {
        if (atLast)
            ResetToLast();
        else
            ResetToFirst();
    }

    void Reset() { ResetToFirst(); }
    void ResetToFirst()
    {
        if (!LoadEnd(m_pList->GetFirstPage(), "StreamListIteratorT<Elem,Traits>::ResetToFirst"))
            return;
        m_nPos = 0;
        TracePos("StreamListIteratorT<Elem,Traits>::ResetToFirst");
    }
    void ResetToLast()
    {
        if (!LoadEnd(m_pList->GetLastPage(), "StreamListIteratorT<Elem,Traits>::ResetToLast"))
            return;
        m_nPos = m_pPage->Count() - 1;
        TracePos("StreamListIteratorT<Elem,Traits>::ResetToLast");
    }

    bool AtEnd() const
    {
        return m_pPage.IsNull() || (m_pPage->m_nNextPage == -1 && m_nPos == m_pPage->Count());
    }
    bool AtLast() const
    {
        return !m_pPage.IsNull() && m_pPage->m_nNextPage == -1 && m_nPos + 1 == m_pPage->Count();
    }
    bool AtBegin() const { return m_pPage.IsNull() || (m_pPage->m_nPrevPage == -1 && m_nPos == -1); }
    bool AtFirst() const { return !m_pPage.IsNull() && m_pPage->m_nPrevPage == -1 && m_nPos == 0; }

    void Next()
    {
        if (AtEnd())
            Laddera::ErrIteratorAtEnd("StreamListIteratorT<Elem,Traits>::Next");
        if (m_nPos + 1 >= m_pPage->Count() && m_pPage->m_nNextPage != -1) {
            Cross(+1, m_pPage->m_nNextPage, "StreamListIteratorT<Elem,Traits>::Next");
            m_nPos = 0;
        } else {
            ++m_nPos;
        }
        TracePos("StreamListIteratorT<Elem,Traits>::Next");
    }
    void Prev()
    {
        if (AtBegin())
            Laddera::ErrIteratorAtBegin("StreamListIteratorT<Elem,Traits>::Prev");
        if (m_nPos <= 0 && m_pPage->m_nPrevPage != -1) {
            Cross(-1, m_pPage->m_nPrevPage, "StreamListIteratorT<Elem,Traits>::Prev");
            m_nPos = m_pPage->Count() - 1;
        } else {
            --m_nPos;
        }
        TracePos("StreamListIteratorT<Elem,Traits>::Prev");
    }

    const Elem& cref_At() const { return At("StreamListIteratorT<Elem,Traits>::cref_At"); }
    Elem c_At() const { return At("StreamListIteratorT<Elem,Traits>::c_At"); }

private:
    void Load(long long position, const char* operation)
    {
        m_pList->GetStorage()->LoadPage(m_pPage, position, operation);
        ZEPT_STREAMLIST_CHECK(!m_pPage.IsNull(), "!m_pPage.IsEmpty()");
        ZEPT_STREAMLIST_CHECK(m_pPage->Count() > 0, "m_pPage->Count() > 0");
    }
    // The first or last page; false, with no page, for a list that has none.
    bool LoadEnd(long long position, const char* operation)
    {
        m_nDirection = 0;
        m_nCrossed = 0;
        if (position == -1) {
            m_pPage = PageRef();
            m_nPos = -1;
            return false;
        }
        Load(position, operation);
        return true;
    }
    // Into the neighbour page in `direction`, counting the pages crossed since the
    // walk last turned or was reset.
    void Cross(int direction, long long position, const char* operation)
    {
        if (direction != m_nDirection) {
            m_nDirection = direction;
            m_nCrossed = 0;
        }
        if (++m_nCrossed > m_pList->GetStorage()->GetEndPos() / kStreamListPageHeaderSize)
            Laddera::ErrPageCycle(position);
        Load(position, operation);
    }
    void TracePos(const char* operation) const
    {
        StreamListTrace("%s(this=%p): page(%lld), m_nPos <- %d", operation, static_cast<const void*>(this),
                        m_pPage->m_nPosition, m_nPos);
    }

    const Elem& At(const char* operation) const
    {
        if (AtBegin())
            Laddera::ErrIteratorAtBegin(operation);
        if (AtEnd())
            Laddera::ErrIteratorAtEnd(operation);
        return m_pPage->m_Elements[static_cast<std::size_t>(m_nPos)];
    }

    const List* m_pList;
    PageRef m_pPage;
    int m_nPos = -1;
    int m_nDirection = 0;
    long long m_nCrossed = 0;
};

} // namespace ZEPT
