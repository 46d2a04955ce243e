// The implementation behind the engine's Index: the header state of one family of
// files, its eleven element lists on their streams, opening by mode and closing, and
// the transactions that change them.
#pragma once

#include "kelmaridxstream_foundbyid.h"
#include "kelmaridxstream_indexjournal.h"

#include <KelmarIdxStream_BlockInfos.h>
#include <KelmarIdxStream_Descriptors.h>
#include <KelmarIdxStream_DocPointers.h>
#include <KelmarIdxStream_HashContainers.h>
#include <KelmarIdxStream_Index.h>
#include <KelmarIdxStream_IndexingQueue.h>
#include <KelmarIdxStream_Sections.h>
#include <KelmarIdxStream_Zones.h>

#include <KelmarDef_DefinitionSet.h>
#include <KelmarDef_IndexDef.h>
#include <KelmarDef_VirtualIndexTerm.h>
#include <kelmardoc_block.h>
#include <kelmardoc_keyrangecollector.h>
#include <kelmardoc_localindex.h>

#include <Chronel_DateTime.h>
#include <Laddera_ElementTraits.h>
#include <Laddera_SkipListT.h>
#include <Laddera_StreamLists.h>
#include <Loomtrace_ThreadDebugger.h>
#include <Streams_Interfaces.h>
#include <vosk_Arrays.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace KelmarIdxStream {

// Whether the key sorts after every element of the list (so also when it is empty):
// the records of a new document, in key order, and new IDs go at the end, where
// nothing need be searched for them.
template <class T, class K>
bool IsAboveLast(Laddera::SkipListT<T>& list, const K& key)
{
    // One look under one lock, which makes no node of a new record at the end.
    const Loomtrace::DbgThreadMutexLock lock(list.GetMutex_(), "IndexImpl", __LINE__);
    return list.IsAboveLast_(key);
}

// An insert point kept at a list's end from one append to the next, as the list's
// AppendNode leaves it, while the list's change stamp and commit count are those of
// the last append: a change of any other kind, a commit or a new stream empties it
// first. It holds nodes of the list: it is emptied before the list goes.
template <class T>
struct EndPointT
{
    Laddera::InsertPointT<T> point;
    unsigned long long stamp = 0;
    unsigned long long commits = 0;

    // With the list's lock held, before and after appends through the point.
    void Renew(const Laddera::SkipListT<T>& list)
    {
        if (stamp != list.GetChangeStamp_() || commits != list.GetCommitCount_())
            point.Clear();
    }
    void Note(const Laddera::SkipListT<T>& list)
    {
        stamp = list.GetChangeStamp_();
        commits = list.GetCommitCount_();
        noted = true;
    }
    void Clear()
    {
        point.Clear();
        noted = false;
    }
    // Nothing changed the list since the appends Note followed.
    bool Holds(const Laddera::SkipListT<T>& list) const
    {
        return noted && stamp == list.GetChangeStamp_() && commits == list.GetCommitCount_();
    }
    bool noted = false;
};

// After the list's last element through the kept end point, as its record alone
// until the commit writes it, without a node that the commit's queue holds, sorts and
// lets go of (AppendMovedRecords); a key not above the last goes where an insertion
// puts it. The writer's look at the list's end (IsAboveLast) compares with the kept
// key of that record; a read before the commit makes the node.
template <class T, class K, class E>
void AppendNewRecord(Laddera::SkipListT<T>& list, EndPointT<T>& end, const K& key, const E& element)
{
    const Loomtrace::DbgThreadMutexLock lock(list.GetMutex_(), "IndexImpl", __LINE__);
    end.Renew(list);
    list.AppendMovedRecords_(&end.point, &key, &element, 1);
    end.Note(list);
}

// The element under a key no node has: at the insert point where a search filled
// it, else at the end (AppendNewRecord).
template <class T, class K, class E>
void InsertNew(Laddera::SkipListT<T>& list, Laddera::InsertPointT<T>* point, EndPointT<T>& end, const K& key,
               const E& element)
{
    if (point->forwardUpdate[0])
        list.InsertNode(point, key, element);
    else
        AppendNewRecord(list, end, key, element);
}

// The nodes each list keeps in its read cache.
enum ReadCacheEnum
{
    rcSections,
    rcDescriptors,
    rcDescriptorsByID, // also DescriptorsByDocInfoID
    rcBlockInfos,      // also DocInfos
    rcBlockInfosByID,  // also DocInfosByID
    rcZones,
    rcZonesByID,
    rcCount
};

// A key of a doc info's held entries (IndexImpl::AddDescriptorByDocInfo) as the
// filing sorts it: the eight bytes after those all its keys share, then the key.
struct HeldKeyOrder
{
    std::uint64_t next = 0;
    const vosk::BinaryKey* key = nullptr;
};

class IndexImpl
{
public:
    using String = Textura::StringT<char16_t>;
    using Stream = Holdwell::CoPtr<Streams::IBinaryReadWriteStream>;
    using TimeStamps = std::unordered_map<std::u16string, Chronel::DateTime>;
    template <class T>
    using List = Laddera::SkipListT<T>;
    using BlockInfoList = List<BlockInfoSkipListTraits>;
    using KeysByID = List<IDSkipListTraits<vosk::BinaryKey>>;

