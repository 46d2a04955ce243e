// Blocks: the structural nodes of a document, one level of archival description
// each. A block is typed by a block definition, keyed inside its document by a block
// key built from its segment id and its key field's value, and holds child fields
// (always first) and child blocks.
//
// Beside the tree the block keeps two arrays (child blocks, child fields, both in
// tree order) and a table of its child fields by locus, and numbers its repeated
// fields 0, 1, 2 ... in tree order; the tree's four child notifications and the
// block's own MoveTo_ keep them in step, and hand every change on to the document,
// which announces it and may refuse a removal.
//
// Block key text (segment id "ARCH", key-field value "12"):
//
//   | positions | part   | from                                                    |
//   |-----------|--------|---------------------------------------------------------|
//   | 0-7       | type   | the segment id, padded right with blanks (not cut)       |
//   | 8-15      | number | the value's first 8 characters, padded left with zeros   |
//   | 16-47     | suffix | the value's characters 9 to 40                           |
//
// "ARCH    00000012". The value is trimmed of blanks and cut after 40 characters;
// the key field holds the key from its 9th character on, so that writing a key into
// the key field and rebuilding the key gives the same key.
#pragma once

#include <kelmardoc_docnode.h>
#include <kelmardoc_documentownershiphistory.h>
#include <kelmardoc_field.h>
#include <kelmardoc_finalcounted.h>

#include <Actwell_EventScripts.h>
#include <Actwell_ScriptProcessor.h>
#include <Chronel_DateTime.h>
#include <Holdwell_AutoPtr.h>
#include <Holdwell_CoPtr.h>
#include <Holdwell_RefDataPtr.h>
#include <KelmarDef_DocumentDef.h>
#include <KelmarDef_FrameDef.h>
#include <KelmarDef_Keys.h>
#include <KelmarDef_Segment.h>
#include <KelmarLtm_TimeRange.h>
#include <KelmarUser_IDs.h>
#include <Textura_LightString.h>
#include <Textura_String.h>
#include <ZEPT_Notifications.h>
#include <vosk_Arrays.h>
#include <vosk_Caches.h>
#include <vosk_HashTables.h>
#include <vosk_Inserters.h>
#include <vosk_Iterators.h>

#include <vector>

namespace KelmarIdx {
struct IIndex;
}

namespace KelmarDoc {

struct IDocumentProxy;
struct DocumentProxy_HashTraits;

class Block;
class DynamicView;
class Session;

using BlockPtr = Holdwell::AutoPtr<Block>;
using BlockPtrC = Holdwell::AutoPtrC<Block>;
using BlockArray = vosk::ArrayT<BlockPtr>;
using BlockArrayPtr = Holdwell::RefDataPtr<BlockArray>;
using BlockKeyArray = vosk::ArrayT<KelmarDef::BlockKey>;

class Block : public FinalCountedObject, public DocNode, public Actwell::ScriptAssocSource
{
public:
    using String = Textura::StringT<char16_t>;
    // Counted through the final functions of its counted base, which the node's name of
    // the protocol would leave ambiguous.
    using FinalCountingProtocol = FinalCountedObject;
    using LightString = Textura::LightStringT<char16_t>;
    using BlockKey = KelmarDef::BlockKey;
    using BlockDefPtrC = Holdwell::CoPtrC<KelmarDef::IBlockDef>;
    using FieldDefPtrC = Holdwell::AutoPtrC<KelmarDef::FieldDef>;
    using Tree = vosk::Trees::TreeT<DocNodeTreeTraits>;

    explicit Block(bool threadSafe);
    Block(const BlockDefPtrC& blockDef, bool threadSafe);
    // Detaches the children, the last first; each keeps its own content.
    ~Block() override;

    BlockPtr Self();
    BlockPtrC Self() const;

    // ---- DocNode
    DocNodePtr CreateClone(DocNode* parent, const IDocumentContentFilterPtrC& filter) const override;
    DocNodePtr CreateCopy(DocNode* parent, const IDocumentContentFilterPtrC& filter) const override;
    DocNodePtr CreateCopy(DocNode* parent, const IDocumentContentFilterPtrC& filter,
                          const DocNodeInsertSpec& place) const;
    void CreateGenerationCopy(DocNode* parent, const Holdwell::CoPtr<KelmarDef::IGenerationRuleSet>& rules,
                              bool flag1, bool flag2) const override;
    // The block key's text.
    String GetPath() const override;
    bool IsBlock() const override { return true; }
    // An empty key raises "Invalid block. Block key is empty."; then every child
    // node validates itself, in tree order.
    void Validate() override;

