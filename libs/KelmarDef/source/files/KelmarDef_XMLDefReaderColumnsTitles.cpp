// A segment's grid columns and its compound titles.
//
//   element               parent                token
//   "kx:GridColumnDefs"   "kx:Segment"          -
//   "kx:ColumnDefGroup"   "kx:GridColumnDefs"   the group
//   "kx:ColumnDef"        "kx:ColumnDefGroup"   -
//   "kx:CompoundTitles"   "kx:Segment"          -
//   "kx:CompoundTitle"    "kx:CompoundTitles"   the title; its "kx:Mask" is the title's mask
//
// A column's values never fail: "Type" is compared ignoring case, "SizingMode" and
// "TextAlignment" exactly, "Width" must be a whole decimal number; anything else keeps
// the default. A group or title replaces one of its segment with the same ID or
// language.
//
// A title whose mask is one literal is written with that literal as "Value" and no
// "kx:Mask"; "Value" reads back as such a mask.
#include "KelmarDef_XMLDefReaderElements.h"
#include "model/KelmarDef_CompoundTitleImpl.h"
#include "model/KelmarDef_SegmentImpl.h"

#include <KelmarDef_ColumnDefs.h>
#include <KelmarDef_PathPanelMaskExpressions.h>

#include <Faulter_Errors.h>

#include <platform/chartype.h>

#include <string>

