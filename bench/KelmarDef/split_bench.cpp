// Splitting a field text of several megabytes at five delimiters, beside ICU's
// tokenizer on the same text (which, unlike Split, neither trims nor copies terms).
#include <KelmarDef_Split.h>

#include <benchmark/benchmark.h>
#include <unicode/ustring.h>

#include <random>
#include <string>

namespace {

// Splits one generated text at the five characters of this array, once with Split and once with
// u_strtok_r. The array's terminating zero serves ICU, which expects a terminated delimiter
// string; Split's set is built with an explicit length of 5. FieldText creates the text once, and
// both benchmarks share it.
const char16_t kDelimiters[] = u";,/|#";

const std::u16string& FieldText()
{
    static const std::u16string text = [] {
        std::mt19937 random(77);
        std::u16string s;
        // The size is tested before a term is added, and one pass adds at most 14 letters, two
        // blanks and a delimiter. The text therefore ends up to 16 units past 4,194,304, about 8
        // MB.
        while (s.size() < 4u * 1024 * 1024) {
            const int word = 3 + static_cast<int>(random() % 12);
            for (int i = 0; i < word; ++i)
                s.push_back(static_cast<char16_t>(u'a' + random() % 26));
            // Blanks before and after the delimiters give Split something to trim.
            if (random() % 3 == 0)
                s.push_back(u' ');
            s.push_back(kDelimiters[random() % 5]);
            if (random() % 2 == 0)
                s.push_back(u' ');
        }
        return s;
    }();
    return text;
}

void BM_Split(benchmark::State& state)
{
    const std::u16string& text = FieldText();
    const Textura::LightStringT<char16_t> view(text.c_str(), static_cast<int>(text.size()));
    KelmarDef::DelimiterSetW set;
    KelmarDef::StringToDelimiters(Textura::LightStringT<char16_t>(kDelimiters, 5), set);
    for (auto _ : state) {
        // The array is new in each pass, so growing and freeing it are timed along with the
        // splitting.
        vosk::ArrayT<Textura::StringT<char16_t>> terms;
        KelmarDef::Split(terms, view, set, false, KelmarDef::dmNoBlank, true, false);
        benchmark::DoNotOptimize(terms.Count());
    }
    // The factor 2 converts UTF-16 units to bytes.
    state.SetBytesProcessed(static_cast<long long>(state.iterations()) * static_cast<long long>(text.size()) *
                            2);
}
BENCHMARK(BM_Split)->Unit(benchmark::kMillisecond);

void BM_Split__icu(benchmark::State& state)
{
    const std::u16string& text = FieldText();
    for (auto _ : state) {
        // u_strtok_r overwrites delimiters with zeros, so every pass needs an unspoilt copy; the
        // copying is part of the measured time.
        std::u16string buffer = text;
        UChar* saved = nullptr;
        long count = 0;
        // The first call receives the buffer; later calls pass null and continue from saved.
        for (UChar* token = u_strtok_r(buffer.data(), kDelimiters, &saved); token;
             token = u_strtok_r(nullptr, kDelimiters, &saved))
            ++count;
        benchmark::DoNotOptimize(count);
    }
    state.SetBytesProcessed(static_cast<long long>(state.iterations()) * static_cast<long long>(text.size()) *
                            2);
}
BENCHMARK(BM_Split__icu)->Unit(benchmark::kMillisecond);

} // namespace
