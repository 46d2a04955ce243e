// B-text conversion (Unicode, plain text, RTF) of 1 MB of field text, without
// markup and with a chain every eight bytes, against glibc's iconv turning the same
// bytes from CP1252 into UTF-16LE (the work of a converter that knows no markup).
#include <KelmarDef_BText.h>

#include <benchmark/benchmark.h>

#include <iconv.h>

#include <random>
#include <string>
#include <vector>

namespace {

// Runs each converter and, as its peer, iconv over one of two cached 1 MiB texts, so that both
// halves of a pair read the same bytes. A text is built on its first use, before the timed loop
// begins. The shared loops make the converter or iconv descriptor and the output once, reuse them
// in each iteration, and count throughput in input bytes. BM_FirstConversion instead makes its
// converter inside the loop and reports no bytes.
constexpr int kSize = 1 << 20;

// Words of letters and 1252 accented letters, blanks between them.
const std::string& PlainText()
{
    static const std::string text = [] {
        // The fixed seed yields the same text in every run, as the standard defines the output of
        // mt19937.
        std::mt19937 random(7);
        const std::string letters = "abcdefghijklmnopqrstuvwxyz\xE4\xF6\xFC\xE9";
        std::string s;
        while (static_cast<int>(s.size()) < kSize)
            s += (random() % 7 == 0) ? ' ' : letters[random() % letters.size()];
        s.resize(kSize);
        return s;
    }();
    return text;
}

// Every eighth byte starts a chain: accents, switches and Greek passages.
const std::string& MarkupText()
{
    static const std::string text = [] {
        const char* pieces[] = {"abcda^B0", "efghi^fe", "jklmn^ma", "opqre^B4",
                                "stuvw^gr", "abcdx^ma", "yzabc^BG", "efgae^BR"};
        std::string s;
        for (int i = 0; static_cast<int>(s.size()) < kSize; ++i)
            s += pieces[i % 8];
        // Each piece is eight bytes, so 131,072 of them fill kSize exactly and nothing is cut. A
        // size that is no multiple of eight would end the text inside a piece, perhaps in the
        // middle of its chain.
        s.resize(kSize);
        return s;
    }();
    return text;
}

// Fits converters that write char16_t; the RTF converter writes char and has its own loop in Rtf.
template <class Converter>
void Convert(benchmark::State& state, const std::string& text)
{
    Converter converter;
    const Textura::StringT<char> input(text.data(), static_cast<int>(text.size()));
    Textura::StringT<char16_t> out;
    for (auto _ : state) {
        converter.Convert(input, out);
        benchmark::DoNotOptimize(out.c_str());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<long long>(text.size()));
}

void Iconv(benchmark::State& state, const std::string& text)
{
    iconv_t cd = iconv_open("UTF-16LE", "CP1252");
    // Two bytes per input byte are enough: a CP1252 character becomes one UTF-16 unit, and
    // UTF-16LE, which names its byte order, puts no mark in front.
    std::vector<char> out(text.size() * 2);
    for (auto _ : state) {
        // Null pointers put the descriptor back in its initial state. The pointers and counts
        // below are set afresh as well, because iconv advances them and a second pass would
        // otherwise find no input left.
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        char* in = const_cast<char*>(text.data());
        size_t inLeft = text.size();
        char* o = out.data();
        size_t outLeft = out.size();
        iconv(cd, &in, &inLeft, &o, &outLeft);
        benchmark::DoNotOptimize(out.data());
    }
    iconv_close(cd);
    state.SetBytesProcessed(state.iterations() * static_cast<long long>(text.size()));
}

void BM_UnicodePlain(benchmark::State& s)
{
    Convert<KelmarDef_BText::BText2UnicodeConverter>(s, PlainText());
}
void BM_UnicodePlain__iconv(benchmark::State& s)
{
    Iconv(s, PlainText());
}
void BM_UnicodeMarkup(benchmark::State& s)
{
    Convert<KelmarDef_BText::BText2UnicodeConverter>(s, MarkupText());
}
void BM_UnicodeMarkup__iconv(benchmark::State& s)
{
    Iconv(s, MarkupText());
}
void BM_PlainTextPlain(benchmark::State& s)
{
    Convert<KelmarDef_BText::BText2PlainTextConverter>(s, PlainText());
}
void BM_PlainTextPlain__iconv(benchmark::State& s)
{
    Iconv(s, PlainText());
}
void BM_PlainTextMarkup(benchmark::State& s)
{
    Convert<KelmarDef_BText::BText2PlainTextConverter>(s, MarkupText());
}
void BM_PlainTextMarkup__iconv(benchmark::State& s)
{
    Iconv(s, MarkupText());
}

void Rtf(benchmark::State& state, const std::string& text)
{
    KelmarDef_BText::BText2RtfConverter converter;
    const Textura::StringT<char> input(text.data(), static_cast<int>(text.size()));
    Textura::StringT<char> out;
    for (auto _ : state) {
        converter.Convert(input, out);
        benchmark::DoNotOptimize(out.c_str());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<long long>(text.size()));
}

void BM_RtfPlain(benchmark::State& s)
{
    Rtf(s, PlainText());
}
// The peer still produces UTF-16LE here, so the RTF pairs compare by bytes read, not by bytes
// written.
void BM_RtfPlain__iconv(benchmark::State& s)
{
    Iconv(s, PlainText());
}
void BM_RtfMarkup(benchmark::State& s)
{
    Rtf(s, MarkupText());
}
void BM_RtfMarkup__iconv(benchmark::State& s)
{
    Iconv(s, MarkupText());
}

// A new converter's first conversion fills its 634 table entries.
void BM_FirstConversion(benchmark::State& state)
{
    const Textura::StringT<char> input("a^B0");
    Textura::StringT<char16_t> out;
    for (auto _ : state) {
        // Made inside the loop so that each iteration starts with an unfilled table; its
        // construction and destruction are timed too.
        KelmarDef_BText::BText2UnicodeConverter converter;
        converter.Convert(input, out);
        benchmark::DoNotOptimize(out.c_str());
    }
}

} // namespace

BENCHMARK(BM_FirstConversion);
BENCHMARK(BM_RtfPlain);
BENCHMARK(BM_RtfPlain__iconv);
BENCHMARK(BM_RtfMarkup);
BENCHMARK(BM_RtfMarkup__iconv);
BENCHMARK(BM_UnicodePlain);
BENCHMARK(BM_UnicodePlain__iconv);
BENCHMARK(BM_UnicodeMarkup);
BENCHMARK(BM_UnicodeMarkup__iconv);
BENCHMARK(BM_PlainTextPlain);
BENCHMARK(BM_PlainTextPlain__iconv);
BENCHMARK(BM_PlainTextMarkup);
BENCHMARK(BM_PlainTextMarkup__iconv);
