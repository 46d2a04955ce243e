/*
 * Exercises TermUnit, which pairs a text with a field type and derives stored keys, cached sort
 * and search keys, an expanded term and comparison results from it. Expected bytes are either
 * literals or the output of KelmarDef_StrHelpers called directly with the same language and flags,
 * so a check compares two routes to one key. Caching depends on call order: the comparisons and
 * the UpdateCached methods fill the caches of const units, the setters may mark them invalid, and
 * the GetCached methods return what was made last. The later tests replay the same comparison from
 * different cache states and against the stored keys and ICU, because the order must not depend on
 * what was cached before.
 */
#include <KelmarIdx_TermUnit.h>

#include <KelmarDef_DelimiterRule.h>
#include <KelmarDef_IndexSection.h>
#include <KelmarDef_StrHelpers.h>

#include <kelmar/testing/Raised.h>
#include <kelmar/testing/Text.h>

#include <Streams_DynamicMemTypedStreams.h>

#include <unicode/ucol.h>

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

using namespace KelmarIdx;
using KelmarDef::FieldTypeEnum;
using KelmarTest::Narrow;
using KelmarTest::Wide;
using StringA = Textura::StringT<char>;
using StringW = Textura::StringT<char16_t>;

namespace {

constexpr unsigned long kGerman = 1031;
constexpr unsigned long kEnglish = 1033;
// The stream behind Stored is given a language but no flags. LocaleKey passes these flags, under
// which GetSortKey is expected to yield the same text bytes as the stream.
constexpr unsigned long kCase = 0x1000;

// Passes the length explicitly, so it doesn't have to be found from a terminator.
StringW W(const std::u16string& s)
{
    return StringW(s.c_str(), static_cast<int>(s.size()));
}

// Uses a new stream for each call, so the bytes returned are the key of this one term and nothing
// written earlier.
std::string Stored(const std::u16string& text, FieldTypeEnum type, bool reversed = false,
                   unsigned long language = kGerman)
{
    BinarySortKeyWriteStream stream(language);
    TermUnit(W(text), type).WriteKey(&stream, reversed);
    return Narrow(stream.GetBinaryKey().GetKeyBytes());
}

// Takes ints so that values above 127, such as 0xFF, can stand in a braced list without a
// narrowing error. Zero bytes are kept because the string grows one char at a time instead of
// being read from a C string.
std::string Bytes(std::initializer_list<int> bytes)
{
    std::string s;
    for (int b : bytes)
        s += static_cast<char>(b);
    return s;
}

// Gives the bare locale key. A stored text key has a type byte 00 before it and a closing 00 after
// it, which callers add themselves.
std::string LocaleKey(const std::u16string& text)
{
    return Narrow(KelmarDef_StrHelpers::GetSortKey(kGerman, kCase, W(text), {}));
}

// Reduces a result to -1, 0 or 1, because std::string::compare promises only a sign, not a
// magnitude.
int Sign(int v)
{
    return (v > 0) - (v < 0);
}

} // namespace

TEST(KelmarIdxTermUnit, StoredKeys)
{
    struct Case
    {
        std::u16string text;
        FieldTypeEnum type;
        bool reversed;
        std::string key;
    };
    // Each key starts with its type byte. Integers follow as four bytes, highest first, and
    // reversing negates them: 7 becomes FF FF FF F9, while -2147483648 has no positive counterpart
    // and stays 80 00 00 00. A float is its IEEE double with the sign bit flipped, 1.5 being 3F F8
    // and so BF F8, and reversing complements all eight bytes to 40 07 FF and so on. Leading
    // zeros, a trailing blank and the x of "1.5x" don't prevent a number, but "12a" as an integer
    // is stored as text with type 00.
    const Case cases[] = {
        {u"007", KelmarDef::ttInteger, false, Bytes({2, 0, 0, 0, 7})},
        {u"007", KelmarDef::ttInteger, true, Bytes({2, 0xFF, 0xFF, 0xFF, 0xF9})},
        {u"12 ", KelmarDef::ttInteger, false, Bytes({2, 0, 0, 0, 12})},
        {u"-2147483648", KelmarDef::ttInteger, true, Bytes({2, 0x80, 0, 0, 0})},
        {u"1.5x", KelmarDef::ttFloat, false, Bytes({3, 0xBF, 0xF8, 0, 0, 0, 0, 0, 0})},
        {u"1.5", KelmarDef::ttFloat, true, Bytes({3, 0x40, 0x07, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF})},
        {u"", KelmarDef::ttText, false, Bytes({0, 0})},
        {u"12a", KelmarDef::ttInteger, false,
         std::string(1, '\0') + LocaleKey(u"12a") + std::string(1, '\0')},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Stored(c.text, c.type, c.reversed), c.key) << Narrow(StringA(W(c.text)));

    // Text: the locale key, complemented when reversed, then 00.
    std::string complemented;
    // Only the bytes between the type byte and the closing 00 are inverted, a 01 becoming FE; both
    // zeros stay as they are in the reversed key.
    for (char b : LocaleKey(u"ab"))
        complemented += static_cast<char>(255 - static_cast<unsigned char>(b));
    EXPECT_EQ(Stored(u"ab", KelmarDef::ttText, true),
              std::string(1, '\0') + complemented + std::string(1, '\0'));
    // A readable date: type 04 and the range's key.
    EXPECT_EQ(Stored(u"1990", KelmarDef::ttTimeRange)[0], '\x04');
    // A date that can't be read gets the text type byte, just as "12a" does for an integer.
    EXPECT_EQ(Stored(u"no date", KelmarDef::ttTimeRange)[0], '\x00');
    // The last summand is two bytes for each of the three UTF-16 units, so this size follows the
    // text and not the length of its sort key.
    EXPECT_EQ(TermUnit(W(u"abc"), KelmarDef::ttText).GetBinaryStreamSize(), 1 + 4 + 6);
}

