// What the two downloads do with the "Bytes" the server sends: hexadecimal text of
// one zlib stream, inflated into the request's target with a bound on what it may
// grow to (a few kilobytes of it may inflate to gigabytes). A stream that does not
// inflate raises "Downloaded data could not be decompressed.", one that holds more
// than the bound "Downloaded data exceeds the limit of <n> bytes."; the target then
// holds whatever part was written before.
#pragma once

#include <Streams_Interfaces.h>
#include <Textura_LightString.h>
#include <vosk_Arrays.h>

#include <cstdint>

namespace KelmarNetCli::Requests {

// The bound of the downloads unless a request is given another: 1 GiB.
inline constexpr std::uint64_t kDefaultDownloadLimit = std::uint64_t(1) << 30;

// The hexadecimal text as bytes (the text library's decoding and its errors).
vosk::ArrayT<unsigned char> DecodeDownloadedBytes(const Textura::LightStringT<char16_t>& hex);

// The zlib stream in `compressed` inflated into `target` at its position.
void InflateDownloadedBytes(const vosk::ArrayT<unsigned char>& compressed,
                            const Streams::IWriteStreamPtr& target, std::uint64_t limit);

} // namespace KelmarNetCli::Requests