    void ChildAdded(DocNode* node) override;
    void ChildAdding(DocNode* node) override;
    void ChildRemoved(DocNode* node) override;
    void ChildRemoving(DocNode* node) override;
    bool MoveTo_(const DocNodeInsertSpec& spec, DocNodeLocation& location) override;
    void RemovedFrom(Tree* tree) override;

    Holdwell::AutoPtr<Actwell::ScriptProcessor> GetScriptProcessor() override;
    // The associations of the child fields and child blocks, then the block's own.
    void UnRegisterScriptAssoc() override;
    void UnRegisterChildScriptAssocs();

    // ---- data model
    BlockDefPtrC GetBlockDef() const { return m_pBlockDef; }
    String GetBlockDefID() const;
    Holdwell::CoPtrC<KelmarDef::ISegment> GetSegment() const;
    // The segment without a counted reference (null without a definition or segment):
    // the shared definition holds it.
    const KelmarDef::ISegment* GetSegment_() const;
    String GetSegmentID() const;
    Holdwell::AutoPtr<Session> GetSession();
    Holdwell::AutoPtrC<Session> GetSession() const;
    bool IsDirty() const { return m_bDirty; }
    void SetDirtyState() { m_bDirty = true; }
    void SetClearState() { m_bDirty = false; }
    bool IsCloning() const { return m_bIsCloning; }
    // While set, the child notifications keep no arrays and tell the document
    // nothing: the caller that re-orders the child blocks keeps the arrays itself.
    bool IsSortingChildBlocks() const { return m_bIsSortingChildBlocks; }
    void SetSortingChildBlocks(bool sorting) { m_bIsSortingChildBlocks = sorting; }
    // No non-empty child field or block, and no ownership history item.
    bool IsEmpty() const;

    // ---- children and numbering
    bool CanMoveChildFieldDown(const FieldPtrC& field) const;
    bool CanMoveChildFieldUp(const FieldPtrC& field) const;
    void MoveChildFieldDown(const FieldPtr& field);
    void MoveChildFieldUp(const FieldPtr& field);
    void UpdateRepeatedIndexes(const FieldPtr& field, bool removing);
    void RefreshChildBlocksArray();
    void RefreshChildFieldsArray();
    // Puts a child field whose removal was refused back into the locus table, the
    // numbering and its key-field role (see MoveTo_).
    void RestoreChildField_(Field* field);
    // Refuses a child field whose tag is no root field of the segment (the check of
    // ChildAdding).
    void CheckChildField_(const Field& field) const;

    // ---- look-ups, access and counts
    bool ContainsChildBlocks() const;
    bool ContainsChildFields() const;
    bool ContainsChildField(const FieldLocus& locus) const;
    bool ContainsChildField(const LightString& tag) const;
    bool ContainsDescendantFields() const;

    bool FindChildField(const FieldLocus& locus, FieldPtr& out);
    bool FindChildField(const FieldLocus& locus, FieldPtrC& out) const;
    // Repetition 0 of the tag; with `create`, made when the segment defines the tag
    // at its root.
    bool FindChildField(const LightString& tag, FieldPtr& out, bool create);
    bool FindChildField(const LightString& tag, FieldPtrC& out, bool create) const;
    // Also one group down, through the group its definition's parent names.
    bool FindField(const LightString& tag, FieldPtr& out);
    bool FindField(const LightString& tag, FieldPtrC& out) const;
    bool FindChildFieldByValue(const LightString& tag, const String& value, FieldPtr& out);
    bool FindChildFieldByValue(const LightString& tag, const String& value, FieldPtrC& out) const;
    bool FindLastChildField(const LightString& tag, FieldPtr& out);
    bool FindLastChildField(const LightString& tag, FieldPtrC& out) const;
    bool FindRepeatedGroups(const LightString& tag, vosk::InserterT_<const FieldPtr&> out);
    bool FindChildBlock(const BlockKey& key, BlockPtr& out);
    bool FindChildBlock(const BlockKey& key, BlockPtrC& out) const;
    bool FindDescendantBlock(const BlockKey& key, BlockPtr& out);
    bool FindDescendantBlock(const BlockKey& key, BlockPtrC& out) const;
    // A field path: [block key "/"] TAG[n].TAG[n]... below this block; with `create`
    // missing fields on the way are made. A bad number in brackets raises 1031, an
    // unclosed bracket 1032.
    bool FindDescendantField(const LightString& path, FieldPtr& out, bool create);
    bool FindDescendantField(const LightString& path, FieldPtrC& out, bool create) const;
    FieldPtr GetDescendantField(const LightString& path);
    FieldPtrC GetDescendantField(const LightString& path) const;

