/*
 * Pins how text with caret codes, such as a^B0 or ^fe...^ma, becomes UTF-16, plain text or RTF.
 * The first conversion fills the mapping tables; the walk over the text then reports its results
 * through two output calls, which RecordingConverter overrides to capture them. The table tests
 * hold the entries against fixed counts, single values and Unicode's own decompositions, and the
 * conversion tests compare whole outputs. A converter keeps its tables and replacements between
 * runs, so many tests reuse one object and expect the answer a new one gives.
 */
#include <KelmarDef_BText.h>

#include <kelmar/testing/Raised.h>
#include <kelmar/testing/Text.h>

#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace KelmarDef_BText;
using KelmarTest::Narrow;
using KelmarTest::Wide;
using StringA = Textura::StringT<char>;
using StringW = Textura::StringT<char16_t>;

namespace {

// The length is passed along, so the string does not depend on a terminator.
StringA A(const std::string& s)
{
    return StringA(s.data(), static_cast<int>(s.size()));
}

// Records the output calls; keeps the value descriptions as they are written, as
// the RTF form of the tables does.
class RecordingConverter : public BTextConverterBase
{
public:
    struct Call
    {
        // 2 for FlushBytes2Stream and 3 for FlushText2Stream, so that a table of expected calls
        // can tell the two apart.
        int slot;
        std::string bytes;
        BTextStyle style;
        bool encode;
        // Lets whole call lists be compared at once, including their order.
        bool operator==(const Call&) const = default;
    };

    StringA EncodeWideChar(const StringA& value) override { return value; }
    void FlushBytes2Stream(const Textura::LightStringT<char>& bytes, BTextStyle style, bool encode) override
    {
        // A null c_str() is recorded as an empty string.
        calls.push_back({2, std::string(bytes.c_str() ? bytes.c_str() : "", bytes.Length()), style, encode});
    }
    // Overriding this overload hides the base's others of the same name; the using-declaration
    // below brings them back.
    void FlushText2Stream(const Textura::LightStringT<char>& text, BTextStyle style, bool encode) override
    {
        calls.push_back({3, std::string(text.c_str() ? text.c_str() : "", text.Length()), style, encode});
    }
    using BTextConverterBase::FlushText2Stream;

    // Does the steps of a conversion by hand: the tables must be filled before the walk looks
    // anything up, and the text must be set before WriteBody reads it. The old calls are cleared
    // first, so the result belongs to this text alone.
    std::vector<Call> Run(const std::string& text)
    {
        calls.clear();
        InitMappings();
        Init(A(text));
        WriteBody();
        return calls;
    }

    // Grows with each output call until the next Run; a test that calls a Process method directly
    // therefore runs an empty text first.
    std::vector<Call> calls;
};

using Call = RecordingConverter::Call;

// Also takes the plain text converter, which is passed as its base. Each call writes into a new
// string, so nothing of an earlier output can show up in the result.
std::u16string Unicode(BText2UnicodeConverter& converter, const std::string& text)
{
    StringW out;
    converter.Convert(A(text), out);
    return Wide(out);
}

// Lists the keys in the map's own iteration order and does not sort them, because the order of the
// entries is part of what is tested.
template <class Map>
std::vector<std::string> Keys(const Map& map)
{
    std::vector<std::string> keys;
    for (auto it = map.GetFirst(); it.IsValid(); ++it) {
        // The Greek table is keyed by a single char and the others by strings; a char becomes a
        // string of length one, so both kinds give the same list type.
        if constexpr (std::is_same_v<std::decay_t<decltype(it.cref_At().first)>, char>)
            keys.emplace_back(1, it.cref_At().first);
        else
            keys.push_back(Narrow(it.cref_At().first));
    }
    return keys;
}

// The unit a Unicode converter's table holds for a key.
char16_t UnitOf(const BTextConverterBase::StringMapping& map, const std::string& key)
{
    StringA value;
    EXPECT_TRUE(map.Lookup(A(key), value)) << key;
    // A failed lookup leaves no two-byte value, so it ends here too; the 0 then differs from any
    // expected letter.
    if (value.Length() != 2)
        return 0;
    // The low byte comes first: B1 03 gives 0x03B1. Without the casts to unsigned char, a byte
    // such as 0xB1 could be negative and its sign bits would overwrite the high byte.
    return static_cast<char16_t>(static_cast<unsigned char>(value[0]) |
                                 (static_cast<unsigned char>(value[1]) << 8));
}

// Replaces the codes the converter recognises; an empty list brings the built-in ones back.
void SetCodes(BTextConverterBase& converter, std::initializer_list<const char16_t*> codes)
{
    // The iterator passed below points into this local array, so it is usable only until the
    // function returns.
    vosk::ArrayT<StringW> store;
    for (const char16_t* code : codes)
        store.Add(StringW(code));
    converter.SetValidCodes(vosk::IteratorT_<StringW>(vosk::ArrayIteratorT<StringW>(&store, 0)));
}

} // namespace

