// NodeT: one node of a skip list in memory, the image of its record in the file.
//
// A node is one allocation of exactly its size: the fixed fields, then four arrays
// of m_nLevel entries: forward node pointers (first: a search follows them), forward
// positions, backward positions (the two as the record holds them), backward node
// pointers. Links are positions; the node pointers only cache neighbours that are
// loaded, without holding them. The cache is kept symmetric (X's forward pointer at
// level i is Y exactly when Y's backward pointer at i is X), so a node that dies
// clears the pointers its neighbours hold to it and nobody follows a stale pointer.
//
// The list finds nodes by position in a table of its own and keeps the ones it
// caches on chains through the nodes themselves (see SkipListT): a node that dies
// leaves the table; a chain holds a reference, so no node dies on a chain.
//
// Reference counts are plain integers: nodes are touched only under their list's
// mutex. In debug and sanitizer builds the last Release overwrites the block with
// 0xCC before giving it back, so that a stale pointer no longer carries MAGIC_NUMBER;
// a release build gives the block back as it is (the next node made in it sets every
// field, and the pools under AddressSanitizer poison it besides).
//
// A node read from the mapped file leaves its content there (IsContentInFile_):
// most nodes a transaction loads only change their links, and the commit copies
// their records' unchanged bytes from the mapping. The content is decoded the first
// time anyone asks for it, and before the node moves or its element changes; the
// list decodes what is left before it lets go of the file.
//
// Blocks go back to a pool of the releasing thread, one free list per level, which
// keeps up to kNodePoolBytes and hands them to the nodes made next: a commit lets go
// of the thousands of nodes its transaction loaded, and the next transaction makes
// as many again; a pool that runs dry takes a few blocks of the level from the arena
// at once. Behind the pools, blocks are cut from the chunks of the shared
// BlockArena, so that the nodes of a large list lie on few huge pages. Under
// AddressSanitizer a pooled block is poisoned, so that a use after release is still
// caught, and blocks come from the heap, so that a node never released is a leak
// the sanitizer reports.
#pragma once

#include "Laddera_BlockArena.h"
#include "Laddera_Errors.h"
#include "Laddera_Levels.h"
#include "Laddera_Records.h"

#include <Streams_Interfaces.h>

#include <Holdwell_RefPtr.h>
#include <vosk_Assert.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

// Debug and sanitizer builds mark a released node's block.
#if !defined(NDEBUG) || defined(LADDERA_ASAN)
#define LADDERA_FILL_RELEASED 1
#endif

namespace Laddera {

inline constexpr std::uint32_t MAGIC_NUMBER = 0x12345678;
// Every record occupies at least this many bytes: a reader fetches them in one read.
inline constexpr int kMinRecordSize = 256;
// The bytes of released node blocks each thread keeps for reuse, for each kind of list.
inline constexpr std::size_t kNodePoolBytes = 4u << 20;

template <class T>
class SkipListT;
template <class T>
class NodeT;

#define LADDERA_NODE_CHECK(cond, text) VOSK_ASSERT(cond, text, "Laddera_Nodes", __LINE__)

template <class T>
class NodeT
{
public:
    using Traits = T;
    using Key = typename T::ElementKey;
    using Content = typename T::ElementContent;
    using Element = typename T::Element;
    using List = SkipListT<T>;
    using Ref = Holdwell::RefPtr<NodeT>;

    NodeT(const NodeT&) = delete;
    NodeT& operator=(const NodeT&) = delete;

    // A node of `level` with no element, no position and all links -1, in a
    // reference that owns its one count.
    static Ref Create(List* pList, int level, bool terminator)
    {
        BlockPool* pool = BlockPool::Local();
        void* block = pool ? pool->Take(level) : NewBlock(level);
        NodeT* node = new (block) NodeT(pList, level, terminator);
        return Ref(node);
    }

    void AddRef() { ++m_nRefCount; }
    void Release()
    {
        if (--m_nRefCount > 0)
            return;
        DetachNeighbours();
        if (m_bRegistered)
            m_pSkipList->UnregisterNode_(this);
        const int level = m_nLevel;
        this->~NodeT();
#ifdef LADDERA_FILL_RELEASED
        std::memset(static_cast<void*>(this), 0xCC, BlockSize(level));
#endif
        if (BlockPool* pool = BlockPool::Local())
            pool->Give(static_cast<void*>(this), level);
        else
            DeleteBlock(static_cast<void*>(this), level);
    }
    int GetRefCount_() const { return m_nRefCount; }
    // What the node takes in memory, about: its block, key and content.
    int GetMemoryBytes_() const
    {
        int bytes = static_cast<int>(BlockSize(m_nLevel));
        // Content left in the file counts as decoded: it may be, while cached.
        if (m_bContentInFile)
            bytes += m_nRecordSize - 8 - 16 * m_nLevel;
        else if (!m_bTerminatorNode)
            bytes +=
                GetTraits()->KeyStreamSize(m_ElementKey) + GetTraits()->ContentStreamSize(m_ElementContent);
        return bytes;
    }
    // Set by the read cache when it takes the node.
    int GetCacheBytes_() const { return m_nCacheBytes; }
    void SetCacheBytes_(int bytes) { m_nCacheBytes = bytes; }

