// ArrayT of bytes against std::vector<unsigned char>: appending 64 MiB one byte at a
// time and in 4 KiB blocks (growth well beyond 1 MiB), and copying a 1 MiB array.
#include "vosk_Arrays.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

// Each benchmark on the vosk array has a twin ending in __std that does the same work on
// std::vector, so the two times can be set side by side. The target container is built and
// destroyed inside the timed loop, which puts its allocations and its release into the
// measurement. Passing the data pointer to DoNotOptimize keeps the compiler from discarding the
// work, and SetBytes turns the iteration count into a byte rate.
constexpr int kTotal = 64 << 20;
// Must divide kTotal exactly: 64 MiB / 4096 gives 16384 appends, and a remainder would make
// SetBytes report bytes that were never appended.
constexpr int kBlock = 4096;
constexpr int kCopied = 1 << 20;

const vosk::ArrayT<unsigned char>& Block()
{
    // Built once, on the first call, which both block benchmarks make before their loops. The cast
    // wraps modulo 256, so i = 37 stores 259 - 256 = 3.
    static const vosk::ArrayT<unsigned char> block = [] {
        vosk::ArrayT<unsigned char> a;
        for (int i = 0; i < kBlock; ++i)
            a.Add(static_cast<unsigned char>(i * 7));
        return a;
    }();
    return block;
}

void SetBytes(benchmark::State& state, int perIteration)
{
    // The product needs 64 bits: 32 iterations of 64 MiB already make 2^31, one more than a 32-bit
    // int holds.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * perIteration);
}

void BM_ArrayAppendBytes(benchmark::State& state)
{
    for (auto _ : state) {
        vosk::ArrayT<unsigned char> array;
        for (int i = 0; i < kTotal; ++i)
            array.Add(static_cast<unsigned char>(i));
        benchmark::DoNotOptimize(array.GetData());
    }
    SetBytes(state, kTotal);
}
BENCHMARK(BM_ArrayAppendBytes)->Unit(benchmark::kMillisecond);

void BM_ArrayAppendBytes__std(benchmark::State& state)
{
    for (auto _ : state) {
        std::vector<unsigned char> vector;
        for (int i = 0; i < kTotal; ++i)
            vector.push_back(static_cast<unsigned char>(i));
        benchmark::DoNotOptimize(vector.data());
    }
    SetBytes(state, kTotal);
}
BENCHMARK(BM_ArrayAppendBytes__std)->Unit(benchmark::kMillisecond);

void BM_ArrayAppendBlocks(benchmark::State& state)
{
    const vosk::ArrayT<unsigned char>& block = Block();
    for (auto _ : state) {
        vosk::ArrayT<unsigned char> array;
        for (int i = 0; i < kTotal / kBlock; ++i)
            array.Append(block);
        benchmark::DoNotOptimize(array.GetData());
    }
    SetBytes(state, kTotal);
}
BENCHMARK(BM_ArrayAppendBlocks)->Unit(benchmark::kMillisecond);

void BM_ArrayAppendBlocks__std(benchmark::State& state)
{
    // Both pointers come from the same static array, so they form one valid range of kBlock bytes.
    const std::vector<unsigned char> block(Block().GetData(), Block().GetData() + kBlock);
    for (auto _ : state) {
        std::vector<unsigned char> vector;
        for (int i = 0; i < kTotal / kBlock; ++i)
            vector.insert(vector.end(), block.begin(), block.end());
        benchmark::DoNotOptimize(vector.data());
    }
    SetBytes(state, kTotal);
}
BENCHMARK(BM_ArrayAppendBlocks__std)->Unit(benchmark::kMillisecond);

void BM_ArrayCopy(benchmark::State& state)
{
    vosk::ArrayT<unsigned char> source;
    source.SetCount(kCopied);
    for (auto _ : state) {
        vosk::ArrayT<unsigned char> copy(source);
        benchmark::DoNotOptimize(copy.GetData());
    }
    SetBytes(state, kCopied);
}
BENCHMARK(BM_ArrayCopy);

void BM_ArrayCopy__std(benchmark::State& state)
{
    // Parentheses choose the count constructor, giving 1048576 zero bytes; the source stays
    // outside the timed loop.
    const std::vector<unsigned char> source(kCopied);
    for (auto _ : state) {
        std::vector<unsigned char> copy(source);
        benchmark::DoNotOptimize(copy.data());
    }
    SetBytes(state, kCopied);
}
BENCHMARK(BM_ArrayCopy__std);

} // namespace