    static constexpr const char* kVersion = "Version 01.38";

    explicit IndexImpl(Index* owner);
    virtual ~IndexImpl();
    IndexImpl(const IndexImpl&) = delete;
    IndexImpl& operator=(const IndexImpl&) = delete;

    // ---- opening and closing ----

    // Raises every failure as an index error: one that already is unchanged, any
    // other with severity esPhysicalRead.
    void OpenFile(const String& name, KelmarDoc::LocalIndexOpenModeEnum mode,
                  const Holdwell::CoPtrC<KelmarDef::IDefinitionSet>& defSet, const String& indexID,
                  const String& indexDefID);
    void OpenExistingFile(const String& name, const Holdwell::CoPtrC<KelmarDef::IDefinitionSet>& defSet);
    void OpenInMemory(const Holdwell::CoPtrC<KelmarDef::IDefinitionSet>& defSet, const String& indexID,
                      const String& indexDefID);
    // Detaches every list without writing (what was not committed is lost) and
    // resets the header state of the family. A closed index may be opened again.
    void Close();
    bool IsOpen() const { return m_bOpen; }

    // ---- the header ----

    void CreateIndexInfoStream();
    // The whole header from offset 0, then the "sel" file (none in memory).
    void WriteIndexInfo();
    // Reads and checks the header; the first failed check raises.
    void ReadIndexInfo();
    int GetIndexDefCheckSum_();
    int GetVirtualIndexTermCheckSum(const Holdwell::AutoPtrC<KelmarDef::VirtualIndexTerm>& term);
    // A term already there is not added again.
    void AddVirtualIndexTerm(const Holdwell::AutoPtrC<KelmarDef::VirtualIndexTerm>& term);

    // ---- settings and state ----

    bool SetReadCacheSize(ReadCacheEnum list, int size);
    int GetReadCacheSize(ReadCacheEnum list) const { return m_ReadCacheSizes[list]; }
    void SetCheckVersion(bool check) { m_bCheckVersion = check; }
    bool GetCheckVersion() const { return m_bCheckVersion; }
    void SetConsistent(bool consistent) { m_bConsistent = consistent; }
    bool IsConsistent() const { return m_bConsistent; }
    const Textura::StringT<char>& GetVersion() const { return m_Version; }
    const String& GetCopyright() const { return m_Notice; }
    TimeStamps& GetTimeStamps() { return m_TimeStamps; }
    TimeStamps& GetPendingTimeStamps() { return m_PendingTimeStamps; }
    vosk::ArrayT<KelmarDoc::KeyRangeSetPtrC>& GetKeyRangeSets() { return m_KeyRangeSets; }

    // ---- time stamps and key-range sets ----

    // The stamp of the time-stamp map; the zero date-time when there is none.
    Chronel::DateTime GetTimeStamp(const String& documentDefID) const;
    // By the update state: into the time-stamp map (immediate), dropped (locked) or
    // into the pending map (deferred); never replacing a later stamp.
    void UpdateTimeStamp(const String& documentDefID, const Chronel::DateTime& stamp);
    // Going to immediate merges the pending stamps; every change empties them.
    void SetTimeStampsUpdateState(TimeStampsUpdateStateEnum state);
    TimeStampsUpdateStateEnum GetTimeStampsUpdateState() const { return m_TimeStampsUpdateState; }
    // Written into the "sel" file at the next header write.
    void SetKeyRangeSets(vosk::IteratorT_<KelmarDoc::KeyRangeSetPtrC> sets);
    bool ContainsInKeyRangeSets(const KelmarDef::BlockKey& key) const;

    Index* GetOwner() const { return m_pOwner; }
    const String& GetIndexBaseFileName() const { return m_BaseName; }
    KelmarDoc::LocalIndexOpenModeEnum GetOpenMode() const { return m_OpenMode; }
    const String& GetIndexID() const { return m_IndexID; }
    const String& GetIndexDefID() const { return m_IndexDefID; }
    unsigned long GetLanguage() const { return m_nLanguage; }
    const Holdwell::CoPtrC<KelmarDef::IDefinitionSet>& GetDefinitionSet() const { return m_pDefSet; }
    const Holdwell::AutoPtrC<KelmarDef::IndexDef>& GetIndexDef() const { return m_pIndexDef; }
    bool IsReadOnly() const { return m_bReadOnly; }
    bool DocInfoIsDeleted(int id) const { return m_DeletedDocInfos.count(id) != 0; }
    // No element in any list.
    bool IsEmpty() const;
    // Whether the definition's index section of that ID is reversed; an ID the
    // definition set lacks raises the null-pointer error.
    bool IndexSectionReversed(const String& sectionID) const;

    // ---- transactions ----

