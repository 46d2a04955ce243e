// Running a stream operation over bytes in memory: the memory forms of the compressor
// and the Base64 coder. Internal to the library.
#pragma once

#include <Streams_DynamicMemStreams.h>
#include <Streams_MemStreams.h>
#include <Textura_String.h>
#include <vosk_Arrays.h>

#include <cstring>

namespace Squeezel::Private {

inline const char* BytesOf(const vosk::ArrayT<unsigned char>& data)
{
    return reinterpret_cast<const char*>(data.GetData());
}
inline int CountOf(const vosk::ArrayT<unsigned char>& data)
{
    return data.Count();
}
inline const char* BytesOf(const Textura::StringT<char>& data)
{
    return data.c_str();
}
inline int CountOf(const Textura::StringT<char>& data)
{
    return data.Length();
}

// The target becomes the bytes written: an array by one copy, a string by sharing
// the stream's storage.
inline void TakeWritten(vosk::ArrayT<unsigned char>& target, const Streams::DynamicMemWriteStream& written)
{
    target.SetCount(0);
    target.SetCount(written.GetByteSize());
    if (written.GetByteSize() > 0)
        std::memcpy(target.GetData(), written.GetData(), static_cast<std::size_t>(written.GetByteSize()));
}
inline void TakeWritten(Textura::StringT<char>& target, const Streams::DynamicMemWriteStream& written)
{
    target = written.GetBuffer();
}

// Runs operation(in, out) from the source's bytes into a growing buffer that starts
// with room for `expected` bytes; on a result of 1 (or true) the target takes what
// was written, else it stays as it was. Source and target may be one object.
template <class Source, class Target, class Operation>
auto RunInMemory(const Source& source, Target& target, long long expected, const Operation& operation)
{
    const char* start = BytesOf(source);
    const Streams::IReadStreamPtr in(Streams::MemReadStream::Create(start, start + CountOf(source)));
    const Streams::DynamicMemWriteStreamPtr written = Streams::DynamicMemWriteStream::Create();
    if (expected > 0 && expected <= Streams::DynamicMemStreamCore::kMaxByteSize)
        written->PreAlloc(static_cast<int>(expected));
    const auto result = operation(in, Streams::IWriteStreamPtr(written));
    if (result == 1)
        TakeWritten(target, *written);
    return result;
}

} // namespace Squeezel::Private
