// A run-time view of a segment: whether a field, or a field definition in a block,
// is shown. Built from a view id of the segment or a view object, or as one of the
// kinds that are no lists (all fields, compressed, hierarchical); views may be
// merged. The kinds:
//
//   | kind           | built from                 | shows                                  |
//   |----------------|----------------------------|----------------------------------------|
//   | vtAllFields    | "All Fields"               | every field but paragraphs; those listed |
//   | vtCompressed   | "Compressed"               | those listed, and every non-empty field |
//   | vtHierarchical | "Hierarchisch"             | as vtCompressed                        |
//   | vtExtended     | "Extended"                 | those listed (*)                       |
//   | vtStandard     | "Standard"                 | those listed (*)                       |
//   | vtCustom       | any other id, a view object | those listed                          |
//
// (*) and every non-empty field when the session's document service shows all
// non-empty fields in views; the setting is read on every question, and a view
// without a session reads it as off.
#pragma once

#include <kelmardoc_documentsession.h>

#include <Holdwell_AutoPtr.h>
#include <Holdwell_CoPtr.h>
#include <Holdwell_RefObject.h>
#include <KelmarDef_FieldDef.h>
#include <KelmarDef_Segment.h>
#include <KelmarDef_View.h>
#include <Textura_String.h>
#include <vosk_HashTables.h>
#include <vosk_Iterators.h>

namespace KelmarDoc {

class Block;
class Field;
class Session;

class DynamicView : public Holdwell::RefObject
{
public:
    using String = Textura::StringT<char16_t>;
    using FieldDefPtrC = Holdwell::AutoPtrC<KelmarDef::FieldDef>;

    enum ViewType
    {
        vtAllFields = 0,
        vtCompressed = 1,
        vtHierarchical = 2,
        vtExtended = 3,
        vtStandard = 4,
        vtCustom = 5,
    };

    using SessionPtrC = Holdwell::AutoPtrC<Session>;

    // The kind from the id (compared exactly); the segment's view of that id merged
    // for the listing kinds.
    // Without a session the show-all-non-empty setting reads as off.
    DynamicView(const Holdwell::CoPtrC<KelmarDef::ISegment>& segment, const String& viewID);
    DynamicView(const Holdwell::CoPtrC<KelmarDef::ISegment>& segment, const String& viewID,
                const SessionPtrC& session);
    explicit DynamicView(const KelmarDef::ViewPtrC& view);
    DynamicView(const KelmarDef::ViewPtrC& view, const SessionPtrC& session);
    // One of the kinds that are no lists (not vtCustom).
    explicit DynamicView(ViewType type);
    DynamicView(ViewType type, const SessionPtrC& session);
    DynamicView(const DynamicView& other);
    ~DynamicView() override;

    // For the block's segment, with the session of the block's persistent document
    // (none for a block of a plain document).
    static Holdwell::AutoPtr<DynamicView> CreateView(const Holdwell::AutoPtrC<Block>& block,
                                                     const String& viewID);
    static Holdwell::AutoPtr<DynamicView> CreateView(const KelmarDef::ViewPtrC& view);
    static Holdwell::AutoPtr<DynamicView> CreateView(const KelmarDef::ViewPtrC& view,
                                                     const SessionPtrC& session);
    static Holdwell::AutoPtr<DynamicView> CreateFullView();
    static Holdwell::AutoPtr<DynamicView> CreateFullView(const SessionPtrC& session);
    static Holdwell::AutoPtr<DynamicView> CreateCompressedView();
    static Holdwell::AutoPtr<DynamicView> CreateCompressedView(const SessionPtrC& session);
    static Holdwell::AutoPtr<DynamicView> CreateHierarchicalView();
    static Holdwell::AutoPtr<DynamicView> CreateHierarchicalView(const SessionPtrC& session);

    void Merge(const String& viewID);
    // Adds the view's definitions, one per tag id (the first stays).
    void Merge(const KelmarDef::ViewPtrC& view);
    // Raises "Could not find any View with ID=%s in Segment %s" for an unknown id.
    KelmarDef::ViewPtr GetViewByID(const String& viewID) const;

    bool Contains(const Holdwell::AutoPtrC<Field>& field) const;
    // The same for a field the caller holds: the all-fields view answers from the
    // field's definition without taking a count of either.
    bool ContainsField_(const Field& field) const;
    bool Contains(const Holdwell::AutoPtrC<Block>& block, const FieldDefPtrC& fieldDef) const;
    // The same for a definition the caller holds: the all-fields view answers from the
    // definition without taking a count of it.
    bool ContainsDef_(const Holdwell::AutoPtrC<Block>& block, const KelmarDef::FieldDef& fieldDef) const;
    ViewType GetType() const { return m_Type; }
    // In the set's own order.
    vosk::IteratorT_<FieldDefPtrC> GetFieldDefs() const;

private:
    struct ByTagTraits
    {
        static int HashValue(const FieldDefPtrC& fieldDef) { return fieldDef->GetTagID().GetHashValue(); }
        static bool Equal(const FieldDefPtrC& a, const FieldDefPtrC& b);
    };

    // Those of the public ones, with the session as the document model sees it.
    DynamicView(const DocumentSessionPtrC& session, const Holdwell::CoPtrC<KelmarDef::ISegment>& segment,
                const String& viewID);
    DynamicView(const DocumentSessionPtrC& session, const KelmarDef::ViewPtrC& view);
    DynamicView(const DocumentSessionPtrC& session, ViewType type);

    bool ShowsNonEmpty_() const;

    DocumentSessionPtrC m_pSession;
    Holdwell::CoPtrC<KelmarDef::ISegment> m_pSegment;
    vosk::HashTableT<FieldDefPtrC, ByTagTraits> m_FieldDefs;
    ViewType m_Type;
};

using DynamicViewPtr = Holdwell::AutoPtr<DynamicView>;
using DynamicViewPtrC = Holdwell::AutoPtrC<DynamicView>;

} // namespace KelmarDoc