    // Open TransactionImpls on the index: the level of the Sections list, which all
    // lists share.
    int GetTransactionLevel() const { return m_Sections.GetTransactionLevel(); }
    bool InTransaction() const { return GetTransactionLevel() > 0; }
    IndexJournal& GetJournal() { return m_Journal; }
    // Refuses to begin or write a change once a commit failed after its journal was
    // written: only reopening the family, which finishes that commit, helps then.
    void CheckChangeable() const;
    void SetNeedsReopen() { m_bNeedsReopen = true; }
    // Attaches every list to its stream again (no transaction open), so that the
    // lists read what their files hold.
    void ReattachLists();

    // The Descriptors list's before-flush hook, with the IndexImpl as data.
    static void DescriptorSkipList_BeforeFlushNode(void* data, List<DescriptorSkipListTraits>* list,
                                                   List<DescriptorSkipListTraits>::Node* node,
                                                   Laddera::BeforeFlushNodeResultEnum& result);
    // The Sections list's: every queued section held in memory is written as its
    // element stands at the commit. The term storage counts a transaction's new
    // descriptors in the element its node holds, which it writes there once.
    static void SectionSkipList_BeforeFlushNode(void* data, SectionSkipList* list,
                                                SectionSkipList::Node* node,
                                                Laddera::BeforeFlushNodeResultEnum& result);
    // A descriptor of the section left the index: the section's count goes down, and
    // a section left without descriptors leaves Sections. Nothing for no section.
    void DescriptorRemoved(Holdwell::CoPtr<KelmarIdx::ISection> section);
    // Takes the descriptor out of Descriptors (nothing when its key is not there)
    // and tells its section; inside the update bracket, in the caller's transaction.
    void RemoveDecriptor(Holdwell::CoPtr<KelmarIdx::IDescriptor> descriptor);

    // ---- the lists (those of an open index) ----

    BlockInfoList* GetBlockInfos() const { return m_pBlockInfos.get(); }
    BlockInfoList* GetDocInfos() const { return m_pDocInfos.get(); }
    KeysByID& GetBlockInfosByID() { return m_BlockInfosByID; }
    KeysByID& GetDocInfosByID() { return m_DocInfosByID; }
    // Where the last new record ended each of the four lists (InsertNew).
    EndPointT<BlockInfoSkipListTraits>& GetBlockInfosEnd() { return m_BlockInfosEnd; }
    EndPointT<IDSkipListTraits<vosk::BinaryKey>>& GetBlockInfosByIDEnd() { return m_BlockInfosByIDEnd; }
    EndPointT<BlockInfoSkipListTraits>& GetDocInfosEnd() { return m_DocInfosEnd; }
    EndPointT<IDSkipListTraits<vosk::BinaryKey>>& GetDocInfosByIDEnd() { return m_DocInfosByIDEnd; }
    SectionSkipList& GetSections() { return m_Sections; }
    List<ZoneSkipListTraits>& GetZones() { return m_Zones; }
    List<IDSkipListTraits<String>>& GetZonesByID() { return m_ZonesByID; }
    List<DescriptorSkipListTraits>& GetDescriptors() { return m_Descriptors; }
    KeysByID& GetDescriptorsByID() { return m_DescriptorsByID; }
    // The list with every entry still held back (below) filed first.
    List<DescriptorsByDocInfoID::SkipListTraits>& GetDescriptorsByDocInfoID()
    {
        FileHeldDescriptorsByDocInfo();
        return m_DescriptorsByDocInfoID;
    }
    // Files the key under the doc info in "DescriptorsByDocInfoID". Inside a
    // transaction the entries of doc infos are held back while their terms arrive:
    // those of a doc info above the last one held join them (new documents, one after
    // the other), up to a bound; another doc info's files them first. They are filed
    // in key order, each doc info's after the one's before, before the list is handed
    // out, and before a transaction begins, commits, pulses or rolls back: the entries
    // of new documents then go at the end of the list without a search, in one
    // append for all of them.
    void AddDescriptorByDocInfo(std::int32_t docInfoID, const vosk::BinaryKey& key);
    // Files what is held back, doc info after doc info: inserted one by one while a
    // doc info is not above every entry of the list, appended from the first that is.
    void FileHeldDescriptorsByDocInfo()
    {
        if (m_bHeldByDocInfo.load(std::memory_order_acquire))
            FileHeldDescriptorsByDocInfo_();
    }
    // Doc pointers given to descriptors inside a transaction, held here in the order
    // they come and handed to their descriptors (Descriptor::InsertDocPointer) all at
    // once, before anything reads what a descriptor holds pending: before a
    // transaction begins, commits, pulses or rolls back, before the Descriptors list stores a
    // descriptor's doc pointers, and when their giver asks (FileHeldDocPointers). A
    // term met again then costs an entry at the end of one array instead of the reads
    // of its descriptor and of its pending doc pointers, which the filing makes one
    // after the other, each fetched ahead. A descriptor's pending doc pointers are
    // stored only, never read, until its commit, so they end as they would have
    // inserted one by one: in the order they came.
    //
    // Only for a descriptor whose node the open transaction queues (written at the
    // commit): outside a transaction a node is written at once, with what its
    // descriptor holds then. The giver keeps a descriptor it hands in by address
    // (HoldDocPointer) alive until the next filing; one handed in with
    // HoldDocPointerOf is kept here. Filled and filed by the one writer of the index.
    //
    // A writer that holds doc pointers or changes back (a term storage) writes the
    // Descriptors list inside a HeldWriter scope; any other change of that list has
    // what is held made and filed first (the list asks before each change), so that
    // no other writer meets a node before its rewrite or a descriptor without the doc
    // pointers given to it.
    //
    // The most doc pointers held at once (2 MiB of entries).
    static constexpr std::size_t kMostHeldDocPointers = std::size_t{1} << 16;
    void HoldDocPointer(Descriptor* descriptor, std::int32_t docInfoID, std::int32_t blockInfoID,
                        std::int32_t zoneID, std::int32_t termAdjacency, bool isReliable)
    {
        // A long transaction's are filed as they reach a bound: they would add to the
        // memory its pending doc pointers take.
        if (m_HeldDocPointers.entries.size() >= kMostHeldDocPointers)
            FileHeldDocPointers_();
        m_HeldDocPointers.entries.push_back(
            {descriptor, docInfoID, blockInfoID, zoneID, termAdjacency, isReliable});
    }
    void HoldDocPointerOf(const DescriptorPtr& descriptor, std::int32_t docInfoID, std::int32_t blockInfoID,
                          std::int32_t zoneID, std::int32_t termAdjacency, bool isReliable)
    {
        m_HeldDocPointers.kept.push_back(descriptor);
        HoldDocPointer(descriptor.Get(), docInfoID, blockInfoID, zoneID, termAdjacency, isReliable);
    }
    void FileHeldDocPointers()
    {
        FileHeldChanges();
        if (!m_HeldDocPointers.entries.empty())
            FileHeldDocPointers_();
    }
    // Changes of the lists a writer holds back inside the open transaction (the term
    // storage: the nodes of leaves met again, rewritten where they lie), made before
    // the doc pointers held are filed, and before another writer changes the lists.
    // One holder at a time: a new one has the last one's changes made first. The
    // holder is let go before it is asked, so that its changes may file doc pointers.
    class IHeldChanges
    {
    public:
        virtual void MakeHeldChanges() = 0;
        // For a rollback of the outermost transaction, which drops them unmade.
        virtual void DropHeldChanges() = 0;

