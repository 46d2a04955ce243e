// SkipListT: a persistent ordered list of elements kept in one binary stream.
//
// File layout (little-endian, no alignment; H is the traits header size):
//
//   offset    width  field
//   0         1      consistent: 1 when the last create or commit completed
//   1         8      time stamp of the creation or the last commit (Chronel::DateTime)
//   9         H      traits header (an ID counter for some traits)
//   9 + H     4      current level: the highest level any node was given, never lowered
//   13 + H    8      count of elements
//   21 + H    440    head sentinel record, level 27
//   461 + H   440    tail sentinel record, level 27
//   ...              data node records (Laddera_Nodes.h), each at least 256 bytes
//
// A new list is 901 + H bytes. Positions are sint64 offsets, -1 for none; records
// only ever go at the end, and space is never reused.
//
// Changes happen inside transactions, which nest by counting. A transaction queues
// the nodes it changes, each once; the outermost commit writes their records out,
// sorted by position, in this order, so that no crash can leave a file that reads
// as consistent and is not:
//
//   1. consistent byte 0, synced            a crash from here on leaves the flag at 0
//   2. the queued records
//   3. time stamp, traits header, level, count, synced
//   4. consistent byte 1, synced
//
// A write-out that fails part way leaves the flag at 0 and the list refusing any
// further change until a stream is attached again. An outermost rollback with
// changes drops the queue, makes every node made so far stale and reads the header
// and the sentinels again. An inner rollback forced by an exception leaves the outer
// transaction unable to commit: only rolling it back is left.
#pragma once

#include "Laddera_ChangeStamps.h"
#include "Laddera_Compares.h"
#include "Laddera_DebugText.h"
#include "Laddera_Errors.h"
#include "Laddera_FileView.h"
#include "Laddera_InsertPoint.h"
#include "Laddera_KeptIndex.h"
#include "Laddera_Levels.h"
#include "Laddera_NodeTable.h"
#include "Laddera_Nodes.h"
#include "Laddera_PositionSort.h"
#include "Laddera_Records.h"
#include "Laddera_WriteRoom.h"

#include <Chronel_DateTime.h>
#include <Faulter_Exceptions.h>
#include <Holdwell_CoPtr.h>
#include <Holdwell_MultiThreading.h>
#include <Holdwell_RefPtr.h>
#include <Loomtrace_ThreadDebugger.h>
#include <Streams_FileStreamCore.h>
#include <Streams_Identities.h>
#include <Streams_MemTypedStreams.h>
#include <Streams_Objects.h>
#include <vosk_Transactions.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

namespace Laddera {

enum BeforeFlushNodeResultEnum
{
    bfnWrite = 0,   // write the queued record as it is
    bfnRebuild = 1, // make the content again from the element and rewrite the record
    bfnDrop = 2,    // write nothing for the node
};

template <class T>
class CursorT;

// Whether the traits' element is its content, read and written as it is (traits say
// so with kContentIsElement): bulk reads then read the content straight into place.
template <class T, class = void>
struct ContentIsElement : std::false_type
{};
template <class T>
struct ContentIsElement<T, std::void_t<decltype(T::kContentIsElement)>>
    : std::bool_constant<T::kContentIsElement>
{};
template <class T>
class RangeCursorT;

#define LADDERA_LIST_CHECK(cond, text) VOSK_ASSERT(cond, text, "Laddera_SkipListT", __LINE__)
#define LADDERA_LIST_LOCK() Loomtrace::DbgThreadMutexLock lock_(&m_Mutex, "Laddera_SkipListT", __LINE__)

template <class T>
class SkipListT
{
public:
    using Node = NodeT<T>;
    using NodeRef = Holdwell::RefPtr<Node>;
    using Stream = Holdwell::CoPtr<Streams::IBinaryReadWriteStream>;
    using Key = typename T::ElementKey;
    using Content = typename T::ElementContent;
    using Element = typename T::Element;
    using InsertPoint = InsertPointT<T>;
    using BeforeFlushNodeFunction = void (*)(void* data, SkipListT* list, Node* node,
                                             BeforeFlushNodeResultEnum& result);

    // About how many nodes the list keeps for its upper levels (see PinLevel).
    static constexpr long long kUpperNodes = 16384;
    // The bytes of a new list's file besides the traits' header: the header's fields and
    // the two sentinels. No commit leaves a file shorter than that and the header.
    static constexpr long long kNewListBytes = 901;

    explicit SkipListT(T* pTraits) : m_pTraits(pTraits), m_Mutex(true) {}
    SkipListT(const SkipListT&) = delete;
    SkipListT& operator=(const SkipListT&) = delete;
    // Writes nothing: what is still queued is lost. Nodes held elsewhere outlive the
    // list without reaching back to it.
    ~SkipListT()
    {
        ClearQueue();
        EmptyNodeCaches();
        m_pHead = nullptr;
        m_pTail = nullptr;
        m_Nodes.Clear();
    }

    // Attaches the stream and opens the list in it (creating a new list in an empty
    // stream); null detaches. Not inside a transaction.
    void SetStream(Stream stream)
    {
        LADDERA_LIST_LOCK();
        LADDERA_LIST_CHECK(m_nTransactionLevel == 0, "m_nTransactionLevel == 0");
        EmptyNodeCaches();
        ClearQueue();
        m_QueuedBits.clear();
        LoadContentsLeftInFile();
        ++m_nGeneration;
        RenewChangeStamp_();
        m_nLayoutStamp = GetChangeStamp_();
        m_Nodes.Clear();
        m_bWriteFailed = false;
        m_bInnerChangeFailed = false;
        m_pStream = stream;
        // Node records of a file are read around the stream: mapped, or with pread.
        Streams::FileStreamCore* core = m_pStream ? Streams::FileStreamCoreOf(m_pStream.Get()) : nullptr;
        m_FileView.Attach(core && core->IsOpen() ? core->Handle() : -1);
        m_pFileCore = core && core->IsOpen() ? core : nullptr;
        m_nStreamSize = m_pStream ? m_pStream->Seek64(0, Streams::dirEnd) : 0;
        m_Levels.Restart(m_nStreamSize);
        Open();
    }

    T* GetTraits() const { return m_pTraits; }
    long long GetCount() const
    {
        LADDERA_LIST_LOCK();
        return m_nCount;
    }
    std::int32_t GetCurrentLevel() const
    {
        LADDERA_LIST_LOCK();
        return m_nCurrentLevel;
    }
    bool IsConsistent() const
    {
        LADDERA_LIST_LOCK();
        return m_bConsistent;
    }
    Chronel::DateTime GetTimeStamp() const
    {
        LADDERA_LIST_LOCK();
        return m_TimeStamp;
    }
    // The end of the used stream space: where the next new record goes.
    long long GetStreamSize() const
    {
        LADDERA_LIST_LOCK();
        return m_nStreamSize;
    }
    // A size of 0 keeps one node all the same: the node a load just made must live
    // until its caller takes a reference.
    void SetReadCacheSize(std::int32_t newValue)
    {
        LADDERA_LIST_LOCK();
        LADDERA_LIST_CHECK(newValue >= 0, "newValue >= 0");
        m_nReadCacheCount = std::max(newValue, 1);
        if (m_bCacheLimitActive)
            while (m_ReadChain.count > m_nReadCacheCount)
                DiscardOne();
    }
    // The bytes the read cache may hold (nodes with their keys and contents, about);
    // 2 MiB unless set. The upper levels of the list are kept besides.
    void SetReadCacheBytes(long long newValue)
    {
        LADDERA_LIST_LOCK();
        m_nReadCacheBytes = newValue;
        TrimNodeCache();
    }
    long long GetReadCacheBytes() const { return m_nCachedBytes; }
    // What the nodes of the read cache take as they stand, counted afresh.
    long long SumReadCacheNodeBytes_() const
    {
        long long sum = 0;
        for (const Node* node = m_ReadChain.first; node; node = node->CacheNext_())
            sum += node->GetMemoryBytes_();
        return sum;
    }
    int GetReadCacheCount() const { return m_ReadChain.count; }
    // How many nodes, and how many bytes of them (counted as the read cache counts
    // them), a commit keeps beyond the read cache's bounds: none unless set. The
    // nodes a transaction used stand as their records hold once it commits, so the
    // next transaction that comes to one again takes it without a read. A node
    // written again rejoins the read cache (a load that finds one leaves it where it
    // is: searches find nodes at no more cost than before); the least recently
    // cached go first; a rollback that drops changes and a stream attached let go
    // of them all.
    void SetCommitCacheBounds(int count, long long bytes)
    {
        LADDERA_LIST_LOCK();
        LADDERA_LIST_CHECK(count >= 0, "count >= 0");
        m_nCommitCacheCount = count;
        m_nCommitCacheBytes = bytes;
        TrimCommitCache();
    }
    int GetCommitCacheCount() const { return m_CommitChain.count; }
    // Nodes kept for the levels a search starts on: see PinLevel.
    int GetUpperNodeCount() const { return m_UpperChain.count; }
    int GetQueuedRecordCount() const { return m_nQueued; }
    // How often the list's file was mapped: see FileView.
    int GetFileMapCount_() const { return m_FileView.GetMapCount(); }
    // How many records walks over the mapped file fetched ahead, and from which size
    // of the file on they do (8 MiB unless set): for the tests.
    long long GetReadAheadCount_() const { return m_nReadAhead; }
    void SetReadAheadFileBytes_(long long bytes) { m_nReadAheadFileBytes = bytes; }
    // How many searches of FindElements went on from the one before (for the tests).
    long long GetResumedSearchCount_() const { return m_nResumedSearches; }

    // ---- transactions ----

    void BeginTransaction()
    {
        LADDERA_LIST_LOCK();
        BeginTransaction_();
    }
    void CommitTransaction()
    {
        LADDERA_LIST_LOCK();
        CommitTransaction_();
    }
    void RollbackTransaction()
    {
        LADDERA_LIST_LOCK();
        RollbackTransaction_();
    }

    // The three with the lock held.
    void BeginTransaction_()
    {
        if (m_bWriteFailed)
            ErrWriteOutFailed();
        m_bCacheLimitActive = false;
        ++m_nTransactionLevel;
    }

    void CommitTransaction_()
    {
        LADDERA_LIST_CHECK(m_nTransactionLevel > 0, "m_nTransactionLevel > 0");
        if (m_nTransactionLevel == 1) {
            if (m_bWriteFailed)
                ErrWriteOutFailed();
            if (m_bInnerChangeFailed)
                ErrInnerChangeFailed();
            const unsigned long long from = GetChangeStamp_();
            SortQueue();
            // Only an owner's hook has anything to do with the queued records. A
            // hook that removes a node queues the neighbours it re-links: they are
            // written by this commit too, so the queue is sorted again (the hook is
            // not asked about them: nothing of theirs is pending).
            if (OnBeforeFlushNode) {
                const unsigned long long queuedBefore = m_nQueueings;
                AskBeforeFlush();
                if (m_nQueueings != queuedBefore)
                    SortQueue();
            }
            m_TimeStamp.GetCurrentDateTime();
            WriteOutBracketed();
            ClearQueue();
            m_nCommitFromStamp = from;
            m_nCommitToStamp = GetChangeStamp_();
            m_nCommitCount.store(m_nCommitCount.load(std::memory_order_relaxed) + 1,
                                 std::memory_order_release);
            EnableNodeCache();
        }
        --m_nTransactionLevel;
    }

    void RollbackTransaction_()
    {
        LADDERA_LIST_CHECK(m_nTransactionLevel > 0, "m_nTransactionLevel > 0");
        if (--m_nTransactionLevel > 0) {
            if (std::uncaught_exceptions() > 0)
                m_bInnerChangeFailed = true;
            return;
        }
        m_bInnerChangeFailed = false;
        if (m_Queue.empty() && m_Appended.empty() && !m_bWriteFailed) {
            EnableNodeCache();
            return;
        }
        ClearQueue();
        EmptyNodeCaches();
        EnableNodeCache();
        ++m_nGeneration;
        RenewChangeStamp_();
        m_nLayoutStamp = GetChangeStamp_();
        m_Nodes.Clear();
        // After a failed write-out the file may hold half a commit: it is not read
        // again until a stream is attached anew.
        if (m_bWriteFailed)
            return;
        m_nStreamSize = m_pStream->Seek64(0, Streams::dirEnd);
        Open();
    }

    bool InTransaction() const
    {
        LADDERA_LIST_LOCK();
        return m_nTransactionLevel > 0;
    }
    std::int32_t GetTransactionLevel() const
    {
        LADDERA_LIST_LOCK();
        return m_nTransactionLevel;
    }
    // For a caller that holds the lock (GetMutex_) to read several facts at once.
    std::int32_t GetTransactionLevel_() const { return m_nTransactionLevel; }

    // ---- nodes (the callers hold the lock) ----

    Node* GetHead_() const { return m_pHead.Get(); }
    Node* GetTail_() const { return m_pTail.Get(); }
    // Whether the key sorts after the list's last element (so also in an empty list or
    // one without a stream): an appended record that ends the list is compared by its
    // kept key (AppendNewRecords_), without a node made of it.
    template <class K>
    bool IsAboveLast_(const K& key)
    {
        Node* const tail = m_pTail.Get();
        if (!tail)
            return true;
        if (m_AppendedLast[0].position >= 0 && tail->GetBackwardRef(0) == m_AppendedLast[0].position)
            return CompareKeyWithKey<T>(key, m_AppendedLastKey) > 0;
        const NodeRef last(tail->GetPrev(0), true);
        return last.Get() == m_pHead.Get() || CompareKeyWithKey<T>(key, last->ElementKeyRef_()) > 0;
    }
    unsigned GetGeneration_() const { return m_nGeneration; }
    // Counts the outermost commits since the list was made: cursors re-seek when it moved.
    unsigned long long GetCommitCount_() const { return m_nCommitCount.load(std::memory_order_relaxed); }
    // Whether the last outermost commit began with the change stamp at `stamp` and the
    // list stands as that commit left it: with the commit count one above the count
    // then, nothing but that commit has changed the list since, and what a caller
    // wrote into it by then is what its file holds. With the lock held.
    bool StandsAsCommittedFrom_(unsigned long long stamp) const
    {
        return stamp != 0 && m_nCommitFromStamp == stamp && m_nCommitToStamp == GetChangeStamp_();
    }
    // The same without the lock: the count moves only under it, as the change stamp.
    unsigned long long GetCommitCount() const { return m_nCommitCount.load(std::memory_order_acquire); }
    // Renewed with every change of the elements: an insertion, a removal, a rollback
    // that drops changes, a stream attached (Laddera_ChangeStamps.h). While it stays
    // the same, a search gives what it gave before: a caller may keep what it found.
    // Read without the lock: the stamp is renewed only under it, so a read gives the
    // stamp as it stood before or after a change, as a locked read does.
    unsigned long long GetChangeStamp() const { return m_nChangeStamp.load(std::memory_order_acquire); }
    // The same with the lock held by the caller.
    unsigned long long GetChangeStamp_() const { return m_nChangeStamp.load(std::memory_order_relaxed); }
    Holdwell::ThreadMutex* GetMutex_() const { return &m_Mutex; }
    // No chain of nodes is longer than the stream has room for records (each takes at
    // least kMinRecordSize bytes behind the sentinels): a walk that passes more has met
    // a circle that a damaged file links.
    long long MaxDataNodes_() const
    {
        const long long dataStart = m_nTailRef + 8 + 16LL * SKIPLIST_MAXLEVEL;
        return m_nStreamSize > dataStart ? (m_nStreamSize - dataStart) / kMinRecordSize : 0;
    }

    // The data nodes that level 0 chains from the head to the tail, each step answered
    // by the backward link of the record it reaches and the tail's backward link by the
    // last one; -1 where the chain does not hold together (a record outside the list or
    // of a broken shape, a link not answered, more nodes than the file has room for).
    // A head whose count is not this number, or a chain that does not close, was
    // written over. Reads only each record's size, level and level-0 links, makes no
    // node. Outside transactions.
    long long CountChainedNodes()
    {
        LADDERA_LIST_LOCK();
        LADDERA_LIST_CHECK(m_nTransactionLevel == 0, "m_nTransactionLevel == 0");
        if (!m_pHead || !m_pTail)
            return 0;
        const long long bound = MaxDataNodes_();
        long long previous = m_nHeadRef;
        long long position = m_pHead->GetForwardRef(0);
        long long count = 0;
        while (position != m_nTailRef) {
            if (++count > bound || position == m_nHeadRef)
                return -1;
            long long forward = 0;
            long long backward = 0;
            if (!ReadLevel0Links(position, forward, backward) || backward != previous)
                return -1;
            previous = position;
            position = forward;
        }
        return m_pTail->GetBackwardRef(0) == previous ? count : -1;
    }

    // Outside transactions everything in memory is in the file as well: a walk may
    // read the mapped records without making nodes of them.
    bool CanWalkFile_() const
    {
        return m_nTransactionLevel == 0 && m_Queue.empty() && !m_bWriteFailed && m_FileView.IsAttached() &&
               m_FileView.CanMap();
    }

    // From `start` along level 0, the elements of up to `count` nodes (all when
    // negative) decoded straight from the mapped records; answers the node after
    // the last one collected, which is the only node made. See CanWalkFile_.
    template <class Collection>
    NodeRef CollectFromFile_(const NodeRef& start, Collection& collection, int count, bool forward)
    {
        if (start->IsTerminator() || count == 0)
            return start;
        collection.push_back(start->GetElement());
        if (count > 0)
            --count;
        long long position = forward ? start->GetForwardRef(0) : start->GetBackwardRef(0);
        const long long bound = MaxDataNodes_();
        long long visited = 1;
        Key key{};
        Content content{};
        Element element{};
        // Where the records read ahead end: the walk reads ahead again there.
        long long readAheadEnd = position;
        while (count != 0 && position != m_nHeadRef && position != m_nTailRef) {
            if (position == readAheadEnd)
                readAheadEnd = ReadAheadOfWalk(position, count < 0 ? kReadAheadBatch : count, forward);
            if (++visited > bound)
                ErrCorruptRecord(position, "leads back into the chain of nodes");
            if (position < m_nHeadRef || position >= m_nStreamSize)
                ErrCorruptRecord(position, "lies outside the list");
            const long long available = m_nStreamSize - position;
            const char* bytes =
                available >= kMinRecordSize ? m_FileView.Bytes(position, kMinRecordSize) : nullptr;
            if (!bytes)
                ErrCorruptRecord(position, "runs past the end of the file");
            std::int32_t size;
            std::int32_t level;
            std::memcpy(&size, bytes, 4);
            std::memcpy(&level, bytes + 4, 4);
            if (level < 1 || level > SKIPLIST_MAXLEVEL)
                ErrCorruptRecord(position, "gives a level outside 1 to 27");
            if (size < 8 + 16 * level)
                ErrCorruptRecord(position, "gives a size that does not fit its level");
            if (size > kMinRecordSize) {
                bytes = size <= available ? m_FileView.Bytes(position, size) : nullptr;
                if (!bytes)
                    ErrCorruptRecord(position, "runs past the end of the file");
            }
            Records::RecordReader body(bytes, size);
            body.SetPos(8);
            m_pTraits->ReadKey(body, key);
            // The position after the fields, checked, gives the next record's.
            const auto linkAfter = [&](int links) {
                if (links + 16LL * level != size)
                    ErrCorruptRecord(position, "holds fields that do not add up to its size");
                long long link;
                std::memcpy(&link, bytes + links + (forward ? 0 : 8 * level), 8);
                CheckLink(position, link);
                return link;
            };
            long long next;
            if constexpr (ContentIsElement<T>::value) {
                // The content is the element: read straight into the collection, into
                // an element made in place where the collection can.
                if constexpr (requires { collection.emplace_back(); })
                    collection.emplace_back();
                else
                    collection.push_back(Element());
                try {
                    m_pTraits->ReadContent(body, collection.back());
                    next = linkAfter(body.Pos());
                } catch (...) {
                    collection.pop_back();
                    throw;
                }
            } else {
                m_pTraits->EmptyElementContent(content);
                m_pTraits->ReadContent(body, content);
                next = linkAfter(body.Pos());
                m_pTraits->EmptyElement(element);
                if (!m_pTraits->ElementContentIsEmpty(content))
                    m_pTraits->ReadElement(content, element);
                collection.push_back(element);
            }
            if (count > 0)
                --count;
            position = next;
        }
        return NodeRef(GetNode(position), true);
    }

    NodeRef CreateNode(int level)
    {
        LADDERA_LIST_CHECK(level >= 1 && level <= SKIPLIST_MAXLEVEL,
                           "level >= 1 && level <= SKIPLIST_MAXLEVEL");
        return Node::Create(this, level, false);
    }

