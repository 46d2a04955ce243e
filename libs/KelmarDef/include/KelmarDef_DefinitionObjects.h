// The definitions that a definition set holds besides tags, delimiter rules and
// enumeration types, as far as the set itself needs them. Each grows to its full
// interface with its own unit; the set reaches them only through what is here
// (document and block definitions: KelmarDef_DocumentDef.h).
#pragma once

#include <KelmarDef_CompoundTitle.h>
#include <KelmarDef_DelimiterRule.h>
#include <KelmarDef_DocumentDef.h>
#include <KelmarDef_FieldDef.h>
#include <KelmarDef_FrameDef.h>
#include <KelmarDef_IndexDef.h>
#include <KelmarDef_IndexEntry.h>
#include <KelmarDef_IndexSection.h>
#include <KelmarDef_View.h>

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

// The members that segments hold. Each gets its operations with its own unit; until
// then a segment keeps none of them and its look-ups for them find nothing.
// References and virtual index terms are KelmarDef_Reference.h and
// KelmarDef_VirtualIndexTerm.h; frames are KelmarDef_FrameDef.h.
class Reference;
class VirtualIndexTerm;
// Masks are KelmarDef_PathPanelMaskExpressions.h.
namespace PathPanelMask {
class Expression;
} // namespace PathPanelMask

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

} // namespace KelmarDef

PLATFORM_DEFINE_UUID(KelmarDef::IParagraphDef, 0xCFAFD89A, 0x7E44, 0x45FB, 0xA8, 0xAA, 0x9F, 0xB1, 0xA2, 0x64,
                     0x84, 0xD1);