// ---- mapping tables ------------------------------------------------------------

TEST(KelmarDefBTextTables, SizesAndOrderStayOverConversions)
{
    BText2UnicodeConverter converter;
    // Construction leaves the table empty; the conversion on the next line fills it.
    EXPECT_EQ(converter.GetGreekCharMapping().GetCount(), 0);
    Unicode(converter, "a^B0");
    // Copies of the key lists from the first conversion, to be held against the lists after the
    // second.
    const auto greek = Keys(converter.GetGreekCharMapping());
    const auto latin = Keys(converter.GetLatinCombinedCharMapping());
    const std::vector<int> sizes = {converter.GetGreekCharMapping().GetCount(),
                                    converter.GetDiacriticCharMapping().GetCount(),
                                    converter.GetLatinDoubleCombinedCharMapping().GetCount(),
                                    converter.GetLatinCombinedCharMapping().GetCount(),
                                    converter.GetGreekCombinedCharMapping().GetCount()};
    // 346 and 201 return in the decomposition test's count of checked keys, so a change in the
    // number of Latin or Greek combinations has to be made in both places.
    EXPECT_EQ(sizes, (std::vector<int>{51, 20, 16, 346, 201}));
    EXPECT_EQ(greek.front(), "a");
    EXPECT_EQ(greek[1], "A");
    EXPECT_EQ(greek.back(), "Z");
    EXPECT_EQ(latin.front(), "a^B0");
    EXPECT_EQ(latin[1], "\xE1^B0");
    EXPECT_EQ(latin.back(), "\xDC^BS");
    EXPECT_EQ(Keys(converter.GetDiacriticCharMapping()).back(), "^BU");
    EXPECT_EQ(Keys(converter.GetLatinDoubleCombinedCharMapping()).front(), "AE^BR");
    EXPECT_EQ(Keys(converter.GetGreekCombinedCharMapping()).back(), "i^B1^B4");

    // A second conversion must neither append the entries again nor reorder them.
    Unicode(converter, "b^B1");
    EXPECT_EQ(Keys(converter.GetGreekCharMapping()), greek);
    EXPECT_EQ(Keys(converter.GetLatinCombinedCharMapping()), latin);
    EXPECT_EQ(converter.GetGreekCombinedCharMapping().GetCount(), 201);
}

