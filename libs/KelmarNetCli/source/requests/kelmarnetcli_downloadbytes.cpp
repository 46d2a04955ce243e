#include "kelmarnetcli_downloadbytes.h"

#include "connection/kelmarnetcli_library.h"

#include <Faulter_Errors.h>
#include <Squeezel_Compressor.h>
#include <Streams_MemStreams.h>
#include <ZEPT_TextUtils.h>

#include <string>

namespace KelmarNetCli::Requests {

vosk::ArrayT<unsigned char> DecodeDownloadedBytes(const Textura::LightStringT<char16_t>& hex)
{
    vosk::ArrayT<unsigned char> bytes;
    ZEPT::DecodeHex(hex, bytes);
    return bytes;
}

void InflateDownloadedBytes(const vosk::ArrayT<unsigned char>& compressed,
                            const Streams::IWriteStreamPtr& target, std::uint64_t limit)
{
    const char* start = reinterpret_cast<const char*>(compressed.GetData());
    const auto in = Streams::MemReadStream::Create(start, start + compressed.Count());
    // The compressor's engine, for its result: a stream stopped by the bound and a
    // broken one are told apart.
    Squeezel::ZCompressor engine;
    const int result = engine.Decompress(Streams::IReadStreamPtr(in), target, limit);
    if (result == Squeezel::zrStreamEnd)
        return;
    if (result == Squeezel::zrTooLarge)
        Faulter::ThrowException(LoadText(IDS_DOWNLOAD_EXCEEDS_LIMIT).c_str(), std::to_string(limit).c_str());
    const Textura::StringT<char> text = LoadText(IDS_DOWNLOAD_NOT_DECOMPRESSED);
    Faulter::ThrowException_(text.c_str(), text.Length());
}

} // namespace KelmarNetCli::Requests
