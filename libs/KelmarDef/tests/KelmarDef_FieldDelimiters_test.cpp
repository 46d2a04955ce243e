#include <KelmarDef_DefinitionObjects.h>
#include <KelmarDef_DelimiterRule.h>
#include <KelmarDef_FieldDef.h>
#include <KelmarDef_FieldDelimiters.h>

#include <Holdwell_RefObject.h>
#include <kelmar/testing/Raised.h>
#include <kelmar/testing/Text.h>
#include <vosk_Arrays.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace KelmarDef;
using String = Textura::StringT<char16_t>;

DelimiterRulePtr Rule(const char16_t* id, const char16_t* delimiters, DelimiterModeEnum mode)
{
    DelimiterSetW set;
    for (const char16_t* d = delimiters; *d; ++d)
        set.AddTail(*d);
    const DelimiterRulePtr rule = DelimiterRule::Create(false, set, mode);
    rule->SetID(id);
    return rule;
}

// A field whose index entries reach sections with the given rules (null: a section
// without rule), in order. The sections live as long as the fixture.
struct Fixture
{
    explicit Fixture(const std::vector<DelimiterRulePtr>& rules) : field(FieldDef::Create(false))
    {
        for (const DelimiterRulePtr& rule : rules) {
            const IndexSectionPtr section = IndexSection::Create(false);
            section->SetID(String(u"S") + String(std::to_string(sections.size()).c_str()));
            section->SetDelimiterRule(rule);
            sections.push_back(section);
            IndexEntry::Create(false, section, field);
        }
    }
    operator FieldDef::PtrC() const { return FieldDef::PtrC(field); }

    FieldDef::Ptr field;
    std::vector<IndexSectionPtr> sections;
};

std::vector<std::u16string> Descriptors(const FieldDef::PtrC& field, const char16_t* value, bool& split)
{
    vosk::ArrayT<String> out;
    vosk::ArrayInserterT<String> inserter(&out);
    split = GetMultDescListFromValue(inserter, field, String(value));
    std::vector<std::u16string> result;
    for (int i = 0; i < out.Count(); ++i)
        result.push_back(KelmarTest::Wide(out[i]));
    return result;
}

TEST(FieldDelimiters, DescriptorsOfAValue)
{
    const DelimiterRulePtr semicolon = Rule(u"semi", u";", dmNoBlank);
    const DelimiterRulePtr slash = Rule(u"slash", u"/", dmNoBlank);
    struct Case
    {
        std::vector<DelimiterRulePtr> rules;
        const char16_t* value;
        std::vector<std::u16string> descriptors;
        bool split;
    };
    const Case cases[] = {
        {{}, u" a;b ", {u" a;b "}, false}, // no rule: the value unchanged
        {{}, u"", {u""}, false},
        {{semicolon}, u"a; b", {u"a", u"b"}, true},
        {{semicolon}, u" a b ", {u"a b"}, false},
        {{semicolon, semicolon}, u"a/b", {u"a/b"}, false}, // one rule tried once
        {{semicolon, slash}, u"a/b", {u"a", u"b"}, true},  // the second rule splits
        {{nullptr, slash}, u"a/b", {u"a", u"b"}, true},    // a section without rule
        {{semicolon}, u"  ", {}, false},
    };
    for (const Case& c : cases) {
        bool split = !c.split;
        EXPECT_EQ(Descriptors(Fixture(c.rules), c.value, split), c.descriptors);
        EXPECT_EQ(split, c.split);
    }
}

