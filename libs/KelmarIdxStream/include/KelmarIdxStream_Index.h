// The index object as its elements, cursors and sequences see it: the members they
// call on the index that owns them. The index core implements them; every member is
// virtual, so that a caller can be given any index that keeps these promises.
//
// The index closes by broadcasting MID_KELMARIDXSTREAM_INDEX_CLOSED to the receivers
// registered with RegisterReceiver_Changed; a cursor lets go of its index then.
//
// Index::Create makes the index of the engine itself, closed, which opens on a family
// of files (KelmarIdxStream_IndexFiles.h) or in memory. Every failure of its files
// reaches the caller as an index error (KelmarIdxStream_IndexErrors.h). It answers,
// besides the index interface and its class, vosk::IObjectWithID (its IndexID),
// KelmarIdx::IVirtualIndexTermsCollector, Holdwell::IGetThreadMutex (the lock its
// holders take around opening, closing, transactions and header changes; the index
// takes it nowhere itself) and vosk::IUpdatable (the update bracket of bulk work).
//
// Every change runs inside a Transaction, which spans all lists of the index.
#pragma once

#include "KelmarIdxStream_Identities.h"

#include <KelmarIdx_Hits.h>
#include <KelmarIdx_IndexInterfaces.h>
#include <KelmarIdx_SectionSpec.h>
#include <kelmardoc_localindex.h>

#include <KelmarDef_Keys.h>

#include <Chronel_DateTime.h>
#include <Holdwell_AutoPtr.h>
#include <Holdwell_CoPtr.h>
#include <Holdwell_RefCounted.h>
#include <Textura_String.h>
#include <ZEPT_TypeNames.h>
#include <vosk_HashTraits.h>
#include <vosk_Inserters.h>
#include <vosk_Iterators.h>

#include <cstddef>
#include <cstdint>
#include <memory>

namespace KelmarDoc {
class Block;
class Field;
class KeyRangeSet;
} // namespace KelmarDoc

namespace KelmarDef {
struct IDefinitionSet;
class VirtualIndexTerm;
} // namespace KelmarDef

namespace ZEPT::Notifications {
class Receiver;
}

namespace ZEPT {
template <class Elem, class Traits>
class StreamListStorageT;
}

namespace KelmarIdxStream {

struct IBlockInfo;
struct IZone;
class Descriptor;
struct DocPointer;
struct IDocPointerCursor;
class DocPointerStreamListTraits;
using DocPointerStreamListStorage = ZEPT::StreamListStorageT<DocPointer, DocPointerStreamListTraits>;
class IndexImpl;
class TransactionImpl;
struct IIndexingQueue;

// Broadcast by an index when it closes; made once when the library loads.
extern int MID_KELMARIDXSTREAM_INDEX_CLOSED;

// What becomes of a document definition's time stamp given to the index.
enum TimeStampsUpdateStateEnum
{
    tsusImmediate = 0, // into the index's time stamps
    tsusLocked = 1,    // dropped
    tsusDeferred = 2,  // kept pending until the state changes
};

class Index : public KelmarIdx::IIndex
{
public:
    // Also GetLanguage, GetDefinitionSet, GetIndexDef, FindDescriptorByID and
    // FindSection with an out pointer, GetSectionsBegin and GetSectionsEnd: those of
    // the index interface.
    using KelmarIdx::IIndex::FindDescriptorByID;
    using KelmarIdx::IIndex::FindSection;

    // True for every index: its elements count their references with interlocked
    // operations.
    virtual bool IsThreadSafe() const = 0;
    // The path of the index files without their suffixes.
    virtual Textura::StringT<char16_t> GetIndexBaseFileName() const = 0;
    virtual bool IsEmpty() const = 0;

