// Index definitions, the index entries of field definitions and the virtual index
// terms of segments.
//
//   element                  parents                              token
//   "kx:IndexDefs"           "kx:DefinitionSet"                   -
//   "kx:IndexDef"            "kx:IndexDefs"                       the index definition
//   "kx:SourceIndexes"       "kx:IndexDef" (cross-archive only)   -
//   "kx:SourceIndex"         "kx:SourceIndexes"                   -
//   "kx:EasySearchSections"  "kx:IndexDef"                        -
//   "kx:IndexSections"       "kx:IndexDef"                        -
//   "kx:IndexSectionGroup"   "kx:IndexSections", a group          the group
//   "kx:IndexSection"        "kx:IndexSections", a group          the section
//                            "kx:EasySearchSections" (an ID)      -
//   "kx:PositiveWords"       "kx:IndexDef"                        -
//   "kx:PositiveWord"        "kx:PositiveWords"                   -
//   "kx:IndexEntry"          "kx:FieldDef"                        the entry
//   "kx:VirtualIndexTerms"   "kx:Segment"                         -
//   "kx:VirtualIndexTerm"    "kx:VirtualIndexTerms"               the term; its "kx:Mask"
//                                                                 is its path-panel mask
//
// An index definition belongs to the set from its start, so that its sections are
// found by the entries and terms of the segments after it. The easy-search IDs may
// come before the sections they name: they are checked when the definition ends.
//
// Every "AlphaNumeric" section gets, when it ends, a hidden child: a copy of type
// "Text" whose ID and labels are its own followed by "_Hidden", which the query
// language addresses for pattern matches. Files do not hold it (sections write
// without it), so each read derives exactly one.
#include "KelmarDef_ScriptPathIDs.h"
#include "KelmarDef_XMLDefReaderSegments.h"
#include "model/KelmarDef_SegmentImpl.h"
#include "support/KelmarDef_Resources.h"

#include <KelmarDef_IndexDef.h>
#include <KelmarDef_IndexEntry.h>
#include <KelmarDef_IndexSection.h>
#include <KelmarDef_PathPanelMaskExpressions.h>
#include <KelmarDef_Split.h>
#include <KelmarDef_VirtualIndexTerm.h>

#include <Faulter_Errors.h>
#include <Textura_Functions.h>

#include <platform/chartype.h>

#include <initializer_list>
#include <string>
#include <string_view>