    // Gives a node made by CreateNode its record position at the end of the stream
    // and registers it; its first WriteNode writes the record there.
    void PlaceNode_(Node* pNode)
    {
        LADDERA_LIST_CHECK(pNode != nullptr, "pNode != NULL");
        pNode->SetPosition(m_nStreamSize);
        m_Nodes.Add(pNode);
        CacheNode(pNode);
    }

    // The node at a position: from memory or from the stream (a queued node is in
    // memory). Not counted: a node just read stays alive through the read cache.
    Node* GetNode(long long position)
    {
        if (position == -1)
            return nullptr;
        if (Node* found = m_Nodes.Find(position)) {
            // A use: the node moves to the front of the read cache.
            if (m_bCacheLimitActive && found->GetCacheChain_() == Node::kReadChain &&
                m_ReadChain.first != found) {
                Unchain(m_ReadChain, found);
                Chain(m_ReadChain, found, Node::kReadChain);
            }
            return found;
        }
        if (position == m_nHeadRef && m_pHead)
            return m_pHead.Get();
        if (position == m_nTailRef && m_pTail)
            return m_pTail.Get();
        if (position < m_nHeadRef || position >= m_nStreamSize)
            ErrCorruptRecord(position, "lies outside the list");
        NodeRef node;
        if (const AppendedRecord* appended = FindAppended(position)) {
            const char* bytes = AppendedBytes(appended->at);
            std::int32_t size;
            std::memcpy(&size, bytes, 4);
            node = ReadRecord(position, bytes, size);
            m_bAppendedLoaded = true;
        } else if (IsReleasedAppended(position)) {
            ErrReleasedRecord(position);
        } else {
            node = ReadRecordFromStream(position);
        }
        m_Nodes.Add(node.Get());
        CacheNode(node.Get());
        return node.Get();
    }

    // The node's whole record at its position: to the stream outside a transaction,
    // into the write cache inside one.
    void WriteNode(Node* pNode) { Write(pNode, false); }
    // Only the positions of the node's existing record.
    void WriteNodeLinks(Node* pNode) { Write(pNode, true); }

    // A removed node's queued record is dropped, so that the commit writes nothing
    // for a record no other record links to.
    void DropQueuedRecord_(Node* pNode)
    {
        LADDERA_LIST_CHECK(pNode != nullptr, "pNode != NULL");
        if (pNode->GetQueueState_() == Node::kQueued) {
            pNode->SetQueueState_(Node::kDropped);
            --m_nQueued;
        }
        // Nobody links to the record any more: searches never read it.
        MarkQueuedAt(pNode->GetPosition(), false);
        if (pNode->IsRegistered_())
            m_Nodes.Remove(pNode);
    }
    // A node that dies leaves the table of positions.
    void UnregisterNode_(Node* pNode) { m_Nodes.Remove(pNode); }

    // Called by a queued node's SetElement: the commit writes the key and content
    // queued so far unless the node is written again (or rebuilt before the flush).
    void KeepQueuedForm_(Node* pNode, const Key& key, const Content& content)
    {
        m_QueuedForms.emplace(pNode, QueuedForm{key, content});
    }

    // Node::LoadContent: the content of the record of content size `size` at
    // `position`, which a node read from the mapping left there. Read as ReadRecord
    // would have read it, from the mapping or else with one pread.
    void ReadContentLeftInFile_(Node* pNode, long long position, int size, Content& content)
    {
        const char* bytes = m_FileView.CanMap() ? m_FileView.Bytes(position, size) : nullptr;
        Textura::StringT<char> read;
        if (!bytes) {
            read.Alloc(size);
            if (m_FileView.ReadAt(position, read.str(), size) != size)
                ErrCorruptRecord(position, "runs past the end of the file");
            bytes = read.c_str();
        }
        const int end = size - 16 * pNode->GetLevel();
        Records::RecordReader body(bytes, end);
        body.SetPos(8 + m_pTraits->KeyStreamSize(pNode->GetElementKey_()));
        m_pTraits->ReadContent(body, content);
        if (body.Pos() != end)
            ErrCorruptRecord(position, "holds fields that do not add up to its size");
    }

    // Insertion and removal keep the count; it is written with the next commit.
    void AddToCount_(long long delta) { m_nCount += delta; }
    void RaiseCurrentLevel_(std::int32_t level)
    {
        if (level > m_nCurrentLevel)
            m_nCurrentLevel = level;
    }

    // ---- search ----
    //
    // Every search compares the sought argument with nodes: the head is below and the
    // tail above every argument. The argument is a key of the list, another key the
    // comparisons accept, or a NodeCompare.

    template <class K>
    int CompareKeyWithNode_(const K& argument, Node* pNode) const
    {
        LADDERA_LIST_CHECK(pNode != nullptr, "pNode != NULL");
        if (pNode == m_pHead.Get())
            return 1;
        if (pNode == m_pTail.Get())
            return -1;
        if constexpr (std::is_base_of_v<NodeCompare<T>, K>)
            return const_cast<K&>(argument).Compare(pNode);
        else
            return CompareKeyWithNode<T>(argument, pNode);
    }

    void FillInsertPoint(const Key& key, InsertPoint* pInsertPoint)
    {
        LADDERA_LIST_LOCK();
        FillInsertPoint_(key, pInsertPoint);
    }

    // Forwards from the head for the last node below the key on each level, backwards
    // from the tail for the first node above it: a run of equal keys ends up between.
    // The first node above the key on each level follows the last one below, after
    // the nodes of that level that have the key: the second search is left out, and
    // the first one may run over the mapped file (FillInsertPointInFile).
    // An insert point made for the search (`fresh`) is empty already.
    template <class K>
    void FillInsertPoint_(const K& key, InsertPoint* pInsertPoint, bool fresh = false)
    {
        LADDERA_LIST_CHECK(pInsertPoint != nullptr, "pInsertPoint != NULL");
        if (!fresh)
            pInsertPoint->Clear();
        if (FillInsertPointInFile(key, pInsertPoint))
            return;
        pInsertPoint->Clear();
        const int top = SearchTop();
        pInsertPoint->Reach(top + 1);
        NodeRef x = m_pHead;
        NodeRef last;
        for (int i = top; i >= 0; --i) {
            Advance(key, x, i, last, true);
            pInsertPoint->forwardUpdate[i] = x;
        }
        Node* following = pInsertPoint->forwardUpdate[0]->GetNext(0);
        const int order = following ? CompareKeyWithNode_(key, following) : 1;
        if (order < 0) {
            for (int i = top; i >= 0; --i)
                pInsertPoint->backwardUpdate[i] = NodeRef(pInsertPoint->forwardUpdate[i]->GetNext(i), true);
            return;
        }
        // A node has the key: on each level the first node above it follows the last
        // one below, after that level's nodes of the run of equal keys (one, in a
        // list of distinct keys). The node found on the level above is above the key.
        if (order == 0 && FillAboveRun_(key, following, top, pInsertPoint))
            return;
        x = m_pTail;
        last = nullptr;
        for (int i = top; i >= 0; --i) {
            Advance(key, x, i, last, false);
            pInsertPoint->backwardUpdate[i] = x;
        }
    }

    // The backward half of FillInsertPoint_ when `equal` (the node after the last one
    // below the key on level 0) has the key; false, with the insert point's backward
    // half to be filled again, when a level runs out of linked nodes.
    template <class K>
    bool FillAboveRun_(const K& key, Node* equal, int top, InsertPoint* pInsertPoint)
    {
        const long long bound = MaxDataNodes_();
        pInsertPoint->Reach(top + 1);
        // Held, so that a node loaded meanwhile cannot take the address of either.
        const NodeRef equalRef(equal, true);
        Node* above = nullptr;
        for (int i = top; i >= 0; --i) {
            if (!pInsertPoint->forwardUpdate[i])
                return false;
            NodeRef n(pInsertPoint->forwardUpdate[i]->GetNext(i), true);
            long long steps = 0;
            while (n && n != above && n != m_pTail.Get() &&
                   (n == equal || CompareKeyWithNode_(key, n.Get()) == 0)) {
                if (++steps > bound)
                    ErrCorruptRecord(n->GetPosition(), "leads back into the chain of nodes");
                n = NodeRef(n->GetNext(i), true);
            }
            if (!n)
                return false;
            above = n.Get();
            pInsertPoint->backwardUpdate[i] = static_cast<NodeRef&&>(n);
        }
        return true;
    }

    // For an element whose key is not below any key in the list; compares nothing.
    void FillInsertPointAtEnd(InsertPoint* pInsertPoint)
    {
        LADDERA_LIST_LOCK();
        LADDERA_LIST_CHECK(pInsertPoint != nullptr, "pInsertPoint != NULL");
        pInsertPoint->Clear();
        pInsertPoint->Reach(SearchTop() + 1);
        for (int i = SearchTop(); i >= 0; --i) {
            pInsertPoint->forwardUpdate[i] = NodeRef(m_pTail->GetPrev(i), true);
            pInsertPoint->backwardUpdate[i] = m_pTail;
        }
    }

    // For elements that arrive in ascending order: inserts after the last node at the
    // point, which stands at the end again afterwards, so that the next append needs
    // no search. An empty point is filled first. Between the appends through one
    // point nothing else may change the list; the caller clears the point when done.
    // A key not above the last one goes where an insertion puts it (an equal key's
    // node takes the element), and the point stands at the end again.
    bool AppendNode(InsertPoint* pInsertPoint, const Key& key, const Element& element)
    {
        AskBeforeChange_();
        LADDERA_LIST_LOCK();
        return AppendNode_<false>(pInsertPoint, key, element);
    }

    // A batch of AppendNode calls, element i under key i, under one lock and one
    // transaction: the list ends as the calls one by one leave it, equal and
    // out-of-order keys included. A failure part way undoes the whole batch, as it
    // undoes a single change: the list stands as before it outside a transaction,
    // and an enclosing transaction can only be rolled back. Answers how many nodes
    // were made.
    int AppendNodes(InsertPoint* pInsertPoint, const Key* keys, const Element* elements, int count)
    {
        return AppendNodes_(pInsertPoint, keys, elements, count);
    }
    // AppendNodes for a caller that drops the batch afterwards: the keys and elements
    // of the nodes laid out in bulk move into them instead of being copied (the
    // arrays keep what is left of them after a move), which spares counting shared
    // bytes once more and once less for every element.
    int AppendMovedNodes(InsertPoint* pInsertPoint, Key* keys, Element* elements, int count)
    {
        return AppendNodes_(pInsertPoint, keys, elements, count);
    }
    // AppendMovedNodes for a caller that appends many batches and reads little of them
    // before the commit, as a bulk build does: the leading rising elements become
    // records alone, laid out in memory until the commit writes them, without a node
    // (AppendNewRecords_). The list and its file end as AppendMovedNodes leaves them;
    // a read of such an element before the commit makes its node from the record.
    int AppendMovedRecords(InsertPoint* pInsertPoint, Key* keys, Element* elements, int count)
    {
        AskBeforeChange_();
        LADDERA_LIST_LOCK();
        return AppendMovedRecords_(pInsertPoint, keys, elements, count);
    }
    // AppendMovedRecords for a caller that holds the lock (GetMutex_). Keys and
    // elements given as const are copied where a node takes them, not moved.
    template <class KeyT, class ElementT>
    int AppendMovedRecords_(InsertPoint* pInsertPoint, KeyT* keys, ElementT* elements, int count)
    {
        Transaction t(this);
        int created = AppendNewRecords_(pInsertPoint, keys, elements, count);
        if (created == 0)
            created = AppendNewNodes_(pInsertPoint, keys, elements, count);
        for (int i = created; i < count; ++i)
            created += AppendNode_<true>(pInsertPoint, keys[i], elements[i]) ? 1 : 0;
        t.Commit();
        return created;
    }
    // AppendMovedRecords for a batch the list borrows instead of taking: each key in a
    // form that points to its values (the key itself where the traits have none; else
    // one the traits compare with keys, size, write and copy into a key, as
    // DescriptorsByDocInfoID's BorrowedKey), each element by its address. What they
    // point to lives until the call returns. The records are written from them, so
    // that no counted bytes are counted once more for the batch and once less after
    // it; only the elements that do not become records alone are copied, into nodes.
    // The list and its file end as AppendMovedRecords leaves them.
    template <class BorrowedKey>
    int AppendBorrowedRecords(InsertPoint* pInsertPoint, const BorrowedKey* keys,
                              const Element* const* elements, int count)
    {
        return AppendBorrowedRecords_<false>(pInsertPoint, keys, elements, count);
    }
    // AppendBorrowedRecords for a batch whose keys the caller knows to rise, each
    // above the one before, as those of a bulk build do: they are not compared with
    // each other, only the first with the list's last key. A batch that does not rise
    // would leave the list out of order; a build with assertions (debug) still
    // compares its keys and fails on one that does not rise.
    template <class BorrowedKey>
    int AppendRisingBorrowedRecords(InsertPoint* pInsertPoint, const BorrowedKey* keys,
                                    const Element* const* elements, int count)
    {
        return AppendBorrowedRecords_<true>(pInsertPoint, keys, elements, count);
    }
    // How many elements batch appends have laid out as records alone: for the tests.
    long long GetRecordAppendCount_() const { return m_nRecordsAppended; }

    // AppendBorrowedRecords, the keys of the batch trusted to rise when `kRising`.
    template <bool kRising, class BorrowedKey>
    int AppendBorrowedRecords_(InsertPoint* pInsertPoint, const BorrowedKey* keys,
                               const Element* const* elements, int count)
    {
        AskBeforeChange_();
        LADDERA_LIST_LOCK();
        Transaction t(this);
        const int laid = AppendNewRecords_<kRising>(pInsertPoint, keys, elements, count);
        int created = laid;
        if (laid < count) {
            std::vector<Key> ownKeys;
            std::vector<Element> ownElements;
            ownKeys.reserve(static_cast<std::size_t>(count - laid));
            ownElements.reserve(static_cast<std::size_t>(count - laid));
            for (int i = laid; i < count; ++i) {
                ownKeys.push_back(OwnedKey_(keys[i]));
                ownElements.push_back(*elements[i]);
            }
            const int rest = count - laid;
            int bulk =
                laid == 0 ? AppendNewNodes_(pInsertPoint, ownKeys.data(), ownElements.data(), rest) : 0;
            created += bulk;
            for (int i = bulk; i < rest; ++i)
                created += AppendNode_<true>(pInsertPoint, ownKeys[static_cast<std::size_t>(i)],
                                             ownElements[static_cast<std::size_t>(i)])
                               ? 1
                               : 0;
        }
        t.Commit();
        return created;
    }

    // A bulk load lays out far more records (AppendNewRecords_) than its commit writes
    // quickly: these go to the file ahead of it. Into `bytes` (emptied first) go the
    // records laid out since the last call, padded as the commit writes them, as far
    // as they lie end to end and up to `most` bytes (one at least); the answer is the
    // position of the first, -1 when there is none. The caller writes them there, past
    // the file's end, where nothing reads them before the commit. The commit then
    // writes of them only those that may have changed since (the last record of each
    // level, whose forward link the next one of the level sets); a rollback forgets
    // them, and the caller cuts the file back to the size it had before them.
    long long TakeAppendedAhead(std::string& bytes, std::size_t most)
    {
        std::size_t lead = 0;
        return TakeAppendedAhead(bytes, most, 1, lead);
    }
    // The same, the records laid out from `lead` bytes into `bytes` on (the bytes
    // before them are no record's), where every position of theirs that `align` (a
    // power of two) divides lies at an address that it divides too: a write past the
    // page cache takes whole blocks of them from where they lie.
    long long TakeAppendedAhead(std::string& bytes, std::size_t most, std::size_t align, std::size_t& lead)
    {
        LADDERA_LIST_LOCK();
        bytes.clear();
        lead = 0;
        if (m_nAheadCount >= m_Appended.size())
            return -1;
        // The bytes grow zeroed a few records at a time (a small clear each, below the
        // size at which the system's clear turns into a string instruction), and each
        // record is copied to its place there, its padding left zero. They grow by a
        // step at most past `most`: room for that, or the string doubles its own room
        // (a bulk load keeps a few such buffers in flight for each file).
        constexpr std::size_t kZeroStep = 1792;
        bytes.reserve(most + kZeroStep + align - 1);
        const long long from = m_Appended[m_nAheadCount].position;
        const std::size_t mask = align - 1;
        lead = (static_cast<std::size_t>(from) - reinterpret_cast<std::uintptr_t>(bytes.data())) & mask;
        bytes.resize(lead);
        std::size_t used = lead;
        long long next = from;
        std::size_t i = m_nAheadCount;
        for (; i < m_Appended.size() && m_Appended[i].position == next; ++i) {
            const char* record = AppendedBytes(m_Appended[i].at);
            std::int32_t size;
            std::memcpy(&size, record, 4);
            const auto length = static_cast<std::size_t>(std::max(size, kMinRecordSize));
            if (i > m_nAheadCount && used - lead + length > most)
                break;
            if (used + length > bytes.size())
                bytes.resize(std::max(used + length, bytes.size() + kZeroStep));
            std::memcpy(bytes.data() + used, record, static_cast<std::size_t>(size));
            used += length;
            next += static_cast<long long>(length);
        }
        bytes.resize(used);
        m_nAheadCount = i;
        for (const AppendedRecord& last : m_AppendedLast)
            if (last.position >= from && last.position < next)
                m_AheadOpen.push_back(last.position);
        return from;
    }
    // Lets go of the memory of the appended records TakeAppendedAhead has taken, for a
    // caller that has handed them to the file and reads none of them before the
    // commit (a bulk load holds no more of them than lag behind the file's writes):
    // only those the commit still writes stay (the ones that may have changed since
    // they were taken, which end a level or did), moved out of the chunks let go. The
    // chunks whose records are all gone are kept for the next records, a few of them,
    // their pages touched already; the others go back. The commit writes what it
    // would have written. A read before the commit of a record let go raises
    // ErrReleasedRecord. Answers the bytes of record memory let go.
    std::size_t ReleaseAppendedAhead()
    {
        LADDERA_LIST_LOCK();
        if (m_nAheadCount == 0 || m_nAppendedChunks == 0)
            return 0;
        // The first chunk that still holds a record not taken: it and the later ones
        // stay, and the current one, which takes the next records.
        const std::size_t keepFrom = std::min(
            m_nAheadCount < m_Appended.size() ? static_cast<std::size_t>(m_Appended[m_nAheadCount].at >> 32)
                                              : m_nAppendedChunks - 1,
            m_nAppendedChunks - 1);
        // Of the records taken, those the commit writes again stay listed.
        std::sort(m_AheadOpen.begin(), m_AheadOpen.end());
        m_AheadOpen.erase(std::unique(m_AheadOpen.begin(), m_AheadOpen.end()), m_AheadOpen.end());
        const long long releasedBelow =
            m_nAheadCount < m_Appended.size() ? m_Appended[m_nAheadCount].position : m_nStreamSize;
        std::size_t kept = 0;
        std::size_t open = 0;
        for (std::size_t i = 0; i < m_nAheadCount; ++i) {
            const long long position = m_Appended[i].position;
            while (open < m_AheadOpen.size() && m_AheadOpen[open] < position)
                ++open;
            if (open < m_AheadOpen.size() && m_AheadOpen[open] == position)
                m_Appended[kept++] = m_Appended[i];
        }
        m_Appended.erase(m_Appended.begin() + static_cast<std::ptrdiff_t>(kept),
                         m_Appended.begin() + static_cast<std::ptrdiff_t>(m_nAheadCount));
        m_nAheadCount = kept;
        if (m_nReleasedFrom < 0)
            m_nReleasedFrom = m_nAppendedFrom;
        m_nReleasedBelow = std::max(m_nReleasedBelow, releasedBelow);
        if (keepFrom <= m_nReleasedChunks)
            return 0;
        // The records that stay move out of the chunks let go, into the current one
        // (or the next), where the levels' ends find them.
        for (std::size_t i = 0; i < kept; ++i) {
            AppendedRecord& record = m_Appended[i];
            if (static_cast<std::size_t>(record.at >> 32) >= keepFrom)
                continue;
            const char* from = AppendedBytes(record.at);
            std::int32_t size;
            std::memcpy(&size, from, 4);
            const std::uint64_t at = AppendedRoom(size);
            std::memcpy(AppendedBytes(at), AppendedBytes(record.at), static_cast<std::size_t>(size));
            for (AppendedRecord& last : m_AppendedLast)
                if (last.position == record.position)
                    last.at = at;
            record.at = at;
        }
        std::size_t released = 0;
        const std::size_t chunks = std::min(keepFrom, m_nAppendedChunks - 1);
        for (std::size_t c = m_nReleasedChunks; c < chunks; ++c) {
            // Out of its slot first: a spare kept goes to the end of the chunks.
            AppendedChunk spare;
            spare.bytes = std::move(m_AppendedChunks[c].bytes);
            spare.size = std::exchange(m_AppendedChunks[c].size, 0);
            released += spare.size;
            if (spare.bytes && spare.size == kAppendedChunkBytes &&
                m_AppendedChunks.size() - m_nAppendedChunks < kSpareReleasedChunks)
                m_AppendedChunks.push_back(std::move(spare));
        }
        m_nReleasedChunks = std::max(m_nReleasedChunks, chunks);
        return released;
    }
    // Memory for the records AppendNewRecords_ lays out, made on a thread other than
    // the one appending: a chunk each, touched on every page, so that the appends do
    // not meet its pages fresh (a fault each on the first write, a third of a bulk
    // build's appends). AddAppendedChunk hands one to the list, which takes it for
    // the records after those of the chunks it has; GetAppendedChunksAhead counts
    // those it holds for later records. Either may throw std::bad_alloc.
    static std::unique_ptr<char[]> NewAppendedChunk()
    {
        auto bytes = std::make_unique_for_overwrite<char[]>(kAppendedChunkBytes);
        constexpr std::size_t kPage = 4096;
        for (std::size_t at = 0; at < kAppendedChunkBytes; at += kPage)
            bytes[at] = 0;
        return bytes;
    }
    void AddAppendedChunk(std::unique_ptr<char[]> bytes)
    {
        LADDERA_LIST_LOCK();
        AppendedChunk chunk;
        chunk.bytes = std::move(bytes);
        chunk.size = kAppendedChunkBytes;
        m_AppendedChunks.push_back(std::move(chunk));
    }
    std::size_t GetAppendedChunksAhead() const
    {
        LADDERA_LIST_LOCK();
        return m_AppendedChunks.size() - m_nAppendedChunks;
    }
    // How many appended records TakeAppendedAhead has not taken yet.
    std::size_t GetAppendedAheadLeft() const
    {
        LADDERA_LIST_LOCK();
        return m_Appended.size() - m_nAheadCount;
    }
    // Room in the list of appended records (AppendNewRecords_) for `count` more, for a
    // caller about to lay out about as many: the list then does not grow on the way,
    // moving every entry each time into memory taken fresh.
    void ReserveAppendedRecords(std::size_t count)
    {
        LADDERA_LIST_LOCK();
        m_Appended.reserve(m_Appended.size() + count);
    }
    // Room in the table of nodes for `count` more, for a caller about to add about as
    // many: the table then does not grow on the way, moving every slot each time.
    void ReserveNodes(int count)
    {
        LADDERA_LIST_LOCK();
        m_Nodes.Reserve(count);
    }
    // How many nodes batch appends have laid out in bulk (AppendNewNodes_): for the tests.
    long long GetBulkAppendCount_() const { return m_nBulkAppended; }