TEST(KelmarDefBTextTables, SpotValues)
{
    RecordingConverter described; // descriptions kept as written
    described.InitMappings();
    EXPECT_EQ(Narrow(described.GetLatinCombinedCharMapping().Get(A("a^B0"))), "\xE1");
    EXPECT_EQ(Narrow(described.GetLatinCombinedCharMapping().Get(A("c^B0"))), "\\u263;");
    EXPECT_EQ(Narrow(described.GetLatinCombinedCharMapping().Get(A("g^B0"))), "\\u0501;");
    EXPECT_EQ(Narrow(described.GetLatinCombinedCharMapping().Get(A("a^B2"))), "\xE2");
    EXPECT_EQ(Narrow(described.GetLatinCombinedCharMapping().Get(A("A^B2"))), "\\u0194;");

    BText2UnicodeConverter converter;
    // An empty text is enough to have the tables filled.
    Unicode(converter, "");
    struct Case
    {
        const BTextConverterBase::StringMapping* map;
        const char* key;
        char16_t unit;
    };
    // The base may already carry a mark: \xC2 is A with circumflex, and ^BL adds the dot below to
    // give 0x1EAC. Greek a^B0 is expected as 0x1F71, not as the canonically equivalent 0x03AC.
    const Case cases[] = {
        {&converter.GetLatinCombinedCharMapping(), "a^B0", 0x00E1},
        {&converter.GetLatinCombinedCharMapping(), "c^B0", 0x0107},
        {&converter.GetLatinCombinedCharMapping(), "A^B2", 0x00C2},
        {&converter.GetLatinCombinedCharMapping(), "A^BL", 0x1EA0},
        {&converter.GetLatinCombinedCharMapping(), "\xC2^BL", 0x1EAC},
        {&converter.GetLatinCombinedCharMapping(), "\xC1^OE", 0x1EAE},
        {&converter.GetLatinCombinedCharMapping(), "Y^B4", 0x0178},
        {&converter.GetLatinCombinedCharMapping(), "\xF6^BS", 0x0151},
        {&converter.GetDiacriticCharMapping(), "^BJ", 0x02BF},
        {&converter.GetDiacriticCharMapping(), "^BT", 0x02BF},
        {&converter.GetDiacriticCharMapping(), "^BV", 0x0315},
        {&converter.GetGreekCombinedCharMapping(), "i^B0^B4", 0x1FD3},
        {&converter.GetGreekCombinedCharMapping(), "r^G0", 0x1FE5},
        {&converter.GetGreekCombinedCharMapping(), "R^G0", 0x1FEC},
        {&converter.GetGreekCombinedCharMapping(), "a^B0", 0x1F71},
    };
    for (const Case& c : cases)
        EXPECT_EQ(UnitOf(*c.map, c.key), c.unit) << c.key;
    StringA sigma;
    ASSERT_TRUE(converter.GetGreekCharMapping().Lookup('J', sigma));
    EXPECT_EQ(Narrow(sigma), std::string("\xA3\x03", 2));
    // V has no Greek letter, which is why it comes through a ^gr section as a plain V in the
    // conversion tests.
    EXPECT_FALSE(converter.GetGreekCharMapping().Contains('V'));
}

