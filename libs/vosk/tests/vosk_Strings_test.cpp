#include "vosk_TestSupport.h"

#include "vosk_HashTables.h"
#include "vosk_Strings.h"

#include <Holdwell_RefCounted.h>
#include <Holdwell_RefPtr.h>
#include <Textura_Compare.h>

#include <kelmar/testing/PinnedLocale.h>
#include <kelmar/testing/Text.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Textura::LightStringT;
using Textura::StringA;
using Textura::StringW;

using FoldedW = vosk::HashTableT<StringW, vosk::HashTableTraits_String<StringW, true>>;

TEST(HashTableTraits_String, IgnoringCaseKeepsTheFirstSpelling)
{
    FoldedW words;
    FoldedW::Item* item;
    EXPECT_TRUE(words.Insert(u"Word", item));
    EXPECT_FALSE(words.Add(u"WORD"));
    EXPECT_EQ(std::u16string(item->m_Value.c_str()), u"Word");
    EXPECT_TRUE(words.Contains(u"word"));                         // a zero-terminated text
    EXPECT_TRUE(words.Contains(LightStringT<char16_t>(u"wORD"))); // a view
    EXPECT_TRUE(words.Add(u"Wörter"));
    EXPECT_TRUE(words.Contains(u"WÖRTER"));
    EXPECT_TRUE(words.Add(u"Straße"));
    EXPECT_FALSE(words.Contains(u"STRASSE")); // another length: another text
    EXPECT_TRUE(words.Add(u""));
    EXPECT_FALSE(words.Add(StringW()));
    EXPECT_EQ(words.GetCount(), 4);

    // Narrow text folds in Windows-1252: 0xE9 and 0xC9 are é and É.
    vosk::HashTableT<StringA, vosk::HashTableTraits_String<StringA, true>> narrow;
    EXPECT_TRUE(narrow.Add("caf\xE9"));
    EXPECT_TRUE(narrow.Contains("CAF\xC9"));

    // Long texts are folded outside the stack buffer.
    const std::u16string longLower(200, u'x'), longUpper(200, u'X');
    EXPECT_TRUE(words.Add(longLower.c_str()));
    EXPECT_TRUE(words.Contains(longUpper.c_str()));
}

// Ignoring case, a table and StrCompareIC agree on every pair: one key exactly when
// the compare calls the texts equal, and equal keys hash alike.
template <class S>
void ExpectOneKeyExactlyWhenEqualIgnoringCase(const typename S::CharType* a, const typename S::CharType* b,
                                              bool equal)
{
    using Traits = vosk::HashTableTraits_String<S, true>;
    const S left(a), right(b);
    EXPECT_EQ(equal, Textura::StrCompareIC(left.c_str(), left.Length(), right.c_str(), right.Length()) == 0);
    EXPECT_EQ(equal, Traits::Equal(left, right));
    EXPECT_EQ(equal, Traits::Equal(right, left));
    if (equal) {
        EXPECT_EQ(Traits::HashValue(left), Traits::HashValue(right));
    }
    vosk::HashTableT<S, Traits> table;
    EXPECT_TRUE(table.Add(left));
    EXPECT_EQ(equal, table.Contains(right));
    EXPECT_EQ(!equal, table.Add(right));
}

TEST(HashTableTraits_String, IgnoringCaseOneKeyExactlyWhenStrCompareICCallsThemEqual)
{
    const KelmarTest::PinnedLocale english(1033);
    const struct
    {
        const char16_t* a;
        const char16_t* b;
        bool equal;
    } wide[] = {
        {u"Word", u"wORD", true},
        {u"\u00DF", u"\u1E9E", true},           // ß and capital ẞ: upper-casing keeps them apart
        {u"stra\u00DFe", u"STRA\u1E9EE", true}, // Straße, STRAẞE
        {u"Stra\u00DFe", u"STRASSE", false},    // full folding would unite them, simple does not
        {u"k", u"\u212A", true},                // the Kelvin sign
        {u"\u00E5", u"\u212B", true},           // å and the Angstrom sign
        {u"\u03C3", u"\u03C2", true},           // σ and final ς
        {u"\u03A3", u"\u03C2", true},           // Σ and ς
        {u"\u01C4", u"\u01C5", true},           // Ǆ and ǅ
        {u"i", u"\u0130", false},               // İ has no simple folding
        {u"I", u"\u0131", false},               // nor does dotless ı fold to I
        {u"\U00010400", u"\U00010428", true},   // Deseret capital and small long I, beyond the BMP
        {u"a", u"b", false},
    };
    for (const auto& c : wide) {
        SCOPED_TRACE(KelmarTest::Narrow(Textura::StringA(StringW(c.a) + u" / " + c.b)));
        ExpectOneKeyExactlyWhenEqualIgnoringCase<StringW>(c.a, c.b, c.equal);
    }
    // Narrow text folds in Windows-1252.
    const struct
    {
        const char* a;
        const char* b;
        bool equal;
    } narrow[] = {
        {"caf\xE9", "CAF\xC9", true}, // é, É
        {"\xFF", "\x9F", true},       // ÿ, Ÿ
        {"\x9A", "\x8A", true},       // š, Š
        {"gro\xDF", "GROSS", false},  // groß
    };
    for (const auto& c : narrow) {
        SCOPED_TRACE(std::string(c.a) + " / " + c.b);
        ExpectOneKeyExactlyWhenEqualIgnoringCase<StringA>(c.a, c.b, c.equal);
    }
}