    // Keys and elements given as non-constant are moved into the new nodes.
    template <class KeyT, class ElementT>
    int AppendNodes_(InsertPoint* pInsertPoint, KeyT* keys, ElementT* elements, int count)
    {
        AskBeforeChange_();
        LADDERA_LIST_LOCK();
        Transaction t(this);
        int created = AppendNewNodes_(pInsertPoint, keys, elements, count);
        for (int i = created; i < count; ++i)
            created += AppendNode_<true>(pInsertPoint, keys[i], elements[i]) ? 1 : 0;
        t.Commit();
        return created;
    }

    // Two keys of a batch, keys of the list or borrowed forms of them.
    template <class K>
    static int CompareBatchKeys_(const K& a, const K& b)
    {
        if constexpr (std::is_same_v<K, Key>)
            return CompareKeyWithKey<T>(a, b);
        else
            return CompareKeys(a, b);
    }
    // A key of the list from a key of a batch.
    template <class K>
    Key OwnedKey_(const K& key) const
    {
        if constexpr (std::is_same_v<K, Key>)
            return key;
        else
            return m_pTraits->OwnedKey(key);
    }

    // How many leading keys of a batch rise, the first one `above` the list's last key
    // or not, and their levels, drawn first into m_BulkLevels: a draw that fails leaves
    // the list as it was. `top` takes the highest of them. With `kRising` the caller
    // vouches for the batch: all of it rises where the first key is above. Inlined by
    // force, a single level drawn alone: most appends are of one element, for which
    // the calls cost as much as the draw.
    template <bool kRising = false, class KeyT>
    [[gnu::always_inline]] int DrawRisingLevels_(KeyT* keys, int count, bool above, int& top)
    {
        int n = above ? 1 : 0;
        if constexpr (kRising) {
            n = above ? count : 0;
#ifndef NDEBUG
            for (int j = 1; j < n; ++j)
                LADDERA_LIST_CHECK(CompareBatchKeys_(keys[j], keys[j - 1]) > 0, "a batch that rises");
#endif
        }
        while (n > 0 && n < count && CompareBatchKeys_(keys[n], keys[n - 1]) > 0)
            ++n;
        if (n == 0)
            return 0;
        // Only the first n are read: the room only grows (most appends are of one).
        if (m_BulkLevels.size() < static_cast<std::size_t>(n))
            m_BulkLevels.resize(static_cast<std::size_t>(n));
        int* levels = m_BulkLevels.data();
        if (m_LevelSource) {
            for (int j = 0; j < n; ++j)
                levels[j] = LevelFromDraws(m_LevelSource);
        } else if (n == 1) {
            levels[0] = m_Levels.Next();
        } else {
            m_Levels.Next(levels, n);
        }
        top = n == 1 ? levels[0] : *std::max_element(levels, levels + n);
        return n;
    }

    // The leading elements of a batch whose keys rise above the last one's, appended
    // at the end of the list inside the transaction the caller has open. The nodes
    // are laid out one after another at the end of the stream, each linked from the
    // last node of each of its levels and queued once; the last ones are linked to
    // the tail once for the batch. A last node that is not queued yet (a sentinel, or
    // a node the file holds from before the transaction) has its links queued first,
    // as an insertion behind it queues them. The list ends as appending them one by
    // one leaves it, record for record, the levels drawn in the same turn (the read
    // cache aside: it takes only the new nodes of the pinned levels). Answers how
    // many were appended: none where the point does not stand at the end.
    template <class KeyT, class ElementT>
    int AppendNewNodes_(InsertPoint* pInsertPoint, KeyT* keys, ElementT* elements, int count)
    {
        LADDERA_LIST_CHECK(pInsertPoint != nullptr, "pInsertPoint != NULL");
        if (count <= 0)
            return 0;
        if (!pInsertPoint->forwardUpdate[0])
            FillInsertPointAtEnd(pInsertPoint);
        // A point a search filled may have levels left to search: appended one by one.
        if (pInsertPoint->unsearchedFrom != SKIPLIST_MAXLEVEL)
            return 0;
        Node* last[SKIPLIST_MAXLEVEL];
        const int filled = SearchTop() + 1;
        for (int i = 0; i < SKIPLIST_MAXLEVEL; ++i) {
            last[i] = i < filled ? pInsertPoint->forwardUpdate[i].Get() : m_pHead.Get();
            if (!last[i] || last[i]->GetForwardRef(i) != m_nTailRef)
                return 0;
        }
        Node* before = last[0];
        int top = 0;
        const int n = DrawRisingLevels_(
            keys, count, before == m_pHead.Get() || CompareKeyWithNode_(keys[0], before) > 0, top);
        if (n == 0)
            return 0;
        const int* levels = m_BulkLevels.data();
        RenewChangeStamp_();
        // The tail and every node linked from go into the queue before anything
        // changes: a failure from here on leaves a queue, which the rollback drops,
        // reading the list again. In a list new in the transaction only the sentinels
        // may not be queued yet: the head, then the tail, in the order of their
        // positions, which the new nodes follow, so that the queue needs no sort.
        for (int i = 0; i < top; ++i)
            if (last[i]->GetQueueState_() != Node::kQueued)
                WriteNodeLinks(last[i]);
        WriteNodeLinks(m_pTail.Get());
        // The nodes with their elements and positions first, into the queue, each
        // one's slot in the table of nodes fetched meanwhile: in a table of millions
        // of nodes nearly every registration misses the cache, and these then find
        // their slots. Then each is registered, linked and marked queued.
        m_Nodes.Reserve(n);
        const std::size_t first = m_Queue.size();
        long long end = m_nStreamSize;
        for (int j = 0; j < n; ++j) {
            NodeRef node = Node::Create(this, levels[j], false);
            if constexpr (std::is_const_v<KeyT>)
                node->SetNewElement_(keys[j], elements[j]);
            else
                node->SetNewElement_(std::move(keys[j]), std::move(elements[j]));
            node->SetPosition(end);
            m_Nodes.Prefetch(end);
            end += std::max(node->StreamSizeWith(node->GetElementKey_(), node->GetElementContent_()),
                            kMinRecordSize);
            m_Queue.push_back(std::move(node));
        }
        // The queue holds the new nodes until the commit, which then keeps no more of
        // the read cache than its bytes allow: only nodes of the pinned levels, which
        // every search starts from, join the cache.
        const int pin = std::max(m_nPinnedLevel, PinLevel());
        for (std::size_t k = first; k < m_Queue.size(); ++k) {
            Node* node = m_Queue[k].Get();
            const int level = node->GetLevel();
            m_Nodes.Add(node);
            if (level >= pin)
                CacheNode(node);
            for (int i = 0; i < level; ++i) {
                Node::LinkNew_(i, last[i], node);
                last[i] = node;
            }
            RaiseCurrentLevel_(level);
            AddToCount_(1);
            MarkQueuedAt(node->GetPosition(), true);
            ++m_nQueued;
            ++m_nQueueings;
            node->SetQueueState_(Node::kQueued);
        }
        m_nStreamSize = end;
        for (int i = 0; i < top; ++i)
            Node::Link(i, last[i], m_pTail.Get());
        pInsertPoint->Reach(top);
        for (int i = 0; i < top; ++i) {
            pInsertPoint->forwardUpdate[i] = NodeRef(last[i], true);
            pInsertPoint->backwardUpdate[i] = m_pTail;
        }
        m_nBulkAppended += n;
        // The next new record's slot in the table of nodes, as after an insertion.
        m_Nodes.Prefetch(m_nStreamSize);
        return n;
    }

    // AppendNewNodes_ without the nodes: each element becomes its record, its padding
    // aside, in the appended records (m_Appended), which the commit writes among the
    // queued ones. The nodes kept for the upper levels do not take them: searches load
    // those, and make the index of the kept ones again. The last record or node of
    // each level is found from the tail's links, which a record ends as a node does; a
    // record's forward link at a level is written over in its bytes when the next
    // element of the level comes. The positions, links, levels and bytes are those
    // AppendNewNodes_ gives. Answers how many were appended: none where the list has
    // a hook for its queued nodes (which a record would not meet), or once a read
    // made a node of an appended record (which, queued, writes its own record in
    // place of the appended one).
    template <bool kRising = false, class KeyT, class ElementT>
    int AppendNewRecords_(InsertPoint* pInsertPoint, KeyT* keys, ElementT* elements, int count)
    {
        LADDERA_LIST_CHECK(pInsertPoint != nullptr, "pInsertPoint != NULL");
        if (count <= 0 || OnBeforeFlushNode || m_bAppendedLoaded)
            return 0;
        // The last element of a level is an appended record (no node holds one here)
        // or a node, loaded where it is not in memory. A record's forward link at the
        // level is written where `link` points, in its bytes: the chunks stay where
        // they are while records are appended.
        struct Last
        {
            Node* node;
            long long position;
            std::uint64_t at;
            char* link;
        };
        Node* const tail = m_pTail.Get();
        // A node's forward link at a level goes to the level's first record, whose
        // position the records leave in `nodeLinks` for it: the node is linked once after.
        long long nodeLinks[SKIPLIST_MAXLEVEL];
        const auto lastOf = [&](int i) {
            const long long position = tail->GetBackwardRef(i);
            if (position == m_AppendedLast[i].position)
                return Last{nullptr, position, m_AppendedLast[i].at, AppendedLink(m_AppendedLast[i].at, i)};
            return Last{tail->GetPrev(i), position, 0, reinterpret_cast<char*>(&nodeLinks[i])};
        };
        const Last end0 = lastOf(0);
        bool above = true;
        if (!end0.node)
            above = CompareKeyWithKey<T>(keys[0], m_AppendedLastKey) > 0;
        else if (end0.node != m_pHead.Get())
            above = CompareKeyWithNode_(keys[0], end0.node) > 0;
        int top = 0;
        const int n = DrawRisingLevels_<kRising>(keys, count, above, top);
        if (n == 0)
            return 0;
        const int* levels = m_BulkLevels.data();
        Last last[SKIPLIST_MAXLEVEL];
        for (int i = 0; i < top; ++i)
            last[i] = i == 0 ? end0 : lastOf(i);
        RenewChangeStamp_();
        // As in AppendNewNodes_: the nodes linked from and the tail are queued before
        // anything changes, so that a failure leaves a queue for the rollback to drop
        // (which drops the appended records with it).
        for (int i = 0; i < top; ++i)
            if (last[i].node && last[i].node->GetQueueState_() != Node::kQueued)
                WriteNodeLinks(last[i].node);
        // The tail stays queued from the transaction's first append on; a failed
        // write-out still raises from here.
        if (tail->GetQueueState_() != Node::kQueued || m_bWriteFailed)
            WriteNodeLinks(tail);
        long long end = m_nStreamSize;
        const long long tailRef = m_nTailRef;
        Content& scratch = m_RecordScratch;
        for (int j = 0; j < n; ++j) {
            const int level = levels[j];
            const long long position = end;
            const auto& key = keys[j];
            // An element given by its address is borrowed.
            const Element* element = nullptr;
            if constexpr (std::is_pointer_v<ElementT>)
                element = elements[j];
            else
                element = &elements[j];
            const Content* content = &scratch;
            if constexpr (ContentIsElement<T>::value) {
                content = element;
            } else if (m_pTraits->ElementIsEmpty(*element)) {
                m_pTraits->EmptyElementContent(scratch);
            } else {
                // WriteElement makes the whole content: the scratch keeps its block
                // from one record to the next instead of letting it go for each.
                m_pTraits->WriteElement(scratch, *element);
            }
            const int size =
                8 + 16 * level + m_pTraits->KeyStreamSize(key) + m_pTraits->ContentStreamSize(*content);
            const std::uint64_t at = AppendedRoom(size);
            char* const bytes = AppendedBytes(at);
            Records::RecordWriter record(bytes);
            record.WriteValue(static_cast<std::int32_t>(size));
            record.WriteValue(static_cast<std::int32_t>(level));
            m_pTraits->WriteKey(record, key);
            m_pTraits->WriteContent(record, *content);
            // The links end the record: the forward ones (to the tail, until the
            // level's next element comes), then the backward ones.
            char* const links = bytes + size - 16 * level;
            for (int i = 0; i < level; ++i) {
                std::memcpy(links + 8 * i, &tailRef, 8);
                std::memcpy(links + 8 * (level + i), &last[i].position, 8);
                std::memcpy(last[i].link, &position, 8);
                last[i].position = position;
                last[i].at = at;
                last[i].link = links + 8 * i;
            }
            if (m_Appended.empty() && m_nAppendedFrom < 0)
                m_nAppendedFrom = position;
            m_Appended.push_back(AppendedRecord{position, at});
            end += std::max(size, kMinRecordSize);
        }
        m_nStreamSize = end;
        m_nRecordsAppended += n;
        // A record of the kept levels is not in the index of their nodes, which the
        // next search makes again (walking them as GetKeptIndex walks).
        if (top > m_nKeptPin)
            m_bKeptStale = true;
        RaiseCurrentLevel_(top);
        AddToCount_(n);
        // Every level the batch reaches ends in one of its records, and the node that
        // ended it before links to the first.
        for (int i = 0; i < top; ++i) {
            if (last[i].node)
                last[i].node->LinkToRecord_(i, nodeLinks[i], true);
            tail->LinkToRecord_(i, last[i].position, false);
            m_AppendedLast[i] = AppendedRecord{last[i].position, last[i].at};
        }
        // The key the next batch compares with, which no node holds.
        m_AppendedLastKey = OwnedKey_(keys[n - 1]);
        // Its nodes are no longer the last ones: the next append finds them anew.
        pInsertPoint->Clear();
        m_nBulkAppended += n;
        m_Nodes.Prefetch(m_nStreamSize);
        return n;
    }

    // The caller holds the lock, and has a transaction open when `kInTransaction`.
    template <bool kInTransaction>
    bool AppendNode_(InsertPoint* pInsertPoint, const Key& key, const Element& element)
    {
        const auto insert = [&] {
            return kInTransaction ? InsertNodeInTransaction_(pInsertPoint, key, element)
                                  : InsertNode_(pInsertPoint, key, element);
        };
        LADDERA_LIST_CHECK(pInsertPoint != nullptr, "pInsertPoint != NULL");
        if (!pInsertPoint->forwardUpdate[0])
            FillInsertPointAtEnd(pInsertPoint);
        Node* before = pInsertPoint->forwardUpdate[0].Get();
        if (before != m_pHead.Get() && CompareKeyWithNode_(key, before) <= 0) {
            pInsertPoint->Clear();
            FillInsertPoint_(key, pInsertPoint, true);
            const bool created = insert();
            FillInsertPointAtEnd(pInsertPoint);
            return created;
        }
        const bool created = insert();
        // The new last node is below the end on each of its levels; the levels above
        // still end at the node they did.
        const NodeRef last(m_pTail->GetPrev(0), true);
        pInsertPoint->Reach(last->GetLevel());
        for (int i = 0; i < last->GetLevel(); ++i)
            pInsertPoint->forwardUpdate[i] = last;
        return created;
    }

    // The node with the key, or an empty reference.
    bool FindNode(const Key& key, NodeRef& pNode)
    {
        LADDERA_LIST_LOCK();
        const bool found = FindNode_(key, pNode);
        if (!found)
            pNode = nullptr;
        return found;
    }

    // Lower bound: the first node not below the argument, the tail when none is.
    template <class K>
    bool FindNode_(const K& argument, NodeRef& pNode)
    {
        return Descend(argument, pNode, true);
    }

    // Upper bound from the tail: the last node not above the argument, the head when
    // none is.
    template <class K>
    bool FindLastNode_(const K& argument, NodeRef& pNode)
    {
        return Descend(argument, pNode, false);
    }

    template <class K>
    bool FindNodeAndInsertPoint_(const K& key, NodeRef& pNode, InsertPoint* pInsertPoint)
    {
        FillInsertPoint_(key, pInsertPoint);
        MakeInsertPointNodes(pInsertPoint, 0);
        Node* pResult = pInsertPoint->forwardUpdate[0]->GetNext(0);
        LADDERA_LIST_CHECK(pResult != nullptr, "pResult != NULL");
        pNode = NodeRef(pResult, true);
        return pResult != m_pTail.Get() && CompareKeyWithNode_(key, pResult) == 0;
    }

    template <class K>
    bool FindElement(const K& key, Element& element)
    {
        LADDERA_LIST_LOCK();
        bool found = false;
        if (FindElementInFile(key, element, found))
            return found;
        NodeRef node;
        return CopyElementOut(FindNode_(key, node), node, element);
    }

    // The elements of `count` keys under one lock, each as FindElement finds it
    // (`found[n]` whether it did). Each search goes on from where the one before it
    // ended on the levels of the file (FindInFileAfter): in keys that ascend, one
    // that lies near the one before passes a few records only, where a descent from
    // the top passes a few on every level. Keys in any order are found all the same.
    template <class K>
    void FindElements(const K* keys, std::size_t count, Element* elements, bool* found)
    {
        LADDERA_LIST_LOCK();
        Finger finger;
        for (std::size_t n = 0; n < count; ++n) {
            bool inFile = false;
            if (FindInFileAfter(keys[n], finger, elements[n], inFile)) {
                found[n] = inFile;
                continue;
            }
            finger.top = -1;
            NodeRef node;
            found[n] = CopyElementOut(FindNode_(keys[n], node), node, elements[n]);
        }
    }

    // The insert point is filled either way, so that the caller can insert at once.
    template <class K>
    bool FindElement(const K& key, Element& element, InsertPoint* pInsertPoint)
    {
        LADDERA_LIST_LOCK();
        NodeRef node;
        return CopyElementOut(FindNodeAndInsertPoint_(key, node, pInsertPoint), node, element);
    }

    // The first node, the tail when the list is empty.
    NodeRef GetFirstNode()
    {
        LADDERA_LIST_LOCK();
        return NodeRef(m_pHead->GetNext(0), true);
    }
    // The last node, the head when the list is empty.
    NodeRef GetLastNode()
    {
        LADDERA_LIST_LOCK();
        return NodeRef(m_pTail->GetPrev(0), true);
    }

    // ---- cursors (Laddera_Cursors.h defines them) ----

