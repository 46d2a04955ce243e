// Doc pointers as counted objects bound to their index, the form in which cursors,
// sequences and comparers hand occurrences around; and the adapter that shows a
// record to a matcher of reliable items.
//
// An object copies its record and keeps a plain pointer to its index: it must not
// outlive the index. Look-ups that find nothing give empty pointers.
#pragma once

#include "KelmarIdxStream_BlockInfos.h"
#include "KelmarIdxStream_DocPointers.h"
#include "KelmarIdxStream_Index.h"
#include "KelmarIdxStream_Zones.h"

#include <KelmarIdx_Hits.h>

#include <Holdwell_CoPtr.h>
#include <Holdwell_ComObj.h>
#include <Streams_TextDebug.h>

namespace KelmarIdxStream {

struct IDocPointer : public IUnknown
{
    // The first non-zero of the block-info, zone and adjacency differences (their
    // signs), then 1 when the removed or the reliable bytes differ, else 0: the
    // documents and descriptors take no part.
    virtual int Compare(const Holdwell::CoPtrC<IDocPointer>& other) const = 0;
    // With the keys, type and label of the doc info and the term path of the zone;
    // empty texts where the index no longer has them.
    virtual Holdwell::CoPtr<KelmarIdx::IDocumentHit> CreateDocumentHit() const = 0;
    virtual Holdwell::CoPtr<KelmarIdx::ITermHit> CreateTermHit() const = 0;
    virtual Holdwell::CoPtr<IBlockInfo> GetBlockInfo() const = 0;
    virtual int GetBlockInfoID() const = 0;
    virtual int GetDescriptorID() const = 0;
    virtual Holdwell::CoPtr<IBlockInfo> GetDocInfo() const = 0;
    virtual int GetDocInfoID() const = 0;
    virtual int GetTermAdjacency() const = 0;
    virtual Holdwell::CoPtr<IZone> GetZone() const = 0;
    virtual int GetZoneID() const = 0;

protected:
    ~IDocPointer() = default;
};

using DocPointerObjectPtr = Holdwell::CoPtr<IDocPointer>;
using DocPointerObjectPtrC = Holdwell::CoPtrC<IDocPointer>;

class CoDocPointer : public Holdwell::UnknownImplBase,
                     public IDocPointer,
                     public Streams::ITextDebugStreamable
{
public:
    // A new object with a copy of the record.
    static Holdwell::CoPtr<CoDocPointer> Create(Index* index, const DocPointer& record);

    // The one IUnknown of all the interface bases.
    HRESULT QueryInterface(REFIID iid, void** object) override
    {
        return Holdwell::UnknownImplBase::QueryInterface(iid, object);
    }
    std::uint32_t AddRef() override { return Holdwell::UnknownImplBase::AddRef(); }
    std::uint32_t Release() override { return Holdwell::UnknownImplBase::Release(); }

    int Compare(const Holdwell::CoPtrC<IDocPointer>& other) const override;
    Holdwell::CoPtr<KelmarIdx::IDocumentHit> CreateDocumentHit() const override;
    Holdwell::CoPtr<KelmarIdx::ITermHit> CreateTermHit() const override;
    // The hit CreateDocumentHit makes, read from the index only when first asked
    // (CreateLazyDocumentHit).
    Holdwell::CoPtr<KelmarIdx::IDocumentHit> CreateLazyDocumentHit() const;
    Holdwell::CoPtr<IBlockInfo> GetBlockInfo() const override;
    int GetBlockInfoID() const override { return m_Record.BlockInfoID; }
    int GetDescriptorID() const override { return m_Record.DescriptorID; }
    Holdwell::CoPtr<IBlockInfo> GetDocInfo() const override;
    int GetDocInfoID() const override { return m_Record.DocInfoID; }
    int GetTermAdjacency() const override { return m_Record.TermAdjacency; }
    Holdwell::CoPtr<IZone> GetZone() const override;
    int GetZoneID() const override { return m_Record.ZoneID; }
    // The record's text form.
    void dbg_WriteTo(Streams::ITextWriteStreamAPtr stream) const override;

    const DocPointer& GetRecord() const { return m_Record; }
    // Raises the null-data error without an index.
    Holdwell::CoPtr<Index> GetIndex() const;

protected:
    CoDocPointer(Index* index, const DocPointer& record) : m_pIndex(index), m_Record(record) {}
    HRESULT QueryInterface_(REFIID iid, void** object) override;

private:
    Index& CheckedIndex() const;

    Index* m_pIndex;
    DocPointer m_Record;
};

// IDocPointer::Compare on two records.
int ComparePlaces(const DocPointer& a, const DocPointer& b);

// The document hit of a record as CoDocPointer::CreateDocumentHit makes it, read from
// the index at once.
Holdwell::CoPtr<KelmarIdx::IDocumentHit> ReadDocumentHit(Index& index, const DocPointer& record);
// The hits of `count` records, each as ReadDocumentHit reads it, their doc infos looked
// up together (Index::FindManyDocumentHitTexts) and the hits made together
// (KelmarIdx::CreateDocumentHits).
void ReadDocumentHits(Index& index, const DocPointer* records, int count,
                      Holdwell::CoPtr<KelmarIdx::IDocumentHit>* hits);
// The same hit read from the index only when it is first asked for more than its
// document's ID (a setter asks too); the hit keeps the index alive until then and
// after. A null index raises the null-data error.
Holdwell::CoPtr<KelmarIdx::IDocumentHit> CreateLazyDocumentHit(Index* index, const DocPointer& record);
// Hands the inserter the hit of each of count records, each as CreateLazyDocumentHit
// makes it; the hits of one call share one allocation and one reference to the index,
// which live while any of the hits lives. Nothing for count <= 0; else a null index
// raises the null-data error.
void AddLazyDocumentHits(Index* index, const DocPointer* records, int count,
                         KelmarIdx::DocumentHitInserter& inserter);

// A record shown to a matcher: reliable when its byte is not 0. It points at the
// record, which must outlive it.
class ReliableIndexItemAdapter : public Holdwell::UnknownImplBase, public KelmarIdx::IReliableIndexItem
{
public:
    static Holdwell::CoPtr<KelmarIdx::IReliableIndexItem> Create(const DocPointer* record);
    bool IsReliable() const override { return m_pRecord->IsReliable != 0; }

protected:
    explicit ReliableIndexItemAdapter(const DocPointer* record) : m_pRecord(record) {}
    HRESULT QueryInterface_(REFIID iid, void** object) override;

private:
    const DocPointer* m_pRecord;
};

} // namespace KelmarIdxStream

// clang-format off
PLATFORM_DEFINE_UUID(KelmarIdxStream::IDocPointer, 0x1D7E42A9, 0x93C5, 0x4B60, 0x8E, 0x2A, 0x5F, 0x17, 0xB4, 0x0C, 0x63, 0xD8);
PLATFORM_DEFINE_UUID(KelmarIdxStream::CoDocPointer, 0xC2580B3E, 0x4F1A, 0x47D9, 0x9B, 0x64, 0x0A, 0x3E, 0x81, 0xF5, 0x2C, 0x97);
// clang-format on
