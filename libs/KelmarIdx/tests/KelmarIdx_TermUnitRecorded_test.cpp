// Term units against results recorded from an earlier build: the cached keys of
// 10,000 terms byte for byte, and the sign of the sort and search comparison of
// every pair, ascending and descending. Any change to how keys are built or
// compared must leave these exactly as they were (stored keys and index order
// depend on them).
//
// The fixture holds FNV-1a hashes, one per block of kBlock terms:
//
//   <kind> <hash of block 0> <hash of block 1> ...
//
// a key kind hashing each term's key (its length as four bytes, then its bytes), a
// sign kind hashing, for each term of the block, the signs (as 0, 1, 2) of its
// comparison with every term of the table in order. A mismatch names the kind
// and block; the hashes of this build are written beside the test for a look.
#include <KelmarIdx_TermUnit.h>

#include <kelmar/testing/Text.h>
#include <kelmar/testing/TreePaths.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

using namespace KelmarIdx;
using KelmarDef::FieldTypeEnum;
using StringA = Textura::StringT<char>;
using StringW = Textura::StringT<char16_t>;

namespace {

// The block size must divide the number of terms, since the loops run over 10000 / 250 = 40 whole
// blocks and would leave out a remainder. Changing either number changes the recorded hashes.
constexpr int kTerms = 10000;
constexpr int kBlock = 250;
constexpr unsigned long kGerman = 1031;
constexpr unsigned long kEnglish = 1033;
constexpr unsigned long kStringSort = 0x1000;
// Contains the bit of kStringSort, so the ignore-case kinds add one flag to the string sort and do
// not replace it.
constexpr unsigned long kIgnoreCase = 0x1001;

// Raw engine output only: the standard distributions differ between libraries. The
// dice are thrown one statement at a time: the order of the operands of one
// expression differs between compilers.
class Dice
{
public:
    // A plain remainder gives the same value with each standard library; n must not be 0.
    unsigned Below(unsigned n) { return static_cast<unsigned>(m_engine() % n); }
    // The array comes by reference so that its length is deduced. An entry listed several times is
    // drawn more often, as the empty join is.
    template <class T, std::size_t N>
    const T& Pick(const T (&items)[N])
    {
        return items[Below(N)];
    }

private:
    // A fixed seed in the member means that each new Dice starts the same sequence, and so each
    // table built from one is the same.
    std::mt19937 m_engine{90210};
};

// Half of the texts stay as they are; the rest become upper case, partly upper case or lower case
// in equal shares. Only ASCII letters change, 32 being the distance between their cases, so an
// umlaut keeps its case: "Müller" becomes "MüLLER".
std::u16string MixCase(Dice& dice, std::u16string s)
{
    switch (dice.Below(6)) {
    case 0:
        for (char16_t& c : s)
            if (c >= u'a' && c <= u'z')
                c = static_cast<char16_t>(c - 32);
        break;
    case 1:
        // The die is thrown for lower-case letters alone. Moving it to the front of the condition
        // would use up more throws and alter the terms that follow.
        for (char16_t& c : s)
            if (c >= u'a' && c <= u'z' && dice.Below(3) == 0)
                c = static_cast<char16_t>(c - 32);
        break;
    case 2:
        for (char16_t& c : s)
            if (c >= u'A' && c <= u'Z')
                c = static_cast<char16_t>(c + 32);
        break;
    default:
        break;
    }
    return s;
}

// Leading zeros are possible, so "007" is a valid result for n = 3.
std::u16string Digits(Dice& dice, int n)
{
    std::u16string s;
    for (int i = 0; i < n; ++i)
        s += static_cast<char16_t>(u'0' + dice.Below(10));
    return s;
}

struct Term
{
    std::u16string text;
    FieldTypeEnum type;
    std::u16string excluded;
};

// The order and number of throws are part of the recorded data. A new word in a table, another
// weight or one extra throw changes the terms from there on, and the hashes with them.
Term MakeTerm(Dice& dice)
{
    // Many entries are near twins, such as ß beside ss, ü beside ue and u, and one ü made of u and
    // a combining mark. They yield the close keys in which a change of collation shows first.
    static const char16_t* const german[] = {
        u"M\u00fcller", u"Mueller",  u"Muller",     u"Stra\u00dfe",  u"Strasse",     u"Gr\u00fcndung",
        u"Urkunde",     u"Bestand",  u"\u00c4rger", u"Aerger",       u"K\u00f6nig",  u"Koenig",
        u"Schlo\u00df", u"Schloss",  u"\u00dcber",  u"gabe",         u"\u00f6ffent", u"lich",
        u"keit",        u"Ma\u00df", u"nahme",      u"ver",          u"zeich",       u"nis",
        u"haus",        u"amt",      u"archiv",     u"Bu\u0308rger", u"f\u00fcr",    u"Z\u00fcrich"};
    static const char16_t* const english[] = {u"archive", u"record",  u"Record's", u"co-op",  u"coop",
                                              u"index",   u"charter", u"deed",     u"estate", u"letters",
                                              u"minutes", u"O'Neill", u"survey",   u"Smith",  u"roll"};
    static const char16_t* const joins[] = {u"", u"", u"", u" ", u"-", u".", u"'", u"/"};
    static const char16_t* const markup[] = {u"Mu^B4ller", u"^gra^ma", u"Stra^B3e", u"x^gra^mb"};
    static const char16_t* const excludedSets[] = {u"-", u".-", u" ", u"'/", u"\u00e4l"};

    // One to three words, joined.
    auto phrase = [&](const auto& words) {
        std::u16string text;
        // The count, 1 to 3, is thrown once when the loop starts. Each further word then costs two
        // throws, the join first.
        for (unsigned i = 0, n = 1 + dice.Below(3); i < n; ++i) {
            if (i > 0)
                text += dice.Pick(joins);
            text += dice.Pick(words);
        }
        return text;
    };

    Term term{u"", KelmarDef::ttText, u""};
    // Ten equal outcomes: three for German, two for English and one for each other kind, the
    // default standing for 9.
    switch (dice.Below(10)) {
    case 0:
    case 1:
    case 2: // German compounds
        term.text = phrase(german);
        break;
    case 3:
    case 4: // English phrases
        term.text = phrase(english);
        break;
    case 5: // letters and digits, as shelf marks are
        {
            // The number is thrown before the join and the word although it stands last in the
            // text.
            const std::u16string number = Digits(dice, 1 + dice.Below(5));
            const std::u16string join = dice.Pick(joins);
            term.text = dice.Pick(english) + join + number;
        }
        if (dice.Below(2))
            term.text += dice.Pick(german);
        term.type = dice.Below(2) ? KelmarDef::ttAlphaNum : KelmarDef::ttText;
        break;
    case 6: // numbers of every type, some that do not read
        // The additions are independent and may pile up: digits 042 with a sign, a fraction and
        // the letter give "-042.7x".
        term.text = Digits(dice, 1 + dice.Below(7));
        if (dice.Below(4) == 0)
            term.text = u"-" + term.text;
        if (dice.Below(3) == 0)
            term.text += u"." + Digits(dice, 1 + dice.Below(3));
        if (dice.Below(8) == 0)
            term.text += u"x";
        // Pick returns a reference into the braced list, which lives until the end of this
        // statement; the value is copied into the term before that.
        term.type =
            dice.Pick({KelmarDef::ttInteger, KelmarDef::ttFloat, KelmarDef::ttText, KelmarDef::ttAlphaNum});
        break;
    case 7: // years and days
        // Years run from 1000 to 1999. Day and month have one digit each and may be 0: "987" with
        // month 4 and day 7 gives "7.4.1987".
        term.text = u"1" + Digits(dice, 3);
        if (dice.Below(2)) {
            const std::u16string month = Digits(dice, 1);
            const std::u16string day = Digits(dice, 1);
            term.text = day + u"." + month + u"." + term.text;
        }
        term.type = dice.Below(3) ? KelmarDef::ttTimeRange : KelmarDef::ttText;
        break;
    case 8: // texts with B-text markup
        {
            const std::u16string word = dice.Pick(german);
            const std::u16string join = dice.Pick(joins);
            term.text = dice.Pick(markup) + join + word;
        }
        break;
    default: // random letters, marks and symbols
        // The literal has 18 characters, so the index reaches each of them but not the terminating
        // null. With n = 0 the text stays empty, and a text may begin with the combining accent.
        for (unsigned i = 0, n = dice.Below(9); i < n; ++i)
            term.text += u"abzAZ09 .-'\u00e4\u00c4\u00df\u00e9\u0301\u00b7l"[dice.Below(18)];
        term.type = dice.Below(4) == 0 ? KelmarDef::ttAlphaNum : KelmarDef::ttText;
        break;
    }
    // Runs after the type is chosen and reaches the markup as well, so "^gra^ma" may turn into
    // "^GRA^MA".
    term.text = MixCase(dice, term.text);
    if (dice.Below(5) == 0)
        term.excluded = dice.Pick(excludedSets);
    return term;
}

std::vector<TermUnit> MakeTable()
{
    Dice dice;
    std::vector<TermUnit> units;
    units.reserve(kTerms);
    for (int i = 0; i < kTerms; ++i) {
        const Term term = MakeTerm(dice);
        units.emplace_back(StringW(term.text.c_str(), static_cast<int>(term.text.size())), term.type);
        vosk::ArrayT<char16_t> symbols;
        for (char16_t c : term.excluded)
            symbols.Add(c);
        // Called for terms without excluded symbols too, then with an iterator over an empty
        // array.
        units.back().SetExludeSymbols(
            vosk::IteratorT_<char16_t>(vosk::ArrayIteratorT<char16_t>(&symbols, 0)));
    }
    return units;
}

// The 32-bit FNV-1a hash: first the exclusive or, then the multiplication, which wraps at 32 bits.
// Swapping the two steps would give other values than the recorded ones.
class Fnv
{
public:
    void Add(unsigned char byte)
    {
        m_hash ^= byte;
        m_hash *= 16777619u;
    }
    // The length goes in first to mark where one key ends: "ab" then "c" would otherwise hash like
    // "a" then "bc".
    void Add(const StringA& bytes)
    {
        const auto n = static_cast<std::uint32_t>(bytes.Length());
        // The shifts take the low byte first on any machine, so a length of 3 enters as 3, 0, 0,
        // 0.
        for (int shift = 0; shift < 32; shift += 8)
            Add(static_cast<unsigned char>(n >> shift));
        for (int i = 0; i < bytes.Length(); ++i)
            Add(static_cast<unsigned char>(bytes[i]));
    }
    std::string Hex() const
    {
        char text[9];
        // Eight digits with leading zeros and the terminating null fill the 9 characters, and the
        // text compares directly with a word of the fixture.
        std::snprintf(text, sizeof text, "%08x", m_hash);
        return text;
    }

private:
    std::uint32_t m_hash = 2166136261u;
};

using Hashes = std::vector<std::string>;

// Each key is updated before it is fetched, because the caches belong to the units and the units
// are shared by several kinds. On entry they may hold the keys of the kind before, so the update
// has to notice a change of language, flags or direction.
Hashes KeyHashes(const std::vector<TermUnit>& units, bool search, unsigned long language, unsigned long flags,
                 bool reversed)
{
    Hashes hashes;
    for (int block = 0; block < kTerms / kBlock; ++block) {
        Fnv fnv;
        for (int i = block * kBlock; i < (block + 1) * kBlock; ++i) {
            if (search) {
                units[i].UpdateCachedSearchKey(language, flags, reversed);
                fnv.Add(units[i].GetCachedSearchKey());
            } else {
                units[i].UpdateCachedSortKey(language, flags, reversed);
                fnv.Add(units[i].GetCachedSortKey());
            }
        }
        hashes.push_back(fnv.Hex());
    }
    return hashes;
}

// Compares each term with the whole table, itself included, so a pair is seen in both orders. That
// makes 250 * 10000 = 2.5 million signs in a block and 100 million in a kind.
Hashes SignHashes(const std::vector<TermUnit>& units, bool search, bool reversed)
{
    Hashes hashes;
    for (int block = 0; block < kTerms / kBlock; ++block) {
        Fnv fnv;
        for (int i = block * kBlock; i < (block + 1) * kBlock; ++i) {
            const TermUnit& a = units[i];
            for (const TermUnit& b : units) {
                const int r = search ? a.SearchCompareEx(kGerman, kStringSort, reversed, b)
                                     : a.SortCompareEx(kGerman, kStringSort, reversed, b);
                // Keeps the sign and drops the size of the result: -7 becomes 0, 0 becomes 1 and 5
                // becomes 2. A comparison may thus return other magnitudes without a mismatch.
                fnv.Add(static_cast<unsigned char>((r > 0) - (r < 0) + 1));
            }
        }
        hashes.push_back(fnv.Hex());
    }
    return hashes;
}

std::map<std::string, Hashes> Recorded()
{
    std::map<std::string, Hashes> kinds;
    std::ifstream in(KelmarTest::TreePath(KELMAR_TEST_DATA) + "/termunit_recorded.txt");
    std::string line;
    // Blank lines and lines starting with # are skipped, and a kind spread over several lines is
    // joined in order. If the file cannot be opened the map stays empty, which the caller reports
    // as a kind without hashes.
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string kind;
        if (!(words >> kind) || kind[0] == '#')
            continue;
        for (std::string hash; words >> hash;)
            kinds[kind].push_back(hash);
    }
    return kinds;
}