    // On the first element, the tail when the list is empty.
    CursorT<T> GetFirst();
    // On the last element, the head when the list is empty.
    CursorT<T> GetLast();
    // Over the range of elements whose keys compare equal with `key`: on its first
    // element (the first after the range when it is empty), respectively its last
    // (the last before it).
    template <class K>
    RangeCursorT<T> GetRangeFirst(const K& key);
    template <class K>
    RangeCursorT<T> GetRangeLast(const K& key);

    // ---- change ----

    // For traits whose elements carry their key.
    bool Insert(const Element& element)
    {
        AskBeforeChange_();
        LADDERA_LIST_LOCK();
        CheckElement(element);
        const Key key = m_pTraits->GetElementKey(element);
        InsertPoint insertPoint;
        FillInsertPoint_(key, &insertPoint, true);
        return InsertNode_(&insertPoint, key, element);
    }
    // At an insert point the caller filled for the element's key.
    bool Insert(InsertPoint* pInsertPoint, const Element& element)
    {
        AskBeforeChange_();
        LADDERA_LIST_LOCK();
        CheckElement(element);
        return InsertNode_(pInsertPoint, m_pTraits->GetElementKey(element), element);
    }
    bool Insert(const Key& key, const Element& element)
    {
        AskBeforeChange_();
        LADDERA_LIST_LOCK();
        CheckElement(element);
        InsertPoint insertPoint;
        FillInsertPoint_(key, &insertPoint, true);
        return InsertNode_(&insertPoint, key, element);
    }

    // True when a node was made; false when the first node with an equal key just
    // after the insert point got the element. Levels the list did not have yet are
    // added to the insert point.
    bool InsertNode(InsertPoint* pInsertPoint, const Key& key, const Element& element)
    {
        AskBeforeChange_();
        LADDERA_LIST_LOCK();
        return InsertNode_(pInsertPoint, key, element);
    }
    bool InsertNode_(InsertPoint* pInsertPoint, const Key& key, const Element& element)
    {
        Transaction t(this);
        const bool created = InsertNodeInTransaction_(pInsertPoint, key, element);
        t.Commit();
        return created;
    }
    // The same with the caller's transaction open.
    bool InsertNodeInTransaction_(InsertPoint* pInsertPoint, const Key& key, const Element& element)
    {
        LADDERA_LIST_CHECK(pInsertPoint != nullptr, "pInsertPoint != NULL");
        RenewChangeStamp_();
        NodeRef* forwardUpdate = pInsertPoint->forwardUpdate;
        NodeRef* backwardUpdate = pInsertPoint->backwardUpdate;
        MakeInsertPointNodes(pInsertPoint, 0);
        // An insert point never filled has no node before it: the reference raises.
        Node* n = NeighbourOf(&*forwardUpdate[0], 0, true, backwardUpdate[0].Get());
        bool created = false;
        if (n && n != m_pHead.Get() && n != m_pTail.Get() && CompareKeyWithNode_(key, n) == 0) {
            RewriteNode_(n, key, element);
        } else {
            const int level = ChooseNodeLevel(key);
            pInsertPoint->Reach(level);
            if (level > pInsertPoint->unsearchedFrom)
                SearchKeptLevels(key, pInsertPoint);
            for (int i = m_nCurrentLevel; i < level; ++i) {
                forwardUpdate[i] = m_pHead;
                backwardUpdate[i] = m_pTail;
            }
            RaiseCurrentLevel_(level);
            NodeRef node = CreateNode(level);
            node->SetElement(key, element);
            for (int i = 1; i < level; ++i)
                MakeInsertPointNodes(pInsertPoint, i);
            for (int i = 0; i < level; ++i) {
                LADDERA_LIST_CHECK(
                    forwardUpdate[i]->GetForwardRef(i) != backwardUpdate[i]->GetBackwardRef(i),
                    "forwardUpdate[i]->GetForwardRef(i) != backwardUpdate[i]->GetBackwardRef(i)");
                node->SetForwardRef(i, forwardUpdate[i]->GetForwardRef(i));
                node->SetBackwardRef(i, backwardUpdate[i]->GetBackwardRef(i));
            }
            RelocateNode(node.Get(), pInsertPoint);
            AddToCount_(1);
            created = true;
        }
        // The next new record goes at the stream's end: its slot in the table of
        // nodes is fetched while the caller makes the next element.
        m_Nodes.Prefetch(m_nStreamSize);
        return created;
    }

    // The node takes the element under a key that compares equal to its own, where
    // it lies unless its record grows. The caller holds the lock and has a
    // transaction open.
    void RewriteNode_(Node* n, const Key& key, const Element& element)
    {
        // Content still in the file has the record's size: it need not be read.
        const int oldSize = n->IsContentInFile_() ? n->GetRecordSize_() : n->GetStreamSize();
        // A kept node's key is listed beside it: its new key compares equal to
        // the old one, so its entry takes it where it stands. A key of the same
        // bytes (most often the very key the node was last given) leaves the entry
        // as it is, without looking it up.
        const bool rekeyed =
            n->GetCacheChain_() == Node::kUpperChain && !SameKeyBytes_(n->ElementKeyRef_(), key);
        n->SetElement(key, element);
        if (rekeyed)
            KeptRekeyed(n);
        // A record that grows moves even when its padding would hold it.
        if (n->GetStreamSize() > oldSize) {
            RelocateNode(n);
        } else {
            WriteNode(n);
            RecountCached(n);
            CacheNode(n);
            TrimNodeCache();
        }
    }

    // ---- a node found again where it lay ----
    // A caller that meets the same keys again keeps where their nodes lie: while the
    // layout stamp stands, the record at a kept position is still that node's, and
    // its element is taken and rewritten there without a search.

    // Where the node just after the insert point lies, the one a FindElement at the
    // point found or an InsertNode there gave the element.
    NodePlace PlaceAfter(const InsertPoint& at) const
    {
        LADDERA_LIST_LOCK();
        if (!at.forwardUpdate[0])
            return NodePlace();
        return NodePlace{at.forwardUpdate[0]->GetForwardRef(0), m_nLayoutStamp};
    }
    // Where a node lies.
    NodePlace PlaceOf(const NodeRef& node) const
    {
        LADDERA_LIST_LOCK();
        return NodePlace{node->GetPosition(), m_nLayoutStamp};
    }
    // The element of the node at the place, which is held in `node` for a later
    // RewriteNode; false (nothing held) when the place is stale or holds another key.
    template <class K>
    bool FindElementAt(const NodePlace& place, const K& key, Element& element, NodeRef& node)
    {
        LADDERA_LIST_LOCK();
        return FindNodeAt_(place, key, node) && CopyElementOut(true, node, element);
    }
    // The node alone, its element not decoded: for a caller that holds the element
    // the node was last written with and rewrites it there.
    template <class K>
    bool FindNodeAt(const NodePlace& place, const K& key, NodeRef& node)
    {
        LADDERA_LIST_LOCK();
        return FindNodeAt_(place, key, node);
    }
    // What InsertNode does for a node with an equal key, to a node FindElementAt
    // gave, whose key compares equal to `key`; where the node lies afterwards.
    NodePlace RewriteNode(const NodeRef& node, const Key& key, const Element& element)
    {
        AskBeforeChange_();
        LADDERA_LIST_LOCK();
        LADDERA_LIST_CHECK(!node.IsNull() && !node->IsTerminator(), "!node.IsEmpty()");
        Transaction t(this);
        RenewChangeStamp_();
        RewriteNode_(node.Get(), key, element);
        t.Commit();
        return NodePlace{node->GetPosition(), m_nLayoutStamp};
    }

    // FindElementAt, a change of the element and RewriteNode under one lock, for a
    // caller that changes every element it finds again: where the place holds the
    // key, the element (decoded from the node when `decode` says so; else `element`
    // as the caller holds it, the one the node was last written with, as for
    // FindNodeAt) goes to `change`, and the node takes it as RewriteNode gives it;
    // `place` becomes where the node lies then. False, with nothing changed and
    // `change` not called, where the place is stale or holds another key. A `change`
    // that throws leaves the list as it was.
    template <class Change>
    bool ChangeElementAt(NodePlace& place, const Key& key, Element& element, bool decode, Change&& change)
    {
        AskBeforeChange_();
        LADDERA_LIST_LOCK();
        NodeRef node;
        if (!FindNodeAt_(place, key, node))
            return false;
        if (decode)
            CopyElementOut(true, node, element);
        change(element);
        Transaction t(this);
        RenewChangeStamp_();
        RewriteNode_(node.Get(), key, element);
        t.Commit();
        place = NodePlace{node->GetPosition(), m_nLayoutStamp};
        return true;
    }

    // ChangeElementAt for `count` elements at once, each as the caller holds it (none
    // decoded) and left unchanged but for what its node is rewritten with, under one
    // lock and in one change of the stamp: the i-th at `placeOf(i)` (a NodePlace&,
    // updated) under `keyOf(i)`, with `elementOf(i)`. `ahead(i)` is called a while
    // before, for the caller to fetch what the rewrite reads of its element. The
    // indices of places that are stale or hold another key are handed to
    // `missed(i)`, in turn, for the caller to see to once the call returns; every
    // other node is rewritten. Each node's table slot and the node itself are fetched
    // ahead: a caller that rewrites thousands of nodes spread over the table hides
    // most of their misses so. A rewrite that throws leaves the ones before it done.
    template <class PlaceOf, class KeyOf, class ElementOf, class Ahead, class Missed>
    void ChangeElementsAt(std::size_t count, PlaceOf&& placeOf, KeyOf&& keyOf, ElementOf&& elementOf,
                          Ahead&& ahead, Missed&& missed)
    {
        if (count == 0)
            return;
        AskBeforeChange_();
        LADDERA_LIST_LOCK();
        constexpr std::size_t kSlotAhead = 16;
        constexpr std::size_t kNodeAhead = 8;
        const auto fetchSlot = [&](std::size_t i) {
            if (i < count)
                m_Nodes.Prefetch(placeOf(i).position);
            asm volatile("" ::: "memory");
        };
        const auto fetchNode = [&](std::size_t i) {
            if (i >= count)
                return;
            const NodePlace& place = placeOf(i);
            if (place.layout == m_nLayoutStamp && place.position >= 0) {
                if (const Node* n = m_Nodes.Find(place.position)) {
                    // Its first two lines: a node need not begin a line.
                    __builtin_prefetch(n);
                    __builtin_prefetch(reinterpret_cast<const char*>(n) + 64);
                }
            }
            ahead(i);
            asm volatile("" ::: "memory");
        };
        for (std::size_t i = 0; i < kSlotAhead; ++i)
            fetchSlot(i);
        for (std::size_t i = 0; i < kNodeAhead; ++i)
            fetchNode(i);
        Transaction t(this);
        RenewChangeStamp_();
        for (std::size_t i = 0; i < count; ++i) {
            fetchSlot(i + kSlotAhead);
            fetchNode(i + kNodeAhead);
            NodePlace& place = placeOf(i);
            const Key& key = keyOf(i);
            NodeRef node;
            if (!FindNodeAt_(place, key, node)) {
                missed(i);
                continue;
            }
            RewriteNode_(node.Get(), key, elementOf(i));
            place = NodePlace{node->GetPosition(), m_nLayoutStamp};
        }
        t.Commit();
    }

    // False, opening no transaction, when no node has the key.
    bool Remove(const Key& key)
    {
        LADDERA_LIST_LOCK();
        NodeRef node;
        if (!FindNode(key, node))
            return false;
        RemoveNode(node);
        return true;
    }

    // Unlinks the node on every level. Its record stays in the file, reachable from
    // nowhere; the node keeps living while references to it are held.
    void RemoveNode(const NodeRef& pNode)
    {
        AskBeforeChange_();
        LADDERA_LIST_LOCK();
        Transaction t(this);
        LADDERA_LIST_CHECK(!pNode.IsNull(), "!pNode.IsEmpty()");
        LADDERA_LIST_CHECK(pNode != m_pHead.Get(), "pNode != m_pHead");
        LADDERA_LIST_CHECK(pNode != m_pTail.Get(), "pNode != m_pTail");
        RenewChangeStamp_();
        m_nLayoutStamp = GetChangeStamp_();
        UncacheNode(pNode.Get());
        for (int i = 0; i < pNode->GetLevel(); ++i) {
            Node* p = pNode->GetPrev(i);
            Node* s = pNode->GetNext(i);
            Node::Link(i, p, s);
            pNode->SetForwardRef(i, -1);
            pNode->SetBackwardRef(i, -1);
            WriteNodeLinks(p);
            WriteNodeLinks(s);
        }
        DropQueuedRecord_(pNode.Get());
        AddToCount_(-1);
        t.Commit();
    }

    // Gives the node a new record at the end of the stream and links its neighbours
    // to it; each distinct neighbour's links are written once. A new node's insert
    // point (`pAt`) holds its neighbours already: each is taken where it is the node
    // the link names, sparing the look-up. The caller holds the lock and has a
    // transaction open.
    void RelocateNode(Node* pNode, const InsertPoint* pAt = nullptr)
    {
        LADDERA_LIST_CHECK(pNode != m_pHead.Get(), "pNode != m_pHead");
        LADDERA_LIST_CHECK(pNode != m_pTail.Get(), "pNode != m_pTail");
        // Leaving the read cache may drop the last reference.
        const NodeRef keep(pNode, true);
        if (pNode->GetPosition() != -1) {
            // The table finds nodes by position: out before it changes.
            m_nLayoutStamp = NextChangeStamp();
            UncacheNode(pNode);
            DropQueuedRecord_(pNode);
        }
        PlaceNode_(pNode);
        WriteNode(pNode);
        const int level = pNode->GetLevel();
        Node* prev = nullptr;
        for (int i = level - 1; i >= 0; --i) {
            Node* p = NeighbourOf(pNode, i, false, pAt ? pAt->forwardUpdate[i].Get() : nullptr);
            if (prev && prev != p)
                WriteNodeLinks(prev);
            Node::Link(i, p, pNode);
            prev = p;
        }
        WriteNodeLinks(prev);
        Node* next = nullptr;
        for (int i = level - 1; i >= 0; --i) {
            Node* s = NeighbourOf(pNode, i, true, pAt ? pAt->backwardUpdate[i].Get() : nullptr);
            if (next && next != s)
                WriteNodeLinks(next);
            Node::Link(i, pNode, s);
            next = s;
        }
        WriteNodeLinks(next);
    }

    // The node's neighbour at level i: `known` where it is the node the link names,
    // sparing the look-up, else the one GetNext or GetPrev loads. A sentinel is taken
    // only at its own end (the tail forwards, the head backwards) with its inner link
    // at the level naming a record; else the look-up raises what a damaged file gives.
    Node* NeighbourOf(Node* node, int i, bool forward, Node* known) const
    {
        const long long position = forward ? node->GetForwardRef(i) : node->GetBackwardRef(i);
        if (known && known->GetPosition() == position) {
            if (!known->IsTerminator())
                return known;
            if (forward ? known == m_pTail.Get() && known->GetBackwardRef(i) != -1
                        : known == m_pHead.Get() && known->GetForwardRef(i) != -1)
                return known;
        }
        return forward ? node->GetNext(i) : node->GetPrev(i);
    }

    // The key plays no part: levels are drawn.
    int ChooseNodeLevel(const Key&)
    {
        return m_LevelSource ? LevelFromDraws(m_LevelSource) : m_Levels.Next();
    }
    // An empty source goes back to the shared one.
    void SetLevelSource(LevelSource source)
    {
        LADDERA_LIST_LOCK();
        m_LevelSource = std::move(source);
    }

    // ---- consistency ----

    // Raises the order error naming `name` at the first node whose key is above that
    // of a node it links to on any level. A level-0 chain longer than the stream can
    // hold records ends with a corruption error instead of walking a cycle forever.
    void CheckInvariants(const Textura::StringT<char>& name)
    {
        LADDERA_LIST_LOCK();
        const long long bound = MaxDataNodes_();
        long long visited = 0;
        // Nodes are held while in use: a load may push them out of the read cache.
        for (NodeRef x = m_pHead; x != m_pTail;) {
            NodeRef previous;
            for (int i = x->GetLevel() - 1; i >= 0; --i) {
                NodeRef q(x->GetNext(i), true);
                LADDERA_LIST_CHECK(q != nullptr, "q != NULL");
                if (q != previous && CompareNodes(x.Get(), q.Get()) > 0)
                    ErrSortOrderBroken(name, DebugNodeText(x.Get()), DebugNodeText(q.Get()));
                previous = q;
            }
            NodeRef next(x->GetNext(0), true);
            if (next != m_pTail && ++visited > bound)
                ErrCorruptRecord(next->GetPosition(), "leads back into the chain of nodes");
            x = next;
        }
    }

    int CompareNodes(Node* a, Node* b)
    {
        if (a == b)
            return 0;
        if (a == m_pHead.Get())
            return -1;
        if (a == m_pTail.Get())
            return 1;
        return CompareKeyWithNode_(a->GetElementKey(), b);
    }

    // The node's text form, its lines ended by CR LF and indented inside the braces.
    void DebugWriteNode(Node* pNode, Textura::StringT<char>& text)
    {
        LADDERA_LIST_LOCK();
        LADDERA_LIST_CHECK(pNode != nullptr, "pNode != NULL");
        std::string out;
        char address[2 + 2 * sizeof(void*) + 1];
        std::snprintf(address, sizeof address, "%08llX",
                      static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(pNode)));
        out += "NodeT(";
        out += address;
        out += ") {\r\n";
        const auto line = [&out](const std::string& item) { out += "  " + item + "\r\n"; };
        const bool head = pNode == m_pHead.Get();
        const bool tail = pNode == m_pTail.Get();
        if (head)
            line("HEAD");
        if (tail)
            line("TAIL");
        line("m_nStreamRef=" + std::to_string(pNode->GetPosition()));
        if (!head && !tail) {
            const std::string key = DebugText(pNode->GetElementKey());
            line("m_ElementKey=" +
                 std::string(
                     Textura::StringT<char>(key.c_str(), static_cast<int>(key.size())).SQuote().c_str()));
            line("m_Element=" + DebugText(pNode->GetElement()));
        }
        line("m_nLevel=" + std::to_string(pNode->GetLevel()));
        const auto refs = [&](bool forward) {
            std::string list = forward ? "m_ForwardNodes= { " : "m_BackwardNodes= { ";
            const long long end = forward ? m_nTailRef : m_nHeadRef;
            for (int i = 0; i < pNode->GetLevel(); ++i) {
                const long long ref = forward ? pNode->GetForwardRef(i) : pNode->GetBackwardRef(i);
                if (i > 0)
                    list += ", ";
                list += std::to_string(ref);
                if (ref == end) {
                    list += forward ? "(TAIL)" : "(HEAD)";
                    break;
                }
            }
            return list + " }";
        };
        if (!head)
            line(refs(false));
        if (!tail)
            line(refs(true));
        out += "\r\n}";
        text = Textura::StringT<char>(out.c_str(), static_cast<int>(out.size()));
    }

    // Asked about every queued data node record just before the outermost commit
    // writes the queue; set directly by the owner.
    BeforeFlushNodeFunction OnBeforeFlushNode = nullptr;
    void* OnBeforeFlushNodeData = nullptr;
    // Asked before every change of the list's nodes (an insertion, a rewrite, an
    // append, a removal), before the change takes the lock; set directly by an owner
    // that holds changes back and makes them before any other writer's.
    using BeforeChangeFunction = void (*)(void* data);
    BeforeChangeFunction OnBeforeChange = nullptr;
    void* OnBeforeChangeData = nullptr;

private:
    void AskBeforeChange_()
    {
        if (OnBeforeChange)
            OnBeforeChange(OnBeforeChangeData);
    }
    // A chain of cached nodes through the nodes (NodeT::CachePrev_ and CacheNext_),
    // most recently added or used first; it holds one reference to each.
    struct NodeChain
    {
        Node* first = nullptr;
        Node* last = nullptr;
        int count = 0;
    };

    // The list's own transaction around one change, opened and closed under the lock
    // the change holds: a TransactionT over the three operations that take no lock.
    struct Unlocked
    {
        SkipListT* list = nullptr;
        Unlocked* operator->() { return this; }
        void BeginTransaction() { list->BeginTransaction_(); }
        void CommitTransaction() { list->CommitTransaction_(); }
        void RollbackTransaction() { list->RollbackTransaction_(); }
    };
    class Transaction : public vosk::TransactionT<Unlocked>
    {
    public:
        explicit Transaction(SkipListT* pList) : vosk::TransactionT<Unlocked>(Unlocked{pList}) {}
    };

    // Searches use the levels the list has, and level 0 at least.
    int SearchTop() const
    {
        return (m_nCurrentLevel > 1 ? m_nCurrentLevel : 1) - 1;
    }