    protected:
        ~IHeldChanges() = default;
    };
    void HoldChangesOf(IHeldChanges* holder)
    {
        if (m_pHeldChanges != holder) {
            FileHeldChanges();
            m_pHeldChanges = holder;
        }
    }
    // Those of another holder than `writer`, for a writer about to change the lists.
    void FileHeldChangesBefore(const IHeldChanges* writer)
    {
        if (m_pHeldChanges && m_pHeldChanges != writer)
            FileHeldChanges();
    }
    void FileHeldChanges()
    {
        if (IHeldChanges* holder = m_pHeldChanges) {
            m_pHeldChanges = nullptr;
            holder->MakeHeldChanges();
        }
    }
    // A holder that goes, its changes made or dropped.
    void ForgetHeldChanges(const IHeldChanges* holder)
    {
        if (m_pHeldChanges == holder)
            m_pHeldChanges = nullptr;
    }
    // The writes of a holder's own, which leave what is held as it is (above).
    class HeldWriter
    {
    public:
        explicit HeldWriter(IndexImpl& impl) : m_Impl(impl) { ++m_Impl.m_nHeldWriters; }
        ~HeldWriter() { --m_Impl.m_nHeldWriters; }
        HeldWriter(const HeldWriter&) = delete;
        HeldWriter& operator=(const HeldWriter&) = delete;

    private:
        IndexImpl& m_Impl;
    };
    // Forgets the doc pointers held, when the lists are let go.
    void DropHeldDocPointers()
    {
        m_HeldDocPointers.entries.clear();
        m_HeldDocPointers.kept.clear();
    }
    // What is held, dropped unmade and unfiled, for a rollback of the outermost
    // transaction: everything held was given inside it.
    void DropHeld()
    {
        if (IHeldChanges* holder = std::exchange(m_pHeldChanges, nullptr))
            holder->DropHeldChanges();
        DropHeldDocPointers();
    }
    // The same for a giver that goes after a failure to file them or to make its held
    // changes (`failure` its text): the open transaction lacks them, so it cannot
    // commit or pulse (CheckHeldKept raises the error that says so) until it is
    // rolled back, which leaves the files as its begin found them.
    void LoseHeldDocPointers(const String& failure)
    {
        DropHeld();
        m_HeldLostBy = failure;
        m_bHeldLost = true;
    }
    void CheckHeldKept() const
    {
        if (m_bHeldLost)
            FailHeldLost_();
    }
    // After the rollback of the outermost transaction, or when the lists are let go.
    void ForgetHeldLost()
    {
        m_bHeldLost = false;
        m_HeldLostBy = String();
    }
    // Whether doc pointers are held at all (the default) or handed to their
    // descriptors at once, as a storage that holds none does: for a caller that
    // compares the two ways.
    bool HoldsDocPointers() const { return m_bHoldsDocPointers; }
    void SetHoldsDocPointers(bool holds)
    {
        FileHeldDocPointers();
        m_bHoldsDocPointers = holds;
    }
    // Work on another thread that appends to the lists inside the open transaction
    // (a bulk build's entries by document): it is finished before a commit, which
    // raises its failure, and stopped, what it had left dropped, before a rollback.
    // One at a time; its owner clears it before it goes.
    class IAppendsBeside
    {
    public:
        virtual void DoBeforeCommit() = 0;
        virtual void DoBeforeRollback() = 0;