// Every combined character decomposes (Unicode's canonical decomposition) into the
// base letter's own decomposition plus the marks of its codes.
TEST(KelmarDefBTextTables, CombinedValuesDecomposeIntoBaseAndMarks)
{
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(status);
    ASSERT_TRUE(U_SUCCESS(status));
    // Marks of the same combining class keep their order in a decomposition, so i with ^B0^B4 and
    // the letter 0x1FD3 would give 0301 0308 and 0308 0301. Sorting everything after the first
    // unit makes them equal. The text must not be empty, since the sort starts one past the
    // beginning.
    auto decomposed = [&](const std::u16string& text) {
        icu::UnicodeString out =
            nfd->normalize(icu::UnicodeString(text.data(), static_cast<int32_t>(text.size())), status);
        // The buffer of an ICU string need not end in a zero, so its length is passed.
        std::u16string units(reinterpret_cast<const char16_t*>(out.getBuffer()), out.length());
        std::sort(units.begin() + 1, units.end()); // the base, then the marks as a set
        return units;
    };
    // One code can stand for several marks: ^G1 is 0314 followed by 0301. Two codes can also share
    // one, as ^B3 and ^BC both give 030C.
    const std::vector<std::pair<std::string, std::u16string>> marks = {
        {"^B0", u"\u0301"},       {"^B1", u"\u0300"},       {"^B2", u"\u0302"},
        {"^B3", u"\u030C"},       {"^B4", u"\u0308"},       {"^B5", u"\u0303"},
        {"^B8", u"\u0327"},       {"^B9", u"\u030A"},       {"^BF", u"\u0304"},
        {"^BK", u"\u0307"},       {"^BL", u"\u0323"},       {"^BP", u"\u0328"},
        {"^OE", u"\u0306"},       {"^BC", u"\u030C"},       {"^BN", u"\u032E"},
        {"^BU", u"\u0309"},       {"^BS", u"\u030B"},       {"^G0", u"\u0314"},
        {"^G1", u"\u0314\u0301"}, {"^G2", u"\u0314\u0300"}, {"^G3", u"\u0313"},
        {"^G4", u"\u0313\u0301"}, {"^G5", u"\u0313\u0300"}, {"^G6", u"\u0314\u0342"},
        {"^G7", u"\u0313\u0342"}, {"^G8", u"\u0345"}};
    const auto markOf = [&](const std::string& code) -> std::u16string {
        std::u16string all;
        // Each code is a caret and two characters, so the string is cut in steps of three.
        for (size_t i = 0; i < code.size(); i += 3) {
            const std::string one = code.substr(i, 3);
            bool found = false;
            for (const auto& m : marks)
                if (m.first == one) {
                    all += m.second;
                    found = true;
                }
            // One unknown code voids the whole string. The Latin loop takes the question mark as a
            // sign to skip the key; in the Greek loop it lands in the expected text and makes the
            // comparison fail.
            if (!found)
                return u"?";
        }
        return all;
    };
    BText2UnicodeConverter converter;
    Unicode(converter, "");
    int checked = 0;
    // Latin: rows that name a mark; five entries repeat their base's mark and ^BS on
    // the umlauts gives the double acute letter of the plain vowel.
    const std::vector<std::string> repeats = {"\xE1^B0", "\xE9^B0", "\xF2^B1", "\xF4^B2", "\xF6^B4",
                                              "\xF6^BS", "\xD6^BS", "\xFC^BS", "\xDC^BS"};
    for (const auto& key : Keys(converter.GetLatinCombinedCharMapping())) {
        const std::string code = key.substr(1);
        if (std::find(repeats.begin(), repeats.end(), key) != repeats.end() || markOf(code) == u"?")
            continue;
        // The base byte is widened to UTF-16 before the marks are added. For \xC2^BL the expected
        // text is 00C2 0323, which decomposes and sorts to A 0302 0323, just as 0x1EAC does.
        const std::u16string base = Wide(StringW(A(key.substr(0, 1))));
        const std::u16string expected = decomposed(base + markOf(code));
        EXPECT_EQ(decomposed(std::u16string(1, UnitOf(converter.GetLatinCombinedCharMapping(), key))),
                  expected)
            << key;
        ++checked;
    }
    // Greek: the letter the Greek table gives, plus the marks of the codes; ^B5 is
    // the perispomeni there.
    for (const auto& key : Keys(converter.GetGreekCombinedCharMapping())) {
        StringA letter;
        ASSERT_TRUE(converter.GetGreekCharMapping().Lookup(key[0], letter));
        std::u16string expected(1, static_cast<char16_t>(static_cast<unsigned char>(letter[0]) |
                                                         (static_cast<unsigned char>(letter[1]) << 8)));
        // The key's first byte is the letter, so the codes begin at index 1.
        for (size_t i = 1; i < key.size(); i += 3) {
            const std::string one = key.substr(i, 3);
            expected += one == "^B5" ? u"\u0342" : markOf(one);
        }
        const std::u16string value(1, UnitOf(converter.GetGreekCombinedCharMapping(), key));
        EXPECT_EQ(decomposed(value), decomposed(expected)) << key;
        // Equal decompositions alone would also accept 0x03AC for a^B0; this bound demands the
        // form from the Greek Extended block.
        EXPECT_GE(value[0], 0x1F00) << key;
        ++checked;
    }
    // 201 Greek and 346 Latin keys, less the 9 listed repeats and 26 Latin keys with a code that
    // names no mark: 512. The fixed count keeps the skip above from silently passing over more
    // keys.
    EXPECT_EQ(checked, 201 + 346 - 9 - 26);
}

// ---- conversions -------------------------------------------------------------------