TEST(HashTableTraits_Default, StringsCountCaseAndCompareTheirCodeUnits)
{
    vosk::HashTableT<StringW, vosk::HashTableTraits_Default<char16_t>> texts;
    EXPECT_TRUE(texts.Add(u"Word"));
    EXPECT_TRUE(texts.Add(u"word"));
    EXPECT_TRUE(texts.Contains(LightStringT<char16_t>(u"word")));
    EXPECT_FALSE(texts.Contains(StringW(u"WORD")));
    // Texts that a linguistic compare may call equal (control characters weigh
    // nothing) are still two entries.
    EXPECT_TRUE(texts.Add(u"a\u0001"));
    EXPECT_TRUE(texts.Add(u"a\u0002"));
    EXPECT_EQ(texts.GetCount(), 4);
}

TEST(OrderedMap_StringA_IC, KeepsTheFirstSpellingOfAKeyAndTakesTheNewValue)
{
    vosk::OrderedMap_StringA_IC settings;
    settings.Set("Provider", "SQLite");
    settings.Set("Data Source", "x.db");
    settings.Set("PROVIDER", "ODBC");
    std::vector<std::string> pairs;
    for (vosk::OrderedMapIterator_StringA_IC it(&settings); !it.AtEnd(); it.Next())
        pairs.push_back(std::string(it.cref_At().first.c_str()) + "=" + it.cref_At().second.c_str());
    EXPECT_EQ(pairs, (std::vector<std::string>{"Data Source=x.db", "Provider=ODBC"}));

    vosk::OrderedMap_StringW wide;
    vosk::OrderedMapInserter_StringW inserter(&wide);
    inserter.Add(vosk::PairT<StringW, StringW>(u"Key", u"1"));
    inserter.Add(vosk::PairT<StringW, StringW>(u"KEY", u"2")); // case counts here
    EXPECT_EQ(wide.GetCount(), 2);
    EXPECT_EQ(std::u16string(wide.Get(StringW(u"KEY")).c_str()), u"2");
}

class Section : public Holdwell::RefCounted
{
public:
    explicit Section(const char16_t* name) : m_name(name) {}
    const StringW& GetName() const { return m_name; }

private:
    StringW m_name;
};

TEST(HashTableTraits_ByName, PointersFoundByTheirNameIgnoringCase)
{
    using Ptr = Holdwell::RefPtr<Section>;
    vosk::HashTableT<Ptr, vosk::HashTableTraits_ByName<Ptr, true>> sections;
    const Ptr persons(new Section(u"Persons"));
    EXPECT_TRUE(sections.Add(persons));
    EXPECT_FALSE(sections.Add(Ptr(new Section(u"PERSONS"))));
    Ptr found;
    EXPECT_TRUE(sections.Lookup(u"persons", found));
    EXPECT_EQ(found, persons);
}

class Registered : public Holdwell::RefCounted
{
public:
    explicit Registered(const char16_t* id) : m_id(id) {}
    StringW GetID() const { return m_id; }

private:
    StringW m_id;
};

TEST(HashTableTraits_ByStringID, KeepsTheFirstObjectOfAnIDAndCountsCase)
{
    using Ptr = Holdwell::RefPtr<Registered>;
    vosk::HashTableT<Ptr, vosk::HashTableTraits_ByStringID<Ptr>> table;
    const Ptr first(new Registered(u"Main"));
    EXPECT_TRUE(table.Add(first));
    EXPECT_FALSE(table.Add(Ptr(new Registered(u"Main")))) << "the present entry stays";
    EXPECT_TRUE(table.Add(Ptr(new Registered(u"MAIN"))));
    Ptr found;
    ASSERT_TRUE(table.Lookup(StringW(u"Main"), found));
    EXPECT_EQ(found, first);
    EXPECT_FALSE(table.Lookup(StringW(u"main"), found));
    EXPECT_TRUE(table.RemoveByKey(StringW(u"Main")));
    EXPECT_EQ(table.GetCount(), 1);
}

} // namespace
