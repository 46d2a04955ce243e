// The views of a segment.
//
//   | element      | parent      | attributes                             | token    |
//   |--------------|-------------|----------------------------------------|----------|
//   | "kx:Views"   | any         | not read                               |          |
//   | "kx:View"    | "kx:Views"  | "ID" (required), "Visible" (boolean;   | the view |
//   |              |             | absent or empty: visible)              |          |
//
// A view joins the segment of the element around "kx:Views" when it starts; its
// "kx:FieldDef" children name field definitions of that segment, which the view then
// shows (the field definitions' section reads them). "kx:Views" itself may stand
// anywhere, so that an empty one outside a segment stays harmless; a view in such a
// "kx:Views" has no segment to join and is refused with the parent report for
// "kx:Views".
#include "KelmarDef_XMLDefReaderElements.h"

#include <KelmarDef_Segment.h>
#include <KelmarDef_View.h>

namespace KelmarDef {
namespace Private {

namespace {

using String = Textura::StringT<char16_t>;
using Place = XMLDefElement::Place;

constexpr const char16_t* kViews = u"kx:Views";
constexpr const char16_t* kSegment = u"kx:Segment";

XMLDefStarted StartView(XMLDefReaderImpl& reader, const XMLDefElement& element,
                        const XMLDefAttributeList& attributes)
{
    const XMLDefAttributes a(element.name, attributes, {u"ID", u"Visible"});
    const String id = a.Required(u"ID");
    bool visible = true;
    a.Bool(u"Visible", visible);

    const XMLDefReaderImpl::TokenStack& stack = reader.GetTokenStack();
    if (stack.Count() < 2 || !(stack.Peek(1) == Markwell::XMLView(kSegment)) || stack.Peek(1).IsEmpty())
        Markwell::ErrParentElementExpected(kViews, kSegment);
    const SegmentPtr segment = TokenInterface<ISegment>(stack.Peek(1));

    const ViewPtr view = View::Create(id, reader.GetDefinitionSet()->IsThreadSafe());
    view->SetVisible(visible);
    segment->AddView(view);
    return TokenValue(reader, view);
}

void SetViewLabel(XMLDefReaderImpl&, XMLDefToken& token, XMLDefDisplayText& text)
{
    TokenObject<View>(token)->SetDisplayLabel(text.LanguageOr(LCID_KELMAR_DEFAULT), text.value);
}

const XMLDefElement kElements[] = {
    {.name = kViews, .place = Place::Anywhere},
    {.name = u"kx:View", .parents = {kViews}, .start = StartView, .setDisplayLabel = SetViewLabel},
};
const XMLDefElements kRegistration(kElements);

} // namespace

} // namespace Private
} // namespace KelmarDef