TEST(FieldDelimiters, TheFirstDelimiterAsShown)
{
    EXPECT_EQ(KelmarTest::Wide(GetFirstDelimRuleByTagID(Fixture({}))), u"");
    EXPECT_EQ(KelmarTest::Wide(GetFirstDelimRuleByTagID(
                  Fixture({nullptr, Rule(u"e", u"", dmNoBlank), Rule(u"s", u"/;", dmBlank)}))),
              u" / ");
    EXPECT_EQ(KelmarTest::Wide(GetFirstDelimRuleByTagID(Fixture({Rule(u"s", u";", dmNoBlank)}))), u";");

    // An entry whose section has gone is skipped here and refused by the split.
    Fixture orphan({Rule(u"s", u";", dmNoBlank)});
    orphan.sections.clear();
    EXPECT_EQ(KelmarTest::Wide(GetFirstDelimRuleByTagID(orphan)), u"");
    bool split = false;
    const std::string text = KelmarTest::RaisedText([&] { Descriptors(orphan, u"a", split); });
    EXPECT_EQ(
        KelmarTest::AssertedCondition(text),
        "Attempt to dereference NULL AutoPointer of class Holdwell::AutoPtrC<KelmarDef::IndexSection>.");
}

std::u16string Delims(const FieldDef::PtrC& field, const char16_t* defaults, DelimiterModeEnum& mode,
                      bool& found)
{
    vosk::ArrayT<char16_t> out;
    out.Add(u'x'); // emptied first
    vosk::ArrayInserterT<char16_t> inserter(&out);
    found = DelimiterHelper::FindDelimsForFieldDef(field, inserter, mode, String(defaults));
    std::u16string text;
    for (int i = 0; i < out.Count(); ++i)
        text += out[i];
    return text;
}

TEST(FieldDelimiters, DelimiterHelperTakesTheFirstRuleWithDelimiters)
{
    struct Case
    {
        std::vector<DelimiterRulePtr> rules;
        const char16_t* defaults;
        std::u16string delimiters;
        DelimiterModeEnum mode;
        bool found;
    };
    const Case cases[] = {
        {{}, u",;", u",;", dmNoBlank, true},
        {{}, u"", u"", dmNoBlank, false},
        {{nullptr, Rule(u"e", u"", dmBlank), Rule(u"s", u"/;", dmBlank), Rule(u"t", u"|", dmNoBlank)},
         u",",
         u"/;",
         dmBlank,
         true},
        {{Rule(u"e", u"", dmBlank)}, u"", u"", dmNoBlank, false},
    };
    for (const Case& c : cases) {
        const Fixture fixture(c.rules);
        DelimiterModeEnum mode = dmBlank;
        bool found = !c.found;
        EXPECT_EQ(Delims(fixture, c.defaults, mode, found), c.delimiters);
        EXPECT_EQ(mode, c.mode);
        EXPECT_EQ(found, c.found);

        DelimiterRulePtrC rule = DelimiterRule::Create(false, DelimiterSetW());
        EXPECT_EQ(DelimiterHelper::FindDelimRuleForFieldDef(fixture, rule), c.mode == dmBlank);
        if (c.mode == dmBlank)
            EXPECT_EQ(rule.Get(), c.rules[2].Get());
        else
            EXPECT_TRUE(rule.IsNull());
    }

    EXPECT_EQ("!fieldDef.IsEmpty()", KelmarTest::AssertedCondition(KelmarTest::RaisedText([] {
                  DelimiterRulePtrC rule;
                  DelimiterHelper::FindDelimRuleForFieldDef(FieldDef::PtrC(), rule);
              })));
    EXPECT_EQ("!pFieldDef.IsEmpty()", KelmarTest::AssertedCondition(KelmarTest::RaisedText([] {
                  DelimiterModeEnum mode;
                  bool found;
                  Delims(FieldDef::PtrC(), u"", mode, found);
              })));
    // An entry whose section has gone gives no rule.
    Fixture orphan({Rule(u"s", u";", dmBlank)});
    orphan.sections.clear();
    DelimiterModeEnum mode = dmBlank;
    bool found = false;
    EXPECT_EQ(Delims(orphan, u"-", mode, found), u"-");
    EXPECT_EQ(mode, dmNoBlank);
}

} // namespace