void ExpectRecorded(const std::string& kind, const Hashes& got)
{
    std::string line = kind;
    for (const std::string& hash : got)
        line += " " + hash;
    const std::filesystem::path actual =
        std::filesystem::temp_directory_path() / ("termunit_recorded." + kind + ".txt");
    // Written to the temporary directory before the checks, so the hashes are there when one of
    // them fails. The line has the fixture's own format, and the unnamed stream is closed at the
    // end of the statement.
    std::ofstream(actual) << line << "\n";
    const std::map<std::string, Hashes> recorded = Recorded();
    const auto it = recorded.find(kind);
    // A failed ASSERT leaves this function but not its caller, so the remaining kinds are still
    // compared.
    ASSERT_NE(it, recorded.end()) << "no recorded hashes for " << kind << "; this build's are in "
                                  << actual.string();
    // Equal sizes keep the index in the loop below within the recorded list.
    ASSERT_EQ(it->second.size(), got.size()) << kind;
    // EXPECT lets the loop name each differing block; block 3, for example, covers terms 750 to
    // 999.
    for (std::size_t block = 0; block < got.size(); ++block)
        EXPECT_EQ(it->second[block], got[block])
            << kind << ": block " << block << " (terms " << block * kBlock << " to "
            << (block + 1) * kBlock - 1 << ") differs; this build's hashes are in " << actual.string();
}

