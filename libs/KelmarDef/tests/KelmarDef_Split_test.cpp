#include <KelmarDef_DelimiterRule.h>
#include <KelmarDef_Split.h>

#include <markwell_xmlwritestream.h>

#include <Streams_DynamicMemTypedStreams.h>

#include <kelmar/testing/Raised.h>
#include <kelmar/testing/Text.h>

#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <unicode/ustring.h>

#include <random>
#include <string>
#include <vector>

using namespace KelmarDef;
using KelmarTest::Wide;

namespace {

using Terms = std::vector<std::u16string>;

DelimiterSetW Set(const std::u16string& text)
{
    DelimiterSetW set;
    StringToDelimiters(Textura::LightStringT<char16_t>(text.c_str(), static_cast<int>(text.size())), set);
    return set;
}

Textura::StringT<char16_t> S(const std::u16string& text)
{
    return Textura::StringT<char16_t>(text.c_str(), static_cast<int>(text.size()));
}

Terms ToTerms(const vosk::ArrayT<Textura::StringT<char16_t>>& array)
{
    Terms terms;
    for (int i = 0; i < array.Count(); ++i)
        terms.push_back(Wide(array[i]));
    return terms;
}

Terms SplitW(const std::u16string& text, const std::u16string& delimiters, DelimiterModeEnum mode,
             bool keepEmpty)
{
    vosk::ArrayT<Textura::StringT<char16_t>> out;
    out.Add(S(u"stale"));
    Split(out, S(text), Set(delimiters), false, mode, true, keepEmpty);
    return ToTerms(out);
}

TEST(Split, TermsByDelimiterSetAndMode)
{
    struct Case
    {
        const char16_t* text;
        const char16_t* delimiters;
        DelimiterModeEnum mode;
        bool keepEmpty;
        Terms terms;
    } const cases[] = {
        {u"a; b;c", u";", dmNoBlank, false, {u"a", u"b", u"c"}},
        {u"a;;b", u";", dmNoBlank, false, {u"a", u"b"}},
        {u"a;;b", u";", dmNoBlank, true, {u"a", u"", u"b"}},
        {u"a;", u";", dmNoBlank, false, {u"a"}},
        {u"a;", u";", dmNoBlank, true, {u"a"}},
        {u";a", u";", dmNoBlank, false, {u"a"}},
        {u";a", u";", dmNoBlank, true, {u"", u"a"}},
        {u"a ; b", u";", dmBlank, false, {u"a", u"b"}},
        {u"a;b", u";", dmBlank, false, {u"a;b"}},
        {u"a ;b", u";", dmBlank, false, {u"a ;b"}},
        {u"a ;", u";", dmBlank, false, {u"a"}},
        {u"  x y  ", u"", dmNoBlank, false, {u"x y"}},
        {u"   ", u"", dmNoBlank, true, {}},
        {u"   ", u";", dmNoBlank, false, {}},
        {u"   ", u";", dmNoBlank, true, {u""}},
        {u" a b", u" ", dmNoBlank, true, {u"", u"a", u"b"}},
        {u" a b", u" ", dmNoBlank, false, {u"a", u"b"}},
        {u"", u";", dmNoBlank, true, {}},
        {u"x\n***y;z", u";", dmNoBlank, false, {u"x\n***y", u"z"}}, // comments are off in Split
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.terms, SplitW(c.text, c.delimiters, c.mode, c.keepEmpty))
            << std::string(c.text, c.text + std::u16string(c.text).size()) << " mode " << c.mode << " keep "
            << c.keepEmpty;
}

TEST(Split, NarrowInserterForm)
{
    vosk::ArrayT<Textura::StringT<char>> out;
    vosk::ArrayInserterT<Textura::StringT<char>> inserter(&out);
    DelimiterSetA set;
    StringToDelimiters(";,", 2, set);
    Split(inserter, Textura::LightStringT<char>("a,b ;c"), set, false, dmNoBlank, true, false);
    ASSERT_EQ(3, out.Count());
    EXPECT_EQ("c", KelmarTest::Narrow(out[2]));
    Textura::StringT<char> text;
    DelimitersToString(set, text);
    EXPECT_EQ(";,", KelmarTest::Narrow(text));
}

TEST(Split, RuleSplitAndDelimiterText)
{
    vosk::ArrayT<Textura::StringT<char16_t>> out;
    DelimiterRule::Split(out, S(u"  a;b  "), DelimiterRulePtrC());
    EXPECT_EQ((Terms{u"  a;b  "}), ToTerms(out));
    const DelimiterRulePtr rule = DelimiterRule::Create(false, Set(u";"));
    DelimiterRule::Split(out, S(u"a;;b"), rule);
    EXPECT_EQ((Terms{u"a", u"b"}), ToTerms(out));
    DelimiterRule::Split_(out, S(u"a;;b"), rule);
    EXPECT_EQ((Terms{u"a", u"", u"b"}), ToTerms(out));

    const DelimiterSetW set = Set(u";,;");
    Textura::StringT<char16_t> text;
    DelimitersToString(set, text);
    EXPECT_EQ(u",;", Wide(text));
    EXPECT_EQ(2, DelimiterRule::Create(true, set)->GetDelimitersCount());

    DelimiterSetW target = Set(u"x");
    EXPECT_EQ("ASSERTION FAILED:\r\n\r\nlength >= 0\r\n\r\nFILE=KelmarDef_Split\r\nLINE=24",
              KelmarTest::RaisedText([&] { StringToDelimiters(u"a", -1, target); }));
    EXPECT_NE(std::string::npos, KelmarTest::RaisedText([&] {
                                     StringToDelimiters(static_cast<const char16_t*>(nullptr), 2, target);
                                 }).find("!(text == nullptr && length != 0)"));
    StringToDelimiters(static_cast<const char16_t*>(nullptr), 0, target);
    EXPECT_EQ(0, target.GetCount());
}

TEST(Split, TermReaderRefusesAnUnknownMode)
{
    EXPECT_NE(std::string::npos, KelmarTest::RaisedText([] {
                                     SplitW(u"a", u";", static_cast<DelimiterModeEnum>(7), false);
                                 }).find("delimiterMode == dmNoBlank"));
}

struct Located
{
    int start;
    int length;
    bool operator==(const Located&) const = default;
};

Located Locate(const DelimiterRule& rule, const std::u16string& text, int position)
{
    Located at{-9, -9};
    rule.LocateTermInString(S(text), position, at.start, at.length);
    return at;
}

TEST(LocateTermInString, TermUnderAPosition)
{
    const DelimiterRulePtr rule = DelimiterRule::Create(false, Set(u";"));
    for (int position = 0; position <= 5; ++position)
        EXPECT_EQ((Located{0, 5}), Locate(*rule, u"alpha; beta", position)) << position;
    for (int position = 6; position <= 10; ++position)
        EXPECT_EQ((Located{7, 4}), Locate(*rule, u"alpha; beta", position)) << position;
    EXPECT_EQ(u"beta", Wide(rule->ExtractTermFromString(S(u"alpha; beta"), 8)));
    EXPECT_EQ((Located{0, 0}), Locate(*rule, u"", 3));

    // After the last term only blanks and delimiters: no term.
    const Located after = Locate(*rule, u"a; ", 2);
    EXPECT_LE(after.length, 0);
    EXPECT_EQ(u"", Wide(rule->ExtractTermFromString(S(u"a; "), 2)));
}

TEST(LocateTermInString, CommentLinesAreSkipped)
{
    const DelimiterRulePtr rule = DelimiterRule::Create(false, Set(u";"));
    const std::u16string text = u"alpha\n***note; more\n***again\nbeta;gamma";
    EXPECT_EQ((Located{0, 5}), Locate(*rule, text, 2));
    EXPECT_EQ(u"alpha", Wide(rule->ExtractTermFromString(S(text), 0)));
    // The comment lines belong to the first term's extent; the next term is beta.
    EXPECT_EQ(u"beta", Wide(rule->ExtractTermFromString(S(text), 30)));
    EXPECT_EQ(u"gamma", Wide(rule->ExtractTermFromString(S(text), 36)));
    // "***" at the very start is a comment as well.
    EXPECT_EQ(u"beta", Wide(rule->ExtractTermFromString(S(u"***x;y\nbeta"), 0)));
    // A line feed with fewer stars starts no comment; a term's trailing blanks go.
    EXPECT_EQ(u"alpha\n**x", Wide(rule->ExtractTermFromString(S(u"alpha\n**x; beta"), 0)));
    EXPECT_EQ(u"alpha", Wide(rule->ExtractTermFromString(S(u" alpha \t ;beta"), 2)));
}

TEST(LocateTermInString, RichTextPositionsAreThoseOfItsPlainText)
{
    const DelimiterRulePtr rule = DelimiterRule::Create(false, Set(u";"));
    const std::u16string rtf = u"{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 alpha; {\\b beta}}";
    for (int position = 0; position <= 5; ++position)
        EXPECT_EQ((Located{0, 5}), Locate(*rule, rtf, position)) << position;
    for (int position = 6; position <= 10; ++position)
        EXPECT_EQ((Located{7, 4}), Locate(*rule, rtf, position)) << position;
    EXPECT_EQ(u"alpha", Wide(rule->ExtractTermFromString(S(rtf), 1)));
    EXPECT_EQ(u"beta", Wide(rule->ExtractTermFromString(S(rtf), 9)));
}

// ICU's tokenizer as the reference: tokens between ";", trimmed, blank ones dropped.
Terms IcuTokens(const std::u16string& text)
{
    std::u16string buffer = text;
    Terms terms;
    UChar* state = nullptr;
    for (UChar* token = u_strtok_r(buffer.data(), u";", &state); token;
         token = u_strtok_r(nullptr, u";", &state)) {
        std::u16string t(token);
        const auto first = t.find_first_not_of(u' ');
        if (first == std::u16string::npos)
            continue;
        terms.push_back(t.substr(first, t.find_last_not_of(u' ') - first + 1));
    }
    return terms;
}

TEST(Split, AgreesWithIcuTokensOnRandomTexts)
{
    std::mt19937 random(1234);
    const char16_t alphabet[] = {u'a', u'b', u' ', u';', u'c', u' ', u';'};
    for (int round = 0; round < 2000; ++round) {
        std::u16string text;
        const int length = static_cast<int>(random() % 24);
        for (int i = 0; i < length; ++i)
            text.push_back(alphabet[random() % 7]);
        EXPECT_EQ(IcuTokens(text), SplitW(text, u";", dmNoBlank, false))
            << std::string(text.begin(), text.end());
    }
}

std::string Written(const DelimiterRule& rule)
{
    auto memory = Streams::DynamicMemTextWriteStreamT<char>::Create();
    {
        Markwell::XMLWriteStream xml(Holdwell::CoPtr<Streams::TextWriteStreamT<char>>(memory), false);
        rule.WriteXML(xml);
    }
    return KelmarTest::Narrow(memory->GetString());
}

TEST(DelimiterRule, WritesItsElement)
{
    const DelimiterRulePtr plain = DelimiterRule::Create(false, DelimiterSetW());
    plain->SetID(u"R");
    EXPECT_EQ("<kx:DelimiterRule ID=\"R\"/>", Written(*plain));

    const DelimiterRulePtr blank = DelimiterRule::Create(true, Set(u"; "), dmBlank);
    blank->SetID(u"B");
    const std::string xml = Written(*blank);
    EXPECT_EQ("<kx:DelimiterRule ID=\"B\" DelimiterMode=\"Blank\" Delimiters=\"&#x3b;&#x20;\"/>", xml);

    const std::string document = "<r xmlns:kx=\"x\">" + xml + "</r>";
    xmlDocPtr doc = xmlReadMemory(document.data(), static_cast<int>(document.size()), "rule.xml", "UTF-8",
                                  XML_PARSE_NONET);
    ASSERT_NE(nullptr, doc);
    xmlChar* value = xmlGetProp(xmlFirstElementChild(xmlDocGetRootElement(doc)), BAD_CAST "Delimiters");
    EXPECT_STREQ("; ", reinterpret_cast<const char*>(value));
    xmlFree(value);
    xmlFreeDoc(doc);
}

} // namespace