TEST(KelmarIdxTermUnit, AlphaNumericTerms)
{
    struct Case
    {
        std::u16string text;
        std::vector<std::u16string> parts;
        std::vector<bool> digits;
    };
    // A new part begins wherever the text changes between digits and other characters, and the
    // flag at the same index says which kind the part is. An empty text gives no parts at all, not
    // one empty part.
    const Case cases[] = {
        {u"A12b", {u"A", u"12", u"b"}, {false, true, false}},
        {u"12", {u"12"}, {true}},
        {u"", {}, {}},
        {u"1a2", {u"1", u"a", u"2"}, {true, false, true}},
        {u"x\u0661y", {u"x\u0661y"}, {false}}, // only 0-9 are digits
    };
    for (const Case& c : cases) {
        vosk::ArrayT<StringW> parts;
        vosk::ArrayT<bool> digits;
        // An entry left from earlier use must be gone after the split. The empty text shows this
        // best, since nothing would overwrite it.
        parts.Add(u"stale");
        SplitAlphaNum(W(c.text), parts, digits);
        std::vector<std::u16string> gotParts;
        std::vector<bool> gotDigits;
        // Flags are read by the index of their part, so the split has to deliver at least one flag
        // per part.
        for (int i = 0; i < parts.Count(); ++i) {
            gotParts.push_back(Wide(parts[i]));
            gotDigits.push_back(digits[i]);
        }
        EXPECT_EQ(gotParts, c.parts);
        EXPECT_EQ(gotDigits, c.digits);
    }

    // The composed text: each digit run after its length in three digits.
    EXPECT_EQ(Stored(u"A12b", KelmarDef::ttAlphaNum), "\x01" + LocaleKey(u"A00212b") + std::string(1, '\0'));

    // The composed texts explain this order: A0011b, A0019, A00210, A003009, B. The length in
    // front of the digits makes A9 sort before A10, but it also counts leading zeros, so A009 with
    // its run of three comes after A10.
    const std::vector<std::u16string> ordered = {u"A1b", u"A9", u"A10", u"A009", u"B"};
    for (unsigned long language : {kGerman, kEnglish}) {
        // Compares neighbours only. Writing i + 1 < size() instead of i < size() - 1 avoids
        // unsigned wraparound should the list ever be empty.
        for (size_t i = 0; i + 1 < ordered.size(); ++i) {
            TermUnit a(W(ordered[i]), KelmarDef::ttAlphaNum);
            TermUnit b(W(ordered[i + 1]), KelmarDef::ttAlphaNum);
            EXPECT_LT(a.SortCompareEx(language, kCase, false, b), 0) << i << " " << language;
        }
    }
    // A run of 255 digits has a length that fits three digits, one of 1000 does not. Only the
    // absence of an exception and a valid sort key are asked for here, not a particular order.
    for (int length : {255, 1000}) {
        TermUnit longRun(W(u"x" + std::u16string(static_cast<size_t>(length), u'7')), KelmarDef::ttAlphaNum);
        EXPECT_NO_THROW(Stored(longRun.GetTerm().c_str(), KelmarDef::ttAlphaNum));
        longRun.UpdateCachedSortKey(kGerman, kCase, false);
        EXPECT_TRUE(longRun.IsSortKeyValid());
    }
}

TEST(KelmarIdxTermUnit, ASectionsExcludeSymbols)
{
    // Walks the iterator to its end, so the result shows the symbols in the order the unit hands
    // them out.
    auto symbols = [](const TermUnit& unit) {
        std::u16string text;
        for (auto it = unit.GetExcludeSymbols(); !it.AtEnd(); it.Next())
            text += it.c_At();
        return text;
    };
    // A section that has been given no rule yields a unit without symbols, not an error.
    const KelmarDef::IndexSectionPtr section = KelmarDef::IndexSection::Create(false);
    EXPECT_EQ(symbols(TermUnit(KelmarDef::IndexSectionPtrC(section), StringW(u"a-b"), KelmarDef::ttText)),
              u"");
    KelmarDef::DelimiterSetW excluded;
    excluded.AddTail(u'-');
    excluded.AddTail(u'/');
    section->SetExcludeSymbols(KelmarDef::DelimiterRule::Create(false, excluded, KelmarDef::dmNoBlank));
    // The unit is built after the rule was set, so it receives both symbols in the order they were
    // added.
    const TermUnit unit(KelmarDef::IndexSectionPtrC(section), StringW(u"a-b"), KelmarDef::ttText);
    EXPECT_EQ(symbols(unit), u"-/");
    // Excluded symbols stay in the term itself; the hyphen is still there when the text is read
    // back.
    EXPECT_EQ(Wide(unit.GetTerm()), u"a-b");
    // A default-constructed section pointer is accepted and gives no symbols.
    EXPECT_EQ(symbols(TermUnit(KelmarDef::IndexSectionPtrC(), StringW(u"a"), KelmarDef::ttText)), u"");
}