    BlockPtr GetChildBlock(int index);
    BlockPtrC GetChildBlock(int index) const;
    BlockPtr GetFirstChildBlock();
    BlockPtrC GetFirstChildBlock() const;
    BlockPtr GetLastChildBlock();
    BlockPtrC GetLastChildBlock() const;
    void GetChildBlocks(BlockArray& out) const;
    void GetChildBlocks(vosk::InserterT<const BlockPtr&>& out) const;
    vosk::IteratorT_<BlockPtr> GetChildBlocksIterator() const;
    FieldPtr GetChildField(int index);
    FieldPtrC GetChildField(int index) const;
    // Creates the field when it is missing (also the const forms).
    FieldPtr GetChildField(const FieldLocus& locus);
    FieldPtrC GetChildField(const FieldLocus& locus) const;
    FieldPtr GetChildField(const LightString& tag);
    FieldPtrC GetChildField(const LightString& tag) const;
    vosk::IteratorT_<FieldPtr> GetChildFieldsIterator() const;
    String GetChildFieldValue(int index) const;
    String GetChildFieldPlainValue(int index) const;
    String GetChildFieldValue(const LightString& tag) const;
    String GetChildFieldPlainValue(const LightString& tag) const;
    void SetChildFieldValue(int index, const String& value);
    void SetChildFieldValue(const LightString& tag, const String& value);
    // An empty value never creates a field.
    void SetChildFieldValue_(const LightString& tag, const String& value);

    int GetChildBlockCount() const;
    int GetChildFieldCount() const;
    int GetChildFieldCount(const LightString& tag) const;
    bool HasSeveralChildFields(const LightString& tag) const;
    int GetNotEmptyChildFieldCount(const LightString& tag) const;
    int GetNonEmptyChildFieldCount() const;
    int GetNonEmptyChildBlockCount() const;
    int GetBlockCount() const;

    // ---- navigation, indexes and levels
    BlockPtr GetNextBlock();
    BlockPtrC GetNextBlock() const;
    BlockPtr GetPrevBlock();
    BlockPtrC GetPrevBlock() const;
    BlockPtr GetNextSiblingBlock();
    BlockPtrC GetNextSiblingBlock() const;
    BlockPtr GetPrevSiblingBlock();
    BlockPtrC GetPrevSiblingBlock() const;
    BlockPtr GetNextPeerBlock();
    BlockPtrC GetNextPeerBlock() const;
    BlockPtr GetPrevPeerBlock();
    BlockPtrC GetPrevPeerBlock() const;
    int GetChildBlockIndex() const;
    int GetBlockIndex() const;
    String GetFullBlockIndex() const;
    int GetSiblingBlockCount() const;
    int GetMaxBlockLevel() const;

    // ---- keys
    BlockKey GetKey() const { return m_Key; }
    const BlockKey& GetKeyRef_() const { return m_Key; }
    bool KeyIsEmpty() const { return m_Key.IsEmpty(); }
    String GetKeyFieldValue() const { return m_KeyFieldValue; }
    const String& GetKeyFieldValueRef_() const { return m_KeyFieldValue; }
    FieldPtr GetKeyField() { return m_pKeyField; }
    FieldPtrC GetKeyField() const { return m_pKeyField; }
    Holdwell::CoPtrC<KelmarDef::ITag> GetKeyFieldTag() const;
    String GetKeyFieldTagID() const;
    void SetKeyField(const FieldPtr& field);
    // Rebuilds the key, keeps the document's tables and regenerates a colliding key.
    void UpdateKey();
    // Writes the key's code into the key field (made when missing).
    void SetKey(const BlockKey& key);
    void GenerateKey();
    // The key field's messages take no action in a block (its key follows the value
    // through the document's change hook), so the block does not listen for them: a
    // key field nobody else hears builds no messages.
    void KeyField_Changed(const ZEPT::Notifications::Message& message);
    void KeyField_DefinitionChanged(const ZEPT::Notifications::Message& message);
    void KeyField_ValueChanged(const ZEPT::Notifications::Message& message);
    // Descendants in pre-order.
    void AppendDescendantBlockKeys(BlockKeyArray& keys) const;
    void AppendDescendantBlockKeys(vosk::ArrayT<String>& keys) const;
    void CollectDescendantBlockKeys(BlockKeyArray& keys) const;
    void GetDescendantBlockKeys(vosk::ArrayT<String>& keys) const;
    // Whether the document may index the block by its key: the key was built from a
    // non-empty key-field value.
    bool HasIndexedKey_() const { return !m_Key.IsEmpty() && !m_KeyFieldValue.IsEmpty(); }

