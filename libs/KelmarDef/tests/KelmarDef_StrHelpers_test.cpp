/*
 * Checks the sort and search keys built for German text. A sort key has five sections, each closed
 * by the byte 0x01: the platform's weights with a tie-break section inserted as the third, which
 * tells apart spellings such as "ue" and the umlaut. A search key is the sort key with the accent
 * and tie-break weights cut, so those spellings meet. The helpers turn keys into std::string and
 * split them into sections, and the tests compare single sections, whole keys, the overloads, the
 * order against ICU and the results of parallel calls.
 */
#include <KelmarDef_StrHelpers.h>

#include <kelmar/testing/PinnedLocale.h>
#include <kelmar/testing/Text.h>

#include <Textura_SortKeys.h>
#include <vosk_Arrays.h>

#include <platform/collate.h>

#include <unicode/coll.h>
#include <unicode/locid.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace KelmarDef_StrHelpers;
using KelmarTest::Narrow;
using KelmarTest::Wide;
using StringA = Textura::StringT<char>;
using StringW = Textura::StringT<char16_t>;

namespace {

constexpr unsigned long kGerman = 1031;
constexpr unsigned long kStringSort = 0x1000;

// The iterator points into the local array, which therefore has to live until GetSortKey returns.
// An empty exclusion list still passes an iterator, one that is at its end from the start.
std::string Key(const std::u16string& text, std::u16string excluded = u"", unsigned long flags = kStringSort)
{
    vosk::ArrayT<char16_t> symbols;
    for (char16_t c : excluded)
        symbols.Add(c);
    return Narrow(GetSortKey(kGerman, flags, StringW(text.c_str(), static_cast<int>(text.size())),
                             vosk::IteratorT_<char16_t>(vosk::ArrayIteratorT<char16_t>(&symbols, 0))));
}

std::string SearchKey(const std::u16string& text, unsigned long flags = kStringSort)
{
    return Narrow(GetSearchKey(kGerman, flags, StringW(text.c_str(), static_cast<int>(text.size())), {}));
}

// The sections of a key, without their separators.
std::vector<std::string> Sections(const std::string& key)
{
    std::vector<std::string> sections;
    size_t start = 0;
    // Collects what stands before each separator, so an empty section is kept as an empty string.
    // Bytes behind the last separator are not returned; a complete key has none, as it ends with
    // one.
    for (size_t end; (end = key.find('\x01', start)) != std::string::npos; start = end + 1)
        sections.push_back(key.substr(start, end - start));
    return sections;
}

std::string Bytes(std::initializer_list<int> bytes)
{
    std::string s;
    for (int b : bytes)
        s += static_cast<char>(b);
    return s;
}

} // namespace

// The tie-break holds one weight per character or two-letter spelling; 2 is the ordinary weight,
// and 2s at the end are cut. "Mueller" gives 2 for M and 9 for "ue", and the rest is cut. The
// umlaut gives 10 and so sorts after it. "Ae" has the ordinary weight, which leaves its section
// empty, while "AE" gives 3 and the umlaut 4. A dropped symbol must not record 1, which would read
// as a separator, or 2, which would read as an ordinary character.
TEST(KelmarDefSortKeys, TieBreakSections)
{
    struct Case
    {
        std::u16string text;
        std::u16string excluded;
        std::string tieBreak;
    };
    const Case cases[] = {
        {u"Mueller", u"", Bytes({2, 9})},
        {u"M\u00FCller", u"", Bytes({2, 10})},
        {u"Strasse", u"", Bytes({2, 2, 2, 2, 7})},
        {u"Stra\u00DFe", u"", Bytes({2, 2, 2, 2, 8})},
        {u"sss", u"", Bytes({7})},
        {u"Ae", u"", ""},
        {u"AE", u"", Bytes({3})},
        {u"\u00C4rger", u"", Bytes({4})},
        {u"Koeln", u"", Bytes({2, 5})},
        {u"Haus", u"", ""},
        {u"A-B", u"-", Bytes({2, 0x2D})},
        // A dropped symbol records its own low byte, never one below 0x03.
        {u"\u0101-b", u"-", Bytes({2, 0x2D})},
        {u"a\u0101b", u"\u0101", Bytes({2, 3})},
        // A character made from markup weighs by the markup's first character.
        {u"Mu^B4ller", u"", Bytes({2, 'u'})},
        {u"a^BGb", u"", Bytes({2, '^'})},
    };
    for (const Case& c : cases) {
        // The count is asserted, not just expected, because the lines below index the third and
        // fifth section.
        const std::vector<std::string> sections = Sections(Key(c.text, c.excluded));
        // Five separators, the last one ending the key.
        ASSERT_EQ(sections.size(), 5u) << Narrow(StringA(StringW(c.text.c_str())));
        EXPECT_EQ(sections[2], c.tieBreak) << Narrow(StringA(StringW(c.text.c_str())));
        EXPECT_TRUE(sections[4].empty());
    }
}