TEST(KelmarIdxTermUnit, Caches)
{
    TermUnit unit(W(u"M\u00fcller"), KelmarDef::ttText);
    unit.UpdateCachedSortKey(kGerman, kCase, false);
    // Building the search key also fills the expanded term, which is why it can be read below
    // without a call to UpdateCachedExpandedTerm.
    unit.UpdateCachedSearchKey(kGerman, kCase, false);
    // Kept as a value of its own, because the unit's sort key is rebuilt several times below and
    // compared with this first one.
    const StringA sortKey = unit.GetCachedSortKey();
    EXPECT_EQ(Wide(unit.GetCachedExpandedTerm()), u"Mueller");

    struct Step
    {
        const char* what;
        std::function<void(TermUnit&)> action;
        bool sortValid;
        bool searchValid;
        bool expandedValid;
    };
    const Step steps[] = {
        {"same text", [](TermUnit& u) { u.SetTerm(W(u"M\u00fcller")); }, true, true, true},
        {"same type", [](TermUnit& u) { u.SetTermType(KelmarDef::ttText); }, true, true, true},
        {"symbols", [](TermUnit& u) { u.SetExludeSymbols(vosk::IteratorT_<char16_t>()); }, true, true, true},
        {"decomposed text", [](TermUnit& u) { u.SetTerm(W(u"Mu\u0308ller")); }, false, false, false},
        {"other type", [](TermUnit& u) { u.SetTermType(KelmarDef::ttAlphaNum); }, false, false, false},
        {"append", [](TermUnit& u) { u.AppendToTerm(u'x'); }, false, false, false},
    };
    for (const Step& step : steps) {
        // Every step starts from a new unit with all caches filled, so one step can't hide or
        // cause the invalidation seen in the next.
        TermUnit copy(W(u"M\u00fcller"), KelmarDef::ttText);
        copy.UpdateCachedSortKey(kGerman, kCase, false);
        copy.UpdateCachedSearchKey(kGerman, kCase, false);
        step.action(copy);
        EXPECT_EQ(copy.IsSortKeyValid(), step.sortValid) << step.what;
        EXPECT_EQ(copy.IsSearchKeyValid(), step.searchValid) << step.what;
        EXPECT_EQ(copy.IsExpandedTermValid(), step.expandedValid) << step.what;
    }

    // Another language, flags or reversed flag rebuilds the key asked for.
    unit.UpdateCachedSortKey(kGerman, kCase | 1, false);
    EXPECT_NE(Narrow(unit.GetCachedSortKey()), Narrow(sortKey));
    unit.UpdateCachedSortKey(kGerman, kCase, true);
    // A reversed key is the byte complement, so a straight byte and its reversed one add up to
    // 255.
    EXPECT_EQ(static_cast<unsigned char>(unit.GetCachedSortKey()[0]),
              255 - static_cast<unsigned char>(sortKey[0]));
    unit.UpdateCachedSortKey(kGerman, kCase, false);
    EXPECT_EQ(Narrow(unit.GetCachedSortKey()), Narrow(sortKey));

    // Symbols set later leave the cached key as it was.
    vosk::ArrayT<char16_t> symbols;
    symbols.Add(u'l');
    // The iterator is made over the address of the local array, which stays in scope for all later
    // reads of the symbols in this test.
    unit.SetExludeSymbols(vosk::IteratorT_<char16_t>(vosk::ArrayIteratorT<char16_t>(&symbols, 0)));
    // Language, flags and direction match the cached key, so it is not rebuilt and the new symbol
    // l has no effect yet.
    unit.UpdateCachedSortKey(kGerman, kCase, false);
    EXPECT_EQ(Narrow(unit.GetCachedSortKey()), Narrow(sortKey));
    // Changing the language forces a rebuild, and only now do the symbols enter the key. To pick
    // up new symbols under unchanged settings, a caller can't rely on this call alone.
    unit.UpdateCachedSortKey(kEnglish, kCase, false);
    EXPECT_EQ(Narrow(unit.GetCachedSortKey()),
              Narrow(KelmarDef_StrHelpers::GetSortKey(kEnglish, kCase, W(u"M\u00fcller"),
                                                      vosk::IteratorT_<char16_t>(unit.GetExcludeSymbols()))));

    // Copies carry caches and valid flags.
    TermUnit copy(unit);
    EXPECT_TRUE(copy.IsSortKeyValid());
    EXPECT_EQ(Narrow(copy.GetCachedSortKey()), Narrow(unit.GetCachedSortKey()));
    TermUnit assigned;
    assigned = unit;
    // The search key was cached at the top of the test; the sort key rebuilds since then have not
    // invalidated it, and assignment carries its flag over.
    EXPECT_TRUE(assigned.IsSearchKeyValid());

    // Empty keeps the symbols; the next search key expands "" again.
    unit.Empty();
    EXPECT_FALSE(unit.IsSortKeyValid());
    // The unit still holds the l set above, although its text is gone.
    EXPECT_FALSE(unit.GetExcludeSymbols().AtEnd());
    unit.UpdateCachedSearchKey(kGerman, kCase, false);
    EXPECT_EQ(Wide(unit.GetCachedExpandedTerm()), u"");

    // Markup goes through the B-text converter, then the umlauts are expanded.
    TermUnit markup(W(u"Mu^B4ller ^gra^ma \u00e4"), KelmarDef::ttText);
    markup.UpdateCachedExpandedTerm();
    EXPECT_EQ(Wide(markup.GetCachedExpandedTerm()), u"Muller \u03b1 ae");
    TermUnit number(W(u"\u00e4"), KelmarDef::ttInteger);
    number.UpdateCachedExpandedTerm();
    EXPECT_EQ(Wide(number.GetCachedExpandedTerm()), u"\u00e4");
}

