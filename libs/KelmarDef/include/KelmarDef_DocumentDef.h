// Document and block definitions: what one document type of a definition set is.
//
// A document definition holds a tree of block definitions under one root block
// definition; the root's ID is the document type and the ID of the definition. Every
// other block definition's ID is the document type, ".", and the block's own name
// ("Fonds.Series"); the definition XML writes the own name only. IDs compare ignoring
// case (ordinal after simple case folding). The tree decides what the document
// definition's block table, its root and, while it is attached to a set, the set's
// block table hold: the three always equal the tree.
//
// Definitions are made empty, filled on one thread by a reader (SQL table, root
// block definition, set, further block definitions into the tree) and read-only
// afterwards; the setters take the object's lock, the getters do not.
//
// The XML form:
//
//   kx:DocumentDef   SqlDest (only when not empty), then its root's kx:BlockDef
//   kx:BlockDef      ID (the whole ID for a root, the own name below it), Segment,
//                    KeyTag (always, also empty), LevelTag (only when set), its own
//                    kx:DisplayLabel elements (Language in hexadecimal, Value), then
//                    the kx:BlockDef of each child in child order
#pragma once

#include <KelmarDef_FieldDef.h>
#include <KelmarDef_Tag.h>

#include <Holdwell_AutoPtr.h>
#include <Holdwell_CoPtr.h>
#include <Textura_LightString.h>
#include <Textura_String.h>
#include <vosk_Arrays.h>
#include <vosk_Inserters.h>
#include <vosk_Iterators.h>

#include <platform/com.h>

namespace Actwell {
class ScriptableObjectBase;
}
namespace Markwell {
class XMLWriteStream;
}

namespace KelmarDef {

struct IDefinitionSet;
struct IDocumentDef;
struct ISegment;
class ColumnDefGroup;

// A block definition: one kind of block of a document type, with the segment whose
// fields its blocks hold. Operations that need the segment raise the null-pointer
// error without one, unless they say otherwise.
struct IBlockDef : public IUnknown
{
    using LightString = Textura::LightStringT<char16_t>;
    using String = Textura::StringT<char16_t>;