// A text without excluded symbols is walked in blocks, short texts whole; an
// excluded symbol that the text does not hold changes nothing but takes the walk
// one character at a time, so both must give the same key. Spellings, umlauts and
// markup at the start, the end and both sides of 16 characters.
TEST(KelmarDefSortKeys, BlockWalksAgreeWithTheCharacterWalk)
{
    // The lengths matter: "Müllerstraßenamt" has exactly 16 characters, and the next text puts an
    // umlaut in 17th place. In the last text the markup begins at the 16th character and ends at
    // the 18th, so it crosses the block edge. Keep such cases when changing the list.
    const std::u16string texts[] = {
        u"a",
        u"ä",
        u"ss",
        u"sss",
        u"ssss",
        u"aeoeue",
        u"AeOeUe",
        u"Sse",
        u"Müllerstraßenamt",
        u"Müllerstraßenamtü",
        u"ÄÖÜäöüßÄÖÜäöüßÄÖ",
        u"xxxxxxxxxxxxxxxä",
        u"xxxxxxxxxxxxxxxa",
        u"xxxxxxxxxxxxxxae",
        u"xxxxxxxxxxxxxxxae",
        u"xxxxxxxxxxxxxxxßx",
        u"ÅéýÃýİae‱",
        u"Verzeichnisstrasseüber",
        u"Mu^B4ller",
        u"abcdefghijklmno^B4",
    };
    for (const std::u16string& text : texts) {
        SCOPED_TRACE(Narrow(StringA(StringW(text.c_str(), static_cast<int>(text.size())))));
        EXPECT_EQ(Key(text), Key(text, u"#"));
    }
}

TEST(KelmarDefSortKeys, SpellingsShareTheirPlatformWeights)
{
    // Only the third section may differ between the two spellings. The sections before it are
    // equal, so the tie-break alone puts "Mueller" first.
    const auto plain = Sections(Key(u"Mueller"));
    const auto umlaut = Sections(Key(u"M\u00FCller"));
    EXPECT_EQ(plain[0], umlaut[0]);
    EXPECT_EQ(plain[1], umlaut[1]);
    EXPECT_EQ(plain[3], umlaut[3]);
    EXPECT_LT(Key(u"Mueller"), Key(u"M\u00FCller"));
    EXPECT_EQ(SearchKey(u"Mueller"), SearchKey(u"M\u00FCller"));

    // An excluded symbol does not reach the platform.
    const std::string platform =
        Narrow(Textura::GetSortKey(kGerman, kStringSort, Textura::LightStringT<char16_t>(u"AB")));
    // The platform's key has no tie-break section, so its third section is compared with the
    // fourth one here. The excluded "-" leaves the platform weights of "AB" and shows up in the
    // tie-break alone.
    const auto withSymbol = Sections(Key(u"A-B", u"-"));
    const auto expected = Sections(platform);
    EXPECT_EQ(withSymbol[0], expected[0]);
    EXPECT_EQ(withSymbol[1], expected[1]);
    EXPECT_EQ(withSymbol[3], expected[2]);
}