    // ---- content
    BlockPtr CreateChildBlock(const BlockDefPtrC& blockDef);
    BlockPtr CreateChildBlock(const BlockDefPtrC& blockDef, const DocNodeInsertSpec& place);
    FieldPtr CreateChildField(const char16_t* tagID, const String& value);
    FieldPtr CreateChildField(const LightString& tagID, const String& value);
    FieldPtr CreateChildField(const FieldDefPtrC& fieldDef, const String& value);
    // A field read from stored text by a reader that holds the document's notification
    // broadcasts and drops them when it is done: the outcome of creating the field
    // empty and then setting its value. The report of that value change would be
    // dropped with the others (or only noted, inside an update), so the field arrives
    // with its value and its arrival tells the document all at once; unless a handler
    // of the document's OnBlockChildAdded watches, which must see the field empty.
    // The field takes a reference of its own to the definition, and the value itself
    // when it needs no cut (a value handed over as a temporary is not counted again).
    FieldPtr CreateReadChildField_(const KelmarDef::FieldDef& fieldDef, String value);
    // A block being filled from stored text by such a reader takes its fields in the
    // order of their definitions as a run: each joins the tree at once, behind the
    // block's children, and is filed in the block (child array, locus table, key, the
    // document's report) only when FileReadFields_ files the run, first to last, as
    // its arrival would have filed it. TakesReadField_ answers whether a field of the
    // definition may join so now: what the document announces of the block's children
    // is superseded (Document::AnnouncementsSuperseded_: held back and dropped, noted
    // inside an update, or heard by nobody) and no OnBlockChildAdded handler watches, so
    // that filing later changes nothing anyone sees; the
    // definition is one of the segment's own root definitions, and the field would go
    // behind every child of the block (no child block, its definition ranks behind the
    // last field's, or is that field's and repeated). The reader files the run before
    // anything else looks into the block or changes its children.
    bool TakesReadField_(const KelmarDef::FieldDef& fieldDef) const;
    // What a definition answers for the fields read of it into blocks of its segment:
    // whether it has a master or dependents, and whether it makes a title in a
    // language; unknown (-1) until a field asks. A reader keeps them with the
    // definition for the next fields of its type, in this document or the next.
    struct ReadFieldFacts
    {
        signed char linked = -1;
        signed char title = -1;
        unsigned long language = 0; // the title's
    };
    // What CreateReadChildField_ makes, joined to the run; a field that the tree does
    // not take so, or whose definition has a master or dependents, files the run first.
    // `facts`, when given, are those of the definition: taken, and left with what the
    // field learnt.
    FieldPtr AppendReadField_(const KelmarDef::FieldDef& fieldDef, String value,
                              ReadFieldFacts* facts = nullptr);
    void FileReadFields_();
    void AddField(const FieldPtr& field);
    // Gives a block without child fields room for `count` of them beforehand; nothing
    // once it has a field array. A negative count is an assertion failure.
    void PreAllocateFields(int count);
    FieldPtr CreateField(const String& fieldPath, const String& value);
    void CreateAllDefinedFields(const String& viewID, bool recursive);
    void CreateAllDefinedFields(const Holdwell::AutoPtrC<DynamicView>& view, bool recursive);
    void CreateAllDefinedFields_(const Holdwell::AutoPtrC<DynamicView>& view);
    // As CreateAllDefinedFields(view, recursive), noting in `settled` (when given) each
    // block where it made no field. The blocks `settled` holds already (in the order of
    // their addresses) are taken as such: the pass leaves them out.
    void CreateAllDefinedFields_(const Holdwell::AutoPtrC<DynamicView>& view, bool recursive,
                                 std::vector<const Block*>* settled);
    void CreateMissingFields(const vosk::IteratorT_<FieldDefPtrC>& fieldDefs, bool recursive);
    void CreateHierarchicalFields(bool recursive);
    void CreateHierarchicalFields_();
    void InitializeFieldsWithDefaultValues(vosk::ArrayT<String>& fieldPaths, unsigned long language);
    void RemoveEmptyFields(bool recursive);
    bool RemoveEmptyFields_();
    void RemoveHierarchicalFields(bool recursive);
    bool RemoveHierarchicalFields_();
    void GetInsertableBlockDefs(vosk::InserterT_<const Holdwell::CoPtr<KelmarDef::IBlockDef>&> out) const;
    void GetInsertableFieldDefs(vosk::ArrayT<FieldDefPtrC>& out) const;
    bool CanContainChildBlock(const BlockPtrC& child) const;
    bool CanTransformToBlockDef(const BlockDefPtrC& blockDef) const;
    // Checks the whole subtree first: a descendant that cannot take the definition
    // raises and nothing changes.
    void TransformToBlockDef(const BlockDefPtrC& blockDef);
    // Transforms when the subtree can take the definition; otherwise removes every
    // child node and takes the definition.
    void SetBlockDef(const BlockDefPtrC& blockDef);

