// Compression and decompression of a document-like megabyte at the system's level 3,
// through the string, array and stream forms, against zlib's own one-call functions
// on the same bytes.
#include <Squeezel_Compressor.h>
#include <Streams_DynamicMemStreams.h>
#include <Streams_MemStreams.h>

#include <benchmark/benchmark.h>

#include <zlib.h>

#include <string>

namespace {

// Both sides use this level, and so does the input of the decompression benchmarks. Changing it
// shifts every figure here at once.
constexpr int kLevel = 3;

// XML-like text with varying values: about 4:1 at level 3, as document files are.
const std::string& Document()
{
    // Built by the first call and kept for the whole run, so every benchmark works on the same
    // bytes. The callers first ask for it before their timing loop starts.
    static const std::string data = [] {
        std::string s;
        unsigned state = 1;
        while (s.size() < (1u << 20)) {
            // Unsigned arithmetic wraps by definition, and the seed is fixed, so each run produces
            // the same sequence and therefore the same text.
            state = state * 1103515245 + 12345;
            s += "<block type=\"file\"><field name=\"title\">Letter ";
            s += std::to_string(state >> 8);
            // The top byte is 0 to 255, so the number runs from 1700 to 1955; a top byte of 200
            // gives "1" followed by "900".
            s += "</field><field name=\"date\">1" + std::to_string(700 + (state >> 24) % 300) +
                 "</field></block>\n";
        }
        // The loop stops at the first block that reaches the megabyte, so the tail is cut to
        // exactly 1,048,576 bytes. The last block may end in the middle of a tag, which does not
        // matter to a compressor.
        s.resize(1u << 20);
        return s;
    }();
    return data;
}

// The common input of all decompression benchmarks. It comes from zlib rather than from the
// compressor under test, so both sides decode the same stream.
const std::string& Compressed()
{
    static const std::string data = [] {
        // compressBound gives the worst-case size, so compress2 cannot run out of room even on
        // data that does not shrink.
        std::string out(compressBound(Document().size()), '\0');
        // Goes in as the capacity of the buffer and comes out as the number of bytes written,
        // which the resize below needs.
        uLongf size = out.size();
        compress2(reinterpret_cast<Bytef*>(out.data()), &size,
                  reinterpret_cast<const Bytef*>(Document().data()), Document().size(), kLevel);
        out.resize(size);
        return out;
    }();
    return data;
}

vosk::ArrayT<unsigned char> ArrayOf(const std::string& s)
{
    vosk::ArrayT<unsigned char> a;
    // The elements must exist before the copy, since std::copy writes through the pointer and does
    // not grow the array.
    a.SetCount(static_cast<int>(s.size()));
    std::copy(s.begin(), s.end(), a.GetData());
    return a;
}

// The string form: the input is shared, not copied, and replaced by the result.
void BM_Compress(benchmark::State& state)
{
    const Textura::StringT<char> input(Document().data(), static_cast<int>(Document().size()));
    Squeezel::Compressor compressor;
    for (auto _ : state) {
        // Compress leaves its result in the string it is given, so each iteration starts again
        // from the input. Reusing one string would compress already compressed data from the
        // second iteration on.
        Textura::StringT<char> data = input;
        if (!compressor.Compress(data, kLevel))
            state.SkipWithError("failed");
        benchmark::DoNotOptimize(data.c_str());
    }
    // Throughput counts the uncompressed megabyte, here and in the decompression benchmarks, so
    // the figures of both directions can be compared.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * Document().size());
}
BENCHMARK(BM_Compress)->Unit(benchmark::kMillisecond);

void BM_Compress__zlib(benchmark::State& state)
{
    const std::string& input = Document();
    for (auto _ : state) {
        // Allocating and filling the output buffer is inside the timing, as a caller of the
        // one-call function has to provide one.
        std::string out(compressBound(input.size()), '\0');
        uLongf size = out.size();
        compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(input.data()),
                  input.size(), kLevel);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * Document().size());
}
BENCHMARK(BM_Compress__zlib)->Unit(benchmark::kMillisecond);

void BM_Decompress(benchmark::State& state)
{
    const vosk::ArrayT<unsigned char> input = ArrayOf(Compressed());
    Squeezel::Compressor compressor;
    for (auto _ : state) {
        // A new array each time, so no iteration profits from storage left by the one before.
        vosk::ArrayT<unsigned char> data;
        if (!compressor.Decompress(input, data))
            state.SkipWithError("failed");
        benchmark::DoNotOptimize(data.GetData());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * Document().size());
}
BENCHMARK(BM_Decompress)->Unit(benchmark::kMillisecond);

void BM_Decompress__zlib(benchmark::State& state)
{
    const vosk::ArrayT<unsigned char> input = ArrayOf(Compressed());
    for (auto _ : state) {
        // zlib is told the size; the compressor has to find it out.
        std::string out(Document().size(), '\0');
        // Set again in each iteration, because uncompress overwrites it with the decoded length.
        uLongf size = out.size();
        uncompress(reinterpret_cast<Bytef*>(out.data()), &size, input.GetData(), input.Count());
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * Document().size());
}
BENCHMARK(BM_Decompress__zlib)->Unit(benchmark::kMillisecond);

// Stream to stream, as the HTTP layer and the document files use it.
void BM_DecompressStream(benchmark::State& state)
{
    const std::string& input = Compressed();
    Squeezel::Compressor compressor;
    const auto out = Streams::DynamicMemWriteStream::Create();
    for (auto _ : state) {
        // The one output stream serves all iterations, so it is emptied first; otherwise the
        // results would pile up behind each other.
        out->Clear();
        // The read stream is made anew so that each iteration starts at the first compressed byte.
        // It is given pointers into the static string of Compressed(), which outlives it.
        compressor.Decompress(Streams::IReadStreamPtr(
                                  Streams::MemReadStream::Create(input.data(), input.data() + input.size())),
                              Streams::IWriteStreamPtr(out));
        benchmark::DoNotOptimize(out->GetData());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * Document().size());
}
BENCHMARK(BM_DecompressStream)->Unit(benchmark::kMillisecond);

void BM_DecompressStream__zlib(benchmark::State& state)
{
    BM_Decompress__zlib(state);
}
BENCHMARK(BM_DecompressStream__zlib)->Unit(benchmark::kMillisecond);

} // namespace
