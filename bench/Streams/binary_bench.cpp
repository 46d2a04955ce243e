// Reading the records of an index-sized file (8 MB of records of a 64-bit key, a
// 32-bit count and a 16-bit flag word), against fread of each value from the same
// file: ReadValue straight on the file core (served from its read-ahead block), and
// ReadValue over a binary memory stream after one read of the whole file. A third
// pair reads the same file in blocks of 1 MiB, larger than the read-ahead block, which
// go from the system straight into the caller's buffer.
#include "bench_files.h"

#include <Streams_DynamicMemTypedStreams.h>
#include <Streams_MemTypedStreams.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

namespace {

constexpr int kRecords = 8'000'000 / 14;

const std::string& IndexPath()
{
    static const std::string path = [] {
        Streams::DynamicMemBinaryWriteStream out(kRecords * 14);
        for (int i = 0; i < kRecords; ++i) {
            out.WriteValue(static_cast<long long>(i) * 7919);
            out.WriteValue(i % 1000);
            out.WriteValue(static_cast<short>(i & 0x7FFF));
        }
        const std::string file = StreamsBench::TempPath("index.bin");
        StreamsBench::WriteFile(file, std::string(out.GetData(), out.GetByteSize()));
        return file;
    }();
    return path;
}

template <class Reader>
long long SumRecords(Reader& in)
{
    long long key = 0;
    int count = 0;
    short flags = 0;
    long long sum = 0;
    while (in.ReadValue(key) && in.ReadValue(count) && in.ReadValue(flags))
        sum += key + count + flags;
    return sum;
}

long long SumRecordsWithFread()
{
    std::FILE* f = std::fopen(IndexPath().c_str(), "rb");
    long long key = 0;
    int count = 0;
    short flags = 0;
    long long sum = 0;
    while (std::fread(&key, sizeof key, 1, f) == 1 && std::fread(&count, sizeof count, 1, f) == 1 &&
           std::fread(&flags, sizeof flags, 1, f) == 1)
        sum += key + count + flags;
    std::fclose(f);
    return sum;
}

void BM_ReadValuesFile(benchmark::State& state)
{
    for (auto _ : state) {
        StreamsBench::FileBinaryReader in(IndexPath());
        benchmark::DoNotOptimize(SumRecords(in));
    }
}
BENCHMARK(BM_ReadValuesFile)->Unit(benchmark::kMillisecond);

void BM_ReadValuesFile__fread(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(SumRecordsWithFread());
}
BENCHMARK(BM_ReadValuesFile__fread)->Unit(benchmark::kMillisecond);

void BM_ReadValuesLoaded(benchmark::State& state)
{
    for (auto _ : state) {
        const std::string bytes = StreamsBench::ReadFile(IndexPath());
        Streams::MemBinaryReadStream in(bytes.data(), static_cast<int>(bytes.size()));
        benchmark::DoNotOptimize(SumRecords(in));
    }
}
BENCHMARK(BM_ReadValuesLoaded)->Unit(benchmark::kMillisecond);

void BM_ReadValuesLoaded__fread(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(SumRecordsWithFread());
}
BENCHMARK(BM_ReadValuesLoaded__fread)->Unit(benchmark::kMillisecond);

constexpr int kBlock = 1 << 20;

void BM_ReadBlocksFile(benchmark::State& state)
{
    std::string block(kBlock, '\0');
    for (auto _ : state) {
        StreamsBench::FileBinaryReader in(IndexPath());
        Streams::FileStreamCore* core = in.GetCore();
        long long total = 0;
        while (const int got = core->SoftReadBytes(block.data(), kBlock))
            total += got + block[0];
        benchmark::DoNotOptimize(total);
    }
}
BENCHMARK(BM_ReadBlocksFile)->Unit(benchmark::kMillisecond);

void BM_ReadBlocksFile__fread(benchmark::State& state)
{
    std::string block(kBlock, '\0');
    for (auto _ : state) {
        std::FILE* f = std::fopen(IndexPath().c_str(), "rb");
        long long total = 0;
        while (const std::size_t got = std::fread(block.data(), 1, kBlock, f))
            total += static_cast<long long>(got) + block[0];
        std::fclose(f);
        benchmark::DoNotOptimize(total);
    }
}
BENCHMARK(BM_ReadBlocksFile__fread)->Unit(benchmark::kMillisecond);

} // namespace
