// The last numeric footnote of a plain text of 1 MB holding 10,000 markers, as the
// rich edit finds it without a footnotes UI (a memory text stream matched ignoring
// case at each position, each candidate through the shared integer reader of
// automatic radix), beside a plain loop of std::u16string_view::find for the marker
// and std::from_chars for the number.
#include "edits/ovrichedit_impl.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <charconv>
#include <string>
#include <string_view>

namespace {

constexpr int kMarkers = 10000;
constexpr std::size_t kTextSize = 1 << 20;

const std::u16string& FootnoteText()
{
    static const std::u16string text = [] {
        const std::size_t filler = kTextSize / kMarkers - 16;
        std::u16string s;
        for (int i = 1; i <= kMarkers; ++i) {
            s.append(filler, u'x');
            const std::string number = std::to_string(i);
            s += u" file://fn@";
            s.append(number.begin(), number.end());
            s += u' ';
        }
        return s;
    }();
    return text;
}

void BM_LastNumericFootnote(benchmark::State& state)
{
    const Knobwork::StringW text(FootnoteText().c_str());
    for (auto _ : state)
        benchmark::DoNotOptimize(orvBasePkg::OvRichEdit_Impl::LastNumericFootnoteIn(text));
}
BENCHMARK(BM_LastNumericFootnote)->Unit(benchmark::kMillisecond);

void BM_LastNumericFootnote__find(benchmark::State& state)
{
    const std::u16string_view text = FootnoteText();
    constexpr std::u16string_view marker = u"file://fn@";
    for (auto _ : state) {
        int best = 0;
        for (std::size_t at = text.find(marker); at != std::u16string_view::npos;
             at = text.find(marker, at)) {
            at += marker.size();
            std::string digits;
            while (at < text.size() && text[at] >= u'0' && text[at] <= u'9')
                digits += char(text[at++]);
            int number = 0;
            std::from_chars(digits.data(), digits.data() + digits.size(), number);
            best = std::max(best, number);
        }
        benchmark::DoNotOptimize(best);
    }
}
BENCHMARK(BM_LastNumericFootnote__find)->Unit(benchmark::kMillisecond);

} // namespace
