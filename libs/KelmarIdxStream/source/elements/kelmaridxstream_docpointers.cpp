// Doc pointers: their text form, the traits of the DocPointers file, and doc
// pointers as objects bound to their index.
#include <KelmarIdxStream_DocPointerObjects.h>
#include <KelmarIdxStream_DocPointers.h>

#include <KelmarDef_Keys.h>

#include <Faulter_Errors.h>
#include <Streams_TextDebug.h>

#include <atomic>
#include <cstddef>
#include <memory>
#include <mutex>
#include <new>
#include <utility>
#include <vector>

namespace KelmarIdxStream {
namespace {

using StringA = Textura::StringT<char>;

constexpr const char kSourceFile[] = "source\\kelmaridxstream_docpointers";

StringA Decimal(std::int32_t value)
{
    StringA text;
    text.FromInt(value);
    return text;
}

} // namespace

const Textura::StringT<char> g_strDocPointerStorageSignature("DocPointerStorage");

void dbg_WriteTo(Streams::ITextWriteStreamAPtr stream, const DocPointer& d)
{
    stream->WriteString(StringA("DocPointer(DescriptorID=") + Decimal(d.DescriptorID) +
                        ", DocInfoID=" + Decimal(d.DocInfoID) + ", BlockInfoID=" + Decimal(d.BlockInfoID) +
                        ", TermAdjacency=" + Decimal(d.TermAdjacency) + ", ZoneID=" + Decimal(d.ZoneID) +
                        ", IsReliable=" + (d.IsReliable ? "true" : "false") + ")");
}

std::string DebugText(const DocPointer& docPointer)
{
    const auto stream = Streams::DynamicMemTextWriteStreamT<char>::Create();
    dbg_WriteTo(Streams::ITextWriteStreamAPtr(stream), docPointer);
    const StringA text = stream->GetString();
    return std::string(text.c_str(), static_cast<std::size_t>(text.Length()));
}

DocPointerStreamListTraits::DocPointerStreamListTraits(Index* pIndex)
    : m_pIndex(pIndex), m_Mutex(pIndex ? pIndex->IsThreadSafe() : true)
{
    if (!pIndex)
        Faulter::ThrowAssertException("pIndex != NULL", kSourceFile, __LINE__);
}

Holdwell::CoPtr<Index> DocPointerStreamListTraits::GetIndex() const
{
    return Holdwell::CoPtr<Index>(m_pIndex, true);
}

void DocPointerStreamListTraits::ReadServiceData(Holdwell::CoPtr<Streams::IBinaryReadStream> stream)
{
    const Loomtrace::DbgThreadMutexLock lock(&m_Mutex, kSourceFile, __LINE__);
    // A short file is not a read error here: it is a wrong signature.
    char bytes[32];
    const int read = stream->SoftRead(bytes, g_strDocPointerStorageSignature.Length());
    if (!(StringA(bytes, read < 0 ? 0 : read) == g_strDocPointerStorageSignature))
        Faulter::ThrowException("DocPointer Storage File has invalid signature");
}

void DocPointerStreamListTraits::WriteServiceData(Holdwell::CoPtr<Streams::IBinaryWriteStream> stream)
{
    const Loomtrace::DbgThreadMutexLock lock(&m_Mutex, kSourceFile, __LINE__);
    stream->Write(g_strDocPointerStorageSignature.c_str(), g_strDocPointerStorageSignature.Length());
}

// ---- CoDocPointer ----

Holdwell::CoPtr<CoDocPointer> CoDocPointer::Create(Index* index, const DocPointer& record)
{
    return Holdwell::CoPtr<CoDocPointer>(new Holdwell::UnknownImplT<CoDocPointer>(index, record));
}

Index& CoDocPointer::CheckedIndex() const
{
    if (!m_pIndex)
        Holdwell::Private::NullData<Index*>("source\\kelmaridxstream_docpointers", __LINE__);
    return *m_pIndex;
}

Holdwell::CoPtr<Index> CoDocPointer::GetIndex() const
{
    return Holdwell::CoPtr<Index>(&CheckedIndex(), true);
}

int CoDocPointer::Compare(const Holdwell::CoPtrC<IDocPointer>& other) const
{
    const Holdwell::CoPtrC<CoDocPointer> that(other);
    return ComparePlaces(m_Record, that->m_Record);
}

int ComparePlaces(const DocPointer& a, const DocPointer& b)
{
    // The records are packed: their fields are read by value. Signs only: identifiers
    // from a damaged file may be any values.
    const std::int32_t x[] = {a.BlockInfoID, a.ZoneID, a.TermAdjacency};
    const std::int32_t y[] = {b.BlockInfoID, b.ZoneID, b.TermAdjacency};
    for (int i = 0; i < 3; ++i)
        if (x[i] != y[i])
            return x[i] < y[i] ? -1 : 1;
    if (a.IsRemoved != b.IsRemoved || a.IsReliable != b.IsReliable)
        return 1;
    return 0;
}

Holdwell::CoPtr<KelmarIdx::IDocumentHit> CoDocPointer::CreateDocumentHit() const
{
    return ReadDocumentHit(CheckedIndex(), m_Record);
}

namespace {

// The term paths of the zones of many records, for one pass: the zone is looked up
// once for a run of records in one zone (the records of a block mostly are).
class TermPathReader
{
public:
    explicit TermPathReader(Index& index) : m_Index(index) {}
    Textura::StringT<char16_t> Read(int zoneID)
    {
        if (m_bRead && zoneID == m_nZoneID)
            return m_Path;
        ZonePtr zone;
        m_Path = m_Index.FindZoneByID(zoneID, zone) ? zone->GetTermPath() : Textura::StringT<char16_t>();
        m_nZoneID = zoneID;
        m_bRead = true;
        return m_Path;
    }

private:
    Index& m_Index;
    bool m_bRead = false;
    int m_nZoneID = 0;
    Textura::StringT<char16_t> m_Path;
};

// What the hit of a record holds, from the texts of its doc info (taken); both keys
// come from the doc info, whatever block the occurrence is in. The type description
// is the doc info's (IBlockInfo::GetDocTypeDescr), read through `types` where given, a
// reader of the index that found the doc info.
KelmarIdx::DocumentHitValues DocumentHitValuesOf(const DocPointer& record, Index::DocumentHitTexts& texts,
                                                 DocTypeDescrReader* types, TermPathReader& paths)
{
    KelmarIdx::DocumentHitValues values;
    values.docInfoID = record.DocInfoID;
    values.docKey = std::move(texts.docKey);
    values.blockKey = std::move(texts.blockKey);
    if (texts.docInfo) {
        values.docTypeDescr =
            types ? types->Read(texts.docInfo->GetBlockKey()) : texts.docInfo->GetDocTypeDescr();
        values.displayLabel = texts.docInfo->GetDisplayLabel();
    }
    values.termPath = paths.Read(record.ZoneID);
    return values;
}

} // namespace

Holdwell::CoPtr<KelmarIdx::IDocumentHit> ReadDocumentHit(Index& index, const DocPointer& record)
{
    Index::DocumentHitTexts texts;
    index.FindDocumentHitTexts(record.DocInfoID, texts.docInfo, texts.docKey, texts.blockKey);
    TermPathReader paths(index);
    const KelmarIdx::DocumentHitValues values = DocumentHitValuesOf(record, texts, nullptr, paths);
    return KelmarIdx::CreateDocumentHit(values.docInfoID, values.docKey, values.blockKey, values.docTypeDescr,
                                        values.displayLabel, values.termPath);
}

void ReadDocumentHits(Index& index, const DocPointer* records, int count,
                      Holdwell::CoPtr<KelmarIdx::IDocumentHit>* hits)
{
    if (count <= 0)
        return;
    const auto n = static_cast<std::size_t>(count);
    std::vector<int> ids(n);
    for (std::size_t i = 0; i < n; ++i)
        ids[i] = records[i].DocInfoID;
    std::vector<Index::DocumentHitTexts> texts(n);
    index.FindManyDocumentHitTexts(ids.data(), n, texts.data());
    std::vector<KelmarIdx::DocumentHitValues> values(n);
    DocTypeDescrReader types(index);
    TermPathReader paths(index);
    for (std::size_t i = 0; i < n; ++i)
        values[i] = DocumentHitValuesOf(records[i], texts[i], &types, paths);
    KelmarIdx::CreateDocumentHits(values.data(), count, hits);
}

// ---- LazyDocumentHit ----

namespace {

class LazyDocumentHitBlock;

// A document hit that knows its document's ID at once and reads the rest of it from
// the index at the first question about it: a query hands out every hit, and many a
// caller counts them or reads the IDs alone. The hits of one block share one
// allocation, one count and one reference to the index: a hit counts through its
// block, so the block and the index live while any hit of it lives. The first
// question fills the hit once, also when two threads ask at the same time.
class LazyDocumentHit final : public KelmarIdx::IDocumentHit, public Streams::ITextDebugStreamable
{
public:
    using StringW = Textura::StringT<char16_t>;