TEST(KelmarDefBTextConvert, UnicodeAndPlainText)
{
    struct Case
    {
        std::string text;
        std::u16string unicode;
        std::u16string plain;
    };
    // Without a table entry the letter and its mark come out separately: x^B0 puts the mark after
    // the letter, x^BT before it, and plain text drops the mark. Codes are case-sensitive, so ^FE
    // stays as text, as do an incomplete code and a ^ma that closes nothing. Bytes are read as in
    // Windows-1252: \x80 is the euro sign, while the unassigned \x81 passes through as U+0081.
    const Case cases[] = {
        {"", u"", u""},
        {"a^B0", u"\u00E1", u"a"},
        {"x^B0", u"x\u0301", u"x"},
        {"x^BT", u"\u02BFx", u"x"},
        {"ae^BR", u"\u00E6", u""},
        {"ts^BR", u"t", u"t"}, // no double entry, no single entry for s: s and the code go
        {"a^B0^B1", u"\u00E1", u"a"},
        {"^B0", u"", u""},
        {"^feabc^ma", u"abc", u"abc"},
        {"^grab^ma", u"\u03B1\u03B2", u"\u03B1\u03B2"},
        {"^gri^B4^B0^ma", u"\u1FD3", u""},
        {"^gri^B0^B4^ma", u"\u1FD3", u""},
        {"^gra^G3^B0^ma", u"", u""}, // read as a^B0^G3, which no table holds
        {"a^B0^G3", u"\u00E1", u"a"},
        {"^grVSJj^ma", u"V\u03A3\u03A3\u03C2", u"V\u03A3\u03A3\u03C2"},
        {"^BG", u"\u03A8", u"\u03A8"},
        {"^pp", u"\u00A7", u"\u00A7"},
        {"x^FE", u"x^FE", u"x^FE"},
        {"ab^", u"ab^", u"ab^"},
        {"ab^f", u"ab^f", u"ab^f"},
        {"^ma", u"^ma", u"^ma"},
        {"\xE9", u"\u00E9", u"\u00E9"},
        {"\x80\x81", u"\u20AC\u0081", u"\u20AC\u0081"},
        {"x\xE0^BAy", u"xy", u"xy"}, // no entry for the pair: both dropped
    };
    // Both objects serve all the cases, so anything left over from one text would show in the
    // next.
    BText2UnicodeConverter unicode;
    BText2PlainTextConverter plain;
    for (const Case& c : cases) {
        EXPECT_EQ(Unicode(unicode, c.text), c.unicode) << c.text;
        EXPECT_EQ(Unicode(plain, c.text), c.plain) << c.text;
    }
    // The same object gives the same result again, without the previous output.
    EXPECT_EQ(Unicode(unicode, "a^B0b"), u"\u00E1b");
    EXPECT_EQ(Unicode(unicode, "a^B0b"), u"\u00E1b");
}

TEST(KelmarDefBTextConvert, AssertsOnMalformedDescription)
{
    BText2UnicodeConverter converter;
    EXPECT_EQ(
        KelmarTest::AssertedCondition(KelmarTest::RaisedText([&] { converter.EncodeWideChar(A("ab")); })),
        "value.Length() == 1");
    // 945 is 0x03B1, written low byte first.
    EXPECT_EQ(Narrow(converter.EncodeWideChar(A("\\u945;"))), std::string("\xB1\x03", 2));
    // The length 2 keeps the trailing zero byte, which a plain literal would lose.
    EXPECT_EQ(Narrow(converter.EncodeWideChar(A("\xE1"))), std::string("\xE1\x00", 2));
}

TEST(KelmarDefBTextConvert, DeepNestingIsLinear)
{
    std::string text;
    // None of these 100000 styles is closed. Recursion per level could exhaust the stack, and a
    // rescan per level would take quadratic time.
    for (int i = 0; i < 100000; ++i)
        text += "^fe";
    text += "x";
    BText2UnicodeConverter converter;
    EXPECT_EQ(Unicode(converter, text), u"x");
}

// This and the overload below let the reuse template read narrow RTF output and wide output under
// one name.
std::string Units(const StringA& s)
{
    return Narrow(s);
}
std::u16string Units(const StringW& s)
{
    return Wide(s);
}

