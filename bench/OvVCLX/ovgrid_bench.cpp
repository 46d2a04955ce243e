// The grid's column-widths text of 10,000 widths read by GetColWidths (a memory text
// stream, a field at a time, each through the shared integer reader of automatic
// radix) beside a plain loop of std::from_chars over the same text split at ";".
#include "ovgrid.h"

#include <benchmark/benchmark.h>

#include <charconv>
#include <string>
#include <vector>

namespace {

constexpr int kWidths = 10000;

const std::string& WidthsText()
{
    static const std::string text = [] {
        std::string s;
        for (int i = 0; i < kWidths; ++i) {
            if (i > 0)
                s += ';';
            s += std::to_string(16 + i % 400);
        }
        return s;
    }();
    return text;
}

void BM_GetColWidths(benchmark::State& state)
{
    const Textura::StringT<char> text(WidthsText().c_str());
    for (auto _ : state) {
        const vosk::ArrayT<int> widths = orvBasePkg::TOvGrid::GetColWidths(text);
        benchmark::DoNotOptimize(widths.Count());
    }
}
BENCHMARK(BM_GetColWidths)->Unit(benchmark::kMicrosecond);

void BM_GetColWidths__from_chars(benchmark::State& state)
{
    const std::string& text = WidthsText();
    for (auto _ : state) {
        std::vector<int> widths;
        const char* p = text.data();
        const char* end = p + text.size();
        while (p < end) {
            int width = 0;
            const char* field = p;
            while (p < end && *p != ';')
                ++p;
            if (std::from_chars(field, p, width).ec != std::errc())
                break;
            widths.push_back(width);
            ++p;
        }
        benchmark::DoNotOptimize(widths.size());
    }
}
BENCHMARK(BM_GetColWidths__from_chars)->Unit(benchmark::kMicrosecond);

} // namespace
