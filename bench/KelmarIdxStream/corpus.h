// The corpus of the index-build benchmarks (building an index document by document
// and in bulk) and of the query benchmarks: `count` generated archival records, the
// same for every engine and every run. Record n (from 1) has the key number n and a
// title of 6 to 12 words drawn from a vocabulary of 20,000 made-up words (3 to 10
// lower-case letters, built from syllables) with Zipf-distributed frequencies
// (s = 1.0), so that a few words occur in most records and most words in few, as in
// the titles of a finding aid. The generator is a fixed xorshift, so the corpus does
// not depend on the standard library's distributions.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace KelmarBench {

struct CorpusRecord
{
    int number;
    std::string title;
};

// The size of the vocabulary and of the texts; the defaults are the titles above.
struct CorpusShape
{
    int vocabulary = 20000;
    int minWords = 6;
    int maxWords = 12;
};

class Corpus
{
public:
    static constexpr int kVocabulary = 20000;

    explicit Corpus(int count, std::uint64_t seed = 0x4B454C4D4152ull) : Corpus(count, CorpusShape(), seed) {}
    // Texts of minWords to maxWords words from a vocabulary of that size.
    Corpus(int count, const CorpusShape& shape, std::uint64_t seed = 0x4B454C4D4152ull) : m_State(seed)
    {
        const int vocabulary = shape.vocabulary;
        static const char* const kSyllables[] = {"ar", "ba", "ch", "de", "el", "fo", "gr", "hi", "in", "ka",
                                                 "le", "mo", "ne", "or", "pa", "qu", "ri", "st", "tu", "ve",
                                                 "wa", "xe", "yo", "za", "ul", "om", "is", "an"};
        constexpr int kSyllableCount = sizeof kSyllables / sizeof kSyllables[0];
        m_Words.reserve(static_cast<std::size_t>(vocabulary));
        for (int i = 0; i < vocabulary; ++i) {
            std::string word;
            const int syllables = 2 + static_cast<int>(Next() % 4);
            for (int s = 0; s < syllables; ++s)
                word += kSyllables[Next() % kSyllableCount];
            word.resize(std::min<std::size_t>(word.size(), 10));
            m_Words.push_back(word);
        }
        std::vector<double> cdf(static_cast<std::size_t>(vocabulary));
        double sum = 0;
        for (int i = 0; i < vocabulary; ++i)
            cdf[i] = sum += 1.0 / (i + 1);
        m_Records.reserve(static_cast<std::size_t>(count));
        for (int n = 1; n <= count; ++n) {
            std::string title;
            const int words =
                shape.minWords +
                static_cast<int>(Next() % static_cast<std::uint64_t>(shape.maxWords - shape.minWords + 1));
            for (int w = 0; w < words; ++w) {
                const double u = static_cast<double>(Next() >> 11) / 9007199254740992.0 * sum;
                const auto at = std::lower_bound(cdf.begin(), cdf.end(), u) - cdf.begin();
                if (w > 0)
                    title += ' ';
                title += m_Words[static_cast<std::size_t>(std::min<std::ptrdiff_t>(at, vocabulary - 1))];
            }
            m_Records.push_back({n, title});
        }
    }

    const std::vector<CorpusRecord>& Records() const { return m_Records; }
    const std::vector<std::string>& Words() const { return m_Words; }

private:
    std::uint64_t Next()
    {
        m_State ^= m_State << 13;
        m_State ^= m_State >> 7;
        m_State ^= m_State << 17;
        return m_State;
    }

    std::uint64_t m_State;
    std::vector<std::string> m_Words;
    std::vector<CorpusRecord> m_Records;
};

} // namespace KelmarBench