TEST(KelmarDefSortKeys, SearchKeys)
{
    const std::string key = Key(u"Abc");
    const auto sections = Sections(key);
    // Accent and tie-break sections are emptied but keep their separators, so the case section
    // stays in its place. The empty fifth section goes together with its separator, leaving four
    // of the five.
    EXPECT_EQ(SearchKey(u"Abc"), sections[0] + "\x01\x01\x01" + sections[3] + "\x01");
    // With the lowest flag bit set, case is ignored and the fourth section is emptied too. This is
    // what makes "Abc" and "abc" share a key below.
    EXPECT_EQ(SearchKey(u"Abc", kStringSort | 1), sections[0] + "\x01\x01\x01\x01");
    EXPECT_NE(SearchKey(u"Abc"), SearchKey(u"abc"));
    EXPECT_EQ(SearchKey(u"Abc", kStringSort | 1), SearchKey(u"abc", kStringSort | 1));
    // Keys that differ in their accent (and tie-break) sections only cut to one
    // search key. The platform also gives each accent a case-section weight, so
    // "résumé" meets "resume" when case is ignored.
    EXPECT_EQ(
        Narrow(CutWeightsFromSortKey(StringA("\x20\x21\x01\x05\x06\x01\x02\x04\x01\x09\x01\x01"), 0, true)),
        Narrow(CutWeightsFromSortKey(StringA("\x20\x21\x01\x07\x01\x01\x09\x01\x01"), 0, true)));
    EXPECT_EQ(
        Narrow(CutWeightsFromSortKey(StringA("\x20\x21\x01\x05\x06\x01\x02\x04\x01\x09\x01\x01"), 0, true)),
        "\x20\x21\x01\x01\x01\x09\x01");
    // The last argument decides about the tie-break: with false the bytes 02 04 stay and just the
    // accent weights 05 06 go; with true, as above, both go.
    EXPECT_EQ(
        Narrow(CutWeightsFromSortKey(StringA("\x20\x21\x01\x05\x06\x01\x02\x04\x01\x09\x01\x01"), 0, false)),
        "\x20\x21\x01\x01\x02\x04\x01\x09\x01");
    EXPECT_EQ(SearchKey(u"resume", kStringSort | 1), SearchKey(u"r\u00E9sum\u00E9", kStringSort | 1));
    EXPECT_NE(Key(u"resume"), Key(u"r\u00E9sum\u00E9"));
    // An empty key stays empty for every combination of flags and is not filled up with
    // separators.
    for (unsigned long flags : {0ul, 1ul, 0x1000ul, 0x1001ul})
        for (bool cut : {false, true})
            EXPECT_TRUE(CutWeightsFromSortKey(StringA(), flags, cut).IsEmpty());
    // An empty text has a key of no bytes at all, not five empty sections, so code that splits a
    // key must allow for it.
    EXPECT_EQ(Key(u""), "");
    EXPECT_EQ(SearchKey(u""), "");
}

// A search key is its sort key with the weights cut, whether it is returned or
// written (with excluded symbols or without), for every text shape: markup, excluded symbols, all of a text
// excluded, accents, case, digits and punctuation.
TEST(KelmarDefSortKeys, SearchKeysAreTheirSortKeysCut)
{
    const std::u16string texts[] = {
        u"Abc", u"r\u00E9sum\u00E9", u"M\u00FCller",        u"STRASSE", u"Mu^B4ller", u"A-B",
        u"---", u"co-op 12",         u"\u00C5ngstr\u00F6m", u"x",
    };
    for (const std::u16string& text : texts) {
        for (unsigned long flags : {kStringSort, kStringSort | 1, 0x0ul}) {
            SCOPED_TRACE(Narrow(StringA(StringW(text.c_str(), static_cast<int>(text.size())))) + " " +
                         std::to_string(flags));
            vosk::ArrayT<char16_t> symbols;
            symbols.Add(u'-');
            // Gives each call a fresh iterator at the first symbol, so that no call depends on how
            // far another one has advanced.
            auto dash = [&] {
                return vosk::IteratorT_<char16_t>(vosk::ArrayIteratorT<char16_t>(&symbols, 0));
            };
            const StringW wide(text.c_str(), static_cast<int>(text.size()));
            const std::string cut =
                Narrow(CutWeightsFromSortKey(GetSortKey(kGerman, flags, wide, dash()), flags, true));
            EXPECT_EQ(Narrow(GetSearchKey(kGerman, flags, wide, dash())), cut);
            // The same comparison without exclusions. Here "---" keeps its dashes, whereas above
            // all of its characters are dropped.
            const std::string plain = Key(text, u"", flags);
            EXPECT_EQ(SearchKey(text, flags),
                      Narrow(CutWeightsFromSortKey(StringA(plain.c_str(), static_cast<int>(plain.size())),
                                                   flags, true)));
            // The results are read by the returned length, so nothing relies on a terminator. The
            // buffer is reused by the calls below, and a text added to the list must have keys
            // that fit its 64 bytes.
            char written[64];
            const int length = WriteSearchKey(kGerman, flags, wide, dash(), written, sizeof written);
            EXPECT_EQ(std::string(written, static_cast<std::size_t>(length)), cut);
            // Written without excluded symbols as returned without them.
            const int sortLength = WriteSortKey(kGerman, flags, wide, written, sizeof written);
            EXPECT_EQ(std::string(written, static_cast<std::size_t>(sortLength)),
                      Narrow(GetSortKey(kGerman, flags, wide, {})));
            const int searchLength = WriteSearchKey(kGerman, flags, wide, written, sizeof written);
            EXPECT_EQ(std::string(written, static_cast<std::size_t>(searchLength)),
                      Narrow(GetSearchKey(kGerman, flags, wide, {})));
        }
    }
}

