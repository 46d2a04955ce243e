// Doc pointers: their text form and the traits of the DocPointers file.
#include <KelmarIdxStream_DocPointers.h>

#include <Faulter_Errors.h>
#include <Streams_TextDebug.h>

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

} // namespace KelmarIdxStream