    protected:
        ~IAppendsBeside() = default;
    };
    void SetAppendsBeside(IAppendsBeside* appends) { m_pAppendsBeside = appends; }
    IAppendsBeside* GetAppendsBeside() const { return m_pAppendsBeside; }
    DocPointerStreamListStorage& GetDocPointerStorage() { return m_DocPointers; }

    // ---- lookups: true with the element, or false with the out pointer emptied ----

    // The by-ID list gives the key, the main list the element. Block infos, doc infos
    // and zones found so are kept by ID (FoundByIDMemo) while their two lists stand
    // unchanged: the same ID then answers the same element without a search.
    bool FindDescriptorByID(int id, Holdwell::CoPtr<KelmarIdx::IDescriptor>& descriptor);
    bool FindBlockInfoByID(int id, BlockInfoPtr& blockInfo);
    bool FindDocInfoByID(int id, BlockInfoPtr& docInfo);
    bool FindZoneByID(int id, ZonePtr& zone);
    // The block's live record, past its deleted ones.
    bool FindBlockInfo(const KelmarDef::DocKey& docKey, const KelmarDef::BlockKey& blockKey,
                       BlockInfoPtr& blockInfo);
    // The document's first live record in list order.
    bool FindDocInfoByDocKey(const KelmarDef::DocKey& docKey, BlockInfoPtr& docInfo);
    bool FindZoneByTermPath(const String& termPath, ZonePtr& zone);
    // The three look-ups by ID without their memos: what they answer when nothing is kept.
    bool FindBlockInfoByIDUnkept(int id, BlockInfoPtr& blockInfo);
    bool FindDocInfoByIDUnkept(int id, BlockInfoPtr& docInfo);
    bool FindZoneByIDUnkept(int id, ZonePtr& zone);
    // The doc info a document hit takes its texts from, whatever block the occurrence
    // is in, with both its keys normalised as keys.
    using DocumentHitTexts = Index::DocumentHitTexts;
    static DocumentHitTexts DocumentHitTextsOf(const BlockInfoPtr& docInfo);
    // Those of the doc info with the ID, kept like the doc infos found by ID: false,
    // with everything empty, for an ID no doc info has.
    bool FindDocumentHitTexts(int docInfoID, DocumentHitTexts& texts);
    // The batched look-ups: each of `count` IDs answered as the single look-up answers
    // it. The IDs not kept are looked up together in ascending order, through both
    // lists' FindElements, so that each search goes on from where the one before it
    // ended; the unkept one keeps nothing.
    void FindDocInfosByID(const int* ids, std::size_t count, BlockInfoPtr* docInfos);
    void FindDocInfosByIDUnkept(const int* ids, std::size_t count, BlockInfoPtr* docInfos);
    void FindDocumentHitTexts(const int* docInfoIDs, std::size_t count, DocumentHitTexts* texts);
    // How many elements the memos of block infos, doc infos and zones hold now.
    std::size_t GetKeptByIDCount() const
    {
        return m_BlockInfosFound.GetCount() + m_DocInfosFound.GetCount() + m_ZonesFound.GetCount() +
               m_DocumentHitTextsFound.GetCount();
    }
    // The most each memo keeps: one full walk of a term's hits in a large index.
    static constexpr std::size_t kMostKeptByID = std::size_t(1) << 17;
    long long GetDescriptorCount() const { return m_Descriptors.GetCount(); }
    // The record count the DocPointers file keeps in its header.
    long long GetDocPointerCount() const { return m_DocPointers.GetElementCount(); }
    // A new term hit of the doc pointer with its block info's and zone's texts; a
    // missing block info or zone raises the null-pointer error.
    Holdwell::CoPtr<KelmarIdx::ITermHit> CreateTermHit(const DocPointer& docPointer);

    // ---- removing documents ----

    // Marks the document's block and doc infos deleted (their keys end in 0 then)
    // and has every descriptor listed for its doc infos drop its doc pointers at the
    // next flush; in the update bracket and a transaction of its own. A document
    // the index holds no record of opens no transaction.
    void RemoveDocument(const KelmarDef::DocKey& docKey);
    // The deleted doc infos from the DocInfos list's flags.
    void RebuildDeletedDocInfos();

