// Finding the ring of a word and the synonyms of a word in a set of 100,000 words
// in 20,000 rings (mixed case, umlauts), against GLib's GHashTable keyed by
// g_utf8_casefold of the word.
#include <KelmarIdx_Synonyms.h>

#include <benchmark/benchmark.h>

#include <glib.h>

#include <random>
#include <string>
#include <vector>

namespace {

// Words() is one flat list that Set() and GlibSet both cut the same way: word i belongs to ring i
// / kWordsPerRing, so word 17 falls into ring 3. Both cuts must stay equal for the two sides to
// hold the same rings.
constexpr int kRings = 20000;
constexpr int kWordsPerRing = 5;

const std::vector<std::u16string>& Words()
{
    // Built once, on the first call, from a fixed seed, so both sides are asked for the same
    // words.
    static const std::vector<std::u16string> words = [] {
        std::mt19937 random(9);
        const std::u16string letters =
            u"abcdefghijklmnopqrstuvwxyzABCDEFGH\u00e4\u00f6\u00fc\u00c4\u00d6\u00dc";
        std::vector<std::u16string> list;
        for (int i = 0; i < kRings * kWordsPerRing; ++i) {
            std::u16string w;
            for (int j = 0, n = 5 + static_cast<int>(random() % 8); j < n; ++j)
                w += letters[random() % letters.size()];
            // The four-character suffix encodes i, which keeps the words distinct even where the
            // random letters repeat or differ only in case: i = 12345 ends in 5mvb. It has 10 * 26
            // * 26 * 26 = 175,760 values, enough for the 100,000 words.
            list.push_back(w + std::u16string(1, static_cast<char16_t>(u'0' + i % 10)) +
                           std::u16string(1, u'a' + i / 10 % 26) + std::u16string(1, u'a' + i / 260 % 26) +
                           std::u16string(1, u'a' + i / 6760 % 26));
        }
        return list;
    }();
    return words;
}

std::string Utf8(const std::u16string& s)
{
    glong written = 0;
    gchar* utf8 = g_utf16_to_utf8(reinterpret_cast<const gunichar2*>(s.data()), static_cast<glong>(s.size()),
                                  nullptr, &written, nullptr);
    std::string out(utf8, static_cast<size_t>(written));
    // The buffer is GLib's allocation; out already holds its own copy of the bytes.
    g_free(utf8);
    return out;
}

KelmarIdx::SynonymSetPtr& Set()
{
    // Shared by both benchmarks of this set. Each calls Set() before its timed loop, so building
    // the rings is not measured.
    static KelmarIdx::SynonymSetPtr set = [] {
        KelmarIdx::SynonymSetPtr s(new KelmarIdx::SynonymSet(false));
        const auto& words = Words();
        for (int r = 0; r < kRings; ++r) {
            const KelmarIdx::SynonymRingPtr ring = s->CreateSynonymRing(
                Textura::StringT<char16_t>(u"R") + Textura::StringT<char16_t>().FromInt(r));
            for (int w = 0; w < kWordsPerRing; ++w)
                ring->AddSynonym(Textura::StringT<char16_t>(words[r * kWordsPerRing + w].c_str()));
        }
        return s;
    }();
    return set;
}

void BM_FindRingBySynonym(benchmark::State& state)
{
    const KelmarIdx::SynonymSetPtr& set = Set();
    std::vector<Textura::StringT<char16_t>> queries;
    for (const auto& w : Words())
        queries.emplace_back(w.c_str());
    // One iteration looks up all 100,000 words, so the reported time is that of a whole pass, not
    // of one lookup.
    for (auto _ : state) {
        int found = 0;
        for (const auto& q : queries) {
            KelmarIdx::SynonymRingPtr ring;
            found += set->FindRingBySynonym(q, ring);
        }
        benchmark::DoNotOptimize(found);
    }
}

void BM_FindSynonymsForWord(benchmark::State& state)
{
    const KelmarIdx::SynonymSetPtr& set = Set();
    std::vector<Textura::StringT<char16_t>> queries;
    for (const auto& w : Words())
        queries.emplace_back(w.c_str());
    vosk::ArrayT<Textura::StringT<char16_t>> values;
    for (auto _ : state) {
        int found = 0;
        for (const auto& q : queries)
            found += set->FindSynonymsForWord(q, values) ? values.Count() : 0;
        benchmark::DoNotOptimize(found);
    }
}

// word (case folded) -> ring index; ring index -> its words.
struct GlibSet
{
    // The table owns its folded keys and releases them with g_free. The values are numbers stored
    // in the pointers, so they get no destroy function.
    GHashTable* table = g_hash_table_new_full(g_str_hash, g_str_equal, g_free, nullptr);
    std::vector<std::vector<std::string>> rings;
    GlibSet()
    {
        const auto& words = Words();
        rings.resize(kRings);
        for (int i = 0; i < static_cast<int>(words.size()); ++i) {
            const std::string utf8 = Utf8(words[i]);
            // The ring index is stored plus one because g_hash_table_lookup answers null for a
            // missing key, which would look like ring 0. Word 17 is stored as 17 / 5 + 1 = 4, and
            // its text goes to rings[3].
            g_hash_table_insert(table, g_utf8_casefold(utf8.c_str(), -1),
                                GINT_TO_POINTER(i / kWordsPerRing + 1));
            rings[i / kWordsPerRing].push_back(utf8);
        }
    }
    ~GlibSet() { g_hash_table_destroy(table); }
};

template <bool kSynonyms>
void Glib(benchmark::State& state)
{
    GlibSet set;
    std::vector<std::u16string> queries = Words();
    for (auto _ : state) {
        int found = 0;
        for (const auto& q : queries) {
            // The same work as ours per query: the text arrives as UTF-16.
            const std::string utf8 = Utf8(q);
            gchar* folded = g_utf8_casefold(utf8.c_str(), -1);
            const int ring = GPOINTER_TO_INT(g_hash_table_lookup(set.table, folded));
            g_free(folded);
            if (kSynonyms && ring > 0) {
                // Takes the plus one off again and copies the strings, so that their allocation
                // counts in the measured time. Each word is found in a ring of five, so found
                // reaches 500,000 per pass.
                std::vector<std::string> copy = set.rings[static_cast<size_t>(ring - 1)];
                found += static_cast<int>(copy.size());
            } else {
                found += ring > 0;
            }
        }
        benchmark::DoNotOptimize(found);
    }
}

void BM_FindRingBySynonym__glib(benchmark::State& s)
{
    Glib<false>(s);
}
void BM_FindSynonymsForWord__glib(benchmark::State& s)
{
    Glib<true>(s);
}

} // namespace

BENCHMARK(BM_FindRingBySynonym)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindRingBySynonym__glib)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindSynonymsForWord)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindSynonymsForWord__glib)->Unit(benchmark::kMillisecond);