namespace KelmarDef {
namespace Private {

namespace {

constexpr const char* kFile = "kelmardef_xmldefreadercolumnstitles";

using String = Textura::StringT<char16_t>;

constexpr const char16_t* kSegment = u"kx:Segment";

SegmentPtr SegmentBelowList(XMLDefReaderImpl& reader)
{
    const XMLDefToken& token = reader.GetTokenStack().Peek(1);
    if (!(token == Markwell::XMLView(kSegment)))
        Faulter::ThrowAssertException("m_TokenStack.Peek(1).GetName() == XML_ELEM_W(SEGMENT)", kFile,
                                      __LINE__);
    return TokenInterface<ISegment>(token);
}

XMLDefStarted StartColumnDefGroup(XMLDefReaderImpl& reader, const XMLDefElement& element,
                                  const XMLDefAttributeList& attributes)
{
    const XMLDefAttributes a(element.name, attributes, {u"ID", u"Table", u"PrimaryKeyColumn", u"SqlColumns"});
    const String id = a.Required(u"ID");
    const SegmentPtr segment = SegmentBelowList(reader);
    const ColumnDefGroupPtr group =
        ColumnDefGroup::Create(id, reader.GetDefinitionSet()->IsThreadSafe(), a.Get(u"Table"));
    if (a.Has(u"PrimaryKeyColumn"))
        group->SetPrimaryKeyColumn(a.Get(u"PrimaryKeyColumn"));
    if (a.Has(u"SqlColumns"))
        group->AddSQLColumns(a.Get(u"SqlColumns"));
    segment->SetColumnDefGroup(id, group);
    return TokenValue(reader, group);
}

XMLDefStarted StartColumnDef(XMLDefReaderImpl& reader, const XMLDefElement& element,
                             const XMLDefAttributeList& attributes)
{
    const XMLDefAttributes a(element.name, attributes,
                             {u"Name", u"SQLName", u"Tag", u"SQLSortName", u"Type", u"Width", u"Caption",
                              u"SizingMode", u"TextAlignment", u"DefaultSorting"});
    const ColumnDefGroupPtr group = TokenObject<ColumnDefGroup>(reader.GetTokenStack().Peek(0));
    const String name = a.Required(u"Name");
    const String sqlName = a.Required(u"SQLName");
    const String tag = a.Required(u"Tag");
    const ColumnDefPtr column = ColumnDef::Create(name, sqlName, a.Get(u"SQLSortName"), tag,
                                                  reader.GetDefinitionSet()->IsThreadSafe());
    const std::u16string type = Folded(a.Get(u"Type"));
    if (type == u"integer")
        column->SetDataType(cdtInteger);
    else if (type == u"timerange")
        column->SetDataType(cdtTimeRange);
    int width = 0;
    if (a.Get(u"Width").ToInt(width, 0, 10, true))
        column->SetColumnWidth(width);
    if (a.Has(u"Caption"))
        column->SetColumnCaption(a.Get(u"Caption"));
    const String sizing = a.Get(u"SizingMode");
    if (sizing == u"Absolute")
        column->SetSizingMode(csmAbsolute);
    else if (sizing == u"Relative")
        column->SetSizingMode(csmRelative);
    if (a.Get(u"TextAlignment") == u"Right")
        column->SetTextAlignment(ctaRight);
    // Present is enough, whatever its value.
    if (FindAttribute(attributes, u"DefaultSorting") >= 0)
        column->SetDefaultSorting();
    group->AddColumnDef(column);
    return {};
}

// ---- compound titles ----------------------------------------------------------------------

// The rule is looked up before the title is made: a title that fails leaves none in
// its segment.
XMLDefStarted StartCompoundTitle(XMLDefReaderImpl& reader, const XMLDefElement& element,
                                 const XMLDefAttributeList& attributes)
{
    const XMLDefAttributes a(element.name, attributes, {u"Language", u"TitleDelimiterRule", u"Value"});
    const SegmentPtr segment = SegmentBelowList(reader);
    const unsigned long language = a.Language(u"Language", LCID_KELMAR_DEFAULT);
    a.Required(u"Language");
    DelimiterRulePtr rule;
    if (a.Has(u"TitleDelimiterRule")) {
        const String id = a.Get(u"TitleDelimiterRule");
        if (!reader.GetDefinitionSet()->FindDelimiterRule(id, rule))
            reader.ErrInvalidDelimiterRule(id);
    }
    const Holdwell::CoPtr<CompoundTitleImpl> title =
        CompoundTitleImpl::Create(reader.GetDefinitionSet()->IsThreadSafe());
    title->SetLCID(language);
    void* impl = nullptr;
    if (segment->QueryInterface(uuidT<SegmentImpl>::uuid(), &impl) != S_OK || !impl)
        Faulter::ThrowAssertException("segment of the library's own class", kFile, __LINE__);
    title->SetSegment(Holdwell::CoPtr<SegmentImpl>(static_cast<SegmentImpl*>(impl)).Get());
    if (!rule.IsNull())
        title->SetTitleDelimiterRule(rule);
    if (a.Has(u"Value"))
        title->SetMask(PathPanelMask::New<PathPanelMask::Literal>(a.Get(u"Value")));
    return TokenValue(reader, CompoundTitlePtr(title));
}

Holdwell::CoPtrC<ISegment> TitleSegment(XMLDefReaderImpl&, XMLDefToken& token)
{
    return Holdwell::CoPtrC<ISegment>(std::as_const(*TokenInterface<ICompoundTitle>(token)).GetSegment());
}

void SetTitleMask(XMLDefReaderImpl&, XMLDefToken& token, unsigned long,
                  const PathPanelMask::ExpressionPtr& mask)
{
    TokenInterface<ICompoundTitle>(token)->SetMask(mask);
}

const XMLDefElement kElements[] = {
    {.name = u"kx:GridColumnDefs", .parents = {kSegment}},
    {.name = u"kx:ColumnDefGroup", .parents = {u"kx:GridColumnDefs"}, .start = StartColumnDefGroup},
    {.name = u"kx:ColumnDef", .parents = {u"kx:ColumnDefGroup"}, .start = StartColumnDef},
    {.name = u"kx:CompoundTitles", .parents = {kSegment}},
    {.name = u"kx:CompoundTitle",
     .parents = {u"kx:CompoundTitles"},
     .start = StartCompoundTitle,
     .maskElement = u"kx:Mask",
     .maskSegment = TitleSegment,
     .setMask = SetTitleMask},
};
const XMLDefElements kRegistration(kElements);

} // namespace

} // namespace Private
} // namespace KelmarDef
