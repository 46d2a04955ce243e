// A core that offers only the core protocol, with the behaviour of a file: a soft
// read at or past the end returns 0, a short exact read consumes what is there and
// then raises, seeks may pass the end. The layers reach it the way they reach the
// file and console cores (soft reads and relative seeks back), so the tables that
// run over it cover that path.
#pragma once

#include <Streams_BinaryStreams.h>
#include <Streams_Errors.h>
#include <Streams_Objects.h>
#include <Streams_TextStreams.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace StreamsTest {

class FileLikeCore
{
public:
    std::string m_Data;
    long long m_nPos = 0;
    int m_nSoftReads = 0; // SoftReadBytes calls, to count trial reads

    bool AtEnd() const { return m_nPos == static_cast<long long>(m_Data.size()); }
    int PosByte32() const { return static_cast<int>(m_nPos); }
    long long PosByte64() const { return m_nPos; }
    int SeekByte32(int offset, Streams::SeekDir origin)
    {
        return static_cast<int>(SeekByte64(offset, origin));
    }
    long long SeekByte64(long long offset, Streams::SeekDir origin)
    {
        const long long base = origin == Streams::dirBegin ? 0
                               : origin == Streams::dirCur ? m_nPos
                                                           : static_cast<long long>(m_Data.size());
        STREAMS_CHECK(origin >= Streams::dirBegin && origin <= Streams::dirEnd, "FileLikeCore");
        STREAMS_CHECK(base + offset >= 0, "FileLikeCore");
        m_nPos = base + offset;
        return m_nPos;
    }
    int SoftReadBytes(char* pBytes, int nByteCount)
    {
        STREAMS_CHECK(nByteCount >= 0, "FileLikeCore");
        STREAMS_CHECK(pBytes != NULL || nByteCount == 0, "FileLikeCore");
        ++m_nSoftReads;
        const long long left = std::max(0LL, static_cast<long long>(m_Data.size()) - m_nPos);
        const int n = static_cast<int>(std::min<long long>(left, nByteCount));
        if (n > 0)
            std::memcpy(pBytes, m_Data.data() + m_nPos, static_cast<std::size_t>(n));
        m_nPos += n;
        return n;
    }
    int ReadBytes(char* pBytes, int nByteCount)
    {
        const int n = SoftReadBytes(pBytes, nByteCount);
        if (n < nByteCount)
            Streams::ErrReadBeyondEndOfStream("FileStreamCore::ReadBytes", nByteCount - n);
        return n;
    }
    void Flush() {}
    int SoftWriteBytes(const char* pBytes, int nByteCount)
    {
        STREAMS_CHECK(nByteCount >= 0, "FileLikeCore");
        if (m_nPos > static_cast<long long>(m_Data.size()))
            m_Data.resize(static_cast<std::size_t>(m_nPos), '\0');
        m_Data.replace(static_cast<std::size_t>(m_nPos), static_cast<std::size_t>(nByteCount), pBytes,
                       static_cast<std::size_t>(nByteCount));
        m_nPos += nByteCount;
        return nByteCount;
    }
    int WriteBytes(const char* pBytes, int nByteCount)
    {
        STREAMS_CHECK(pBytes != NULL || nByteCount == 0, "FileLikeCore");
        return SoftWriteBytes(pBytes, nByteCount);
    }
};

template <class c>
class FileLikeTextCore : public FileLikeCore, public Streams::TextWriteStreamStateT<c>
{};

// A read-write text stream over the file-like core.
template <class c>
class FileLikeTextStreamT
    : public Streams::StreamClassT<FileLikeTextStreamT<c>, FileLikeTextCore<c>, Streams::IReadStream,
                                   Streams::IWriteStream, Streams::IReadWriteStream,
                                   Streams::TextReadStreamT<c>, Streams::TextWriteStreamT<c>,
                                   Streams::TextReadWriteStreamT<c>>
{
public:
    FileLikeTextStreamT() = default;
    explicit FileLikeTextStreamT(std::string bytes) { this->GetCore()->m_Data = std::move(bytes); }
};

// A binary read-write stream over the file-like core.
class FileLikeBinaryStream
    : public Streams::StreamClassT<FileLikeBinaryStream, FileLikeCore, Streams::IReadStream,
                                   Streams::IWriteStream, Streams::IReadWriteStream,
                                   Streams::IBinaryReadStream, Streams::IBinaryWriteStream,
                                   Streams::IBinaryReadWriteStream>
{
public:
    FileLikeBinaryStream() = default;
    explicit FileLikeBinaryStream(std::string bytes) { GetCore()->m_Data = std::move(bytes); }
};

} // namespace StreamsTest

// clang-format off
PLATFORM_DEFINE_UUID(StreamsTest::FileLikeTextStreamT<char>, 0x5B0F7A10, 0x0C1E, 0x4E8B, 0x9A, 0x11, 0x3D, 0x6C, 0x2B, 0x71, 0x90, 0x01);
PLATFORM_DEFINE_UUID(StreamsTest::FileLikeTextStreamT<char16_t>, 0x5B0F7A10, 0x0C1E, 0x4E8B, 0x9A, 0x11, 0x3D, 0x6C, 0x2B, 0x71, 0x90, 0x02);
PLATFORM_DEFINE_UUID(StreamsTest::FileLikeBinaryStream, 0x5B0F7A10, 0x0C1E, 0x4E8B, 0x9A, 0x11, 0x3D, 0x6C, 0x2B, 0x71, 0x90, 0x03);
// clang-format on