    // One level of a descent: from x along level i while the argument lies beyond the
    // next node (forwards) or before the previous one (backwards). `last` is where the
    // level above stopped: that node is known not to be passed and is not compared.
    // Nodes are held while in use: a load may push them out of the read cache.
    template <class K>
    void Advance(const K& argument, NodeRef& x, int i, NodeRef& last, bool forward)
    {
        NodeRef n(forward ? x->GetNext(i) : x->GetPrev(i), true);
        if (n == last)
            return;
        // A damaged file can link a level in a circle: no level holds more nodes than
        // the stream has room for.
        const long long bound = MaxDataNodes_();
        long long steps = 0;
        while (n && (forward ? CompareKeyWithNode_(argument, n.Get()) > 0
                             : CompareKeyWithNode_(argument, n.Get()) < 0)) {
            if (++steps > bound)
                ErrCorruptRecord(n->GetPosition(), "leads back into the chain of nodes");
            x = n;
            n = NodeRef(forward ? x->GetNext(i) : x->GetPrev(i), true);
        }
        last = n;
    }

    // A descent over all 27 levels from the head (forwards) or the tail: over the
    // mapped records where it can (DescendInFile), else over nodes.
    template <class K>
    bool Descend(const K& argument, NodeRef& pNode, bool forward)
    {
        long long position = -1;
        int landed = 0;
        if (DescendInFile(argument, forward, position, landed)) {
            // The one node made: where the cursor stands.
            Node* p = GetNode(position);
            pNode = NodeRef(p, true);
            return landed == 0 && !p->IsTerminator();
        }
        NodeRef x = forward ? m_pHead : m_pTail;
        NodeRef last;
        for (int i = SKIPLIST_MAXLEVEL - 1; i >= 0; --i)
            Advance(argument, x, i, last, forward);
        Node* p = forward ? x->GetNext(0) : x->GetPrev(0);
        LADDERA_LIST_CHECK(p != nullptr, "!p.IsEmpty()");
        pNode = NodeRef(p, true);
        return p != (forward ? m_pTail.Get() : m_pHead.Get()) && CompareKeyWithNode_(argument, p) == 0;
    }

    // ---- searching the mapped file ----
    //
    // Every node in memory is in the file as well, but for the nodes an open
    // transaction queued, whose records are not written yet: a descent may take the
    // upper levels over the nodes kept for them and the lower ones over the mapped
    // records (the queued nodes in place of theirs), reading only keys and links and
    // making no node. A record it passes is checked only as far as that reading
    // needs; wherever something looks wrong (a level, a size, a link, a key that does
    // not read, a chain too long) it gives up, and the caller searches over nodes,
    // which reports the damage as every other read does. The contents of the records
    // passed are not read: damage there shows where a record is landed on or read.

    // Whether searches for this argument can read keys from records. Inside a
    // transaction the records of queued nodes are not written yet: a search takes
    // those nodes (IsQueuedAt) and the mapped records of all others.
    template <class K>
    bool CanSearchFile(const K& argument) const
    {
        if (m_bWriteFailed || !m_FileView.IsAttached() || !m_FileView.CanMap())
            return false;
        if constexpr (std::is_base_of_v<ElementCompare<T>, K>)
            return false;
        else if constexpr (std::is_base_of_v<NodeCompare<T>, K>)
            return argument.ComparesKeysOnly();
        else
            return true;
    }

    template <class K>
    int CompareWithKey(const K& argument, const Key& key) const
    {
        if constexpr (std::is_base_of_v<NodeCompare<T>, K>)
            return const_cast<K&>(argument).CompareKey(key);
        else if constexpr (std::is_base_of_v<ElementCompare<T>, K>)
            return 0; // never searched over records (CanSearchFile)
        else
            return CompareKeyWithKey<T>(argument, key);
    }

    // The bytes of the record at `position` in the mapping, its size and level
    // checked as far as reading its fields in place needs; null where they do not
    // hold. Valid until the next read of the view.
    const char* MappedRecord(long long position, std::int32_t& size, std::int32_t& level)
    {
        if (position < m_nHeadRef || position >= m_nStreamSize)
            return nullptr;
        // An appended record is read where it waits for the commit, whole.
        if (const AppendedRecord* appended = FindAppended(position)) {
            const char* bytes = AppendedBytes(appended->at);
            std::memcpy(&size, bytes, 4);
            std::memcpy(&level, bytes + 4, 4);
            return level < 1 || level > SKIPLIST_MAXLEVEL || size < 8 + 16 * level ? nullptr : bytes;
        }
        // One let go is not in the file yet: the node's read raises.
        if (IsReleasedAppended(position))
            return nullptr;
        const long long available = m_nStreamSize - position;
        if (available < kMinRecordSize)
            return nullptr;
        const char* bytes = m_FileView.Bytes(position, kMinRecordSize);
        if (!bytes)
            return nullptr;
        std::memcpy(&size, bytes, 4);
        std::memcpy(&level, bytes + 4, 4);
        if (level < 1 || level > SKIPLIST_MAXLEVEL || size < 8 + 16 * level)
            return nullptr;
        if (size > kMinRecordSize)
            bytes = size <= available ? m_FileView.Bytes(position, size) : nullptr;
        return bytes;
    }

    // The key of a mapped record; false where it does not read inside the record.
    bool MappedKey(const char* bytes, std::int32_t size, std::int32_t level, Key& key)
    {
        Records::RecordReader fields(bytes + 8, size - 8 - 16 * level);
        try {
            m_pTraits->ReadKey(fields, key);
        } catch (const Faulter::InformativeException&) {
            return false;
        }
        return true;
    }

    // The descent of Descend with the levels below the kept ones over the mapped
    // records (or the nodes of queued ones): the position of the first record not
    // below the argument (forwards) or the last one not above it (backwards), a
    // sentinel's when there is none, and `landed`, the sign of the argument compared
    // with it. From level `top` down; where `passed` and `stops` are given, they take
    // the last position passed and the first one not passed on each level. False,
    // with nothing made, where the file cannot be searched so or a record looks wrong.
    template <class K>
    bool DescendInFile(const K& argument, bool forward, long long& result, int& landed,
                       int top = SKIPLIST_MAXLEVEL - 1, long long* passed = nullptr,
                       long long* stops = nullptr, int* unsearchedFrom = nullptr)
    {
        if (!CanSearchFile(argument))
            return false;
        const int pin = std::min(std::max(m_nPinnedLevel, PinLevel()), top + 1);
        // No node the search stands on leaves memory before it ends.
        const SearchGuard guard(this);
        // The upper levels over the nodes kept for them: found in the kept index,
        // or walked as Advance walks them. Found, the levels above `pin` are left
        // unsearched (`unsearchedFrom`).
        Node* x = forward ? m_pHead.Get() : m_pTail.Get();
        Node* last = nullptr;
        if (unsearchedFrom)
            *unsearchedFrom = SKIPLIST_MAXLEVEL;
        const KeptIndex* kept = pin <= top && (!passed || unsearchedFrom) ? GetKeptIndex(pin) : nullptr;
        if (kept) {
            // The last kept node below the argument (forwards) or not above it, and the
            // first one after it.
            const auto [lastBelow, firstAbove] = kept->Split([&](const Key& key) {
                const int c = CompareWithKey(argument, key);
                return forward ? c > 0 : c >= 0;
            });
            Node* below = lastBelow ? lastBelow : m_pHead.Get();
            Node* above = firstAbove ? firstAbove : m_pTail.Get();
            x = forward ? below : above;
            last = forward ? above : below;
            if (passed) {
                passed[pin] = x->GetPosition();
                stops[pin] = last->GetPosition();
                *unsearchedFrom = pin + 1;
            }
        }
        if (!kept && !WalkKeptLevels(argument, forward, top, pin, x, last, passed, stops))
            return false;
        // x stands on a node (at first, and on queued nodes) or on the record at xAt,
        // whose links are read from the mapping each time (a read may map the file
        // anew). `stop` is the first position not passed on the level above: its node
        // (`stopNode`) or the sign of the argument compared with it.
        Node* xNode = x;
        long long xAt = x->GetPosition();
        // Where the walk steps first on each level below when it passes nothing on
        // the levels above, fetched at once.
        for (int i = std::min(pin - 1, x->GetLevel()) - 1; i >= 0; --i)
            PrefetchStep(x, forward ? x->GetForwardRef(i) : x->GetBackwardRef(i), i, forward);
        return DescendFileLevels(argument, forward, pin - 1, xNode, xAt, last ? last->GetPosition() : -2,
                                 last, 0, result, landed, passed, stops);
    }

    // The levels from `from` down over the mapped records (or the nodes of queued
    // ones), as DescendInFile walks them: x stands on `xNode` (a node) or on the record
    // at `xAt`; `stop` is the first position not passed on the level above (-2: none),
    // with its node `stopNode`, or else `stopCompare`, the sign of the argument
    // compared with it. False where a record looks wrong.
    template <class K>
    bool DescendFileLevels(const K& argument, bool forward, int from, Node* xNode, long long xAt,
                           long long stop, Node* stopNode, int stopCompare, long long& result, int& landed,
                           long long* passed, long long* stops)
    {
        const long long end = forward ? m_nTailRef : m_nHeadRef;
        const long long start = forward ? m_nHeadRef : m_nTailRef;
        const long long bound = MaxDataNodes_();
        std::int32_t size = 0;
        std::int32_t level = 0;
        Key key{};
        try {
            for (int i = from; i >= 0; --i) {
                long long next;
                if (xNode) {
                    if (i >= xNode->GetLevel())
                        return false;
                    next = forward ? xNode->GetForwardRef(i) : xNode->GetBackwardRef(i);
                    // Where the walk goes down from the node when it passes nothing here.
                    if (i > 0)
                        PrefetchStep(xNode,
                                     forward ? xNode->GetForwardRef(i - 1) : xNode->GetBackwardRef(i - 1),
                                     i - 1, forward);
                } else {
                    const char* xBytes = MappedRecord(xAt, size, level);
                    if (!xBytes || i >= level)
                        return false;
                    next = MappedLink(xBytes, size, level, i, forward);
                }
                long long steps = 0;
                while (next != stop) {
                    if (next == end) {
                        stop = end;
                        stopNode = nullptr;
                        break;
                    }
                    if (next == start || ++steps > bound)
                        return false;
                    int c;
                    Node* node = nullptr;
                    const char* bytes = nullptr;
                    if (IsQueuedAt(next)) {
                        // From a node, its cached neighbour saves the look-up by position.
                        Node* cached =
                            xNode ? (forward ? xNode->PeekNext_(i) : xNode->PeekPrev_(i)) : nullptr;
                        node = cached && cached->GetPosition() == next ? cached : m_Nodes.Find(next);
                        if (!node || i >= node->GetLevel())
                            return false;
                        c = CompareKeyWithNode_(argument, node);
                    } else {
                        bytes = MappedRecord(next, size, level);
                        if (!bytes || i >= level || !MappedLinksSound(next, bytes, size, level) ||
                            !MappedKey(bytes, size, level, key))
                            return false;
                        c = CompareWithKey(argument, key);
                    }
                    if (forward ? c <= 0 : c >= 0) {
                        stop = next;
                        stopNode = nullptr;
                        stopCompare = c;
                        break;
                    }
                    xAt = next;
                    xNode = node;
                    next = node ? (forward ? node->GetForwardRef(i) : node->GetBackwardRef(i))
                                : MappedLink(bytes, size, level, i, forward);
                    // What the walk reads next: the one after on this level, and the
                    // one below, where the walk goes down from here when the next one
                    // is not passed; fetched together, their misses overlap.
                    PrefetchStep(node, next, i, forward);
                    if (i > 0)
                        PrefetchStep(
                            node,
                            node ? (forward ? node->GetForwardRef(i - 1) : node->GetBackwardRef(i - 1))
                                 : MappedLink(bytes, size, level, i - 1, forward),
                            i - 1, forward);
                }
                if (passed) {
                    passed[i] = xAt;
                    stops[i] = stop;
                }
            }
            if (stop == -2)
                return false;
            if (stop == end)
                stopCompare = forward ? -1 : 1;
            else if (stopNode)
                stopCompare = CompareKeyWithNode_(argument, stopNode);
        } catch (const Faulter::InformativeException&) {
            // A comparer's own error: the node path meets it again and raises it.
            return false;
        }
        result = stop;
        landed = stopCompare;
        return true;
    }

    // ---- the kept levels in key order ----
    //
    // A search enters the levels below the kept ones at the last kept node below its
    // argument (forwards) or the first one above it (backwards). The nodes of the
    // lowest kept level, which holds every kept node of the levels above, are listed
    // in key order with copies of their keys (KeptIndexT), so that a bisection finds
    // that node instead of a walk over kept nodes all over memory.
    // A node that comes or goes is put in or taken out by its key; the list is made
    // again by the next search (m_bKeptStale) where that cannot tell its place (equal
    // keys), when a kept node takes another element, when nodes leave the kept
    // chain together, or when the lowest kept level moves. Where it cannot be made
    // (a damaged kept level), searches walk and meet the damage there.

    struct KeyOrder
    {
        int operator()(const Key& a, const Key& b) const { return CompareKeys(a, b); }
    };
    using KeptIndex = KeptIndexT<Key, Node, KeyOrder>;

    const KeptIndex* GetKeptIndex(int pin)
    {
        if (!m_bKeptStale && m_nKeptPin == pin)
            return m_bKeptUsable ? &m_Kept : nullptr;
        m_Kept.Clear();
        m_nKeptPin = pin;
        m_bKeptUsable = false;
        const long long bound = MaxDataNodes_();
        try {
            // Only a damaged file ends a level elsewhere than at the tail or loops: the
            // walk reports it where it meets it.
            Node* x = Step(m_pHead.Get(), pin, true);
            while (x && x != m_pTail.Get() && static_cast<long long>(m_Kept.Size()) < bound) {
                m_Kept.Append(x->ElementKeyRef_(), x);
                x = Step(x, pin, true);
            }
            m_bKeptUsable = x == m_pTail.Get();
        } catch (const Faulter::InformativeException&) {
        }
        // Loading the level's nodes kept them: only now is the list up to date.
        m_bKeptStale = false;
        if (!m_bKeptUsable)
            m_Kept.Clear();
        return m_bKeptUsable ? &m_Kept : nullptr;
    }

    // A node joins the kept ones, or leaves them: the index follows where it can
    // tell the node's place by its key alone, and is made again otherwise.
    void KeptAdded(Node* node)
    {
        if (m_bKeptStale || node->GetLevel() <= m_nKeptPin)
            return;
        if (!m_bKeptUsable || m_nKeptPin != std::max(m_nPinnedLevel, PinLevel())) {
            m_bKeptStale = true;
            return;
        }
        // Among equal keys only the links tell the order.
        if (!m_Kept.Add(node->ElementKeyRef_(), node))
            m_bKeptStale = true;
    }
    // Whether two keys hold the same bytes: binary keys are compared; keys of other
    // types are taken as different.
    static bool SameKeyBytes_(const Key& a, const Key& b)
    {
        if constexpr (std::is_same_v<Key, vosk::BinaryKey>) {
            const int length = a.Length();
            return length == b.Length() &&
                   (length == 0 || a.GetBytes() == b.GetBytes() ||
                    std::memcmp(a.GetBytes(), b.GetBytes(), static_cast<std::size_t>(length)) == 0);
        } else {
            return false;
        }
    }
    // A kept node took a key equal to its old one: its entry keeps its place.
    void KeptRekeyed(Node* node)
    {
        if (m_bKeptStale || node->GetLevel() <= m_nKeptPin)
            return;
        if (!m_Kept.Rekey(node->ElementKeyRef_(), node))
            m_bKeptStale = true;
    }
    void KeptRemoved(Node* node)
    {
        if (m_bKeptStale || node->GetLevel() <= m_nKeptPin)
            return;
        if (!m_Kept.Remove(node->ElementKeyRef_(), node))
            m_bKeptStale = true;
    }

    // The kept levels from `top` down to `pin` over their nodes, as Advance walks
    // them from `x` (a sentinel, or where a level above left off): `x` ends on the
    // last node passed, `last` on the first one not passed, and `passed` and `stops`
    // take their positions on each level. False where a level ends (`last` null) or
    // loops.
    template <class K>
    bool WalkKeptLevels(const K& argument, bool forward, int top, int pin, Node*& x, Node*& last,
                        long long* passed, long long* stops)
    {
        const long long bound = MaxDataNodes_();
        for (int i = top; i >= pin; --i) {
            Node* n = Step(x, i, forward);
            if (n != last) {
                long long steps = 0;
                while (n && (forward ? CompareKeyWithNode_(argument, n) > 0
                                     : CompareKeyWithNode_(argument, n) < 0)) {
                    if (++steps > bound) {
                        last = n;
                        return false;
                    }
                    x = n;
                    n = Step(x, i, forward);
                }
                last = n;
            }
            if (!last)
                return false;
            if (passed) {
                passed[i] = x->GetPosition();
                stops[i] = last->GetPosition();
            }
        }
        return true;
    }

    // The levels of an insert point that a search left unsearched (their nodes are
    // all kept), walked before an insertion reaches them.
    void SearchKeptLevels(const Key& key, InsertPoint* pInsertPoint)
    {
        const int from = pInsertPoint->unsearchedFrom;
        pInsertPoint->unsearchedFrom = SKIPLIST_MAXLEVEL;
        pInsertPoint->Reach(SearchTop() + 1);
        const SearchGuard guard(this);
        Node* x = m_pHead.Get();
        Node* last = nullptr;
        if (!WalkKeptLevels(key, true, SearchTop(), from, x, last, pInsertPoint->forwardAt,
                            pInsertPoint->backwardAt))
            ErrCorruptRecord(x->GetPosition(),
                             last ? "leads back into the chain of nodes" : "links to no record");
    }

    // FillInsertPoint_ over the mapped file: where no node has the key, positions on
    // every level and nodes on level 0; where one has it, nodes on the levels
    // searched, the run of equal keys bracketed. False where DescendInFile gives up
    // or a level runs out of linked nodes.
    template <class K>
    bool FillInsertPointInFile(const K& key, InsertPoint* pInsertPoint)
    {
        long long position = -1;
        int landed = 0;
        const int top = SearchTop();
        // A point the file cannot fill stays as it was: a fresh one needs no Clear.
        if (!CanSearchFile(key))
            return false;
        pInsertPoint->Reach(top + 1);
        if (!DescendInFile(key, true, position, landed, top, pInsertPoint->forwardAt,
                           pInsertPoint->backwardAt, &pInsertPoint->unsearchedFrom)) {
            pInsertPoint->unsearchedFrom = SKIPLIST_MAXLEVEL;
            return false;
        }
        if (landed != 0) {
            MakeInsertPointNodes(pInsertPoint, 0);
            return true;
        }
        // A record has the key: the positions passed hold on every level searched,
        // the first one above the key is found from them over the nodes. A key
        // found makes no node, so the levels left unsearched stay so.
        const int searched = std::min(top, pInsertPoint->unsearchedFrom - 1);
        for (int i = 0; i <= searched; ++i) {
            pInsertPoint->backwardAt[i] = -1;
            MakeInsertPointNodes(pInsertPoint, i);
        }
        Node* equal = pInsertPoint->forwardUpdate[0] ? pInsertPoint->forwardUpdate[0]->GetNext(0) : nullptr;
        if (equal && FillAboveRun_(key, equal, searched, pInsertPoint))
            return true;
        pInsertPoint->unsearchedFrom = SKIPLIST_MAXLEVEL;
        return false;
    }

    // The nodes of an insert point's level that FillInsertPointInFile left as positions.
    void MakeInsertPointNodes(InsertPoint* pInsertPoint, int i)
    {
        // Both slots in the table of nodes are fetched before either is looked at: in
        // a large table each misses the cache, and the two misses overlap.
        if (!pInsertPoint->backwardUpdate[i] && pInsertPoint->backwardAt[i] != -1)
            m_Nodes.Prefetch(pInsertPoint->backwardAt[i]);
        if (!pInsertPoint->forwardUpdate[i] && pInsertPoint->forwardAt[i] != -1)
            pInsertPoint->forwardUpdate[i] = NodeRef(GetNode(pInsertPoint->forwardAt[i]), true);
        if (!pInsertPoint->backwardUpdate[i] && pInsertPoint->backwardAt[i] != -1)
            pInsertPoint->backwardUpdate[i] = NodeRef(GetNode(pInsertPoint->backwardAt[i]), true);
    }

    // Whether the node at `position` is queued: its record in the file is not yet what
    // the node holds. One bit per 256 bytes of the list: records are no shorter.
    bool IsQueuedAt(long long position) const
    {
        const unsigned long long index =
            static_cast<unsigned long long>(position - m_nHeadRef) / kMinRecordSize;
        return index < 64 * m_QueuedBits.size() && (m_QueuedBits[index / 64] >> (index % 64) & 1) != 0;
    }
    void MarkQueuedAt(long long position, bool queued)
    {
        if (position < m_nHeadRef)
            return;
        const unsigned long long index =
            static_cast<unsigned long long>(position - m_nHeadRef) / kMinRecordSize;
        if (index >= 64 * m_QueuedBits.size()) {
            if (!queued)
                return;
            m_QueuedBits.resize(std::max<std::size_t>(index / 64 + 1, 2 * m_QueuedBits.size()));
        }
        if (queued)
            m_QueuedBits[index / 64] |= 1ULL << (index % 64);
        else
            m_QueuedBits[index / 64] &= ~(1ULL << (index % 64));
    }