    // ---- per-level links ----

    long long GetForwardRef(int nIndex) const
    {
        CheckIndex(nIndex);
        return ForwardRefs()[nIndex];
    }
    long long GetBackwardRef(int nIndex) const
    {
        CheckIndex(nIndex);
        return BackwardRefs()[nIndex];
    }
    void SetForwardRef(int nIndex, long long position)
    {
        CheckIndex(nIndex);
        if (NodeT* p = ForwardNodes()[nIndex]) {
            LADDERA_NODE_CHECK(p->m_MagicNumber == MAGIC_NUMBER, "p->m_MagicNumber == MAGIC_NUMBER");
            LADDERA_NODE_CHECK(p->BackwardNodes()[nIndex] != this, "p->m_BackwardNodes[nIndex] != this");
        }
        ForwardRefs()[nIndex] = position;
        ForwardNodes()[nIndex] = nullptr;
    }
    void SetBackwardRef(int nIndex, long long position)
    {
        CheckIndex(nIndex);
        if (NodeT* p = BackwardNodes()[nIndex]) {
            LADDERA_NODE_CHECK(p->m_MagicNumber == MAGIC_NUMBER, "p->m_MagicNumber == MAGIC_NUMBER");
            LADDERA_NODE_CHECK(p->ForwardNodes()[nIndex] != this, "p->m_ForwardNodes[nIndex] != this");
        }
        BackwardRefs()[nIndex] = position;
        BackwardNodes()[nIndex] = nullptr;
    }

    NodeT* GetForwardNode_(int nIndex) const { return CachedNeighbour(ForwardNodes(), nIndex); }
    NodeT* GetBackwardNode_(int nIndex) const { return CachedNeighbour(BackwardNodes(), nIndex); }
    void SetForwardNode_(int nIndex, NodeT* p) { SetCachedNeighbour(ForwardNodes(), nIndex, p); }
    void SetBackwardNode_(int nIndex, NodeT* p) { SetCachedNeighbour(BackwardNodes(), nIndex, p); }

    // The cached neighbour pointer alone, unchecked: for searches, which fall back on
    // GetNext and GetPrev when it is null. `nIndex` is below the node's level.
    NodeT* PeekNext_(int nIndex) const { return ForwardNodes()[nIndex]; }
    NodeT* PeekPrev_(int nIndex) const { return BackwardNodes()[nIndex]; }

    // The neighbour at a level, loaded when needed; null past the tail or the head.
    NodeT* GetNext(int nIndex) { return Neighbour(nIndex, true); }
    NodeT* GetPrev(int nIndex) { return Neighbour(nIndex, false); }

    // pFwdNode follows pBwdNode at level nIndex: references and cache both. Only
    // memory changes; the caller writes the records.
    static void Link(int nIndex, NodeT* pBwdNode, NodeT* pFwdNode)
    {
        LADDERA_NODE_CHECK(0 <= nIndex, "0 <= nIndex");
        LADDERA_NODE_CHECK(pBwdNode != nullptr, "pBwdNode != NULL");
        LADDERA_NODE_CHECK(pFwdNode != nullptr, "pFwdNode != NULL");
        LADDERA_NODE_CHECK(pBwdNode->m_pSkipList != nullptr, "pBwdNode->m_pSkipList != NULL");
        LADDERA_NODE_CHECK(pBwdNode->m_pSkipList == pFwdNode->m_pSkipList,
                           "pBwdNode->m_pSkipList == pFwdNode->m_pSkipList");
        LADDERA_NODE_CHECK(pBwdNode != pBwdNode->m_pSkipList->GetTail_(),
                           "pBwdNode != (Node*)pBwdNode->m_pSkipList->m_pTail");
        LADDERA_NODE_CHECK(nIndex < pBwdNode->m_nLevel, "nIndex < pBwdNode->m_nLevel");
        LADDERA_NODE_CHECK(pFwdNode != pFwdNode->m_pSkipList->GetHead_(),
                           "pFwdNode != (Node*)pFwdNode->m_pSkipList->m_pHead");
        LADDERA_NODE_CHECK(nIndex < pFwdNode->m_nLevel, "nIndex < pFwdNode->m_nLevel");
        // Whoever the two pointed at before lets go of them, keeping the cache symmetric.
        if (NodeT* old = pFwdNode->BackwardNodes()[nIndex]; old && old != pBwdNode)
            old->ForwardNodes()[nIndex] = nullptr;
        if (NodeT* old = pBwdNode->ForwardNodes()[nIndex]; old && old != pFwdNode)
            old->BackwardNodes()[nIndex] = nullptr;
        pFwdNode->BackwardRefs()[nIndex] = pBwdNode->m_nStreamRef;
        pFwdNode->BackwardNodes()[nIndex] = pBwdNode;
        pBwdNode->ForwardRefs()[nIndex] = pFwdNode->m_nStreamRef;
        pBwdNode->ForwardNodes()[nIndex] = pFwdNode;
    }