// A key longer than its head is held in the other key's head while that key is not
// cached, else apart: its bytes, and the order of two keys that differ only beyond
// their heads, are the same whichever key a unit caches first.
TEST(KelmarIdxTermUnit, LongKeysKeepBytesAndOrderWhereverTheyAreHeld)
{
    const std::u16string texts[] = {u"Archivalienverzeichnis", u"Archivalienverzeichnisse"};
    std::string sortKeys[2];
    std::string searchKeys[2];
    for (int i = 0; i < 2; ++i) {
        sortKeys[i] = Narrow(KelmarDef_StrHelpers::GetSortKey(kGerman, kCase, W(texts[i]), {}));
        searchKeys[i] = Narrow(KelmarDef_StrHelpers::GetSearchKey(kGerman, kCase, W(texts[i]), {}));
    }
    // Sort keys of two heads and of more, search keys of two heads, alike in their heads.
    ASSERT_EQ(30u, sortKeys[0].size());
    ASSERT_EQ(54u, sortKeys[1].size());
    ASSERT_EQ(28u, searchKeys[0].size());
    ASSERT_EQ(30u, searchKeys[1].size());
    ASSERT_EQ(sortKeys[0].substr(0, 16), sortKeys[1].substr(0, 16));
    ASSERT_EQ(searchKeys[0].substr(0, 16), searchKeys[1].substr(0, 16));
    // The expected order comes from whole keys compared byte by byte. As the first 16 bytes agree,
    // a comparison that stopped at the heads would answer 0.
    const int sortSign = Sign(sortKeys[0].compare(sortKeys[1]));
    const int searchSign = Sign(searchKeys[0].compare(searchKeys[1]));

    // Each round caches the other key first, so each kind once finds the other's head unused and
    // once finds it taken.
    for (const bool searchFirst : {false, true}) {
        SCOPED_TRACE(searchFirst ? "search key first" : "sort key first");
        TermUnit a(W(texts[0]), KelmarDef::ttText);
        TermUnit b(W(texts[1]), KelmarDef::ttText);
        const auto sortCompare = [&](const TermUnit& x, const TermUnit& y) {
            return Sign(x.SortCompareEx(kGerman, kCase, false, y));
        };
        const auto searchCompare = [&](const TermUnit& x, const TermUnit& y) {
            return Sign(x.SearchCompareEx(kGerman, kCase, false, y));
        };
        if (searchFirst) {
            EXPECT_EQ(searchSign, searchCompare(a, b));
            EXPECT_EQ(Narrow(a.GetCachedSearchKey()), searchKeys[0]);
            // Reading a key that was never made returns an empty string and does not build it, so
            // at this point only the search key exists.
            EXPECT_EQ("", Narrow(a.GetCachedSortKey()));
        } else {
            EXPECT_EQ(sortSign, sortCompare(a, b));
            EXPECT_EQ(Narrow(a.GetCachedSortKey()), sortKeys[0]);
            EXPECT_EQ("", Narrow(a.GetCachedSearchKey()));
        }
        // Whichever key is still missing is made now, while the first one occupies its place. The
        // bytes of both are checked afterwards, to show that neither has overwritten the other.
        EXPECT_EQ(sortSign, sortCompare(a, b));
        EXPECT_EQ(-sortSign, sortCompare(b, a));
        EXPECT_EQ(searchSign, searchCompare(a, b));
        EXPECT_EQ(-searchSign, searchCompare(b, a));
        for (int i = 0; i < 2; ++i) {
            const TermUnit& unit = i == 0 ? a : b;
            EXPECT_EQ(Narrow(unit.GetCachedSortKey()), sortKeys[i]) << i;
            EXPECT_EQ(Narrow(unit.GetCachedSearchKey()), searchKeys[i]) << i;
        }

        // A copy has to bring along both long keys in full, not only the part in the heads.
        TermUnit copy(a);
        EXPECT_EQ(0, sortCompare(copy, a));
        EXPECT_EQ(searchSign, searchCompare(copy, b));
        EXPECT_EQ(Narrow(copy.GetCachedSortKey()), sortKeys[0]);

        // A new text leaves the bytes cached last until its own keys are made.
        a.SetTerm(W(u"Archiv"));
        EXPECT_EQ(Narrow(a.GetCachedSortKey()), sortKeys[0]);
        EXPECT_EQ(Narrow(a.GetCachedSearchKey()), searchKeys[0]);
        // Made in a fixed order, search key first, in both rounds, replacing long keys by short
        // ones.
        a.UpdateCachedSearchKey(kGerman, kCase, false);
        a.UpdateCachedSortKey(kGerman, kCase, false);
        EXPECT_EQ(Narrow(a.GetCachedSortKey()), LocaleKey(u"Archiv"));
        EXPECT_EQ(Narrow(a.GetCachedSearchKey()),
                  Narrow(KelmarDef_StrHelpers::GetSearchKey(kGerman, kCase, W(u"Archiv"), {})));
        // Here a has newly made short keys and b still its long ones from before. "Archiv" is a
        // prefix of b's text and so sorts first.
        EXPECT_EQ(-1, sortCompare(a, b));
    }

    // A key that gives its lent head back leaves the head free for the other key.
    TermUnit unit(W(texts[0]), KelmarDef::ttText);
    unit.UpdateCachedSortKey(kGerman, kCase, false);
    unit.SetTerm(W(u"Akte"));
    unit.UpdateCachedSortKey(kGerman, kCase, false);
    unit.SetTerm(W(texts[1]));
    // The sort key of "Akte" is out of date by now, but its bytes must survive while a search key
    // of 30 bytes is made beside it.
    unit.UpdateCachedSearchKey(kGerman, kCase, false);
    EXPECT_EQ(Narrow(unit.GetCachedSearchKey()), searchKeys[1]);
    EXPECT_EQ(Narrow(unit.GetCachedSortKey()), LocaleKey(u"Akte"));
}

