/*
 * Decides which fields of a block a view shows. The view's type is worked out from its ID or given
 * directly, and the field definitions of one or more views are merged into a list. The Contains
 * methods ask in turn whether the type shows the field, whether the list has it, and whether a
 * filled field is shown regardless. For standard and extended views that last answer comes from
 * the document session, so a view built without a session shows just its listed fields.
 */
#include <kelmardoc_dynamicview.h>

#include <kelmardoc_block.h>
#include <kelmardoc_document.h>
#include <kelmardoc_field.h>

#include <Faulter_Errors.h>
#include <KelmarDef_DefinitionSet.h>
#include <Textura_Compare.h>

namespace KelmarDoc {

namespace {

constexpr const char kFile[] = "source\\kelmardoc_dynamicview";

bool Same(const Textura::StringT<char16_t>& a, const Textura::StringT<char16_t>& b)
{
    return Textura::StrCompareBinary(a.c_str(), a.Length(), b.c_str(), b.Length()) == 0;
}

DynamicView::ViewType TypeOf(const Textura::StringT<char16_t>& id)
{
    if (Same(id, KelmarDef::View::GetAllFieldsViewID()))
        return DynamicView::vtAllFields;
    if (Same(id, KelmarDef::View::GetCompressedViewID()))
        return DynamicView::vtCompressed;
    if (Same(id, KelmarDef::View::GetHierarchicalViewTitle()))
        return DynamicView::vtHierarchical;
    if (Same(id, KelmarDef::View::GetExtendedViewID()))
        return DynamicView::vtExtended;
    if (Same(id, KelmarDef::View::GetStandardViewID()))
        return DynamicView::vtStandard;
    // Any other ID is taken for a custom view. Whether the segment really has such a view comes
    // out later, when the constructor merges it.
    return DynamicView::vtCustom;
}

// These types draw their fields from a view definition in the segment. The others go by their type
// alone and start with an empty list.
bool Listing(DynamicView::ViewType type)
{
    return type == DynamicView::vtExtended || type == DynamicView::vtStandard ||
           type == DynamicView::vtCustom;
}

} // namespace

bool DynamicView::ByTagTraits::Equal(const FieldDefPtrC& a, const FieldDefPtrC& b)
{
    // Definitions match by tag ID, so two separate definition objects with the same tag count as
    // one field. Neither pointer may be null.
    return Same(a->GetTagID(), b->GetTagID());
}

DynamicView::DynamicView(const Holdwell::CoPtrC<KelmarDef::ISegment>& segment, const String& viewID)
    : DynamicView(DocumentSessionPtrC(), segment, viewID)
{}

DynamicView::DynamicView(const DocumentSessionPtrC& session,
                         const Holdwell::CoPtrC<KelmarDef::ISegment>& segment, const String& viewID)
    : m_pSession(session), m_pSegment(segment), m_Type(TypeOf(viewID))
{
    if (m_pSegment.IsNull())
        Faulter::ThrowAssertException("!m_pSegment.IsEmpty()", kFile, __LINE__);
    // Merging looks the view up in the segment, so it has to follow the null check above.
    if (Listing(m_Type))
        Merge(viewID);
}

DynamicView::DynamicView(const KelmarDef::ViewPtrC& view) : DynamicView(DocumentSessionPtrC(), view) {}

// A view passed as an object is treated as custom whatever its ID, so the session's setting for
// filled fields does not affect it.
DynamicView::DynamicView(const DocumentSessionPtrC& session, const KelmarDef::ViewPtrC& view)
    : m_pSession(session), m_Type(vtCustom)
{
    if (view.IsNull())
        Faulter::ThrowAssertException("!pView.IsEmpty()", kFile, __LINE__);
    // Kept so that other views of the same segment can later be merged by ID.
    m_pSegment = view->GetSegment();
    Merge(view);
}

DynamicView::DynamicView(ViewType type) : DynamicView(DocumentSessionPtrC(), type) {}

DynamicView::DynamicView(const DocumentSessionPtrC& session, ViewType type)
    : m_pSession(session), m_Type(type)
{
    // A custom view is nothing but its list, and here there is neither a view nor a segment to
    // fill it from.
    if (m_Type == vtCustom)
        Faulter::ThrowAssertException("m_Type != vtCustom", kFile, __LINE__);
}

DynamicView::DynamicView(const DynamicView& other)
    : Holdwell::RefObject(), m_pSession(other.m_pSession), m_pSegment(other.m_pSegment), m_Type(other.m_Type)
{
    for (auto it = other.m_FieldDefs.GetFirst(); !it.AtEnd(); it.Next())
        m_FieldDefs.Add(it.cref_At());
}

DynamicView::~DynamicView() = default;

DynamicViewPtr DynamicView::CreateView(const Holdwell::AutoPtrC<Block>& block, const String& viewID)
{
    if (block.IsNull())
        Faulter::ThrowAssertException("!pBlock.IsEmpty()", kFile, __LINE__);
    // Blocks of plain documents have views too; they read the setting as off.
    DocumentSessionPtrC session;
    const Holdwell::AutoPtrC<Document> document = block->GetDocument();
    if (!document.IsNull())
        session = document->GetDocumentSession_();
    return DynamicViewPtr(new DynamicView(session, block->GetSegment(), viewID));
}

DynamicViewPtr DynamicView::CreateView(const KelmarDef::ViewPtrC& view)
{
    return DynamicViewPtr(new DynamicView(view));
}

DynamicViewPtr DynamicView::CreateFullView()
{
    return DynamicViewPtr(new DynamicView(vtAllFields));
}

DynamicViewPtr DynamicView::CreateCompressedView()
{
    return DynamicViewPtr(new DynamicView(vtCompressed));
}

DynamicViewPtr DynamicView::CreateHierarchicalView()
{
    return DynamicViewPtr(new DynamicView(vtHierarchical));
}

void DynamicView::Merge(const String& viewID)
{
    if (viewID.IsEmpty())
        Faulter::ThrowAssertException("!strViewID.IsEmpty()", kFile, __LINE__);
    Merge(KelmarDef::ViewPtrC(GetViewByID(viewID)));
}

// Adds to the list and leaves the type alone. After merging views with A, B and B, C the view
// contains A, B and C, and a standard view still follows the session's setting.
void DynamicView::Merge(const KelmarDef::ViewPtrC& view)
{
    if (view.IsNull())
        Faulter::ThrowAssertException("!pView.IsEmpty()", kFile, __LINE__);
    for (auto it = view->GetFieldDefsIterator(); !it.AtEnd(); it.Next())
        m_FieldDefs.Add(FieldDefPtrC(it.c_At()));
}

// Throws when the view is not found, so callers need no null check on the result.
KelmarDef::ViewPtr DynamicView::GetViewByID(const String& viewID) const
{
    if (viewID.IsEmpty())
        Faulter::ThrowAssertException("!strViewID.IsEmpty()", kFile, __LINE__);
    if (m_pSegment.IsNull())
        Faulter::ThrowAssertException("!m_pSegment.IsEmpty()", kFile, __LINE__);
    KelmarDef::ViewPtrC view;
    if (!m_pSegment->FindView(viewID, view, false)) {
        const Holdwell::CoPtrC<KelmarDef::IDefinitionSet> set = m_pSegment->GetDefinitionSet();
        const unsigned long language = set.IsNull() ? 0 : set->GetLanguage();
        // A segment without a title in the language is named by its id.
        String segment = m_pSegment->GetDisplayLabel(language);
        if (segment.IsEmpty())
            segment = m_pSegment->GetID();
        Faulter::ThrowException(u"Could not find any View with ID=%s in Segment %s", viewID.SQuote(),
                                segment.SQuote());
    }
    KelmarDef::ViewPtr result;
    // The result is the same object the lookup found, not a copy, so a change made through it
    // changes that definition.
    result.Attach(const_cast<KelmarDef::View*>(view.Get()), true);
    return result;
}

// Says whether a filled field is shown although it is not listed: yes for compressed and
// hierarchical views, by session setting for standard and extended ones, no for custom and
// all-fields views.
bool DynamicView::ShowsNonEmpty_() const
{
    switch (m_Type) {
    case vtCompressed:
    case vtHierarchical:
        return true;
    case vtStandard:
    case vtExtended: {
        if (m_pSession.IsNull())
            return false;
        return m_pSession->GetShowAllNonEmptyFieldsInViews_();
    }
    default:
        return false;
    }
}

bool DynamicView::Contains(const Holdwell::AutoPtrC<Field>& field) const
{
    if (field.IsNull())
        Faulter::ThrowAssertException("!pField.IsEmpty()", kFile, __LINE__);
    const FieldDefPtrC fieldDef = field->GetFieldDef();
    // Paragraph fields are excepted even from the all-fields view; they appear there only if a
    // merged view lists them.
    if (m_Type == vtAllFields && !fieldDef->IsParagraph())
        return true;
    if (m_FieldDefs.Contains(fieldDef))
        return true;
    // In a compressed view with an empty list, a field with a value is shown and an empty one is
    // not.
    return ShowsNonEmpty_() && !field->IsEmpty();
}

bool DynamicView::ContainsField_(const Field& field) const
{
    const KelmarDef::FieldDef* fieldDef = field.GetFieldDef_();
    // Answers the all-fields case before a counted pointer to the field has to be made.
    if (fieldDef && m_Type == vtAllFields && !fieldDef->IsParagraph())
        return true;
    FieldPtrC held;
    held.Attach(&field, true);
    return Contains(held);
}

bool DynamicView::Contains(const Holdwell::AutoPtrC<Block>& block, const FieldDefPtrC& fieldDef) const
{
    if (fieldDef.IsNull())
        Faulter::ThrowAssertException("!pFieldDef.IsEmpty()", kFile, __LINE__);
    if (m_Type == vtAllFields && !fieldDef->IsParagraph())
        return true;
    if (m_FieldDefs.Contains(fieldDef))
        return true;
    if (!ShowsNonEmpty_())
        return false;
    // The block matters only for this last test, so a null block is accepted whenever the type or
    // the list has already decided.
    if (block.IsNull())
        Faulter::ThrowAssertException("!pBlock.IsEmpty()", kFile, __LINE__);
    FieldPtrC field;
    // A field the block does not have counts as empty and is not shown.
    return block->FindChildField(fieldDef->GetTagID(), field, false) && !field->IsEmpty();
}

bool DynamicView::ContainsDef_(const Holdwell::AutoPtrC<Block>& block,
                               const KelmarDef::FieldDef& fieldDef) const
{
    if (m_Type == vtAllFields && !fieldDef.IsParagraph())
        return true;
    FieldDefPtrC held;
    held.Attach(&fieldDef, true);
    return Contains(block, held);
}

// Yields the merged definitions only. An all-fields or compressed view can have none and still
// show fields, so an empty result does not mean an empty view.
vosk::IteratorT_<DynamicView::FieldDefPtrC> DynamicView::GetFieldDefs() const
{
    return vosk::IteratorT_<FieldDefPtrC>(m_FieldDefs.GetFirst());
}

} // namespace KelmarDoc
