// The view records of definition files, and what the structure records give views
// and compound titles.
//
// With a compound-title limit N (the "dlt" record) the first N + 1 fields of a
// segment's "sgt" records make its title in the reader's language, joined by " ~ ".
//
//   record  fields (end column)                                         context
//   fmt     view ID(13) segment ID(22, direct): a view of the segment   segment; pushes view
//   ftg     up to six tag IDs (13, 22, 31, 40, 49, 58): its fields       view; pushes a field each
//
// A view ID holding "_2" to "_5" names a second page of a view that this system does
// not keep: no view is made and its "ftg" records are passed over.
#include "KelmarDef_DefReaderRecords.h"
#include "model/KelmarDef_CompoundTitleImpl.h"
#include "model/KelmarDef_SegmentImpl.h"

#include <KelmarDef_PathPanelMaskExpressions.h>
#include <KelmarDef_View.h>

namespace KelmarDef {
namespace Private {

void DefRecordReader::Fmt()
{
    const String id = m_Line.Field(13);
    if (!PopUntil(tokSegment, tokSegment))
        FailText(IDS_DEF_FMT_OUTSIDE_SEGMENT, "IDS_DEF_FMT_OUTSIDE_SEGMENT", m_State.line, id.SQuote());
    if (id.IsEmpty())
        Fail(u"View identifier expected.");
    const SegmentPtr segment = Top()->segment;
    DefToken token{tokView};
    token.segment = segment;
    if (!m_Line.AtEnd()) {
        const String segmentID = m_Line.Field(22, DefLine::ffDirect);
        if (!segmentID.IsEmpty() && segmentID != segment->GetID()) {
            // Its "ftg" records find a view context without a view, and pass.
            Push(token);
            Fail(u"Invalid segment identifier %s. Expected id - %s. View %s was not added to segment.",
                 segmentID.SQuote(), segment->GetID().SQuote(), id.SQuote());
        }
    }
    static const char16_t* const kPages[] = {u"_2", u"_3", u"_4", u"_5"};
    for (const char16_t* page : kPages) {
        if (Textura::Contains(id.c_str(), id.Length(), page, 2)) {
            Push(token);
            return;
        }
    }
    const ViewPtr view = View::Create(id, m_State.threadSafe);
    segment->AddView(view);
    view->SetDisplayLabel(Language(), id);
    token.view = view;
    Push(token);
}

void DefRecordReader::Ftg()
{
    if (!PopUntil(tokView, tokView))
        Fail(u"FTG must be inside of view definition.");
    const DefToken viewToken = *Top();
    if (viewToken.view.IsNull())
        return;
    for (const int end : {13, 22, 31, 40, 49, 58}) {
        if (m_Line.RestIsBlank())
            break;
        const String tagID = m_Line.Field(end);
        if (tagID.IsEmpty())
            continue;
        FieldDefPtr field;
        if (!FindField(viewToken.segment, tagID, field)) {
            // Reported; the line's next field is read all the same.
            ReportError(u"Invalid view field definition identifier %s. Segment id: %s, View id: %s",
                        tagID.SQuote(), viewToken.segment->GetID().SQuote(),
                        viewToken.view->GetID().SQuote());
            continue;
        }
        viewToken.view->AddFieldDef(field);
        DefToken token{tokViewField};
        token.segment = viewToken.segment;
        token.fieldDef = field;
        token.view = viewToken.view;
        Push(token);
    }
}

void DefRecordReader::RenameLevelOneViews(const SegmentPtr& segment, const String (&views)[3])
{
    // The views a document's root names become the segment's standard views, unless
    // the segment has views of those names already.
    const String standard[3] = {View::GetShortViewID(), View::GetStandardViewID(), View::GetExtendedViewID()};
    for (int i = 0; i < 3; ++i) {
        if (views[i].IsEmpty())
            continue;
        ViewPtr view;
        if (segment->FindView(standard[i], view, true) || !segment->FindView(views[i], view, false))
            continue;
        segment->RemoveView(view);
        view->SetID(standard[i]);
        segment->AddView(view);
    }
}

void DefRecordReader::JoinCompoundTitle(const SegmentPtr& segment, const FieldDefPtr& field)
{
    if (m_State.titleLimit < 1)
        return;
    int& count = m_State.titleCounts[Textura::ToStdString(segment->GetID())];
    if (count > m_State.titleLimit)
        return;
    CompoundTitlePtr title;
    const Holdwell::CoPtr<SegmentImpl> impl(segment);
    for (auto titles = impl->GetCompoundTitlesIterator(); !titles.AtEnd(); titles.Next())
        if (titles.c_At().first == Language())
            title = titles.c_At().second;
    if (title.IsNull())
        title = segment->CreateCompoundTitle(Language());
    CompoundTitleImpl* const titleImpl = CompoundTitleImpl::From(title.Get());
    const PathPanelMask::ExpressionPtr node(PathPanelMask::New<PathPanelMask::Field>(field->GetTagPath()));
    const PathPanelMask::ExpressionPtr mask = titleImpl->GetMask();
    titleImpl->SetMask(mask.IsNull()
                           ? node
                           : PathPanelMask::ExpressionPtr(
                                 PathPanelMask::New<PathPanelMask::Separator>(mask, String(u" ~ "), node)));
    ++count;
}

} // namespace Private
} // namespace KelmarDef