    // The neighbour a search steps to: the cached pointer, else the checked load.
    static Node* Step(Node* x, int i, bool forward)
    {
        Node* p = forward ? x->PeekNext_(i) : x->PeekPrev_(i);
        return p ? p : (forward ? x->GetNext(i) : x->GetPrev(i));
    }

    // While a search runs on bare node pointers the read cache is not trimmed: every
    // node it reached stays alive until it ends.
    class SearchGuard
    {
    public:
        explicit SearchGuard(SkipListT* pList) : m_pList(pList) { ++m_pList->m_nSearching; }
        ~SearchGuard()
        {
            if (--m_pList->m_nSearching == 0)
                m_pList->TrimNodeCache();
        }
        SearchGuard(const SearchGuard&) = delete;
        SearchGuard& operator=(const SearchGuard&) = delete;

    private:
        SkipListT* m_pList;
    };

    // Whether every link of a mapped record names another record of the list, as
    // ReadRecord demands.
    bool MappedLinksSound(long long position, const char* bytes, std::int32_t size, std::int32_t level) const
    {
        const char* links = bytes + size - 16 * level;
        for (int i = 0; i < 2 * level; ++i) {
            long long link;
            std::memcpy(&link, links + 8 * i, 8);
            if (link == position || link < m_nHeadRef || link >= m_nStreamSize)
                return false;
        }
        return true;
    }

    // A hint that the record at `position` is read soon: the first bytes (its size,
    // level and key) and the last ones of a record of the smallest size (its links),
    // which lie in other cache lines.
    void PrefetchRecord(long long position) const
    {
        m_FileView.Prefetch(position);
        m_FileView.Prefetch(position + kMinRecordSize - 1);
    }

    // A hint that the node's fixed fields (its position, level and queue state) are
    // read soon.
    static void PrefetchNode(const Node* node)
    {
        __builtin_prefetch(node);
    }

    // A hint that a walk over the mapped file reads what lies at `position` on level
    // i soon, stepping from `from` (a node, or null for a record): the node of a
    // queued record (the neighbour `from` caches, else its slot in the table of
    // nodes), or the record itself.
    void PrefetchStep(const Node* from, long long position, int i, bool forward) const
    {
        if (!IsQueuedAt(position)) {
            PrefetchRecord(position);
            return;
        }
        const Node* cached = from ? (forward ? from->PeekNext_(i) : from->PeekPrev_(i)) : nullptr;
        if (cached)
            PrefetchNode(cached);
        else
            m_Nodes.Prefetch(position);
    }

    // A link of a mapped record whose size and level MappedRecord checked.
    static long long MappedLink(const char* bytes, std::int32_t size, std::int32_t level, int i, bool forward)
    {
        long long link;
        std::memcpy(&link, bytes + size - 16 * level + 8 * ((forward ? 0 : level) + i), 8);
        return link;
    }

    // ---- reading ahead of a walk over the mapped file ----
    //
    // A walk along level 0 reads records that lie anywhere in the file: one after the
    // other, each a miss of the processor's caches. Reading ahead fetches the records
    // of the next stretch of the walk many at a time: the upper links of the records
    // split the stretch into segments (a link on level i, counted from 0, passes only
    // records of i levels or fewer), and each round walks every segment on a lower
    // level, all segments in step, so that their reads overlap; a record found is
    // fetched before its segment comes round again. What reading ahead reads is only
    // fetched: the walk itself reads and checks every record as before. It gives up,
    // fetching no more, wherever a record does not read as a record or a segment does
    // not end where it should.

    struct ReadAheadSegment
    {
        long long from; // its first record, already read
        long long to;   // the record after its last one
        int above;      // the records inside have at most this many levels
    };

    // Fetches the records of about `want` steps of a walk from `position` on (the
    // record at `position` first); answers the record after the last one fetched,
    // where the walk reads ahead again, or -1 where it gave up.
    long long ReadAheadOfWalk(long long position, long long want, bool forward)
    {
        if (want < kReadAheadMinimum || m_nStreamSize < m_nReadAheadFileBytes || !m_FileView.CanMap())
            return -1;
        want = std::min(want, kReadAheadBatch);
        const long long end = forward ? m_nTailRef : m_nHeadRef;
        const long long start = forward ? m_nHeadRef : m_nTailRef;
        int top = 0;
        while (top < SKIPLIST_MAXLEVEL - 1 && (want >> (top + 4)) > 0)
            ++top;
        // The first segments: from `position` along the highest link up to level `top`
        // until they hold about `want` records (a link on level i passes 2^i on average).
        std::vector<ReadAheadSegment>& segments = m_ReadAheadSegments;
        segments.clear();
        long long covered = 0;
        long long at = position;
        long long budget = 4 * want + 64;
        std::int32_t size = 0;
        std::int32_t level = 0;
        while (covered < want) {
            const char* bytes = MappedRecord(at, size, level);
            if (!bytes || --budget < 0)
                return -1;
            const int i = std::min(level - 1, top);
            const long long next = MappedLink(bytes, size, level, i, forward);
            if (next == start || next == at || next < m_nHeadRef || next >= m_nStreamSize)
                return -1;
            segments.push_back({at, next, i});
            covered += 1LL << i;
            if (next == end)
                break;
            m_FileView.Prefetch(next);
            at = next;
        }
        const long long until = segments.back().to;
        // Each round walks every segment with records inside two levels lower, until no
        // segment has records inside that are not fetched.
        std::vector<ReadAheadSegment>& refined = m_ReadAheadRefined;
        // A lane walks one segment: where it stands and which segment it walks.
        std::vector<std::pair<long long, int>>& lanes = m_ReadAheadLanes;
        std::vector<std::pair<int, long long>>& found = m_ReadAheadFound;
        for (bool more = true; more;) {
            more = false;
            lanes.clear();
            found.clear();
            for (std::size_t k = 0; k < segments.size(); ++k)
                if (segments[k].above > 0)
                    lanes.emplace_back(segments[k].from, static_cast<int>(k));
            // Each pass steps every lane once; a lane that reached the end of its segment
            // leaves, the last one taking its place.
            while (!lanes.empty()) {
                for (std::size_t l = 0; l < lanes.size();) {
                    auto& [on, k] = lanes[l];
                    const ReadAheadSegment& segment = segments[static_cast<std::size_t>(k)];
                    const char* bytes = MappedRecord(on, size, level);
                    const int i = std::max(segment.above - 2, 0);
                    if (!bytes || i >= level || --budget < 0)
                        return -1;
                    const long long next = MappedLink(bytes, size, level, i, forward);
                    if (next == segment.to) {
                        lanes[l] = lanes.back();
                        lanes.pop_back();
                        continue;
                    }
                    if (next == start || next == end || next == on || next < m_nHeadRef ||
                        next >= m_nStreamSize)
                        return -1;
                    // Its first two lines: the links of a record may lie in the second.
                    m_FileView.Prefetch(next);
                    m_FileView.Prefetch(next + 64);
                    found.emplace_back(k, next);
                    on = next;
                    ++l;
                }
            }
            // The records found, in the order of their segments (each segment's in the
            // order found), cut the segments.
            std::vector<long long>& cuts = m_ReadAheadCuts;
            std::vector<int>& firstCut = m_ReadAheadFirstCut;
            firstCut.assign(segments.size() + 1, 0);
            for (const auto& entry : found)
                ++firstCut[static_cast<std::size_t>(entry.first) + 1];
            for (std::size_t k = 0; k < segments.size(); ++k)
                firstCut[k + 1] += firstCut[k];
            cuts.resize(found.size());
            for (const auto& entry : found)
                cuts[static_cast<std::size_t>(firstCut[static_cast<std::size_t>(entry.first)]++)] =
                    entry.second;
            refined.clear();
            std::size_t f = 0;
            for (std::size_t k = 0; k < segments.size(); ++k) {
                const ReadAheadSegment& segment = segments[k];
                if (segment.above == 0) {
                    refined.push_back(segment);
                    continue;
                }
                const int above = std::max(segment.above - 2, 0);
                more = more || above > 0;
                long long from = segment.from;
                // firstCut[k] now ends segment k's cuts.
                for (; f < static_cast<std::size_t>(firstCut[k]); ++f) {
                    refined.push_back({from, cuts[f], above});
                    from = cuts[f];
                }
                refined.push_back({from, segment.to, above});
            }
            segments.swap(refined);
        }
        m_nReadAhead += static_cast<long long>(segments.size());
        return until;
    }

    // ---- searches that go on from the one before ----
    //
    // A search over the file notes on each level the last position it passed and the
    // first one it did not (its finger). The next search climbs from level 0 to the
    // lowest level whose first position not passed is not below its argument, and
    // walks down from the one below as a descent from the top would from there: it
    // lands where that descent lands, since every level's stretch between the two
    // positions holds no record of a key between. It starts over from the top
    // wherever the finger does not hold the argument (below where the last search
    // landed) or a record looks wrong.

    // The positions of the levels from 0 to `top` (-1: none yet).
    struct Finger
    {
        long long passed[SKIPLIST_MAXLEVEL];
        long long stops[SKIPLIST_MAXLEVEL];
        int top = -1;
    };

    // The sign of the argument compared with the key at `position` (a sentinel, a
    // queued node or a mapped record); false where it does not read.
    template <class K>
    bool CompareAtPosition(const K& argument, long long position, int& c)
    {
        if (position == m_nTailRef) {
            c = -1;
            return true;
        }
        if (position == m_nHeadRef) {
            c = 1;
            return true;
        }
        try {
            if (IsQueuedAt(position)) {
                Node* node = m_Nodes.Find(position);
                if (!node)
                    return false;
                c = CompareKeyWithNode_(argument, node);
                return true;
            }
            std::int32_t size = 0;
            std::int32_t level = 0;
            const char* bytes = MappedRecord(position, size, level);
            Key key{};
            if (!bytes || !MappedLinksSound(position, bytes, size, level) ||
                !MappedKey(bytes, size, level, key))
                return false;
            c = CompareWithKey(argument, key);
        } catch (const Faulter::InformativeException&) {
            return false;
        }
        return true;
    }

    // The forward search of DescendInFile, from the finger where it holds the
    // argument, else from the top; the finger then stands where this one ended.
    // False, the finger emptied, where it gives up.
    template <class K>
    bool DescendInFileAfter(const K& argument, Finger& finger, long long& result, int& landed)
    {
        if (!CanSearchFile(argument)) {
            finger.top = -1;
            return false;
        }
        // The finger holds positions only; no node the search stands on leaves memory
        // before it ends.
        const SearchGuard guard(this);
        int c = 0;
        int i = 0;
        for (; i <= finger.top; ++i) {
            // A key that does not read: from the top.
            if (!CompareAtPosition(argument, finger.stops[i], c)) {
                i = finger.top + 1;
                break;
            }
            if (c <= 0)
                break;
        }
        if (finger.top >= 0 && i == 0) {
            // Where the last search landed, if the argument lies above the position before.
            int above = 0;
            if (CompareAtPosition(argument, finger.passed[0], above) && above > 0) {
                result = finger.stops[0];
                landed = c;
                ++m_nResumedSearches;
                return true;
            }
        } else if (finger.top >= 0 && i <= finger.top) {
            // Level i holds the argument; the first position not passed below it is
            // passed as well.
            const long long at = finger.stops[i - 1];
            Node* node = IsQueuedAt(at) ? m_Nodes.Find(at) : nullptr;
            if ((node || !IsQueuedAt(at)) &&
                DescendFileLevels(argument, true, i - 1, node, at, finger.stops[i], nullptr, c, result,
                                  landed, finger.passed, finger.stops)) {
                ++m_nResumedSearches;
                return true;
            }
        }
        int unsearchedFrom = SKIPLIST_MAXLEVEL;
        if (!DescendInFile(argument, true, result, landed, SKIPLIST_MAXLEVEL - 1, finger.passed, finger.stops,
                           &unsearchedFrom)) {
            finger.top = -1;
            return false;
        }
        finger.top = std::min(SKIPLIST_MAXLEVEL - 1, unsearchedFrom - 1);
        return true;
    }

    // FindElementInFile from the finger (DescendInFileAfter).
    template <class K>
    bool FindInFileAfter(const K& argument, Finger& finger, Element& element, bool& found)
    {
        long long position = -1;
        int landed = 0;
        if (!DescendInFileAfter(argument, finger, position, landed))
            return false;
        return ElementLandedOn(position, landed, element, found);
    }

    // The element of the record a search landed on, found where `landed` is 0.
    bool ElementLandedOn(long long position, int landed, Element& element, bool& found)
    {
        found = landed == 0 && position != m_nTailRef;
        if (!found) {
            m_pTraits->EmptyElement(element);
            return true;
        }
        if (Node* node = m_Nodes.Find(position)) {
            element = node->GetElement();
            return true;
        }
        return DecodeMappedElement(position, element);
    }

    // FindElement outside transactions: the element decoded from the record the
    // descent over the file lands on, checked in full, without making a node (or
    // from its node when one is in memory). False where the file cannot be searched
    // so or the record looks wrong: the node path then reports it.
    template <class K>
    bool FindElementInFile(const K& argument, Element& element, bool& found)
    {
        long long position = -1;
        int landed = 0;
        if (!DescendInFile(argument, true, position, landed))
            return false;
        return ElementLandedOn(position, landed, element, found);
    }

    // The element of the mapped record at `position`, with the checks ReadRecord
    // makes; false where one fails.
    bool DecodeMappedElement(long long position, Element& element)
    {
        std::int32_t size = 0;
        std::int32_t level = 0;
        const char* bytes = MappedRecord(position, size, level);
        if (!bytes)
            return false;
        Key key{};
        Content content{};
        try {
            Records::RecordReader body(bytes, size);
            body.SetPos(8);
            m_pTraits->ReadKey(body, key);
            m_pTraits->ReadContent(body, content);
            if (body.Pos() + 16LL * level != size)
                return false;
        } catch (const Faulter::InformativeException&) {
            return false;
        }
        if (!MappedLinksSound(position, bytes, size, level))
            return false;
        m_pTraits->EmptyElement(element);
        if (!m_pTraits->ElementContentIsEmpty(content))
            m_pTraits->ReadElement(content, element);
        return true;
    }

    template <class K>
    bool FindNodeAt_(const NodePlace& place, const K& key, NodeRef& node)
    {
        node = nullptr;
        if (place.layout != m_nLayoutStamp || place.position < 0)
            return false;
        Node* n = GetNode(place.position);
        if (!n || n->IsTerminator() || CompareKeyWithNode_(key, n) != 0)
            return false;
        node = NodeRef(n, true);
        return true;
    }

    bool CopyElementOut(bool found, const NodeRef& node, Element& element)
    {
        if (found)
            element = node->GetElement();
        else
            m_pTraits->EmptyElement(element);
        return found;
    }

    void CheckElement(const Element& element) const
    {
        LADDERA_LIST_CHECK(!m_pTraits->ElementIsEmpty(element), "!m_pTraits->ElementIsEmpty(elem)");
    }

    Textura::StringT<char> DebugNodeText(Node* pNode)
    {
        Textura::StringT<char> text;
        DebugWriteNode(pNode, text);
        return text;
    }

    void Open()
    {
        LADDERA_LIST_CHECK(m_nTransactionLevel == 0, "m_nTransactionLevel == 0");
        m_pHead = nullptr;
        m_pTail = nullptr;
        m_nHeadRef = 0;
        m_nTailRef = 0;
        m_nCurrentLevel = 0;
        m_nCount = 0;
        if (!m_pStream)
            return;
        m_pStream->Seek64(0, Streams::dirBegin);
        if (m_pStream->AtEnd())
            Create();
        else
            ReadHeaderAndSentinels();
    }

    void ReadHeaderAndSentinels()
    {
        Streams::IBinaryReadWriteStream& s = *m_pStream;
        Records::Read(s, m_bConsistent);
        long long stamp = 0;
        Records::Read(s, stamp);
        FILETIME time;
        time.dwLowDateTime = static_cast<std::uint32_t>(stamp);
        time.dwHighDateTime = static_cast<std::uint32_t>(static_cast<std::uint64_t>(stamp) >> 32);
        m_TimeStamp.Copy(time);
        m_pTraits->ReadHeader(Holdwell::CoPtr<Streams::IBinaryReadStream>(m_pStream).Get());
        std::int32_t level = 0;
        long long count = 0;
        Records::Read(s, level);
        Records::Read(s, count);
        if (level < 0 || level > SKIPLIST_MAXLEVEL)
            ErrCorruptHeader("gives a level outside 0 to 27");
        if (count < 0)
            ErrCorruptHeader("gives a negative count");
        m_nCurrentLevel = level;
        m_nCount = count;
        const long long headRef = s.Pos64();
        NodeRef head = ReadSentinel(headRef, true);
        const long long tailRef = s.Pos64();
        NodeRef tail = ReadSentinel(tailRef, false);
        m_nHeadRef = headRef;
        m_nTailRef = tailRef;
        m_pHead = head;
        m_pTail = tail;
        // The sentinels' inner links are checked when they are followed (GetNode): a file
        // left by an interrupted commit opens, flagged, and its owner decides what to do.
    }

    // No commit ever writes anything but -1 into the head's backward or the tail's
    // forward links: cursors know the ends by them.
    NodeRef ReadSentinel(long long position, bool head)
    {
        std::int32_t size = 0;
        std::int32_t nLevel = 0;
        Records::Read(*m_pStream, size);
        Records::Read(*m_pStream, nLevel);
        LADDERA_LIST_CHECK(nLevel == SKIPLIST_MAXLEVEL, "nLevel == SKIPLIST_MAXLEVEL");
        NodeRef node = Node::Create(this, SKIPLIST_MAXLEVEL, true);
        node->SetPosition(position);
        node->ReadSentinelLinks(*m_pStream);
        for (int i = 0; i < SKIPLIST_MAXLEVEL; ++i)
            if ((head ? node->GetBackwardRef(i) : node->GetForwardRef(i)) != -1)
                ErrCorruptRecord(position, "links beyond the end of the list");
        return node;
    }

    void Create()
    {
        Streams::IBinaryReadWriteStream& s = *m_pStream;
        m_bConsistent = false;
        s.WriteValue(false);
        m_TimeStamp.GetCurrentDateTime();
        s.WriteValue(static_cast<long long>(m_TimeStamp.GetValue()));
        m_pTraits->WriteHeader(Holdwell::CoPtr<Streams::IBinaryWriteStream>(m_pStream).Get());
        s.WriteValue(static_cast<std::int32_t>(0));
        s.WriteValue(static_cast<long long>(0));
        m_pHead = Node::Create(this, SKIPLIST_MAXLEVEL, true);
        m_pTail = Node::Create(this, SKIPLIST_MAXLEVEL, true);
        m_nStreamSize = s.Pos64();
        // The sentinels go through the write cache like any commit's records.
        ++m_nTransactionLevel;
        try {
            m_nHeadRef = m_nStreamSize;
            m_pHead->SetPosition(m_nHeadRef);
            WriteNode(m_pHead.Get());
            m_nTailRef = m_nStreamSize;
            m_pTail->SetPosition(m_nTailRef);
            WriteNode(m_pTail.Get());
            for (int i = 0; i < SKIPLIST_MAXLEVEL; ++i)
                Node::Link(i, m_pHead.Get(), m_pTail.Get());
            WriteNodeLinks(m_pHead.Get());
            WriteNodeLinks(m_pTail.Get());
            SortQueue();
            WriteOutBracketed();
            ClearQueue();
        } catch (...) {
            --m_nTransactionLevel;
            throw;
        }
        --m_nTransactionLevel;
    }

    // Steps 1 to 4 of the write-out (see the top of the file). Any failure once the
    // first byte is written leaves the list refusing changes.
    void WriteOutBracketed()
    {
        Streams::IBinaryReadWriteStream& s = *m_pStream;
        m_bWriteFailed = true;
        m_bConsistent = false;
        s.Seek64(0, Streams::dirBegin);
        s.WriteValue(false);
        s.Flush();
        WriteQueuedRecords();
        s.Seek64(1, Streams::dirBegin);
        s.WriteValue(static_cast<long long>(m_TimeStamp.GetValue()));
        m_pTraits->WriteHeader(Holdwell::CoPtr<Streams::IBinaryWriteStream>(m_pStream).Get());
        s.WriteValue(m_nCurrentLevel);
        s.WriteValue(static_cast<long long>(m_nCount));
        s.Flush();
        s.Seek64(0, Streams::dirBegin);
        s.WriteValue(true);
        s.Flush();
        m_bConsistent = true;
        m_bWriteFailed = false;
    }