    virtual Holdwell::RefPtr<BlockInfoSkipListTraits> CreateBlockInfoSkipListTraits();
    virtual Holdwell::RefPtr<BlockInfoSkipListTraits> CreateDocInfoSkipListTraits();
    // Empties the display-label cache and the document-proxy cache.
    virtual void EmptyCachedCollections();
    BlockDisplayLabelMap& GetDisplayLabels() { return m_DisplayLabels; }
    DocumentProxyCache& GetDocumentProxies() { return m_DocumentProxies; }
    // The block's display label in the index language, computed once per block key
    // until the cached collections are emptied.
    String GetBlockDisplayLabel(const Holdwell::AutoPtrC<KelmarDoc::Block>& block);

protected:
    void OpenFile_(const String& name, KelmarDoc::LocalIndexOpenModeEnum mode,
                   const Holdwell::CoPtrC<KelmarDef::IDefinitionSet>& defSet, const String& indexID,
                   const String& indexDefID);
    // Whether the family was there before (its header existed).
    bool CreateFileStreams();
    // Calls each(stream, head record bytes, file suffix, the list's getter) for the
    // ten skip lists; the getter only once they are attached.
    template <class F>
    void ForEachListFile(F each);
    void RefuseShortListFiles();
    void RefuseListCountsBeyondTheirFiles();
    void RefuseCountsTheirChainsDoNotHold();
    void RefuseDisagreeingListCounts();
    void CreateMemoryStreams();
    void CreateLaddera();

private:
    // Holds the definition, forgetting the cached checksum when it is another one.
    void HoldIndexDef(const Holdwell::AutoPtrC<KelmarDef::IndexDef>& indexDef);
    Stream OpenFileStream(int fileNumber, const char16_t* suffix);
    // What a family's own files decide: reset whenever an open index closes.
    void ResetFamilyState();
    void WriteKeyRangeSets() const;
    // Every record in the list of the document the key names, in list order.
    std::vector<BlockInfoPtr> RecordsOf(BlockInfoList& list, const BlockInfo_DocKey_Key& key);
    // Re-files each live one of the list's records as deleted.
    void MarkDeleted(BlockInfoList& list, const std::vector<BlockInfoPtr>& records);
    void BeforeFlushDescriptor(List<DescriptorSkipListTraits>& list,
                               List<DescriptorSkipListTraits>::Node& node,
                               Laddera::BeforeFlushNodeResultEnum& result);
    Stream Journaled(int fileNumber, const Holdwell::CoPtr<Streams::FileBinaryReadWriteStream>& file);

    Index* m_pOwner;
    String m_BaseName;
    KelmarDoc::LocalIndexOpenModeEnum m_OpenMode = KelmarDoc::liomCreate;
    String m_IndexID;
    String m_IndexDefID;
    bool m_bCheckVersion = true;
    Textura::StringT<char> m_Version;
    String m_Notice;
    unsigned long m_nLanguage;
    TimeStamps m_TimeStamps;
    TimeStamps m_PendingTimeStamps;
    TimeStampsUpdateStateEnum m_TimeStampsUpdateState = tsusImmediate;
    bool m_bConsistent = true;
    Holdwell::CoPtrC<KelmarDef::IDefinitionSet> m_pDefSet;
    Stream m_pIndexInfoStream;

    // The lists' traits outlive the lists (declared first, destroyed last).
    SectionSkipListTraitsPtr m_pSectionTraits;
    DescriptorSkipListTraitsPtr m_pDescriptorTraits;
    IDSkipListTraits<vosk::BinaryKey> m_KeysByIDTraits;
    IDSkipListTraits<String> m_PathsByIDTraits;
    DescriptorsByDocInfoID::SkipListTraits m_ByDocInfoTraits;
    ZoneSkipListTraitsPtr m_pZoneTraits;
    DocPointerStreamListTraits m_DocPointerTraits;

