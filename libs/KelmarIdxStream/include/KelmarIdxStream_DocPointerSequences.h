// Doc-pointer sequences: the element streams of doc-pointer objects that the query
// language evaluates on and that the sorted-sequence operations merge, filter and make
// unique.
//
//   DocPointerSequence          one descriptor's doc pointers through its cursor,
//                               walked backward: the last stored comes first
//   ArrayDocPointerSequence     an array of doc pointers, from its last element down
//   AdjacentDocPointerSequence  the phrase filter: the occurrences of a phrase's first
//                               word that the phrase's other words follow, word after
//                               word at the next adjacency of the same block and zone
//
// A sequence belongs to the query that made it and is used by one thread at a time;
// its terminate status may be set from another thread and is only polled here. Once
// the status answers IsTerminated, GetNext and Peek answer false and leave the element
// as it was. Swap takes a sequence of the same class only; another raises the counting
// pointer's cast error.
#pragma once

#include "KelmarIdxStream_DocPointerCursors.h"
#include "KelmarIdxStream_DocPointers.h"
#include "KelmarIdxStream_Index.h"

#include <KelmarIdx_Enums.h>
#include <KelmarIdx_IndexInterfaces.h>
#include <KelmarIdx_TermUnit.h>

#include <Holdwell_AutoPtr.h>
#include <Holdwell_CoPtr.h>
#include <Holdwell_ComObj.h>
#include <Holdwell_RefDataPtr.h>
#include <Streams_TextDebug.h>
#include <vosk_Arrays.h>
#include <vosk_Compare.h>
#include <vosk_QueryTerminateStatus.h>
#include <vosk_Sequence.h>

#include <compare>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace KelmarIdxStream {

// A doc-pointer sequence that also hands out its records in blocks, without an object
// for each. Records and objects come from one stream: a block takes what GetNext would
// have given one by one.
struct IDocPointerRecords : public IUnknown
{
    // Up to `capacity` of the next records into the buffer, in the order of GetNext,
    // and the index their objects are bound to; fewer only at the end or once the
    // terminate status (polled once per block) asks to stop.
    virtual int GetNextRecords(DocPointer* buffer, int capacity, Index*& index) = 0;

protected:
    ~IDocPointerRecords() = default;
};

// What the three share: one IUnknown for both interfaces, and the terminate status.
// Every doc-pointer sequence hands out its records as well as their objects.
class DocPointerSequenceBase : public Holdwell::UnknownImplBase,
                               public vosk::ISequence,
                               public IDocPointerRecords,
                               public Streams::ITextDebugStreamable
{
public:
    // The one IUnknown of the sequence and its records.
    HRESULT QueryInterface(REFIID iid, void** object) override
    {
        return Holdwell::UnknownImplBase::QueryInterface(iid, object);
    }
    std::uint32_t AddRef() override { return Holdwell::UnknownImplBase::AddRef(); }
    std::uint32_t Release() override { return Holdwell::UnknownImplBase::Release(); }

    void SetTerminateStatus(Holdwell::CoPtr<vosk::IQueryTerminateStatus> status) override
    {
        m_pTerminateStatus = std::move(status);
    }

protected:
    explicit DocPointerSequenceBase(Holdwell::CoPtr<vosk::IQueryTerminateStatus> status = {})
        : m_pTerminateStatus(std::move(status))
    {}
    bool IsTerminated() const { return !m_pTerminateStatus.IsNull() && m_pTerminateStatus->IsTerminated(); }
    // The sequence, records and debug interfaces, and the class's own id with the object.
    HRESULT AnswerInterfaces(REFIID iid, REFIID classID, void** object);

    Holdwell::CoPtr<vosk::IQueryTerminateStatus> m_pTerminateStatus;
};

class DocPointerSequence : public DocPointerSequenceBase
{
public:
    // From the cursor's position back to the first record.
    static Holdwell::CoPtr<vosk::ISequence> Create(const DocPointerCursorPtr& cursor);