namespace KelmarDef {
namespace Private {

namespace {

// Turns index-related elements of a definition file into objects of the definition set being read.
// The table at the end names a start function for the elements that do work: it reads the
// attributes, finds its owner on the token stack, attaches the new object there and returns it as
// the element's token. Nested elements then find that object by peeking at the stack, and the
// label, mask and end functions receive it as their token. An element that starts with an empty
// result carries no object, so functions that can meet one test for it first.
constexpr const char* kFile = "kelmardef_xmldefreaderindexdefs";

using String = Textura::StringT<char16_t>;
using Place = XMLDefElement::Place;

// These names serve both the element table and the parent tests in the functions, so one constant
// keeps the two in step.
constexpr const char16_t* kIndexDef = u"kx:IndexDef";
constexpr const char16_t* kIndexSections = u"kx:IndexSections";
constexpr const char16_t* kIndexSectionGroup = u"kx:IndexSectionGroup";
constexpr const char16_t* kIndexSection = u"kx:IndexSection";
constexpr const char16_t* kEasySearchSections = u"kx:EasySearchSections";

bool Is(const XMLDefToken& token, const char16_t* name)
{
    return token == Markwell::XMLView(name);
}

// The line is passed in by the caller, so the assertion reports the place of the check and not
// this helper.
void AssertName(const XMLDefToken& token, const char16_t* name, const char* what, int line)
{
    if (!Is(token, name))
        Faulter::ThrowAssertException(what, kFile, line);
}

// A term length: a text that does not begin with a number reads as 0, unreported.
int TermLength(const String& text)
{
    int value = 0;
    // Resetting after a failed read keeps whatever was left in the variable from reaching the
    // caller. A negative number is a successful read and is returned as it is; StartIndexSection
    // filters those out itself.
    if (!ReadXMLInt(text, value))
        value = 0;
    return value;
}

// Of the attributes named, the value of the one that comes last in the element.
String LastOf(const XMLDefAttributeList& attributes, std::initializer_list<const char16_t*> names)
{
    // The loop does not stop at the first match, so a later attribute overwrites an earlier one in
    // document order, whatever the order of the wanted names. With CompoundDescriptorDelimiter="/"
    // followed by HierarchicalDescriptorDelimiter=";" the result is ";". A later attribute with an
    // empty value also wins, and with none of the names present the result is empty.
    String value;
    const int count = attributes.Count();
    for (int i = 0; i < count; ++i) {
        const std::u16string_view name = attributes.Name(i).qName16;
        for (const char16_t* wanted : names) {
            if (name == wanted)
                value = WidenedString(attributes.Value(i));
        }
    }
    return value;
}

DelimiterRulePtr FindRule(XMLDefReaderImpl& reader, const String& id)
{
    DelimiterRulePtr rule;
    if (!reader.GetDefinitionSet()->FindDelimiterRule(id, rule))
        reader.ErrInvalidDelimiterRule(id);
    return rule;
}

IndexSectionPtr FindSection(XMLDefReaderImpl& reader, const String& id)
{
    IndexSectionPtr section;
    // StartIndexEntry dereferences the returned section without a null test, so it relies on the
    // report for an unknown ID not returning here.
    if (!reader.GetDefinitionSet()->FindIndexSection(id, section))
        reader.ErrInvalidIndexSection(id);
    return section;
}

// ---- kx:IndexDef -----------------------------------------------------------------------

// "Type", ignoring case; empty: the Kelmar kind.
IndexDefTypeEnum IndexKind(const XMLDefAttributes& a)
{
    const String text = a.Get(u"Type");
    if (text.IsEmpty())
        return itKelmar;
    // The text is folded first, so the literals compared below have to stay in lower case:
    // "CrossArchive" becomes "crossarchive" and matches the last one.
    const std::u16string folded = Folded(text);
    if (folded == u"kelmar")
        return itKelmar;
    if (folded == u"archive")
        return itArchive;
    if (folded == u"crossarchive")
        return itCrossArchive;
    // Nothing is returned after this call, so it must leave by an exception; an unknown kind never
    // falls back to the Kelmar one.
    a.ErrInvalidValue(u"Type");
}

XMLDefStarted StartIndexDef(XMLDefReaderImpl& reader, const XMLDefElement& element,
                            const XMLDefAttributeList& attributes)
{
    const XMLDefAttributes a(element.name, attributes,
                             {u"ID", u"Type", u"Language", u"MinTermLength", u"MaxTermLength",
                              u"HierarchicalDescriptorDelimiter", u"CompoundDescriptorDelimiter"});
    const DefinitionSetPtr& set = reader.GetDefinitionSet();
    const IndexDefPtr indexDef = IndexDef::Create(set->IsThreadSafe());
    indexDef->SetID(a.Required(u"ID"));
    // The lambda lets the shared check issue its warning through this reader; the definition is
    // still created with that ID.
    WarnOfScriptPathID(indexDef->GetID(), u"index",
                       [&](const char16_t* format, const String& kind, const String& quoted) {
                           reader.Warning(format, kind, quoted);
                       });
    indexDef->SetType(IndexKind(a));
    // An absent length reads as empty text and is therefore set as 0. Sections differ: there an
    // absent attribute leaves the length untouched.
    indexDef->SetMinTermLength(TermLength(a.Get(u"MinTermLength")));
    indexDef->SetMaxTermLength(TermLength(a.Get(u"MaxTermLength")));
    // The two attribute names set the same property, so the raw attribute list is searched for
    // whichever was written last.
    indexDef->SetHierarchicalDescriptorDelimiter(
        LastOf(attributes, {u"HierarchicalDescriptorDelimiter", u"CompoundDescriptorDelimiter"}));
    // Attached only after the attributes are read, so one that fails leaves no half-filled
    // definition in the set. It must still happen here and not at the end, because PlaceOf,
    // FindSection and the label functions work while the element is open.
    set->AttachIndexDef(indexDef);
    return TokenValue(reader, indexDef);
}

// The easy-search IDs must name sections of this definition; without a label in the
// set's language the definition is labelled with its ID there.
void EndIndexDef(XMLDefReaderImpl& reader, XMLDefToken& token)
{
    // Both steps need the whole content of the element: sections and labels are read between the
    // start and this call. A definition with the ID "Main" and no label ends up labelled "Main".
    const IndexDefPtr indexDef = TokenObject<IndexDef>(token);
    for (auto it = indexDef->GetEasySearchSectionIDsIterator(); !it.AtEnd(); it.Next()) {
        if (!indexDef->Contains(it.c_At()))
            reader.ErrInvalidIndexSection(it.c_At());
    }
    if (indexDef->GetDisplayLabel().IsEmpty())
        indexDef->SetDisplayLabel(reader.GetDefinitionSet()->GetLanguage(), indexDef->GetID());
}

void SetIndexDefLabel(XMLDefReaderImpl& reader, XMLDefToken& token, XMLDefDisplayText& text)
{
    TokenObject<IndexDef>(token)->SetDisplayLabel(text.LanguageOr(reader.GetDefinitionSet()->GetLanguage()),
                                                  text.value);
}

XMLDefStarted StartSourceIndexes(XMLDefReaderImpl& reader, const XMLDefElement&, const XMLDefAttributeList&)
{
    // The start function runs before the element's own token is on the stack, so the top is still
    // the parent, which the table restricts to an index definition.
    const IndexDefPtr indexDef = TokenObject<IndexDef>(reader.GetTokenStack().Peek(0));
    if (indexDef->GetType() != itCrossArchive)
        reader.ErrMisplacedSourceIndexes(indexDef->GetID());
    return {};
}

// The index definition two tokens down, below the list element.
IndexDefPtr IndexDefBelowList(XMLDefReaderImpl& reader)
{
    // When a child of a list element starts, the list is at depth 0 and the definition at depth 1.
    // List elements such as "kx:IndexSections" carry no object of their own, which is why their
    // children have to look past them.
    const XMLDefToken& token = reader.GetTokenStack().Peek(1);
    // The name is checked before the token's object is taken as an index definition, so a call
    // from a wrong nesting depth stops here.
    AssertName(token, kIndexDef, "m_TokenStack.Peek(1).GetName() == XML_ELEM_W(INDEXDEF)", __LINE__);
    return TokenObject<IndexDef>(token);
}

XMLDefStarted StartSourceIndex(XMLDefReaderImpl& reader, const XMLDefElement& element,
                               const XMLDefAttributeList& attributes)
{
    const XMLDefAttributes a(element.name, attributes, {u"ID"});
    // Only the ID is recorded; it is not looked up in the definition set here.
    IndexDefBelowList(reader)->AddSourceIndex(a.Required(u"ID"));
    return {};
}

XMLDefStarted StartPositiveWord(XMLDefReaderImpl& reader, const XMLDefElement& element,
                                const XMLDefAttributeList& attributes)
{
    const XMLDefAttributes a(element.name, attributes, {u"Value"});
    IndexDefBelowList(reader)->AddPositiveWord(a.Required(u"Value"));
    return {};
}

// ---- sections and groups -----------------------------------------------------------------

struct SectionPlace
{
    // Filled on both paths of PlaceOf, for a group as well as for a list element.
    IndexDefPtr indexDef;
    IndexSectionGroupPtr group; // none at the root
};

// Finds where a new section or group belongs. Groups may nest to any depth, so the definition is
// asked of the innermost group instead of being searched for at a fixed stack depth. Any other
// parent is taken for a list directly below the definition, which covers both "kx:IndexSections"
// and "kx:EasySearchSections".
SectionPlace PlaceOf(XMLDefReaderImpl& reader)
{
    const XMLDefToken& parent = reader.GetTokenStack().Peek(0);
    SectionPlace place;
    if (Is(parent, kIndexSectionGroup)) {
        place.group = TokenObject<IndexSectionGroup>(parent);
        place.indexDef = place.group->GetIndexDef();
    } else {
        place.indexDef = IndexDefBelowList(reader);
    }
    return place;
}

XMLDefStarted StartIndexSectionGroup(XMLDefReaderImpl& reader, const XMLDefElement& element,
                                     const XMLDefAttributeList& attributes)
{
    const XMLDefAttributes a(element.name, attributes, {u"ID"});
    const SectionPlace place = PlaceOf(reader);
    const IndexSectionGroupPtr group = IndexSectionGroup::Create(reader.GetDefinitionSet()->IsThreadSafe());
    group->SetID(a.Required(u"ID"));
    // The group joins the definition at its start, before its children are read, because PlaceOf
    // asks it for its definition as soon as a nested section or group begins. Without a parent
    // group it goes to the root.
    if (place.group.IsNull())
        place.indexDef->Add(group);
    else
        place.indexDef->Add(place.group, group);
    return TokenValue(reader, group);
}

XMLDefStarted StartIndexSection(XMLDefReaderImpl& reader, const XMLDefElement& element,
                                const XMLDefAttributeList& attributes)
{
    const XMLDefToken& parent = reader.GetTokenStack().Peek(0);
    // One element name has two forms: below "kx:EasySearchSections" it only refers to a section by
    // ID, elsewhere it defines one.
    const bool reference = Is(parent, kEasySearchSections);
    // "kx:EasySearchSections" takes the element too, but the report names the
    // places of the defining form only.
    if (!reference && !Is(parent, kIndexSections) && !Is(parent, kIndexSectionGroup))
        Markwell::ErrParentElementExpected(element.name, kIndexSections, kIndexSectionGroup);
    const XMLDefAttributes a(element.name, attributes,
                             {u"ID", u"Type", u"DelimiterRule", u"Delimiters", u"DelimiterMode",
                              u"ExcludeSymbols", u"MinTermLength", u"MaxTermLength", u"ReversedTo",
                              u"HierarchicalDescriptorDelimiter", u"CompoundDescriptorDelimiter",
                              u"AllowVerification", u"Favorite", u"IconClass", u"ThesaurusName"});
    // Comes after the parent check: PlaceOf would treat a foreign parent as a list and fail its
    // assertion instead of reporting the expected parents.
    const SectionPlace place = PlaceOf(reader);
    const String id = a.Required(u"ID");
    // The reference form uses the ID alone and returns no object. EndIndexSection and
    // SetIndexSectionLabel are called for this form too and recognise it by the empty token.
    if (reference) {
        place.indexDef->AddEasySearchSectionID(id);
        return {};
    }

    const bool threadSafe = reader.GetDefinitionSet()->IsThreadSafe();
    const IndexSectionPtr section = IndexSection::Create(threadSafe);
    WarnOfScriptPathID(id, u"index section",
                       [&](const char16_t* format, const String& kind, const String& quoted) {
                           reader.Warning(format, kind, quoted);
                       });
    section->SetID(id);
    DelimiterSetW delimiters;
    // Parsed before the rule is looked at, because the clash test below goes by the number of
    // delimiters found and not by the presence of the attribute. A "Delimiters" that yields none
    // may stand beside "DelimiterRule".
    StringToDelimiters(a.Get(u"Delimiters"), delimiters);
    // A named rule brings its own delimiters and mode, so it cannot be combined with attributes
    // that would describe another one.
    if (a.Has(u"DelimiterRule")) {
        if (a.Has(u"DelimiterMode"))
            Markwell::ErrInvalidAttributes(element.name, u"DelimiterRule", u"DelimiterMode");
        if (delimiters.GetCount() > 0)
            Markwell::ErrInvalidAttributes(element.name, u"DelimiterRule", u"Delimiters");
        section->SetDelimiterRule(FindRule(reader, a.Get(u"DelimiterRule")));
    }
    if (a.Has(u"ExcludeSymbols"))
        section->SetExcludeSymbols(FindRule(reader, a.Get(u"ExcludeSymbols")));
    // Delimiters written on the section itself become a rule of its own, with dmNoBlank unless
    // "DelimiterMode" says otherwise. "DelimiterMode" is read only here, so without delimiters it
    // has no effect on the section.
    if (delimiters.GetCount() > 0) {
        const DelimiterRulePtr own = DelimiterRule::Create(threadSafe, delimiters);
        DelimiterModeEnum mode = dmNoBlank;
        if (a.Enum(u"DelimiterMode", mode))
            own->SetDelimiterMode(mode);
        section->SetDelimiterRule(own);
    }
    // The presence test matters because TermLength turns an absent value into 0, which would
    // overwrite the section's initial length. A negative length is skipped and keeps that initial
    // value too, while "0" and a text without a number both set 0.
    if (a.Has(u"MinTermLength")) {
        const int length = TermLength(a.Get(u"MinTermLength"));
        if (length >= 0)
            section->SetMinTermLength(length);
    }
    if (a.Has(u"MaxTermLength")) {
        const int length = TermLength(a.Get(u"MaxTermLength"));
        if (length >= 0)
            section->SetMaxTermLength(length);
    }
    // The partner must already be in this definition, so it has to come earlier in the file. This
    // section is added only further down and therefore cannot be found as its own partner. The
    // object found serves as proof of existence; the ID is what gets stored.
    if (a.Has(u"ReversedTo")) {
        const String reversed = a.Get(u"ReversedTo");
        IndexSectionPtr target;
        if (!place.indexDef->Find(reversed, target))
            reader.ErrInvalidReversedSectionID(id, reversed);
        section->SetReversedSectionID(reversed);
    }
    section->SetHierarchicalDescriptorDelimiter(
        LastOf(attributes, {u"HierarchicalDescriptorDelimiter", u"CompoundDescriptorDelimiter"}));
    // The initial value only gives the call a variable to fill; without a "Type" attribute the
    // section keeps the type it was created with.
    FieldTypeEnum type = ttText;
    if (a.Enum(u"Type", type))
        section->SetType(type);
    // One variable serves the three attributes. Each setter runs only if its own attribute was
    // read, so a value from an earlier one is not carried over.
    bool flag = false;
    if (a.Bool(u"AllowVerification", flag))
        section->SetAllowCheckAgainstCandidates(flag);
    if (a.Bool(u"Favorite", flag))
        section->SetFavorite(flag);
    if (a.Bool(u"IconClass", flag))
        section->SetIconClass(flag);
    // A name made up of spaces only counts as not given.
    const String thesaurus = a.Get(u"ThesaurusName");
    if (!Textura::ContainsOnlySpaces(thesaurus.c_str(), thesaurus.Length()))
        section->SetThesName(thesaurus);
    // Added last, with its ID and attributes set, so a section rejected above is not left in the
    // definition. From here on it can be found by a later "ReversedTo" and by index entries.
    if (place.group.IsNull())
        place.indexDef->Add(section);
    else
        place.indexDef->Add(place.group, section);
    return TokenValue(reader, section);
}

// An "AlphaNumeric" section gains its hidden "Text" child.
void EndIndexSection(XMLDefReaderImpl&, XMLDefToken& token)
{
    if (token.IsEmpty()) // an easy-search ID
        return;
    const IndexSectionPtr section = TokenObject<IndexSection>(token);
    if (section->GetType() != ttAlphaNum)
        return;
    // The copy is made at the end because the labels are read as content of the element; at the
    // start there would be none to carry over. A section "PartNo" labelled "Part number" gets the
    // child "PartNo_Hidden" labelled "Part number_Hidden", with the suffix added in each language.
    const String suffix(u"_Hidden");
    const IndexSectionPtr hidden = section->CreateCopy(section->GetID() + suffix, ttText);
    for (const auto& [language, label] : section->GetDisplayLabels())
        hidden->SetDisplayLabel(language, label + suffix);
    // The copy hangs below its section, not beside it in the definition. It is of type ttText and
    // does not pass through this function, so it gets no hidden child of its own.
    section->AddChild(IndexSectionNodePtr(hidden));
}

void SetIndexSectionLabel(XMLDefReaderImpl&, XMLDefToken& token, XMLDefDisplayText& text)
{
    // A label inside an easy-search reference has no section to go to and is dropped.
    if (token.IsEmpty())
        return;
    const IndexSectionPtr section = TokenObject<IndexSection>(token);
    // A label without a language takes the section's language, whereas SetIndexDefLabel falls back
    // to that of the definition set.
    section->SetDisplayLabel(text.LanguageOr(section->GetLanguage()), text.value);
}

// ---- kx:IndexEntry -------------------------------------------------------------------------

XMLDefStarted StartIndexEntry(XMLDefReaderImpl& reader, const XMLDefElement& element,
                              const XMLDefAttributeList& attributes)
{
    const XMLDefAttributes a(element.name, attributes, {u"Section", u"CheckOnSave", u"VerificationOnly"});
    const String sectionID = a.Required(u"Section");
    // Both flags stay false when their attributes are absent and are set on the entry in either
    // case.
    bool checkOnSave = false, verificationOnly = false;
    a.Bool(u"CheckOnSave", checkOnSave);
    a.Bool(u"VerificationOnly", verificationOnly);
    // Looked up before the field is examined, so an unknown section is reported even when the
    // field turns out to be missing.
    const IndexSectionPtr section = FindSection(reader, sectionID);
    const FieldDefPtr field = FieldOf(reader.GetTokenStack().Peek(0));
    // Without a field there is nothing to attach the entry to; the element is passed over with an
    // empty token.
    if (field.IsNull())
        return {};
    const Holdwell::CoPtr<ISegment> segment = field->GetSegment();
    // The segment can be missing, and its ID is needed only for the reports below, so an empty
    // text stands in for it.
    const String segmentID = segment.IsNull() ? String() : segment->GetID();
    // The types must be equal, not merely compatible: a field of type ttText cannot feed a section
    // of type ttAlphaNum.
    if (section->GetType() != field->GetType())
        reader.ErrInvalidIndexEntryType(segmentID, field->GetTagID(), sectionID);
    // A field may have one entry per section. This check and the one on types come before the test
    // for a missing segment, so mistakes in a dropped field are still reported.
    if (field->ContainsIndexEntry(sectionID))
        reader.ErrIndexEntryDoubled(segmentID, field->GetTagID(), sectionID);
    // A field dropped as a duplicate is in no segment: bound to the section, its entry
    // would feed the index from a field no block has.
    if (segment.IsNull())
        return {};
    const IndexEntryPtr entry = IndexEntry::Create(reader.GetDefinitionSet()->IsThreadSafe(), section, field);
    entry->SetCheckOnSave(checkOnSave);
    entry->SetVerificationOnly(verificationOnly);
    return TokenValue(reader, entry);
}

// ---- kx:VirtualIndexTerm -------------------------------------------------------------------

Holdwell::CoPtr<SegmentImpl> ImplOf(const SegmentPtr& segment)
{
    // Asks for the ID of the implementation class itself, not of an interface. A segment of
    // another class does not answer to it and ends in the assertion, so the cast below is reached
    // only with a matching object.
    void* impl = nullptr;
    if (segment->QueryInterface(uuidT<SegmentImpl>::uuid(), &impl) != S_OK || !impl)
        Faulter::ThrowAssertException("segment of the library's own class", kFile, __LINE__);
    return Holdwell::CoPtr<SegmentImpl>(static_cast<SegmentImpl*>(impl));
}

// Every check comes before the term is made: a term that fails leaves nothing in its
// section or segment.
XMLDefStarted StartVirtualIndexTerm(XMLDefReaderImpl& reader, const XMLDefElement& element,
                                    const XMLDefAttributeList& attributes)
{
    // The list "kx:VirtualIndexTerms" is at depth 0 and the segment at depth 1.
    const XMLDefToken& segmentToken = reader.GetTokenStack().Peek(1);
    AssertName(segmentToken, u"kx:Segment", "m_TokenStack.Peek(1).GetName() == XML_ELEM_W(SEGMENT)",
               __LINE__);
    const SegmentPtr segment = TokenInterface<ISegment>(segmentToken);
    const XMLDefAttributes a(element.name, attributes,
                             {u"Section", u"DelimiterRule", u"PrimaryField", u"TrimSymbol", u"Name"});
    const IndexSectionPtr section = FindSection(reader, a.Required(u"Section"));
    // Stays null without the attribute, and the term is then given no delimiter rule.
    DelimiterRulePtr rule;
    if (a.Has(u"DelimiterRule"))
        rule = FindRule(reader, a.Get(u"DelimiterRule"));
    const String primaryField = a.Get(u"PrimaryField");
    // The primary field is optional. If given, its tag must be known and no other term of the
    // segment may have it already; terms without one are not compared, so a segment can hold
    // several of those.
    if (!primaryField.IsEmpty()) {
        FindTagOrFail(reader, primaryField);
        VirtualIndexTermPtr present;
        if (segment->FindVirtualIndexTerm(primaryField, present))
            ThrowResourceError(IDS_ERR_VIRTUAL_TERM_PRIMARY_FIELD_EXISTS,
                               "IDS_ERR_VIRTUAL_TERM_PRIMARY_FIELD_EXISTS", primaryField.SQuote());
    }

    const VirtualIndexTermPtr term = VirtualIndexTerm::Create(reader.GetDefinitionSet()->IsThreadSafe());
    // Binds the term to its section, as the attachment below binds it to its segment.
    // EndVirtualIndexTerm has to undo both, so a further binding made here needs its counterpart
    // there.
    term->SetIndexSection(section.Get());
    if (!rule.IsNull())
        term->SetDelimiterRule(rule);
    term->SetPrimaryFieldTagID(primaryField);
    // Only the first character counts: "*#" sets '*'. The test for empty text keeps the index
    // valid.
    const String trim = a.Get(u"TrimSymbol");
    if (!trim.IsEmpty())
        term->SetTrimSymbol(trim[0]);
    term->SetName(a.Get(u"Name"));
    // Attached at the start and not at the end, because TermSegment asks the term for its segment
    // while the mask inside the element is being read.
    ImplOf(segment)->AttachVirtualIndexTerm(term);
    return TokenValue(reader, term);
}

// A term needs its mask; one without leaves its section and segment before the report.
void EndVirtualIndexTerm(XMLDefReaderImpl& reader, XMLDefToken& token)
{
    const VirtualIndexTermPtr term = TokenObject<VirtualIndexTerm>(token);
    // SetTermMask has filled the expression by now if the element held a mask, and the term then
    // stays as it is.
    if (!term->GetExpression().IsNull())
        return;
    // Both IDs are fetched before the term is detached, since afterwards it could no longer name
    // its section or segment for the report. The local pointer keeps the term alive while the two
    // let go of it.
    const String sectionID = term->GetIndexSectionID();
    const Holdwell::CoPtr<ISegment> segment = term->GetSegment();
    const String segmentID = segment.IsNull() ? String() : segment->GetID();
    term->SetSegment(nullptr);
    term->SetIndexSection(nullptr);
    reader.ErrInvalidVirtualIndexTerm(sectionID, segmentID);
}

// Supplies the segment that belongs to the term's mask. The cast to const selects the const form
// of GetSegment, which matches the read-only pointer returned.
Holdwell::CoPtrC<ISegment> TermSegment(XMLDefReaderImpl&, XMLDefToken& token)
{
    return Holdwell::CoPtrC<ISegment>(std::as_const(*TokenObject<VirtualIndexTerm>(token)).GetSegment());
}

void SetTermMask(XMLDefReaderImpl&, XMLDefToken& token, unsigned long,
                 const PathPanelMask::ExpressionPtr& mask)
{
    TokenObject<VirtualIndexTerm>(token)->SetPathPanelExpression(mask);
}

// Entries without a start function are pure containers that only give their children a place.
// Functions that peek at a fixed depth depend on the parents listed here, so a change to a parent
// list needs a look at the Peek calls of that element and of its children.
const XMLDefElement kElements[] = {
    {.name = u"kx:IndexDefs", .parents = {u"kx:DefinitionSet"}},
    {.name = kIndexDef,
     .parents = {u"kx:IndexDefs"},
     .start = StartIndexDef,
     .end = EndIndexDef,
     .setDisplayLabel = SetIndexDefLabel},
    {.name = u"kx:SourceIndexes", .parents = {kIndexDef}, .start = StartSourceIndexes},
    {.name = u"kx:SourceIndex", .parents = {u"kx:SourceIndexes"}, .start = StartSourceIndex},
    {.name = kEasySearchSections, .parents = {kIndexDef}},
    {.name = kIndexSections, .parents = {kIndexDef}},
    {.name = kIndexSectionGroup,
     .parents = {kIndexSections, kIndexSectionGroup},
     .start = StartIndexSectionGroup},
    // Its parents are checked at its start: "kx:EasySearchSections" is allowed but not named.
    {.name = kIndexSection,
     .place = Place::Anywhere,
     .start = StartIndexSection,
     .end = EndIndexSection,
     .setDisplayLabel = SetIndexSectionLabel},
    {.name = u"kx:PositiveWords", .parents = {kIndexDef}},
    {.name = u"kx:PositiveWord", .parents = {u"kx:PositiveWords"}, .start = StartPositiveWord},
    {.name = u"kx:IndexEntry", .parents = {u"kx:FieldDef"}, .start = StartIndexEntry},
    {.name = u"kx:VirtualIndexTerms", .parents = {u"kx:Segment"}},
    {.name = u"kx:VirtualIndexTerm",
     .parents = {u"kx:VirtualIndexTerms"},
     .start = StartVirtualIndexTerm,
     .end = EndVirtualIndexTerm,
     .maskElement = u"kx:Mask",
     .maskSegment = TermSegment,
     .setMask = SetTermMask},
};
// Has to stay below the table: objects at namespace scope in one source file are initialised in
// the order of their definition, and this constructor receives the finished table.
const XMLDefElements kRegistration(kElements);

} // namespace

} // namespace Private
} // namespace KelmarDef