struct KeyKind
{
    const char* name;
    bool search;
    unsigned long language;
    unsigned long flags;
    bool reversed;
};

struct SignKind
{
    const char* name;
    bool search;
    bool reversed;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// SignKind. Without it the parameter would be printed as raw bytes.
void PrintTo(const SignKind& kind, std::ostream* out)
{
    *out << kind.name;
}

} // namespace

TEST(KelmarIdxTermUnitRecorded, KeysKeepTheirBytes)
{
    // A name is the first word of its fixture line and part of a file name, so it must not contain
    // spaces.
    const KeyKind kinds[] = {
        {"sort-key", false, kGerman, kStringSort, false},
        {"sort-key-descending", false, kGerman, kStringSort, true},
        {"search-key", true, kGerman, kStringSort, false},
        {"search-key-descending", true, kGerman, kStringSort, true},
        {"sort-key-ignore-case", false, kGerman, kIgnoreCase, false},
        {"search-key-ignore-case", true, kGerman, kIgnoreCase, false},
        {"sort-key-english", false, kEnglish, kStringSort, false},
        {"search-key-english-descending", true, kEnglish, kStringSort, true},
    };
    const std::vector<TermUnit> units = MakeTable();
    for (const KeyKind& kind : kinds)
        ExpectRecorded(kind.name, KeyHashes(units, kind.search, kind.language, kind.flags, kind.reversed));
}

// One test per kind, so that each of the long comparisons can be run and filtered by itself.
class KelmarIdxTermUnitRecordedSigns : public ::testing::TestWithParam<SignKind>
{};

TEST_P(KelmarIdxTermUnitRecordedSigns, EveryPairKeepsItsSign)
{
    const std::vector<TermUnit> units = MakeTable();
    ExpectRecorded(GetParam().name, SignHashes(units, GetParam().search, GetParam().reversed));
}

INSTANTIATE_TEST_SUITE_P(Kinds, KelmarIdxTermUnitRecordedSigns,
                         ::testing::Values(SignKind{"sort-signs", false, false},
                                           SignKind{"sort-signs-descending", false, true},
                                           SignKind{"search-signs", true, false},
                                           SignKind{"search-signs-descending", true, true}),
                         [](const ::testing::TestParamInfo<SignKind>& info) {
                             // Test names may hold letters, digits and underscores, so the hyphens
                             // go: "sort-signs" runs as "sortsigns" while the fixture is still
                             // searched for the hyphenated name.
                             std::string name;
                             for (const char* p = info.param.name; *p; ++p)
                                 if (*p != '-')
                                     name += *p;
                             return name;
                         });