// More pairs of language and flags than the process gives numbers to: keys cached
// for the later ones are still told apart, kept and compared as for the first.
TEST(KelmarIdxTermUnit, KeysOfManyContexts)
{
    const std::u16string texts[] = {u"M\u00fcller-Stra\u00dfe im Archiv", u"Mueller-Strasse im Archiv"};
    // Both units are shared by all the checks below, so each call has to replace the keys the
    // previous one cached.
    const TermUnit a(W(texts[0]), KelmarDef::ttText);
    const TermUnit b(W(texts[1]), KelmarDef::ttText);
    auto check = [&](unsigned long flags, bool reversed) {
        SCOPED_TRACE(testing::Message() << std::hex << flags << (reversed ? " reversed" : ""));
        std::string keys[2];
        for (int i = 0; i < 2; ++i) {
            // The helper knows no direction, so the reversed expectation is made by complementing
            // its bytes.
            keys[i] = Narrow(KelmarDef_StrHelpers::GetSortKey(kGerman, flags, W(texts[i]), {}));
            if (reversed)
                for (char& c : keys[i])
                    c = static_cast<char>(255 - static_cast<unsigned char>(c));
        }
        // The comparison also caches the keys it needs on both units; the two reads that follow
        // rely on that.
        EXPECT_EQ(Sign(a.SortCompareEx(kGerman, flags, reversed, b)), Sign(keys[0].compare(keys[1])));
        EXPECT_EQ(Narrow(a.GetCachedSortKey()), keys[0]);
        EXPECT_EQ(Narrow(b.GetCachedSortKey()), keys[1]);
    };
    // The shift binds tighter than the or, and kCase lies below bit 16, so each i gives different
    // flags: i = 2 gives 0x21000. With both directions this makes 600 requests.
    for (unsigned long i = 0; i < 300; ++i) {
        check(kCase | i << 16, false);
        check(kCase | i << 16, true);
    }
    // Returns to the first pair and then to the last one after all the others have been used, when
    // each unit holds a key for different settings.
    check(kCase, false);
    check(kCase | 299ul << 16, false);
    EXPECT_TRUE(a.IsSortKeyValid());
}

