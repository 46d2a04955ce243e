// The display texts of date-times and the long form of spans, written and read per
// second. The peers do the same work with the C library: strftime and strptime on
// a German date and time ("%d.%m.%Y %H:%M:%S"), snprintf and sscanf on a span's
// words. Ours takes the locale's separators, pictures and month names from a table
// kept per locale, reads three date items in any order and a time, and validates.
#include <Chronel_DateTime.h>
#include <Chronel_TimeSpan.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

namespace {

// Times four conversions, date-time to text and back and span to text and back, each beside a C
// library peer working on the same 256 values. Moments() and Spans() build those values once and
// hand them out by reference. The formatting benchmarks read them directly, while the parsing ones
// first turn them into texts outside the timed loop. Each iteration converts one value, so the
// items per second reported are conversions per second.
constexpr LCID kGerman = 1031;

// 256 moments spread over three centuries, with and without a time of day.
const std::vector<Chronel::DateTime>& Moments()
{
    // Built on the first call and kept for the process. The benchmarks call this before their
    // timed loop, so generation is never measured.
    static const std::vector<Chronel::DateTime> moments = [] {
        std::vector<Chronel::DateTime> out;
        // The fixed seed gives the same moments on every run, which keeps results comparable.
        unsigned seed = 1031;
        for (int i = 0; i < 256; ++i) {
            seed = seed * 1103515245u + 12345u;
            Chronel::DateTime t;
            // The shifts leave at most 28 bits, so the casts to int stay non-negative and so do
            // the remainders. Days stop at 28 and are thus valid in every month. The first seed
            // drawn is 3852863796, which gives 9 December 1949, 00:00:49: hour and minute are zero
            // whenever i is a multiple of 3, but the seconds still come from the seed.
            t.Combine(1800 + int(seed >> 8) % 300, 1 + int(seed >> 4) % 12, 1 + int(seed >> 12) % 28,
                      i % 3 ? int(seed >> 16) % 24 : 0, i % 3 ? int(seed >> 20) % 60 : 0,
                      int(seed >> 24) % 60, 0);
            out.push_back(t);
        }
        return out;
    }();
    return moments;
}

std::vector<std::string> DisplayTexts()
{
    std::vector<std::string> texts;
    for (const Chronel::DateTime& t : Moments()) {
        const Textura::StringT<char> text = t.ToStringA(kGerman);
        texts.emplace_back(text.c_str(), static_cast<std::size_t>(text.Length()));
    }
    return texts;
}

std::tm ToTm(const Chronel::DateTime& t)
{
    int y, mo, d, h, mi, s, ms;
    t.Split(y, mo, d, h, mi, s, ms);
    std::tm parts{};
    // std::tm counts years from 1900 and months from 0, so 1800 becomes -100 and December 11.
    // Milliseconds are dropped, as std::tm has no field for them.
    parts.tm_year = y - 1900;
    parts.tm_mon = mo - 1;
    parts.tm_mday = d;
    parts.tm_hour = h;
    parts.tm_min = mi;
    parts.tm_sec = s;
    return parts;
}

void BM_DateTimeToString(benchmark::State& state)
{
    const auto& moments = Moments();
    std::size_t i = 0;
    for (auto _ : state) {
        // The mask wraps the index only because there are exactly 256 entries, a power of two; a
        // different count needs a different wrap here and in the other loops.
        benchmark::DoNotOptimize(moments[i++ & 255].ToStringA(kGerman));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DateTimeToString);

void BM_DateTimeToString__strftime(benchmark::State& state)
{
    const auto& moments = Moments();
    std::size_t i = 0;
    char buffer[64];
    for (auto _ : state) {
        // The split into fields is part of the work on both sides.
        const std::tm parts = ToTm(moments[i++ & 255]);
        benchmark::DoNotOptimize(std::strftime(buffer, sizeof buffer, "%d.%m.%Y %H:%M:%S", &parts));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DateTimeToString__strftime);

void BM_DateTimeFromString(benchmark::State& state)
{
    // Our own formatter writes the input, so the parser reads back the form ToStringA produces for
    // the same locale.
    const std::vector<std::string> texts = DisplayTexts();
    std::size_t i = 0;
    Chronel::DateTime value;
    for (auto _ : state) {
        const std::string& text = texts[i++ & 255];
        benchmark::DoNotOptimize(
            value.FromString(Textura::LightStringT<char>(text.c_str(), static_cast<int>(text.size())),
                             Chronel::DateTime(), kGerman));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DateTimeFromString);

void BM_DateTimeFromString__strptime(benchmark::State& state)
{
    std::vector<std::string> texts;
    char buffer[64];
    for (const Chronel::DateTime& t : Moments()) {
        const std::tm parts = ToTm(t);
        std::strftime(buffer, sizeof buffer, "%d.%m.%Y %H:%M:%S", &parts);
        texts.emplace_back(buffer);
    }
    std::size_t i = 0;
    for (auto _ : state) {
        // Cleared on each pass, so no field carries over from the previous text; timegm may also
        // rewrite the fields it is given.
        std::tm parts{};
        benchmark::DoNotOptimize(strptime(texts[i++ & 255].c_str(), "%d.%m.%Y %H:%M:%S", &parts));
        // A moment from the fields, as ours makes one.
        benchmark::DoNotOptimize(timegm(&parts));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DateTimeFromString__strptime);

const std::vector<Chronel::TimeSpan>& Spans()
{
    static const std::vector<Chronel::TimeSpan> spans = [] {
        std::vector<Chronel::TimeSpan> out;
        long long ticks = 12'345'678;
        for (int i = 0; i < 256; ++i) {
            ticks = ticks * 6364136223846793005LL % 8'640'000'000'000LL;
            out.emplace_back(ticks < 0 ? -ticks : ticks);
        }
        return out;
    }();
    return spans;
}

void BM_TimeSpanToString(benchmark::State& state)
{
    const auto& spans = Spans();
    std::size_t i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(spans[i++ & 255].ToStringA(kGerman));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TimeSpanToString);

void BM_TimeSpanToString__snprintf(benchmark::State& state)
{
    const auto& spans = Spans();
    std::size_t i = 0;
    char buffer[96];
    for (auto _ : state) {
        int w, d, h, m, s;
        double ms;
        spans[i++ & 255].Split(w, d, h, m, s, ms);
        // Weeks are folded into days, so 1 week and 2 days print as "9 Days". The cast cuts off
        // any fraction of a millisecond: 12.9 prints as 12.
        benchmark::DoNotOptimize(std::snprintf(buffer, sizeof buffer,
                                               "%d Days %d Hours %d min %d sec %d msec", d + 7 * w, h, m, s,
                                               static_cast<int>(ms)));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TimeSpanToString__snprintf);

void BM_TimeSpanFromString(benchmark::State& state)
{
    std::vector<std::string> texts;
    for (const Chronel::TimeSpan& span : Spans()) {
        const Textura::StringT<char> text = span.ToStringA(kGerman);
        texts.emplace_back(text.c_str(), static_cast<std::size_t>(text.Length()));
    }
    std::size_t i = 0;
    Chronel::TimeSpan value;
    for (auto _ : state) {
        const std::string& text = texts[i++ & 255];
        value.FromString(Textura::LightStringT<char>(text.c_str(), static_cast<int>(text.size())),
                         Chronel::TimeSpan(), kGerman);
        // The parsed span itself is kept alive here, since the result of FromString is not used.
        benchmark::DoNotOptimize(value);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TimeSpanFromString);

void BM_TimeSpanFromString__sscanf(benchmark::State& state)
{
    std::vector<std::string> texts;
    char buffer[96];
    for (const Chronel::TimeSpan& span : Spans()) {
        int w, d, h, m, s;
        double ms;
        span.Split(w, d, h, m, s, ms);
        std::snprintf(buffer, sizeof buffer, "%d Days %d Hours %d min %d sec %d msec", d + 7 * w, h, m, s,
                      static_cast<int>(ms));
        texts.emplace_back(buffer);
    }
    std::size_t i = 0;
    for (auto _ : state) {
        int d, h, m, s, ms;
        // The value kept is sscanf's count of converted fields, 5 for a full match. The numbers
        // stay separate, and no span is built from them.
        benchmark::DoNotOptimize(std::sscanf(texts[i++ & 255].c_str(),
                                             "%d Days %d Hours %d min %d sec %d msec", &d, &h, &m, &s, &ms));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TimeSpanFromString__sscanf);

} // namespace
