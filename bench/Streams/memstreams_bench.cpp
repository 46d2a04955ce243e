// The memory cores on the paths the system leans on: assembling data in a growing
// stream in small pieces, and decoding fixed-width values from a block, against
// the same work on std::string and a hand-written pointer loop.
#include <Streams_DynamicMemStreams.h>
#include <Streams_MemStreams.h>

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

namespace {

constexpr int kValues = (16 << 20) / 4; // 16 MiB of 32-bit values

void BM_GrowingAppendInts(benchmark::State& state)
{
    for (auto _ : state) {
        Streams::DynamicMemWriteStream s;
        for (int i = 0; i < kValues; ++i)
            s.GetCore()->WriteValue(i);
        benchmark::DoNotOptimize(s.GetData());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kValues * 4);
}
BENCHMARK(BM_GrowingAppendInts)->Unit(benchmark::kMillisecond);

// The peer of both growing benchmarks: std::string appends of the same bytes.
void AppendIntsToString(benchmark::State& state)
{
    for (auto _ : state) {
        std::string s;
        for (int i = 0; i < kValues; ++i)
            s.append(reinterpret_cast<const char*>(&i), 4);
        benchmark::DoNotOptimize(s.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kValues * 4);
}

void BM_GrowingAppendInts__string(benchmark::State& state)
{
    AppendIntsToString(state);
}
BENCHMARK(BM_GrowingAppendInts__string)->Unit(benchmark::kMillisecond);

// Byte writes through the interface, as code holding an IWriteStream makes them.
void BM_GrowingWriteBytesThroughInterface(benchmark::State& state)
{
    for (auto _ : state) {
        Streams::DynamicMemWriteStreamPtr s = Streams::DynamicMemWriteStream::Create();
        Streams::IWriteStreamPtr writer(s);
        for (int i = 0; i < kValues; ++i)
            writer->Write(&i, 4);
        benchmark::DoNotOptimize(s->GetData());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kValues * 4);
}
BENCHMARK(BM_GrowingWriteBytesThroughInterface)->Unit(benchmark::kMillisecond);

void BM_GrowingWriteBytesThroughInterface__string(benchmark::State& state)
{
    AppendIntsToString(state);
}
BENCHMARK(BM_GrowingWriteBytesThroughInterface__string)->Unit(benchmark::kMillisecond);

const std::string& Block()
{
    static const std::string block = [] {
        std::string b(static_cast<std::size_t>(kValues) * 4, '\0');
        for (int i = 0; i < kValues; ++i)
            std::memcpy(&b[static_cast<std::size_t>(i) * 4], &i, 4);
        return b;
    }();
    return block;
}

void BM_BlockReadInts(benchmark::State& state)
{
    const std::string& block = Block();
    for (auto _ : state) {
        Streams::MemReadStream s(block.data(), static_cast<int>(block.size()));
        long long sum = 0;
        int value;
        while (s.GetCore()->ReadValue(value))
            sum += value;
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kValues * 4);
}
BENCHMARK(BM_BlockReadInts)->Unit(benchmark::kMillisecond);

void BM_BlockReadInts__pointer(benchmark::State& state)
{
    const std::string& block = Block();
    for (auto _ : state) {
        const char* p = block.data();
        const char* end = p + block.size();
        long long sum = 0;
        int value;
        while (end - p >= 4) {
            std::memcpy(&value, p, 4);
            p += 4;
            sum += value;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kValues * 4);
}
BENCHMARK(BM_BlockReadInts__pointer)->Unit(benchmark::kMillisecond);

} // namespace