TEST(KelmarIdxTermUnit, Comparisons)
{
    using Compare = int (TermUnit::*)(unsigned long, unsigned long, bool, const TermUnit&) const;
    // The six comparisons share one signature, so a table row can name its method by pointer.
    const Compare sort = &TermUnit::SortCompareEx;
    const Compare search = &TermUnit::SearchCompareEx;
    const Compare sortPartial = &TermUnit::SortComparePartialEx;
    const Compare searchPartial = &TermUnit::SearchComparePartialEx;
    const Compare right = &TermUnit::SortComparePartialRightEx;
    const Compare both = &TermUnit::SortComparePartialBothSidesEx;
    struct Case
    {
        const char* what;
        Compare compare;
        std::u16string a;
        FieldTypeEnum aType;
        std::u16string b;
        FieldTypeEnum bType;
        bool reversed;
        int expected; // compared by sign when `exact` is false
        bool exact;
    };
    const auto T = KelmarDef::ttText;
    const auto I = KelmarDef::ttInteger;
    const auto F = KelmarDef::ttFloat;
    // A text against a number is decided by type alone and gives -2, or 2 when reversed. Integers
    // give exactly 1 even for the extremes, whose difference would overflow an int. Floats
    // 0.000004 apart count as equal, those 0.1 apart do not. The partial forms return 0 for a
    // match: b as the start, the end or any piece of a. The both-sides form answers -1 when b is
    // empty or no text, even if a is empty too.
    const Case cases[] = {
        {"text vs integer", sort, u"x", T, u"1", I, false, -2, true},
        {"text vs integer reversed", sort, u"x", T, u"1", I, true, 2, true},
        {"same text", sort, u"Bern", T, u"Bern", T, false, 0, true},
        {"same text search", search, u"Bern", T, u"Bern", T, false, 0, true},
        {"prefix", searchPartial, u"Bernhard", T, u"Bern", T, false, 0, true},
        {"prefix sort", sortPartial, u"Bernhard", T, u"Bern", T, false, 0, true},
        {"shorter", searchPartial, u"Be", T, u"Bern", T, false, -1, false},
        {"no prefix", searchPartial, u"Bernhard", T, u"Bert", T, false, -1, false},
        {"no prefix reversed", searchPartial, u"Bernhard", T, u"Bert", T, true, 1, false},
        {"int extremes", searchPartial, u"2147483647", I, u"-2147483648", I, false, 1, true},
        {"floats close", searchPartial, u"1.000001", F, u"1.000005", F, false, 0, true},
        {"floats close sort", sortPartial, u"1.000001", F, u"1.000005", F, false, 0, true},
        {"floats apart", searchPartial, u"1.0", F, u"1.1", F, false, -1, true},
        {"floats apart sort", sortPartial, u"1.0", F, u"1.1", F, false, -1, true},
        {"ends with", right, u"Archivbestand", T, u"bestand", T, false, 0, true},
        {"does not end with", right, u"Archivbestand", T, u"Archiv", T, false, 0, false},
        {"contains", both, u"Archivbestand", T, u"vbe", T, false, 0, true},
        {"empty other", both, u"Archivbestand", T, u"", T, false, -1, true},
        {"integer other", both, u"123", T, u"2", I, false, -1, true},
        {"same empty", both, u"", T, u"", T, false, -1, true},
    };
    for (const Case& c : cases) {
        const TermUnit a(W(c.a), c.aType);
        const TermUnit b(W(c.b), c.bType);
        const int result = (a.*c.compare)(kGerman, kCase, c.reversed, b);
        // In an inexact row an expected 0 means the opposite of a match: any result but 0 passes.
        if (c.exact)
            EXPECT_EQ(result, c.expected) << c.what;
        else if (c.expected == 0)
            EXPECT_NE(result, 0) << c.what;
        else
            EXPECT_EQ(Sign(result), c.expected) << c.what;
    }

    // The two partial comparisons refuse an unreadable date differently: the search form raises a
    // message, the sort form fails an assertion about the term type. A readable date passes the
    // search form.
    const TermUnit badDate(W(u"kein Datum"), KelmarDef::ttTimeRange);
    const TermUnit date(W(u"1990"), KelmarDef::ttTimeRange);
    EXPECT_EQ(KelmarTest::RaisedText([&] { badDate.SearchComparePartialEx(kGerman, kCase, false, date); }),
              "Invalid input. Date format is expected.");
    EXPECT_EQ(KelmarTest::AssertedCondition(
                  KelmarTest::RaisedText([&] { badDate.SortComparePartialEx(kGerman, kCase, false, date); })),
              "m_TermType == KelmarDef::ttText || m_TermType == KelmarDef::ttAlphaNum");
    EXPECT_EQ(date.SearchComparePartialEx(kGerman, kCase, false, date), 0);
}