std::vector<std::pair<int, std::u16string>> Replacements(const BTextConverterBase& converter)
{
    std::vector<std::pair<int, std::u16string>> all;
    const auto& map = converter.GetReplaceMap();
    for (vosk::HashMapIteratorT<int, StringW> it(&map); !it.AtEnd(); it.Next())
        all.emplace_back(it.cref_At().first, Wide(it.cref_At().second));
    // Hash order may depend on what the map held before, so a reused and a new converter can be
    // compared only after sorting by position.
    std::sort(all.begin(), all.end());
    return all;
}

// One converter, reused on long and short texts into one string (whose last text
// another string sometimes still holds) and into new strings, gives what a new
// converter gives: the same output and the same replacements.
template <class Converter, class Out>
void ExpectReuseAsFresh(const std::vector<std::string>& texts)
{
    Converter reused;
    Out same;
    for (size_t i = 0; i < texts.size(); ++i) {
        Converter fresh;
        Out expected;
        fresh.Convert(A(texts[i]), expected);
        // On odd rounds kept holds the previous output, on even rounds it is empty. If the two
        // strings share a buffer, writing into it in place would change kept as well.
        const Out kept = i % 2 ? same : Out();
        // Taken before the conversion, as an independent copy to compare kept with afterwards.
        const auto keptUnits = Units(kept);
        reused.Convert(A(texts[i]), same);
        EXPECT_EQ(Units(same), Units(expected)) << i;
        EXPECT_EQ(Replacements(reused), Replacements(fresh)) << i;
        EXPECT_EQ(Units(kept), keptUnits) << i; // the other holder's text stays
        // The same text again, now into a string with no earlier content.
        Out other;
        reused.Convert(A(texts[i]), other);
        EXPECT_EQ(Units(other), Units(expected)) << i;
    }
}

TEST(KelmarDefBTextConvert, AReusedConverterGivesWhatANewOneGives)
{
    std::string markup;
    // The literal is split after \xE4 because a hex escape takes every hex digit that follows, and
    // the c would become part of it.
    for (int i = 0; i < 3000; ++i)
        markup += "ab\xE4"
                  "c^B0 de^fe{f}^gri^B0^B4x^ma\tae^BRo^BT^ma^BG\n";
    // The long text is 3000 pieces of 47 bytes, 141000 in all, and short or empty texts follow it
    // so that leftovers of a longer run would show. The cut at 997 ends 10 bytes into the 22nd
    // piece, right before its ^fe.
    const std::vector<std::string> texts = {
        markup, "a^B0", "", markup, std::string(70000, 'x'), markup.substr(0, 997), "x^fe", markup,
    };
    ExpectReuseAsFresh<BText2UnicodeConverter, StringW>(texts);
    ExpectReuseAsFresh<BText2PlainTextConverter, StringW>(texts);
    ExpectReuseAsFresh<BText2RtfConverter, StringA>(texts);

    // The text converted in place.
    BText2RtfConverter rtf, fresh;
    for (const std::string& text : {markup, std::string("a^B0"), markup}) {
        // Source and target are one string here, so clearing the target before the source is read
        // would lose the text.
        StringA expected, inPlace = A(text);
        fresh.Convert(A(text), expected);
        rtf.Convert(inPlace, inPlace);
        EXPECT_EQ(Narrow(inPlace), Narrow(expected));
    }
}