    // The two labels in the language, by the locale comparison of that language
    // (string sort).
    virtual int CompareDisplayLabel(const Holdwell::CoPtrC<IBlockDef>& other, LCID language) const = 0;
    virtual int CompareID(const LightString& id) const = 0;
    virtual int CompareID(const Holdwell::CoPtr<IBlockDef>& other) const = 0;
    virtual int CompareID(const Holdwell::CoPtrC<IBlockDef>& other) const = 0;
    // The segment's comparison of its ID.
    virtual int CompareSegmentID(const LightString& segmentID) const = 0;
    virtual int CompareSegmentID(const Holdwell::CoPtr<IBlockDef>& other) const = 0;
    virtual int CompareSegmentID(const Holdwell::CoPtrC<IBlockDef>& other) const = 0;
    // A direct child has the ID; the other's parent is this definition (empty: false;
    // another class raises the invalid-cast error).
    virtual bool ContainsChildBlockDef(const LightString& id) const = 0;
    virtual bool ContainsChildBlockDef(const Holdwell::CoPtr<IBlockDef>& other) const = 0;
    virtual bool ContainsChildBlockDef(const Holdwell::CoPtrC<IBlockDef>& other) const = 0;
    // The direct child whose ID is this definition's own (a block type nested in
    // itself). The first argument is not read.
    virtual bool FindChildBlockDef(const LightString& unused, Holdwell::CoPtr<IBlockDef>& out) = 0;
    virtual bool FindChildBlockDef(const LightString& unused, Holdwell::CoPtrC<IBlockDef>& out) const = 0;
    // The first child, in child order, whose segment has the ID.
    virtual bool FindChildBlockDefBySegmentID(const LightString& segmentID,
                                              Holdwell::CoPtr<IBlockDef>& out) = 0;
    virtual bool FindChildBlockDefBySegmentID(const LightString& segmentID,
                                              Holdwell::CoPtrC<IBlockDef>& out) const = 0;
    // The segment's column group of the name, else its group "Default"; false
    // without segment.
    virtual bool FindColumnDefGroup(const LightString& name,
                                    Holdwell::AutoPtrC<ColumnDefGroup>& out) const = 0;
    virtual int GetChildBlockDefCount() const = 0;
    virtual vosk::IteratorT_<Holdwell::CoPtr<IBlockDef>> GetChildBlockDefs() const = 0;
    // The document definition's set; empty outside a document definition or a set.
    virtual Holdwell::CoPtr<IDefinitionSet> GetDefinitionSet() = 0;
    virtual Holdwell::CoPtrC<IDefinitionSet> GetDefinitionSet() const = 0;
    // Without labels of its own, the segment's; otherwise its own for the language,
    // empty when it has none for it.
    virtual String GetDisplayLabel(LCID language) const = 0;
    virtual int GetDisplayLabelCount() const = 0;
    // The document definition of the tree the definition is in; empty outside one.
    virtual Holdwell::CoPtr<IDocumentDef> GetDocumentDef() = 0;
    virtual Holdwell::CoPtrC<IDocumentDef> GetDocumentDef() const = 0;
    // The segment's captions; without segment the destination is only emptied.
    virtual void GetFieldDefCaptions(vosk::InserterT<const String&>& out, LCID language) const = 0;
    virtual String GetID() const = 0;
    // Equal IDs ignoring case hash alike.
    virtual int GetIDHashValue() const = 0;
    virtual void GetChildBlockDefs(vosk::InserterT<const Holdwell::CoPtr<IBlockDef>&>& out) const = 0;
    // The segment's top-level field definitions (none without segment).
    virtual void GetRootFieldDefs(vosk::ArrayT<Holdwell::AutoPtrC<FieldDef>>& out) const = 0;
    // The segment's top-level field definition of the key tag's ID (empty when it has
    // none); raises without key tag or segment.
    virtual Holdwell::AutoPtrC<FieldDef> GetKeyFieldDef() const = 0;
    virtual Holdwell::CoPtrC<ITag> GetKeyTag() const = 0;
    // The key tag without a counted reference (null without one), held by the definition.
    virtual const ITag* GetKeyTag_() const = 0;
    virtual String GetKeyTagID() const = 0;
    // 0 for a root, the parent's level plus one below it.
    virtual int GetLevel() const = 0;
    virtual Holdwell::CoPtrC<ITag> GetLevelTag() const = 0;
    virtual String GetLevelTagID() const = 0;
    // The deepest level of the definition's subtree.
    virtual int GetMaxLevel() const = 0;
    virtual Holdwell::CoPtrC<IBlockDef> GetParentBlockDef() const = 0;
    virtual vosk::IteratorT_<Holdwell::AutoPtr<FieldDef>> GetRootFieldDefsTableIterator() const = 0;
    virtual Holdwell::CoPtr<ISegment> GetSegment() = 0;
    virtual Holdwell::CoPtrC<ISegment> GetSegment() const = 0;
    // The segment without a counted reference (null without one): the block definition
    // holds it as long as it lives, and a shared definition's count is not touched.
    virtual const ISegment* GetSegment_() const = 0;
    virtual String GetSegmentID() const = 0;
    // The segment's title tags; empty without segment.
    virtual Holdwell::CoPtrC<ITag> GetTitleTag1() const = 0;
    virtual String GetTitleTag1ID() const = 0;
    virtual Holdwell::CoPtrC<ITag> GetTitleTag2() const = 0;
    virtual String GetTitleTag2ID() const = 0;
    virtual Holdwell::CoPtrC<ITag> GetTitleTag3() const = 0;
    virtual String GetTitleTag3ID() const = 0;
    virtual void SetLevelTag(Holdwell::CoPtrC<ITag> tag) = 0;
    // kx:BlockDef with its children; raises without segment.
    virtual void WriteXML(Markwell::XMLWriteStream& stream) const = 0;
    // An empty label removes the language's entry.
    virtual void SetDisplayLabel(LCID language, const String& label) = 0;
    // Stored unchanged. In a tree the definition is filed again under the new ID; the
    // root of a document definition refuses an ID that is too long for a key type,
    // and a definition refuses the ID of a sibling, both leaving everything as it was.
    virtual void SetID(const String& id) = 0;
    virtual void SetKeyTag(Holdwell::CoPtrC<ITag> tag) = 0;
    // The root of a document definition refuses a segment whose ID is too long for a
    // key type.
    virtual void SetSegment(Holdwell::CoPtr<ISegment> segment) = 0;

protected:
    ~IBlockDef() = default;
};

// A document definition: a document type with its tree of block definitions, the
// SQL table of its documents and its event scripts. The operations that answer
// through the root (ID, labels, key tag) raise the null-pointer error without root.
struct IDocumentDef : public IUnknown
{
    using LightString = Textura::LightStringT<char16_t>;
    using String = Textura::StringT<char16_t>;

