// The definitions that a definition set holds besides tags, delimiter rules and
// enumeration types, as far as the set itself needs them. Each grows to its full
// interface with its own unit; the set reaches them only through what is here.
#pragma once

#include <KelmarDef_DelimiterRule.h>
#include <KelmarDef_FieldDef.h>
#include <KelmarDef_IndexEntry.h>
#include <KelmarDef_IndexSection.h>

#include <Holdwell_AutoPtr.h>
#include <Holdwell_CoPtr.h>
#include <Holdwell_RefObject.h>
#include <Loomer_MTRefObject.h>
#include <Textura_LightString.h>
#include <Textura_String.h>

#include <platform/com.h>

namespace KelmarDef {

struct IDefinitionSet;
struct ISegment;

// An index definition: its ID, its attachment to a set (which files it in the set's
// table) and the look-up of its sections.
class IndexDef : public Loomer::MTRefObject
{
public:
    explicit IndexDef(bool threadSafe) : Loomer::MTRefObject(threadSafe) {}
    ~IndexDef() override = default;
    virtual Textura::StringT<char16_t> GetID() const = 0;
    // Takes the definition out of its former set's table and enters it into the new
    // set's (none for null).
    virtual void SetDefinitionSet(IDefinitionSet* set) = 0;
    virtual bool Find(const Textura::StringT<char16_t>& sectionID, Holdwell::AutoPtr<IndexSection>& out) = 0;
};

// A block definition: the ID by which the set files it and the segment whose fields
// its blocks hold.
struct IBlockDef : public IUnknown
{
    virtual Textura::StringT<char16_t> GetID() const = 0;
    // Empty while no segment is set.
    virtual Holdwell::CoPtr<ISegment> GetSegment() = 0;
    virtual Holdwell::CoPtrC<ISegment> GetSegment() const = 0;
    // Ordinal after simple case folding; negative, 0 or positive.
    virtual int CompareID(const Textura::LightStringT<char16_t>& id) const = 0;
    // The segment's ID; fails as a null pointer without segment.
    virtual Textura::StringT<char16_t> GetSegmentID() const = 0;
    // Without labels of its own, the segment's label (fails without segment);
    // otherwise its own for the language, empty when it has none for it.
    virtual Textura::StringT<char16_t> GetDisplayLabel(LCID language) const = 0;
    virtual int GetDisplayLabelCount() const = 0;
    // An empty label removes the language's entry.
    virtual void SetDisplayLabel(LCID language, const Textura::StringT<char16_t>& label) = 0;
    virtual void SetID(const Textura::StringT<char16_t>& id) = 0;
    virtual void SetSegment(Holdwell::CoPtr<ISegment> segment) = 0;

protected:
    ~IBlockDef() = default;
};

// A document definition: the ID of its root block definition, its display label (the
// root's label in a language), the SQL table that holds its documents, whether it
// holds a segment, and its root block definition.
struct IDocumentDef : public IUnknown
{
    virtual Textura::StringT<char16_t> GetID() const = 0;
    // Empty while no root block definition is set.
    virtual Holdwell::CoPtr<IBlockDef> GetRootBlockDef() = 0;
    virtual Holdwell::CoPtrC<IBlockDef> GetRootBlockDef() const = 0;
    virtual Textura::StringT<char16_t> GetDisplayLabel(LCID language) const = 0;
    // The name of the SQL table that holds documents of this type.
    virtual Textura::StringT<char16_t> GetSqlDest() const = 0;
    virtual bool ContainsSegment(const Textura::LightStringT<char16_t>& segmentID) const = 0;
    // The root's comparison of IDs.
    virtual int CompareID(const Textura::LightStringT<char16_t>& id) const = 0;
    virtual bool ContainsBlockDef(const Textura::LightStringT<char16_t>& id) const = 0;
    // The segment of the first block definition whose segment ID equals the one sought,
    // respecting case; the out pointer is emptied when there is none.
    virtual bool FindSegment(const Textura::LightStringT<char16_t>& segmentID,
                             Holdwell::CoPtrC<ISegment>& out) const = 0;
    virtual bool HasRootBlockDef() const = 0;
    // Empty when not attached.
    virtual Holdwell::CoPtrC<IDefinitionSet> GetDefinitionSet() const = 0;
    // Leaves the former set's tables (only the entries that are these very objects)
    // and enters the new set's (none for null); an entry present there stays.
    virtual void SetDefinitionSet(IDefinitionSet* set) = 0;
    // Replaces the root block definition (not empty), in the set's tables too.
    virtual void SetRootBlockDef(Holdwell::CoPtr<IBlockDef> root) = 0;
    virtual void SetSqlDest(const Textura::StringT<char16_t>& table) = 0;
    // "T.C1, T.C2": for each tag ID in order, the first column of its root-segment field
    // stored in the table (this definition's own for an empty name); a field stored
    // elsewhere adds nothing; a tag ID without field definition raises.
    virtual Textura::StringT<char16_t> GetSQLColumnList(vosk::IteratorT_<Textura::StringT<char16_t>> tagIDs,
                                                        const Textura::StringT<char16_t>& table) const = 0;

protected:
    ~IDocumentDef() = default;
};

// The members that segments hold. Each gets its operations with its own unit; until
// then a segment keeps none of them and its look-ups for them find nothing.
class View : public Loomer::MTRefObject
{
public:
    // The ID of the view that shows every field.
    static const char16_t* GetAllFieldsViewID() { return u"All Fields"; }
    virtual Textura::StringT<char16_t> GetID() const = 0;
    // Whether the view shows the field definition with exactly this tag ID.
    virtual bool ContainsFieldDef(const Textura::LightStringT<char16_t>& tagID) const = 0;

protected:
    explicit View(bool threadSafe) : Loomer::MTRefObject(threadSafe) {}
};
class Reference : public Loomer::MTRefObject
{
protected:
    explicit Reference(bool threadSafe) : Loomer::MTRefObject(threadSafe) {}
};
class VirtualIndexTerm : public Loomer::MTRefObject
{
protected:
    explicit VirtualIndexTerm(bool threadSafe) : Loomer::MTRefObject(threadSafe) {}
};
class FrameDefNode : public Loomer::MTRefObject
{
protected:
    explicit FrameDefNode(bool threadSafe) : Loomer::MTRefObject(threadSafe) {}
};
class FrameDef : public FrameDefNode
{
protected:
    explicit FrameDef(bool threadSafe) : FrameDefNode(threadSafe) {}
};
class FrameDefConditionalGroup : public FrameDefNode
{
protected:
    explicit FrameDefConditionalGroup(bool threadSafe) : FrameDefNode(threadSafe) {}
};
class FrameDefTree : public Loomer::MTRefObject
{
protected:
    explicit FrameDefTree(bool threadSafe) : Loomer::MTRefObject(threadSafe) {}
};
// Masks are KelmarDef_PathPanelMaskExpressions.h.
namespace PathPanelMask {
class Expression;
} // namespace PathPanelMask

struct ICompoundTitle : public IUnknown
{
protected:
    ~ICompoundTitle() = default;
};

// A paragraph field's definition: the views that show the paragraph, the one of
// them that is required, and where a new paragraph's block goes. Its ID is its
// field definition's tag ID.
struct IParagraphDef : public IUnknown
{
    virtual int CompareID(const Textura::LightStringT<char16_t>& id) const = 0;
    virtual int CompareID(const Holdwell::CoPtrC<IParagraphDef>& other) const = 0;
    virtual int GetHashValue() const = 0;
    // Any of the views shows the field; fails "!tagID.IsEmpty()" for an empty ID.
    virtual bool ContainsFieldDef(const Textura::LightStringT<char16_t>& tagID) const = 0;
    virtual bool RequiredViewContainsFieldDef(const Textura::LightStringT<char16_t>& tagID) const = 0;
    virtual bool HasRequiredView() const = 0;
    virtual Textura::StringT<char16_t> GetDisplayLabel(unsigned long lcid) const = 0;
    // Empty once the field definition has gone.
    virtual Holdwell::AutoPtrC<FieldDef> GetFieldDef() const = 0;
    virtual Textura::StringT<char16_t> GetTagID() const = 0;
    virtual ParagraphLocationEnum GetLocation() const = 0;
    virtual Holdwell::AutoPtrC<View> GetRequiredView() const = 0;
    virtual vosk::IteratorT_<Holdwell::AutoPtr<View>> GetViews() const = 0;
    virtual int GetViewCount() const = 0;
    // "kx:Paragraph" with its "kx:ViewRef" elements.
    virtual void WriteXML(Markwell::XMLWriteStream& stream) const = 0;
    // A view whose ID is present is not added again.
    virtual void AddView(Holdwell::AutoPtr<View> view) = 0;
    virtual void SetRequiredView(Holdwell::AutoPtr<View> view) = 0;
    virtual void RemoveRequiredView(Holdwell::AutoPtr<View> view) = 0;
    // Removes the view with that ID and leaves no required view.
    virtual void RemoveView(Holdwell::AutoPtr<View> view) = 0;
    // The very object, not one with its ID.
    virtual bool IsRequiredView(Holdwell::AutoPtr<View> view) const = 0;

protected:
    ~IParagraphDef() = default;
};
using IParagraphDefPtr = Holdwell::CoPtr<IParagraphDef>;
using IParagraphDefPtrC = Holdwell::CoPtrC<IParagraphDef>;

// A paragraph for the field definition, which then holds it (1021 for a field whose
// display type is neither undefined nor RichEdit1).
IParagraphDefPtr CreateParagraph(bool threadSafe, Holdwell::AutoPtr<FieldDef> fieldDef);

// Empty definitions: no ID, segment, labels, root, set or SQL table.
Holdwell::CoPtr<IBlockDef> CreateBlockDef(bool threadSafe);
Holdwell::CoPtr<IDocumentDef> CreateDocumentDef(bool threadSafe);

} // namespace KelmarDef

PLATFORM_DEFINE_UUID(KelmarDef::ICompoundTitle, 0x3423ccbf, 0x7825, 0x4d69, 0x8f, 0x47, 0x96, 0x0b, 0x66,
                     0xec, 0x4d, 0x94);
PLATFORM_DEFINE_UUID(KelmarDef::IParagraphDef, 0xCFAFD89A, 0x7E44, 0x45FB, 0xA8, 0xAA, 0x9F, 0xB1, 0xA2, 0x64,
                     0x84, 0xD1);
PLATFORM_DEFINE_UUID(KelmarDef::IDocumentDef, 0xb3c2e372, 0x963d, 0x416b, 0x8c, 0xfd, 0xe5, 0x85, 0x48, 0xc5,
                     0x3f, 0x0c);
PLATFORM_DEFINE_UUID(KelmarDef::IBlockDef, 0x10916344, 0x659b, 0x4cd8, 0xaa, 0x18, 0xab, 0x3d, 0xd8, 0x37,
                     0x70, 0xa3);