    // Link for a node made for the end of the list, behind pBwdNode at level nIndex:
    // nothing links to the new node yet, nor it to anything at the level. Whatever
    // pBwdNode pointed at before lets go of it.
    static void LinkNew_(int nIndex, NodeT* pBwdNode, NodeT* pNew)
    {
        LADDERA_NODE_CHECK(pNew->BackwardNodes()[nIndex] == nullptr, "pNew->BackwardNodes()[nIndex] == NULL");
        if (NodeT* old = pBwdNode->ForwardNodes()[nIndex])
            old->BackwardNodes()[nIndex] = nullptr;
        pNew->BackwardRefs()[nIndex] = pBwdNode->m_nStreamRef;
        pNew->BackwardNodes()[nIndex] = pBwdNode;
        pBwdNode->ForwardRefs()[nIndex] = pNew->m_nStreamRef;
        pBwdNode->ForwardNodes()[nIndex] = pNew;
    }

    // The neighbour at level nIndex, forward or backward, becomes the record at
    // `position`, which no node in memory holds (SkipListT::AppendNewRecords_): the
    // cached pointers between this node and its old neighbour go on both sides. Only
    // memory changes.
    void LinkToRecord_(int nIndex, long long position, bool forward)
    {
        CheckIndex(nIndex);
        NodeT** nodes = forward ? ForwardNodes() : BackwardNodes();
        if (NodeT* old = nodes[nIndex])
            (forward ? old->BackwardNodes() : old->ForwardNodes())[nIndex] = nullptr;
        nodes[nIndex] = nullptr;
        (forward ? ForwardRefs() : BackwardRefs())[nIndex] = position;
    }

    // ---- the whole node ----

    int GetLevel() const { return m_nLevel; }
    long long GetPosition() const { return m_nStreamRef; }
    // A node that moves takes its content along.
    void SetPosition(long long position)
    {
        if (position != m_nStreamRef)
            LoadContent();
        m_nStreamRef = position;
    }
    bool IsTerminator() const { return m_bTerminatorNode; }
    List* GetSkipList() const { return m_pSkipList; }
    unsigned GetGeneration_() const { return m_nGeneration; }

    // ---- the list's bookkeeping: its table of positions and its cache chains ----

    bool IsRegistered_() const { return m_bRegistered; }
    void SetRegistered_(bool registered) { m_bRegistered = registered; }
    enum CacheChainEnum : std::uint8_t
    {
        kNoChain = 0,
        kReadChain = 1,   // the read cache, most recently used first
        kUpperChain = 2,  // the upper levels, kept
        kCommitChain = 3, // what commits left beyond the read cache, most recent first
    };
    CacheChainEnum GetCacheChain_() const { return m_nCacheChain; }
    void SetCacheChain_(CacheChainEnum chain) { m_nCacheChain = chain; }
    NodeT*& CachePrev_() { return m_pCachePrev; }
    NodeT*& CacheNext_() { return m_pCacheNext; }
    const NodeT* CacheNext_() const { return m_pCacheNext; }

