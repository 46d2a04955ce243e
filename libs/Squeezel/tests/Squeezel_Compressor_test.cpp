#include "Squeezel_TestSupport.h"

#include <Squeezel_Compressor.h>
#include <Streams_FileTypedStreams.h>

#include <gmock/gmock.h>

#include <zlib.h>

#include <numeric>
#include <thread>
#include <utility>
#include <vector>

#include <sys/stat.h>

#if defined(__x86_64__)
#include <cpuid.h>
#include <immintrin.h>
#endif

namespace {

using namespace SqueezelTest;
using Squeezel::Compressor;
using testing::HasSubstr;

// Streams made by another zlib writer (Python's zlib module).
const std::string kXml = "<?xml version=\"1.0\"?><doc>Kelmar Kelmar Kelmar</doc>";
const std::string kXmlLevel3 =
    Bytes({0x78, 0x5E, 0xB3, 0xB1, 0xAF, 0xC8, 0xCD, 0x51, 0x28, 0x4B, 0x2D, 0x2A, 0xCE, 0xCC, 0xCF, 0xB3,
           0x55, 0x32, 0xD4, 0x33, 0x50, 0xB2, 0xB7, 0xB3, 0x49, 0xC9, 0x4F, 0xB6, 0xF3, 0x4E, 0xCD, 0xC9,
           0x4D, 0x2C, 0x52, 0x40, 0xA1, 0x6C, 0xF4, 0x41, 0x32, 0x00, 0xC7, 0x4A, 0x11, 0x63});
// Level 9, a 512-byte window, Huffman codes only.
const std::string kXmlHuffmanOnly =
    Bytes({0x18, 0x19, 0xB3, 0xB1, 0xAF, 0xC8, 0xCD, 0x51, 0x28, 0x4B, 0x2D, 0x2A, 0xCE, 0xCC, 0xCF,
           0xB3, 0x55, 0x32, 0xD4, 0x33, 0x50, 0xB2, 0xB7, 0xB3, 0x49, 0xC9, 0x4F, 0xB6, 0xF3, 0x4E,
           0xCD, 0xC9, 0x4D, 0x2C, 0x52, 0xF0, 0x4E, 0xCD, 0xC9, 0x4D, 0x2C, 0x52, 0xF0, 0x4E, 0xCD,
           0xC9, 0x4D, 0x2C, 0xB2, 0xD1, 0x4F, 0xC9, 0x4F, 0xB6, 0x03, 0x00, 0xC7, 0x4A, 0x11, 0x63});
const std::string kAbcStored =
    Bytes({0x78, 0x01, 0x01, 0x03, 0x00, 0xFC, 0xFF, 0x61, 0x62, 0x63, 0x02, 0x4D, 0x01, 0x27});
const std::string kEmptyLevel9 = Bytes({0x78, 0xDA, 0x03, 0x00, 0x00, 0x00, 0x00, 0x01});
// "A" in a block whose literal/length code is incomplete (one code of one bit, one of
// two), with the right check value: zlib refuses the code, though every code read is
// in it.
const std::string kIncompleteCode = Bytes({0x78, 0x9C, 0x05, 0xC0, 0x01, 0x09, 0x00, 0x00, 0x00, 0x80,
                                           0xA0, 0x6D, 0xFE, 0x3F, 0x15, 0x02, 0x00, 0x42, 0x00, 0x42});

std::string ZlibUncompress(const std::string& compressed, std::size_t size)
{
    std::string data(size + 1, '\0');
    uLongf length = data.size();
    EXPECT_EQ(Z_OK, uncompress(reinterpret_cast<Bytef*>(data.data()), &length,
                               reinterpret_cast<const Bytef*>(compressed.data()), compressed.size()));
    data.resize(length);
    return data;
}

TEST(Compressor, WritesThePlainZlibStreamOfAnotherWriter)
{
    struct Case
    {
        std::string data;
        int level;
        std::string expected;
    } cases[] = {
        {"", 3, Bytes({0x78, 0x5E, 0x03, 0x00, 0x00, 0x00, 0x00, 0x01})},
        {"", 9, kEmptyLevel9},
        {"abc", 0, kAbcStored},
        {kXml, 3, kXmlLevel3},
    };
    for (const Case& c : cases) {
        Textura::StringT<char> text = Narrow(c.data);
        EXPECT_TRUE(Compressor().Compress(text, c.level));
        EXPECT_EQ(c.expected, Std(text)) << c.level;
    }
}

TEST(Compressor, ReadsTheStreamsOfAnotherWriter)
{
    const std::pair<std::string, std::string> cases[] = {
        {kXmlLevel3, kXml}, {kXmlHuffmanOnly, kXml}, {kAbcStored, "abc"}, {kEmptyLevel9, ""}};
    for (const auto& [stream, data] : cases) {
        Textura::StringT<char> text = Narrow(stream);
        EXPECT_TRUE(Compressor().Decompress(text));
        EXPECT_EQ(data, Std(text));
    }
}

TEST(Compressor, RoundTripsThroughZlibAtEveryLevel)
{
    // Larger than many buffers, with all byte values, so that every loop turns.
    const std::string data = SampleData(100000);
    for (int level : {-1, 0, 1, 3, 9}) {
        vosk::ArrayT<unsigned char> array = Array(data);
        ASSERT_TRUE(Compressor().Compress(array, level));
        const std::string compressed = Std(array);
        EXPECT_EQ(data, ZlibUncompress(compressed, data.size())) << level;

        ASSERT_TRUE(Compressor().Decompress(array));
        EXPECT_EQ(data, Std(array)) << level;
    }
}

std::string ZlibCompress(const std::string& data, int level)
{
    std::string compressed(compressBound(data.size()), '\0');
    uLongf length = compressed.size();
    EXPECT_EQ(Z_OK, compress2(reinterpret_cast<Bytef*>(compressed.data()), &length,
                              reinterpret_cast<const Bytef*>(data.data()), data.size(), level));
    compressed.resize(length);
    return compressed;
}

// An engine, and the one a thread keeps between calls, goes from one operation to the
// next with zlib's state reset or made anew: each stream is the one a fresh zlib
// writes, whatever ran before (a larger input, another level, a decompression, a
// failure).
TEST(Compressor, EachOperationOfAnEngineWritesWhatAFreshZlibWrites)
{
    const std::string large = SampleData(100000), small = SampleData(700);
    const std::pair<std::string, int> steps[] = {
        {large, 3}, {small, 3}, {"", 3}, {small, 9}, {large, 3}, {kXml, 0}, {small, 3},
    };
    Squeezel::ZCompressor engine;
    for (const auto& [data, level] : steps) {
        SCOPED_TRACE(testing::Message() << data.size() << " bytes at level " << level);
        const std::string expected = ZlibCompress(data, level);
        Textura::StringT<char> text = Narrow(data);
        ASSERT_TRUE(Compressor().Compress(text, level));
        EXPECT_EQ(expected, Std(text));
        const auto out = Streams::DynamicMemWriteStream::Create();
        ASSERT_EQ(Squeezel::zrStreamEnd,
                  engine.Compress(ReadFrom(data), Streams::IWriteStreamPtr(out), level));
        EXPECT_EQ(expected, Written(out));

        // A decompression and a refused one in between change nothing of the next.
        EXPECT_TRUE(Compressor().Decompress(text));
        EXPECT_EQ(data, Std(text));
        EXPECT_EQ(Squeezel::zrDataError,
                  engine.Decompress(ReadFrom(kXml),
                                    Streams::IWriteStreamPtr(Streams::DynamicMemWriteStream::Create())));
        Textura::StringT<char> refused = Narrow(kXml);
        EXPECT_FALSE(Compressor().Compress(refused, 10));
    }
}

// Bytes that do not compress: their stream is larger than the engine's output buffer
// sooner than any text's.
std::string NoiseData(std::size_t size)
{
    std::string data(size, '\0');
    unsigned state = 777;
    for (char& ch : data) {
        state = state * 1103515245 + 12345;
        ch = static_cast<char>(state >> 23);
    }
    return data;
}

const unsigned char* BytesOf(const std::string& data)
{
    return reinterpret_cast<const unsigned char*>(data.data());
}

int CountOf(const std::string& data)
{
    return static_cast<int>(data.size());
}

// The memory forms without a progress handler hand zlib all the bytes at once, from
// a state sized to the input up to 16 KiB and deflateInit's own beyond: above that
// the stream is the one the stream form writes chunk by chunk, at every level and
// around the sizes of zlib's window and of the output buffer (a stream that outgrows
// it); below it each form writes a stream that plain zlib inflates to the input, no
// more than a few bytes longer than the stream form's. Level 0 and a handler take
// the stream form; with a handler they report progress as it does. The form that
// writes into another array replaces what that array held.
TEST(Compressor, TheMemoryFormsWriteTheBytesOfTheStreamForm)
{
    std::vector<std::string> inputs = {"", "a", kXml, NoiseData(70000), NoiseData(200000)};
    for (std::size_t size : {4095, 4096, 4097, 32768, 65536, 65800, 300000})
        inputs.push_back(SampleData(size));
    Squeezel::ZCompressor engine;
    for (const int level : {-1, 0, 1, 3, 4, 6, 9}) {
        for (const std::string& data : inputs) {
            SCOPED_TRACE(testing::Message() << data.size() << " bytes at level " << level);
            const auto out = Streams::DynamicMemWriteStream::Create();
            ASSERT_EQ(Squeezel::zrStreamEnd,
                      engine.Compress(ReadFrom(data), Streams::IWriteStreamPtr(out), level));
            const std::string streamed = Written(out);
            Textura::StringT<char> text = Narrow(data);
            ASSERT_TRUE(Compressor().Compress(text, level));
            if (data.size() > 16384 || level == 0) {
                EXPECT_EQ(streamed, Std(text));
            } else {
                EXPECT_EQ(data, ZlibUncompress(Std(text), data.size()));
                EXPECT_LE(Std(text).size(), streamed.size() + streamed.size() / 100 + 8);
            }
            vosk::ArrayT<unsigned char> array = Array(data);
            ASSERT_TRUE(Compressor().Compress(array, level));
            EXPECT_EQ(Std(text), Std(array));
            vosk::ArrayT<unsigned char> target = Array("stale bytes");
            ASSERT_TRUE(Compressor().Compress(BytesOf(data), CountOf(data), target, level));
            EXPECT_EQ(Std(text), Std(target));
        }
    }

    Compressor compressor;
    std::vector<int> percents;
    struct Log
    {
        std::vector<int>* percents;
        void OnProgress(int percent) { percents->push_back(percent); }
    } log{&percents};
    compressor.OnProgress.Bind<Log, &Log::OnProgress>(&log);
    const std::string sample = SampleData(10000);
    Textura::StringT<char> text = Narrow(sample);
    EXPECT_TRUE(compressor.Compress(text, 3));
    EXPECT_EQ((std::vector<int>{40, 81, 100, 100}), percents);
    percents.clear();
    vosk::ArrayT<unsigned char> target;
    EXPECT_TRUE(compressor.Compress(BytesOf(sample), CountOf(sample), target, 3));
    EXPECT_EQ((std::vector<int>{40, 81, 100, 100}), percents);
    EXPECT_EQ(Std(text), Std(target));
}

// The states the memory forms keep per size class, reset for the next input of the
// class or made anew at another level, write streams that plain zlib inflates to
// the input, with zlib's header for a 32 KiB window at the level's class, whatever
// ran before on the thread: inputs on both sides of each class's bounds (250 and
// 16122 bytes), a document's blob, inputs past the window, and noise.
TEST(Compressor, BlobsOfEverySizeClassInflateThroughPlainZlib)
{
    const std::string inputs[] = {
        "",
        "a",
        SampleData(250),
        SampleData(251),
        SampleData(1870),
        NoiseData(3000),
        SampleData(3000),
        SampleData(16122),
        SampleData(16123),
        SampleData(40000),
        SampleData(200000),
    };
    for (const int level : {3, 9, 3, 1}) {
        for (const std::string& data : inputs) {
            SCOPED_TRACE(testing::Message() << data.size() << " bytes at level " << level);
            vosk::ArrayT<unsigned char> blob;
            ASSERT_TRUE(Compressor().Compress(BytesOf(data), CountOf(data), blob, level));
            const std::string stream = Std(blob);
            ASSERT_GE(stream.size(), 6u);
            EXPECT_EQ(ZlibCompress("", level).substr(0, 2), stream.substr(0, 2));
            EXPECT_EQ(data, ZlibUncompress(stream, data.size()));
        }
    }
}

// The memory forms write the stream's check value after the deflate data, across the
// end of the engine's output buffer too. Noise is stored, in blocks of some thousand
// bytes: a byte more of it is a byte more of the stream, whose end so steps over the
// buffer's end one byte at a time.
TEST(Compressor, TheCheckValueOfAMemoryFormGoesOnPastTheOutputBuffer)
{
    constexpr std::size_t kBuffer = Squeezel::ZCompressor::kOutBufferSize;
    std::vector<std::size_t> lengths;
    for (std::size_t size = kBuffer - 80; size < kBuffer + 20; ++size) {
        const std::string data = NoiseData(size);
        const std::string expected = ZlibCompress(data, 1);
        vosk::ArrayT<unsigned char> array = Array(data);
        ASSERT_TRUE(Compressor().Compress(array, 1));
        ASSERT_EQ(expected, Std(array)) << size << " bytes";
        lengths.push_back(expected.size());
    }
    // The streams whose four last bytes lie on both sides of the buffer's end, or
    // begin right after it, were among them.
    for (std::size_t length = kBuffer + 1; length <= kBuffer + 4; ++length)
        EXPECT_THAT(lengths, testing::Contains(length));
}

TEST(Compressor, StreamFormsWriteAtTheOutputPositionAndIgnoreBytesBehindTheStream)
{
    const auto out = Streams::DynamicMemWriteStream::Create();
    out->Write("head", 4);
    EXPECT_TRUE(Compressor().Compress(ReadFrom(kXml), Streams::IWriteStreamPtr(out), 3));
    EXPECT_EQ("head" + kXmlLevel3, Written(out));

    const std::string followed = kXmlLevel3 + "trailing bytes";
    const auto inflated = Streams::DynamicMemWriteStream::Create();
    EXPECT_TRUE(Compressor().Decompress(ReadFrom(followed), Streams::IWriteStreamPtr(inflated)));
    EXPECT_EQ(kXml, Written(inflated));
}

TEST(Compressor, FailsOnWhatIsNoCompleteStreamAndLeavesTheDataAsItWas)
{
    std::string corruptCheck = kXmlLevel3;
    corruptCheck.back() ^= 1;
    const std::string cases[] = {
        kXml, // data stored without compression
        "",
        kXmlLevel3.substr(0, kXmlLevel3.size() - 1),
        kXmlLevel3.substr(0, 10),
        corruptCheck,
        kIncompleteCode,
    };
    for (const std::string& input : cases) {
        Textura::StringT<char> text = Narrow(input);
        EXPECT_FALSE(Compressor().Decompress(text)) << input;
        EXPECT_EQ(input, Std(text));

        vosk::ArrayT<unsigned char> array = Array(input), target = Array("unchanged");
        EXPECT_FALSE(Compressor().Decompress(array, target));
        EXPECT_EQ("unchanged", Std(target));
    }
}

#if defined(__x86_64__)
// Whether the upper halves of the vector registers are in use (XINUSE bit 2), where the
// processor tells: it has AVX and XGETBV with ECX = 1, and clearing them clears the bit.
bool UpperHalvesInUse(bool& known)
{
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    known = __builtin_cpu_supports("avx") && __get_cpuid_count(0xD, 1, &eax, &ebx, &ecx, &edx) && (eax & 4);
    if (!known)
        return false;
    unsigned low = 0, high = 0;
    asm volatile("xgetbv" : "=a"(low), "=d"(high) : "c"(1));
    return (low & 4) != 0;
}

[[gnu::target("avx")]] void ClearUpperHalves()
{
    _mm256_zeroupper();
}

// The memory forms' check value comes from ISA-L, whose AVX2 code leaves the upper halves
// of the vector registers in use; the thread's later SSE code (and that of every thread it
// starts) then runs several times slower on some processors. Compressing and inflating
// leave them as they found them: clear.
TEST(Compressor, TheMemoryFormsLeaveTheUpperVectorHalvesClear)
{
    bool known = false;
    ClearUpperHalves();
    if (UpperHalvesInUse(known) || !known)
        GTEST_SKIP() << "the processor does not tell whether the upper halves are in use";
    for (const std::string& data : {std::string("a"), SampleData(5000), NoiseData(70000)}) {
        SCOPED_TRACE(data.size());
        vosk::ArrayT<unsigned char> array = Array(data);
        ASSERT_TRUE(Compressor().Compress(array, 3));
        EXPECT_FALSE(UpperHalvesInUse(known));
        ClearUpperHalves();
        ASSERT_TRUE(Compressor().Decompress(array));
        EXPECT_FALSE(UpperHalvesInUse(known));
        EXPECT_EQ(data, Std(array));
    }
}
#endif

TEST(Compressor, EngineReportsZlibResults)
{
    const std::pair<std::string, int> cases[] = {
        {kXmlLevel3, Squeezel::zrStreamEnd},
        {kXml, Squeezel::zrDataError},
        {kXmlLevel3.substr(0, 20), Squeezel::zrBufError},
        {"", Squeezel::zrBufError},
    };
    for (const auto& [input, result] : cases) {
        Squeezel::ZCompressor engine;
        EXPECT_EQ(result, engine.Decompress(ReadFrom(input), Streams::IWriteStreamPtr(
                                                                 Streams::DynamicMemWriteStream::Create())));
    }
}

// A few kilobytes that inflate to 4 MB of zeros: every form stops at its limit.
TEST(Compressor, DecompressionStopsAtItsOutputLimit)
{
    const std::size_t size = 4 << 20;
    std::string bomb(compressBound(size), '\0');
    {
        const std::string zeros(size, '\0');
        uLongf length = bomb.size();
        ASSERT_EQ(Z_OK, compress2(reinterpret_cast<Bytef*>(bomb.data()), &length,
                                  reinterpret_cast<const Bytef*>(zeros.data()), zeros.size(), 9));
        bomb.resize(length);
    }
    for (const std::uint64_t limit : {std::uint64_t{0}, std::uint64_t{1000}, std::uint64_t{size - 1}}) {
        SCOPED_TRACE(limit);
        Squeezel::ZCompressor engine;
        const auto out = Streams::DynamicMemWriteStream::Create();
        EXPECT_EQ(Squeezel::zrTooLarge,
                  engine.Decompress(ReadFrom(bomb), Streams::IWriteStreamPtr(out), limit));
        EXPECT_GE(limit, static_cast<std::uint64_t>(out->GetByteSize()));
        EXPECT_FALSE(Compressor().Decompress(ReadFrom(bomb), Streams::IWriteStreamPtr(out), limit));

        vosk::ArrayT<unsigned char> array = Array(bomb), target = Array("unchanged");
        EXPECT_FALSE(Compressor().Decompress(array, target, limit));
        EXPECT_EQ("unchanged", Std(target));
        EXPECT_FALSE(Compressor().Decompress(array, limit));
        EXPECT_EQ(bomb, Std(array));
        Textura::StringT<char> text = Narrow(bomb);
        EXPECT_FALSE(Compressor().Decompress(text, limit));
        EXPECT_EQ(bomb, Std(text));
    }
    Textura::StringT<char> text = Narrow(bomb);
    EXPECT_TRUE(Compressor().Decompress(text, size)); // exactly the limit is allowed
    EXPECT_EQ(static_cast<int>(size), text.Length());
    Textura::StringT<char> empty = Narrow(kEmptyLevel9);
    EXPECT_TRUE(Compressor().Decompress(empty, 0));
    EXPECT_EQ(0, empty.Length());
}

TEST(Compressor, ALevelZlibRefusesIsAStreamError)
{
    for (int level : {-2, 10}) {
        Squeezel::ZCompressor engine;
        EXPECT_EQ(Squeezel::zrStreamError,
                  engine.Compress(ReadFrom(kXml),
                                  Streams::IWriteStreamPtr(Streams::DynamicMemWriteStream::Create()), level));
        Textura::StringT<char> text = Narrow(kXml);
        EXPECT_FALSE(Compressor().Compress(text, level));
        EXPECT_EQ(kXml, Std(text));
        vosk::ArrayT<unsigned char> target = Array("unchanged");
        EXPECT_FALSE(Compressor().Compress(BytesOf(kXml), CountOf(kXml), target, level));
        EXPECT_EQ("unchanged", Std(target));
    }
}

// The buffer form answers as the stream form and gives its bytes, at and around each
// output limit, for streams that inflate to many times their size, stand before other
// bytes or are cut off, into a new buffer, a small one and a large one kept from before.
TEST(Compressor, TheBufferFormAnswersAsTheStreamForm)
{
    std::string zeros(300000, '\0'), zerosCompressed(compressBound(zeros.size()), '\0');
    uLongf compressedLength = zerosCompressed.size();
    ASSERT_EQ(Z_OK, compress2(reinterpret_cast<Bytef*>(zerosCompressed.data()), &compressedLength,
                              reinterpret_cast<const Bytef*>(zeros.data()), zeros.size(), 9));
    zerosCompressed.resize(compressedLength);
    Textura::StringT<char> sample = Narrow(SampleData(100000));
    ASSERT_TRUE(Compressor().Compress(sample, 3));
    std::vector<std::string> inputs = {kXmlLevel3,
                                       kXmlHuffmanOnly,
                                       kAbcStored,
                                       kEmptyLevel9,
                                       zerosCompressed,
                                       Std(sample),
                                       kXmlLevel3 + "behind",
                                       kXml,
                                       kIncompleteCode,
                                       zerosCompressed.substr(0, zerosCompressed.size() / 2)};
    // The check value: each of its bytes wrong, the stream cut inside it, and wrong
    // while more bytes follow.
    for (const std::string& whole : {kXmlLevel3, kEmptyLevel9, zerosCompressed}) {
        for (std::size_t back = 1; back <= 4; ++back) {
            std::string wrong = whole;
            wrong[wrong.size() - back] ^= 0x10;
            inputs.push_back(wrong);
            inputs.push_back(wrong + "behind");
            inputs.push_back(whole.substr(0, whole.size() - back));
        }
    }
    const std::size_t bufferSizes[] = {0, 1, 1 << 20};
    for (const std::string& input : inputs) {
        const auto whole = Streams::DynamicMemWriteStream::Create();
        Squeezel::ZCompressor().Decompress(ReadFrom(input), Streams::IWriteStreamPtr(whole));
        const std::uint64_t size = Written(whole).size();
        for (const std::uint64_t limit :
             {Squeezel::kNoOutputLimit, size, size + 1, size - 1, std::uint64_t{0}}) {
            const auto out = Streams::DynamicMemWriteStream::Create();
            const bool expected =
                Squeezel::ZCompressor().Decompress(ReadFrom(input), Streams::IWriteStreamPtr(out), limit) ==
                Squeezel::zrStreamEnd;
            for (const std::size_t bufferSize : bufferSizes) {
                SCOPED_TRACE(testing::Message()
                             << input.size() << " bytes, limit " << limit << ", buffer " << bufferSize);
                std::vector<unsigned char> buffer(bufferSize, 0xAB);
                int length = -1;
                EXPECT_EQ(expected,
                          Compressor().Decompress(reinterpret_cast<const unsigned char*>(input.data()),
                                                  static_cast<int>(input.size()), buffer, length, limit));
                EXPECT_EQ(expected ? Written(out) : "",
                          std::string(reinterpret_cast<const char*>(buffer.data()),
                                      static_cast<std::size_t>(length)));
                EXPECT_GE(buffer.size(), static_cast<std::size_t>(length));
            }
        }
    }
}

// The forms share the thread's engine, and the buffer form checks the Adler-32 in its
// own way: whichever form ran before, a wrong check value fails both and a right one
// reads in both.
TEST(Compressor, EachFormChecksTheCheckValueWhicheverRanBefore)
{
    std::string wrong = kXmlLevel3;
    wrong.back() ^= 1;
    const Compressor compressor;
    std::vector<unsigned char> buffer;
    for (int round = 0; round < 2; ++round) {
        for (const auto& [input, valid] : {std::pair{kXmlLevel3, true}, std::pair{wrong, false}}) {
            int length = -1;
            EXPECT_EQ(valid, compressor.Decompress(reinterpret_cast<const unsigned char*>(input.data()),
                                                   static_cast<int>(input.size()), buffer, length));
            Textura::StringT<char> text = Narrow(input);
            EXPECT_EQ(valid, compressor.Decompress(text));
            EXPECT_EQ(valid ? kXml : input, Std(text));
        }
    }
}

TEST(Compressor, DecompressesAnArrayIntoItself)
{
    vosk::ArrayT<unsigned char> array = Array(kXmlLevel3);
    EXPECT_TRUE(Compressor().Decompress(array, array));
    EXPECT_EQ(kXml, Std(array));
}

TEST(Compressor, StreamFailuresAndEmptyPointersPassThrough)
{
    Compressor compressor;
    EXPECT_THAT(RaisedText([&] {
                    compressor.Compress(Streams::IReadStreamPtr(),
                                        Streams::IWriteStreamPtr(Streams::DynamicMemWriteStream::Create()),
                                        3);
                }),
                HasSubstr("Attempt to dereference null pointer"));

    // A fixed block too small for the stream: the write fails instead of cutting the
    // stream short.
    char block[10];
    const std::string data = SampleData(5000);
    EXPECT_THAT(RaisedText([&] {
                    compressor.Compress(
                        ReadFrom(data),
                        Streams::IWriteStreamPtr(Streams::MemWriteStream::Create(block, block + 10)), 3);
                }),
                HasSubstr("beyond end of stream"));
}

class ProgressLog
{
public:
    explicit ProgressLog(Compressor& compressor, int abortAtCall = 0)
        : m_Compressor(compressor), m_nAbortAtCall(abortAtCall)
    {
        compressor.OnProgress.Bind<ProgressLog, &ProgressLog::OnProgress>(this);
    }
    void OnProgress(int percent)
    {
        percents.push_back(percent);
        if (static_cast<int>(percents.size()) == m_nAbortAtCall)
            m_Compressor.AbortProcess();
    }
    std::vector<int> percents;

private:
    Compressor& m_Compressor;
    int m_nAbortAtCall;
};

TEST(Compressor, ReportsTheShareOfTheInputConsumed)
{
    Compressor compressor;
    ProgressLog log(compressor);
    EXPECT_TRUE(compressor.Compress(ReadFrom(""),
                                    Streams::IWriteStreamPtr(Streams::DynamicMemWriteStream::Create()), 3));
    EXPECT_EQ(std::vector<int>{100}, log.percents);

    // 10,000 bytes: one call per 4,096-byte chunk and one at the end.
    log.percents.clear();
    const std::string small = SampleData(10000);
    EXPECT_TRUE(compressor.Compress(ReadFrom(small),
                                    Streams::IWriteStreamPtr(Streams::DynamicMemWriteStream::Create()), 3));
    EXPECT_EQ((std::vector<int>{40, 81, 100, 100}), log.percents);

    // 20,000,000 bytes: steps of at most 4,096 bytes, each a 200,000th of the total
    // at most, so every percentage from 0 to 100 is reported, in order.
    log.percents.clear();
    const std::string zeros(20000000, '\0');
    EXPECT_TRUE(compressor.Compress(ReadFrom(zeros),
                                    Streams::IWriteStreamPtr(Streams::DynamicMemWriteStream::Create()), 3));
    EXPECT_GE(log.percents.size(), 4884u);
    EXPECT_TRUE(std::is_sorted(log.percents.begin(), log.percents.end()));
    std::vector<int> distinct = log.percents;
    distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
    std::vector<int> all(101);
    std::iota(all.begin(), all.end(), 0);
    EXPECT_EQ(all, distinct);

    // Decompression counts compressed bytes; the step that ends the stream
    // reports nothing.
    log.percents.clear();
    EXPECT_TRUE(compressor.Decompress(ReadFrom(kXmlLevel3),
                                      Streams::IWriteStreamPtr(Streams::DynamicMemWriteStream::Create())));
    EXPECT_EQ(std::vector<int>{100}, log.percents);
}

// A second thread aborts while the operation waits in its progress handler.
TEST(Compressor, AbortFromAnotherThreadEndsTheOperation)
{
    struct Handler
    {
        Compressor* compressor;
        int calls = 0;
        void OnProgress(int)
        {
            if (++calls == 1)
                std::thread([this] { compressor->AbortProcess(); }).join();
        }
    } handler;
    Compressor compressor;
    handler.compressor = &compressor;
    compressor.OnProgress.Bind<Handler, &Handler::OnProgress>(&handler);
    const std::string data = SampleData(50000);
    EXPECT_FALSE(compressor.Compress(ReadFrom(data),
                                     Streams::IWriteStreamPtr(Streams::DynamicMemWriteStream::Create()), 3));
    EXPECT_EQ(2, handler.calls);
}

TEST(Compressor, PercentagesHoldBeyondFourGigabytes)
{
    const struct
    {
        std::uint64_t consumed, total;
        int percent;
    } cases[] = {
        {0, 0, 100},
        {5, 0, 100},
        {4096, 10000, 40},
        {10000000, 10000000, 100},
        {4096, 20000000, 0},
        {400000, 20000000, 2},
        {2500000000ull, 5000000000ull, 50},
        {5000000000ull, 5000000000ull, 100},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.percent, Squeezel::ZCompressor::Percentage(c.consumed, c.total)) << c.consumed;
}

TEST(Compressor, AbortEndsTheOperationAfterTheStepInProgress)
{
    Compressor compressor;
    ProgressLog log(compressor, 1);
    const std::string data = SampleData(50000);
    const auto out = Streams::DynamicMemWriteStream::Create();
    EXPECT_FALSE(compressor.Compress(ReadFrom(data), Streams::IWriteStreamPtr(out), 3));
    EXPECT_EQ(2u, log.percents.size()); // the aborting call and the final one
    EXPECT_EQ(log.percents[0], log.percents[1]);

    // What was written stays, and is the start of a stream that goes on.
    vosk::ArrayT<unsigned char> partial = Array(Written(out));
    EXPECT_FALSE(compressor.Decompress(partial));

    // An abort while idle reaches no later operation.
    compressor.AbortProcess();
    Compressor other;
    other.AbortProcess();
    Textura::StringT<char> text = Narrow(kXml);
    EXPECT_TRUE(compressor.Compress(text, 3));
    EXPECT_TRUE(other.Decompress(text));
    EXPECT_EQ(kXml, Std(text));
}

// ---- files ---------------------------------------------------------------------------

TEST(CompressFile, WritesTheZlibStreamOfTheFileAndReplacesAnExistingTarget)
{
    ScratchFolder folder;
    const std::string data = SampleData(30000);
    WriteFile(folder.Path("source.xml"), data);
    WriteFile(folder.Path("target.kzip"), "previous content");
    ::chmod(folder.Path("target.kzip").c_str(), 0640);

    EXPECT_TRUE(Squeezel::CompressFile(folder.Name("source.xml"), folder.Name("target.kzip")));
    EXPECT_EQ(data, ZlibUncompress(ReadFile(folder.Path("target.kzip")), data.size()));
    struct stat st
    {};
    ASSERT_EQ(0, ::stat(folder.Path("target.kzip").c_str(), &st));
    EXPECT_EQ(0640u, st.st_mode & 07777); // the replaced file's mode is kept
    EXPECT_EQ((std::vector<std::string>{"source.xml", "target.kzip"}), folder.Entries());

    // A new target in a folder written with backslashes.
    Textura::StringT<char16_t> backslashed = folder.Name("new.kzip");
    backslashed.ReplaceAllOccurrences(u'/', u'\\');
    EXPECT_TRUE(Squeezel::CompressFile(folder.Name("source.xml"), backslashed));
    EXPECT_EQ(data, ZlibUncompress(ReadFile(folder.Path("new.kzip")), data.size()));
}

TEST(CompressFile, AFailureLeavesTheTargetAsItWas)
{
    ScratchFolder folder;
    WriteFile(folder.Path("target.kzip"), "previous content");
    EXPECT_THAT(
        RaisedText([&] { Squeezel::CompressFile(folder.Name("missing.xml"), folder.Name("target.kzip")); }),
        HasSubstr("missing.xml"));
    EXPECT_EQ("previous content", ReadFile(folder.Path("target.kzip")));

    WriteFile(folder.Path("source.xml"), "data");
    EXPECT_THAT(RaisedText([&] {
                    Squeezel::CompressFile(folder.Name("source.xml"),
                                           folder.Name("no-such-folder/target.kzip"));
                }),
                HasSubstr("no-such-folder"));
    EXPECT_EQ((std::vector<std::string>{"source.xml", "target.kzip"}), folder.Entries());

    // A folder in the target's place is refused with the stream library's error.
    std::filesystem::create_directory(folder.Path("folder.kzip"));
    EXPECT_THAT(
        RaisedText([&] { Squeezel::CompressFile(folder.Name("source.xml"), folder.Name("folder.kzip")); }),
        HasSubstr("folder.kzip"));
    EXPECT_TRUE(std::filesystem::is_directory(folder.Path("folder.kzip")));
    EXPECT_EQ((std::vector<std::string>{"folder.kzip", "source.xml", "target.kzip"}), folder.Entries());
}

TEST(CompressFile, ATargetThatIsALinkIsReplacedWhereItPoints)
{
    ScratchFolder folder;
    WriteFile(folder.Path("source.xml"), kXml);
    WriteFile(folder.Path("real.kzip"), "previous");
    std::filesystem::create_symlink("real.kzip", folder.Path("link.kzip"));
    EXPECT_TRUE(Squeezel::CompressFile(folder.Name("source.xml"), folder.Name("link.kzip")));
    EXPECT_TRUE(std::filesystem::is_symlink(folder.Path("link.kzip")));
    EXPECT_EQ(kXmlLevel3, ReadFile(folder.Path("real.kzip")));
}

} // namespace