    void EnableNodeCache()
    {
        m_bCacheLimitActive = true;
        // What the transaction used beyond the read cache's bounds goes to the commit
        // cache, the least recently used first, so that the most recent stand in front.
        while (m_ReadChain.count > m_nReadCacheCount ||
               (m_nCachedBytes > m_nReadCacheBytes && m_ReadChain.count > 1)) {
            if (m_nCommitCacheCount == 0) {
                DiscardOne();
                continue;
            }
            Node* node = m_ReadChain.last;
            Unchain(m_ReadChain, node);
            m_nCachedBytes -= node->GetCacheBytes_();
            Chain(m_CommitChain, node, Node::kCommitChain);
            m_nCommitBytes += node->GetCacheBytes_();
        }
        TrimCommitCache();
        // The list grew: nodes below the new pin level join the others.
        const int pin = PinLevel();
        if (pin > m_nPinnedLevel) {
            for (Node* node = m_UpperChain.first; node;) {
                Node* next = node->CacheNext_();
                if (node->GetLevel() < pin) {
                    m_bKeptStale = true;
                    Unchain(m_UpperChain, node);
                    ChainRead(node);
                }
                node = next;
            }
        }
        m_nPinnedLevel = pin;
        TrimNodeCache();
    }

    // Nodes of this level and above are kept apart from the read cache, so that every
    // search starts in memory: about 16,384 of them at most (some 4 MB), whatever the
    // list's size. Each halving of the bound adds a level that searches and inserts
    // read from records all over the file, a miss of the processor's caches each.
    int PinLevel() const
    {
        return PinnedLevelFor(m_nCount, kUpperNodes);
    }

    // Puts the node on the chain its level gives, or counts a use of it. A node kept
    // for the upper levels stays there until the pin level rises past it.
    void CacheNode(Node* node)
    {
        const auto chain = node->GetCacheChain_();
        if (chain == Node::kUpperChain)
            return;
        if (node->GetLevel() >= std::max(m_nPinnedLevel, PinLevel())) {
            KeptAdded(node);
            if (chain == Node::kNoChain)
                node->AddRef();
            else
                UnchainHeld(node);
            Chain(m_UpperChain, node, Node::kUpperChain);
            return;
        }
        if (chain == Node::kReadChain) {
            Unchain(m_ReadChain, node);
            Chain(m_ReadChain, node, Node::kReadChain);
            return;
        }
        if (chain == Node::kCommitChain) [[unlikely]]
            UnchainHeld(node);
        else
            node->AddRef();
        ChainRead(node);
        TrimNodeCache();
    }
    // Off the read cache or the commit cache, the chain's reference kept.
    void UnchainHeld(Node* node)
    {
        if (node->GetCacheChain_() == Node::kReadChain) {
            Unchain(m_ReadChain, node);
            m_nCachedBytes -= node->GetCacheBytes_();
        } else {
            Unchain(m_CommitChain, node);
            m_nCommitBytes -= node->GetCacheBytes_();
        }
    }
    // A cached node whose element changed counts what it takes now, in place of
    // what it took when its cache took it.
    void RecountCached(Node* node)
    {
        const auto chain = node->GetCacheChain_();
        if (chain != Node::kReadChain && chain != Node::kCommitChain)
            return;
        long long& bytes = chain == Node::kReadChain ? m_nCachedBytes : m_nCommitBytes;
        bytes -= node->GetCacheBytes_();
        node->SetCacheBytes_(node->GetMemoryBytes_());
        bytes += node->GetCacheBytes_();
    }
    // Onto the front of the read cache, the chain's reference already taken.
    void ChainRead(Node* node)
    {
        Chain(m_ReadChain, node, Node::kReadChain);
        node->SetCacheBytes_(node->GetMemoryBytes_());
        m_nCachedBytes += node->GetCacheBytes_();
    }
    void UncacheNode(Node* node)
    {
        const auto chain = node->GetCacheChain_();
        if (chain == Node::kNoChain)
            return;
        if (chain == Node::kUpperChain) {
            KeptRemoved(node);
            Unchain(m_UpperChain, node);
        } else {
            UnchainHeld(node);
        }
        node->Release();
    }
    void EmptyNodeCaches()
    {
        while (m_ReadChain.last)
            DiscardOne();
        while (m_CommitChain.last)
            DiscardLast(m_CommitChain, m_nCommitBytes);
        while (Node* node = m_UpperChain.last) {
            m_bKeptStale = true;
            Unchain(m_UpperChain, node);
            node->Release();
        }
        m_nPinnedLevel = 0;
    }
    // Drops the least recently used node.
    void DiscardOne()
    {
        DiscardLast(m_ReadChain, m_nCachedBytes);
    }
    void DiscardLast(NodeChain& chain, long long& bytes)
    {
        Node* node = chain.last;
        // A node that dies leaves the table of nodes: the slot of the one discarded
        // next is fetched meanwhile, as a commit may discard millions in a row.
        if (const Node* next = node->CachePrev_())
            m_Nodes.Prefetch(next->GetPosition());
        Unchain(chain, node);
        bytes -= node->GetCacheBytes_();
        node->Release();
    }
    void TrimCommitCache()
    {
        while (m_CommitChain.count > m_nCommitCacheCount ||
               (m_CommitChain.count > 0 && m_nCommitBytes > m_nCommitCacheBytes))
            DiscardLast(m_CommitChain, m_nCommitBytes);
    }
    // Drops the least recently used nodes while the cache holds more nodes or bytes
    // than it may; the node used last always stays (its caller has no reference yet).
    void TrimNodeCache()
    {
        if (!m_bCacheLimitActive || m_nSearching > 0)
            return;
        while (m_ReadChain.count > m_nReadCacheCount)
            DiscardOne();
        while (m_nCachedBytes > m_nReadCacheBytes && m_ReadChain.count > 1)
            DiscardOne();
    }
    static void Chain(NodeChain& chain, Node* node, typename Node::CacheChainEnum which)
    {
        node->SetCacheChain_(which);
        node->CachePrev_() = nullptr;
        node->CacheNext_() = chain.first;
        if (chain.first)
            chain.first->CachePrev_() = node;
        else
            chain.last = node;
        chain.first = node;
        ++chain.count;
    }
    static void Unchain(NodeChain& chain, Node* node)
    {
        Node* prev = node->CachePrev_();
        Node* next = node->CacheNext_();
        (prev ? prev->CacheNext_() : chain.first) = next;
        (next ? next->CachePrev_() : chain.last) = prev;
        node->CachePrev_() = nullptr;
        node->CacheNext_() = nullptr;
        node->SetCacheChain_(Node::kNoChain);
        --chain.count;
    }

    void CheckWritable(Node* pNode)
    {
        if (m_bWriteFailed)
            ErrWriteOutFailed();
        LADDERA_LIST_CHECK(pNode->GetGeneration_() == m_nGeneration,
                           "pNode->GetGeneration_() == m_nGeneration");
    }

    void RaiseStreamSize(long long end)
    {
        if (end > m_nStreamSize)
            m_nStreamSize = end;
    }

    void Write(Node* pNode, bool linksOnly)
    {
        LADDERA_LIST_CHECK(pNode != nullptr, "pNode != NULL");
        CheckWritable(pNode);
        if (m_nTransactionLevel > 0)
            return QueueRecord(pNode, linksOnly);
        m_pStream->Seek64(pNode->GetPosition(), Streams::dirBegin);
        if (linksOnly)
            pNode->RewriteLinks(*m_pStream);
        else
            pNode->WriteRecord(*m_pStream);
        RaiseStreamSize(m_pStream->Pos64());
    }

    // Inside a transaction: the node joins the queue (once); the commit writes its
    // whole record. Only a whole write takes a new key and content into the record.
    void QueueRecord(Node* pNode, bool linksOnly)
    {
        const auto state = pNode->GetQueueState_();
        if (state == Node::kNotQueued)
            m_Queue.emplace_back(pNode, true);
        if (state != Node::kQueued) {
            MarkQueuedAt(pNode->GetPosition(), true);
            ++m_nQueued;
            ++m_nQueueings;
        }
        pNode->SetQueueState_(Node::kQueued);
        if (!linksOnly && pNode->IsFormKept_()) {
            m_QueuedForms.erase(pNode);
            pNode->SetFormKept_(false);
        }
        if (!linksOnly || state != Node::kQueued)
            RaiseStreamSize(pNode->GetPosition() + QueuedRecordLength(pNode));
    }

    // The key and content the commit writes for a queued data node.
    std::pair<const Key*, const Content*> QueuedFormOf(Node* pNode)
    {
        if (pNode->IsFormKept_()) {
            const QueuedForm& kept = m_QueuedForms.at(pNode);
            return {&kept.key, &kept.content};
        }
        if (!pNode->IsTerminator())
            pNode->EnsureElementContent();
        return {&pNode->GetElementKey_(), &pNode->GetElementContent_()};
    }
    // Whether the traits, which size an element's content without making it, also lay
    // that content's form out at an address (PutElementContent, ElementContentStreamSize
    // bytes of it, those WriteContent writes of the content WriteElement makes).
    static constexpr bool kPutsElementContent =
        Node::kSizesElement && requires(const T& traits, char* out, const Element& element)
    {
        traits.PutElementContent(out, element);
    };
    // QueuedFormOf for the write-out. Where the traits size an element without its
    // content, a node whose content is not made has it made in the list's scratch:
    // made in the node, it would keep a block of its own from then on, taken for
    // each node a commit writes after reading it and let go when the node goes, and
    // nothing reads it there before the element changes again.
    std::pair<const Key*, const Content*> WrittenFormOf(Node* pNode)
    {
        if constexpr (Node::kSizesElement) {
            if (!pNode->IsFormKept_()) {
                if (const Element* element = pNode->ElementWithoutContent_()) {
                    m_pTraits->EmptyElementContent(m_RecordScratch);
                    m_pTraits->WriteElement(m_RecordScratch, *element);
                    return {&pNode->GetElementKey_(), &m_RecordScratch};
                }
            }
        }
        return QueuedFormOf(pNode);
    }
    int QueuedRecordLength(Node* pNode)
    {
        if (pNode->IsContentInFile_())
            return std::max(pNode->GetRecordSize_(), kMinRecordSize);
        if (!pNode->IsFormKept_())
            return std::max(pNode->GetStreamSize(), kMinRecordSize);
        const auto form = QueuedFormOf(pNode);
        return std::max(pNode->StreamSizeWith(*form.first, *form.second), kMinRecordSize);
    }

    // The queued nodes in the order of their positions, for the hook and the write-out;
    // each position beside its node, so that sorting reads no node.
    void SortQueue()
    {
        m_Sorted.clear();
        const std::size_t count = m_Queue.size();
        for (std::size_t i = 0; i < count; ++i) {
            if (i + kFetchAhead < count)
                PrefetchNode(m_Queue[i + kFetchAhead].Get());
            Node* node = m_Queue[i].Get();
            if (node->GetQueueState_() == Node::kQueued)
                m_Sorted.emplace_back(node->GetPosition(), node);
        }
        SortByPosition(m_Sorted, m_SortScratch);
    }

    // The hook reads each queued node's element and what the element holds, which the
    // transaction left all over memory, a miss after a miss for each node. Where the
    // traits can say where those lie (PrefetchElement), they are fetched ahead in
    // steps: the node three steps' worth ahead, its element two, what the element
    // points to one, each step reading only what the one before fetched.
    static constexpr bool kPrefetchesElements = requires(const Element& element)
    {
        T::PrefetchElement(element, 0);
    };
    void PrefetchElementAhead(std::size_t i)
    {
        const std::size_t count = m_Sorted.size();
        if (i + 3 * kFetchAhead < count) {
            const char* node = reinterpret_cast<const char*>(m_Sorted[i + 3 * kFetchAhead].second);
            for (std::size_t line = 0; line < sizeof(Node); line += 64)
                __builtin_prefetch(node + line);
        }
        for (int depth = 0; depth < 2; ++depth) {
            const std::size_t at = i + static_cast<std::size_t>(2 - depth) * kFetchAhead;
            if (at < count && !m_Sorted[at].second->IsTerminator())
                T::PrefetchElement(m_Sorted[at].second->PeekElement_(), depth);
        }
    }
    void AskBeforeFlush()
    {
        for (std::size_t i = 0; i < m_Sorted.size(); ++i) {
            if constexpr (kPrefetchesElements)
                PrefetchElementAhead(i);
            Node* pNode = m_Sorted[i].second;
            if (pNode->IsTerminator() || pNode->GetQueueState_() != Node::kQueued)
                continue;
            BeforeFlushNodeResultEnum action = bfnWrite;
            OnBeforeFlushNode(OnBeforeFlushNodeData, this, pNode, action);
            if (action == bfnRebuild) {
                if (pNode->IsFormKept_()) {
                    m_QueuedForms.erase(pNode);
                    pNode->SetFormKept_(false);
                }
                if (!pNode->ElementIsEmpty_())
                    pNode->EmptyElementContent_();
            } else if (action == bfnDrop && pNode->GetQueueState_() == Node::kQueued) {
                // A hook that removed the node has dropped its record already.
                pNode->SetQueueState_(Node::kDropped);
                --m_nQueued;
            }
        }
    }

    // Step 2 of the write-out: the sorted records, made straight into one buffer per
    // run of records that lie end to end or across a short gap, whose unchanged bytes
    // the mapped file gives; one write per run. Records that overlap (a record made
    // longer in place) go out one after the other, the later one last. The appended
    // records go in among them by position, padded; a queued node at the position of
    // one (a node a read made of it) writes its own record there instead.
    void WriteQueuedRecords()
    {
        Streams::IBinaryReadWriteStream& s = *m_pStream;
        long long start = -1;
        long long end = -1;
        // The span written since the disk was last told to start on one: once it
        // holds kWritebackBytes, the disk starts on it while the next runs are made,
        // and the commit's Flush waits for less. A commit of a few scattered records
        // leaves them all to the Flush, which hands them to the disk at once.
        long long spanFrom = -1;
        long long spanTo = -1;
        long long spanBytes = 0;
        // A stream that takes the file's bytes from the file itself (a journal's
        // capture) gets the gaps below keptBelow of a run made in the list's buffer by
        // their place: the run goes to it in the stretches around them, without the
        // gaps' copy in the buffer. The stream receives the same bytes in the same
        // order, and runFrom is where the run began. A run laid out in room the stream
        // lent takes the gaps' bytes there like any other gap: one copy either way,
        // and the run goes to the stream in one write instead of three for each gap.
        Streams::KeptFileBytes* const kept = Streams::KeptFileBytesOf(m_pStream.Get());
        const long long keptBelow = kept ? kept->KeptBelow() : 0;
        long long runFrom = -1;
        // A stream that lends room (a journal's capture) has each run laid out where it
        // keeps the bytes, and takes them from there: the run is not copied once more.
        // Whether the run lies there is settled by its first reserve; the room is asked
        // for ahead of the records, about doubling but at most 16 KB ahead, so that few
        // records ask and the capture's buffer grows no further than the runs need.
        WriteRoom* const lent = WriteRoomOf(m_pStream.Get());
        char* run = nullptr;
        bool runBegins = false;
        bool runLent = false;
        std::size_t runRoom = 0;
        const auto reserve = [&](long long bytes) {
            const auto want = static_cast<std::size_t>(bytes);
            if (runLent && want <= runRoom)
                return;
            if (runBegins || runLent) {
                constexpr std::size_t kRoomStep = 4 << 10;
                constexpr std::size_t kMostAhead = 16 << 10;
                const std::size_t ask =
                    std::max(want, std::min((runBegins ? 0 : 2 * runRoom) + kRoomStep, want + kMostAhead));
                run = lent ? lent->Room(start, ask) : nullptr;
                LADDERA_LIST_CHECK(run || runBegins, "run || runBegins");
                runLent = run != nullptr;
                runRoom = ask;
                runBegins = false;
                if (runLent)
                    return;
            }
            ReserveRun(bytes);
            run = m_RunBuffer.data();
        };
        const auto putRun = [&] {
            if (runLent) {
                lent->WriteFromRoom(start, static_cast<std::size_t>(end - start));
            } else {
                s.Seek64(start, Streams::dirBegin);
                s.Write(m_RunBuffer.data(), static_cast<int>(end - start));
            }
            runLent = false;
        };
        const auto writeRun = [&] {
            if (start < 0)
                return;
            putRun();
            spanFrom = spanFrom < 0 ? runFrom : std::min(spanFrom, runFrom);
            spanTo = std::max(spanTo, end);
            spanBytes += end - runFrom;
            if (m_pFileCore && spanBytes >= kWritebackBytes) {
                m_pFileCore->StartWriteback(spanFrom, spanTo - spanFrom);
                spanFrom = -1;
                spanTo = -1;
                spanBytes = 0;
            }
            start = -1;
        };
        // Where a record of `length` bytes at `position` goes in the run, which it
        // joins, or starts once the run before it is written.
        const auto room = [&](long long position, int length) {
            if (start >= 0) {
                const long long gap = position - end;
                bool join = gap >= 0 && gap <= kMaxGap && end - runFrom < kMaxRun;
                if (join && gap > 0 && !runLent && position <= keptBelow && m_FileView.CanMap() &&
                    m_FileView.Bytes(end, gap)) {
                    putRun();
                    kept->KeepFileBytes(end, gap);
                    start = position;
                    end = position;
                    runBegins = true;
                } else if (join && gap > 0) {
                    const char* file = m_FileView.CanMap() ? m_FileView.Bytes(end, gap) : nullptr;
                    join = file != nullptr;
                    if (join) {
                        reserve(position - start);
                        std::memcpy(run + (end - start), file, static_cast<std::size_t>(gap));
                    }
                }
                if (!join)
                    writeRun();
            }
            if (start < 0) {
                start = position;
                runFrom = position;
                runBegins = true;
            }
            reserve(position - start + length);
            end = position + length;
            return run + (position - start);
        };
        std::size_t appended = 0;
        // The records written ahead (TakeAppendedAhead) stay as they went there, but
        // for those that may have changed since, found by position: the ones between
        // are passed over in one step (a bulk load writes nearly all of millions
        // ahead).
        std::sort(m_AheadOpen.begin(), m_AheadOpen.end());
        std::size_t open = 0;
        const auto byPosition = [](const AppendedRecord& record, long long p) { return record.position < p; };
        const auto placeAppended = [&](long long before) {
            for (; appended < m_Appended.size() && m_Appended[appended].position < before; ++appended) {
                if (appended < m_nAheadCount) {
                    const long long from = m_Appended[appended].position;
                    while (open < m_AheadOpen.size() && m_AheadOpen[open] < from)
                        ++open;
                    const long long next =
                        open < m_AheadOpen.size() ? std::min(m_AheadOpen[open], before) : before;
                    if (from < next) {
                        const auto ahead = m_Appended.begin() + static_cast<std::ptrdiff_t>(m_nAheadCount);
                        appended = static_cast<std::size_t>(
                            std::lower_bound(m_Appended.begin() + static_cast<std::ptrdiff_t>(appended),
                                             ahead, next, byPosition) -
                            m_Appended.begin());
                        if (appended == m_Appended.size() || m_Appended[appended].position >= before)
                            break;
                        if (appended < m_nAheadCount && m_Appended[appended].position != next) {
                            --appended; // the loop steps on to it
                            continue;
                        }
                    }
                }
                const char* bytes = AppendedBytes(m_Appended[appended].at);
                std::int32_t size;
                std::memcpy(&size, bytes, 4);
                const int length = std::max(size, kMinRecordSize);
                char* record = room(m_Appended[appended].position, length);
                std::memcpy(record, bytes, static_cast<std::size_t>(size));
                std::memset(record + size, 0, static_cast<std::size_t>(length - size));
            }
        };
        const std::size_t count = m_Sorted.size();
        for (std::size_t i = 0; i < count; ++i) {
            // What the hook's pass fetched has mostly left the processor's caches by
            // now: the record's element is fetched ahead again.
            if constexpr (kPrefetchesElements) {
                PrefetchElementAhead(i);
            } else if (i + kFetchAhead < count) {
                PrefetchNode(m_Sorted[i + kFetchAhead].second);
            }
            const auto [position, pNode] = m_Sorted[i];
            placeAppended(position);
            if (appended < m_Appended.size() && m_Appended[appended].position == position)
                ++appended;
            if (pNode->GetQueueState_() != Node::kQueued)
                continue;
            // An element whose content is not made, of traits that lay a content out
            // where it goes, is laid out in the record itself.
            if constexpr (kPutsElementContent) {
                if (const Element* element =
                        pNode->IsFormKept_() ? nullptr : pNode->ElementWithoutContent_()) {
                    const Key& key = pNode->GetElementKey_();
                    const int contentSize = m_pTraits->ElementContentStreamSize(*element);
                    const int size = pNode->StreamSizeWithContentSize_(key, contentSize);
                    Records::RecordWriter writer(room(position, std::max(size, kMinRecordSize)));
                    pNode->WriteRecordAround(writer, size, key, [&] {
                        m_pTraits->PutElementContent(writer.Take(contentSize), *element);
                    });
                    continue;
                }
            }
            // A node that left its content in the file keeps its record's bytes but
            // for the links: they are copied from the mapping.
            const char* unchanged = nullptr;
            if (pNode->IsContentInFile_()) {
                const int length = std::max(pNode->GetRecordSize_(), kMinRecordSize);
                unchanged = m_FileView.CanMap() ? m_FileView.Bytes(position, length) : nullptr;
                if (!unchanged)
                    pNode->LoadContent();
            }
            const auto form = unchanged ? std::pair<const Key*, const Content*>() : WrittenFormOf(pNode);
            const int size =
                unchanged ? pNode->GetRecordSize_() : pNode->StreamSizeWith(*form.first, *form.second);
            const int length = std::max(size, kMinRecordSize);
            char* record = room(position, length);
            if (unchanged) {
                std::memcpy(record, unchanged, static_cast<std::size_t>(length));
                pNode->CopyLinksTo(record + size - 16 * pNode->GetLevel());
            } else {
                Records::RecordWriter writer(record);
                pNode->WriteRecordWith(writer, *form.first, *form.second);
            }
        }
        placeAppended(LLONG_MAX);
        writeRun();
    }
    void ReserveRun(long long bytes)
    {
        if (static_cast<long long>(m_RunBuffer.size()) < bytes)
            m_RunBuffer.resize(
                static_cast<std::size_t>(std::max(bytes, 2 * static_cast<long long>(m_RunBuffer.size()))));
    }

