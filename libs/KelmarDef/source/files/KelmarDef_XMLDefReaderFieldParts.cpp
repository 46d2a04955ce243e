// What a field definition holds besides display texts and list sources: its SQL
// destinations, its shortcuts and its generation rules.
//
//   element                parent                 token
//   "kx:SqlDest"           "kx:FieldDef"          -
//   "kx:ShortCut"          "kx:FieldDef"          -
//   "kx:GenerationRules"   "kx:FieldDef"          -
//   "kx:Copy"              "kx:GenerationRules"   -
//   "kx:Empty"             "kx:GenerationRules"   the rule
//   "kx:Literal"           "kx:GenerationRules"   -
//   "kx:Increment"         "kx:GenerationRules"   -
//   "kx:Script"            "kx:GenerationRules"   the rule; its character data is the code
//
// They go to the field definition of the "kx:FieldDef" token: a new one, or the
// segment's own that a view names. A token without one (its field failed with errors
// kept) takes nothing.
//
// The parser hands a script's text over in pieces, cut at entity references and at
// its buffer's end; the pieces are joined and the whole text is trimmed once at the
// script's end, so that blanks inside the code stay.
#include "KelmarDef_XMLDefReaderSegments.h"
#include "support/KelmarDef_Resources.h"

#include <KelmarDef_FieldDef.h>
#include <KelmarDef_GenerationRules.h>
#include <KelmarDef_ShortCut.h>

#include <Faulter_Errors.h>

#include <string>