    // True with the element, or false with the out pointer emptied.
    virtual bool FindBlockInfoByID(int id, Holdwell::CoPtr<IBlockInfo>& blockInfo) const = 0;
    virtual bool FindDocInfoByID(int id, Holdwell::CoPtr<IBlockInfo>& docInfo) const = 0;
    virtual bool FindZoneByID(int id, Holdwell::CoPtr<IZone>& zone) const = 0;
    // The doc info a document hit takes its texts from (whatever block the occurrence
    // is in), with its document and block keys normalised as keys; false, with all
    // three emptied, for an ID no doc info has. An index made by Create keeps them by
    // doc info while its doc-info lists stand unchanged.
    virtual bool FindDocumentHitTexts(int docInfoID, Holdwell::CoPtr<IBlockInfo>& docInfo,
                                      Textura::StringT<char16_t>& docKey,
                                      Textura::StringT<char16_t>& blockKey) const;
    // What FindDocumentHitTexts finds for one doc info ID: all empty for an ID no doc
    // info has.
    struct DocumentHitTexts
    {
        Holdwell::CoPtr<IBlockInfo> docInfo;
        Textura::StringT<char16_t> docKey;
        Textura::StringT<char16_t> blockKey;
    };
    // FindDocumentHitTexts for each of `count` IDs. An index made by Create looks up
    // those it does not keep in ascending order, each search going on from where the
    // one before ended.
    virtual void FindManyDocumentHitTexts(const int* docInfoIDs, std::size_t count,
                                          DocumentHitTexts* texts) const;
    // The element, or an empty pointer.
    virtual Holdwell::CoPtr<KelmarIdx::IDescriptor> FindDescriptorByID(int id) const = 0;
    virtual Holdwell::CoPtr<KelmarIdx::ISection> FindSection(const KelmarIdx::SectionSpec& spec) const = 0;

    // The descriptors of one location: a section's top level (mode 0) or the nested
    // descriptors of a parent descriptor, at the beginning or at the end.
    virtual Holdwell::CoPtr<KelmarIdx::IDescriptorCursor>
    GetDescriptorsBegin(const KelmarIdx::SectionSpec& spec, int parentIDOrMode) const = 0;
    virtual Holdwell::CoPtr<KelmarIdx::IDescriptorCursor>
    GetDescriptorsEnd(const KelmarIdx::SectionSpec& spec, int parentIDOrMode) const = 0;
    // A descriptor's doc pointers, kept in its record or in the paged file, on the
    // first respectively the last one.
    virtual Holdwell::CoPtr<IDocPointerCursor>
    GetDocPointersBegin(const Holdwell::CoPtrC<Descriptor>& descriptor) const = 0;
    virtual Holdwell::CoPtr<IDocPointerCursor>
    GetDocPointersEnd(const Holdwell::CoPtrC<Descriptor>& descriptor) const = 0;
    // The storage of the index's DocPointers file, in which every descriptor that
    // outgrew its record keeps its page chain; it lives as long as the index.
    virtual DocPointerStreamListStorage* GetDocPointerStorage() const = 0;

    // A new term hit of one occurrence, with the keys and labels of its block info
    // and the term path of its zone.
    virtual Holdwell::CoPtr<KelmarIdx::ITermHit> CreateTermHit(const DocPointer& docPointer) const = 0;
    // The block's display label in the index language, remembered by block key.
    virtual Textura::StringT<char16_t>
    GetBlockDisplayLabel(const Holdwell::AutoPtrC<KelmarDoc::Block>& block) const = 0;
    // True once the document of that doc info was removed from the index.
    virtual bool DocInfoIsDeleted(int docInfoID) const = 0;
    // Links (true) or unlinks (false) a receiver of the index's change broadcasts.
    virtual void RegisterReceiver_Changed(ZEPT::Notifications::Receiver* receiver, bool bRegister) = 0;

    // ---- the engine's own index ----

    // A new, closed index. `threadSafe` makes its lock a real one; without it the
    // lock does nothing.
    static Holdwell::CoPtr<Index> Create(bool threadSafe);

