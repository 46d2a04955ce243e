// The system's one compressor: data in, one plain zlib stream out, and back.
//
// Every compressed form this library writes is a plain zlib stream (two header bytes,
// deflate data made by zlib, the Adler-32 of the data) with nothing of our own around
// it, so any zlib reader or writer is a peer. Decompression expects exactly
// such a stream; a `false` result is how callers recognise data that was stored
// uncompressed.
//
// ZCompressor is the engine of one operation between two byte streams. It reads its
// input kBufferSize bytes at a time (the unit of progress reports) and collects its
// output in a buffer of kOutBufferSize bytes, so that a fast inflate is not cut into
// small pieces. An engine keeps zlib's state from one operation to the next and only
// resets it when the next one is of the same kind (and level): the state of a
// compression is about a quarter of a megabyte, which costs more to make and free
// than compressing a small document. The memory forms compress with a state sized to
// their input instead (see DeflateInMemory_), whose reset clears a hash table of a
// few kilobytes rather than 64 KB. Compressor runs each call on an engine that the
// calling thread keeps idle between calls, and is what the rest of the system uses.
#pragma once

#include <Streams_Interfaces.h>
#include <Textura_String.h>
#include <vosk_Arrays.h>
#include <vosk_Closures.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

struct z_stream_s;

namespace Squeezel {

// The engine's results: zlib's own codes, and zrAborted.
enum ZResultEnum : int
{
    zrStreamEnd = 1,    // the stream ended: the only success
    zrOK = 0,           // no error, but the stream did not end
    zrStreamError = -2, // zlib refused its state or arguments (a level outside -1 to 9)
    zrDataError = -3,   // the input is not a zlib stream or is corrupt
    zrMemError = -4,
    zrBufError = -5, // the input ended before the stream did
    zrAborted = -7,  // AbortProcess
    zrTooLarge = -8, // decompression would produce more bytes than its limit allows
};

// No limit on the bytes a decompression produces.
inline constexpr std::uint64_t kNoOutputLimit = UINT64_MAX;

// Called with the share of the input consumed so far, in percent.
using ProgressHandler = vosk::ClosureT<void(int)>;

class ZCompressor
{
public:
    static constexpr int kBufferSize = 4096;
    static constexpr int kOutBufferSize = 65536;

    explicit ZCompressor(const ProgressHandler& onProgress = ProgressHandler());
    virtual ~ZCompressor();
    ZCompressor(const ZCompressor&) = delete;
    ZCompressor& operator=(const ZCompressor&) = delete;

    // Read `in` from its position to its end, write to `out` at its position; return
    // a ZResultEnum. With a progress handler the input is sought to its end and back
    // once, to learn its length; without one it is only read.
    int Compress(const Streams::IReadStreamPtr& in, const Streams::IWriteStreamPtr& out, int level);
    // Fails with zrTooLarge, having written at most `outputLimit` bytes, when the
    // stream holds more: a small input may inflate to any size.
    int Decompress(const Streams::IReadStreamPtr& in, const Streams::IWriteStreamPtr& out,
                   std::uint64_t outputLimit = kNoOutputLimit);

    // Safe from any thread; the operation stops after the zlib step in progress.
    void SetAbort(bool value) { m_bAbort = value; }

    // The percentage reported for `consumed` of `total` input bytes (100 for an
    // unknown total of 0).
    static int Percentage(std::uint64_t consumed, std::uint64_t total);

protected:
    virtual void DoProgress(int percent);

private:
    int Run_(bool compress, const Streams::IReadStreamPtr& in, const Streams::IWriteStreamPtr& out, int level,
             std::uint64_t outputLimit);
    // The buffer form of Compressor::Decompress: zlib reads the bytes where they lie
    // and writes into the buffer.
    int InflateInMemory_(const unsigned char* bytes, int count, std::vector<unsigned char>& buffer,
                         int& length, std::uint64_t outputLimit);
    // The memory forms of Compressor::Compress without a progress handler: zlib reads
    // the bytes where they lie and writes the whole stream in one step into the output
    // buffer, going on into `overflow` for a stream larger than that buffer; the stream
    // is then overflow's bytes followed by the buffer's first `made`.
    int DeflateInMemory_(const unsigned char* bytes, int count, int level,
                         std::vector<unsigned char>& overflow, int& made);
    int Step_(int flush);
    int Drain_();
    int Percentage_() const;
    // zlib's state for the operation starting: the kept one reset when it fits, else
    // a new one; zlib's result.
    int Start_(bool compress, int level);
    void End_();