    LazyDocumentHit() = default;
    LazyDocumentHit(const LazyDocumentHit&) = delete;
    LazyDocumentHit& operator=(const LazyDocumentHit&) = delete;
    ~LazyDocumentHit()
    {
        if (KelmarIdx::IDocumentHit* hit = m_pHit.load(std::memory_order_acquire))
            hit->Release();
    }

    void Bind(LazyDocumentHitBlock* block, const DocPointer& record)
    {
        m_pBlock = block;
        m_Record = record;
    }

    HRESULT QueryInterface(REFIID iid, void** object) override
    {
        if (!object)
            return E_POINTER;
        if (IsEqualGUID(iid, IID_IUnknown)) {
            // One pointer for the identity, whatever interface is asked.
            AddRef();
            *object = static_cast<KelmarIdx::IDocumentHit*>(this);
            return S_OK;
        }
        if (Holdwell::AnswerInterface<KelmarIdx::IDocumentHit>(iid, this, object) ||
            Holdwell::AnswerInterface<Streams::ITextDebugStreamable>(iid, this, object))
            return S_OK;
        *object = nullptr;
        return E_NOINTERFACE;
    }
    std::uint32_t AddRef() override;
    std::uint32_t Release() override;

    int CompareDisplayLabel(std::uint32_t locale, const Textura::LightStringT<char16_t>& text) const override
    {
        return Hit().CompareDisplayLabel(locale, text);
    }
    int CompareDisplayLabel(std::uint32_t locale,
                            const Holdwell::CoPtrC<KelmarIdx::IDocumentHit>& other) const override
    {
        return Hit().CompareDisplayLabel(locale, other);
    }
    int CompareDocKey(const Textura::LightStringT<char16_t>& text) const override
    {
        return Hit().CompareDocKey(text);
    }
    int CompareDocKey(const Holdwell::CoPtrC<KelmarIdx::IDocumentHit>& other) const override
    {
        return Hit().CompareDocKey(other);
    }
    StringW GetBlockKey() const override { return Hit().GetBlockKey(); }
    StringW GetDisplayLabel() const override { return Hit().GetDisplayLabel(); }
    int GetDocInfoID() const override
    {
        const KelmarIdx::IDocumentHit* hit = m_pHit.load(std::memory_order_acquire);
        return hit ? hit->GetDocInfoID() : m_Record.DocInfoID;
    }
    StringW GetDocKey() const override { return Hit().GetDocKey(); }
    StringW GetDocTypeDescr() const override { return Hit().GetDocTypeDescr(); }
    StringW GetTermPath() const override { return Hit().GetTermPath(); }
    void SetBlockKey(const StringW& value) override { Hit().SetBlockKey(value); }
    void SetDisplayLabel(const StringW& value) override { Hit().SetDisplayLabel(value); }
    void SetDocInfoID(int value) override { Hit().SetDocInfoID(value); }
    void SetDocKey(const StringW& value) override { Hit().SetDocKey(value); }
    void SetDocTypeDescr(const StringW& value) override { Hit().SetDocTypeDescr(value); }
    void SetTermPath(const StringW& value) override { Hit().SetTermPath(value); }
    void WriteToXML(Markwell::XMLWriteStream& stream) const override { Hit().WriteToXML(stream); }
    void dbg_WriteTo(Streams::ITextWriteStreamAPtr stream) const override
    {
        Streams::dbg_WriteTo(stream, Holdwell::CoPtrC<IUnknown>(&Hit(), true));
    }

private:
    // The hit as CoDocPointer::CreateDocumentHit makes it, made once.
    KelmarIdx::IDocumentHit& Hit() const
    {
        if (KelmarIdx::IDocumentHit* hit = m_pHit.load(std::memory_order_acquire))
            return *hit;
        return Fill();
    }
    // Under the block's lock, which the hits of a block share: a once flag of the C
    // library wakes its waiters through the kernel every time, also when nobody waits.
    // A read that fails leaves the hit empty, for the next question to read again.
    // Where the hit before it in its block is filled already, its caller reads the
    // hits in turn: the hit fills the next ones of its block with it (FillRun).
    KelmarIdx::IDocumentHit& Fill() const;

public:
    // For the block's FillRun, under its lock.
    bool IsFilled() const { return m_pHit.load(std::memory_order_relaxed) != nullptr; }
    const DocPointer& GetRecord() const { return m_Record; }
    void Keep(const Holdwell::CoPtr<KelmarIdx::IDocumentHit>& hit) const
    {
        KelmarIdx::IDocumentHit* raw = hit.Get();
        raw->AddRef();
        m_pHit.store(raw, std::memory_order_release);
    }

private:
    LazyDocumentHitBlock* m_pBlock = nullptr;
    DocPointer m_Record;
    // Holds one reference once filled.
    mutable std::atomic<KelmarIdx::IDocumentHit*> m_pHit{nullptr};
};

// The hits of one call, with their count (the creator's reference included) and the
// one reference to their index, in one allocation: the hits follow the block's own
// fields, so a call costs one allocation and one free however many hits it hands out.
class LazyDocumentHitBlock
{
public:
    static LazyDocumentHitBlock* Create(Index* index, const DocPointer* records, int count)
    {
        const auto hits = static_cast<std::size_t>(count);
        void* memory = ::operator new(HitsOffset() + hits * sizeof(LazyDocumentHit));
        LazyDocumentHitBlock* block = ::new (memory) LazyDocumentHitBlock(index, count);
        LazyDocumentHit* first = block->Hits();
        for (std::size_t i = 0; i < hits; ++i) {
            LazyDocumentHit* hit = ::new (static_cast<void*>(first + i)) LazyDocumentHit();
            hit->Bind(block, records[i]);
        }
        return block;
    }
    LazyDocumentHitBlock(const LazyDocumentHitBlock&) = delete;
    LazyDocumentHitBlock& operator=(const LazyDocumentHitBlock&) = delete;