    Key GetElementKey() const
    {
        LADDERA_NODE_CHECK(!m_bTerminatorNode, "!m_bTerminatorNode");
        return m_ElementKey;
    }
    // The key without a copy, for comparisons while the node is held.
    const Key& ElementKeyRef_() const
    {
        LADDERA_NODE_CHECK(!m_bTerminatorNode, "!m_bTerminatorNode");
        return m_ElementKey;
    }
    // The stored form is made again from the new element before the next write. A
    // node queued for the commit leaves its queued form with the list until then.
    void SetElement(const Key& key, const Element& element)
    {
        if (m_nQueueState == kQueued && !m_bFormKept) {
            EnsureElementContent();
            m_pSkipList->KeepQueuedForm_(this, m_ElementKey, m_ElementContent);
            m_bFormKept = true;
        }
        m_ElementKey = key;
        m_Element = element;
        GetTraits()->EmptyElementContent(m_ElementContent);
        m_bContentInFile = false;
    }
    // SetElement for a node just made, in no queue: the stored form is made at once.
    void SetNewElement_(const Key& key, const Element& element)
    {
        LADDERA_NODE_CHECK(m_nQueueState == kNotQueued && !m_bContentInFile,
                           "m_nQueueState == kNotQueued && !m_bContentInFile");
        m_ElementKey = key;
        m_Element = element;
        if (!GetTraits()->ElementIsEmpty(m_Element))
            GetTraits()->WriteElement(m_ElementContent, m_Element);
    }
    // The same, the key and element moved in.
    void SetNewElement_(Key&& key, Element&& element)
    {
        LADDERA_NODE_CHECK(m_nQueueState == kNotQueued && !m_bContentInFile,
                           "m_nQueueState == kNotQueued && !m_bContentInFile");
        m_ElementKey = std::move(key);
        m_Element = std::move(element);
        if (!GetTraits()->ElementIsEmpty(m_Element))
            GetTraits()->WriteElement(m_ElementContent, m_Element);
    }
    void EnsureElementContent()
    {
        LoadContent();
        if (!GetTraits()->ElementIsEmpty(m_Element) && GetTraits()->ElementContentIsEmpty(m_ElementContent))
            GetTraits()->WriteElement(m_ElementContent, m_Element);
    }
    const Element& GetElement()
    {
        LoadContent();
        if (GetTraits()->ElementIsEmpty(m_Element) && !GetTraits()->ElementContentIsEmpty(m_ElementContent))
            GetTraits()->ReadElement(m_ElementContent, m_Element);
        return m_Element;
    }
    const Content& GetElementContent_() const
    {
        LADDERA_NODE_CHECK(!m_bContentInFile, "!m_bContentInFile");
        return m_ElementContent;
    }
    const Key& GetElementKey_() const { return m_ElementKey; }
    // A data node whose element stands without its stored form, as SetElement leaves
    // it: the element itself, else null.
    const Element* ElementWithoutContent_() const
    {
        if (m_bTerminatorNode || m_bContentInFile || GetTraits()->ElementIsEmpty(m_Element) ||
            !GetTraits()->ElementContentIsEmpty(m_ElementContent))
            return nullptr;
        return &m_Element;
    }
    void EmptyElementContent_()
    {
        GetTraits()->EmptyElementContent(m_ElementContent);
        m_bContentInFile = false;
    }
    bool ElementIsEmpty_() const { return GetTraits()->ElementIsEmpty(m_Element); }
    // The element as it stands, never decoded from the content: what a hint to fetch
    // it ahead looks at.
    const Element& PeekElement_() const
    {
        return m_Element;
    }

    // Whether the content is still only in the record at the node's position, whose
    // content size is GetRecordSize_().
    bool IsContentInFile_() const { return m_bContentInFile; }
    int GetRecordSize_() const { return m_nRecordSize; }
    // Decodes the content left in the file (SkipListT::ReadContentLeftInFile_).
    void LoadContent()
    {
        if (!m_bContentInFile)
            return;
        m_pSkipList->ReadContentLeftInFile_(this, m_nStreamRef, m_nRecordSize, m_ElementContent);
        m_bContentInFile = false;
    }
    // The links as the record holds them, forward then backward, level 0 first.
    void CopyLinksTo(char* bytes) const
    {
        std::memcpy(bytes, ForwardRefs(), 16 * static_cast<std::size_t>(m_nLevel));
    }

    // ---- the record ----
    //
    //   sint32        content size S: the bytes of this and the next five fields
    //   sint32        level L (27 for the head and the tail)
    //   key form      the element key      (data nodes only)
    //   content form  the element content  (data nodes only)
    //   L x sint64    forward positions, level 0 first
    //   L x sint64    backward positions, level 0 first
    //   zero bytes    256 - S of them when S < 256
    //
    // So a record occupies max(S, 256) bytes.

