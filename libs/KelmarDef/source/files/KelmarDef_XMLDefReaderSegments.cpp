// Segments and their field definitions.
//
//   element          parents                       token
//   "kx:Segments"    "kx:DefinitionSet"            -
//   "kx:Segment"     "kx:Segments"                 the segment
//   "kx:FieldDefs"   "kx:Segment"                  -
//   "kx:FieldDef"    "kx:FieldDefs" (top level),   the field definition: the new one, or in a
//                    "kx:FieldDef" (in a group),   view the segment's own that the view names
//                    "kx:View"
//
// A segment joins the set at its start, so that its own elements and later sections
// find it. "DependsOn" names a master that may come later in the segment: the pairs
// wait in the reader and are joined when the segment ends. The "SourceFields" of a
// field's SQL destinations name its children, which are known only when it ends.
//
// "kx:FieldDef" pushes its token before it checks anything, so that a field that
// fails with errors kept still matches its closing tag; its children then find a
// token without a field definition.
#include "KelmarDef_XMLDefReaderSegments.h"
#include "KelmarDef_ScriptPathIDs.h"
#include "model/KelmarDef_DefinitionSetImpl.h"
#include "model/KelmarDef_SegmentImpl.h"
#include "support/KelmarDef_Resources.h"

#include <KelmarDef_ConditionExpressionsParser.h>
#include <KelmarDef_FieldDef.h>
#include <KelmarDef_Segment.h>
#include <KelmarDef_Split.h>
#include <KelmarDef_View.h>

#include <Faulter_Errors.h>
#include <Holdwell_BlockBatch.h>
#include <vosk_Arrays.h>