    // ---- copies and clones: the block with its subtree, each child node as far as
    // the filter lets it through (an empty filter takes every child). A clone keeps
    // the stamps and the ownership history; a copy takes the content only, its blocks
    // stamped by their document and its key fields holding fresh keys; a generation
    // copy makes the content by the generation rules. Reproduced into a new document,
    // the block becomes its root block (the document is emptied first).
    Holdwell::AutoPtr<Block> CreateClone(const Holdwell::AutoPtr<Document>& newDocument,
                                         const IDocumentContentFilterPtrC& filter) const;
    Holdwell::AutoPtr<Block> CreateClone_(DocNode* parent, const IDocumentContentFilterPtrC& filter) const;
    Holdwell::AutoPtr<Block> CreateCopy(const Holdwell::AutoPtr<Document>& newDocument,
                                        const IDocumentContentFilterPtrC& filter) const;
    Holdwell::AutoPtr<Block> CreateCopy_(DocNode* parent, const IDocumentContentFilterPtrC& filter) const;
    // The new root block is the new document's; nothing is answered.
    void CreateGenerationCopy(const Holdwell::AutoPtr<Document>& newDocument,
                              const Holdwell::CoPtr<KelmarDef::IGenerationRuleSet>& rules, bool ruleSetOnly,
                              bool keepEmpty) const;
    // Copies the source's child nodes into this block. When the two definitions key
    // by different tags, the key value copied from the source moves into this
    // block's key field.
    void CopyContentFromBlock(const Block* source, const IDocumentContentFilterPtrC& filter);
    // Set only while a clone fills the block.
    void SetCloning_(bool cloning) { m_bIsCloning = cloning; }

    // ---- stamps and ownership history (a child block without a stamp of its own
    // answers its document's root block's)
    Chronel::DateTime GetCreationDate() const { return GetCreationDateRef(); }
    KelmarUser::UserID GetCreatorID() const { return GetCreatorIDRef(); }
    Chronel::DateTime GetChangeDate() const { return GetChangeDateRef(); }
    KelmarUser::UserID GetChangerID() const { return GetChangerIDRef(); }
    KelmarUser::UserID GetOwnerID() const { return GetOwnerIDRef(); }
    // The same stamps where this block or the root block holds them, valid until the
    // stamp is set again or the block goes.
    const Chronel::DateTime& GetCreationDateRef() const;
    const KelmarUser::UserID& GetCreatorIDRef() const;
    const Chronel::DateTime& GetChangeDateRef() const;
    const KelmarUser::UserID& GetChangerIDRef() const;
    const KelmarUser::UserID& GetOwnerIDRef() const;
    void SetCreationDate(Chronel::DateTime date)
    {
        KeepImplicitHistory_();
        m_CreationDate = date;
    }
    void SetCreatorID(const KelmarUser::UserID& id) { m_CreatorID = id; }
    void SetChangeDate(Chronel::DateTime date) { m_ChangeDate = date; }
    void SetChangerID(const KelmarUser::UserID& id) { m_ChangerID = id; }
    // Recording the owner the block already has, while it keeps no history, leaves
    // the history the implicit one; it is kept (made) only once it is asked for to be
    // written or the stamps it is made of change (see m_bImplicitHistoryKept).
    void SetOwnerID(const KelmarUser::UserID& id, bool record);
    // A block without history has had one owner since its creation (the implicit
    // item). The non-const _GetOwnershipHistory, through which callers write, creates
    // and keeps the history with that item; the const reads answer it without
    // keeping it.
    OwnershipHistoryPtrC GetOwnershipHistory() const;
    OwnershipHistoryPtr _GetOwnershipHistory();
    OwnershipHistoryPtrC _GetOwnershipHistory() const;
    void AddOwnershipHistoryItem(const KelmarUser::UserID& owner, const Chronel::DateTime& start,
                                 const Chronel::DateTime& end);
    bool IsOwnershipHistoryEmpty() const;
    void CopyPersistentAttributesFrom(const BlockPtrC& source);
    void CopyOwnershipHistoryFrom(const BlockPtrC& source);