    LazyDocumentHit& operator[](int i) { return Hits()[static_cast<std::size_t>(i)]; }
    // Under the fill lock: the hit and, where the one before it is filled, the hits
    // after it up to the next filled one, kFillRun in all at most, read together.
    void FillRun(const LazyDocumentHit* hit)
    {
        LazyDocumentHit* first = Hits();
        const auto from = static_cast<int>(hit - first);
        int to = from + 1;
        if (from > 0 && first[from - 1].IsFilled())
            while (to < m_nHits && to - from < kFillRun && !first[to].IsFilled())
                ++to;
        DocPointer records[kFillRun];
        Holdwell::CoPtr<KelmarIdx::IDocumentHit> read[kFillRun];
        for (int i = from; i < to; ++i)
            records[i - from] = first[i].GetRecord();
        ReadDocumentHits(*m_pIndex, records, to - from, read);
        for (int i = from; i < to; ++i)
            first[i].Keep(read[i - from]);
    }
    Index& GetIndex() const { return *m_pIndex; }
    // Taken by a hit while it fills itself.
    std::mutex& GetFillMutex() { return m_FillMutex; }

    std::uint32_t AddRef()
    {
        return static_cast<std::uint32_t>(m_count.fetch_add(1, std::memory_order_relaxed) + 1);
    }
    std::uint32_t Release()
    {
        const std::int32_t left = m_count.fetch_sub(1, std::memory_order_acq_rel) - 1;
        if (left == 0)
            Destroy();
        return static_cast<std::uint32_t>(left);
    }

private:
    // Where the hits start: the block rounded up to a hit's alignment.
    static constexpr std::size_t HitsOffset()
    {
        static_assert(alignof(LazyDocumentHit) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__);
        return (sizeof(LazyDocumentHitBlock) + alignof(LazyDocumentHit) - 1) / alignof(LazyDocumentHit) *
               alignof(LazyDocumentHit);
    }