    // Closes, then opens the family of files under the base name by the mode.
    // Failures are index errors; a failed open leaves the index partly open, to be
    // closed or opened again.
    void OpenFile(const Textura::StringT<char16_t>& name, KelmarDoc::LocalIndexOpenModeEnum mode,
                  const Holdwell::CoPtrC<KelmarDef::IDefinitionSet>& defSet,
                  const Textura::StringT<char16_t>& indexID, const Textura::StringT<char16_t>& indexDefID);
    // liomOpen with the IndexID and IndexDefID taken from the header.
    void OpenExistingFile(const Textura::StringT<char16_t>& name,
                          const Holdwell::CoPtrC<KelmarDef::IDefinitionSet>& defSet);
    // An index without files (an assertion failure without a definition set or
    // with an IndexDefID it lacks).
    void OpenInMemory(const Holdwell::CoPtrC<KelmarDef::IDefinitionSet>& defSet,
                      const Textura::StringT<char16_t>& indexID,
                      const Textura::StringT<char16_t>& indexDefID);
    // A new index open on the same files (modes that create become liomOpenOrCreate,
    // so the files are kept); this one is closed.
    Holdwell::CoPtr<Index> Reopen();

    // Nodes each list keeps in its read cache, from the next open on. A size out of
    // the list's bounds stores the minimum (the default) and answers false.
    bool SetSectionsReadCacheSize(int size);
    bool SetDescriptorsReadCacheSize(int size);
    bool SetDescriptorsByIDReadCacheSize(int size);
    bool SetBlockinfosReadCacheSize(int size);
    bool SetBlockinfosByIDReadCacheSize(int size);
    bool SetZonesReadCacheSize(int size);
    bool SetZonesByIDReadCacheSize(int size);

    // This object, with a reference added.
    Holdwell::CoPtr<Index> Self() { return Holdwell::CoPtr<Index>(this, true); }
    // The IndexID, through the index's vosk::IObjectWithID face (tables of open
    // indexes are keyed by it).
    Textura::StringT<char16_t> GetID() const;

    // ---- header and settings (of an index made by Create) ----

    const Textura::StringT<char>& GetVersion() const;
    Textura::StringT<char16_t> GetCopyright() const;
    // Whether the next header read compares the version.
    bool GetCheckVersion() const;
    void SetCheckVersion(bool check);
    bool IsConsistent() const;
    // The base name with the suffix "sel".
    Textura::StringT<char16_t> GetKeyRangeSetsFileName() const;
    void GetIndexFileNames(vosk::InserterT_<const Textura::StringT<char16_t>&> names) const;
    bool IndexSectionReversed(const Textura::StringT<char16_t>& sectionID) const;
    // Replaces the key-range sets; the "sel" file follows at the next commit.
    void SetKeyRangeSets(vosk::IteratorT_<Holdwell::AutoPtrC<KelmarDoc::KeyRangeSet>> sets);
    // Whether a set holds the key; false without sets.
    bool ContainsInKeyRangeSets(const KelmarDef::BlockKey& key) const;
    // The zero date-time when the document definition has no stamp.
    Chronel::DateTime GetTimeStamp(const Textura::StringT<char16_t>& documentDefID) const;
    void SetTimeStampsUpdateState(TimeStampsUpdateStateEnum state);

    // ---- lookups and removals (of an index made by Create) ----

    // The block's live record, past its deleted ones; true with it, or false with the
    // out pointer emptied (so the others).
    bool FindBlockInfo(const KelmarDef::DocKey& docKey, const KelmarDef::BlockKey& blockKey,
                       Holdwell::CoPtr<IBlockInfo>& blockInfo) const;
    // The document's first live record.
    bool FindDocInfoByDocKey(const KelmarDef::DocKey& docKey, Holdwell::CoPtr<IBlockInfo>& docInfo) const;
    bool FindZoneByTermPath(const Textura::StringT<char16_t>& termPath, Holdwell::CoPtr<IZone>& zone) const;
    std::int64_t GetDescriptorCount() const;
    std::int64_t GetDocPointerCount() const;
    // Marks the document's records deleted and has its doc pointers dropped at the
    // next flush, in a transaction of its own.
    void RemoveDocument(const KelmarDef::DocKey& docKey);
    // Takes the descriptor out (in the caller's transaction) and tells its section.
    void RemoveDecriptor(Holdwell::CoPtr<KelmarIdx::IDescriptor> descriptor);

    // The implementation behind an index made by Create; other indexes raise the
    // null-pointer error.
    IndexImpl& GetImpl() const;

    // ---- the indexing queue (of an index made by Create) ----

