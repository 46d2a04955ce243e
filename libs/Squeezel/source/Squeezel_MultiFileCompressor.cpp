/*
 * Packs files one after another into a single stream, each entry being an eight-byte little-endian
 * length followed by its compressed data. Writing reserves the length, compresses at the stream's
 * current position, then goes back to fill the length in, so the output must be seekable. Reading
 * takes the length, limits the decompressor to that many bytes through a window stream, and leaves
 * the input at the next entry. Entries carry no names, so the caller must supply the target file
 * for each one in the order they were written.
 */
#include "Squeezel_MultiFileCompressor.h"

#include "Squeezel_FileReplacement.h"

#include <Streams_Errors.h>
#include <Streams_FileTypedStreams.h>
#include <Streams_Objects.h>

#include <algorithm>
#include <climits>

namespace Squeezel {
namespace {
// Declared ahead because the UUID macro below, used outside the namespace, has to name the class
// before its definition.
class EntryWindow;
} // namespace
} // namespace Squeezel

PLATFORM_DEFINE_UUID(Squeezel::EntryWindow, 0x7c1fa3a0, 0x4d03, 0x4353, 0xa9, 0x00, 0x59, 0xb5, 0x0f, 0xe2,
                     0x7c, 0x67);

namespace Squeezel {

namespace {

constexpr int kLengthSize = 8;

// Writes the lowest byte first, whatever the machine's byte order: 300 (0x12C) becomes 2C 01
// followed by six zeros.
void StoreLength(unsigned char bytes[kLengthSize], long long value)
{
    const auto v = static_cast<unsigned long long>(value);
    for (int i = 0; i < kLengthSize; ++i)
        bytes[i] = static_cast<unsigned char>(v >> (8 * i));
}

long long LoadLength(const unsigned char bytes[kLengthSize])
{
    // Built up unsigned from the highest byte down, so a set top bit shifts in without signed
    // overflow and comes out as a negative length.
    unsigned long long v = 0;
    for (int i = kLengthSize - 1; i >= 0; --i)
        v = v << 8 | bytes[i];
    return static_cast<long long>(v);
}

// A read core over the bytes [start, start + length) of another read stream, so that
// the decompressor, which reads in whole chunks, cannot take bytes of the next entry.
// Nobody else moves the inner stream while the window is in use.
class EntryWindowCore
{
public:
    static constexpr const char* kSourceFile = "Squeezel_MultiFileCompressor";

    EntryWindowCore() = default;
    EntryWindowCore(const EntryWindowCore&) = delete;
    EntryWindowCore& operator=(const EntryWindowCore&) = delete;

    // Does not seek: the inner stream must already stand at start, since reads go on from wherever
    // it is.
    void Attach(const Streams::IReadStreamPtr& inner, long long start, long long length)
    {
        m_pInner = inner;
        m_nStart = start;
        m_nLength = length;
        m_nPos = 0;
    }

    bool AtEnd() const { return m_nPos >= m_nLength || m_pInner->AtEnd(); }
    long long PosByte64() const { return m_nPos; }
    int PosByte32() const { return static_cast<int>(std::min<long long>(m_nPos, INT_MAX)); }
    long long SeekByte64(long long offset, Streams::SeekDir dir)
    {
        long long target = offset;
        if (dir == Streams::dirCur)
            target += m_nPos;
        else if (dir == Streams::dirEnd)
            target += m_nLength;
        // The end itself is a valid target. With start 8 and length 50, an offset of -10 from the
        // end gives target 40 and moves the inner stream to 48.
        STREAMS_CHECK(target >= 0 && target <= m_nLength, kSourceFile);
        m_pInner->Seek64(m_nStart + target, Streams::dirBegin);
        m_nPos = target;
        return m_nPos;
    }
    int SeekByte32(int offset, Streams::SeekDir dir) { return static_cast<int>(SeekByte64(offset, dir)); }
    int SoftReadBytes(char* bytes, int count)
    {
        STREAMS_CHECK(count >= 0, kSourceFile);
        // Capped at what the window has left, and advanced by what really arrived, which may be
        // less.
        const int n = m_pInner->SoftRead(bytes, static_cast<int>(std::min<long long>(count, Left_())));
        m_nPos += n;
        return n;
    }
    int ReadBytes(char* bytes, int count)
    {
        STREAMS_CHECK(count >= 0, kSourceFile);
        // Checked before the inner stream is touched, so a refused read consumes nothing; the
        // error gets the number of missing bytes.
        if (count > Left_())
            Streams::ErrReadBeyondEndOfStream(
                "EntryWindowCore::ReadBytes",
                static_cast<int>(std::min<long long>(count - Left_(), INT_MAX)));
        m_pInner->Read(bytes, count);
        m_nPos += count;
        return count;
    }

private:
    long long Left_() const { return m_nLength - m_nPos; }