    Stream m_pSectionsStream;
    SectionSkipList m_Sections;
    Stream m_pDescriptorsStream;
    List<DescriptorSkipListTraits> m_Descriptors;
    Stream m_pDescriptorsByIDStream;
    KeysByID m_DescriptorsByID;
    Stream m_pDescriptorsByDocInfoIDStream;
    List<DescriptorsByDocInfoID::SkipListTraits> m_DescriptorsByDocInfoID;
    // The entries of one doc info not yet filed (AddDescriptorByDocInfo): a reader on
    // another thread may file them. Its doc info and end change under the list's lock
    // and the use below; the keys are touched only in that use, which the writer takes
    // alone to add a key of the held doc info, and every other step briefly inside the
    // list's lock. The flag says whether there are any.
    struct HeldByDocInfo
    {
        // The doc info whose keys come now: the last of those held.
        std::int32_t docInfoID = 0;
        // The keys of every doc info held, each doc info's after those of the one
        // before, as they came.
        std::vector<vosk::BinaryKey> keys;
        // The doc infos held, in rising order, each with where its keys begin.
        struct Group
        {
            std::int32_t docInfoID;
            std::size_t from;
        };
        std::vector<Group> groups;
        // Where the last doc info's entries ended the list, and that doc info.
        EndPointT<DescriptorsByDocInfoID::SkipListTraits> end;
        std::int32_t lastDocInfoID = 0;
        // The filing's own room, kept from one doc info to the next: used only
        // under the list's lock, and empty between filings.
        std::vector<HeldKeyOrder> sorting;
        std::vector<const vosk::BinaryKey*> order;
        std::vector<DescriptorsByDocInfoID::BorrowedKey> entries;
    } m_HeldByDocInfo;
    std::atomic<bool> m_bHeldByDocInfo{false};
    // The doc pointers held (HoldDocPointer), and the descriptors kept for them.
    struct HeldDocPointers
    {
        struct Entry
        {
            Descriptor* descriptor;
            std::int32_t docInfoID;
            std::int32_t blockInfoID;
            std::int32_t zoneID;
            std::int32_t termAdjacency;
            bool isReliable;
        };
        std::vector<Entry> entries;
        std::vector<DescriptorPtr> kept;
    } m_HeldDocPointers;
    bool m_bHoldsDocPointers = true;
    IHeldChanges* m_pHeldChanges = nullptr;
    bool m_bHeldLost = false;
    String m_HeldLostBy;
    // HeldWriter scopes open (the list's ask before a change files nothing then).
    int m_nHeldWriters = 0;
    [[noreturn]] void FailHeldLost_() const;
    static void DescriptorSkipList_BeforeChange(void* data);
    void FileHeldDocPointers_();
    IAppendsBeside* m_pAppendsBeside = nullptr;
    std::atomic_flag m_HeldInUse;
    void DropHeldDescriptorsByDocInfo();
    void FileHeldDescriptorsByDocInfo_();
    Stream m_pDocPointersStream;
    DocPointerStreamListStorage m_DocPointers;
    Stream m_pBlockInfosStream;
    Holdwell::RefPtr<BlockInfoSkipListTraits> m_pBlockInfoTraits;
    std::unique_ptr<BlockInfoList> m_pBlockInfos;
    Stream m_pBlockInfosByIDStream;
    KeysByID m_BlockInfosByID;
    Stream m_pDocInfosStream;
    Holdwell::RefPtr<BlockInfoSkipListTraits> m_pDocInfoTraits;
    std::unique_ptr<BlockInfoList> m_pDocInfos;
    Stream m_pDocInfosByIDStream;
    KeysByID m_DocInfosByID;
    Stream m_pZonesStream;
    List<ZoneSkipListTraits> m_Zones;
    Stream m_pZonesByIDStream;
    List<IDSkipListTraits<String>> m_ZonesByID;
    // Where the last new record ended each list of block infos and doc infos; after
    // the lists, so that they go first.
    EndPointT<BlockInfoSkipListTraits> m_BlockInfosEnd;
    EndPointT<IDSkipListTraits<vosk::BinaryKey>> m_BlockInfosByIDEnd;
    EndPointT<BlockInfoSkipListTraits> m_DocInfosEnd;
    EndPointT<IDSkipListTraits<vosk::BinaryKey>> m_DocInfosByIDEnd;
    // Empties the four, before their lists close or are made anew.
    void DropInfoEnds();
    // Elements found by ID (FindBlockInfoByID and its two siblings). Their stamps drop
    // them whenever their lists change; they are emptied as well when the lists close.
    FoundByIDMemo<BlockInfoPtr> m_BlockInfosFound{kMostKeptByID};
    FoundByIDMemo<BlockInfoPtr> m_DocInfosFound{kMostKeptByID};
    FoundByIDMemo<ZonePtr> m_ZonesFound{kMostKeptByID};
    FoundByIDMemo<DocumentHitTexts> m_DocumentHitTextsFound{kMostKeptByID};
    void DropKeptByID();

    BlockDisplayLabelMap m_DisplayLabels;
    DocumentProxyCache m_DocumentProxies{100};

    Holdwell::AutoPtrC<KelmarDef::IndexDef> m_pIndexDef;
    int m_nIndexDefCheckSum = -1;
    // Both by the term's address: the terms the index was built with, and the
    // checksums computed so far (of those and of terms the header named).
    std::unordered_map<const KelmarDef::VirtualIndexTerm*, Holdwell::AutoPtrC<KelmarDef::VirtualIndexTerm>>
        m_VirtualTerms;
    std::unordered_map<const KelmarDef::VirtualIndexTerm*, int> m_VirtualTermCheckSums;
    vosk::ArrayT<KelmarDoc::KeyRangeSetPtrC> m_KeyRangeSets;
    bool m_bReadOnly = false;
    int m_ReadCacheSizes[rcCount];
    std::unordered_set<int> m_DeletedDocInfos;
    bool m_bOpen = false;
    IndexJournal m_Journal;
    bool m_bNeedsReopen = false;

    // ---- the indexing queue ----
public:
    // Made with this implementation on the first call and kept until the index
    // closes; a new reference.
    Holdwell::CoPtr<IIndexingQueue> GetIndexingQueue();

