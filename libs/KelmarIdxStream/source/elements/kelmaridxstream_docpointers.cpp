// Doc pointers: their text form, the traits of the DocPointers file, and doc
// pointers as objects bound to their index.
#include <KelmarIdxStream_DocPointerObjects.h>
#include <KelmarIdxStream_DocPointers.h>

#include <KelmarDef_Keys.h>

#include <Faulter_Errors.h>
#include <Streams_TextDebug.h>

#include <utility>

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
    const DocPointer& b = that->m_Record;
    // Signs only: identifiers from a damaged file may be any values.
    for (const auto& [x, y] : {std::pair<std::int32_t, std::int32_t>{m_Record.BlockInfoID, b.BlockInfoID},
                               {m_Record.ZoneID, b.ZoneID},
                               {m_Record.TermAdjacency, b.TermAdjacency}})
        if (x != y)
            return x < y ? -1 : 1;
    if (m_Record.IsRemoved != b.IsRemoved || m_Record.IsReliable != b.IsReliable)
        return 1;
    return 0;
}

Holdwell::CoPtr<KelmarIdx::IDocumentHit> CoDocPointer::CreateDocumentHit() const
{
    Textura::StringT<char16_t> docKey;
    Textura::StringT<char16_t> blockKey;
    Textura::StringT<char16_t> docTypeDescr;
    Textura::StringT<char16_t> displayLabel;
    Textura::StringT<char16_t> termPath;
    // Both keys come from the doc info, whatever block the occurrence is in.
    BlockInfoPtr docInfo;
    if (CheckedIndex().FindDocInfoByID(m_Record.DocInfoID, docInfo)) {
        docKey = KelmarDef::KeyT<KelmarDef::DocKeyTraits>(docInfo->GetDocKey()).GetText();
        blockKey = KelmarDef::KeyT<KelmarDef::BlockKeyTraits>(docInfo->GetBlockKey()).GetText();
        docTypeDescr = docInfo->GetDocTypeDescr();
        displayLabel = docInfo->GetDisplayLabel();
    }
    ZonePtr zone;
    if (CheckedIndex().FindZoneByID(m_Record.ZoneID, zone))
        termPath = zone->GetTermPath();
    return KelmarIdx::CreateDocumentHit(m_Record.DocInfoID, docKey, blockKey, docTypeDescr, displayLabel,
                                        termPath);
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
