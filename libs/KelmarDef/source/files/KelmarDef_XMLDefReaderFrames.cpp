// The frames of a segment and their conditional groups.
//
//   | element          | parent                    | attributes                            | token      |
//   |------------------|---------------------------|---------------------------------------|------------|
//   | "kx:FrameDefs"   | "kx:Segment"              | not read                              |            |
//   | "kx:FrameDef"    | "kx:FrameDefs", "kx:If"   | "ID", "FileName" (both required)      | the frame  |
//   | "kx:If"          | "kx:FrameDefs", "kx:If"   | "Cond" (required)                     | the group  |
//   | "kx:ElseIf"      | "kx:If"                   | "Cond" (required)                     |            |
//   | "kx:Else"        | "kx:If"                   | ignored                               |            |
//
// "kx:ElseIf" and "kx:Else" are empty markers: they chain a new group to the last
// group of their "kx:If", and what follows them inside that "kx:If" goes into the new
// group, since frames and nested groups always join the last group of the chain. A
// chain ends with its "kx:Else" (expected result false); nothing may follow it. The
// marker's group also stands in the tree beside the chain's head, where every walk
// passes over it.
//
// Frame IDs are unique in the whole document, not only in their segment: the reader
// keeps the IDs read so far until it is reset.
#include "KelmarDef_XMLDefReaderElements.h"
#include "support/KelmarDef_Resources.h"

#include <KelmarDef_FrameDef.h>
#include <KelmarDef_Segment.h>

#include <set>
#include <string>

