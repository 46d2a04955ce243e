// The definition set's delimiter rules, enumeration types and question-mark rules.
//
//   | element                | parent                  | attributes                     | token   |
//   |------------------------|-------------------------|--------------------------------|---------|
//   | "kx:DelimiterRules"    | "kx:DefinitionSet"      | not read                       |         |
//   | "kx:DelimiterRule"     | "kx:DelimiterRules"     | "ID" (required), "DelimiterMode", "Delimiters" | the
//   rule | | "kx:EnumTypeDefs"      | "kx:DefinitionSet"      | not read                       |         | |
//   "kx:EnumTypeDef"       | "kx:EnumTypeDefs"       | "ID" (required)                | the type | |
//   "kx:EnumItem"          | "kx:EnumTypeDef"        | "Value" (required, 0 or more)  | the item | |
//   "kx:QuestionMarkRules" | "kx:DefinitionSet"      | not read                       |         | |
//   "kx:QuestionMarkRule"  | "kx:QuestionMarkRules"  | "Name" (required)              | the name | |
//   "kx:QuestionMark"      | "kx:QuestionMarkRule"   | "Search" (required), "Replace" |         |
//
// A rule or type whose ID the set holds already (ignoring case) is dropped without a
// message, with what is read into it; a question-mark rule whose name the set holds is
// an error, and when reading goes on it starts again empty. The question-mark elements
// start through the base's handlers: their token is pushed before their checks.
#include "KelmarDef_XMLDefReaderElements.h"
#include "model/KelmarDef_DefinitionSetImpl.h"
#include "support/KelmarDef_Resources.h"

#include <KelmarDef_DelimiterRule.h>
#include <KelmarDef_EnumTypeDef.h>

namespace KelmarDef {
namespace Private {

namespace {

using String = Textura::StringT<char16_t>;

constexpr const char16_t* kRoot = u"kx:DefinitionSet";

// Every character of the text once, at the place it first appears (",;," gives ','
// then ';'); white space is a delimiter like any other character.
DelimiterSetW Delimiters(const String& text)
{
    DelimiterSetW delimiters;
    for (int i = 0; i < text.Length(); ++i) {
        if (!delimiters.Contains(text[i]))
            delimiters.AddTail(text[i]);
    }
    return delimiters;
}

XMLDefStarted StartDelimiterRule(XMLDefReaderImpl& reader, const XMLDefElement& element,
                                 const XMLDefAttributeList& attributes)
{
    const XMLDefAttributes a(element.name, attributes, {u"ID", u"DelimiterMode", u"Delimiters"});
    const String id = a.Required(u"ID");
    const DefinitionSetPtr& set = reader.GetDefinitionSet();
    const DelimiterRulePtr rule =
        DelimiterRule::Create(set->IsThreadSafe(), Delimiters(a.Get(u"Delimiters")));
    rule->SetID(id);
    DelimiterModeEnum mode = dmNoBlank;
    if (a.Enum(u"DelimiterMode", mode))
        rule->SetDelimiterMode(mode);
    set->AddDelimiterRule(rule);
    return TokenValue(reader, rule);
}

XMLDefStarted StartEnumTypeDef(XMLDefReaderImpl& reader, const XMLDefElement& element,
                               const XMLDefAttributeList& attributes)
{
    const XMLDefAttributes a(element.name, attributes, {u"ID"});
    const DefinitionSetPtr& set = reader.GetDefinitionSet();
    const EnumTypeDefPtr type = EnumTypeDef::Create(a.Required(u"ID"), set->IsThreadSafe());
    set->AddEnumTypeDef(type);
    return TokenValue(reader, type);
}

// An item's value is its place among the type's items: a negative one has none and is
// refused before anything is made.
XMLDefStarted StartEnumItem(XMLDefReaderImpl& reader, const XMLDefElement& element,
                            const XMLDefAttributeList& attributes)
{
    const XMLDefAttributes a(element.name, attributes, {u"Value"});
    const String text = a.Required(u"Value");
    int value = 0;
    if (!ReadXMLInt(text, value))
        value = 0;
    if (value < 0)
        a.ErrInvalidValue(u"Value");
    const EnumTypeDefPtr type = TokenObject<EnumTypeDef>(reader.GetTokenStack().Peek(0));
    const EnumItemPtr item = EnumItem::Create(value, reader.GetDefinitionSet()->IsThreadSafe());
    type->SetEnumItem(value, item);
    return TokenValue(reader, item);
}

void SetEnumItemLabel(XMLDefReaderImpl&, XMLDefToken& token, XMLDefDisplayText& text)
{
    TokenObject<EnumItem>(token)->SetDisplayLabel(text.LanguageOr(LCID_KELMAR_DEFAULT), text.value,
                                                  text.abbreviation);
}

DefinitionSetImpl& SetImpl(XMLDefReaderImpl& reader)
{
    return *DefinitionSetImpl::From(reader.GetDefinitionSet().Get());
}

XMLDefStarted StartQuestionMarkRule(XMLDefReaderImpl& reader, const XMLDefElement& element,
                                    const XMLDefAttributeList& attributes)
{
    const XMLDefAttributes a(element.name, attributes, {u"Name"});
    const String name = a.Required(u"Name");
    DefinitionSetImpl& set = SetImpl(reader);
    QuestionMarkTermsPtr present;
    if (set.FindQuestionMarkTerms(name, present))
        reader.Error(
            LoadStringW(IDS_ERR_QUESTION_MARK_RULE_EXISTS, "IDS_ERR_QUESTION_MARK_RULE_EXISTS").c_str(),
            name.SQuote());
    set.SetQuestionMarkTerms(name, QuestionMarkTermsPtr(new QuestionMarkTermsHashMap));
    return TokenValueOf(reader, name);
}

XMLDefStarted StartQuestionMark(XMLDefReaderImpl& reader, const XMLDefElement& element,
                                const XMLDefAttributeList& attributes)
{
    const XMLDefAttributes a(element.name, attributes, {u"Search", u"Replace"});
    const String search = a.Required(u"Search");
    const String rule = TokenText(reader.GetTokenStack().Peek(1));
    QuestionMarkTermsPtr terms;
    if (SetImpl(reader).FindQuestionMarkTerms(rule, terms))
        terms->Set(search, a.Get(u"Replace"));
    return {};
}

const XMLDefElement kElements[] = {
    {.name = u"kx:DelimiterRules", .parents = {kRoot}},
    {.name = u"kx:DelimiterRule", .parents = {u"kx:DelimiterRules"}, .start = StartDelimiterRule},
    {.name = u"kx:EnumTypeDefs", .parents = {kRoot}},
    {.name = u"kx:EnumTypeDef", .parents = {u"kx:EnumTypeDefs"}, .start = StartEnumTypeDef},
    {.name = u"kx:EnumItem",
     .parents = {u"kx:EnumTypeDef"},
     .start = StartEnumItem,
     .setDisplayLabel = SetEnumItemLabel},
    {.name = u"kx:QuestionMarkRules", .parents = {kRoot}, .registeredStart = true},
    {.name = u"kx:QuestionMarkRule",
     .parents = {u"kx:QuestionMarkRules"},
     .start = StartQuestionMarkRule,
     .registeredStart = true},
    {.name = u"kx:QuestionMark",
     .parents = {u"kx:QuestionMarkRule"},
     .start = StartQuestionMark,
     .registeredStart = true},
};
const XMLDefElements kRegistration(kElements);

} // namespace

} // namespace Private
} // namespace KelmarDef
