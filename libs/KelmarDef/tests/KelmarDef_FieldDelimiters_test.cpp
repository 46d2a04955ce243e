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

// Index sections and entries as far as the look-ups reach them.
class Section : public IndexSection
{
public:
    Section(DelimiterRulePtrC rule) : IndexSection(false), m_Rule(std::move(rule)) {}
    String GetID() const override { return String(u"S"); }
    DelimiterRulePtrC GetDelimiterRule() const override { return m_Rule; }

private:
    DelimiterRulePtrC m_Rule;
};

class Entry : public IndexEntry
{
public:
    explicit Entry(Holdwell::AutoPtrC<IndexSection> section)
        : IndexEntry(false), m_Section(std::move(section))
    {}
    Holdwell::AutoPtrC<IndexSection> GetIndexSection() const override { return m_Section; }

private:
    Holdwell::AutoPtrC<IndexSection> m_Section;
};

DelimiterRulePtrC Rule(const char16_t* id, const char16_t* delimiters, DelimiterModeEnum mode)
{
    DelimiterSetW set;
    for (const char16_t* d = delimiters; *d; ++d)
        set.AddTail(*d);
    const DelimiterRulePtr rule = DelimiterRule::Create(false, set, mode);
    rule->SetID(id);
    return DelimiterRulePtrC(rule);
}

// A field whose index entries reach the given rules (null: a section without rule).
FieldDef::PtrC Field(const std::vector<DelimiterRulePtrC>& rules)
{
    const FieldDef::Ptr field = FieldDef::Create(false);
    for (const DelimiterRulePtrC& rule : rules) {
        const Holdwell::AutoPtrC<IndexSection> section(new Holdwell::AutoObjectBase<Section>(rule));
        field->AttachIndexEntry_(Holdwell::AutoPtr<IndexEntry>(new Holdwell::AutoObjectBase<Entry>(section)));
    }
    return FieldDef::PtrC(field);
}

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
    const DelimiterRulePtrC semicolon = Rule(u"semi", u";", dmNoBlank);
    const DelimiterRulePtrC slash = Rule(u"slash", u"/", dmNoBlank);
    struct Case
    {
        std::vector<DelimiterRulePtrC> rules;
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
        EXPECT_EQ(Descriptors(Field(c.rules), c.value, split), c.descriptors);
        EXPECT_EQ(split, c.split);
    }
}

TEST(FieldDelimiters, TheFirstDelimiterAsShown)
{
    EXPECT_EQ(KelmarTest::Wide(GetFirstDelimRuleByTagID(Field({}))), u"");
    EXPECT_EQ(KelmarTest::Wide(GetFirstDelimRuleByTagID(
                  Field({nullptr, Rule(u"e", u"", dmNoBlank), Rule(u"s", u"/;", dmBlank)}))),
              u" / ");
    EXPECT_EQ(KelmarTest::Wide(GetFirstDelimRuleByTagID(Field({Rule(u"s", u";", dmNoBlank)}))), u";");

    // An entry without a section is skipped here and refused by the split.
    const FieldDef::Ptr field = FieldDef::Create(false);
    field->AttachIndexEntry_(Holdwell::AutoPtr<IndexEntry>(
        new Holdwell::AutoObjectBase<Entry>(Holdwell::AutoPtrC<IndexSection>())));
    EXPECT_EQ(KelmarTest::Wide(GetFirstDelimRuleByTagID(FieldDef::PtrC(field))), u"");
    bool split = false;
    const std::string text = KelmarTest::RaisedText([&] { Descriptors(FieldDef::PtrC(field), u"a", split); });
    EXPECT_EQ(
        KelmarTest::AssertedCondition(text),
        "Attempt to dereference NULL AutoPointer of class Holdwell::AutoPtrC<KelmarDef::IndexSection>.");
}

} // namespace