    // No valid record at or before the cursor.
    bool AtEnd() const override { return m_pCursor->AtStart(); }
    // Over a clone of the cursor, sharing the terminate status.
    Holdwell::CoPtr<vosk::ISequence> Clone() const override;
    // A new doc-pointer object of the record at or before the cursor, which then
    // stands before it; at the end the element is emptied.
    bool GetNext(Holdwell::CoPtr<IUnknown>& element) override;
    bool Peek(Holdwell::CoPtr<IUnknown>& element) const override;
    // Exchanges cursors and terminate statuses.
    void Swap(const Holdwell::CoPtr<vosk::ISequence>& other) override;
    int GetNextRecords(DocPointer* buffer, int capacity, Index*& index) override;
    // "DocPointerSequence{}".
    void dbg_WriteTo(Streams::ITextWriteStreamAPtr stream) const override;

protected:
    DocPointerSequence(DocPointerCursorPtr cursor, Holdwell::CoPtr<vosk::IQueryTerminateStatus> status)
        : DocPointerSequenceBase(std::move(status)), m_pCursor(std::move(cursor))
    {}
    HRESULT QueryInterface_(REFIID iid, void** object) override;

private:
    DocPointerCursorPtr m_pCursor;
    // The cursor's index, found at the first block of records; it goes with the cursor.
    Index* m_pIndex = nullptr;
};

// The records an array sequence walks, shared by its clones.
using DocPointerArrayPtr = Holdwell::RefDataPtr<DocPointerArray>;

class ArrayDocPointerSequence : public DocPointerSequenceBase
{
public:
    // From the array's last element down to its first; an empty or missing array is
    // at its end at once. The doc-pointer objects are bound to the index.
    static Holdwell::CoPtr<vosk::ISequence> Create(Index* index, const DocPointerArrayPtr& records);

    bool AtEnd() const override { return m_nCurrent == -1; }
    // At the same element over the same array, with the same terminate status.
    Holdwell::CoPtr<vosk::ISequence> Clone() const override;
    // A new doc-pointer object of the current element; at the end the element is
    // emptied.
    bool GetNext(Holdwell::CoPtr<IUnknown>& element) override;
    bool Peek(Holdwell::CoPtr<IUnknown>& element) const override;
    // Exchanges index, array, current element and terminate status.
    void Swap(const Holdwell::CoPtr<vosk::ISequence>& other) override;
    int GetNextRecords(DocPointer* buffer, int capacity, Index*& index) override;
    // "ArrayDocPointerSequence{}".
    void dbg_WriteTo(Streams::ITextWriteStreamAPtr stream) const override;

protected:
    ArrayDocPointerSequence(Index* index, DocPointerArrayPtr records, int current,
                            Holdwell::CoPtr<vosk::IQueryTerminateStatus> status)
        : DocPointerSequenceBase(std::move(status)), m_pIndex(index), m_pRecords(std::move(records)),
          m_nCurrent(current)
    {}
    HRESULT QueryInterface_(REFIID iid, void** object) override;

private:
    Index* m_pIndex;
    DocPointerArrayPtr m_pRecords;
    int m_nCurrent; // -1 when nothing is left
};

// The words of a phrase, the first included.
using PhraseWords = vosk::ArrayT<Holdwell::AutoPtrC<KelmarIdx::TermUnit>>;

class AdjacentDocPointerSequence : public DocPointerSequenceBase
{
public:
    // Over the occurrences of the phrase's first word (the input's elements must be
    // doc-pointer objects; another element raises the cast error when it is tested).
    // Asserts "!m_pSection.IsEmpty()" without a section and
    // "!m_pCachedDescriptorCursor.IsEmpty()" when it has no descriptor cursor.
    static Holdwell::CoPtr<vosk::ISequence> Create(const Holdwell::CoPtrC<KelmarIdx::ISection>& section,
                                                   const Holdwell::CoPtr<vosk::ISequence>& input,
                                                   const PhraseWords& words,
                                                   KelmarIdx::ComparisonCaseEnum comparisonCase);

    // No input, or the input is at its end.
    bool AtEnd() const override;
    // Clones of the descriptor cursor and of the input, the same words, section, case
    // and terminate status.
    Holdwell::CoPtr<vosk::ISequence> Clone() const override;
    // The next input element whose phrase follows it. Every element tested is taken
    // from the input, whether it passes or not.
    bool GetNext(Holdwell::CoPtr<IUnknown>& element) override;
    // What GetNext would give, from a clone.
    bool Peek(Holdwell::CoPtr<IUnknown>& element) const override;
    void Swap(const Holdwell::CoPtr<vosk::ISequence>& other) override;
    // Kept, and handed on to the input.
    void SetTerminateStatus(Holdwell::CoPtr<vosk::IQueryTerminateStatus> status) override;
    // The records of the elements GetNext would give, the input's records read in
    // blocks no larger than the room left (its objects one at a time when it gives no
    // records).
    int GetNextRecords(DocPointer* buffer, int capacity, Index*& index) override;
    // "AdjacentDocPointerSequence{", the input's own text one level further in on a
    // line of its own, then "}" on the next.
    void dbg_WriteTo(Streams::ITextWriteStreamAPtr stream) const override;

protected:
    // Where a word stands: block info, zone and adjacency.
    struct Place
    {
        std::int32_t blockInfoID, zoneID, termAdjacency;
        auto operator<=>(const Place&) const = default;
    };
    // Per word of the phrase (the first unused), the sorted places of the stored doc
    // pointers of every descriptor that equals it, read at the word's first test and
    // shared with the clones.
    using WordPlaces = std::vector<std::optional<std::vector<Place>>>;