    virtual int CompareID(const LightString& id) const = 0;
    virtual int CompareID(const Holdwell::CoPtr<IDocumentDef>& other) const = 0;
    virtual int CompareID(const Holdwell::CoPtrC<IDocumentDef>& other) const = 0;
    // A block definition of the tree has the ID (any case).
    virtual bool ContainsBlockDef(const LightString& id) const = 0;
    virtual bool ContainsSegment(const LightString& segmentID) const = 0;
    virtual bool FindBlockDef(const LightString& id, Holdwell::CoPtr<IBlockDef>& out) = 0;
    virtual bool FindBlockDef(const LightString& id, Holdwell::CoPtrC<IBlockDef>& out) const = 0;
    // The segment of a block definition whose segment ID equals the one sought,
    // respecting case; the out pointer is emptied when there is none.
    virtual bool FindSegment(const LightString& segmentID, Holdwell::CoPtr<ISegment>& out) = 0;
    virtual bool FindSegment(const LightString& segmentID, Holdwell::CoPtrC<ISegment>& out) const = 0;
    // "T.C1, T.C2": for each tag ID in order, the first column of its root-segment
    // field stored in the table (this definition's own for an empty name); a field
    // stored elsewhere adds nothing; a tag ID without field definition raises "Could
    // not find field definition with type '<tag ID>'.".
    virtual String GetSQLColumnList(vosk::IteratorT_<String> tagIDs, const String& table) const = 0;
    // The IDs of the tree's block definitions (no particular order).
    virtual void GetBlockDefIDs(vosk::InserterT<const String&>& out) const = 0;
    virtual vosk::IteratorT_<Holdwell::CoPtr<IBlockDef>> GetBlockDefs() const = 0;
    // Empty while not attached.
    virtual Holdwell::CoPtr<IDefinitionSet> GetDefinitionSet() = 0;
    virtual Holdwell::CoPtrC<IDefinitionSet> GetDefinitionSet() const = 0;
    virtual String GetDisplayLabel(LCID language) const = 0;
    virtual String GetID() const = 0;
    virtual int GetIDHashValue() const = 0;
    virtual Holdwell::CoPtrC<ITag> GetKeyTag() const = 0;
    // The root's key tag without a counted reference, as GetKeyTag_ of the root.
    virtual const ITag* GetKeyTag_() const = 0;
    virtual String GetKeyTagID() const = 0;
    // Empty while no root is set.
    virtual Holdwell::CoPtr<IBlockDef> GetRootBlockDef() = 0;
    virtual Holdwell::CoPtrC<IBlockDef> GetRootBlockDef() const = 0;
    virtual Holdwell::AutoPtr<Actwell::ScriptableObjectBase> GetScriptableObject() = 0;
    virtual Holdwell::AutoPtrC<Actwell::ScriptableObjectBase> GetScriptableObject() const = 0;
    // Each segment of the tree's block definitions once.
    virtual void GetSegments(vosk::InserterT<const Holdwell::CoPtr<ISegment>&>& out) const = 0;
    // The name of the SQL table that holds documents of this type.
    virtual String GetSqlDest() const = 0;
    // The root's title tags; empty without root.
    virtual Holdwell::CoPtrC<ITag> GetTitleTag1() const = 0;
    virtual String GetTitleTag1ID() const = 0;
    virtual Holdwell::CoPtrC<ITag> GetTitleTag2() const = 0;
    virtual String GetTitleTag2ID() const = 0;
    virtual Holdwell::CoPtrC<ITag> GetTitleTag3() const = 0;
    virtual String GetTitleTag3ID() const = 0;
    virtual bool HasRootBlockDef() const = 0;
    virtual void WriteXML(Markwell::XMLWriteStream& stream) const = 0;
    // Leaves the former set's tables (only the entries that are these very objects)
    // and enters the new set's (none for null); an entry present there stays.
    virtual void SetDefinitionSet(IDefinitionSet* set) = 0;
    // Replaces the tree by the root (not empty) with its subtree, and gives the root
    // segment's table of this definition's SQL table a document-key column ("DOCKEY"
    // unless it names one). A root whose ID or segment ID is too long for a key type
    // is refused before anything changes.
    virtual void SetRootBlockDef(Holdwell::CoPtr<IBlockDef> root) = 0;
    // Refuses a name that could change an SQL statement, before anything changes.
    virtual void SetSqlDest(const String& table) = 0;

protected:
    ~IDocumentDef() = default;
};

// Empty definitions: no ID, segment, labels, root, set or SQL table. The flag
// enables the object's lock.
Holdwell::CoPtr<IBlockDef> CreateBlockDef(bool threadSafe);
Holdwell::CoPtr<IDocumentDef> CreateDocumentDef(bool threadSafe);

// Puts `child` (with its subtree) last among the children of `parent`, taking it
// out of wherever it was; the tables of the document definition and its set follow.
// False when `parent` has a child of the same ID (nothing changes then). Both must
// be block definitions of this library (the invalid-cast error otherwise).
bool AddChildBlockDef(const Holdwell::CoPtr<IBlockDef>& parent, const Holdwell::CoPtr<IBlockDef>& child);
// Takes the block definition (with its subtree) out of its parent or tree.
void DetachBlockDef(const Holdwell::CoPtr<IBlockDef>& blockDef);

} // namespace KelmarDef

PLATFORM_DEFINE_UUID(KelmarDef::IDocumentDef, 0xb3c2e372, 0x963d, 0x416b, 0x8c, 0xfd, 0xe5, 0x85, 0x48, 0xc5,
                     0x3f, 0x0c);
PLATFORM_DEFINE_UUID(KelmarDef::IBlockDef, 0x10916344, 0x659b, 0x4cd8, 0xaa, 0x18, 0xab, 0x3d, 0xd8, 0x37,
                     0x70, 0xa3);
