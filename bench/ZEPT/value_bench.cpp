// Values read as int from their text, and string values compared, against the
// same work done on standard types: a std::variant holding the text, read with
// std::from_chars, and two std::u16string compared with ICU's collator set up as
// the system's string sort. Each case reports its allocations per operation.
#include <ZEPT_Value.h>

#include <platform/locale.h>

#include <benchmark/benchmark.h>
#include <unicode/ucol.h>

#include <atomic>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <new>
#include <random>
#include <string>
#include <variant>
#include <vector>

namespace {

std::atomic<long long> g_allocations{0};

} // namespace

// The replacements are never inlined: a caller that saw the delete's free on what
// the new gave would take the pair for mismatched allocation functions.
[[gnu::noinline]] void* operator new(std::size_t size)
{
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}

[[gnu::noinline]] void operator delete(void* p) noexcept
{
    std::free(p);
}

[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}

namespace {

// Counts the allocations of the timed loop.
class AllocationCounter
{
public:
    explicit AllocationCounter(benchmark::State& state) : m_state(state), m_start(g_allocations.load()) {}
    ~AllocationCounter()
    {
        m_state.counters["allocs/op"] = benchmark::Counter(
            static_cast<double>(g_allocations.load() - m_start), benchmark::Counter::kAvgIterations);
    }

private:
    benchmark::State& m_state;
    long long m_start;
};

// Decimal numbers of 1 to 9 digits, some negative.
const std::vector<std::string>& Numbers()
{
    static const std::vector<std::string> numbers = [] {
        std::mt19937 random(15);
        std::vector<std::string> list;
        for (int i = 0; i < 1000; ++i) {
            const int digits = 1 + static_cast<int>(random() % 9);
            long long value =
                static_cast<long long>(random() % 1000000000) % static_cast<long long>(std::pow(10, digits));
            list.push_back((i % 4 == 0 ? "-" : "") + std::to_string(value));
        }
        return list;
    }();
    return numbers;
}

void BM_ConvertIntFromText(benchmark::State& state)
{
    std::vector<ZEPT::IValuePtr> values;
    for (const std::string& n : Numbers())
        values.emplace_back(new ZEPT::StringWValue(ZEPT::StringW(n.c_str())));
    std::size_t i = 0;
    AllocationCounter counter(state);
    for (auto _ : state) {
        int out = 0;
        ZEPT::Convert(out, values[i++ % values.size()]);
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(BM_ConvertIntFromText);

void BM_ConvertIntFromText__from_chars(benchmark::State& state)
{
    using Variant = std::variant<std::string, long long, double>;
    std::vector<Variant> values(Numbers().begin(), Numbers().end());
    std::size_t i = 0;
    AllocationCounter counter(state);
    for (auto _ : state) {
        int out = 0;
        const std::string& text = std::get<std::string>(values[i++ % values.size()]);
        std::from_chars(text.data(), text.data() + text.size(), out);
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(BM_ConvertIntFromText__from_chars);

// German words of 8 to 40 characters with shared prefixes, as in a register.
const std::vector<std::u16string>& Words()
{
    static const std::vector<std::u16string> words = [] {
        const char16_t* syllables[] = {u"Stra\u00DFe", u"bahn",  u"M\u00FCller", u"archiv", u"Best\u00E4nde",
                                       u"ver",         u"zeich", u"nis",         u"Akten",  u"amt"};
        std::mt19937 random(1931);
        std::vector<std::u16string> list;
        while (list.size() < 1000) {
            std::u16string word;
            const std::size_t length = 8 + random() % 33;
            while (word.size() < length)
                word += syllables[random() % 10];
            list.push_back(word.substr(0, length));
        }
        return list;
    }();
    return words;
}

void BM_StringCompare(benchmark::State& state)
{
    platform::SetUserDefaultLCID(platform::kLcidGermanGermany);
    std::vector<ZEPT::IValuePtr> values;
    for (const std::u16string& w : Words())
        values.emplace_back(new ZEPT::StringWValue(ZEPT::StringW(w.data(), static_cast<int>(w.size()))));
    std::size_t i = 0;
    AllocationCounter counter(state);
    for (auto _ : state) {
        const ZEPT::IValuePtr& a = values[i % values.size()];
        const ZEPT::IValuePtr& b = values[(i + 1) % values.size()];
        benchmark::DoNotOptimize(a->Compare(b));
        ++i;
    }
}
BENCHMARK(BM_StringCompare);

void BM_StringCompare__icu(benchmark::State& state)
{
    UErrorCode status = U_ZERO_ERROR;
    UCollator* collator = ucol_open("de_DE", &status);
    ucol_setAttribute(collator, UCOL_STRENGTH, UCOL_TERTIARY, &status);
    ucol_setAttribute(collator, UCOL_ALTERNATE_HANDLING, UCOL_NON_IGNORABLE, &status);
    ucol_setAttribute(collator, UCOL_NORMALIZATION_MODE, UCOL_ON, &status);
    const std::vector<std::u16string>& words = Words();
    std::size_t i = 0;
    {
        AllocationCounter counter(state);
        for (auto _ : state) {
            const std::u16string& a = words[i % words.size()];
            const std::u16string& b = words[(i + 1) % words.size()];
            benchmark::DoNotOptimize(ucol_strcoll(collator, a.data(), static_cast<int>(a.size()), b.data(),
                                                  static_cast<int>(b.size())));
            ++i;
        }
    }
    ucol_close(collator);
}
BENCHMARK(BM_StringCompare__icu);

// A text compared with a number: the number is read as text through the
// conversion object.
void BM_StringCompareWithInt(benchmark::State& state)
{
    platform::SetUserDefaultLCID(platform::kLcidGermanGermany);
    const ZEPT::IValuePtr text(new ZEPT::StringWValue(ZEPT::StringW(u"12345")));
    const ZEPT::IValuePtr number(new ZEPT::Value<int>(12346));
    AllocationCounter counter(state);
    for (auto _ : state)
        benchmark::DoNotOptimize(text->Compare(number));
}
BENCHMARK(BM_StringCompareWithInt);

} // namespace

BENCHMARK_MAIN();