    AdjacentDocPointerSequence(Holdwell::CoPtr<KelmarIdx::IDescriptorCursor> cursor,
                               Holdwell::CoPtr<vosk::ISequence> input,
                               KelmarIdx::ComparisonCaseEnum comparisonCase, const PhraseWords& words,
                               Holdwell::CoPtrC<KelmarIdx::ISection> section,
                               Holdwell::CoPtr<vosk::IQueryTerminateStatus> status,
                               std::shared_ptr<WordPlaces> places);
    HRESULT QueryInterface_(REFIID iid, void** object) override;

private:
    enum class Outcome
    {
        Passed,
        Failed,
        Stopped // terminated, or the input gave nothing
    };
    // Takes the next input element and tests whether the phrase follows it.
    Outcome TestNext(Holdwell::CoPtr<IUnknown>& candidate);
    // Whether the other words follow the occurrence; Stopped when terminated.
    Outcome TestPlace(const DocPointer& occurrence) const;
    // Whether a descriptor that equals the word holds an occurrence at that place.
    bool WordStandsAt(int word, const Place& place) const;

    Holdwell::CoPtr<KelmarIdx::IDescriptorCursor> m_pCachedDescriptorCursor;
    Holdwell::CoPtr<vosk::ISequence> m_pInput;
    KelmarIdx::ComparisonCaseEnum m_Case;
    PhraseWords m_Words;
    Holdwell::CoPtrC<KelmarIdx::ISection> m_pSection;
    std::shared_ptr<WordPlaces> m_pPlaces;
    // Per word, where its last place was searched: the next search starts there (a
    // test of a const sequence moves it; any value finds the same).
    mutable std::vector<std::size_t> m_Near;
};

// A sequence that makes its records itself and its objects from them: GetNext, Peek
// and AtEnd over one record read ahead, bound to the index it came with.
class DocPointerRecordStream : public DocPointerSequenceBase
{
public:
    bool AtEnd() const override;
    bool GetNext(Holdwell::CoPtr<IUnknown>& element) override;
    bool Peek(Holdwell::CoPtr<IUnknown>& element) const override;
    int GetNextRecords(DocPointer* buffer, int capacity, Index*& index) override;

protected:
    // The next records after the one read ahead; fewer than asked only at the end.
    virtual int ReadRecords_(DocPointer* buffer, int capacity, Index*& index) = 0;
    // For Clone and Swap: the record read ahead and the terminate status.
    void CopyStreamState(const DocPointerRecordStream& other);
    void SwapStreamState(DocPointerRecordStream& other);

private:
    bool m_bAhead = false;
    DocPointer m_Ahead;
    Index* m_pAheadIndex = nullptr;
};

// The records of an input that offers them (IDocPointerRecords), thinned record by
// record: the sorted-sequence filters for the plain test of a document's ID, read in
// blocks. KeepRecords decides each record of a block in order and may remember what
// it saw.
class DocPointerRecordFilter : public DocPointerRecordStream
{
public:
    // Kept, and handed on to the input.
    void SetTerminateStatus(Holdwell::CoPtr<vosk::IQueryTerminateStatus> status) override;

protected:
    // The input must offer IDocPointerRecords (else the cast error).
    explicit DocPointerRecordFilter(const Holdwell::CoPtr<vosk::ISequence>& input);
    // Moves the records of the block that are kept to its front, in order; how many.
    virtual int KeepRecords(DocPointer* records, int count) = 0;
    // Only as many as are still wanted are read: the input is not read ahead.
    int ReadRecords_(DocPointer* buffer, int capacity, Index*& index) override;
    void SwapFilterState(DocPointerRecordFilter& other);

    Holdwell::CoPtr<vosk::ISequence> m_pInput;

private:
    Holdwell::CoPtr<IDocPointerRecords> m_pRecords;
};