    // ---- titles
    String GetTitle(int maxLength) const;
    FieldPtrC GetTitleField1() const;
    FieldPtrC GetTitleField2() const;
    FieldPtrC GetTitleField3() const;
    // The union of the ranges the direct child fields of type time range hold; a
    // value that does not parse adds nothing.
    KelmarLtm::TimeRange GetTimeRange() const;
    // The text shortened to the budget: leading white space skipped, a line feed read
    // as a space, carriage returns dropped; a text that does not fit ends in "...".
    static String FormatTitleElement(const String& text, int maxLength);
    // The session's label of the block (its title) inside a session; otherwise the
    // block definition's label in the language, empty without a definition.
    String
    GetDisplayLabel(unsigned long language, int maxLength,
                    vosk::CacheT<Holdwell::CoPtr<IDocumentProxy>, DocumentProxy_HashTraits>* cache) const;
    // "2.3." for the third child of the second child of the root ("1.2.3." with the
    // root); with titles every level but this block's carries " <title>".
    String GetNestedLevelAsString(bool withTitles, bool includeRoot) const;

    // ---- index terms: every field term of the walk before any virtual term
    void GenerateAutomaticIndexTerms(const IIndexTermInserterPtr& inserter, bool recursive) const;
    // The same within a walk that may know the index definition and the document.
    void GenerateAutomaticIndexTerms_(const IIndexTermInserterPtr& inserter, bool recursive,
                                      Field::IndexTermWalk_& walk) const;
    // Descendant blocks first, then the block's own fields.
    void GenerateFieldIndexTerms_(const IIndexTermInserterPtr& inserter, bool recursive,
                                  Field::IndexTermWalk_& walk) const;
    // The field's members first, then the field's own terms.
    void GenerateFieldIndexTerms_(const IIndexTermInserterPtr& inserter, const FieldPtrC& field,
                                  bool recursive, Field::IndexTermWalk_& walk) const;
    void GenerateVirtualIndexTerms_(const IIndexTermInserterPtr& inserter, bool recursive) const;
    // The virtual terms of this block; with a field, only those whose primary field is
    // the field's tag. May create an empty field of a primary field tag.
    void GenerateVirtualIndexTerms__(const IIndexTermInserterPtr& inserter, const FieldPtrC& field) const;

    // ---- required-field and index checks (this block and every block below it)
    // Appends the paths of the required fields that are empty, missing or
    // hierarchical.
    void CollectEmptyRequiredFields(vosk::ArrayT<String>& paths);
    // Inserts the paths of the top-level fields and their members whose terms the
    // index does not confirm reliably.
    void CollectIndexUncheckedFields(const Holdwell::CoPtrC<KelmarIdx::IIndex>& index,
                                     vosk::InserterT_<const String&> paths) const;
    // Whether every term of the field in every check-on-save section has a reliable
    // hit in the index (no index: only a field with nothing to check passes).
    bool CheckFieldThroughIndex(const Holdwell::CoPtrC<KelmarIdx::IIndex>& index,
                                const FieldPtrC& field) const;

    // ---- image references and visible frames
    using FrameDefPtrC = Holdwell::AutoPtrC<KelmarDef::FrameDef>;
    using FrameDefArray = vosk::ArrayT<FrameDefPtrC>;
    // Image references are the fields of the subtree, in document order, whose
    // definition is an image-reference one and whose value is not empty.
    // `recursive`: also those of descendant blocks (the others always search them).
    bool ContainsImageRefs(bool recursive) const;
    bool FindFirstImageRef(FieldPtrC& out) const;
    // The image reference after (before) the field at the path, which need not be one.
    bool FindNextImageRef(const LightString& fieldPath, FieldPtrC& out) const;
    bool FindPrevImageRef(const LightString& fieldPath, FieldPtrC& out) const;
    // The field's place among the image references (from 0) and their number; false
    // with 0 and 0 for a field that is no image reference of this subtree.
    bool GetImageRefNavigationInfo(const FieldPtrC& field, int& position, int& count) const;
    // The frames of the segment that the block shows, in tree order: a conditional
    // group adds its children when its condition holds in the block, else what its
    // alternative adds; a group without condition adds its first child only.
    bool GetVisibleFrames(FrameDefArray& frames);
    bool HasVisibleFrames();
    void AddVisibleFrameDefToArray(FrameDefArray& frames,
                                   const Holdwell::AutoPtrC<KelmarDef::FrameDefNode>& node);
    void AddCompleteCondGroupToArray(FrameDefArray& frames,
                                     const Holdwell::AutoPtrC<KelmarDef::FrameDefConditionalGroup>& group);

private:
    friend class Field;