    // After the write-out or a rollback: no node is queued any more. The queue lets
    // go of each node as the pass reaches it, instead of in a second pass over the
    // whole queue: after a commit of millions of new nodes that pass met them, the
    // neighbours a release detaches and their slots in the table of nodes all over
    // memory again. Here the node is fetched two steps' worth ahead and its slot one.
    void ClearQueue()
    {
        const std::size_t count = m_Queue.size();
        for (std::size_t i = 0; i < count; ++i) {
            if (i + 2 * kFetchAhead < count)
                PrefetchNode(m_Queue[i + 2 * kFetchAhead].Get());
            if (i + kFetchAhead < count)
                m_Nodes.Prefetch(m_Queue[i + kFetchAhead]->GetPosition());
            Node* node = m_Queue[i].Get();
            node->SetQueueState_(Node::kNotQueued);
            node->SetFormKept_(false);
            MarkQueuedAt(node->GetPosition(), false);
            m_Queue[i] = nullptr;
        }
        m_Queue.clear();
        m_Sorted.clear();
        m_QueuedForms.clear();
        m_nQueued = 0;
        DropAppended();
    }

    // ---- the appended records (AppendNewRecords_) ----

    // A record's stream position and where its bytes lie (AppendedBytes).
    struct AppendedRecord
    {
        long long position = -1;
        std::uint64_t at = 0;
    };
    static constexpr std::size_t kAppendedChunkBytes = std::size_t(1) << 20;
    // The chunks ReleaseAppendedAhead keeps for the next records at most.
    static constexpr std::size_t kSpareReleasedChunks = 8;

    // What the chunks and the list of the records keep, each, for the next
    // transaction's records once a commit or a rollback is done with them: memory
    // taken from the system again at every commit comes with each of its pages fresh,
    // a fault each on the first write (a commit of 500 titles appends some 1.7 MB
    // of records to the lists). A larger commit gives the rest back.
    static constexpr std::size_t kKeptAppendedBytes = std::size_t(8) << 20;

    // Room for a record of `size` bytes; answers where it begins (AppendedBytes). The
    // next chunk is taken apart, so that the room in the current one, asked for every
    // record of a bulk append, is found in the append itself.
    std::uint64_t AppendedRoom(int size)
    {
        const auto bytes = static_cast<std::size_t>(size);
        if (m_nAppendedChunks == 0 ||
            m_nAppendedChunkUsed + bytes > m_AppendedChunks[m_nAppendedChunks - 1].size) [[unlikely]]
            NextAppendedChunk(bytes);
        const std::uint64_t at = (std::uint64_t{m_nAppendedChunks - 1} << 32) | m_nAppendedChunkUsed;
        m_nAppendedChunkUsed += bytes;
        return at;
    }
    // A chunk of at least `bytes` after the current one, empty.
    [[gnu::noinline]] void NextAppendedChunk(std::size_t bytes)
    {
        if (m_nAppendedChunks == m_AppendedChunks.size())
            m_AppendedChunks.emplace_back();
        AppendedChunk& chunk = m_AppendedChunks[m_nAppendedChunks++];
        if (chunk.size < bytes) {
            chunk.size = std::max(kAppendedChunkBytes, bytes);
            chunk.bytes = std::make_unique_for_overwrite<char[]>(chunk.size);
        }
        m_nAppendedChunkUsed = 0;
    }
    char* AppendedBytes(std::uint64_t at) const
    {
        return m_AppendedChunks[static_cast<std::size_t>(at >> 32)].bytes.get() + (at & 0xFFFFFFFFu);
    }
    // Where the record's forward link at level i lies in its bytes.
    char* AppendedLink(std::uint64_t at, int i) const
    {
        char* bytes = AppendedBytes(at);
        std::int32_t size;
        std::int32_t level;
        std::memcpy(&size, bytes, 4);
        std::memcpy(&level, bytes + 4, 4);
        return bytes + size - 16 * level + 8 * i;
    }
    // Whether the position is that of an appended record ReleaseAppendedAhead let go
    // (one not listed any more: FindAppended found none).
    bool IsReleasedAppended(long long position) const
    {
        return m_nReleasedFrom >= 0 && position >= m_nReleasedFrom && position < m_nReleasedBelow;
    }
    // The appended record at the position, null where none is.
    const AppendedRecord* FindAppended(long long position) const
    {
        if (m_Appended.empty() || position < m_Appended.front().position)
            return nullptr;
        const auto it =
            std::lower_bound(m_Appended.begin(), m_Appended.end(), position,
                             [](const AppendedRecord& record, long long p) { return record.position < p; });
        return it != m_Appended.end() && it->position == position ? &*it : nullptr;
    }
    void DropAppended()
    {
        m_nAheadCount = 0;
        m_nAppendedFrom = -1;
        m_nReleasedFrom = -1;
        m_nReleasedBelow = -1;
        m_nReleasedChunks = 0;
        m_AheadOpen.clear();
        m_Appended.clear();
        if (m_Appended.capacity() * sizeof(AppendedRecord) > kKeptAppendedBytes)
            m_Appended = std::vector<AppendedRecord>();
        std::size_t kept = 0;
        std::size_t keep = 0;
        for (; keep < m_AppendedChunks.size() && kept + m_AppendedChunks[keep].size <= kKeptAppendedBytes;
             ++keep)
            kept += m_AppendedChunks[keep].size;
        m_AppendedChunks.resize(keep);
        m_nAppendedChunks = 0;
        m_nAppendedChunkUsed = 0;
        for (AppendedRecord& last : m_AppendedLast)
            last = AppendedRecord{};
        m_AppendedLastKey = Key{};
        m_bAppendedLoaded = false;
    }

    NodeRef ReadRecordFromStream(long long position)
    {
        if (m_FileView.IsAttached())
            return ReadRecordFromFile(position);
        char first[kMinRecordSize];
        m_pStream->Seek64(position, Streams::dirBegin);
        m_pStream->Read(first, kMinRecordSize);
        std::int32_t size;
        std::memcpy(&size, first, 4);
        if (size <= kMinRecordSize)
            return ReadRecord(position, first, kMinRecordSize);
        if (size > m_nStreamSize - position)
            ErrCorruptRecord(position, "runs past the end of the file");
        Textura::StringT<char> whole;
        whole.Alloc(size);
        char* bytes = whole.str();
        std::memcpy(bytes, first, kMinRecordSize);
        m_pStream->Read(bytes + kMinRecordSize, size - kMinRecordSize);
        return ReadRecord(position, bytes, size);
    }

    // The record straight from the file: in place from the mapping, else with one
    // pread for most records (a second one for the rest of a long record).
    NodeRef ReadRecordFromFile(long long position)
    {
        const long long available = m_nStreamSize - position;
        if (available < kMinRecordSize)
            ErrCorruptRecord(position, "runs past the end of the file");
        if (m_FileView.CanMap()) {
            if (const char* first = m_FileView.Bytes(position, kMinRecordSize)) {
                std::int32_t size;
                std::memcpy(&size, first, 4);
                if (size <= kMinRecordSize)
                    return ReadRecord(position, first, kMinRecordSize, true);
                const char* whole = size <= available ? m_FileView.Bytes(position, size) : nullptr;
                if (!whole)
                    ErrCorruptRecord(position, "runs past the end of the file");
                return ReadRecord(position, whole, size, true);
            }
            if (m_FileView.CanMap())
                ErrCorruptRecord(position, "runs past the end of the file");
        }
        constexpr int kFirstRead = 2 * kMinRecordSize;
        char first[kFirstRead];
        const int got =
            m_FileView.ReadAt(position, first, static_cast<int>(std::min<long long>(kFirstRead, available)));
        if (got < kMinRecordSize)
            ErrCorruptRecord(position, "runs past the end of the file");
        std::int32_t size;
        std::memcpy(&size, first, 4);
        if (size <= kMinRecordSize)
            return ReadRecord(position, first, kMinRecordSize);
        if (size <= got)
            return ReadRecord(position, first, size);
        if (size > available)
            ErrCorruptRecord(position, "runs past the end of the file");
        Textura::StringT<char> whole;
        whole.Alloc(size);
        std::memcpy(whole.str(), first, static_cast<std::size_t>(got));
        if (m_FileView.ReadAt(position + got, whole.str() + got, size - got) != size - got)
            ErrCorruptRecord(position, "runs past the end of the file");
        return ReadRecord(position, whole.c_str(), size);
    }

    // `count` bytes at `position` of the stream, from the mapping, with pread or
    // through the stream; false where the used space ends before them.
    bool ReadBytesAt(long long position, void* bytes, int count)
    {
        if (position < 0 || count > m_nStreamSize - position)
            return false;
        if (m_FileView.IsAttached()) {
            if (m_FileView.CanMap())
                if (const char* mapped = m_FileView.Bytes(position, count)) {
                    std::memcpy(bytes, mapped, static_cast<std::size_t>(count));
                    return true;
                }
            return m_FileView.ReadAt(position, static_cast<char*>(bytes), count) == count;
        }
        m_pStream->Seek64(position, Streams::dirBegin);
        m_pStream->Read(bytes, count);
        return true;
    }

    // The forward and backward link of level 0 of the data record at `position`
    // (they end the record: forward links, then backward ones); false where its size
    // and level do not describe a record inside the list.
    bool ReadLevel0Links(long long position, long long& forward, long long& backward)
    {
        if (position < m_nHeadRef || position >= m_nStreamSize)
            return false;
        std::int32_t head[2];
        if (!ReadBytesAt(position, head, sizeof head))
            return false;
        const std::int32_t size = head[0];
        const std::int32_t level = head[1];
        if (level < 1 || level > SKIPLIST_MAXLEVEL || size < 8 + 16 * level)
            return false;
        const long long links = position + size - 16LL * level;
        if (!ReadBytesAt(links, &forward, 8) || !ReadBytesAt(links + 8LL * level, &backward, 8))
            return false;
        return forward != position && forward >= m_nHeadRef && forward < m_nStreamSize;
    }

    // Decodes a record from `count` bytes (its content size, or the 256 bytes of a
    // short record) and checks that it holds together before anyone uses it. A record
    // read in place from the mapping may leave its content there (NodeT): it is
    // passed over with the same checks and decoded when asked for.
    NodeRef ReadRecord(long long position, const char* bytes, int count, bool leaveContent = false)
    {
        Records::RecordReader fields(bytes, count);
        std::int32_t size = 0;
        std::int32_t level = 0;
        Records::Read(fields, size);
        Records::Read(fields, level);
        if (level < 1 || level > SKIPLIST_MAXLEVEL)
            ErrCorruptRecord(position, "gives a level outside 1 to 27");
        if (size < 8 + 16 * level || size > count)
            ErrCorruptRecord(position, "gives a size that does not fit its level");
        Records::RecordReader body(bytes, size);
        body.SetPos(8);
        NodeRef node = Node::Create(this, level, false);
        node->SetPosition(position);
        if (leaveContent)
            node->ReadBodyLeavingContent(body, size);
        else
            node->ReadBody(body);
        if (body.Pos() != size)
            ErrCorruptRecord(position, "holds fields that do not add up to its size");
        for (int i = 0; i < level; ++i) {
            CheckLink(position, node->GetForwardRef(i));
            CheckLink(position, node->GetBackwardRef(i));
        }
        return node;
    }

    // Before the list lets go of its file: the nodes still alive decode the content
    // they left in it. One whose content does not read keeps an empty element.
    void LoadContentsLeftInFile()
    {
        m_Nodes.ForEach([](Node* node) {
            try {
                node->LoadContent();
            } catch (const Faulter::InformativeException&) {
                node->EmptyElementContent_();
            }
        });
    }

    // A data node's or a sentinel's inner link must name another record of the list.
    void CheckLink(long long position, long long link) const
    {
        if (link == position || link < m_nHeadRef || link >= m_nStreamSize)
            ErrCorruptRecord(position, "links to a position outside the list");
    }

    T* m_pTraits;
    Stream m_pStream;
    long long m_nStreamSize = 0;
    std::int32_t m_nCurrentLevel = 0;
    long long m_nCount = 0;
    NodeRef m_pHead;
    long long m_nHeadRef = 0;
    NodeRef m_pTail;
    long long m_nTailRef = 0;
    // Every node in memory of this generation with a position, but the sentinels.
    NodeTableT<Node> m_Nodes;
    NodeChain m_ReadChain;
    NodeChain m_UpperChain;
    // The read cache is bounded by bytes unless a count is set; not inside transactions.
    int m_nReadCacheCount = INT32_MAX;
    bool m_bCacheLimitActive = true;
    int m_nSearching = 0;
    long long m_nReadCacheBytes = 2 << 20;
    long long m_nCachedBytes = 0;
    // The nodes commits left beyond the read cache (SetCommitCacheBounds).
    NodeChain m_CommitChain;
    int m_nCommitCacheCount = 0;
    long long m_nCommitCacheBytes = 0;
    long long m_nCommitBytes = 0;
    int m_nPinnedLevel = 0;
    // The kept index (GetKeptIndex): for searches from the level m_nKeptPin down.
    KeptIndex m_Kept;
    int m_nKeptPin = 0;
    bool m_bKeptStale = true;
    bool m_bKeptUsable = false;
    std::int32_t m_nTransactionLevel = 0;
    // The levels of the nodes a batch append lays out in bulk (AppendNewNodes_).
    std::vector<int> m_BulkLevels;
    long long m_nBulkAppended = 0;
    // The records batch appends laid out without nodes in the open transaction
    // (AppendNewRecords_), each at its stream position, in the order of those: their
    // bytes, padding aside, lie in chunks (a record never split between two) until the
    // commit writes them; `at` is the chunk's number in the high word and the offset
    // in it in the low word. For each level, the appended record that ends it, where
    // the tail's link names it; the key of the last one on level 0; whether a read made
    // a node of one (AppendNewRecords_ then leaves them alone).
    std::vector<AppendedRecord> m_Appended;
    // The chunks, the first m_nAppendedChunks of them in use, the others kept for later
    // records; how many bytes of the last one in use are taken.
    struct AppendedChunk
    {
        std::unique_ptr<char[]> bytes;
        std::size_t size = 0;
    };
    std::vector<AppendedChunk> m_AppendedChunks;
    std::size_t m_nAppendedChunks = 0;
    std::size_t m_nAppendedChunkUsed = 0;
    AppendedRecord m_AppendedLast[SKIPLIST_MAXLEVEL];
    Key m_AppendedLastKey{};
    bool m_bAppendedLoaded = false;
    long long m_nRecordsAppended = 0;
    // The first m_nAheadCount appended records went to the file ahead of the commit;
    // of them, those at these positions may have changed since (TakeAppendedAhead).
    std::size_t m_nAheadCount = 0;
    std::vector<long long> m_AheadOpen;
    // The stream position of the transaction's first appended record (-1 before one);
    // the records between m_nReleasedFrom and m_nReleasedBelow that are not listed any
    // more were let go (ReleaseAppendedAhead), as were the chunks below
    // m_nReleasedChunks.
    long long m_nAppendedFrom = -1;
    long long m_nReleasedFrom = -1;
    long long m_nReleasedBelow = -1;
    std::size_t m_nReleasedChunks = 0;
    // The nodes the open transaction changed, each once (see QueueRecord); the forms
    // queued before a SetElement; the queue sorted for the write-out; its run buffer.
    struct QueuedForm
    {
        Key key;
        Content content;
    };
    std::vector<NodeRef> m_Queue;
    int m_nQueued = 0;
    // Counts every node that joined the queue (again): a commit sees whether its
    // before-flush hook queued more.
    unsigned long long m_nQueueings = 0;
    std::unordered_map<Node*, QueuedForm> m_QueuedForms;
    std::vector<std::pair<long long, Node*>> m_Sorted;
    std::vector<std::pair<long long, Node*>> m_SortScratch;
    std::vector<char> m_RunBuffer;
    // The content an appended record or a written one is made in where no node keeps
    // it (AppendNewRecords_, WriteQueuedRecords): its block serves the next record.
    Content m_RecordScratch{};
    std::vector<std::uint64_t> m_QueuedBits;
    // Gaps of up to a page are written again rather than split into two writes; a
    // run stays small enough for its buffer to be in the processor's cache while the
    // write copies it (a longer one only evicts what the searches read).
    static constexpr long long kMaxGap = 4096;
    static constexpr long long kMaxRun = 256 << 10;
    static constexpr long long kWritebackBytes = 4 << 20;
    // The passes of a commit over its queued nodes (in the order they were queued, or
    // of their positions) meet them all over memory: each pass starts fetching the
    // node it reaches this many steps later, so that the misses overlap.
    static constexpr std::size_t kFetchAhead = 8;
    // Walks read ahead only in files of this many bytes at least (a smaller one stays
    // in the processor's caches once read), only when they go on for this many
    // records at least, and by at most this many at a time (few enough that the walk
    // still finds their pages in the processor's address translation cache); the
    // read-ahead's working lists.
    long long m_nReadAheadFileBytes = 8 << 20;
    static constexpr long long kReadAheadMinimum = 16;
    static constexpr long long kReadAheadBatch = 512;
    std::vector<ReadAheadSegment> m_ReadAheadSegments;
    std::vector<ReadAheadSegment> m_ReadAheadRefined;
    std::vector<std::pair<long long, int>> m_ReadAheadLanes;
    std::vector<std::pair<int, long long>> m_ReadAheadFound;
    std::vector<long long> m_ReadAheadCuts;
    std::vector<int> m_ReadAheadFirstCut;
    long long m_nReadAhead = 0;
    long long m_nResumedSearches = 0;
    bool m_bConsistent = true;
    Chronel::DateTime m_TimeStamp;
    mutable Holdwell::ThreadMutex m_Mutex;
    unsigned m_nGeneration = 0;
    bool m_bWriteFailed = false;
    bool m_bInnerChangeFailed = false;
    std::atomic<unsigned long long> m_nCommitCount{0};
    // The change stamp when the last outermost commit began and when it ended.
    unsigned long long m_nCommitFromStamp = 0;
    unsigned long long m_nCommitToStamp = 0;
    // Written with the lock held; GetChangeStamp reads it without.
    std::atomic<unsigned long long> m_nChangeStamp{NextChangeStamp()};
    void RenewChangeStamp_()
    {
        m_nChangeStamp.store(NextChangeStamp(), std::memory_order_release);
    }
    // Renewed whenever a node leaves its record's position: a stream attached, a
    // rollback that drops changes, a removal, a record that moves. A new node moves
    // no other, nor does an element rewritten where it lies.
    unsigned long long m_nLayoutStamp = GetChangeStamp_();
    LevelSource m_LevelSource;
    // Where levels are drawn from without a source: restarted where the stream ends
    // when it is attached.
    ListLevels m_Levels;
    FileView m_FileView;
    // The file core of the stream, where it has one: told to start writing each run.
    Streams::FileStreamCore* m_pFileCore = nullptr;
};

// A scoped transaction on one list: rolled back when left open.
template <class T>
using TransactionT = vosk::TransactionT<SkipListT<T>*>;

} // namespace Laddera