TEST(KelmarDefSortKeys, DebugDumpAndUmlauts)
{
    EXPECT_EQ(Narrow(GetKeyDebug(StringA("\x01\x01\x01\x01\x01"), true)), "U{}D{}H{}I{}S{}");
    EXPECT_EQ(Narrow(GetKeyDebug(StringA("\x0A\xF2\x01\x05\x01\x02\x09\x01\x12\x01\x01"), true)),
              "U{0AF2}D{05}H{0209}I{12}S{}");
    EXPECT_EQ(Narrow(GetKeyDebug(StringA("\x0A\x01\x05\x01\x12\x01\x01\x01"), false)), "U{0A}D{05}I{12}S{}");
    EXPECT_EQ(Narrow(GetKeyDebug(StringA(), true)), "");

    // A capital umlaut becomes two capitals, AE and not Ae, whatever letter follows it.
    EXPECT_EQ(Wide(ExpandUmlauts(StringW(u"\u00C4\u00D6\u00DC\u00E4\u00F6\u00FC\u00DF"))), u"AEOEUEaeoeuess");
    const StringW plain(u"Haus");
    const StringW same = ExpandUmlauts(plain);
    // Comparing the addresses shows that a text with nothing to expand shares its buffer with the
    // result.
    EXPECT_EQ(same.c_str(), plain.c_str()); // the same string, not a copy
    EXPECT_EQ(Wide(ExpandUmlauts(StringW(u"Stra\u00DFe"))), u"Strasse");
}

TEST(KelmarDefSortKeys, OverloadsAgree)
{
    // Narrow text and its symbols in code page 1252: "§" (0xA7) excluded.
    vosk::ArrayT<char> narrowSymbols;
    narrowSymbols.Add('\xA7');
    vosk::ArrayT<char16_t> wideSymbols;
    wideSymbols.Add(u'\u00A7');
    // The hex escapes end where they should because neither "l" nor a blank is a hex digit. A
    // letter from a to f directly behind one would be read as part of it.
    const StringA narrow("M\xFCller \xA7 3");
    const StringW wide(u"M\u00FCller \u00A7 3");
    auto narrowIt = [&] { return vosk::IteratorT_<char>(vosk::ArrayIteratorT<char>(&narrowSymbols, 0)); };
    auto wideIt = [&] { return vosk::IteratorT_<char16_t>(vosk::ArrayIteratorT<char16_t>(&wideSymbols, 0)); };
    const std::string key = Narrow(GetSortKey(kGerman, kStringSort, wide, wideIt()));
    EXPECT_EQ(Narrow(GetSortKey(kGerman, kStringSort, Textura::LightStringT<char16_t>(wide), wideIt())), key);
    EXPECT_EQ(Narrow(GetSortKey(kGerman, kStringSort, narrow, narrowIt())), key);
    EXPECT_EQ(Narrow(GetSortKey(kGerman, kStringSort, Textura::LightStringT<char>(narrow), narrowIt())), key);
    // Dropping the symbol leaves the blanks on both sides, hence the two blanks in the text
    // compared with. Just the first section is compared, since the tie-break differs by the umlaut
    // and by the dropped symbol.
    EXPECT_EQ(Sections(key)[0], Sections(Key(u"Mueller  3"))[0]);
    EXPECT_EQ(Narrow(GetSearchKey(kGerman, kStringSort, narrow, narrowIt())),
              Narrow(GetSearchKey(kGerman, kStringSort, wide, wideIt())));
}