// The cached keys order two terms of one type as their stored keys do; text terms
// that differ in their letters order as ICU's collator orders them.
TEST(KelmarIdxTermUnit, OrderAgreesWithStoredKeys)
{
    // A fixed seed and plain remainders instead of distributions keep the sequence of terms
    // repeatable, so a failing pair can be found again.
    std::mt19937 random(11);
    const std::u16string alphabet = u"abcXYZ019 .-\u00e4\u00df";
    // About a quarter are numbers, a quarter years and half mixed text of up to six characters,
    // possibly empty. The kind is drawn regardless of the type, so number and date types also meet
    // text they can't read.
    auto randomText = [&](FieldTypeEnum type) {
        std::u16string s;
        switch (random() % 4) {
        case 0: // a number
            // Starts with a minus or a 1, followed by one to six digits. The largest value is
            // 1999999, well inside 32 bits.
            s = std::u16string(1, u"-1"[random() % 2]);
            for (int i = 0, n = 1 + static_cast<int>(random() % 6); i < n; ++i)
                s += static_cast<char16_t>(u'0' + random() % 10);
            if (type == KelmarDef::ttFloat && random() % 2)
                s += u".5";
            return s;
        case 1: // a date
            // Yields a year from 1500 to 1999.
            return std::u16string(u"1") + static_cast<char16_t>(u'5' + random() % 5) +
                   static_cast<char16_t>(u'0' + random() % 10) + static_cast<char16_t>(u'0' + random() % 10);
        default:
            for (int i = 0, n = static_cast<int>(random() % 7); i < n; ++i)
                s += alphabet[random() % alphabet.size()];
            return s;
        }
    };
    const FieldTypeEnum types[] = {KelmarDef::ttText, KelmarDef::ttAlphaNum, KelmarDef::ttInteger,
                                   KelmarDef::ttFloat, KelmarDef::ttTimeRange};
    for (FieldTypeEnum type : types) {
        for (bool reversed : {false, true}) {
            for (int round = 0; round < 60; ++round) {
                const std::u16string x = randomText(type);
                const std::u16string y = randomText(type);
                const TermUnit a(W(x), type);
                const TermUnit b(W(y), type);
                BinarySortKeyWriteStream sa(kGerman);
                BinarySortKeyWriteStream sb(kGerman);
                a.WriteKey(&sa, reversed);
                b.WriteKey(&sb, reversed);
                // Used below without Sign, so CompareBinaryKey is expected to return exactly -1, 0
                // or 1.
                const int stored = sa.GetBinaryKey().CompareBinaryKey(sb.GetBinaryKey());
                EXPECT_EQ(Sign(a.SortCompareEx(kGerman, kCase, reversed, b)), stored)
                    << type << " " << reversed << " " << Narrow(StringA(W(x))) << " | "
                    << Narrow(StringA(W(y)));
            }
        }
    }

    // ICU functions return at once when the status passed in already holds a failure, so it must
    // be set before the call.
    UErrorCode status = U_ZERO_ERROR;
    UCollator* collator = ucol_open("de", &status);
    ASSERT_TRUE(U_SUCCESS(status));
    // Lowercase letters only: two different words then differ in their letters and never just in
    // case, accents or punctuation, where the two orders need not agree.
    const std::u16string letters = u"abcdefghijklmnopqrstuvwxyz";
    for (int round = 0; round < 200; ++round) {
        std::u16string x;
        std::u16string y;
        for (int i = 0, n = 1 + static_cast<int>(random() % 6); i < n; ++i)
            x += letters[random() % letters.size()];
        for (int i = 0, n = 1 + static_cast<int>(random() % 6); i < n; ++i)
            y += letters[random() % letters.size()];
        // Equal words have no order to compare, so the round is dropped.
        if (x == y)
            continue;
        // ucol_strcoll returns -1, 0 or 1, which can be held directly against Sign.
        const int icu =
            ucol_strcoll(collator, reinterpret_cast<const UChar*>(x.data()), static_cast<int32_t>(x.size()),
                         reinterpret_cast<const UChar*>(y.data()), static_cast<int32_t>(y.size()));
        EXPECT_EQ(Sign(TermUnit(W(x), KelmarDef::ttText)
                           .SortCompareEx(kGerman, kCase, false, TermUnit(W(y), KelmarDef::ttText))),
                  icu)
            << Narrow(StringA(W(x))) << " " << Narrow(StringA(W(y)));
    }
    ucol_close(collator);
}