// The records of an input that offers them, read from it in blocks and handed on one
// at a time or in runs: a merge reading its inputs record by record costs a call per
// block instead of per record. The records read ahead travel with the reader.
class BlockRecordReader
{
public:
    BlockRecordReader() = default;
    // The input must offer IDocPointerRecords (else the cast error).
    explicit BlockRecordReader(const Holdwell::CoPtr<vosk::ISequence>& input);

    // The next record and the index it is bound to; false at the input's end.
    bool Next(DocPointer& record, Index*& index)
    {
        if (m_nAt == m_nCount && !Fill())
            return false;
        record = m_Block[static_cast<std::size_t>(m_nAt++)];
        index = m_pIndex;
        return true;
    }
    // The records read ahead (a block read first where none are): `count` of them at
    // `records`, valid until Pass or the next read; false at the input's end. Pass
    // takes the first `count` of them as read; GetIndex is the index they are bound to.
    bool Ahead(const DocPointer*& records, int& count)
    {
        if (m_nAt == m_nCount && !Fill())
            return false;
        records = m_Block.data() + m_nAt;
        count = m_nCount - m_nAt;
        return true;
    }
    void Pass(int count) { m_nAt += count; }
    Index* GetIndex() const { return m_pIndex; }
    // Up to `capacity` of the next records, those read ahead first, and the index of
    // the last; fewer only at the input's end.
    int Take(DocPointer* buffer, int capacity, Index*& index);
    // Over a clone of the input, with the same records read ahead.
    BlockRecordReader Clone() const;
    const Holdwell::CoPtr<vosk::ISequence>& GetInput() const { return m_pInput; }

private:
    // Reads the next block; false when the input gave none.
    bool Fill();

    Holdwell::CoPtr<vosk::ISequence> m_pInput;
    Holdwell::CoPtr<IDocPointerRecords> m_pRecords;
    std::vector<DocPointer> m_Block;
    int m_nAt = 0;
    int m_nCount = 0;
    Index* m_pIndex = nullptr;
};

// The comparers whose rule the record sequences apply to records themselves.
enum class RecordGranularity
{
    Document,
    Data,
    Block,
    Field
};
// Which of them the comparer is; false for another.
bool GranularityOf(const Holdwell::CoPtrC<vosk::ICompare>& comparer, RecordGranularity& granularity);
// The comparer's rule on two records, as the comparer answers on their objects.
inline int CompareRecords(RecordGranularity granularity, const DocPointer& a, const DocPointer& b)
{
    // The records are packed: their fields are read by value.
    const auto sign = [](std::int32_t x, std::int32_t y) { return (x > y) - (x < y); };
    switch (granularity) {
    case RecordGranularity::Document:
        return sign(a.DocInfoID, b.DocInfoID);
    case RecordGranularity::Block:
        return sign(a.BlockInfoID, b.BlockInfoID);
    case RecordGranularity::Field:
        return sign(a.ZoneID, b.ZoneID);
    default:
        return ComparePlaces(a, b);
    }
}

// CompareRecords for a granularity known where it is compiled.
template <RecordGranularity granularity>
inline int CompareRecordsAs(const DocPointer& a, const DocPointer& b)
{
    const auto sign = [](std::int32_t x, std::int32_t y) { return (x > y) - (x < y); };
    if constexpr (granularity == RecordGranularity::Document)
        return sign(a.DocInfoID, b.DocInfoID);
    else if constexpr (granularity == RecordGranularity::Block)
        return sign(a.BlockInfoID, b.BlockInfoID);
    else if constexpr (granularity == RecordGranularity::Field)
        return sign(a.ZoneID, b.ZoneID);
    else
        return ComparePlaces(a, b);
}

// The elements of a that have an equal element in b, of two inputs that offer records:
// vosk's Create_MergeAnd2Sequence element for element, each input read in blocks.
class MergeAndRecordsSequence : public DocPointerRecordStream
{
public:
    // Both inputs must offer records (else the cast error).
    static Holdwell::CoPtr<vosk::ISequence> Create(RecordGranularity granularity,
                                                   const Holdwell::CoPtr<vosk::ISequence>& a,
                                                   const Holdwell::CoPtr<vosk::ISequence>& b);