#include <platform/chartype.h>

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace KelmarDef {
namespace Private {

namespace {

constexpr const char* kFile = "kelmardef_xmldefreadersegments";

using String = Textura::StringT<char16_t>;
using LightString = Textura::LightStringT<char16_t>;
using Place = XMLDefElement::Place;

constexpr char16_t kSegment[] = u"kx:Segment";
constexpr char16_t kFieldDefs[] = u"kx:FieldDefs";
constexpr char16_t kFieldDef[] = u"kx:FieldDef";
constexpr char16_t kView[] = u"kx:View";

// An element name of the table above as a view, its length known where it is written
// (every field definition compares its place by three or four of them).
template <std::size_t N>
Markwell::XMLView Named(const char16_t (&name)[N])
{
    return Markwell::XMLView(name, static_cast<int>(N - 1));
}

// The "DependsOn" pairs of the segment being read: per master tag ID its dependants'
// tag IDs, in the order they came.
struct Dependencies
{
    std::map<std::u16string, std::vector<String>> byMaster;
};

void AssertName(const XMLDefToken& token, const Markwell::XMLView& name, const char* what, int line)
{
    if (!(token == name))
        Faulter::ThrowAssertException(what, kFile, line);
}

// At all levels, exactly, then ignoring case; null when none.
FieldDefPtr FindFieldDef(ISegment* segment, const LightString& tagID)
{
    FieldDefPtr field;
    if (!segment->FindFieldDef(tagID, field))
        segment->FindFieldDefIC(tagID, field);
    return field;
}

// ---- kx:Segment ---------------------------------------------------------------------------

XMLDefStarted StartSegment(XMLDefReaderImpl& reader, const XMLDefElement& element,
                           const XMLDefAttributeList& attributes)
{
    const XMLDefAttributes a(element.name, attributes,
                             {u"ID", u"KeyTag", u"TitleTag1", u"TitleTag2", u"TitleTag3",
                              u"TitleTagsDelimiterRule", u"UUID", u"OrderedFields"});
    const DefinitionSetPtr& set = reader.GetDefinitionSet();
    const SegmentPtr segment = CreateSegment(set->IsThreadSafe());
    segment->SetID(a.Required(u"ID"));
    WarnOfScriptPathID(segment->GetID(), u"segment",
                       [&](const char16_t* format, const String& kind, const String& quoted) {
                           reader.Warning(format, kind, quoted);
                       });
    segment->SetKeyTag(FindTagOrFail(reader, a.Required(u"KeyTag")));
    if (a.Has(u"TitleTag1"))
        segment->SetTitleTag1(FindTagOrFail(reader, a.Get(u"TitleTag1")));
    if (a.Has(u"TitleTag2"))
        segment->SetTitleTag2(FindTagOrFail(reader, a.Get(u"TitleTag2")));
    if (a.Has(u"TitleTag3"))
        segment->SetTitleTag3(FindTagOrFail(reader, a.Get(u"TitleTag3")));
    if (a.Has(u"TitleTagsDelimiterRule")) {
        const String id = a.Get(u"TitleTagsDelimiterRule");
        Holdwell::AutoPtr<DelimiterRule> rule;
        if (!set->FindDelimiterRule(id, rule))
            reader.ErrInvalidDelimiterRule(id);
        segment->SetTitleTagsDelimiterRule(rule);
    }
    set->AttachSegment(segment);
    reader.GetReadState<Dependencies>().byMaster.clear();
    return TokenValue(reader, segment);
}

// Indexes the top-level field definitions, which came without an index kept for them
// one by one (the segment's own tables answer the reader), all at once; then joins every
// dependant to its master and forgets the pairs.
void EndSegment(XMLDefReaderImpl& reader, XMLDefToken& token)
{
    if (SegmentImpl* impl = DownCast_<SegmentImpl>(HeldInterface_(token)))
        impl->GetFieldDefTree_()->IndexLoadedRoots_();
    auto& pending = reader.GetReadState<Dependencies>().byMaster;
    const auto pairs = std::move(pending);
    pending.clear();
    const SegmentPtr segment = TokenInterface<ISegment>(token);
    for (const auto& [masterID, dependants] : pairs) {
        if (dependants.empty())
            continue;
        const String master(masterID.c_str(), static_cast<int>(masterID.size()));
        const FieldDefPtr masterField = FindFieldDef(segment.Get(), master);
        if (masterField.IsNull())
            reader.ErrInvalidFieldDef(segment->GetID(), master);
        for (const String& dependantID : dependants) {
            const FieldDefPtr dependant = FindFieldDef(segment.Get(), dependantID);
            if (dependant.IsNull())
                reader.ErrInvalidFieldDef(segment->GetID(), dependantID);
            dependant->SetMasterFieldDef(masterField.Get());
        }
    }
}

void SetSegmentLabel(XMLDefReaderImpl&, XMLDefToken& token, XMLDefDisplayText& text)
{
    TokenInterface<ISegment>(token)->SetDisplayLabel(text.LanguageOr(LCID_KELMAR_DEFAULT), text.value);
}

Holdwell::CoPtrC<ISegment> MaskSegment(XMLDefReaderImpl&, XMLDefToken& token)
{
    return TokenInterface<ISegment>(token);
}

// One path-panel mask per language: a later one replaces the earlier.
void SetPathPanelMask(XMLDefReaderImpl&, XMLDefToken& token, unsigned long language,
                      const PathPanelMask::ExpressionPtr& mask)
{
    const SegmentPtr segment = TokenInterface<ISegment>(token);
    void* impl = nullptr;
    if (segment->QueryInterface(uuidT<SegmentImpl>::uuid(), &impl) != S_OK || !impl)
        Faulter::ThrowAssertException("segment of the library's own class", kFile, __LINE__);
    Holdwell::CoPtr<SegmentImpl>(static_cast<SegmentImpl*>(impl))->SetPathPanelMask(language, mask);
}

// ---- kx:FieldDef --------------------------------------------------------------------------

// The tag the library's set holds under exactly that ID, without a reference (the set
// keeps it while the file is read); null when there is none, or the set is another's.
ITag* HeldTag(XMLDefReaderImpl& reader, const LightString& id)
{
    DefinitionSetImpl* const set = reader.GetDefinitionSetImpl_();
    return set ? set->FindTag_(id) : nullptr;
}

[[gnu::noinline]] void ReadRequired(const XMLDefAttributes& a, ISegment* segment, FieldDef& field)
{
    const String text = a.Get(u"Required");
    bool required = false;
    if (ReadXMLBool(text, required)) {
        if (required)
            field.SetRequiredCondition(ConditionExpressions::New<ConditionExpressions::BoolLiteral>(true));
        return;
    }
    ConditionExpressions::Parser parser{SegmentPtrC(segment, true)};
    ConditionExpressions::ExpressionPtr condition;
    parser.Run(text, condition);
    field.SetRequiredCondition(condition);
}

// The segment is held by its token on the stack (or by `held`): the place itself takes
// no count for the common field, whose segment is reached without one.
struct FieldPlace
{
    ISegment* segment = nullptr;
    SegmentImpl* impl = nullptr; // the segment's own class, for a top-level field
    SegmentPtr held;             // the segment when it came from a conversion
    FieldDefPtr group;           // the parent field definition of a child
    bool inView = false;
    bool orphan = false; // a child of a group that failed: read, but entered nowhere
};

// The parent cases other than the segment's "kx:FieldDefs", out of the common path (a
// field definition is read for every tag of a segment: the code that reads the common
// one is kept short, and what the other cases need lies elsewhere).
[[gnu::noinline]] FieldPlace PlaceOfOther(const XMLDefElement& element,
                                          const XMLDefReaderImpl::TokenStack& stack)
{
    const XMLDefToken& parent = stack.Peek(1);
    FieldPlace place;
    if (parent == Named(kFieldDef)) {
        // Groups are one level deep: the group itself stands in "kx:FieldDefs".
        if (stack.Count() < 4 || !(stack.Peek(2) == Named(kFieldDefs)))
            Markwell::ErrParentElementExpected(element.name, kFieldDefs, kFieldDef);
        AssertName(stack.Peek(3), Named(kSegment), "m_TokenStack.Peek(2).GetName() == XML_ELEM_W(SEGMENT)",
                   __LINE__);
        place.group = FieldOf(parent);
        place.orphan = place.group.IsNull();
        // The segment's own token: a group that was dropped as a duplicate is in none.
        place.held = TokenInterface<ISegment>(stack.Peek(3));
        place.segment = place.held.Get();
    } else if (parent == Named(kView)) {
        AssertName(stack.Peek(2), Named(u"kx:Views"), "m_TokenStack.Peek(1).GetName() == XML_ELEM_W(VIEWS)",
                   __LINE__);
        AssertName(stack.Peek(3), Named(kSegment), "m_TokenStack.Peek(2).GetName() == XML_ELEM_W(SEGMENT)",
                   __LINE__);
        place.held = TokenInterface<ISegment>(stack.Peek(3));
        place.segment = place.held.Get();
        place.inView = true;
    } else {
        Markwell::ErrParentElementExpected(element.name, kFieldDefs, kFieldDef);
    }
    return place;
}

// This file's entries of the format (defined below): "kx:Segment" and "kx:FieldDefs" at
// these places.
extern const XMLDefElement kElements[];
constexpr std::size_t kSegmentEntry = 1;
constexpr std::size_t kFieldDefsEntry = 2;

// The parent case from the tokens below the element's own (Peek(0)). A token of a
// known element carries that element's name, and each name has one entry: the common
// case is told by the entries of the tokens, by their addresses, without reading
// names (an entry's line has mostly left the cache since the last field).
FieldPlace PlaceOf(const XMLDefElement& element, const XMLDefReaderImpl& reader)
{
    const XMLDefReaderImpl::TokenStack& stack = reader.GetTokenStack();
    const XMLDefElement* parent = stack.Count() > 1 ? reader.GetElement(1) : nullptr;
    if (parent != &kElements[kFieldDefsEntry])
        return PlaceOfOther(element, stack);
    if (const XMLDefElement* segment = stack.Count() > 2 ? reader.GetElement(2) : nullptr;
        segment != &kElements[kSegmentEntry])
        AssertName(stack.Peek(2), Named(kSegment), "m_TokenStack.Peek(1).GetName() == XML_ELEM_W(SEGMENT)",
                   __LINE__);
    FieldPlace place;
    place.impl = DownCast_<SegmentImpl>(HeldInterface_(stack.Peek(2)));
    if (!place.impl) [[unlikely]] {
        const Holdwell::CoPtr<SegmentImpl> impl = TokenInterface<SegmentImpl>(stack.Peek(2));
        place.impl = impl.Get();
        place.held = impl;
    }
    place.segment = place.impl;
    return place;
}

// A top-level field definition whose tag ID a field of the segment has in some case:
// an exact namesake drops it, one in another case lets it in with a warning.
[[gnu::noinline]] bool EnterBesideNamesake(XMLDefReaderImpl& reader, const FieldPlace& place,
                                           const FieldDefPtr& field, const LightString& tagID,
                                           const FieldDefPtr& present)
{
    FieldDefPtr exact;
    if (place.segment->FindRootFieldDef(tagID, exact)) {
        reader.Warning(
            LoadStringW(IDS_WARN_FIELDDEF_EXISTS_IN_SEGMENT, "IDS_WARN_FIELDDEF_EXISTS_IN_SEGMENT").c_str(),
            String(tagID).SQuote(), place.segment->GetID().SQuote());
        return false;
    }
    reader.Warning(
        LoadStringW(IDS_WARN_DUPLICATE_FIELDDEF_IGNORE_CASE, "IDS_WARN_DUPLICATE_FIELDDEF_IGNORE_CASE")
            .c_str(),
        present->GetTagID().SQuote(), String(tagID).SQuote(), place.segment->GetID().SQuote());
    place.segment->AddFieldDef(field);
    return true;
}

// A child of a group.
[[gnu::noinline]] bool EnterIntoGroup(XMLDefReaderImpl& reader, const FieldPlace& place,
                                      const FieldDefPtr& field, const LightString& tagID)
{
    FieldDefPtr present;
    if (place.group->FindChildFieldDef(tagID, present)) {
        reader.Warning(
            LoadStringW(IDS_WARN_FIELDDEF_EXISTS_IN_FIELDDEF, "IDS_WARN_FIELDDEF_EXISTS_IN_FIELDDEF").c_str(),
            String(tagID).SQuote(), place.group->GetTagID().SQuote());
        return false;
    }
    if (place.group->FindChildFieldDefIC(tagID, present))
        reader.Warning(LoadStringW(IDS_WARN_DUPLICATE_CHILD_FIELDDEF_IGNORE_CASE,
                                   "IDS_WARN_DUPLICATE_CHILD_FIELDDEF_IGNORE_CASE")
                           .c_str(),
                       present->GetTagID().SQuote(), String(tagID).SQuote(), place.segment->GetID().SQuote(),
                       place.group->GetTagID().SQuote());
    place.group->AddChild(field);
    place.group->SetIsRepeated(true);
    return true;
}

// Enters the field into its segment or group; false when an exact duplicate drops it.
// `tagText` is the file's name of the field's tag, which folds as the tag's ID does (the
// tag was found by it exactly or ignoring case): the top level's tables take their key
// from the parser's text, which has just been read, instead of the tag's own string.
bool Enter(XMLDefReaderImpl& reader, const FieldPlace& place, const FieldDefPtr& field,
           const LightString& tagText)
{
    if (place.orphan)
        return false;
    String keep;
    const LightString tagID = field->GetTagIDView_(keep);
    if (!place.group.IsNull())
        return EnterIntoGroup(reader, place, field, tagID);
    // An exact namesake is a namesake in any case too: only a field met that way is
    // looked for exactly (mostly the name is new and one look-up tells so).
    FieldDefPtr present;
    if (!place.impl->AddNewRootFieldDef_(field, tagText, present)) [[unlikely]]
        return EnterBesideNamesake(reader, place, field, tagID, present);
    return true;
}

// A field definition in a view names one of the segment's.
[[gnu::noinline]] XMLDefStarted ShowInView(XMLDefReaderImpl& reader, const FieldPlace& place,
                                           const LightString& tagText)
{
    const FieldDefPtr shown = FindFieldDef(place.segment, tagText);
    if (shown.IsNull())
        ThrowResourceError(IDS_ERR_VIEW_TAG_NOT_IN_SEGMENT, "IDS_ERR_VIEW_TAG_NOT_IN_SEGMENT",
                           String(tagText).SQuote(), place.segment->GetID().SQuote());
    TokenObject<View>(reader.GetTokenStack().Peek(1))->AddFieldDef(shown);
    return TokenValue(reader, shown);
}

[[gnu::noinline]] void NoteDependency(XMLDefReaderImpl& reader, const XMLDefAttributes& a,
                                      const LightString& tagText)
{
    reader.GetReadState<Dependencies>().byMaster[Textura::ToStdString(a.Get(u"DependsOn"))].push_back(
        String(tagText));
}

// "Repeated" as given: refused for a field of a group, ignored with a warning for the
// segment's key field.
[[gnu::noinline]] void ReadRepeated(XMLDefReaderImpl& reader, const FieldPlace& place, const TagPtr& tag,
                                    const LightString& tagText, FieldDef& field, bool repeated)
{
    // The tag as resolved: "Tag" may differ from the key tag's ID in case only.
    if (tag->GetID() == place.segment->GetKeyTagID())
        reader.Warning(LoadStringW(IDS_WARN_KEY_FIELD_REPEATED, "IDS_WARN_KEY_FIELD_REPEATED").c_str(),
                       String(tagText).SQuote());
    else if (repeated && !place.group.IsNull())
        ThrowResourceError(IDS_ERR_REPEATED_FIELD_IN_GROUP, "IDS_ERR_REPEATED_FIELD_IN_GROUP",
                           String(tagText).SQuote(), place.group->GetTagID().SQuote());
    else
        field.SetIsRepeated(repeated);
}

[[gnu::noinline]] void ReadSqlDests(const XMLDefAttributes& a, FieldDef& field, bool sortValues,
                                    bool removeDuplicates)
{
    field.AddSqlDests(a.Get(u"SqlDest"), a.Get(u"DocKeyColumn"), a.Get(u"BlockKeyColumn"),
                      a.Get(u"ParentBlockKeyColumn"), a.Get(u"SourceFields"), sortValues, removeDuplicates);
}

constexpr const char16_t* kFieldDefNames[] = {u"Tag",
                                              u"DependsOn",
                                              u"DisplayType",
                                              u"ComboBoxStyle",
                                              u"MaxOccurs",
                                              u"AllowEditing",
                                              u"ReadOnly",
                                              u"Required",
                                              u"Repeated",
                                              u"NotifyOnChange",
                                              u"Sensitive",
                                              u"ConcatenateValues",
                                              u"ConcatenatedDisplay",
                                              u"ImageData",
                                              u"RootSqlDest",
                                              u"SqlDestIgnoreParent",
                                              u"SqlDest",
                                              u"DocKeyColumn",
                                              u"BlockKeyColumn",
                                              u"ParentBlockKeyColumn",
                                              u"SourceFields",
                                              u"SortValues",
                                              u"RemoveDuplicateValues"};
// Laid out when the library loads, not for every field definition.
const XMLDefAttributes::List kFieldDefAttributes(kFieldDefNames);

XMLDefStarted StartFieldDef(XMLDefReaderImpl& reader, const XMLDefElement& element,
                            const XMLDefAttributeList& attributes)
{
    const FieldPlace place = PlaceOf(element, reader);
    const XMLDefAttributes a(element.name, attributes, kFieldDefAttributes, reader);
    // The tag is found by the parser's text; the string is made only for the paths
    // that keep or report it.
    const LightString tagText = a.Text(u"Tag");
    if (tagText.IsEmpty())
        a.Required(u"Tag");
    // A tag the set holds under that very ID is counted only when the field takes it,
    // after the field is made: the tag, which the read may not have touched for a
    // while, is fetched meanwhile. Any other is found, or refused, here.
    ITag* const held = HeldTag(reader, tagText);
    TagPtr tag;
    if (held) {
        __builtin_prefetch(reinterpret_cast<const char*>(held) - 32);
        __builtin_prefetch(reinterpret_cast<const char*>(held) + 32);
    } else {
        tag = FindTagOrFail(reader, tagText);
    }
    // Most field definitions give no more than their tag, the number of occurrences
    // and the display type: the attributes they lack are not asked for one by one
    // (each absent one would leave its default, as below).
    // "MaxOccurs" is looked up once, for this count and for its value below.
    const std::string_view maxOccursText = a.Bytes(u"MaxOccurs");
    const bool more = a.GivenCount() > 1 + int(!maxOccursText.empty()) + int(a.Has(u"DisplayType"));
    bool concatenate = false, rootSqlDest = true, ignoreParent = false;
    if (more) {
        a.Bool(u"ConcatenateValues", concatenate);
        a.Bool(u"RootSqlDest", rootSqlDest);
        a.Bool(u"SqlDestIgnoreParent", ignoreParent);
    }

    // Every top-level field notes its tag; the first of its tag in the segment that
    // gives no more may wait to enter with the others (FieldDefQueue). Any other field
    // finds those that wait entered.
    FieldDefQueue& queue = reader.GetFieldDefQueue_();
    const bool firstOfTag = place.impl && queue.TakeTag(place.impl, held ? held : tag.Get());
    const bool wait = firstOfTag && held && !more && !queue.twins;
    if (!wait)
        reader.EnterQueuedFieldDefs_();

    if (place.inView)
        return ShowInView(reader, place, tagText);

    // The field lives and goes with the set: it is carved beside the file's others.
    FieldDefPtr field = [&] {
        const Holdwell::BlockBatch batch;
        return FieldDef::Create(reader.IsDefinitionSetThreadSafe_());
    }();
    field->SetTag(held ? TagPtr(held, true) : std::move(tag)); // the reference the field keeps
    // A new field definition has these flags' defaults: only another value is set, so
    // that a field as most files write it counts no change before it enters its segment.
    if (more) {
        if (concatenate != field->GetConcatenateValues())
            field->SetConcatenateValues(concatenate);
        field->SetConcatenatedDisplayString(a.Text(u"ConcatenatedDisplay"));
        if (rootSqlDest != field->GetRootSqlDest())
            field->SetRootSqlDest(rootSqlDest);
        if (ignoreParent != field->GetSqlDestIgnoreParent())
            field->SetSqlDestIgnoreParent(ignoreParent);
        field->SetImageData(a.Get(u"ImageData"));
        if (a.Has(u"DependsOn"))
            NoteDependency(reader, a, tagText);
    }
    if (!maxOccursText.empty()) { // as XMLDefAttributes::Int reads it
        int maxOccurs = -1;
        if (!ReadXMLInt(maxOccursText, maxOccurs))
            a.ErrInvalidValue(u"MaxOccurs");
        field->SetMaxOccurs(maxOccurs);
    }
    // A field that gives no more has none of the other editing attributes either.
    if (more)
        a.Editing(*field);
    else
        a.DisplayType(*field);
    if (more) {
        if (a.Has(u"Required"))
            ReadRequired(a, place.segment, *field);
        bool repeated = false;
        if (a.Bool(u"Repeated", repeated))
            ReadRepeated(reader, place, field->GetTag(), tagText, *field, repeated);
        bool flag = false;
        if (a.Bool(u"NotifyOnChange", flag))
            field->SetNotifyOnChange(flag);
        if (a.Bool(u"Sensitive", flag))
            field->SetSensitive(flag);
    }

    if (wait) {
        // The queue takes the field's one reference and lends the field to the token.
        FieldDef* const waiting = field.Get();
        queue.Wait(reader, place.impl, std::move(field));
        return TokenLent(reader, waiting);
    }
    const bool placed = Enter(reader, place, field, tagText);
    if (!more)
        return TokenValue(reader, field);
    bool sortValues = false, removeDuplicates = true;
    a.Bool(u"SortValues", sortValues);
    a.Bool(u"RemoveDuplicateValues", removeDuplicates);
    // A dropped duplicate belongs to no segment, which keeps the destination tables:
    // its destinations go with it.
    // Without any of these texts there is nothing to add (nor a key column to refuse).
    if (placed && (a.Has(u"SqlDest") || a.Has(u"DocKeyColumn") || a.Has(u"BlockKeyColumn") ||
                   a.Has(u"ParentBlockKeyColumn") || a.Has(u"SourceFields")))
        ReadSqlDests(a, *field, sortValues, removeDuplicates);
    return TokenValue(reader, field);
}

void WarnSourceFields(XMLDefReaderImpl& reader, const String& tagID, const String& value,
                      const String& reason)
{
    reader.Warning(LoadStringW(IDS_WARN_INVALID_SOURCE_FIELDS, "IDS_WARN_INVALID_SOURCE_FIELDS").c_str(),
                   tagID.SQuote(), value.SQuote(), reason);
}

// The source fields of each destination must be children of the field; a list with
// one that is not is emptied.
void EndFieldDef(XMLDefReaderImpl& reader, XMLDefToken& token)
{
    if (const FieldDef* held = HeldFieldOf(token); !held || !held->HasSqlDests())
        return;
    const FieldDefPtr field = FieldOf(token);
    const String tagID = field->GetTagID();
    for (auto dests = field->GetSqlDestsIterator(); !dests.AtEnd(); dests.Next()) {
        const Holdwell::AutoPtr<SqlDest> dest = dests.c_At();
        if (!dest->HasSourceFields())
            continue;
        if (!field->ContainsChildFieldDefs()) {
            dest->EmptySourceFields();
            String reason;
            reason.Format(
                LoadStringW(IDS_REASON_SOURCE_FIELDS_IN_GROUP_ONLY, "IDS_REASON_SOURCE_FIELDS_IN_GROUP_ONLY")
                    .c_str(),
                String(u"SourceFields").SQuote());
            WarnSourceFields(reader, tagID, tagID, reason);
            continue;
        }
        for (auto sources = dest->GetSourceFields(); !sources.AtEnd(); sources.Next()) {
            const String source = sources.c_At();
            if (field->ContainsChildFieldDef(source))
                continue;
            dest->EmptySourceFields();
            String reason;
            reason.Format(
                LoadStringW(IDS_REASON_SOURCE_FIELD_NOT_CHILD, "IDS_REASON_SOURCE_FIELD_NOT_CHILD").c_str(),
                source.SQuote(), tagID.SQuote());
            WarnSourceFields(reader, tagID, source, reason);
            break;
        }
    }
}

// Display texts and list sources of a field; nothing for a field that failed.
void SetFieldLabel(XMLDefReaderImpl&, XMLDefToken& token, XMLDefDisplayText& text)
{
    if (FieldDef* field = HeldFieldOf(token))
        field->SetDisplayLabel(text.LanguageOr(LCID_KELMAR_DEFAULT), std::move(text.value));
}

void SetFieldHint(XMLDefReaderImpl&, XMLDefToken& token, XMLDefDisplayText& text)
{
    if (FieldDef* field = HeldFieldOf(token))
        field->SetDisplayHint(text.LanguageOr(LCID_KELMAR_DEFAULT), text.value);
}

void SetFieldEmptyDisplay(XMLDefReaderImpl&, XMLDefToken& token, XMLDefDisplayText& text)
{
    if (FieldDef* field = HeldFieldOf(token))
        field->SetEmptyDisplayValue(text.LanguageOr(LCID_KELMAR_DEFAULT), text.value);
}

void SetFieldListSource(XMLDefReaderImpl&, XMLDefToken& token, unsigned long language,
                        const ListSourcePtr& source)
{
    if (const FieldDefPtr field = FieldOf(token)) {
        const Holdwell::CoPtr<ITag> tag = field->GetTag();
        CheckListSourceSqlNames(source, tag.IsNull() ? String() : tag->GetID());
        field->SetListSource(language, source);
    }
}

const XMLDefElement kElements[] = {
    {.name = u"kx:Segments", .parents = {u"kx:DefinitionSet"}},
    {.name = kSegment,
     .parents = {u"kx:Segments"},
     .start = StartSegment,
     .end = EndSegment,
     .setDisplayLabel = SetSegmentLabel,
     .maskElement = u"kx:PathPanelMask",
     .maskSegment = MaskSegment,
     .setMask = SetPathPanelMask},
    {.name = kFieldDefs, .parents = {kSegment}},
    // Its parents are checked at its start: "kx:View" is allowed but not named.
    {.name = kFieldDef,
     .place = Place::Anywhere,
     .start = StartFieldDef,
     .end = EndFieldDef,
     .setDisplayLabel = SetFieldLabel,
     .setDisplayHint = SetFieldHint,
     .setEmptyDisplay = SetFieldEmptyDisplay,
     .setListSource = SetFieldListSource,
     .registeredStart = true,
     .keepsFieldDefsWaiting = true},
};
const XMLDefElements kRegistration(kElements);
[[maybe_unused]] const bool kEntriesInPlace =
    kElements[kSegmentEntry].name == kSegment && kElements[kFieldDefsEntry].name == kFieldDefs
        ? true
        : (Faulter::ThrowAssertException("entries in their places", kFile, __LINE__), false);

} // namespace

TagPtr FindTagOrFail(XMLDefReaderImpl& reader, const LightString& id)
{
    const DefinitionSetPtr& set = reader.GetDefinitionSet();
    TagPtr tag;
    if (!set->FindTag(id, tag) && !set->FindTagIgnoreCase(id, tag))
        reader.ErrInvalidTag(id);
    return tag;
}

FieldDefPtr FieldOf(const XMLDefToken& token)
{
    return token.IsEmpty() ? FieldDefPtr() : TokenObject<FieldDef>(token);
}

FieldDef* HeldFieldOf(const XMLDefToken& token)
{
    if (Holdwell::RefObjectBase* base = HeldObject_(token)) {
        if (FieldDef* field = DownCast_<FieldDef>(base))
            return field;
    }
    return FieldOf(token).Get(); // converted or refused as FieldOf does; the token still holds it
}

} // namespace Private
} // namespace KelmarDef
