#include "vosk_TestSupport.h"

#include "vosk_HashTables.h"
#include "vosk_Strings.h"

#include <Holdwell_RefCounted.h>
#include <Holdwell_RefPtr.h>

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

    // Long texts are upper-cased outside the stack buffer.
    const std::u16string longLower(200, u'x'), longUpper(200, u'X');
    EXPECT_TRUE(words.Add(longLower.c_str()));
    EXPECT_TRUE(words.Contains(longUpper.c_str()));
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

} // namespace