    BlockArray* ChildBlocks_() const { return m_pChildBlocks.Get(); }
    FieldArray* ChildFields_() const { return m_pChildFields.Get(); }
    void InsertChildByLocus_(Field* field);
    // A field just arrived among the children, filed as ChildAdded files it; `last`: it
    // goes behind every filed field, without looking where it stands.
    void FileChildField_(Field* field, bool last);
    // The definition is lent (the caller holds it meanwhile) and the field counts it
    // once for itself: a counted pointer moved from call to call would tell the
    // definition of every move.
    FieldPtr NewReadField_(const KelmarDef::FieldDef& fieldDef, String&& value) const;
    // CreateChildField for a clone of one of the source's fields: made as there, but in
    // the document's store, as a reader's fields are, since a clone's fields arrive
    // together and mostly go together, as read ones do. With `run`, a field that the
    // block takes as a reader's (TakesReadField_) and that is not its key field joins
    // the run of unfiled fields, with its value set before, as CreateChildField sets
    // it; any other field files the run first. The key field is filed at once: a key
    // that collides is regenerated into it while it is filed, which must come before
    // the clone takes the source's flags. With `asRead` (implied by `run`) the field is
    // made as a reader makes its fields, with the value and title text that SetFieldDef
    // and SetValue give a new field outside any block.
    FieldPtr CreateClonedChildField_(const FieldDefPtrC& fieldDef, String value, bool asRead, bool run);
    void PrepareFieldRoom_();
    // Makes the history that m_bImplicitHistoryKept stands for.
    void KeepImplicitHistory_()
    {
        if (m_bImplicitHistoryKept)
            MakeKeptHistory_();
    }
    void MakeKeptHistory_();
    void RemoveChildByLocus_(Field* field);
    void ChildFieldRemoved_(Field* field);
    void DetachReferencedFields_(Field* field);
    bool GenerateKey_();
    FieldPtrC TitleField_(const Holdwell::CoPtrC<KelmarDef::ITag>& tag) const;
    bool ResolveFieldStep_(Field* current, const String& tag, int index, bool create, FieldPtr& out);
    bool FindDescendantField_(const LightString& path, FieldPtr& out, bool create);
    bool CanTransform_(const BlockDefPtrC& blockDef, const Block*& failing) const;
    void Transform_(const BlockDefPtrC& blockDef);

    BlockDefPtrC m_pBlockDef;
    FieldPtr m_pKeyField;
    BlockKey m_Key;
    String m_KeyFieldValue;
    BlockArrayPtr m_pChildBlocks;
    FieldArrayPtr m_pChildFields;
    FieldLocusTable m_ChildFieldsByLocus;
    Chronel::DateTime m_CreationDate;
    KelmarUser::UserID m_CreatorID;
    Chronel::DateTime m_ChangeDate;
    KelmarUser::UserID m_ChangerID;
    KelmarUser::UserID m_OwnerID;
    bool m_bDirty = false;
    // The history counts as kept with its implicit item while m_pOwnershipHistory is
    // still empty: what a recording of the present owner would have kept, equal to
    // the implicit item for as long as the owner and the creation date (both the
    // block's own) stay, before whose change it is made.
    bool m_bImplicitHistoryKept = false;
    OwnershipHistoryPtr m_pOwnershipHistory;
    bool m_bIsCloning = false;
    bool m_bIsSortingChildBlocks = false;
    bool m_bIsDestroying = false;
    int m_nKeyRegenerations = 0; // nested regenerations of a colliding key
    int m_nUnfiledFields = 0;    // the run of read fields behind the children not yet filed
};

// The block tables of a document: by key, and by the text of the key-field value.
struct Attribute_BlockKey
{
    static const KelmarDef::BlockKey& Get(const BlockPtr& block) { return block->GetKeyRef_(); }
};
struct Attribute_KeyFieldValue
{
    static const Textura::StringT<char16_t>& Get(const BlockPtr& block)
    {
        return block->GetKeyFieldValueRef_();
    }
};

// Key-field values hash by their text and compare with the user locale's
// comparison (equal when it answers 0).
struct HashTableTraits_KeyFieldValue
{
    static int HashValue(const Textura::StringT<char16_t>& value) { return value.GetHashValue(); }
    static bool Equal(const Textura::StringT<char16_t>& a, const Textura::StringT<char16_t>& b);
};

// A table of blocks that keeps its first few entries in place and moves into its hash
// table when one more arrives, staying there until emptied. In place it finds what the
// hash table would: the first entry, in the order filed, of the key's bucket among the
// first bucket count that is equal to the key (the hash table's buckets up to that
// many elements, each chain in the order filed). The move files the entries bucket by
// bucket, so that the hash table's chains are the ones it would have built itself.
template <class Traits>
class BlockTableT
{
public:
    using Table = vosk::HashTableT<BlockPtr, Traits>;

