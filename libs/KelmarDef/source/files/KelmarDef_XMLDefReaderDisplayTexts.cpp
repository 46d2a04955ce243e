// The display texts that definition objects carry per language. Each is set on the
// object of its parent's token through the parent's entry, which also picks the
// language when "Language" is absent or does not read as an integer.
//
//   | element            | parents (those the report names)               | attributes                  |
//   |--------------------|------------------------------------------------|-----------------------------|
//   | "kx:DisplayLabel"  | "kx:Tag", "kx:Segment", "kx:IndexSection",     | "Language", "Value",        |
//   |                    | "kx:FrameDef", "kx:IndexDef", "kx:FieldDef",   | "Abbreviation" (taken only  |
//   |                    | "kx:BlockDef"; also "kx:View", "kx:EnumItem"   | under "kx:EnumItem")        |
//   | "kx:DisplayHint"   | "kx:Tag", "kx:FieldDef"                        | "Language", "Value"         |
//   | "kx:EmptyDisplay"  | "kx:FieldDef"                                  | "Language", "Value"         |
//
// An empty or absent "Value" removes the language's entry; a later one replaces it.
#include "KelmarDef_XMLDefReaderElements.h"

#include <Holdwell_BlockBatch.h>

namespace KelmarDef {
namespace Private {

namespace {

using Place = XMLDefElement::Place;

// The texts are made in their places, not made and then moved there. They stay with the
// object they are set on, which the set holds as long as its other texts: they are
// carved beside one another from a batch's chunks instead of taking a heap block each
// (a set has tens of thousands of them), and go back together with the set. So is the
// list of an object's texts once it has more than one.
XMLDefDisplayText ReadText(const XMLDefAttributes& a, bool abbreviation)
{
    unsigned long language = 0;
    const bool languageGiven = a.ReadLanguage(u"Language", language);
    // Most labels give no abbreviation: an absent one is the empty string without a
    // string made for it.
    return {languageGiven, language, a.Get(u"Value"),
            abbreviation && a.Has(u"Abbreviation") ? a.Get(u"Abbreviation") : XMLDefAttributes::String()};
}

// The text read and handed to the setter of the parent's entry; the parent check has
// made sure there is one.
template <XMLDefElement::SetText XMLDefElement::*Setter>
void SetOnParent(XMLDefReaderImpl& reader, const XMLDefAttributes& a, bool abbreviation)
{
    const Holdwell::BlockBatch batch;
    XMLDefToken& parent = reader.GetTokenStack().Peek(0);
    const XMLDefElement* holder = reader.GetElement(0);
    XMLDefDisplayText text = ReadText(a, abbreviation);
    (holder->*Setter)(reader, parent, text);
}

constexpr const char16_t* kLabelNames[] = {u"Language", u"Value", u"Abbreviation"};
const XMLDefAttributes::List kLabelAttributes(kLabelNames);

XMLDefStarted StartDisplayLabel(XMLDefReaderImpl& reader, const XMLDefElement& element,
                                const XMLDefAttributeList& attributes)
{
    const XMLDefAttributes a(element.name, attributes, kLabelAttributes, reader);
    SetOnParent<&XMLDefElement::setDisplayLabel>(reader, a, true);
    return {};
}

XMLDefStarted StartDisplayHint(XMLDefReaderImpl& reader, const XMLDefElement& element,
                               const XMLDefAttributeList& attributes)
{
    const XMLDefAttributes a(element.name, attributes, {u"Language", u"Value"});
    SetOnParent<&XMLDefElement::setDisplayHint>(reader, a, false);
    return {};
}

XMLDefStarted StartEmptyDisplay(XMLDefReaderImpl& reader, const XMLDefElement& element,
                                const XMLDefAttributeList& attributes)
{
    const XMLDefAttributes a(element.name, attributes, {u"Language", u"Value"});
    SetOnParent<&XMLDefElement::setEmptyDisplay>(reader, a, false);
    return {};
}

const XMLDefElement kElements[] = {
    {.name = u"kx:DisplayLabel",
     .place = Place::LabelHolder,
     .parents = {u"kx:Tag", u"kx:Segment", u"kx:IndexSection", u"kx:FrameDef", u"kx:IndexDef", u"kx:FieldDef",
                 u"kx:BlockDef"},
     .start = StartDisplayLabel,
     .keepsFieldDefsWaiting = true},
    {.name = u"kx:DisplayHint",
     .place = Place::HintHolder,
     .parents = {u"kx:Tag", u"kx:FieldDef"},
     .start = StartDisplayHint,
     .keepsFieldDefsWaiting = true},
    {.name = u"kx:EmptyDisplay",
     .place = Place::EmptyDisplayHolder,
     .parents = {u"kx:FieldDef"},
     .start = StartEmptyDisplay,
     .keepsFieldDefsWaiting = true},
};
const XMLDefElements kRegistration(kElements);

} // namespace

} // namespace Private
} // namespace KelmarDef