    int GetStreamSize()
    {
        if constexpr (kSizesElement) {
            // An element whose content is not made yet gives the size itself: the
            // content is made once, when the record is written.
            if (!m_bTerminatorNode && !m_bContentInFile && GetTraits()->ElementContentIsEmpty(m_ElementContent) &&
                !GetTraits()->ElementIsEmpty(m_Element))
                return StreamSizeWithContentSize_(m_ElementKey,
                                                  GetTraits()->ElementContentStreamSize(m_Element));
        }
        if (!m_bTerminatorNode)
            EnsureElementContent();
        return StreamSizeWith(m_ElementKey, m_ElementContent);
    }
    // The content size of a data node's record with this key and a content form of
    // `contentSize` bytes.
    int StreamSizeWithContentSize_(const Key& key, int contentSize) const
    {
        return 8 + 16 * m_nLevel + GetTraits()->KeyStreamSize(key) + contentSize;
    }
    // The content size of the record with this key and content (a sentinel has neither).
    int StreamSizeWith(const Key& key, const Content& content) const
    {
        int size = 8 + 16 * m_nLevel;
        if (!m_bTerminatorNode)
            size += GetTraits()->KeyStreamSize(key) + GetTraits()->ContentStreamSize(content);
        return size;
    }

    template <class S>
    void WriteRecord(S& stream)
    {
        if (!m_bTerminatorNode)
            EnsureElementContent();
        WriteRecordWith(stream, m_ElementKey, m_ElementContent);
    }
    // The record with this key and content and the node's links.
    template <class S>
    void WriteRecordWith(S& stream, const Key& key, const Content& content)
    {
        WriteRecordAround(stream, StreamSizeWith(key, content), key,
                          [&] { GetTraits()->WriteContent(stream, content); });
    }
    // The record of content size `size` with this key, the content form that
    // `writeContent` writes on the stream, and the node's links.
    template <class S, class F>
    void WriteRecordAround(S& stream, int size, const Key& key, F writeContent)
    {
        static constexpr char kZeros[kMinRecordSize] = {};
        stream.WriteValue(static_cast<std::int32_t>(size));
        stream.WriteValue(static_cast<std::int32_t>(m_nLevel));
        if (!m_bTerminatorNode) {
            GetTraits()->WriteKey(stream, key);
            writeContent();
        }
        stream.WriteArray(ForwardRefs(), 2 * m_nLevel);
        if (size < kMinRecordSize)
            stream.Write(kZeros, kMinRecordSize - size);
    }

    // ---- the queue of a transaction's changed nodes (SkipListT::QueueRecord) ----

    enum QueueStateEnum : std::uint8_t
    {
        kNotQueued = 0, // not in the queue
        kQueued = 1,    // in the queue: the commit writes its record
        kDropped = 2,   // in the queue, but written by nobody
    };
    QueueStateEnum GetQueueState_() const { return m_nQueueState; }
    void SetQueueState_(QueueStateEnum state) { m_nQueueState = state; }
    // Whether the list keeps the key and content queued before a SetElement.
    bool IsFormKept_() const { return m_bFormKept; }
    void SetFormKept_(bool kept) { m_bFormKept = kept; }

    // Fields 3 to 6 into a fresh data node.
    template <class S>
    void ReadBody(S& stream)
    {
        CheckFresh();
        GetTraits()->ReadKey(stream, m_ElementKey);
        GetTraits()->ReadContent(stream, m_ElementContent);
        Records::ReadArray(stream, ForwardRefs(), 2 * m_nLevel);
    }
    // Whether the traits tell the stream size of an element's content without making
    // it (ElementContentStreamSize, equal to ContentStreamSize of the content
    // WriteElement makes), so that learning a record's size makes no content.
    static constexpr bool kSizesElement = requires(const T& traits, const Element& element)
    {
        traits.ElementContentStreamSize(element);
    };
    // Whether the traits can pass over a content without decoding it, so that a
    // node may leave it in the file.
    static constexpr bool kCanLeaveContent = requires(const T& traits, Records::RecordReader& body)
    {
        traits.SkipContent(body);
    };
    // ReadBody with the content passed over and left in the record, of content
    // size `size`, whose fields the reader reads; the same checks, the same errors.
    void ReadBodyLeavingContent(Records::RecordReader& body, int size)
    {
        if constexpr (kCanLeaveContent) {
            CheckFresh();
            GetTraits()->ReadKey(body, m_ElementKey);
            GetTraits()->SkipContent(body);
            Records::ReadArray(body, ForwardRefs(), 2 * m_nLevel);
            m_bContentInFile = true;
            m_nRecordSize = size;
        } else {
            ReadBody(body);
        }
    }

