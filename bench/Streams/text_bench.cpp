// Reading a 10 MB text file line by line: ReadLine (LF, trimming CR) over a text
// stream on the file core, against std::getline over an ifstream of the same file.
// A second pair reads text already in memory (a memory text stream against
// std::istringstream).
#include "bench_files.h"

#include <Streams_MemTypedStreams.h>

#include <benchmark/benchmark.h>

#include <fstream>
#include <random>
#include <sstream>
#include <string>

namespace {

// Lines of 0 to 120 characters, CR LF ended, as exported records are.
const std::string& LinesPath()
{
    static const std::string path = [] {
        // The standard fixes the output of mt19937 for a given seed. Taking remainders instead of
        // using a distribution class keeps the file the same under every standard library.
        std::mt19937 random(42);
        std::string text;
        // Only whole lines are added, so the file ends in CR LF and is at most 121 bytes over the
        // limit. No reader meets an unfinished last line.
        while (text.size() < 10'000'000) {
            // Zero is a possible length, so blank lines occur and a reading loop must not take an
            // empty line for the end.
            const int length = static_cast<int>(random() % 121);
            for (int i = 0; i < length; ++i)
                text += static_cast<char>('a' + random() % 26);
            text += "\r\n";
        }
        const std::string file = StreamsBench::TempPath("lines.txt");
        StreamsBench::WriteFile(file, text);
        return file;
    }();
    return path;
}

void BM_ReadLineFile(benchmark::State& state)
{
    // Summed over all iterations and divided at the end, which gives the lines of one pass. The
    // counter of the getline benchmark should show the same number, as a check that both split the
    // file alike.
    long long lines = 0;
    for (auto _ : state) {
        StreamsBench::FileTextReader s(LinesPath());
        Textura::StringT<char> line;
        // The end is tested before each read, so a blank line in the middle does not stop the
        // loop.
        while (!s.AtEnd()) {
            s.ReadLine(line, '\n', '\r');
            benchmark::DoNotOptimize(line.c_str());
            ++lines;
        }
    }
    state.counters["lines"] = static_cast<double>(lines) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_ReadLineFile)->Unit(benchmark::kMillisecond);

void BM_ReadLineFile__getline(benchmark::State& state)
{
    long long lines = 0;
    for (auto _ : state) {
        // Binary mode keeps the CR on platforms whose text mode would drop it, so the trimming
        // below has the same work everywhere.
        std::ifstream in(LinesPath(), std::ios::binary);
        std::string line;
        while (std::getline(in, line)) {
            // getline removes only the LF. A blank line arrives as a single CR and becomes empty;
            // the test for empty comes first because back() on an empty string is undefined.
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            benchmark::DoNotOptimize(line.data());
            ++lines;
        }
    }
    state.counters["lines"] = static_cast<double>(lines) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_ReadLineFile__getline)->Unit(benchmark::kMillisecond);

void BM_ReadLineMemory(benchmark::State& state)
{
    // Loaded before the loop, so no file access is timed.
    const std::string bytes = StreamsBench::ReadFile(LinesPath());
    for (auto _ : state) {
        // A new stream per iteration, since the previous one has been read to its end.
        Streams::MemTextReadStreamA s(bytes.data(), static_cast<int>(bytes.size()));
        Textura::StringT<char> line;
        while (!s.AtEnd()) {
            s.ReadLine(line, '\n', '\r');
            benchmark::DoNotOptimize(line.c_str());
        }
    }
}
BENCHMARK(BM_ReadLineMemory)->Unit(benchmark::kMillisecond);

void BM_ReadLineMemory__getline(benchmark::State& state)
{
    const std::string bytes = StreamsBench::ReadFile(LinesPath());
    for (auto _ : state) {
        // The constructor copies the whole text into the stream's own buffer, and that copy is
        // part of the measured time.
        std::istringstream in(bytes);
        std::string line;
        while (std::getline(in, line)) {
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            benchmark::DoNotOptimize(line.data());
        }
    }
}
BENCHMARK(BM_ReadLineMemory__getline)->Unit(benchmark::kMillisecond);

} // namespace