    Streams::IReadStreamPtr m_pInner;
    long long m_nStart = 0;
    long long m_nLength = 0;
    long long m_nPos = 0;
};

class EntryWindow : public Streams::StreamClassT<EntryWindow, EntryWindowCore, Streams::IReadStream>
{
public:
    EntryWindow(const Streams::IReadStreamPtr& inner, long long start, long long length)
    {
        GetCore()->Attach(inner, start, length);
    }
    static Holdwell::CoPtr<EntryWindow> Create(const Streams::IReadStreamPtr& inner, long long start,
                                               long long length)
    {
        return New_(inner, start, length);
    }
};

} // namespace

bool MultiFileCompressor::Compress(Textura::StringT<char16_t> fileName, const Streams::IWriteStreamPtr& out,
                                   int level)
{
    m_Compressor.OnProgress = OnProgress;
    const Streams::IReadStreamPtr in(Streams::FileBinaryReadStream::Create(
        fileName, Streams::amRead, Streams::crOpenExisting, Streams::smShareRead, true));
    Streams::IWriteStream& output = *out;
    const long long start = output.Pos64();
    unsigned char length[kLengthSize] = {};
    output.Write(length, kLengthSize);
    if (!m_Compressor.Compress(in, out, 3))
        return false;
    const long long end = output.Pos64();
    // The prefix does not count itself: start 100 and end 158 store 50.
    StoreLength(length, end - start - kLengthSize);
    output.Seek64(start, Streams::dirBegin);
    output.Write(length, kLengthSize);
    // Back behind the data, so that the next entry is appended rather than written over this one.
    output.Seek64(end, Streams::dirBegin);
    return true;
}

bool MultiFileCompressor::Decompress(Textura::StringT<char16_t> fileName, const Streams::IReadStreamPtr& in,
                                     std::uint64_t outputLimit)
{
    Streams::IReadStream& input = *in;
    unsigned char length[kLengthSize];
    input.Read(length, kLengthSize);
    const long long declared = LoadLength(length);
    const long long start = input.Pos64();
    // Seeking to the end only measures the input; the next line restores the position the window
    // relies on.
    const long long end = input.Seek64(0, Streams::dirEnd);
    input.Seek64(start, Streams::dirBegin);
    // A length beyond the input takes what is there; a negative one takes nothing.
    const long long window = std::clamp<long long>(declared, 0, std::max<long long>(end - start, 0));

    FileReplacement target(fileName);
    m_Compressor.OnProgress = OnProgress;
    const bool done = m_Compressor.Decompress(Streams::IReadStreamPtr(EntryWindow::Create(in, start, window)),
                                              target.Stream(), outputLimit);
    // Placed by the window, not by what the decompressor consumed, so the next entry is reachable
    // even after a false result.
    input.Seek64(start + window, Streams::dirBegin);
    if (done)
        target.Commit();
    return done;
}

} // namespace Squeezel
