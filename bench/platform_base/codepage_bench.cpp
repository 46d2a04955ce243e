// UTF-8 and Windows-1252 conversion against iconv on the same text.
#include "platform/codepage.h"

#include <benchmark/benchmark.h>

#include <iconv.h>
#include <string>

namespace {

// Times UTF-8 to UTF-16 and UTF-16 to Windows-1252 conversion, each through the platform call and
// through iconv on the same input. The text is built before the timed loop, and throughput counts
// input bytes: UTF-8 bytes one way, two per UTF-16 unit the other. The iconv side opens its
// converter and output buffer once and reuses them in each iteration.
std::string SampleUtf8()
{
    std::string text;
    // Ends at or just above 1,048,576 bytes. The literals are split because a hex escape would
    // swallow following hex digits, such as the b and e of "ber".
    while (text.size() < (1 << 20))
        text += "Bestandsbeschreibung der Akten \xC3\xBC"
                "ber Gr\xC3\xBC"
                "ndung und Stra\xC3\x9F"
                "enbau 1923-1931. ";
    return text;
}

void BM_FromUtf8(benchmark::State& state)
{
    std::string text = SampleUtf8();
    for (auto _ : state)
        benchmark::DoNotOptimize(platform::FromUtf8(text));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_FromUtf8);

void BM_FromUtf8__iconv(benchmark::State& state)
{
    std::string text = SampleUtf8();
    // One unit per input byte is enough: two bytes of UTF-8 become one unit, four become two.
    std::u16string out(text.size(), u'\0');
    iconv_t cd = iconv_open("UTF-16LE", "UTF-8");
    for (auto _ : state) {
        // iconv advances both pointers and lowers both counts, so all four are set anew in each
        // iteration.
        char* in = text.data();
        size_t inLeft = text.size();
        char* o = reinterpret_cast<char*>(out.data());
        size_t oLeft = out.size() * 2;
        iconv(cd, &in, &inLeft, &o, &oLeft);
        benchmark::DoNotOptimize(o);
    }
    iconv_close(cd);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_FromUtf8__iconv);

void BM_Encode1252(benchmark::State& state)
{
    std::u16string text = platform::FromUtf8(SampleUtf8());
    for (auto _ : state)
        benchmark::DoNotOptimize(platform::Encode(1252, text));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size() * 2));
}
BENCHMARK(BM_Encode1252);

void BM_Encode1252__iconv(benchmark::State& state)
{
    std::u16string text = platform::FromUtf8(SampleUtf8());
    // Windows-1252 needs one byte per character, so one byte per UTF-16 unit is enough.
    std::string out(text.size(), '\0');
    iconv_t cd = iconv_open("CP1252", "UTF-16LE");
    for (auto _ : state) {
        char* in = reinterpret_cast<char*>(text.data());
        size_t inLeft = text.size() * 2;
        char* o = out.data();
        size_t oLeft = out.size();
        iconv(cd, &in, &inLeft, &o, &oLeft);
        benchmark::DoNotOptimize(o);
    }
    iconv_close(cd);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size() * 2));
}
BENCHMARK(BM_Encode1252__iconv);

} // namespace