// Every key of the combining tables in one text, so that the keys the converter
// remembers crowd one another out, gives its table's value; a key added after a
// conversion and a value set again are seen by the next conversion.
TEST(KelmarDefBTextConvert, EveryTableKeyGivesItsValueAndTableChangesAreSeen)
{
    BText2UnicodeConverter converter;
    Unicode(converter, "");
    std::string latin, greek = "^gr";
    std::u16string latinExpected, greekExpected;
    // Appends every key of a table to the text, and the table's own value to the expected output.
    // The space in front keeps each key apart from the codes of the one before.
    const auto add = [](const BTextConverterBase::StringMapping& map, std::string& text,
                        std::u16string& expected) {
        for (const std::string& key : Keys(map)) {
            text += " " + key;
            expected += u" ";
            expected += UnitOf(map, key);
        }
    };
    add(converter.GetLatinDoubleCombinedCharMapping(), latin, latinExpected);
    add(converter.GetLatinCombinedCharMapping(), latin, latinExpected);
    add(converter.GetGreekCombinedCharMapping(), greek, greekExpected);
    greek += "^ma";
    // The second round starts with whatever the converter remembers from the Greek text of the
    // first.
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(Unicode(converter, latin), latinExpected);
        EXPECT_EQ(Unicode(converter, greek), greekExpected);
    }

    // Converting the key while it has no entry comes first, so a remembered miss would be caught
    // after the entry is added. 500 and 501 are 0x01F4 and 0x01F5.
    EXPECT_EQ(Unicode(converter, "q^B0"), u"q\u0301");
    converter.AddLatinCombinedCharMapping(A("q^B0"), A("\\u500;"));
    EXPECT_EQ(Unicode(converter, "q^B0"), u"\u01F4");
    converter.AddLatinCombinedCharMapping(A("q^B0"), A("\\u501;"));
    EXPECT_EQ(Unicode(converter, "q^B0"), u"\u01F5");
    EXPECT_EQ(Unicode(converter, "^grV^ma"), u"V");
    converter.AddGreekCharMapping('V', A("\\u946;"));
    EXPECT_EQ(Unicode(converter, "^grV^ma"), u"\u03B2");

    // A key longer than the walk ever makes, asked for by a caller.
    RecordingConverter described;
    // Fills the tables and leaves the list of calls empty for the direct call below.
    described.Run("");
    described.AddLatinCombinedCharMapping(A("abcdefgh^B0"), A("\\u500;"));
    EXPECT_TRUE(described.ProcessLatinCombinedChars(A("abcdefgh^B0"), 0));
    EXPECT_EQ(described.calls, (std::vector<Call>{{2, "\\u500;", 0, false}}));
}

TEST(KelmarDefBTextConvert, FreedThroughTheBase)
{
    const BTextConverterBase* converter = new BText2PlainTextConverter;
    // The function takes the base pointer and must free whichever converter is behind it, here a
    // plain text one. A null pointer is accepted too.
    Delete_BText2RtfConverter(converter);
    Delete_BText2RtfConverter(static_cast<const BTextConverterBase*>(nullptr));
}

// ---- chain dispatch ----------------------------------------------------------------

TEST(KelmarDefBTextDispatch, OutputCalls)
{
    struct Case
    {
        std::string text;
        std::vector<Call> calls;
    };
    // The third value is a sum of style bits: ^fe gives 1, ^ku 2, ^ka 4, and 8 marks a code left
    // as text. In ^fex^kuy^maz^ma, y gets 1 + 2 = 3 and z is back at 1, because ^ma closes only
    // the innermost style. ^gr adds no bit. The last value is true for text taken from the input
    // and false for values a code maps to.
    const Case cases[] = {
        {"", {}},
        {"abc", {{3, "abc", 0, true}}},
        {"ae^BR", {{2, "\\u230;", 0, false}}},
        {"ts^BR", {{3, "t", 0, true}}},
        {"xae^BRy", {{3, "x", 0, true}, {2, "\\u230;", 0, false}, {3, "y", 0, true}}},
        {"x^B0", {{3, "x", 0, true}, {2, "\\u769;", 0, false}}},
        {"x^BT", {{2, "\\u703;", 0, false}, {3, "x", 0, true}}},
        {"a^B0", {{2, "\xE1", 0, false}}},
        {"^ma", {{3, "^ma", 8, true}}},
        {"^fex^kuy^maz^ma", {{3, "x", 1, true}, {3, "y", 3, true}, {3, "z", 1, true}}},
        {"^fe^kax^ma^ma", {{3, "x", 5, true}}},
        {"^grab^ma", {{2, "\\u945;", 0, false}, {2, "\\u946;", 0, false}}},
        {"^gr1^ZZ^ma", {{3, "1", 0, true}, {3, "^ZZ", 8, true}}},
        {"^pp", {{3, "\xA7", 0, false}}},
        {"^fe^BG^ma", {{2, "\\u936;", 1, false}}},
    };
    RecordingConverter converter;
    for (const Case& c : cases)
        EXPECT_EQ(converter.Run(c.text), c.calls) << c.text;
}

