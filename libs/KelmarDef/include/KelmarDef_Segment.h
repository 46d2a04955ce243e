// Segments: the field layout of one kind of block, with everything defined per
// block kind. Other code sees a segment only through ISegment.
#pragma once

#include <KelmarDef_DefinitionObjects.h>
#include <KelmarDef_DelimiterRule.h>
#include <KelmarDef_Tag.h>

#include <Holdwell_AutoPtr.h>
#include <Holdwell_CoPtr.h>
#include <Textura_LightString.h>
#include <Textura_String.h>
#include <vosk_Arrays.h>
#include <vosk_Inserters.h>
#include <vosk_Iterators.h>
#include <vosk_Pairs.h>

#include <platform/com.h>

#include <memory>
#include <vector>

namespace Actwell {
// Only named below as the target of the pointers that GetScriptableObject returns, so a
// declaration is enough here. Code that calls into the returned object must include its full
// definition.
class ScriptableObjectBase;
}
namespace Markwell {
class XMLWriteStream;
}

namespace KelmarDef {

// The method signatures below only name these types through pointers, references and template
// arguments, which lets them stay incomplete. The header for references likewise forward-declares
// ISegment, so neither of the two includes the other directly. A caller that uses members of a
// returned object must include that type's own header.
struct ICompoundTitle;
struct IParagraphDef;
class View;
class Reference;
class VirtualIndexTerm;
class FrameDef;
class FrameDefConditionalGroup;
class FrameDefNode;
class FrameDefTree;
class SqlDestTable;
class ColumnDefGroup;
class IndexEntry;
class EvalContextBase;
namespace PathPanelMask {
class Expression;
}

using ViewArray = vosk::ArrayT<Holdwell::AutoPtr<View>>;

// The segment itself is a COM-style object held by CoPtr, while parts such as fields, views and
// references travel in AutoPtr. The virtual table follows the declarations below, so adding,
// removing or reordering a method means rebuilding every caller and implementer together; a
// mismatch does not show in the interface ID, which stays the same unless it is edited too.
struct ISegment : public IUnknown
{
    using LightString = Textura::LightStringT<char16_t>;
    using String = Textura::StringT<char16_t>;

