// One log line as the writer pays for it: the log buffers the text with its thread
// and time and writes a thousand lines at a time (each flush ends with a sync to
// disk); the peer formats the same prefix and hands the line to stdio's buffer.
#include <Ledgerly_EventLogFile.h>

#include <Loomer_Threads.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <string>

namespace {

std::string BenchFile(const char* name)
{
    return (std::filesystem::temp_directory_path() / name).string();
}

const char kText[] = "Opened document 4711 of the archive 'Stadtarchiv' for reading";

void BM_WriteLine(benchmark::State& state)
{
    const std::string path = BenchFile("ledgerly-bench.log");
    Chronel::TimeSpan interval;
    interval.SetAsSeconds(10.0);
    auto log = Ledgerly::CreateEventLogFile(Textura::StringT<char16_t>(path.c_str()), Streams::crCreateAlways,
                                            Ledgerly::GetDefaultBufferLimit(), interval);
    const Textura::LightStringT<char> text(kText);
    for (auto _ : state)
        log->Write(text);
    log->Close();
    std::filesystem::remove(path);
}
BENCHMARK(BM_WriteLine);

void BM_WriteLine__stdio(benchmark::State& state)
{
    const std::string path = BenchFile("ledgerly-bench-stdio.log");
    std::FILE* file = std::fopen(path.c_str(), "wb");
    for (auto _ : state) {
        char stamp[32];
        const std::time_t now = std::time(nullptr);
        std::tm local;
        localtime_r(&now, &local);
        std::strftime(stamp, sizeof stamp, "%Y.%m.%d %H:%M:%S", &local);
        std::fprintf(file, "[ThreadID=%08X, dt=%s] %s\r\n", Loomer::_GetCurrentThreadId(), stamp, kText);
    }
    std::fclose(file);
    std::filesystem::remove(path);
}
BENCHMARK(BM_WriteLine__stdio);

} // namespace