    // What makes the queue of an index. The queue lies in the indexing room, which
    // builds on this one: it installs its maker when the library loads, so that the
    // index never calls into that room itself.
    using IndexingQueueMaker = Holdwell::CoPtr<IIndexingQueue> (*)(IndexImpl* impl);
    static void SetIndexingQueueMaker(IndexingQueueMaker maker);

private:
    // When the index closes a queue with keys is saved (a failure is dropped), and
    // the index lets go of it.
    void SaveIndexingQueue();

    // Destroyed before the base name it writes to.
    Holdwell::CoPtr<IIndexingQueue> m_pIndexingQueue;

    // ---- the section look-up ----
public:
    // The section filed under the spec's key in the index language: true with it, or
    // false with the out pointer emptied (also while the index is closed).
    bool FindSection(const KelmarIdx::SectionSpec& spec, Holdwell::CoPtr<KelmarIdx::ISection>& section);

    // ---- fields in the index ----
public:
    // Whether the index holds the field's current value where the field stands: a
    // term of it, in a section of one of the field definition's index entries, has a
    // stored doc pointer of the field's live block info, its zone and the term's
    // position. Doc pointers still pending do not count.
    bool ContainsField(const Holdwell::AutoPtrC<KelmarDoc::Field>& field);

    // ---- consistency check and diagnostic dumps ----

    // The order of every list but Sections, each named as its member, then the
    // non-decreasing block-info IDs of every descriptor's doc pointers; raises at the
    // first violation and changes nothing.
    void CheckInvariants();
    // One element's debug text per line, each line ended by CR LF, in list order
    // (deleted records too); "" for an empty list.
    Textura::StringT<char> dbg_DumpBlockInfos();
    Textura::StringT<char> dbg_DumpDocInfos();
    Textura::StringT<char> dbg_DumpDescriptors();
    Textura::StringT<char> dbg_DumpSections();
    // The descriptor's doc pointers (those of deleted documents left out) or term
    // hits in cursor order; "" for an ID no descriptor has.
    Textura::StringT<char> dbg_DumpDocPointers(int descriptorID);
    Textura::StringT<char> dbg_DumpTermHits(int descriptorID);

    // ---- running a query ----
public:
    // Parses, reduces and evaluates the query's text against the index: true with a
    // cursor of one entry per document, or false with a null cursor for an empty
    // text or a terminated query. Failures leave as exceptions. (The query language
    // defines it, in the query folder.)
    bool Query(const Holdwell::CoPtrC<KelmarIdx::IIndexQuery>& query,
               Holdwell::CoPtr<KelmarIdx::IQueryCursor>& cursor);
};

// The work of one Transaction: a transaction on every list of the index, begun,
// committed, pulsed and rolled back together. The outermost commit and every pulse
// write all lists and the header as one change through the index's journal.
class TransactionImpl
{
public:
    explicit TransactionImpl(const Holdwell::CoPtr<Index>& index);
    // Rolls back what is still open; errors are swallowed.
    ~TransactionImpl();
    TransactionImpl(const TransactionImpl&) = delete;
    TransactionImpl& operator=(const TransactionImpl&) = delete;

    void Begin();
    void Commit();
    void Pulse();
    void Rollback();
    bool InTransaction() const { return m_Impl.InTransaction(); }

private:
    template <class T>
    using ListTransaction = Laddera::TransactionT<T>;

    // After a failed outermost commit whose journal was never complete: the files
    // are as before, and so the lists are made again from them.
    void RestoreAfterFailedCommit();
    void RollbackOpenLists();

    Holdwell::CoPtr<Index> m_pIndex;
    IndexImpl& m_Impl;
    ListTransaction<SectionSkipListTraits> m_Sections;
    ListTransaction<DescriptorSkipListTraits> m_Descriptors;
    ListTransaction<IDSkipListTraits<vosk::BinaryKey>> m_DescriptorsByID;
    ListTransaction<DescriptorsByDocInfoID::SkipListTraits> m_DescriptorsByDocInfoID;
    ListTransaction<BlockInfoSkipListTraits> m_BlockInfos;
    ListTransaction<IDSkipListTraits<vosk::BinaryKey>> m_BlockInfosByID;
    ListTransaction<BlockInfoSkipListTraits> m_DocInfos;
    ListTransaction<IDSkipListTraits<vosk::BinaryKey>> m_DocInfosByID;
    ListTransaction<ZoneSkipListTraits> m_Zones;
    ListTransaction<IDSkipListTraits<Textura::StringT<char16_t>>> m_ZonesByID;
    vosk::TransactionT<vosk::SupportTransactions*> m_DocPointers;
};

void Delete_TransactionImpl(const TransactionImpl* impl);

void Delete_IndexImpl(const IndexImpl* impl);

namespace Private {

// For the tests: while above 0, every filing of held doc pointers raises the error of
// a full memory at its entry of that number (from 1), or at its last where it has
// fewer, those before it filed.
void SetHeldFilingFailForTests(std::size_t entry);
// For the tests: the most keys by doc info held back (0: the default); a doc info
// whose first key comes once as many are held has those filed first.
void SetMostHeldByDocInfoForTests(std::size_t keys);

} // namespace Private

} // namespace KelmarIdxStream
