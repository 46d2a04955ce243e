// Running a stream operation over bytes in memory: the memory forms of the compressor
// and the Base64 coder. Internal to the library.
#pragma once

#include <Streams_DynamicMemStreams.h>
#include <Streams_Errors.h>
#include <Streams_MemStreams.h>
#include <Streams_Objects.h>
#include <Textura_String.h>
#include <vosk_Arrays.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <new>

namespace Squeezel::Private {

class ArrayWriteStream;

} // namespace Squeezel::Private

PLATFORM_DEFINE_UUID(Squeezel::Private::ArrayWriteStream, 0x3b8e61d2, 0x95c4, 0x4a0f, 0xb7, 0x2e, 0x4d, 0x19,
                     0xc6, 0x80, 0x5a, 0xf3);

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

// A write core that appends to a byte array of its own, growing it geometrically, so
// that the array forms take the array over at the end instead of copying the bytes.
// It only appends: a seek may go nowhere but to the end.
class ArrayWriteCore
{
public:
    static constexpr const char* kSourceFile = "Squeezel_InMemory";

    ArrayWriteCore() = default;
    ArrayWriteCore(const ArrayWriteCore&) = delete;
    ArrayWriteCore& operator=(const ArrayWriteCore&) = delete;

    bool AtEnd() const { return true; }
    int PosByte32() const { return m_Array.Count(); }
    long long PosByte64() const { return m_Array.Count(); }
    long long SeekByte64(long long offset, Streams::SeekDir dir)
    {
        const long long target = dir == Streams::dirBegin ? offset : m_Array.Count() + offset;
        STREAMS_CHECK(target == m_Array.Count(), kSourceFile);
        return target;
    }
    int SeekByte32(int offset, Streams::SeekDir dir) { return static_cast<int>(SeekByte64(offset, dir)); }
    void Flush() {}
    int SoftWriteBytes(const char* bytes, int count) { return WriteBytes(bytes, count); }
    int WriteBytes(const char* bytes, int count)
    {
        STREAMS_CHECK(count >= 0, kSourceFile);
        const int size = m_Array.Count();
        if (count > INT_MAX - size)
            throw std::bad_alloc();
        if (count > m_Array.GetAllocatedCount() - size)
            m_Array.Reserve(std::max(size + count, size < INT_MAX / 2 ? 2 * size : INT_MAX));
        m_Array.Resize(size + count);
        if (count > 0)
            std::memcpy(m_Array.GetData() + size, bytes, static_cast<std::size_t>(count));
        return count;
    }

    vosk::ArrayT<unsigned char>& Array() { return m_Array; }

private:
    vosk::ArrayT<unsigned char> m_Array;
};

class ArrayWriteStream : public Streams::StreamClassT<ArrayWriteStream, ArrayWriteCore, Streams::IWriteStream>
{
public:
    static Holdwell::CoPtr<ArrayWriteStream> Create() { return New_(); }
};

// What the memory forms write into for each kind of target, and how the target takes
// it over: a string shares the growing stream's storage, an array is swapped in.
template <class Target>
struct MemoryOutput;

template <>
struct MemoryOutput<Textura::StringT<char>>
{
    using Stream = Streams::DynamicMemWriteStream;
    static void Prepare(Stream& stream, long long expected)
    {
        if (expected > 0 && expected <= Streams::DynamicMemStreamCore::kMaxByteSize)
            stream.PreAlloc(static_cast<int>(expected));
    }
    static void Take(Textura::StringT<char>& target, Stream& stream) { target = stream.GetBuffer(); }
};

template <>
struct MemoryOutput<vosk::ArrayT<unsigned char>>
{
    using Stream = ArrayWriteStream;
    static void Prepare(Stream& stream, long long expected)
    {
        if (expected > 0 && expected <= INT_MAX)
            stream.GetCore()->Array().Reserve(static_cast<int>(expected));
    }
    static void Take(vosk::ArrayT<unsigned char>& target, Stream& stream)
    {
        target.Swap(stream.GetCore()->Array());
    }
};

// Runs operation(in, out) from the source's bytes into memory that starts with room
// for `expected` bytes; on a result of 1 (or true) the target takes what was written,
// else it stays as it was. Source and target may be one object.
template <class Source, class Target, class Operation>
auto RunInMemory(const Source& source, Target& target, long long expected, const Operation& operation)
{
    using Output = MemoryOutput<Target>;
    const char* start = BytesOf(source);
    const Streams::IReadStreamPtr in(Streams::MemReadStream::Create(start, start + CountOf(source)));
    const Holdwell::CoPtr<typename Output::Stream> written = Output::Stream::Create();
    Output::Prepare(*written, expected);
    const auto result = operation(in, Streams::IWriteStreamPtr(written));
    if (result == 1)
        Output::Take(target, *written);
    return result;
}

} // namespace Squeezel::Private