    virtual void AddCompoundTitle(unsigned long lcid, Holdwell::CoPtr<ICompoundTitle> title) = 0;
    virtual void AddParagraphDef(Holdwell::CoPtr<IParagraphDef> paragraph) = 0;
    // Takes a field path, as IsPrimaryRefField and FindFieldDefByPath do, whereas FindFieldDef and
    // FindRootFieldDef take a single Tag ID.
    virtual void SetPrimaryRefField(const LightString& fieldPath) = 0;
    virtual void AddFieldDef(Holdwell::AutoPtr<FieldDef> fieldDef) = 0;
    virtual void AddView(Holdwell::AutoPtr<View> view) = 0;
    virtual int CompareID(const LightString& id) const = 0;
    virtual int CompareID(const Holdwell::CoPtr<ISegment>& other) const = 0;
    virtual int CompareID(const Holdwell::CoPtrC<ISegment>& other) const = 0;
    virtual bool ContainsRootFieldDef(const LightString& tagID) const = 0;
    virtual bool CompoundTitleContainsField(unsigned long lcid, const LightString& tagID) const = 0;
    virtual Holdwell::CoPtr<ICompoundTitle> CreateCompoundTitle(unsigned long lcid) = 0;
    virtual vosk::IteratorT_<vosk::PairT<unsigned long, String>> GetDisplayLabelsIterator() const = 0;
    // The Find methods report success in the return value and hand the object over in the last
    // reference parameter. Nothing is promised about that parameter after false, so test the
    // result before using it.
    virtual bool FindColumnDefGroup(const LightString& name,
                                    Holdwell::AutoPtrC<ColumnDefGroup>& out) const = 0;
    // The type of the out pointer picks the overload: an AutoPtr gets the field for changing, an
    // AutoPtrC gets it read-only. The changing form is not const, so a const segment offers just
    // the AutoPtrC form. The other paired Find methods below work the same way.
    virtual bool FindFieldDefByPath(const LightString& path, Holdwell::AutoPtr<FieldDef>& out,
                                    bool rootOnly) = 0;
    virtual bool FindFieldDefByPath(const LightString& path, Holdwell::AutoPtrC<FieldDef>& out,
                                    bool rootOnly) const = 0;
    virtual bool GetDetailTagColumn(const LightString& table, String& out) const = 0;
    virtual bool GetDetailNumberColumn(const LightString& table, String& out) const = 0;
    virtual bool FindIndexEntry(const LightString& id, Holdwell::AutoPtrC<IndexEntry>& out) const = 0;
    // The lookups by bare Tag ID, with their IC variants, exist just in the changing form. Code
    // that holds a const segment has to look a field up with FindFieldDefByPath and an AutoPtrC.
    virtual bool FindFieldDef(const LightString& tagID, Holdwell::AutoPtr<FieldDef>& out) = 0;
    virtual bool FindFieldDefIC(const LightString& tagID, Holdwell::AutoPtr<FieldDef>& out) = 0;
    virtual bool FindParagraphDef(const LightString& id, Holdwell::CoPtr<IParagraphDef>& out) = 0;
    virtual bool FindParagraphDef(const LightString& id, Holdwell::CoPtrC<IParagraphDef>& out) const = 0;
    // A reference's ID is its foreign key, which is a Tag of this segment. With the pairs (Ref,
    // Number) and (Title, Name) and the foreign key Ref, the ID is "Ref", not "Title" and not
    // "Number". Reference::SetForeignKey therefore changes the ID as well.
    virtual bool FindReference(const LightString& id, Holdwell::AutoPtr<Reference>& out) = 0;
    virtual bool FindReference(const LightString& id, Holdwell::AutoPtrC<Reference>& out) const = 0;
    virtual bool FindReferenceByFieldTagID(const LightString& tagID, Holdwell::AutoPtr<Reference>& out) = 0;
    virtual bool FindReferenceByFieldTagID(const LightString& tagID,
                                           Holdwell::AutoPtrC<Reference>& out) const = 0;
    virtual bool FindRootFieldDef(const LightString& tagID, Holdwell::AutoPtr<FieldDef>& out) = 0;
    virtual bool FindRootFieldDefIC(const LightString& tagID, Holdwell::AutoPtr<FieldDef>& out) = 0;
    virtual bool FindSqlDestTable(const LightString& table, Holdwell::AutoPtr<SqlDestTable>& out) = 0;
    virtual bool FindSqlDestTable(const LightString& table, Holdwell::AutoPtrC<SqlDestTable>& out) const = 0;
    virtual bool FindView(const LightString& id, Holdwell::AutoPtr<View>& out, bool exact) = 0;
    virtual bool FindView(const LightString& id, Holdwell::AutoPtrC<View>& out, bool exact) const = 0;
    virtual bool FindVirtualIndexTerm(const LightString& primaryFieldTagID,
                                      Holdwell::AutoPtr<VirtualIndexTerm>& out) = 0;
    virtual bool FindVirtualIndexTerm(const LightString& primaryFieldTagID,
                                      Holdwell::AutoPtrC<VirtualIndexTerm>& out) const = 0;
    // The result is a bare string with no success flag. HasBlockKeyColumn is the call that answers
    // whether the table has such a column; the document key and parent block key columns have the
    // same pairing.
    virtual String GetBlockKeyColumn(const LightString& table) const = 0;
    virtual String GetCompoundTitle(unsigned long lcid, EvalContextBase* context) const = 0;
    virtual int GetCompoundTitleCount() const = 0;
    // References resolve their source document definition and source segment through this set.
    // While the segment is detached, those resolutions fail an assertion, so attach the segment
    // before asking a reference for its source.
    virtual Holdwell::CoPtr<IDefinitionSet> GetDefinitionSet() = 0;
    virtual Holdwell::CoPtrC<IDefinitionSet> GetDefinitionSet() const = 0;
    // The set without a count taken, for a look that ends while the segment is in it;
    // null while the segment is in none.
    virtual const IDefinitionSet* GetDefinitionSet_() const = 0;
    virtual String GetDisplayLabel(unsigned long lcid) const = 0;
    virtual int GetDisplayLabelCount() const = 0;
    virtual String GetDocKeyColumn(const LightString& table) const = 0;
    virtual void GetFieldDefCaptions(vosk::InserterT<const String&>& out, unsigned long lcid) const = 0;
    // This iterator is const but yields AutoPtr, not AutoPtrC. A const segment therefore does not
    // stop a caller from changing the fields it reaches this way; the same holds for the other
    // iterators over AutoPtr below.
    virtual vosk::IteratorT_<Holdwell::AutoPtr<FieldDef>> GetFieldDefsIterator() const = 0;
    virtual Holdwell::AutoPtr<FrameDefTree> GetFrameDefTree() = 0;
    virtual Holdwell::AutoPtrC<FrameDefTree> GetFrameDefTree() const = 0;
    // Pushes the fields into an inserter supplied by the caller, and the element type of that
    // inserter selects between this overload and the read-only one.
    virtual void GetGenerationRuleFieldDefs(vosk::InserterT<const Holdwell::AutoPtr<FieldDef>&>& out) = 0;
    virtual void
    GetGenerationRuleFieldDefs(vosk::InserterT<const Holdwell::AutoPtrC<FieldDef>&>& out) const = 0;
    virtual vosk::IteratorT_<Holdwell::AutoPtr<FieldDef>> GetGenerationRuleFieldDefsIterator() const = 0;
    virtual int GetColumnDefGroupCount() const = 0;
    virtual vosk::IteratorT_<vosk::PairT<String, Holdwell::AutoPtr<ColumnDefGroup>>>
    GetColumnDefGroupsIterator() const = 0;
    virtual Holdwell::AutoPtr<ColumnDefGroup> GetColumnDefGroup(const LightString& name) = 0;
    virtual Holdwell::AutoPtrC<ColumnDefGroup> GetColumnDefGroup(const LightString& name) const = 0;
    virtual String GetID() const = 0;
    virtual int GetIDHashValue() const = 0;
    virtual Holdwell::CoPtrC<ITag> GetKeyTag() const = 0;
    virtual String GetKeyTagID() const = 0;
    virtual vosk::IteratorT_<Holdwell::CoPtr<IParagraphDef>> GetParagraphDefsIterator() const = 0;
    virtual int GetParagraphDefCount() const = 0;
    virtual String GetParentBlockKeyColumn(const LightString& table) const = 0;
    virtual int GetPathPanelMaskCount() const = 0;
    // The result is the kind of tree that PathPanelMask::Parser builds. A parser given a segment
    // checks the mask's field paths and conditions against it, so the segment's fields have to be
    // in place before a mask is parsed that way.
    virtual Holdwell::AutoPtr<PathPanelMask::Expression> GetPathPanelMask(unsigned long lcid) const = 0;
    virtual vosk::IteratorT_<vosk::PairT<unsigned long, Holdwell::AutoPtr<PathPanelMask::Expression>>>
    GetPathPanelMasksIterator() const = 0;
    virtual vosk::IteratorT_<Holdwell::AutoPtr<Reference>> GetReferencesIterator() const = 0;
    virtual vosk::IteratorT_<Holdwell::AutoPtr<FieldDef>> GetRootFieldDefsTableIterator() const = 0;
    virtual int GetRootFieldDefCount() const = 0;
    virtual void GetRootFieldDefs(vosk::InserterT<const Holdwell::AutoPtr<FieldDef>&>& out) = 0;
    virtual void GetRootFieldDefs(vosk::InserterT<const Holdwell::AutoPtrC<FieldDef>&>& out) const = 0;
    virtual vosk::IteratorT_<Holdwell::AutoPtr<FieldDef>> GetRootFieldDefsIterator() const = 0;
    // The field definitions of the tree that have a required condition, each top-level
    // one before its members, as a walk of the whole tree meets them. Made at the first
    // call after any change of the definitions and kept; a list handed out stays as it
    // was while its holder keeps it.
    virtual std::shared_ptr<const std::vector<Holdwell::AutoPtr<FieldDef>>> GetRequiredFieldDefs() const = 0;
    virtual Holdwell::AutoPtr<Actwell::ScriptableObjectBase> GetScriptableObject() = 0;
    virtual Holdwell::AutoPtrC<Actwell::ScriptableObjectBase> GetScriptableObject() const = 0;
    virtual vosk::IteratorT_<Holdwell::AutoPtr<SqlDestTable>> GetSqlDestTablesIterator() const = 0;
    virtual bool HasSqlSource() const = 0;
    // Whether any field definition of the segment has an SQL destination.
    virtual bool HasSqlDest() const = 0;
    virtual Holdwell::CoPtrC<ITag> GetTitleTag1() const = 0;
    virtual String GetTitleTag1ID() const = 0;
    virtual Holdwell::CoPtrC<ITag> GetTitleTag2() const = 0;
    virtual String GetTitleTag2ID() const = 0;
    virtual Holdwell::CoPtrC<ITag> GetTitleTag3() const = 0;
    virtual String GetTitleTag3ID() const = 0;
    // Title tag 1, 2 or 3 without a count taken, for a look that ends while the segment
    // still holds it; null when unset. Another number is an assertion failure.
    virtual const ITag* GetTitleTag_(int number) const = 0;
    // The rule goes in and comes out as AutoPtrC, so neither the segment nor its readers can alter
    // it through these pointers. To change the delimiters, set another rule.
    virtual Holdwell::AutoPtrC<DelimiterRule> GetTitleTagsDelimiterRule() const = 0;
    virtual Holdwell::AutoPtrC<View> GetView(int index) const = 0;
    virtual Holdwell::AutoPtr<View> GetView(int index) = 0;
    // Fills the caller's own array. Prefer it to GetViewsIterator when the loop calls RemoveView,
    // so that the loop does not walk the collection it is changing.
    virtual void GetViews(ViewArray& out) const = 0;
    virtual vosk::IteratorT_<Holdwell::AutoPtr<View>> GetViewsIterator() const = 0;
    virtual int GetViewCount() const = 0;
    virtual void GetVirtualIndexTerms(vosk::ArrayT<Holdwell::AutoPtr<VirtualIndexTerm>>& out) const = 0;
    virtual void GetVirtualIndexTerms(vosk::ArrayT<Holdwell::AutoPtrC<VirtualIndexTerm>>& out) const = 0;
    virtual void
    GetVirtualIndexTerms(vosk::InserterT<const Holdwell::AutoPtr<VirtualIndexTerm>&>& out) const = 0;
    virtual void
    GetVirtualIndexTerms(vosk::InserterT<const Holdwell::AutoPtrC<VirtualIndexTerm>&>& out) const = 0;
    virtual int GetVirtualIndexTermCount() const = 0;
    virtual vosk::IteratorT_<Holdwell::AutoPtr<VirtualIndexTerm>> GetVirtualIndexTermsIterator() const = 0;
    virtual bool HasBlockKeyColumn(const LightString& table) const = 0;
    virtual bool HasDocKeyColumn(const LightString& table) const = 0;
    virtual bool HasParentBlockKeyColumn(const LightString& table) const = 0;
    virtual bool IsPrimaryRefField(const LightString& fieldPath) const = 0;
    // A list taken earlier from GetRequiredFieldDefs holds its own counted pointers, so it still
    // contains a removed field and keeps it alive. Ask for the list again after removing.
    virtual void RemoveFieldDef(Holdwell::AutoPtr<FieldDef> fieldDef) = 0;
    // Attaches to a set, moves to another or detaches (null).
    virtual void SetDefinitionSet(IDefinitionSet* set) = 0;
    virtual void WriteXML(Markwell::XMLWriteStream& stream) const = 0;
    // Whatever a caller has stored under the earlier ID, or under GetIDHashValue, no longer
    // matches after this call.
    virtual void SetID(const String& id) = 0;
    // The tag is handed in as a changeable pointer, but GetKeyTag gives it back read-only. The
    // three title tags follow the same pattern.
    virtual void SetKeyTag(Holdwell::CoPtr<ITag> tag) = 0;
    virtual void SetTitleTag1(Holdwell::CoPtr<ITag> tag) = 0;
    virtual void SetTitleTag2(Holdwell::CoPtr<ITag> tag) = 0;
    virtual void SetTitleTag3(Holdwell::CoPtr<ITag> tag) = 0;
    virtual void SetTitleTagsDelimiterRule(Holdwell::AutoPtrC<DelimiterRule> rule) = 0;
    // The segment that takes a reference records itself in it through Reference::SetSegment_.
    // Until then Reference::GetSegment is empty and the source lookups of the reference fail an
    // assertion, so add the reference first and resolve it afterwards.
    virtual void AddReference(Holdwell::AutoPtr<Reference> reference) = 0;
    virtual void AddFrameDef(Holdwell::AutoPtr<FrameDef> frame) = 0;
    virtual void AddFrameDefConditionalGroup(Holdwell::AutoPtr<FrameDefConditionalGroup> group) = 0;
    virtual void AttachVirtualIndexTerm(Holdwell::AutoPtr<VirtualIndexTerm> term) = 0;
    // The pointer is passed by value, so its count keeps the reference alive for the whole call
    // even if the segment held the last other one. Once released, the reference has no owning
    // segment and can no longer resolve its source.
    virtual void RemoveReference(Holdwell::AutoPtr<Reference> reference) = 0;
    virtual void RemoveFrameDefNode(Holdwell::AutoPtr<FrameDefNode> node) = 0;
    virtual void DetachVirtualIndexTerm(Holdwell::AutoPtr<VirtualIndexTerm> term) = 0;
    virtual void SetColumnDefGroup(const LightString& name, Holdwell::AutoPtr<ColumnDefGroup> group) = 0;
    virtual void SetDisplayLabel(unsigned long lcid, const String& label) = 0;
    virtual void RemoveView(Holdwell::AutoPtr<View> view) = 0;

protected:
    // Protected and not virtual, so deleting through an ISegment pointer does not compile.
    // Lifetime is governed by AddRef and Release, normally through CoPtr.
    ~ISegment() = default;
};

using SegmentPtr = Holdwell::CoPtr<ISegment>;
using SegmentPtrC = Holdwell::CoPtrC<ISegment>;

// A new, empty, detached segment; the flag enables its lock.
SegmentPtr CreateSegment(bool threadSafe);

} // namespace KelmarDef

// Ties the interface to the ID that QueryInterface is asked for. It stands outside the namespace
// and therefore spells the full name. Modules built with different values here would not recognise
// each other's segments.
PLATFORM_DEFINE_UUID(KelmarDef::ISegment, 0xDD3F5D8C, 0xDC8E, 0x415C, 0x86, 0x58, 0x32, 0xF4, 0x2D, 0x7D,
                     0x14, 0xD7);