    // The positions of a sentinel record, read behind its size and level.
    template <class S>
    void ReadSentinelLinks(S& stream)
    {
        CheckFresh();
        Records::ReadArray(stream, ForwardRefs(), 2 * m_nLevel);
    }

    // Over the positions of the record that starts at the stream's position; nothing
    // else of it changes.
    template <class S>
    void RewriteLinks(S& stream)
    {
        std::int32_t size = 0;
        std::int32_t level = 0;
        Records::Read(stream, size);
        Records::Read(stream, level);
        LADDERA_NODE_CHECK(level == m_nLevel, "level == m_nLevel");
        if (!m_bTerminatorNode)
            stream.Seek64(static_cast<long long>(size) - 8 - 16LL * m_nLevel, Streams::dirCur);
        stream.WriteArray(ForwardRefs(), 2 * m_nLevel);
    }

private:
    NodeT(List* pList, int level, bool terminator)
        : m_pSkipList(pList), m_nLevel(level), m_nGeneration(pList->GetGeneration_()),
          m_bTerminatorNode(terminator)
    {
        for (int i = 0; i < level; ++i) {
            ForwardNodes()[i] = nullptr;
            BackwardNodes()[i] = nullptr;
        }
        for (int i = 0; i < 2 * level; ++i)
            ForwardRefs()[i] = -1;
    }
    ~NodeT() = default;

    // Released blocks of one thread, a free list for each level, linked through the
    // word behind the reference count and the magic number.
    class BlockPool
    {
    public:
        BlockPool() = default;
        BlockPool(const BlockPool&) = delete;
        BlockPool& operator=(const BlockPool&) = delete;
        ~BlockPool()
        {
            s_pLocal = nullptr;
            for (int level = 0; level <= SKIPLIST_MAXLEVEL; ++level)
                while (void* block = m_pHeads[level]) {
                    m_pHeads[level] = Next(block);
                    Unpoison(block, level);
                    DeleteBlock(block, level);
                }
            s_bGone = true;
        }
        // The thread's pool; none once it has gone with its thread, when nodes that
        // outlive it (held by objects destroyed later at the thread's or the
        // program's end) are made and released without a pool.
        // Once made, the pool is found through one thread-local pointer: every node
        // made or released asks for it.
        static BlockPool* Local()
        {
            if (BlockPool* pool = s_pLocal)
                return pool;
            return Make();
        }
        static BlockPool* Make()
        {
            if (s_bGone)
                return nullptr;
            thread_local BlockPool pool;
            s_pLocal = &pool;
            return &pool;
        }

        void* Take(int level)
        {
            void*& head = m_pHeads[level];
            void* block = head;
            if (!block)
                return Refill(level);
            head = Next(block);
            Unpoison(block, level);
            m_nBytes -= BlockSize(level);
            return block;
        }
        void Give(void* block, int level)
        {
            static_assert(FixedSize() >= kLinkOffset + sizeof(void*), "a block has room for its link");
            const std::size_t bytes = BlockSize(level);
            if (m_nBytes + bytes > kNodePoolBytes) {
                DeleteBlock(block, level);
                return;
            }
            std::memcpy(static_cast<char*>(block) + kLinkOffset, &m_pHeads[level], sizeof(void*));
            m_pHeads[level] = block;
            m_nBytes += bytes;
#ifdef LADDERA_ASAN
            ASAN_POISON_MEMORY_REGION(block, bytes);
#endif
        }

    private:
        static constexpr std::size_t kLinkOffset = 8;
        // Blocks a pool that ran dry takes from the arena at once, at most.
        static constexpr int kRefillBlocks = 32;

        // A new block for the caller, and a few more of its level kept for the next
        // nodes: a run of new nodes (a bulk append) takes the arena's lock once for
        // each few of them instead of once for each.
        void* Refill(int level)
        {
#ifndef LADDERA_ASAN
            const std::size_t bytes = BlockSize(level);
            if (bytes <= BlockArena::kMaxBlockBytes) {
                const std::size_t room = m_nBytes < kNodePoolBytes ? (kNodePoolBytes - m_nBytes) / bytes : 0;
                const int count = static_cast<int>(std::min<std::size_t>(room + 1, kRefillBlocks));
                void* blocks[kRefillBlocks];
                const int taken = BlockArena::Shared().TakeSome(bytes, blocks, count);
                for (int i = taken - 1; i > 0; --i) {
                    std::memcpy(static_cast<char*>(blocks[i]) + kLinkOffset, &m_pHeads[level], sizeof(void*));
                    m_pHeads[level] = blocks[i];
                    m_nBytes += bytes;
                }
                return blocks[0];
            }
#endif
            return NewBlock(level);
        }
        static void Unpoison([[maybe_unused]] void* block, [[maybe_unused]] int level)
        {
#ifdef LADDERA_ASAN
            ASAN_UNPOISON_MEMORY_REGION(block, BlockSize(level));
#endif
        }
        // The next block of a list; the block stays poisoned.
        static void* Next(void* block)
        {
            void* next = nullptr;
#ifdef LADDERA_ASAN
            ASAN_UNPOISON_MEMORY_REGION(static_cast<char*>(block) + kLinkOffset, sizeof(void*));
#endif
            std::memcpy(&next, static_cast<char*>(block) + kLinkOffset, sizeof(void*));
            return next;
        }