    BlockTableT() = default;
    BlockTableT(const BlockTableT&) = delete;
    BlockTableT& operator=(const BlockTableT&) = delete;

    // True: filed; false: an equal entry is present and nothing changed.
    bool Insert(const BlockPtr& block)
    {
        if (!m_bSpilled) {
            const int hash = Traits::HashValue(block);
            if (hash >= 0) {
                const int bucket = hash % kFirstBucketCount;
                if (FindInPlace_(bucket, block) >= 0)
                    return false;
                if (m_nCount < kInPlace) {
                    m_Blocks[m_nCount] = block;
                    m_Buckets[m_nCount] = static_cast<unsigned char>(bucket);
                    ++m_nCount;
                    return true;
                }
            }
            Spill_();
        }
        typename Table::Item* item = nullptr;
        return m_Table.Insert(block, item);
    }

    // The entry equal to the key, or null.
    template <class K>
    const BlockPtr* Find(const K& key) const
    {
        if (m_bSpilled) {
            typename Table::Item* item = nullptr;
            return m_Table.Find(key, item) ? &item->m_Value : nullptr;
        }
        if (m_nCount == 0)
            return nullptr;
        const int hash = Traits::HashValue(key);
        VOSK_ASSERT(hash >= 0, "hashValue >= 0", vosk::Private::kHashTablesFile, 891);
        const int at = FindInPlace_(hash % kFirstBucketCount, key);
        return at < 0 ? nullptr : &m_Blocks[at];
    }

    // On failure `out` is set to the empty pointer.
    template <class K>
    bool Lookup(const K& key, BlockPtr& out) const
    {
        const BlockPtr* found = Find(key);
        out = found ? *found : BlockPtr();
        return found != nullptr;
    }

    // Removes the entry equal to the key if it is this very block.
    template <class K>
    void RemoveBlock(const K& key, const Block* block)
    {
        if (m_bSpilled) {
            typename Table::Item* item = nullptr;
            if (m_Table.Find(key, item) && item->m_Value.Get() == block)
                m_Table.Remove(item->m_Value);
            return;
        }
        const BlockPtr* found = Find(key);
        if (!found || found->Get() != block)
            return;
        for (int i = static_cast<int>(found - m_Blocks) + 1; i < m_nCount; ++i) {
            m_Blocks[i - 1].Swap(m_Blocks[i]);
            m_Buckets[i - 1] = m_Buckets[i];
        }
        m_Blocks[--m_nCount].Reset();
    }

    void RemoveAll()
    {
        for (int i = 0; i < m_nCount; ++i)
            m_Blocks[i].Reset();
        m_nCount = 0;
        m_Table.RemoveAll();
        m_bSpilled = false;
    }

    // The buckets of a hash table that has held at most this many elements since it
    // was last emptied (the smallest count of its policy).
    static constexpr int kFirstBucketCount = 7;
    // Room for the blocks of most documents; at most the first bucket count, so that
    // in place every entry lies in the bucket it would have in the hash table.
    static constexpr int kInPlace = 4;
    static_assert(kInPlace <= kFirstBucketCount);

private:
    template <class K>
    int FindInPlace_(int bucket, const K& key) const
    {
        for (int i = 0; i < m_nCount; ++i) {
            if (m_Buckets[i] == bucket && Traits::Equal(m_Blocks[i], key))
                return i;
        }
        return -1;
    }

    void Spill_()
    {
        for (int bucket = 0; bucket < kFirstBucketCount; ++bucket) {
            for (int i = 0; i < m_nCount; ++i) {
                if (m_Buckets[i] == bucket) {
                    typename Table::Item* item = nullptr;
                    m_Table.Insert(m_Blocks[i], item);
                }
            }
        }
        for (int i = 0; i < m_nCount; ++i)
            m_Blocks[i].Reset();
        m_nCount = 0;
        m_bSpilled = true;
    }

    BlockPtr m_Blocks[kInPlace];
    unsigned char m_Buckets[kInPlace] = {};
    int m_nCount = 0;
    bool m_bSpilled = false;
    Table m_Table;
};

using BlockTable_ByKey = BlockTableT<vosk::HashTableTraits_ByAttr<BlockPtr, Attribute_BlockKey>>;
using BlockTable_ByKeyFieldValue = BlockTableT<
    vosk::HashTableTraits_ByAttr<BlockPtr, Attribute_KeyFieldValue, HashTableTraits_KeyFieldValue>>;

} // namespace KelmarDoc
