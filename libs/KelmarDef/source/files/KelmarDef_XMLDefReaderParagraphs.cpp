// The paragraph definitions of a segment and the views they show in.
//
//   | element          | parent          | attributes                                  | token          |
//   |------------------|-----------------|---------------------------------------------|----------------|
//   | "kx:Paragraphs"  | "kx:Segment"    | not read                                    |                |
//   | "kx:Paragraph"   | "kx:Paragraphs" | "FieldDef" (required, a tag ID of the       | the paragraph  |
//   |                  |                 | segment), "Location" ("CurrentLevel" ...)   | definition     |
//   | "kx:ViewRef"     | "kx:Paragraph"  | "Tag" (required, a view of the segment),    |                |
//   |                  |                 | "Required" (boolean)                        |                |
//
// All three start through the base's handlers (token first, checks after). A field
// becomes a paragraph when its paragraph definition is made: one of display type
// Undefined turns RichEdit1, any type but RichEdit1 is refused. The paragraph joins
// its segment when its element ends, with its views. A view reference falls back
// from "Extended" to "Standard" to "Short" as the segment's look-up does.
#include "KelmarDef_XMLDefReaderElements.h"
#include "fields/KelmarDef_ParagraphDef.h"

#include <KelmarDef_DefinitionObjects.h>
#include <KelmarDef_FieldDef.h>
#include <KelmarDef_Segment.h>

namespace KelmarDef {
namespace Private {

namespace {

using String = Textura::StringT<char16_t>;

constexpr const char16_t* kSegment = u"kx:Segment";
constexpr const char16_t* kParagraphs = u"kx:Paragraphs";
constexpr const char16_t* kParagraph = u"kx:Paragraph";

XMLDefStarted StartParagraph(XMLDefReaderImpl& reader, const XMLDefElement& element,
                             const XMLDefAttributeList& attributes)
{
    const XMLDefAttributes a(element.name, attributes, {u"FieldDef", u"Location"});
    const String tagID = a.Required(u"FieldDef");
    ParagraphLocationEnum location = CurrentLevel;
    const String locationText = a.Get(u"Location");
    if (!locationText.IsEmpty() &&
        !StringWToEnum(Textura::LightStringT<char16_t>(locationText.c_str(), locationText.Length()),
                       location))
        a.ErrInvalidValue(u"Location");
    const SegmentPtr segment = TokenInterface<ISegment>(
        TokenAt(reader, 2, kSegment, "m_TokenStack.Peek(1).GetName() == XML_ELEM_W(SEGMENT)", __LINE__));

    FieldDefPtr field;
    if (!segment->FindFieldDef(tagID, field) && !segment->FindFieldDefIC(tagID, field))
        reader.ErrInvalidFieldDef(segment->GetID(), tagID);
    const IParagraphDefPtr paragraph = CreateParagraph(reader.GetDefinitionSet()->IsThreadSafe(), field);
    void* impl = nullptr;
    if (paragraph->QueryInterface(uuidT<ParagraphDef>::uuid(), &impl) == S_OK && impl) {
        static_cast<ParagraphDef*>(impl)->SetLocation(location);
        static_cast<ParagraphDef*>(impl)->Release();
    }
    return TokenValue(reader, paragraph);
}

void EndParagraph(XMLDefReaderImpl& reader, XMLDefToken& token)
{
    // A paragraph whose start failed (errors kept) has been reported already.
    if (token.IsEmpty())
        return;
    const IParagraphDefPtr paragraph = TokenInterface<IParagraphDef>(token);
    const SegmentPtr segment = TokenInterface<ISegment>(
        TokenAt(reader, 1, kSegment, "m_TokenStack.Peek(1).GetName() == XML_ELEM_W(SEGMENT)", __LINE__));
    segment->AddParagraphDef(paragraph);
}

XMLDefStarted StartViewRef(XMLDefReaderImpl& reader, const XMLDefElement& element,
                           const XMLDefAttributeList& attributes)
{
    const XMLDefReaderImpl::TokenStack& stack = reader.GetTokenStack();
    if (stack.Count() <= 3 || !(stack.Peek(3) == Markwell::XMLView(kSegment)))
        Markwell::ErrParentElementExpected(element.name, kSegment);
    const XMLDefAttributes a(element.name, attributes, {u"Tag", u"Required"});
    const String id = a.Required(u"Tag");
    const SegmentPtr segment = TokenInterface<ISegment>(stack.Peek(3));
    Holdwell::AutoPtr<View> view;
    if (!segment->FindView(id, view, false))
        reader.ErrInvalidViewRef(id);
    // Under a paragraph whose start failed (errors kept) there is nothing to fill.
    if (stack.Peek(1).IsEmpty())
        return {};
    const IParagraphDefPtr paragraph = TokenInterface<IParagraphDef>(stack.Peek(1));
    bool required = false;
    if (a.Bool(u"Required", required) && required)
        paragraph->SetRequiredView(view);
    else
        paragraph->AddView(view);
    return {};
}

const XMLDefElement kElements[] = {
    {.name = kParagraphs, .parents = {kSegment}, .registeredStart = true},
    {.name = kParagraph,
     .parents = {kParagraphs},
     .start = StartParagraph,
     .end = EndParagraph,
     .registeredStart = true,
     .registeredEnd = true},
    {.name = u"kx:ViewRef", .parents = {kParagraph}, .start = StartViewRef, .registeredStart = true},
};
const XMLDefElements kRegistration(kElements);

} // namespace

} // namespace Private
} // namespace KelmarDef