namespace KelmarDef {
namespace Private {

namespace {

using String = Textura::StringT<char16_t>;
using GroupPtr = FrameDefConditionalGroup::Ptr;

constexpr const char16_t* kSegment = u"kx:Segment";
constexpr const char16_t* kFrameDefs = u"kx:FrameDefs";
constexpr const char16_t* kIf = u"kx:If";

struct FrameIDs
{
    std::set<std::u16string> ids; // exact
};

[[noreturn]] void ErrFrameDefExists(const String& id)
{
    ThrowResourceError(IDS_ERR_FRAMEDEF_EXISTS, "IDS_ERR_FRAMEDEF_EXISTS", id.SQuote());
}

// Where a frame or a group goes: the top level of the segment's tree under
// "kx:FrameDefs", else the last group of the chain of the "kx:If" around it.
struct Place
{
    SegmentPtr segment;
    GroupPtr group;
};

Place PlaceOf(XMLDefReaderImpl& reader)
{
    const XMLDefToken& parent = reader.GetTokenStack().Peek(0);
    Place place;
    if (parent == Markwell::XMLView(kFrameDefs))
        place.segment = TokenInterface<ISegment>(
            TokenAt(reader, 1, kSegment, "m_TokenStack.Peek(1).GetName() == XML_ELEM_W(SEGMENT)", __LINE__));
    else
        place.group = TokenObject<FrameDefConditionalGroup>(parent)->GetLastAlternativeGroup();
    return place;
}

XMLDefStarted StartFrameDef(XMLDefReaderImpl& reader, const XMLDefElement& element,
                            const XMLDefAttributeList& attributes)
{
    const Place place = PlaceOf(reader);
    const XMLDefAttributes a(element.name, attributes, {u"ID", u"FileName"});
    const String id = a.Required(u"ID");
    const String fileName = a.Required(u"FileName");
    std::set<std::u16string>& ids = reader.GetReadState<FrameIDs>().ids;
    const std::u16string key(id.c_str(), static_cast<std::size_t>(id.Length()));
    if (ids.count(key) > 0)
        ErrFrameDefExists(id);

    const Holdwell::AutoPtr<FrameDef> frame = FrameDef::Create(reader.GetDefinitionSet()->IsThreadSafe());
    frame->SetID(id);
    frame->SetFileName(fileName);
    ids.insert(key);
    // Siblings are keyed ignoring case: a frame whose ID differs from a sibling's
    // only in case would be left out.
    if (place.group.IsNull())
        place.segment->AddFrameDef(frame);
    else
        place.group->AddFrameDef(frame);
    if (frame->GetTree() == nullptr && frame->GetParent().IsNull())
        ErrFrameDefExists(id);
    return TokenValue(reader, frame);
}

void SetFrameDefLabel(XMLDefReaderImpl&, XMLDefToken& token, XMLDefDisplayText& text)
{
    TokenObject<FrameDef>(token)->SetDisplayLabel(text.LanguageOr(LCID_KELMAR_DEFAULT), text.value);
}

GroupPtr CreateGroup(XMLDefReaderImpl& reader, const String& condition, bool expected)
{
    const GroupPtr group = FrameDefConditionalGroup::Create(reader.GetDefinitionSet()->IsThreadSafe());
    group->SetCondition(condition);
    group->SetExpectedResult(expected);
    return group;
}

XMLDefStarted StartIf(XMLDefReaderImpl& reader, const XMLDefElement& element,
                      const XMLDefAttributeList& attributes)
{
    const Place place = PlaceOf(reader);
    const XMLDefAttributes a(element.name, attributes, {u"Cond"});
    const GroupPtr group = CreateGroup(reader, a.Required(u"Cond"), true);
    if (place.group.IsNull())
        place.segment->AddFrameDefConditionalGroup(group);
    else
        place.group->AddChild(Holdwell::AutoPtr<FrameDefNode>(group));
    return TokenValue(reader, group);
}

// "kx:ElseIf" (with its condition) and "kx:Else" (`isElse`).
void StartAlternative(XMLDefReaderImpl& reader, const XMLDefElement& element,
                      const XMLDefAttributeList& attributes, bool isElse)
{
    const XMLDefReaderImpl::TokenStack& stack = reader.GetTokenStack();
    const GroupPtr last = TokenObject<FrameDefConditionalGroup>(stack.Peek(0))->GetLastAlternativeGroup();
    if (!last->GetExpectedResult())
        Markwell::ErrParentElementExpected(element.name, kIf);
    SegmentPtr segment;
    GroupPtr enclosing;
    if (stack.Count() > 1 && stack.Peek(1) == Markwell::XMLView(kFrameDefs))
        segment = TokenInterface<ISegment>(
            TokenAt(reader, 2, kSegment, "m_TokenStack.Peek(2).GetName() == XML_ELEM_W(SEGMENT)", __LINE__));
    else if (stack.Count() > 1 && stack.Peek(1) == Markwell::XMLView(kIf))
        enclosing = TokenObject<FrameDefConditionalGroup>(stack.Peek(1));
    else
        Markwell::ErrParentElementExpected(element.name, kIf);

    String condition;
    if (!isElse)
        condition = XMLDefAttributes(element.name, attributes, {u"Cond"}).Required(u"Cond");
    const GroupPtr group = CreateGroup(reader, condition, !isElse);
    last->SetAlternativeGroup(group);
    // Beside the head as a node of its own, which walks pass over.
    if (enclosing.IsNull())
        segment->AddFrameDefConditionalGroup(group);
    else
        enclosing->AddChild(Holdwell::AutoPtr<FrameDefNode>(group));
}

XMLDefStarted StartElseIf(XMLDefReaderImpl& reader, const XMLDefElement& element,
                          const XMLDefAttributeList& attributes)
{
    StartAlternative(reader, element, attributes, false);
    return {};
}

XMLDefStarted StartElse(XMLDefReaderImpl& reader, const XMLDefElement& element,
                        const XMLDefAttributeList& attributes)
{
    StartAlternative(reader, element, attributes, true);
    return {};
}

const XMLDefElement kElements[] = {
    {.name = kFrameDefs, .parents = {kSegment}},
    {.name = u"kx:FrameDef",
     .parents = {kFrameDefs, kIf},
     .start = StartFrameDef,
     .setDisplayLabel = SetFrameDefLabel},
    {.name = kIf, .parents = {kFrameDefs, kIf}, .start = StartIf},
    {.name = u"kx:ElseIf", .parents = {kIf}, .start = StartElseIf},
    {.name = u"kx:Else", .parents = {kIf}, .start = StartElse},
};
const XMLDefElements kRegistration(kElements);

} // namespace

} // namespace Private
} // namespace KelmarDef
