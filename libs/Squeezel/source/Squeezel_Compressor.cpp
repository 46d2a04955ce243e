#include "Squeezel_Compressor.h"

#include "Squeezel_FileReplacement.h"
#include "Squeezel_InMemory.h"

#include <Streams_FileTypedStreams.h>

#include <isa-l/igzip_lib.h>
#include <zlib.h>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <new>

namespace Squeezel {

namespace {

#if defined(__x86_64__)
[[gnu::target("avx")]] void ClearUpperVectorHalves()
{
    _mm256_zeroupper();
}
const bool kHasAvx = __builtin_cpu_supports("avx") != 0;
#endif

// isal_adler32, with the upper halves of the vector registers cleared after it: its AVX2
// code leaves them in use (XINUSE bit 2 stays set), and processors that keep them apart
// then make every later legacy-SSE instruction of the thread pay, and of every thread it
// starts (a thread takes the registers of the one that made it). The server's start saves
// a compressed document and so slowed the SSE2 code of all its request threads about six
// times.
std::uint32_t Adler32(const unsigned char* bytes, std::uint64_t count)
{
    const std::uint32_t check = isal_adler32(1, bytes, count);
#if defined(__x86_64__)
    if (kHasAvx)
        ClearUpperVectorHalves();
#endif
    return check;
}

} // namespace

static_assert(zrStreamEnd == Z_STREAM_END && zrOK == Z_OK && zrStreamError == Z_STREAM_ERROR &&
              zrDataError == Z_DATA_ERROR && zrMemError == Z_MEM_ERROR && zrBufError == Z_BUF_ERROR);

// ---- ZCompressor ---------------------------------------------------------------------

ZCompressor::ZCompressor(const ProgressHandler& onProgress)
    : m_pStream(std::make_unique<z_stream_s>()),
      m_pOutBuffer(std::make_unique_for_overwrite<unsigned char[]>(kOutBufferSize)), m_OnProgress(onProgress)
{}

ZCompressor::~ZCompressor()
{
    End_();
    for (SizedDeflater& sized : m_Sized)
        if (sized.started)
            deflateEnd(sized.stream.get());
}

int ZCompressor::Start_(bool compress, int level)
{
    z_stream_s& z = *m_pStream;
    // A reset state makes the same stream as a new one.
    if (m_bStarted && m_bCompress == compress && (!compress || m_nLevel == level) &&
        (compress ? deflateReset(&z) : inflateReset(&z)) == Z_OK)
        return Z_OK;
    End_();
    z = z_stream_s();
    m_bCompress = compress;
    m_nLevel = level;
    const int init = compress ? deflateInit(&z, level) : inflateInit(&z);
    m_bStarted = init == Z_OK;
    return init;
}

namespace {

// The window of the size class of `count` input bytes: the smallest from 2^9 bytes up
// whose reach (deflate matches at most the window less 262 bytes back) spans the whole
// input, else deflateInit's 32 KiB. With it the memory level is the window's bits less
// 7, deflateInit's 8 for the largest window: the hash table then has at least one head
// for each input byte, and a block takes symbols for half the window (a text that
// compresses makes fewer symbols than half its bytes; noise is cut into a few blocks
// more). Such a state finds the matches the default one finds in all but rare cases,
// and its reset clears a hash table of 1 KiB to 32 KiB where deflateInit's clears
// 64 KiB, for every blob.
int WindowBitsFor(int count)
{
    constexpr int kLookahead = 262; // zlib's MIN_LOOKAHEAD
    int bits = 9;
    while (bits < MAX_WBITS && (1 << bits) - kLookahead < count)
        ++bits;
    return bits;
}

} // namespace

z_stream_s* ZCompressor::StartSized_(int count, int level, int& init)
{
    const int windowBits = WindowBitsFor(count);
    SizedDeflater& sized = m_Sized[windowBits - kSmallestWindowBits];
    if (!sized.stream)
        sized.stream = std::make_unique<z_stream_s>();
    z_stream_s& z = *sized.stream;
    init = Z_OK;
    if (sized.started && sized.level == level && deflateReset(&z) == Z_OK)
        return &z;
    if (sized.started)
        deflateEnd(&z);
    z = z_stream_s();
    sized.level = level;
    const int memLevel = windowBits - 7;
    init = deflateInit2(&z, level, Z_DEFLATED, -windowBits, memLevel, Z_DEFAULT_STRATEGY);
    sized.started = init == Z_OK;
    return sized.started ? &z : nullptr;
}

void ZCompressor::End_()
{
    if (!m_bStarted)
        return;
    m_bCompress ? deflateEnd(m_pStream.get()) : inflateEnd(m_pStream.get());
    m_bStarted = false;
}

int ZCompressor::Compress(const Streams::IReadStreamPtr& in, const Streams::IWriteStreamPtr& out, int level)
{
    return Run_(true, in, out, level, kNoOutputLimit);
}

int ZCompressor::Decompress(const Streams::IReadStreamPtr& in, const Streams::IWriteStreamPtr& out,
                            std::uint64_t outputLimit)
{
    return Run_(false, in, out, 0, outputLimit);
}

void ZCompressor::DoProgress(int percent)
{
    m_OnProgress(percent);
}

int ZCompressor::Percentage(std::uint64_t consumed, std::uint64_t total)
{
    if (total == 0)
        return 100;
    // Above ten million bytes the divisor shrinks instead of the count growing.
    if (total > 10000000)
        return static_cast<int>(consumed / (total / 100));
    return static_cast<int>(consumed * 100 / total);
}

int ZCompressor::Percentage_() const
{
    return Percentage(m_pStream->total_in, m_nInputLength);
}

int ZCompressor::Step_(int flush)
{
    return m_bCompress ? deflate(m_pStream.get(), flush) : inflate(m_pStream.get(), flush);
}

// Writes what the output buffer holds and empties it; the number of bytes written.
// Output past the limit is not written: the operation is over.
int ZCompressor::Drain_()
{
    const int count = kOutBufferSize - static_cast<int>(m_pStream->avail_out);
    if (m_pStream->total_out > m_nOutputLimit) {
        m_bTooLarge = true;
        return 0;
    }
    if (count > 0) {
        // Exact: a short write must fail the operation, not truncate the data.
        m_pOut->Write(m_pOutBuffer.get(), count);
        m_pStream->next_out = m_pOutBuffer.get();
        m_pStream->avail_out = kOutBufferSize;
    }
    return count;
}

int ZCompressor::Run_(bool compress, const Streams::IReadStreamPtr& in, const Streams::IWriteStreamPtr& out,
                      int level, std::uint64_t outputLimit)
{
    // Both streams first: an empty pointer raises before anything is touched.
    Streams::IReadStream& input = *in;
    static_cast<void>(*out);
    m_nResult = zrOK;
    m_nOutputLimit = outputLimit;
    m_bTooLarge = false;
    m_pIn = in;
    m_pOut = out;

    // The length is needed only for percentages; an input without a handler may be
    // one that cannot seek.
    m_nInputLength = 0;
    if (!m_OnProgress.IsEmpty()) {
        const long long start = input.Pos64();
        const long long end = input.Seek64(0, Streams::dirEnd);
        input.Seek64(start, Streams::dirBegin);
        m_nInputLength = end > start ? static_cast<std::uint64_t>(end - start) : 0;
    }

    int init = Start_(compress, level);
    // zlib checks the stream's Adler-32 itself here (the buffer form turns that off).
    if (init == Z_OK && !compress)
        init = inflateValidate(m_pStream.get(), 1);
    // Lets the streams go on every way out, exceptions of the streams included; zlib's
    // state stays for the next operation.
    struct Finish
    {
        ZCompressor& engine;
        ~Finish()
        {
            engine.m_pIn = nullptr;
            engine.m_pOut = nullptr;
        }
    } finish{*this};
    if (init != Z_OK)
        return m_bAbort ? zrAborted : (m_nResult = init);
    z_stream_s& z = *m_pStream;
    z.next_in = m_InBuffer;
    z.avail_in = 0;
    z.next_out = m_pOutBuffer.get();
    z.avail_out = kOutBufferSize;

    while (!m_bAbort) {
        if (z.avail_in == 0 && !input.AtEnd()) {
            z.next_in = m_InBuffer;
            z.avail_in = static_cast<uInt>(input.SoftRead(m_InBuffer, kBufferSize));
        }
        if (z.avail_in == 0)
            break;
        m_nResult = Step_(Z_NO_FLUSH);
        Drain_();
        if (m_nResult != Z_OK || m_bTooLarge)
            break;
        DoProgress(Percentage_());
    }
    while (!m_bAbort && !m_bTooLarge) {
        m_nResult = Step_(Z_FINISH);
        const bool outputFull = z.avail_out == 0;
        // inflate answers Z_BUF_ERROR under Z_FINISH whenever the output buffer filled
        // up before the end; with room again it goes on.
        if (m_nResult == Z_BUF_ERROR && outputFull)
            m_nResult = Z_OK;
        if (Drain_() == 0 || m_nResult != Z_OK)
            break;
    }
    DoProgress(Percentage_());
    return m_bAbort ? zrAborted : m_bTooLarge ? zrTooLarge : m_nResult;
}

int ZCompressor::InflateInMemory_(const unsigned char* bytes, int count, std::vector<unsigned char>& buffer,
                                  int& length, std::uint64_t outputLimit)
{
    length = 0;
    m_nResult = zrOK;
    m_nOutputLimit = outputLimit;
    m_bTooLarge = false;
    int init = Start_(false, 0);
    // The Adler-32 of the inflated bytes is taken once they are all there, by ISA-L's
    // vector code, several times faster than zlib's running sum; zlib still requires
    // the four bytes of the check value after the deflate data.
    if (init == Z_OK)
        init = inflateValidate(m_pStream.get(), 0);
    if (init != Z_OK)
        return m_bAbort ? zrAborted : (m_nResult = init);
    z_stream_s& z = *m_pStream;
    z.next_in = const_cast<unsigned char*>(bytes);
    z.avail_in = static_cast<uInt>(count);
    // At most one byte past the limit is ever made room for, to learn that the stream
    // holds more. A new buffer starts with room for a document's text compressed to a
    // quarter; whenever the room fills it doubles.
    const std::uint64_t most = std::min<std::uint64_t>(outputLimit, INT_MAX - 1) + 1;
    std::uint64_t room = std::min<std::uint64_t>(buffer.size(), most);
    if (room == 0) {
        room = std::min<std::uint64_t>(4ULL * static_cast<unsigned>(count) + 64, most);
        buffer.resize(room);
    }
    while (!m_bAbort) {
        const std::uint64_t written = z.total_out;
        if (written == room) {
            if (room == most) {
                if (most <= outputLimit) // the length is an int
                    throw std::bad_alloc();
                break;
            }
            room = std::min(2 * room, most);
            if (buffer.size() < room)
                buffer.resize(room);
        }
        z.next_out = buffer.data() + written;
        z.avail_out = static_cast<uInt>(room - written);
        m_nResult = inflate(&z, Z_FINISH);
        // Z_BUF_ERROR under Z_FINISH: the room filled up before the end (more room goes
        // on), or the input ended first (the stream is cut off).
        if (m_nResult == Z_BUF_ERROR && z.avail_out == 0)
            m_nResult = Z_OK;
        if (m_nResult != Z_OK)
            break;
    }
    if (z.total_out > m_nOutputLimit)
        m_bTooLarge = true;
    // At the stream's end zlib has read the check value: the last four bytes read, most
    // significant first. One that does not match is zlib's "incorrect data check".
    if (m_nResult == Z_STREAM_END && !m_bTooLarge) {
        const unsigned char* check = z.next_in - 4;
        const std::uint32_t expected = std::uint32_t{check[0]} << 24 | std::uint32_t{check[1]} << 16 |
                                       std::uint32_t{check[2]} << 8 | std::uint32_t{check[3]};
        if (Adler32(buffer.data(), z.total_out) != expected)
            m_nResult = Z_DATA_ERROR;
    }
    const int result = m_bAbort ? zrAborted : m_bTooLarge ? zrTooLarge : m_nResult;
    if (result == zrStreamEnd)
        length = static_cast<int>(z.total_out);
    return result;
}

namespace {

// The two bytes zlib writes before the deflate data of a stream at `level` made by
// deflateInit: deflate with a 32 KiB window, the level's class, no dictionary, and a
// check that makes the pair, most significant first, a multiple of 31. A stream made
// with a smaller window says 32 KiB as well: the header gives the most a reader needs
// to hold, and so the blobs keep the header they always had.
unsigned ZlibHeader(int level)
{
    const int used = level == Z_DEFAULT_COMPRESSION ? 6 : level;
    const unsigned levelClass = used < 2 ? 0 : used < 6 ? 1 : used == 6 ? 2 : 3;
    unsigned header = (Z_DEFLATED + ((MAX_WBITS - 8) << 4)) << 8 | levelClass << 6;
    header += 31 - header % 31;
    return header;
}

} // namespace

// zlib is given the deflate data alone to write, and the stream's wrapper is written
// here: the header zlib would write, and the Adler-32 of the input taken at once by
// ISA-L's vector code, several times faster than zlib's running sum over its input.
// The deflate data come from a state sized to the input (WindowBitsFor).
int ZCompressor::DeflateInMemory_(const unsigned char* bytes, int count, int level,
                                  std::vector<unsigned char>& overflow, int& made)
{
    made = 0;
    m_nResult = zrOK;
    m_nOutputLimit = kNoOutputLimit;
    m_bTooLarge = false;
    int init = Z_OK;
    z_stream_s* const sized = StartSized_(count, level, init);
    if (!sized)
        return m_bAbort ? zrAborted : (m_nResult = init);
    z_stream_s& z = *sized;
    z.next_in = const_cast<unsigned char*>(bytes);
    z.avail_in = static_cast<uInt>(count);
    unsigned char* const out = m_pOutBuffer.get();
    const unsigned header = ZlibHeader(level);
    out[0] = static_cast<unsigned char>(header >> 8);
    out[1] = static_cast<unsigned char>(header);
    z.next_out = out + 2;
    z.avail_out = kOutBufferSize - 2;
    // Given all the input at once and told to finish, deflate makes the bytes it makes
    // of the same input read in chunks: its matches wait for enough input to look
    // ahead whatever the chunks, and the output buffer's size only decides where its
    // output is cut.
    while (!m_bAbort) {
        m_nResult = deflate(&z, Z_FINISH);
        if (m_nResult == Z_STREAM_END || z.avail_out != 0 || (m_nResult != Z_OK && m_nResult != Z_BUF_ERROR))
            break;
        overflow.insert(overflow.end(), out, out + kOutBufferSize);
        z.next_out = out;
        z.avail_out = kOutBufferSize;
        m_nResult = Z_OK;
    }
    if (m_bAbort)
        return zrAborted;
    if (m_nResult == Z_STREAM_END) {
        // The check value, most significant byte first.
        const std::uint32_t check = count > 0 ? Adler32(bytes, static_cast<std::uint64_t>(count)) : 1;
        if (z.avail_out < 4) {
            overflow.insert(overflow.end(), out, out + (kOutBufferSize - z.avail_out));
            z.next_out = out;
            z.avail_out = kOutBufferSize;
        }
        for (int shift = 24; shift >= 0; shift -= 8)
            *z.next_out++ = static_cast<unsigned char>(check >> shift);
        z.avail_out -= 4;
    }
    made = kOutBufferSize - static_cast<int>(z.avail_out);
    return m_nResult;
}

// ---- Compressor ----------------------------------------------------------------------

// Publishes the running engine for AbortProcess and withdraws it on every way out.
class Compressor::RunningScope
{
public:
    RunningScope(const Compressor& owner, ZCompressor& engine) : m_Owner(owner)
    {
        std::lock_guard<std::mutex> lock(m_Owner.m_RunningLock);
        m_Owner.m_pRunning = &engine;
    }
    ~RunningScope()
    {
        std::lock_guard<std::mutex> lock(m_Owner.m_RunningLock);
        m_Owner.m_pRunning = nullptr;
    }
    RunningScope(const RunningScope&) = delete;
    RunningScope& operator=(const RunningScope&) = delete;

private:
    const Compressor& m_Owner;
};

namespace {

// The engine a thread keeps between calls; empty while a call runs on it, so that a
// call nested in a progress handler makes one of its own.
thread_local std::unique_ptr<ZCompressor> t_pIdleEngine;

} // namespace

template <class Operation>
bool Compressor::Run_(const Operation& operation) const
{
    std::unique_ptr<ZCompressor> engine = std::move(t_pIdleEngine);
    if (engine) {
        engine->m_OnProgress = OnProgress;
        engine->m_bAbort = false;
    } else {
        engine = std::make_unique<ZCompressor>(OnProgress);
    }
    bool ended = false;
    {
        RunningScope running(*this, *engine);
        ended = operation(*engine) == zrStreamEnd;
    }
    t_pIdleEngine = std::move(engine);
    return ended;
}

void Compressor::AbortProcess() const
{
    std::lock_guard<std::mutex> lock(m_RunningLock);
    if (m_pRunning)
        m_pRunning->SetAbort(true);
}

bool Compressor::Compress(const Streams::IReadStreamPtr& in, const Streams::IWriteStreamPtr& out,
                          int level) const
{
    return Run_([&](ZCompressor& engine) { return engine.Compress(in, out, level); });
}

bool Compressor::Decompress(const Streams::IReadStreamPtr& in, const Streams::IWriteStreamPtr& out,
                            std::uint64_t outputLimit) const
{
    return Run_([&](ZCompressor& engine) { return engine.Decompress(in, out, outputLimit); });
}

namespace {

// Room for the output of the memory forms at the outset: document text compresses
// to about a quarter.
long long ExpectedCompressed(int size)
{
    return size / 3 + 64;
}
long long ExpectedInflated(int size, std::uint64_t outputLimit)
{
    return static_cast<long long>(std::min<std::uint64_t>(4ULL * static_cast<unsigned>(size), outputLimit));
}

// Without a progress handler the memory forms compress in one step from where the
// bytes lie (the documents' blobs: no streams, no chunk copies). Progress is reported
// per chunk of the stream form; and stored blocks (level 0) are laid out by the
// chunks deflate is handed, so only the stream form makes the bytes it always made.
bool CompressesInMemory(const ProgressHandler& onProgress, int level)
{
    return onProgress.IsEmpty() && level != 0;
}

void TakeDeflated(vosk::ArrayT<unsigned char>& target, const unsigned char* bytes, std::size_t count)
{
    if (count > INT_MAX)
        throw std::bad_alloc();
    // Storage of its own, of the stream's size: the source's may be many times larger.
    vosk::ArrayT<unsigned char> taken;
    taken.SetCountForOverwrite(static_cast<int>(count));
    if (count > 0)
        std::memcpy(taken.GetData(), bytes, count);
    target.Swap(taken);
}

void TakeDeflated(Textura::StringT<char>& target, const unsigned char* bytes, std::size_t count)
{
    if (count > static_cast<std::size_t>(Textura::StringT<char>::kMaxLength))
        throw std::bad_alloc();
    target = Textura::StringT<char>(reinterpret_cast<const char*>(bytes), static_cast<int>(count));
}

const unsigned char* BytesOf(const vosk::ArrayT<unsigned char>& data)
{
    return data.GetData();
}
const unsigned char* BytesOf(const Textura::StringT<char>& data)
{
    return reinterpret_cast<const unsigned char*>(data.c_str());
}
int CountOf(const vosk::ArrayT<unsigned char>& data)
{
    return data.Count();
}
int CountOf(const Textura::StringT<char>& data)
{
    return data.Length();
}

} // namespace

// The target takes its new storage only once the stream is whole, so the bytes may
// be the target's own.
template <class Target>
bool Compressor::CompressInMemory_(const unsigned char* bytes, int count, Target& target, int level) const
{
    return Run_([&](ZCompressor& engine) {
        std::vector<unsigned char> overflow;
        int written = 0;
        const int result = engine.DeflateInMemory_(bytes, count, level, overflow, written);
        if (result != zrStreamEnd)
            return result;
        const unsigned char* held = engine.m_pOutBuffer.get();
        const auto made = static_cast<std::size_t>(written);
        if (overflow.empty()) {
            TakeDeflated(target, held, made);
        } else {
            overflow.insert(overflow.end(), held, held + made);
            TakeDeflated(target, overflow.data(), overflow.size());
        }
        return result;
    });
}

bool Compressor::Compress(vosk::ArrayT<unsigned char>& data, int level) const
{
    if (CompressesInMemory(OnProgress, level))
        return CompressInMemory_(BytesOf(data), CountOf(data), data, level);
    return Private::RunInMemory(data, data, ExpectedCompressed(data.Count()),
                                [&](const Streams::IReadStreamPtr& in, const Streams::IWriteStreamPtr& out) {
                                    return Compress(in, out, level);
                                });
}

bool Compressor::Compress(const unsigned char* bytes, int count, vosk::ArrayT<unsigned char>& target,
                          int level) const
{
    if (CompressesInMemory(OnProgress, level))
        return CompressInMemory_(bytes, count, target, level);
    // The stream form works on an array of its own, which the target takes on success.
    vosk::ArrayT<unsigned char> data;
    data.SetCountForOverwrite(count);
    if (count > 0)
        std::memcpy(data.GetData(), bytes, static_cast<std::size_t>(count));
    if (!Compress(data, level))
        return false;
    target.Swap(data);
    return true;
}

bool Compressor::Decompress(vosk::ArrayT<unsigned char>& data, std::uint64_t outputLimit) const
{
    return Decompress(data, data, outputLimit);
}

bool Compressor::Decompress(const vosk::ArrayT<unsigned char>& source, vosk::ArrayT<unsigned char>& target,
                            std::uint64_t outputLimit) const
{
    return Private::RunInMemory(source, target, ExpectedInflated(source.Count(), outputLimit),
                                [&](const Streams::IReadStreamPtr& in, const Streams::IWriteStreamPtr& out) {
                                    return Decompress(in, out, outputLimit);
                                });
}

bool Compressor::Decompress(const unsigned char* bytes, int count, std::vector<unsigned char>& buffer,
                            int& length, std::uint64_t outputLimit) const
{
    length = 0;
    return Run_([&](ZCompressor& engine) {
        return engine.InflateInMemory_(bytes, count, buffer, length, outputLimit);
    });
}

bool Compressor::Compress(Textura::StringT<char>& data, int level) const
{
    if (CompressesInMemory(OnProgress, level))
        return CompressInMemory_(BytesOf(data), CountOf(data), data, level);
    return Private::RunInMemory(data, data, ExpectedCompressed(data.Length()),
                                [&](const Streams::IReadStreamPtr& in, const Streams::IWriteStreamPtr& out) {
                                    return Compress(in, out, level);
                                });
}

bool Compressor::Decompress(Textura::StringT<char>& data, std::uint64_t outputLimit) const
{
    return Private::RunInMemory(data, data, ExpectedInflated(data.Length(), outputLimit),
                                [&](const Streams::IReadStreamPtr& in, const Streams::IWriteStreamPtr& out) {
                                    return Decompress(in, out, outputLimit);
                                });
}

// ---- files ---------------------------------------------------------------------------

bool CompressFile(const Textura::StringT<char16_t>& source, const Textura::StringT<char16_t>& target)
{
    const Streams::IReadStreamPtr in(Streams::FileBinaryReadStream::Create(
        source, Streams::amRead, Streams::crOpenExisting, Streams::smShareRead, true));
    FileReplacement replacement(target);
    if (!Compressor().Compress(in, replacement.Stream(), 3))
        return false;
    replacement.Commit();
    return true;
}

} // namespace Squeezel