    Holdwell::CoPtr<vosk::ISequence> Clone() const override;
    void Swap(const Holdwell::CoPtr<vosk::ISequence>& other) override;
    // Kept, and handed on to both inputs.
    void SetTerminateStatus(Holdwell::CoPtr<vosk::IQueryTerminateStatus> status) override;
    // "MergeAndRecordsSequence{}".
    void dbg_WriteTo(Streams::ITextWriteStreamAPtr stream) const override;

protected:
    MergeAndRecordsSequence(RecordGranularity granularity, BlockRecordReader a, BlockRecordReader b)
        : m_Granularity(granularity), m_A(std::move(a)), m_B(std::move(b))
    {}
    int ReadRecords_(DocPointer* buffer, int capacity, Index*& index) override;
    HRESULT QueryInterface_(REFIID iid, void** object) override;

private:
    // ReadRecords_ under the granularity's rule, over the records of a read ahead.
    template <RecordGranularity granularity>
    int ReadIn(DocPointer* buffer, int capacity, Index*& index);

    RecordGranularity m_Granularity;
    BlockRecordReader m_A, m_B;
    bool m_bHaveB = false;
    DocPointer m_HeadB;
};

// The union of inputs that offer records, under the comparer of documents, of data,
// of blocks or of fields: vosk's union (Create_MergeOrSequence, the inputs added in
// order, then sorted), element for element, equal ones of different inputs included,
// and in the same order among them.
class MergeOrRecordsSequence : public DocPointerRecordStream
{
public:
    // Empty when the comparer is another or an input gives no records; null inputs
    // are passed over.
    static Holdwell::CoPtr<vosk::ISequence>
    TryCreate(const Holdwell::CoPtrC<vosk::ICompare>& comparer,
              const std::vector<Holdwell::CoPtr<vosk::ISequence>>& inputs);

    Holdwell::CoPtr<vosk::ISequence> Clone() const override;
    void Swap(const Holdwell::CoPtr<vosk::ISequence>& other) override;
    // Kept, and handed on to the inputs.
    void SetTerminateStatus(Holdwell::CoPtr<vosk::IQueryTerminateStatus> status) override;
    // "MergeOrRecordsSequence{}".
    void dbg_WriteTo(Streams::ITextWriteStreamAPtr stream) const override;

protected:
    explicit MergeOrRecordsSequence(RecordGranularity granularity) : m_Granularity(granularity) {}
    int ReadRecords_(DocPointer* buffer, int capacity, Index*& index) override;
    HRESULT QueryInterface_(REFIID iid, void** object) override;

private:
    struct Input
    {
        BlockRecordReader reader;
        DocPointer head;
        Index* index;
    };
    // Reads the input's next record as its head; false at its end.
    static bool Advance(Input& input);
    // The heap holds places in m_Inputs.
    bool Below(std::size_t a, std::size_t b) const
    {
        return CompareRecords(m_Granularity, m_Inputs[a].head, m_Inputs[b].head) < 0;
    }

    RecordGranularity m_Granularity;
    std::vector<Input> m_Inputs;
    std::vector<std::size_t> m_Heap;
};

// The first doc pointer of every run of equal ones: Make_UniqueSequence under the
// comparer of the granularity (documents unless told), over an input of records.
class UniqueRecordsSequence : public DocPointerRecordFilter
{
public:
    static Holdwell::CoPtr<vosk::ISequence>
    Create(const Holdwell::CoPtr<vosk::ISequence>& input,
           RecordGranularity granularity = RecordGranularity::Document);

    Holdwell::CoPtr<vosk::ISequence> Clone() const override;
    void Swap(const Holdwell::CoPtr<vosk::ISequence>& other) override;
    // "UniqueRecordsSequence{}".
    void dbg_WriteTo(Streams::ITextWriteStreamAPtr stream) const override;

protected:
    UniqueRecordsSequence(const Holdwell::CoPtr<vosk::ISequence>& input, RecordGranularity granularity)
        : DocPointerRecordFilter(input), m_Granularity(granularity)
    {}
    int KeepRecords(DocPointer* records, int count) override;
    HRESULT QueryInterface_(REFIID iid, void** object) override;

private:
    template <RecordGranularity granularity>
    int KeepIn(DocPointer* records, int count);

    RecordGranularity m_Granularity;
    bool m_bHaveLast = false;
    DocPointer m_Last;
};

// The doc pointers whose document is none of the given ones (a sorted array of
// DocInfoIDs, shared by the clones), in order.
class OutsideDocumentsSequence : public DocPointerRecordFilter
{
public:
    using DocumentIDs = std::shared_ptr<const std::vector<std::int32_t>>;

    static Holdwell::CoPtr<vosk::ISequence> Create(const Holdwell::CoPtr<vosk::ISequence>& input,
                                                   DocumentIDs excluded);