        void* m_pHeads[SKIPLIST_MAXLEVEL + 1] = {};
        std::size_t m_nBytes = 0;
        // Trivially destructible, so still readable after the pool's destruction.
        static inline thread_local bool s_bGone = false;
        static inline thread_local BlockPool* s_pLocal = nullptr;
    };

    // Blocks come from the shared arena, whose chunks take huge pages; under
    // AddressSanitizer from the heap, so that the leak checker sees every node that
    // is never released.
    static void* NewBlock(int level)
    {
        static_assert(alignof(NodeT) <= BlockArena::kGranule, "arena blocks hold a node's alignment");
#ifndef LADDERA_ASAN
        if (BlockSize(level) <= BlockArena::kMaxBlockBytes)
            return BlockArena::Shared().Take(BlockSize(level));
#endif
        return ::operator new(BlockSize(level));
    }
    static void DeleteBlock(void* block, [[maybe_unused]] int level)
    {
#ifndef LADDERA_ASAN
        if (BlockSize(level) <= BlockArena::kMaxBlockBytes)
            return BlockArena::Shared().Give(block, BlockSize(level));
#endif
        ::operator delete(block);
    }

    static_assert(sizeof(long long) == sizeof(NodeT*), "the arrays are all 8-byte entries");
    static constexpr std::size_t FixedSize()
    {
        return (sizeof(NodeT) + alignof(long long) - 1) / alignof(long long) * alignof(long long);
    }
    static std::size_t BlockSize(int level)
    {
        return FixedSize() + static_cast<std::size_t>(level) * 4 * sizeof(long long);
    }
    // The four arrays behind the fixed fields.
    NodeT** ForwardNodes() const
    {
        return reinterpret_cast<NodeT**>(const_cast<char*>(reinterpret_cast<const char*>(this)) +
                                         FixedSize());
    }
    long long* ForwardRefs() const
    {
        return reinterpret_cast<long long*>(ForwardNodes() + m_nLevel);
    }
    long long* BackwardRefs() const
    {
        return ForwardRefs() + m_nLevel;
    }
    NodeT** BackwardNodes() const
    {
        return reinterpret_cast<NodeT**>(BackwardRefs() + m_nLevel);
    }

    T* GetTraits() const
    {
        return m_pSkipList->GetTraits();
    }

    // On every link's way: one comparison in place, the failure's own messages apart.
    [[gnu::always_inline]] void CheckIndex(int nIndex) const
    {
        if (static_cast<unsigned>(nIndex) >= static_cast<unsigned>(m_nLevel)) [[unlikely]]
            FailIndex(nIndex);
    }
    [[gnu::noinline, gnu::cold]] void FailIndex(int nIndex) const
    {
        LADDERA_NODE_CHECK(0 <= nIndex, "0 <= nIndex");
        LADDERA_NODE_CHECK(nIndex < m_nLevel, "nIndex < m_nLevel");
    }
    void CheckFresh() const
    {
        LADDERA_NODE_CHECK(GetTraits()->ElementContentIsEmpty(m_ElementContent),
                           "m_pSkipList->GetTraits()->ElementContentIsEmpty(m_ElementContent)");
        LADDERA_NODE_CHECK(GetTraits()->ElementIsEmpty(m_Element),
                           "m_pSkipList->GetTraits()->ElementIsEmpty(m_Element)");
    }

    NodeT* CachedNeighbour(NodeT* const* nodes, int nIndex) const
    {
        CheckIndex(nIndex);
        LADDERA_NODE_CHECK(m_MagicNumber == MAGIC_NUMBER, "m_MagicNumber == MAGIC_NUMBER");
        NodeT* p = nodes[nIndex];
        if (p)
            LADDERA_NODE_CHECK(p->m_MagicNumber == MAGIC_NUMBER, "p->m_MagicNumber == MAGIC_NUMBER");
        return p;
    }
    void SetCachedNeighbour(NodeT** nodes, int nIndex, NodeT* p)
    {
        CheckIndex(nIndex);
        LADDERA_NODE_CHECK(m_MagicNumber == MAGIC_NUMBER, "m_MagicNumber == MAGIC_NUMBER");
        if (p)
            LADDERA_NODE_CHECK(p->m_MagicNumber == MAGIC_NUMBER, "p->m_MagicNumber == MAGIC_NUMBER");
        nodes[nIndex] = p;
    }