namespace KelmarDef {
namespace Private {

namespace {

constexpr const char* kFile = "kelmardef_xmldefreaderfieldparts";

using String = Textura::StringT<char16_t>;

constexpr const char16_t* kFieldDef = u"kx:FieldDef";
constexpr const char16_t* kGenerationRules = u"kx:GenerationRules";

// The script being read and its text so far.
struct ScriptText
{
    Holdwell::CoPtr<ScriptRule> rule;
    std::u16string text;
};

bool IsXMLWhiteSpace(char16_t c)
{
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n';
}

XMLDefStarted StartSqlDest(XMLDefReaderImpl& reader, const XMLDefElement& element,
                           const XMLDefAttributeList& attributes)
{
    const XMLDefAttributes a(element.name, attributes,
                             {u"Column", u"Condition", u"DocKeyColumn", u"BlockKeyColumn", u"DetailTagColumn",
                              u"DetailNumberColumn", u"ParentBlockKeyColumn", u"SourceFields", u"SortValues",
                              u"RemoveDuplicateValues", u"SqlSource"});
    const String column = a.Required(u"Column");
    bool sortValues = false, removeDuplicates = true, sqlSource = false;
    a.Bool(u"SortValues", sortValues);
    a.Bool(u"RemoveDuplicateValues", removeDuplicates);
    a.Bool(u"SqlSource", sqlSource);
    const FieldDefPtr field = FieldOf(reader.GetTokenStack().Peek(0));
    // A field dropped as a duplicate is in no segment, which keeps the destination
    // tables: its destinations go with it.
    if (field.IsNull() || field->GetSegmentImpl_() == nullptr)
        return {};
    field->AddSqlDest(column, a.Get(u"Condition"), a.Get(u"DocKeyColumn"), a.Get(u"BlockKeyColumn"),
                      a.Get(u"DetailTagColumn"), a.Get(u"DetailNumberColumn"), a.Get(u"ParentBlockKeyColumn"),
                      a.Get(u"SourceFields"), sortValues, removeDuplicates, sqlSource);
    return {};
}

// "ShortCut" as "Ctrl+Shift+F5" and the like; "Value" is the text it inserts.
XMLDefStarted StartShortCut(XMLDefReaderImpl& reader, const XMLDefElement& element,
                            const XMLDefAttributeList& attributes)
{
    const XMLDefAttributes a(element.name, attributes, {u"ShortCut", u"Value"});
    const String text = a.Required(u"ShortCut");
    const String value = a.Required(u"Value");
    const ShortCutPtr shortCut = ShortCut::Create(reader.GetDefinitionSet()->IsThreadSafe());
    if (!shortCut->InterpretString(text))
        reader.ErrInvalidShortCut(text);
    shortCut->SetValue(value);
    if (const FieldDefPtr field = FieldOf(reader.GetTokenStack().Peek(0)))
        field->AddShortCut(shortCut);
    return {};
}

// ---- generation rules -------------------------------------------------------------------

// The field definition of the rules' "kx:FieldDef", below "kx:GenerationRules".
FieldDefPtr RulesField(XMLDefReaderImpl& reader)
{
    const XMLDefToken& field = reader.GetTokenStack().Peek(1);
    if (!(field == Markwell::XMLView(kFieldDef)))
        Faulter::ThrowAssertException("m_TokenStack.Peek(1).GetName() == XML_ELEM_W(FIELDDEF)", kFile,
                                      __LINE__);
    return FieldOf(field);
}

void AddRule(XMLDefReaderImpl& reader, const GenerationRulePtr& rule)
{
    if (const FieldDefPtr field = RulesField(reader))
        field->AddGenerationRule(rule);
}

// "PadAlign", "PadWidth" and "PadChar", in this order.
void ReadPadding(const XMLDefAttributes& a, PaddedRuleBase& rule)
{
    PadAlignment align = paLeft;
    if (a.Enum(u"PadAlign", align))
        rule.SetPadAlign(align);
    int width = 0;
    if (a.Int(u"PadWidth", width))
        rule.SetPadWidth(width);
    const String pad = a.Get(u"PadChar");
    if (pad.Length() > 1)
        ThrowResourceError(IDS_ERR_ONE_CHAR_ONLY, "IDS_ERR_ONE_CHAR_ONLY", String(u"PadChar"),
                           String(a.GetElement()));
    if (pad.Length() == 1)
        rule.SetPadChar(pad[0]);
}

XMLDefStarted StartCopy(XMLDefReaderImpl& reader, const XMLDefElement& element,
                        const XMLDefAttributeList& attributes)
{
    const XMLDefAttributes a(element.name, attributes, {u"PadAlign", u"PadWidth", u"PadChar", u"SqlSource"});
    const Holdwell::CoPtr<CopyRule> rule = CopyRule::Create();
    ReadPadding(a, *rule);
    rule->SetSqlSource(a.Get(u"SqlSource"));
    AddRule(reader, GenerationRulePtr(rule));
    return {};
}

XMLDefStarted StartEmpty(XMLDefReaderImpl& reader, const XMLDefElement& element,
                         const XMLDefAttributeList& attributes)
{
    const XMLDefAttributes a(element.name, attributes, {});
    const GenerationRulePtr rule(EmptyRule::Create());
    AddRule(reader, rule);
    return TokenValue(reader, rule);
}

XMLDefStarted StartLiteral(XMLDefReaderImpl& reader, const XMLDefElement& element,
                           const XMLDefAttributeList& attributes)
{
    const XMLDefAttributes a(element.name, attributes, {u"Value", u"PadAlign", u"PadWidth", u"PadChar"});
    const Holdwell::CoPtr<LiteralRule> rule = LiteralRule::Create();
    rule->SetValue(a.Required(u"Value"));
    ReadPadding(a, *rule);
    AddRule(reader, GenerationRulePtr(rule));
    return {};
}

XMLDefStarted StartIncrement(XMLDefReaderImpl& reader, const XMLDefElement& element,
                             const XMLDefAttributeList& attributes)
{
    const XMLDefAttributes a(element.name, attributes,
                             {u"Step", u"DefaultValue", u"PadAlign", u"PadWidth", u"PadChar", u"SqlSource"});
    const Holdwell::CoPtr<IncrementRule> rule = IncrementRule::Create();
    int step = 1;
    a.Int(u"Step", step);
    rule->SetStep(step);
    // Stored files have always been read with 1 for a missing default value; the
    // rule writes every other value.
    int defaultValue = 1;
    a.Int(u"DefaultValue", defaultValue);
    rule->SetDefaultValue(defaultValue);
    ReadPadding(a, *rule);
    rule->SetSqlSource(a.Get(u"SqlSource"));
    AddRule(reader, GenerationRulePtr(rule));
    return {};
}

XMLDefStarted StartScript(XMLDefReaderImpl& reader, const XMLDefElement& element,
                          const XMLDefAttributeList& attributes)
{
    const XMLDefAttributes a(element.name, attributes, {u"Language", u"FunctionName", u"SqlSource"});
    const Holdwell::CoPtr<ScriptRule> rule = ScriptRule::Create();
    rule->SetLanguage(a.Required(u"Language"));
    rule->SetFunctionName(a.Get(u"FunctionName"));
    rule->SetSqlSource(a.Get(u"SqlSource"));
    const GenerationRulePtr asRule(rule);
    AddRule(reader, asRule);
    ScriptText& script = reader.GetReadState<ScriptText>();
    script.rule = rule;
    script.text.clear();
    return TokenValue(reader, asRule);
}

void ScriptCharacters(XMLDefReaderImpl& reader, XMLDefToken&, const Markwell::XMLView& text)
{
    reader.GetReadState<ScriptText>().text.append(text.c_str(), static_cast<std::size_t>(text.Length()));
}

// The code without the white space around it: the line breaks and indentation that
// lay the element out are no part of it.
void EndScript(XMLDefReaderImpl& reader, XMLDefToken&)
{
    ScriptText& script = reader.GetReadState<ScriptText>();
    const std::u16string& text = script.text;
    std::size_t begin = 0, end = text.size();
    while (begin < end && IsXMLWhiteSpace(text[begin]))
        ++begin;
    while (end > begin && IsXMLWhiteSpace(text[end - 1]))
        --end;
    if (!script.rule.IsNull() && end > begin)
        script.rule->AppendCode(
            Textura::LightStringT<char16_t>(text.c_str() + begin, static_cast<int>(end - begin)));
    script.rule = Holdwell::CoPtr<ScriptRule>();
    script.text.clear();
}

const XMLDefElement kElements[] = {
    {.name = u"kx:SqlDest", .parents = {kFieldDef}, .start = StartSqlDest},
    {.name = u"kx:ShortCut", .parents = {kFieldDef}, .start = StartShortCut},
    {.name = kGenerationRules, .parents = {kFieldDef}},
    {.name = u"kx:Copy", .parents = {kGenerationRules}, .start = StartCopy},
    {.name = u"kx:Empty", .parents = {kGenerationRules}, .start = StartEmpty},
    {.name = u"kx:Literal", .parents = {kGenerationRules}, .start = StartLiteral},
    {.name = u"kx:Increment", .parents = {kGenerationRules}, .start = StartIncrement},
    {.name = u"kx:Script",
     .parents = {kGenerationRules},
     .start = StartScript,
     .end = EndScript,
     .characters = ScriptCharacters},
};
const XMLDefElements kRegistration(kElements);

} // namespace

} // namespace Private
} // namespace KelmarDef