    // Made on the first call and kept until the index closes: every call until then
    // answers the same queue (KelmarIdxStream_IndexingQueue.h).
    Holdwell::CoPtr<IIndexingQueue> GetIndexingQueue() const;

protected:
    ~Index() = default;
    // Null for an index that Create did not make.
    virtual IndexImpl* GetImpl_() const { return nullptr; }

    // ---- fields in the index (of an index made by Create) ----
public:
    // Whether the index holds the field's current value at the field's block, zone
    // and term positions, in a section of one of its definition's index entries.
    bool ContainsField(const Holdwell::AutoPtrC<KelmarDoc::Field>& field) const;

    // ---- consistency check and diagnostic dumps (of an index made by Create) ----

    // The order of every element list but Sections and of every descriptor's doc
    // pointers by block info; raises at the first violation.
    void CheckInvariants() const;
    // One element's debug text per line, each ended by CR LF.
    Textura::StringT<char> dbg_DumpBlockInfos() const;
    Textura::StringT<char> dbg_DumpDocInfos() const;
    Textura::StringT<char> dbg_DumpDescriptors() const;
    Textura::StringT<char> dbg_DumpSections() const;
    // "" for an ID no descriptor has.
    Textura::StringT<char> dbg_DumpDocPointers(int descriptorID) const;
    Textura::StringT<char> dbg_DumpTermHits(int descriptorID) const;
};

using IndexPtr = Holdwell::CoPtr<Index>;
using IndexPtrC = Holdwell::CoPtrC<Index>;

// A write transaction over all lists of an index made by Create, begun when it is
// made. Transactions nest: only the outermost commit writes, and it writes every
// list and the header as one change (a crash leaves the files as before or as after
// it). Pulse writes what was done so far and stays open. Released without a commit,
// it rolls back and reads the header again. Commit, Pulse and Rollback on a
// transaction whose work is gone raise the null-data error; a second Commit or
// Rollback raises vosk's closed-transaction error.
class Transaction : public Holdwell::RefCounted
{
public:
    explicit Transaction(const IndexPtr& index);

    void Commit();
    void Pulse();
    void Rollback();

protected:
    ~Transaction() override;

private:
    struct Deleter
    {
        void operator()(const TransactionImpl* impl) const;
    };
    TransactionImpl& Impl() const;

    std::unique_ptr<TransactionImpl, Deleter> m_pImpl;
};

// The IndexID of an index file: its name without folder and extension, blanks made
// underscores, then KelmarIdx::g_strIndexIDDelimiter and the suffix.
Textura::StringT<char16_t> ComposeIndexID(const Textura::StringT<char16_t>& fileName,
                                          const Textura::StringT<char16_t>& suffix);

// Removes from `index` every descriptor that `checkupIndex` holds as well (with the
// only-reliable flag, only those whose counterpart is reliable). It opens no
// transaction: the removals reach the files through the caller's.
void FilterCandidateIndex(Holdwell::CoPtr<KelmarIdx::IIndex> index,
                          Holdwell::CoPtrC<KelmarIdx::IIndex> checkupIndex, bool onlyReliable);

// Pointers to indexes order by the addresses of their objects as unsigned numbers,
// so an empty pointer comes first: -1, 0 or 1.
inline int Compare(const IndexPtr& a, const IndexPtr& b)
{
    const auto x = reinterpret_cast<std::uintptr_t>(a.Get());
    const auto y = reinterpret_cast<std::uintptr_t>(b.Get());
    return (x > y) - (x < y);
}
inline bool operator<(const IndexPtr& a, const IndexPtr& b)
{
    return Compare(a, b) < 0;
}
// The hash of the object's address taken as an unsigned 32-bit number.
inline int HashValue(const IndexPtr& index)
{
    return vosk::HashTraits<unsigned int>::HashValue(
        static_cast<unsigned int>(reinterpret_cast<std::uintptr_t>(index.Get())));
}

} // namespace KelmarIdxStream

// The closing broadcast carries the index as a Holdwell::CoPtr<KelmarIdxStream::Index>.
ZEPT_DEFINE_TYPE_NAME(KelmarIdxStream::Index, "KelmarIdxStream::Index");
