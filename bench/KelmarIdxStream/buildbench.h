// What the index-build benchmarks share: a fresh folder per run, the seconds each
// case measured (by "<case>/<size>"), a case that runs once with manual time, and
// the closing lines that print ours / peer in time for every size.
#pragma once

#include <Textura_String.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <initializer_list>
#include <map>
#include <stdexcept>
#include <string>
#include <unistd.h>

namespace KelmarBench {

inline void Check(bool ok, const char* what)
{
    if (!ok)
        throw std::runtime_error(what);
}

inline Textura::StringT<char16_t> Wide(const std::string& text)
{
    return Textura::StringT<char16_t>(Textura::StringT<char>(text.c_str(), static_cast<int>(text.size())));
}

// A fresh folder for one run, removed when it ends.
struct Folder
{
    std::filesystem::path path;
    explicit Folder(const std::string& prefix)
        : path(std::filesystem::temp_directory_path() / (prefix + "-" + std::to_string(::getpid())))
    {
        std::filesystem::remove_all(path);
        std::filesystem::create_directories(path);
    }
    ~Folder() { std::filesystem::remove_all(path); }
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;
};

inline std::map<std::string, double>& Seconds()
{
    static std::map<std::string, double> seconds;
    return seconds;
}

// Runs `run` with the case's size (state.range(0)), which answers the seconds it
// measured; reports documents per second and keeps the time under `name`.
template <class Run>
void TimedCase(benchmark::State& state, const char* name, Run run)
{
    double seconds = 0;
    for (auto _ : state) {
        seconds = run(static_cast<int>(state.range(0)));
        state.SetIterationTime(seconds);
    }
    state.counters["docs_per_s"] = static_cast<double>(state.range(0)) / seconds;
    Seconds()[std::string(name) + "/" + std::to_string(state.range(0))] = seconds;
}

// Runs the benchmarks, then prints, for each size "ours" ran, ours / peer in time.
inline int RunAndPrintRatios(int argc, char** argv, std::initializer_list<const char*> peers)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    for (const auto& [name, ours] : Seconds()) {
        if (name.rfind("ours/", 0) != 0)
            continue;
        const std::string size = name.substr(5);
        std::printf("%s documents: ours %.0f documents/s\n", size.c_str(), std::stod(size) / ours);
        for (const char* peer : peers) {
            const auto it = Seconds().find(std::string(peer) + "/" + size);
            if (it != Seconds().end())
                std::printf("  ours / %s in time: %.2f\n", peer, ours / it->second);
        }
    }
    return 0;
}

} // namespace KelmarBench