    NodeT* Neighbour(int nIndex, bool forward)
    {
        CheckIndex(nIndex);
        NodeT** nodes = forward ? ForwardNodes() : BackwardNodes();
        const long long* refs = forward ? ForwardRefs() : BackwardRefs();
        if (NodeT* p = CachedNeighbour(nodes, nIndex))
            return p;
        // A load may push this node out of the read cache; it stays until the end.
        const Ref self(this, true);
        NodeT* result = nullptr;
        // The neighbour at the level above is the same node when the positions agree.
        if (nIndex + 1 < m_nLevel && refs[nIndex] == refs[nIndex + 1])
            result = CachedNeighbour(nodes, nIndex + 1);
        if (!result)
            result = m_pSkipList->GetNode(refs[nIndex]);
        // Only the head's backward and the tail's forward links end the list; a
        // sentinel that names no record inwards comes from a damaged file.
        if (!result && m_bTerminatorNode &&
            this == (forward ? m_pSkipList->GetHead_() : m_pSkipList->GetTail_()))
            ErrCorruptRecord(m_nStreamRef, "links to no record");
        if (result) {
            // Only a damaged file links a node at a level it does not have, or two
            // nodes to one neighbour; the cache stays symmetric all the same.
            if (nIndex >= result->m_nLevel)
                ErrCorruptRecord(result->m_nStreamRef, "is linked at a level above its own");
            if (result == (forward ? m_pSkipList->GetHead_() : m_pSkipList->GetTail_()))
                ErrCorruptRecord(m_nStreamRef, "links to the wrong end of the list");
            if (result->m_bTerminatorNode &&
                (forward ? result->BackwardRefs() : result->ForwardRefs())[nIndex] == -1)
                ErrCorruptRecord(result->m_nStreamRef, "links to no record");
            NodeT** back = forward ? result->BackwardNodes() : result->ForwardNodes();
            if (NodeT* other = back[nIndex]; other && other != this)
                (forward ? other->ForwardNodes() : other->BackwardNodes())[nIndex] = nullptr;
        }
        SetCachedNeighbour(nodes, nIndex, result);
        if (result)
            SetCachedNeighbour(forward ? result->BackwardNodes() : result->ForwardNodes(), nIndex, this);
        return result;
    }

    // Clears every neighbour's pointer back to this node, forward side first.
    void DetachNeighbours()
    {
        NodeT** forward = ForwardNodes();
        for (int i = 0; i < m_nLevel; ++i) {
            if (NodeT* p = forward[i]) {
                LADDERA_NODE_CHECK(p->BackwardNodes()[i] == this, "p->GetBackwardNode_(i) == this");
                p->BackwardNodes()[i] = nullptr;
            }
        }
        NodeT** backward = BackwardNodes();
        for (int i = 0; i < m_nLevel; ++i) {
            if (NodeT* p = backward[i]) {
                LADDERA_NODE_CHECK(p->ForwardNodes()[i] == this, "p->GetForwardNode_(i) == this");
                p->ForwardNodes()[i] = nullptr;
            }
        }
    }

    std::int32_t m_nRefCount = 1;
    std::uint32_t m_MagicNumber = MAGIC_NUMBER;
    List* m_pSkipList;
    long long m_nStreamRef = -1;
    std::int32_t m_nLevel;
    // The list's generation when the node was made: a rollback or a new stream makes
    // every older node stale.
    unsigned m_nGeneration;
    int m_nCacheBytes = 0;
    // The content size of the record that holds the content (m_bContentInFile).
    std::int32_t m_nRecordSize = 0;
    bool m_bTerminatorNode;
    bool m_bContentInFile = false;
    bool m_bRegistered = false;
    bool m_bFormKept = false;
    QueueStateEnum m_nQueueState = kNotQueued;
    CacheChainEnum m_nCacheChain = kNoChain;
    NodeT* m_pCachePrev = nullptr;
    NodeT* m_pCacheNext = nullptr;
    Key m_ElementKey{};
    Content m_ElementContent{};
    Element m_Element{};
};

} // namespace Laddera