    LazyDocumentHitBlock(Index* index, int count) : m_nHits(count), m_pIndex(index, true) {}
    ~LazyDocumentHitBlock() = default;

    LazyDocumentHit* Hits()
    {
        return std::launder(
            reinterpret_cast<LazyDocumentHit*>(reinterpret_cast<unsigned char*>(this) + HitsOffset()));
    }
    // The hits first (a filled hit releases what it read), then the index.
    void Destroy()
    {
        LazyDocumentHit* first = Hits();
        for (std::size_t i = 0; i < static_cast<std::size_t>(m_nHits); ++i)
            first[i].~LazyDocumentHit();
        this->~LazyDocumentHitBlock();
        ::operator delete(static_cast<void*>(this));
    }

    // Hits read together at most: one block of a query's records is 256.
    static constexpr int kFillRun = 64;

    std::atomic<std::int32_t> m_count{1};
    int m_nHits;
    Holdwell::CoPtr<Index> m_pIndex;
    std::mutex m_FillMutex;
};

std::uint32_t LazyDocumentHit::AddRef()
{
    return m_pBlock->AddRef();
}

std::uint32_t LazyDocumentHit::Release()
{
    return m_pBlock->Release();
}

KelmarIdx::IDocumentHit& LazyDocumentHit::Fill() const
{
    const std::lock_guard<std::mutex> lock(m_pBlock->GetFillMutex());
    if (KelmarIdx::IDocumentHit* hit = m_pHit.load(std::memory_order_relaxed))
        return *hit;
    m_pBlock->FillRun(this);
    return *m_pHit.load(std::memory_order_relaxed);
}

} // namespace

void AddLazyDocumentHits(Index* index, const DocPointer* records, int count,
                         KelmarIdx::DocumentHitInserter& inserter)
{
    if (count <= 0)
        return;
    if (!index)
        Holdwell::Private::NullData<Index*>(kSourceFile, __LINE__);
    // The block's own reference keeps it while the hits are handed out; the inserter is
    // shown each hit through a pointer that borrows that reference (it never counts), so
    // only the inserter's copy counts.
    LazyDocumentHitBlock* block = LazyDocumentHitBlock::Create(index, records, count);
    struct Releaser
    {
        LazyDocumentHitBlock* block;
        ~Releaser() { block->Release(); }
    } const releaser{block};
    union Borrowed
    {
        explicit Borrowed(KelmarIdx::IDocumentHit* hit) : pointer(hit) {}
        ~Borrowed() {} // leaves the borrowed reference alone
        Holdwell::CoPtr<KelmarIdx::IDocumentHit> pointer;
    };
    for (int i = 0; i < count; ++i) {
        const Borrowed hit(&(*block)[i]);
        inserter.Add(hit.pointer);
    }
}

Holdwell::CoPtr<KelmarIdx::IDocumentHit> CreateLazyDocumentHit(Index* index, const DocPointer& record)
{
    if (!index)
        Holdwell::Private::NullData<Index*>(kSourceFile, __LINE__);
    // A block of one: its own reference becomes the caller's.
    LazyDocumentHitBlock* block = LazyDocumentHitBlock::Create(index, &record, 1);
    return Holdwell::CoPtr<KelmarIdx::IDocumentHit>(&(*block)[0]);
}

Holdwell::CoPtr<KelmarIdx::IDocumentHit> CoDocPointer::CreateLazyDocumentHit() const
{
    return KelmarIdxStream::CreateLazyDocumentHit(&CheckedIndex(), m_Record);
}

Holdwell::CoPtr<KelmarIdx::ITermHit> CoDocPointer::CreateTermHit() const
{
    return CheckedIndex().CreateTermHit(m_Record);
}

Holdwell::CoPtr<IBlockInfo> CoDocPointer::GetBlockInfo() const
{
    BlockInfoPtr found;
    CheckedIndex().FindBlockInfoByID(m_Record.BlockInfoID, found);
    return found;
}

Holdwell::CoPtr<IBlockInfo> CoDocPointer::GetDocInfo() const
{
    BlockInfoPtr found;
    CheckedIndex().FindDocInfoByID(m_Record.DocInfoID, found);
    return found;
}

Holdwell::CoPtr<IZone> CoDocPointer::GetZone() const
{
    ZonePtr found;
    CheckedIndex().FindZoneByID(m_Record.ZoneID, found);
    return found;
}

void CoDocPointer::dbg_WriteTo(Streams::ITextWriteStreamAPtr stream) const
{
    KelmarIdxStream::dbg_WriteTo(stream, m_Record);
}

HRESULT CoDocPointer::QueryInterface_(REFIID iid, void** object)
{
    if (Holdwell::AnswerInterface<IDocPointer>(iid, this, object) ||
        Holdwell::AnswerInterface<Streams::ITextDebugStreamable>(iid, this, object))
        return S_OK;
    if (IsEqualGUID(iid, uuidT<CoDocPointer>::uuid())) {
        AddRef();
        *object = this;
        return S_OK;
    }
    return E_NOINTERFACE;
}

// ---- ReliableIndexItemAdapter ----

Holdwell::CoPtr<KelmarIdx::IReliableIndexItem> ReliableIndexItemAdapter::Create(const DocPointer* record)
{
    return Holdwell::CoPtr<KelmarIdx::IReliableIndexItem>(
        new Holdwell::UnknownImplT<ReliableIndexItemAdapter>(record));
}

HRESULT ReliableIndexItemAdapter::QueryInterface_(REFIID iid, void** object)
{
    return Holdwell::AnswerInterface<KelmarIdx::IReliableIndexItem>(iid, this, object) ? S_OK : E_NOINTERFACE;
}

} // namespace KelmarIdxStream
