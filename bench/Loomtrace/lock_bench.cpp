// A traced lock with the tracer switched off against the plain scoped lock of the
// same mutex: the difference is the load of the switch.
#include <Loomtrace_ThreadDebugger.h>

#include <benchmark/benchmark.h>

namespace {

void BM_UncontendedLock(benchmark::State& state)
{
    Holdwell::ThreadMutex mutex(true);
    for (auto _ : state) {
        Loomtrace::DbgThreadMutexLock lock(&mutex, "source\\bench", __LINE__);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_UncontendedLock);

void BM_UncontendedLock__plain(benchmark::State& state)
{
    Holdwell::ThreadMutex mutex(true);
    for (auto _ : state) {
        Holdwell::ThreadMutexLock lock(&mutex, "source\\bench", __LINE__);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_UncontendedLock__plain);

// Both kinds nested three deep, as objects that call each other do.
void BM_NestedLock(benchmark::State& state)
{
    Holdwell::ThreadMutex mutex(true);
    for (auto _ : state) {
        Loomtrace::DbgThreadMutexLock a(&mutex, "source\\bench", __LINE__);
        Loomtrace::DbgThreadMutexLock b(&mutex, "source\\bench", __LINE__);
        Loomtrace::DbgThreadMutexLock c(&mutex, "source\\bench", __LINE__);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_NestedLock);

void BM_NestedLock__plain(benchmark::State& state)
{
    Holdwell::ThreadMutex mutex(true);
    for (auto _ : state) {
        Holdwell::ThreadMutexLock a(&mutex, "source\\bench", __LINE__);
        Holdwell::ThreadMutexLock b(&mutex, "source\\bench", __LINE__);
        Holdwell::ThreadMutexLock c(&mutex, "source\\bench", __LINE__);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_NestedLock__plain);

} // namespace