    // A raw deflate state (deflate data alone, no zlib header or check value) of one
    // window size, kept for the memory forms' inputs of that size class.
    struct SizedDeflater
    {
        std::unique_ptr<z_stream_s> stream;
        bool started = false; // `stream` holds a state at `level`
        int level = 0;
    };
    // The window sizes of the classes: 2^9 to 2^15 bytes.
    static constexpr int kSmallestWindowBits = 9;
    static constexpr int kSizeClasses = 7;
    // The state of the class of `count` input bytes at `level`, reset or made anew;
    // null with zlib's failure in `init`.
    z_stream_s* StartSized_(int count, int level, int& init);

    friend class Compressor;

    std::unique_ptr<z_stream_s> m_pStream;
    bool m_bStarted = false; // m_pStream holds a state of m_bCompress at m_nLevel
    int m_nLevel = 0;
    SizedDeflater m_Sized[kSizeClasses];
    std::uint64_t m_nInputLength = 0;
    int m_nResult = zrOK;
    bool m_bCompress = false;
    std::uint64_t m_nOutputLimit = kNoOutputLimit;
    bool m_bTooLarge = false;
    unsigned char m_InBuffer[kBufferSize];
    std::unique_ptr<unsigned char[]> m_pOutBuffer; // kOutBufferSize bytes
    std::atomic<bool> m_bAbort{false};
    Streams::IReadStreamPtr m_pIn;
    Streams::IWriteStreamPtr m_pOut;
    ProgressHandler m_OnProgress;
};

// Each operation returns true exactly when a whole zlib stream was written or read.
// `level` is zlib's: -1 (its default, 6) or 0 to 9; the system passes 3. The stream
// forms write at the output's position and leave what they wrote when they fail;
// the array and string forms change their target only on success. Decompression
// reads its input in chunks of ZCompressor::kBufferSize bytes, so the input may stand
// up to kBufferSize - 1 bytes behind the end of the stream afterwards; bytes behind
// the stream are ignored. Every decompression takes a limit on the bytes it produces
// and fails (false) when the stream holds more; the stream form has then written at
// most that many.
class Compressor
{
public:
    Compressor() = default;
    // A copy takes the progress handler; it is idle whatever the original is doing.
    Compressor(const Compressor& other) : OnProgress(other.OnProgress) {}
    Compressor& operator=(const Compressor& other)
    {
        OnProgress = other.OnProgress;
        return *this;
    }

    bool Compress(const Streams::IReadStreamPtr& in, const Streams::IWriteStreamPtr& out, int level) const;
    bool Decompress(const Streams::IReadStreamPtr& in, const Streams::IWriteStreamPtr& out,
                    std::uint64_t outputLimit = kNoOutputLimit) const;

    bool Compress(vosk::ArrayT<unsigned char>& data, int level) const;
    // The `count` bytes at `bytes` compressed into `target`, which takes storage of the
    // stream's size and changes only on success: a blob written elsewhere is compressed
    // where it lies, without a copy of it to compress in place.
    bool Compress(const unsigned char* bytes, int count, vosk::ArrayT<unsigned char>& target,
                  int level) const;
    bool Decompress(vosk::ArrayT<unsigned char>& data, std::uint64_t outputLimit = kNoOutputLimit) const;
    // `source` and `target` may be one array.
    bool Decompress(const vosk::ArrayT<unsigned char>& source, vosk::ArrayT<unsigned char>& target,
                    std::uint64_t outputLimit = kNoOutputLimit) const;

    // `count` bytes inflated into `buffer`, whose bytes are the room zlib writes into
    // (what they held is lost); it grows when they do not suffice. The inflated bytes
    // are its first `length`. A buffer kept from call to call is neither allocated nor
    // cleared again, and nothing is copied. On failure `length` is 0 and the buffer's
    // bytes are undefined. This form reports no progress.
    bool Decompress(const unsigned char* bytes, int count, std::vector<unsigned char>& buffer, int& length,
                    std::uint64_t outputLimit = kNoOutputLimit) const;

    // The string's bytes; the compressed form may hold any byte, zero included.
    bool Compress(Textura::StringT<char>& data, int level) const;
    bool Decompress(Textura::StringT<char>& data, std::uint64_t outputLimit = kNoOutputLimit) const;

    // Aborts the operation running now, from its progress handler or another thread;
    // on an idle compressor nothing happens.
    void AbortProcess() const;

    // Copied into each operation's engine when it starts.
    ProgressHandler OnProgress;

private:
    class RunningScope;
    template <class Operation>
    bool Run_(const Operation& operation) const;
    template <class Target>
    bool CompressInMemory_(const unsigned char* bytes, int count, Target& target, int level) const;
    mutable std::mutex m_RunningLock;
    mutable ZCompressor* m_pRunning = nullptr;
};

// Compresses the file `source` into the file `target` at level 3. The target is
// written under a temporary name beside it and takes its name only on success, so a
// failure leaves an existing target as it was. A source that cannot be opened, or a
// target folder that cannot be written, raises the stream library's error.
bool CompressFile(const Textura::StringT<char16_t>& source, const Textura::StringT<char16_t>& target);

} // namespace Squeezel
