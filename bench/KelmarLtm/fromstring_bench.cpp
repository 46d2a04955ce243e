// Reading dating texts: plain dates beside ICU's date parser on the same texts, and
// typical archival expressions (which ICU cannot read; their time is shown on its own).
#include <KelmarLtm_TimeRange.h>

#include <benchmark/benchmark.h>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/unistr.h>

#include <memory>
#include <vector>

namespace {

// Read by both plain-date benchmarks. Each text must keep the form dd.MM.yyyy, the pattern given
// to ICU, or the two times no longer compare the same work.
const char16_t* const kPlainDates[] = {u"12.05.1950", u"01.01.1900", u"31.12.1999", u"29.02.1952",
                                       u"15.08.1871", u"03.10.1990", u"24.12.1948", u"07.07.2007"};

const char16_t* const kExpressions[] = {
    u"um 1950",        u"1950-1960",    u"19. Jh.",           u"2. H\u00E4lfte 1950", u"Anfang des 20. Jh.",
    u"ca. 1950, 1955", u"12. Mai 1950", u"1. - 5. [Mai 1950]"};

void BM_FromString(benchmark::State& state)
{
    // Converted before the loop, so that building the strings isn't measured.
    std::vector<Textura::StringT<char16_t>> texts;
    for (const char16_t* text : kPlainDates)
        texts.emplace_back(text);
    std::size_t i = 0;
    for (auto _ : state) {
        // A fresh range for each text, so no state carries over from the previous one. The index
        // wraps round: with eight texts the ninth iteration reads the first again.
        KelmarLtm::TimeRange range;
        range.FromString(texts[i++ % texts.size()], 1031);
        benchmark::DoNotOptimize(range);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FromString);

void BM_FromString__icu(benchmark::State& state)
{
    UErrorCode status = U_ZERO_ERROR;
    // Built once outside the loop, so the time shown is that of parsing alone.
    icu::SimpleDateFormat format(icu::UnicodeString(u"dd.MM.yyyy"), icu::Locale::getGermany(), status);
    if (U_FAILURE(status)) {
        state.SkipWithError("no ICU date format");
        return;
    }
    std::vector<icu::UnicodeString> texts;
    for (const char16_t* text : kPlainDates)
        texts.emplace_back(text);
    std::size_t i = 0;
    for (auto _ : state) {
        // Must start clean each time: ICU functions return at once when handed a status that
        // already holds a failure, so one failed parse would turn the following ones into empty
        // calls.
        UErrorCode parseStatus = U_ZERO_ERROR;
        const UDate date = format.parse(texts[i++ % texts.size()], parseStatus);
        benchmark::DoNotOptimize(date);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FromString__icu);

// Has no peer to divide by. The texts differ much in form, so the time is a mean over all eight.
void BM_FromStringExpressions(benchmark::State& state)
{
    std::vector<Textura::StringT<char16_t>> texts;
    for (const char16_t* text : kExpressions)
        texts.emplace_back(text);
    std::size_t i = 0;
    for (auto _ : state) {
        KelmarLtm::TimeRange range;
        range.FromString(texts[i++ % texts.size()], 1031);
        benchmark::DoNotOptimize(range);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FromStringExpressions);

} // namespace