    Holdwell::CoPtr<vosk::ISequence> Clone() const override;
    void Swap(const Holdwell::CoPtr<vosk::ISequence>& other) override;
    // "OutsideDocumentsSequence{}".
    void dbg_WriteTo(Streams::ITextWriteStreamAPtr stream) const override;

protected:
    // The IDs as one bit each from the lowest on, made when they lie close enough
    // together (the bits take at most a few times the IDs' own room): a record's test
    // is then a look at its bit. Shared by the clones.
    struct Bits
    {
        std::int64_t lowest = 0;
        std::uint64_t range = 0; // highest - lowest + 1
        std::vector<std::uint64_t> words;
    };
    using BitsPtr = std::shared_ptr<const Bits>;

    OutsideDocumentsSequence(const Holdwell::CoPtr<vosk::ISequence>& input, DocumentIDs excluded,
                             BitsPtr bits)
        : DocPointerRecordFilter(input), m_pExcluded(std::move(excluded)), m_pBits(std::move(bits))
    {}
    int KeepRecords(DocPointer* records, int count) override;
    HRESULT QueryInterface_(REFIID iid, void** object) override;

private:
    bool Keep(const DocPointer& record);

    DocumentIDs m_pExcluded;
    BitsPtr m_pBits; // null: the IDs are searched
    // Where the last record's document was found among them: the search starts there.
    std::size_t m_nNear = 0;
};

// Every valid record the cursor reaches from its position on, appended in order.
void AppendDocPointerRecords(const DocPointerCursorPtr& cursor, std::vector<DocPointer>& records);
// The first record of each document among the records (in their order), ascending by
// DocInfoID: what a set by document that they were added to holds, sorted.
DocPointerArrayPtr FirstOfEachDocument(std::vector<DocPointer>& records);

// Whether the sequence hands out records (IDocPointerRecords).
bool OffersDocPointerRecords(const Holdwell::CoPtr<vosk::ISequence>& sequence);

// Inserts into the set, for every document the cursor reaches from its position on,
// the first valid doc pointer met, unless the set holds one of that document already;
// the cursor is released at its end.
void AddDocPointersByDocument(DocPointerCursorPtr cursor, HashTable_DocPointers_ByDocInfoID& set);

} // namespace KelmarIdxStream

// clang-format off
PLATFORM_DEFINE_UUID(KelmarIdxStream::DocPointerSequence, 0x8E41C2D7, 0x3B95, 0x4A06, 0x9F, 0x1C, 0x62, 0xD0, 0x7A, 0xB3, 0x45, 0xE9);
PLATFORM_DEFINE_UUID(KelmarIdxStream::ArrayDocPointerSequence, 0x27F6A0B8, 0xC4D3, 0x4E71, 0xA5, 0x98, 0x0D, 0x3B, 0xE6, 0x12, 0x7C, 0x4F);
PLATFORM_DEFINE_UUID(KelmarIdxStream::IDocPointerRecords, 0x3C9B5E07, 0x61A2, 0x4F3D, 0xB8, 0x4E, 0x92, 0x0F, 0x7D, 0xC1, 0x56, 0xA3);
PLATFORM_DEFINE_UUID(KelmarIdxStream::UniqueRecordsSequence, 0x9F2D41C6, 0x0B7E, 0x4A58, 0x93, 0x6C, 0x1E, 0xA4, 0x58, 0x3B, 0xD7, 0x02);
PLATFORM_DEFINE_UUID(KelmarIdxStream::MergeOrRecordsSequence, 0xB17C3E95, 0x4D0A, 0x4E26, 0x9A, 0x83, 0x5C, 0x21, 0xF6, 0x08, 0x4B, 0xE7);
PLATFORM_DEFINE_UUID(KelmarIdxStream::MergeAndRecordsSequence, 0x2E6B90D4, 0xA713, 0x4C85, 0xB2, 0x5F, 0x08, 0xC3, 0x9E, 0x61, 0x7A, 0x14);
PLATFORM_DEFINE_UUID(KelmarIdxStream::OutsideDocumentsSequence, 0x46E8A1F3, 0xD25C, 0x4B97, 0x8A, 0x31, 0x6F, 0x0D, 0xC9, 0x74, 0xE2, 0x5B);
PLATFORM_DEFINE_UUID(KelmarIdxStream::AdjacentDocPointerSequence, 0x5A0D93E2, 0x7F18, 0x4C6B, 0x84, 0x2E, 0xB9, 0x57, 0x1F, 0xC6, 0x30, 0xDA);
// clang-format on
