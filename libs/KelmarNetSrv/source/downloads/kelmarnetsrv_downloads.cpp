#include "downloads/kelmarnetsrv_downloads.h"
#include "downloads/kelmarnetsrv_response_downloaddatalog.h"
#include "downloads/kelmarnetsrv_response_downloaddefinitionset.h"
#include "requests/kelmarnetsrv_resources.h"

#include <Faulter_Errors.h>
#include <Squeezel_Compressor.h>
#include <Textura_NumberText.h>

#include <atomic>

namespace KelmarNetSrv {

namespace {

void DownloadDefinitionSetSetUp(XMLRequestReader& reader, const NetClientTokenPtr& token,
                                const Vexbind::COMID& id)
{
    reader.BeginRead2<Responses::DownloadDefinitionSet::Response,
                      Responses::DownloadDefinitionSet::RequestReaderImpl>(id, token);
}

void DownloadDataLogSetUp(XMLRequestReader& reader, const NetClientTokenPtr& token, const Vexbind::COMID& id)
{
    reader.BeginRead2<Responses::DownloadDataLog::Response, Responses::DownloadDataLog::RequestReaderImpl>(
        id, token);
}

void LibraryCompression(const Streams::IReadStreamPtr& in, const Streams::IWriteStreamPtr& out,
                        const Textura::StringT<char16_t>& what)
{
    const Squeezel::Compressor compressor;
    if (!compressor.Compress(in, out, 3))
        Faulter::ThrowException(
            Private::LoadStringW(Private::IDS_COMPRESSION_FAILED, "IDS_COMPRESSION_FAILED").c_str(), what);
}

std::atomic<Downloads_::Compression> g_Compression{nullptr};

} // namespace

// The names have no constants of the shared vocabulary.
void AddRequestRows_downloads(RequestTable& table)
{
    table.Add(u"DownloadDefinitionSet", &DownloadDefinitionSetSetUp);
    table.Add(u"DownloadDataLog", &DownloadDataLogSetUp);
}

namespace Downloads_ {

Chronel::DateTime ReadDateTimeValue(const Markwell::XMLView& text)
{
    Textura::StringIteratorW it(text.c_str(), text.Length());
    long long value = 0;
    if (!it._GetInt(value, 0))
        value = 0;
    const auto bits = static_cast<unsigned long long>(value);
    Chronel::DateTime time;
    time.Copy(FILETIME{static_cast<std::uint32_t>(bits), static_cast<std::uint32_t>(bits >> 32)});
    return time;
}

void Compress(const Streams::IReadStreamPtr& in, const Streams::IWriteStreamPtr& out,
              const Textura::StringT<char16_t>& what)
{
    const Compression compression = g_Compression.load();
    (compression ? compression : &LibraryCompression)(in, out, what);
}

Compression SetCompression_(Compression compression)
{
    return g_Compression.exchange(compression);
}

} // namespace Downloads_
} // namespace KelmarNetSrv