// The order of the keys of lower-case German words is the phone-book order (DIN
// 5007 variant 2) of ICU's German phone-book collation.
TEST(KelmarDefSortKeys, PhoneBookOrder)
{
    const std::vector<std::u16string> words = {u"m\u00fcller", u"mueller",
                                               u"muller",      u"mull",
                                               u"mulle",       u"stra\u00dfe",
                                               u"strasse",     u"strase",
                                               u"\u00e4rger",  u"aerger",
                                               u"arger",       u"b\u00e4r",
                                               u"baer",        u"bar",
                                               u"\u00f6l",     u"oel",
                                               u"ol",          u"zug",
                                               u"\u00fcber",   u"ueber",
                                               u"uber",        u"gr\u00f6\u00dfe",
                                               u"groesse",     u"grosse",
                                               u"g\u00e4nse",  u"gaense",
                                               u"ganse",       u"masse",
                                               u"ma\u00dfe",   u"mast",
                                               u"k\u00f6nig",  u"koenig",
                                               u"konig",       u"ahorn",
                                               u"\u00e4hre"};
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Collator> phonebook(
        icu::Collator::createInstance(icu::Locale("de@collation=phonebook"), status));
    // Stops the test if ICU has no such collation, as the comparison below uses the collator
    // without checking it.
    ASSERT_TRUE(U_SUCCESS(status));
    std::vector<std::u16string> byIcu = words;
    // std::sort does not keep tied items in their order. Comparing the two lists place by place
    // therefore needs words that neither the collator nor the keys treat as equal, so a word must
    // not be listed twice.
    std::sort(byIcu.begin(), byIcu.end(), [&](const std::u16string& a, const std::u16string& b) {
        UErrorCode s = U_ZERO_ERROR;
        return phonebook->compare(icu::UnicodeString(a.data(), static_cast<int32_t>(a.size())),
                                  icu::UnicodeString(b.data(), static_cast<int32_t>(b.size())),
                                  s) == UCOL_LESS;
    });
    std::vector<std::u16string> byKey = words;
    // std::string compares its bytes as unsigned values, which is the order that sort keys are
    // made for, even where plain char is signed.
    std::sort(byKey.begin(), byKey.end(),
              [](const std::u16string& a, const std::u16string& b) { return Key(a) < Key(b); });
    for (size_t i = 0; i < words.size(); ++i)
        EXPECT_EQ(byKey[i], byIcu[i]) << i;
    // Search keys go further than the order: spellings that sort next to each other here become
    // equal.
    EXPECT_EQ(SearchKey(u"gr\u00f6\u00dfe"), SearchKey(u"groesse"));
    EXPECT_EQ(SearchKey(u"\u00e4hre"), SearchKey(u"aehre"));
}

TEST(KelmarDefSortKeys, SameKeysOnManyThreads)
{
    std::vector<std::u16string> texts;
    for (int i = 0; i < 40; ++i) {
        texts.push_back(u"M\u00fcller " + std::u16string(1, static_cast<char16_t>(u'a' + i % 26)));
        texts.push_back(u"Stra^B4sse " + std::u16string(1, static_cast<char16_t>(u'a' + i % 26)));
        texts.push_back(u"^grab^ma^feX^ma" + std::u16string(1, static_cast<char16_t>(u'A' + i % 26)));
    }
    // Worked out on this thread before the others start, so the parallel results are measured
    // against keys made without any competition.
    std::vector<std::string> expected;
    for (const auto& text : texts)
        expected.push_back(Key(text));
    // One list per thread, created in advance, so each thread appends to its own list while the
    // outer vector stays unchanged. The texts are only read.
    std::vector<std::vector<std::string>> results(4);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // The thread number is captured by value, because the loop goes on changing it while the
        // threads run.
        threads.emplace_back([&, t] {
            for (int round = 0; round < 5; ++round)
                for (const auto& text : texts)
                    results[t].push_back(Key(text));
        });
    }
    for (auto& thread : threads)
        thread.join();
    // Each thread makes five passes over 120 texts and so has 600 keys in text order. The
    // remainder leads back to the text: key 125 belongs to text 5 of the second pass.
    for (const auto& result : results)
        for (size_t i = 0; i < result.size(); ++i)
            ASSERT_EQ(result[i], expected[i % texts.size()]) << i;
}