// Keys cached before are compared as they are only when both were made for the
// order asked; in every other state the comparison answers as between fresh terms.
TEST(KelmarIdxTermUnit, CachedKeysCompareOnlyInTheOrderAsked)
{
    using Compare = int (TermUnit::*)(unsigned long, unsigned long, bool, const TermUnit&) const;
    using Cache = void (TermUnit::*)(unsigned long, unsigned long, bool) const;
    const auto T = KelmarDef::ttText;
    const auto A = KelmarDef::ttAlphaNum;
    const auto I = KelmarDef::ttInteger;
    constexpr unsigned long kWide = 1ul << 40; // too wide a language to be numbered
    struct Before
    {
        unsigned long language;
        unsigned long flags;
        bool reversed;
    };
    // Language 0 serves as the mark for a unit that enters the comparison with nothing cached.
    const Before kNone{0, 0, false};
    struct Case
    {
        const char* what;
        std::u16string a;
        FieldTypeEnum aType;
        std::u16string b;
        FieldTypeEnum bType;
        Before aBefore; // language 0: not cached before
        Before bBefore;
        unsigned long language;
        bool reversed;
    };
    // The rows vary what each unit holds before the question. Two keys made alike but for another
    // language, other flags or the other direction must not answer, nor may a German key be held
    // against an English one. For text "12" against integer 12 the types decide, whatever is
    // cached. In the last row the keys agree in their first 16 bytes, so the rest has to be read.
    const Case cases[] = {
        {"both in the order asked", u"Bern", T, u"Basel", T, {kGerman, kCase, false}, {kGerman, kCase, false},
         kGerman, false},
        {"both for another language", u"\u00c4pfel", T, u"Zebra", T, {kEnglish, kCase, false},
         {kEnglish, kCase, false}, kGerman, false},
        {"one for another language", u"Zebra", T, u"Bern", T, {kGerman, kCase, false}, {kEnglish, kCase, false},
         kGerman, false},
        {"both for other flags", u"bern", T, u"Bern", T, {kGerman, 0, false}, {kGerman, 0, false}, kGerman,
         false},
        {"both the other way round", u"Bern", T, u"Basel", T, {kGerman, kCase, true}, {kGerman, kCase, true},
         kGerman, false},
        {"both straight, asked reversed", u"Bern", T, u"Basel", T, {kGerman, kCase, false},
         {kGerman, kCase, false}, kGerman, true},
        {"one not cached", u"Basel", T, u"Bern", T, {kGerman, kCase, false}, kNone, kGerman, false},
        {"neither cached", u"Basel", T, u"Bern", T, kNone, kNone, kGerman, true},
        {"textual against not", u"12", T, u"12", I, {kGerman, kCase, false}, {kGerman, kCase, false}, kGerman,
         false},
        {"not textual against textual, reversed", u"7", I, u"x", A, {kGerman, kCase, true},
         {kGerman, kCase, true}, kGerman, true},
        {"alphanumeric and text", u"a10", A, u"a9", T, {kGerman, kCase, false}, {kGerman, kCase, false},
         kGerman, false},
        {"unnumbered language", u"Bern", T, u"Basel", T, {kWide, kCase, false}, {kWide, kCase, false}, kWide,
         false},
        {"equal heads, long keys", u"Archivalienverzeichnisse", T, u"Archivalienverzeichnis", T,
         {kGerman, kCase, false}, {kGerman, kCase, false}, kGerman, false},
    };
    // Pairs each comparison with the method that fills the cache it uses; caching the other kind
    // would leave the tested cache empty.
    const std::pair<Compare, Cache> orders[] = {
        {&TermUnit::SortCompareEx, &TermUnit::UpdateCachedSortKey},
        {&TermUnit::SearchCompareEx, &TermUnit::UpdateCachedSearchKey},
    };
    for (const Case& c : cases) {
        for (const auto& [compare, cache] : orders) {
            SCOPED_TRACE(testing::Message() << c.what << (compare == &TermUnit::SortCompareEx ? " sort" : " search"));
            const TermUnit a(W(c.a), c.aType);
            const TermUnit b(W(c.b), c.bType);
            if (c.aBefore.language != 0)
                (a.*cache)(c.aBefore.language, c.aBefore.flags, c.aBefore.reversed);
            if (c.bBefore.language != 0)
                (b.*cache)(c.bBefore.language, c.bBefore.flags, c.bBefore.reversed);
            // Two new temporaries with nothing cached supply the reference answer.
            const int fresh = (TermUnit(W(c.a), c.aType).*compare)(c.language, kCase, c.reversed,
                                                                   TermUnit(W(c.b), c.bType));
            // Must match the reference exactly, not just in sign, so the -2 or 2 of unlike types
            // is covered too. This call also leaves both units cached for the order asked.
            EXPECT_EQ((a.*compare)(c.language, kCase, c.reversed, b), fresh);
            // Swapping the operands must turn the sign round; the magnitude is not compared.
            EXPECT_EQ(Sign((b.*compare)(c.language, kCase, c.reversed, a)), -Sign(fresh));
            // Asked again, with both keys now cached for the order asked.
            EXPECT_EQ((a.*compare)(c.language, kCase, c.reversed, b), fresh);
        }
    }
}

TEST(KelmarIdxTermUnit, DebugText)
{
    auto text = [](const TermUnit& unit) {
        const Streams::DynamicMemTextWriteStreamAPtr stream = Streams::DynamicMemTextWriteStreamA::Create();
        unit.dbg_WriteTo(Streams::ITextWriteStreamAPtr(stream));
        return Narrow(stream->GetString());
    };
    // The text appears as it was entered, zeros included, not as the number 7. The type follows it
    // as a number for the integer term and is left out for the text term.
    EXPECT_EQ(text(TermUnit(W(u"007"), KelmarDef::ttInteger)), "TermUnit{ \"007\", 2 }");
    EXPECT_EQ(text(TermUnit(W(u"abc"), KelmarDef::ttText)), "TermUnit{ \"abc\" }");
    EXPECT_EQ(Wide(StringW(g_strIndexIDDelimiter)), u"@");
}