TEST(KelmarDefBTextDispatch, ValidCodesReplaceTheVocabulary)
{
    RecordingConverter converter;
    SetCodes(converter, {u"fe", u"ma"});
    // The list replaces the built-in codes instead of adding to them, so ^B0 is now ordinary text
    // with style 8 and no longer combines with the a.
    EXPECT_EQ(converter.Run("a^B0"), (std::vector<Call>{{3, "a", 0, true}, {3, "^B0", 8, true}}));
    EXPECT_EQ(converter.Run("^pp"), (std::vector<Call>{{3, "^pp", 8, true}}));
    EXPECT_EQ(converter.Run("^fex^ma"), (std::vector<Call>{{3, "x", 1, true}}));
    // A code outside the fixed sets acts as a code without mapping.
    SetCodes(converter, {u"XY"});
    // The code still claims the letter before it; with no entry for the pair, the c goes together
    // with the code.
    EXPECT_EQ(converter.Run("abc^XYd"), (std::vector<Call>{{3, "ab", 0, true}, {3, "d", 0, true}}));
    SetCodes(converter, {});
    EXPECT_EQ(converter.Run("a^B0"), (std::vector<Call>{{2, "\xE1", 0, false}}));
}

// ---- replace map ---------------------------------------------------------------------

TEST(KelmarDefBTextReplaceMap, KeyedByOutputPosition)
{
    BText2PlainTextConverter converter;
    EXPECT_EQ(Unicode(converter, "xa^B0y"), u"xay");
    // The second pass looks at the map after the same text was converted again: still one entry,
    // so each conversion starts the map anew.
    for (int round = 0; round < 2; ++round) {
        const auto& map = converter.GetReplaceMap();
        EXPECT_EQ(map.GetCount(), 1);
        // Positions count output characters from 0: x is at 0, and the a at 1 stands for the
        // source a^B0.
        EXPECT_EQ(Wide(map.Get(1)), u"a^B0");
        Unicode(converter, "xa^B0y");
    }
    // A separate mark is no replacement; the standalone characters are.
    EXPECT_EQ(Unicode(converter, "^feM\xFC^B4^ma^BGz^pp"), u"M\u00FC\u03A8z\u00A7");
    // The output's five characters are at 0 to 4. ^fe and ^ma take up no position, so ^BG lands at
    // 2 and ^pp at 4.
    const auto& map = converter.GetReplaceMap();
    EXPECT_EQ(map.GetCount(), 2);
    EXPECT_EQ(Wide(map.Get(2)), u"^BG");
    EXPECT_EQ(Wide(map.Get(4)), u"^pp");
}

// ---- descriptions ------------------------------------------------------------------

TEST(KelmarDefBText, CharDescriptions)
{
    // The texts are compared exactly, including the space after the dots for ^B9 and ^BM. A style
    // code, a code without a description, an empty string and the lower-case ^b0 all give an empty
    // text.
    const std::pair<const char16_t*, const char16_t*> table[] = {
        {u"^B0", u"...aigu"},
        {u"^BJ", u"...Ain nachgestellt"},
        {u"^BT", u"...Ain vorgestellt"},
        {u"^B8", u"...Cedillenhäkchen"},
        {u"^B4", u"...Droppelpunkt oben"},
        {u"^B1", u"...grave"},
        {u"^BP", u"...Häkchen unten (litauisch)"},
        {u"^OE", u"...Halbkreis oben"},
        {u"^BG", u"...Hamza"},
        {u"^B9", u"... Kreis oben"},
        {u"^BK", u"...Punkt oben"},
        {u"^BL", u"...Punkt unten"},
        {u"^BF", u"...Strich oben"},
        {u"^BM", u"... Strich unten"},
        {u"^B2", u"...Tete"},
        {u"^B5", u"...Tilde oben"},
        {u"^B3", u"...umgekehrtes Häkchen oben"},
        {u"^fe", u""},
        {u"^BA", u""},
        {u"", u""},
        {u"^b0", u""},
    };
    for (const auto& [code, text] : table)
        EXPECT_EQ(Wide(GetCharDescription(StringW(code))), std::u16string(text))
            << Narrow(StringA(StringW(code)));
}
