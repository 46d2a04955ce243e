// The index object as its elements, cursors and sequences see it: the members they
// call on the index that owns them. The index core implements them; every member is
// virtual, so that a caller can be given any index that keeps these promises.
//
// The index closes by broadcasting MID_KELMARIDXSTREAM_INDEX_CLOSED to the receivers
// registered with RegisterReceiver_Changed; a cursor lets go of its index then.
//
// Index::Create makes the index of the engine itself, closed, which opens on a family
// of files (KelmarIdxStream_IndexFiles.h) or in memory. Every failure of its files
// reaches the caller as an index error (KelmarIdxStream_IndexErrors.h).
#pragma once

#include "KelmarIdxStream_Identities.h"

#include <KelmarIdx_Hits.h>
#include <KelmarIdx_IndexInterfaces.h>
#include <KelmarIdx_SectionSpec.h>
#include <kelmardoc_localindex.h>

#include <Holdwell_AutoPtr.h>
#include <Holdwell_CoPtr.h>
#include <Textura_String.h>
#include <ZEPT_TypeNames.h>
#include <vosk_HashTraits.h>

#include <cstdint>

namespace KelmarDoc {
class Block;
}

namespace KelmarDef {
struct IDefinitionSet;
}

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

// Broadcast by an index when it closes; made once when the library loads.
extern int MID_KELMARIDXSTREAM_INDEX_CLOSED;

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

    // The implementation behind an index made by Create; other indexes raise the
    // null-pointer error.
    IndexImpl& GetImpl() const;

protected:
    ~Index() = default;
    // Null for an index that Create did not make.
    virtual IndexImpl* GetImpl_() const { return nullptr; }
};

using IndexPtr = Holdwell::CoPtr<Index>;
using IndexPtrC = Holdwell::CoPtrC<Index>;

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
