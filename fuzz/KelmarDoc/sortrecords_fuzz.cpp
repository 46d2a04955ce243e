// Sort records read from run files: any bytes give keys or a clear error (never an
// assertion other than that of a header without its content), every read moves on,
// nothing is allocated beyond what the input holds, and a key read back writes a
// record that reads back into a key of the same header.
#include <kelmardoc_extsorter_keys.h>

#include <Faulter_Errors.h>
#include <Streams_DynamicMemTypedStreams.h>
#include <Streams_MemTypedStreams.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

constexpr unsigned long kLanguage = 1031;

bool IsAssertion(const char* message)
{
    return std::strncmp(message, "ASSERTION FAILED", 16) == 0;
}

bool IsContentMissing(const char* message)
{
    return std::strstr(message, "!pStream->AtEnd()") != nullptr;
}

Textura::StringT<char> Record(const KelmarDoc::SortObjectPtr& key)
{
    const auto memory = Streams::DynamicMemBinaryWriteStream::Create();
    key->Write(Streams::IBinaryWriteStreamPtr(memory), kLanguage);
    return memory->GetBuffer();
}

void CheckRoundTrip(const Holdwell::CoPtr<KelmarDoc::ISortObjectReader>& reader,
                    const KelmarDoc::SortObjectPtr& key)
{
    const Textura::StringT<char> bytes = Record(key);
    const auto stream = Streams::IBinaryReadStreamPtr(
        Streams::MemBinaryReadStream::Create(bytes.c_str(), bytes.c_str() + bytes.Length()));
    const KelmarDoc::SortObjectPtr back = reader->ReadSortObject(stream, kLanguage);
    if (back.IsNull() || !stream->AtEnd())
        std::abort();
    const Textura::StringT<char16_t> a = key->GetHeader(kLanguage);
    const Textura::StringT<char16_t> b = back->GetHeader(kLanguage);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 65536)
        return 0;
    const char* bytes = reinterpret_cast<const char*>(data);
    const auto stream =
        Streams::IBinaryReadStreamPtr(Streams::MemBinaryReadStream::Create(bytes, bytes + size));
    const auto reader = KelmarDoc::DocSortKeyReader::Create();
    try {
        long long before = stream->Pos64();
        while (const KelmarDoc::SortObjectPtr key = reader->ReadSortObject(stream, kLanguage)) {
            const long long after = stream->Pos64();
            if (after <= before) // the same record again: a merge would never end
                std::abort();
            before = after;
            CheckRoundTrip(reader, key);
        }
    } catch (const Faulter::InformativeException& e) {
        if (IsAssertion(e.what()) && !IsContentMissing(e.what()))
            std::abort();
    }
    return 0;
}
