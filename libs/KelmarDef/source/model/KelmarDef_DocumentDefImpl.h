// The implementations of document and block definitions and the block tree that
// joins them, for the set, the definition readers and the tests.
//
// Invariants kept by the tree's hooks:
// - the document definition's block table holds, for each ID (ignoring case), the
//   first block definition of the tree with that ID; a block definition that leaves
//   takes out only its own entry, and another one of the tree with its ID takes it;
// - the root field is the tree's first top-level node;
// - while the document definition is attached to a set, the set's document table
//   holds it under its root's ID and the set's block table the entries of its block
//   table (each table keeps an entry already present for an ID).
//
// Lock order: a set's lock comes before the locks of its document definitions, and a
// document definition's before the locks of its block definitions. The set calls into
// them under its own lock (Clear detaches each one; the readers that fill a set under
// its lock build them and name their blocks), so a change that reaches a set through
// the tree's hooks takes that set's lock first, then the document definition's, then
// the block definition's (DefinitionLocks), never the other way round.
#pragma once

#include "KelmarDef_DefinitionScripts.h"

#include <KelmarDef_DocumentDef.h>

#include <Holdwell_ComObj.h>
#include <Holdwell_MultiThreading.h>
#include <Holdwell_RefObject.h>
#include <Loomtrace_ThreadDebugger.h>
#include <vosk_ObjectWithID.h>
#include <vosk_Pairs.h>
#include <vosk_Trees.h>

#include <atomic>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace KelmarDef {

class BlockDefImpl;
class BlockDefTree;
class DefinitionSetImpl;
class DocumentDefImpl;

// Siblings are keyed by their ID ignoring case: no parent holds two children whose
// IDs differ only in case.
struct BlockDefTreeTraits
    : vosk::Trees::TreeTraitsBaseT<BlockDefImpl, BlockDefTree, Holdwell::CoPtr<BlockDefImpl>>
{
    static int HashValue(const BlockDefImpl* p);
    static bool Equal(const BlockDefImpl* a, const BlockDefImpl* b);
};

class BlockDefImpl : public vosk::Trees::TreeNodeT<BlockDefTreeTraits>,
                     public Holdwell::UnknownImplBase,
                     public vosk::IObjectWithID,
                     public IBlockDef
{
public:
    using Holdwell::UnknownImplBase::AddRef;
    using Holdwell::UnknownImplBase::QueryInterface;
    using Holdwell::UnknownImplBase::Release;
    using LightString = IBlockDef::LightString;
    using String = IBlockDef::String;
    using LabelPair = vosk::PairT<unsigned long, String>;

    explicit BlockDefImpl(bool threadSafe);
    ~BlockDefImpl() override;

    // The implementation behind the interface (null for null); another class raises
    // the invalid-cast error.
    static BlockDefImpl* From(const IBlockDef* blockDef);
    Holdwell::CoPtr<BlockDefImpl> Self();
    Holdwell::ThreadMutex* GetThreadMutex() const { return &m_Mutex; }
    // The own labels, or the segment's while there are none.
    vosk::IteratorT_<LabelPair> GetDisplayLabels() const;
    // The document definition of the tree the node is in, not counted.
    DocumentDefImpl* DocumentDef_() const;
    // The root of a document definition: its ID and segment ID are key types.
    bool IsDocumentRoot_() const;

    // vosk::IObjectWithID
    int CompareID(const LightString& id) const override;
    int CompareID(const Holdwell::CoPtrC<vosk::IObjectWithID>& other) const override;
    String GetID() const override { return m_ID; }
    int GetIDHashValue() const override;

    // IBlockDef
    int CompareDisplayLabel(const Holdwell::CoPtrC<IBlockDef>& other, LCID language) const override;
    int CompareID(const Holdwell::CoPtr<IBlockDef>& other) const override;
    int CompareID(const Holdwell::CoPtrC<IBlockDef>& other) const override;
    int CompareSegmentID(const LightString& segmentID) const override;
    int CompareSegmentID(const Holdwell::CoPtr<IBlockDef>& other) const override;
    int CompareSegmentID(const Holdwell::CoPtrC<IBlockDef>& other) const override;
    bool ContainsChildBlockDef(const LightString& id) const override;
    bool ContainsChildBlockDef(const Holdwell::CoPtr<IBlockDef>& other) const override;
    bool ContainsChildBlockDef(const Holdwell::CoPtrC<IBlockDef>& other) const override;
    bool FindChildBlockDef(const LightString& unused, Holdwell::CoPtr<IBlockDef>& out) override;
    bool FindChildBlockDef(const LightString& unused, Holdwell::CoPtrC<IBlockDef>& out) const override;
    bool FindChildBlockDefBySegmentID(const LightString& segmentID, Holdwell::CoPtr<IBlockDef>& out) override;
    bool FindChildBlockDefBySegmentID(const LightString& segmentID,
                                      Holdwell::CoPtrC<IBlockDef>& out) const override;
    bool FindColumnDefGroup(const LightString& name, Holdwell::AutoPtrC<ColumnDefGroup>& out) const override;
    int GetChildBlockDefCount() const override;
    vosk::IteratorT_<Holdwell::CoPtr<IBlockDef>> GetChildBlockDefs() const override;
    Holdwell::CoPtr<IDefinitionSet> GetDefinitionSet() override;
    Holdwell::CoPtrC<IDefinitionSet> GetDefinitionSet() const override;
    String GetDisplayLabel(LCID language) const override;
    int GetDisplayLabelCount() const override;
    Holdwell::CoPtr<IDocumentDef> GetDocumentDef() override;
    Holdwell::CoPtrC<IDocumentDef> GetDocumentDef() const override;
    void GetFieldDefCaptions(vosk::InserterT<const String&>& out, LCID language) const override;
    void GetChildBlockDefs(vosk::InserterT<const Holdwell::CoPtr<IBlockDef>&>& out) const override;
    void GetRootFieldDefs(vosk::ArrayT<Holdwell::AutoPtrC<FieldDef>>& out) const override;
    Holdwell::AutoPtrC<FieldDef> GetKeyFieldDef() const override;
    Holdwell::CoPtrC<ITag> GetKeyTag() const override { return m_pKeyTag; }
    const ITag* GetKeyTag_() const override { return m_pKeyTag.Get(); }
    String GetKeyTagID() const override;
    int GetLevel() const override { return TreeNodeT::GetLevel(); }
    Holdwell::CoPtrC<ITag> GetLevelTag() const override { return m_pLevelTag; }
    String GetLevelTagID() const override;
    int GetMaxLevel() const override;
    Holdwell::CoPtrC<IBlockDef> GetParentBlockDef() const override;
    vosk::IteratorT_<Holdwell::AutoPtr<FieldDef>> GetRootFieldDefsTableIterator() const override;
    Holdwell::CoPtr<ISegment> GetSegment() override { return m_pSegment; }
    Holdwell::CoPtrC<ISegment> GetSegment() const override { return m_pSegment; }
    const ISegment* GetSegment_() const override { return m_pSegment.Get(); }
    String GetSegmentID() const override;
    Holdwell::CoPtrC<ITag> GetTitleTag1() const override;
    String GetTitleTag1ID() const override;
    Holdwell::CoPtrC<ITag> GetTitleTag2() const override;
    String GetTitleTag2ID() const override;
    Holdwell::CoPtrC<ITag> GetTitleTag3() const override;
    String GetTitleTag3ID() const override;
    void SetLevelTag(Holdwell::CoPtrC<ITag> tag) override;
    void WriteXML(Markwell::XMLWriteStream& stream) const override;
    void SetDisplayLabel(LCID language, const String& label) override;
    void SetID(const String& id) override;
    void SetKeyTag(Holdwell::CoPtrC<ITag> tag) override;
    void SetSegment(Holdwell::CoPtr<ISegment> segment) override;

protected:
    HRESULT QueryInterface_(REFIID iid, void** object) override;

private:
    mutable Holdwell::ThreadMutex m_Mutex;
    String m_ID;
    Holdwell::CoPtrC<ITag> m_pKeyTag;
    Holdwell::CoPtrC<ITag> m_pLevelTag;
    std::map<unsigned long, String> m_Labels; // ascending language: the XML order
    Holdwell::CoPtr<ISegment> m_pSegment;
};

// The tree of a document definition's block definitions. Its hooks keep the
// document definition's tables (see the file comment); once the document
// definition goes (Clear_) they reach nothing.
class BlockDefTree : public vosk::Trees::TreeT<BlockDefTreeTraits>
{
public:
    explicit BlockDefTree(DocumentDefImpl* documentDef) : m_pDocumentDef(documentDef) {}
    ~BlockDefTree() override;

    DocumentDefImpl* GetDocumentDef_() const { return m_pDocumentDef; }
    // Forgets the document definition, then detaches every top-level node.
    void Clear_();
    // Detaches every top-level node, the hooks running.
    void RemoveRoots_();

    void Added(BlockDefImpl* node) override;
    void Removed(BlockDefImpl* node) override;
    void RootAdding(BlockDefImpl* node) override;
    void RootAdded(BlockDefImpl* node) override;
    void RootRemoved(BlockDefImpl* node) override;

private:
    DocumentDefImpl* m_pDocumentDef; // not owned: the document definition holds the tree
};

// Names and stores a document definition's scripts: "OnAllowSave", "OnChange",
// "OnDelete", "OnOpen", "OnSave" and "Public", below "/Scripts/Documents/" or a user
// group's "/Scripts/Groups/<group>/Documents/".
class DocumentDef_ScriptableObjectBase : public Private::DefinitionScriptsT<DocumentDefImpl>
{
public:
    using DefinitionScriptsT::DefinitionScriptsT;

    String GenerateEmptyFunction(const String& event, const String& language) const override;
    String GetScriptRootPath(const String& groupId) const override;
    void SetScriptEvents() override;
};

class DocumentDefImpl : public Holdwell::UnknownImplBase, public vosk::IObjectWithID, public IDocumentDef
{
public:
    using Holdwell::UnknownImplBase::AddRef;
    using Holdwell::UnknownImplBase::QueryInterface;
    using Holdwell::UnknownImplBase::Release;
    using LightString = IDocumentDef::LightString;
    using String = IDocumentDef::String;

    explicit DocumentDefImpl(bool threadSafe);
    ~DocumentDefImpl() override;

    static DocumentDefImpl* From(const IDocumentDef* documentDef);
    Holdwell::ThreadMutex* GetThreadMutex() const { return &m_Mutex; }
    BlockDefTree& GetBlockDefTree_() { return m_Tree; }
    IDefinitionSet* DefinitionSet_() const { return m_pSet.load(); }
    // The set is going away: the back pointer must not outlive it.
    void ForgetDefinitionSet_(const IDefinitionSet* set);

    // The tree's hooks.
    void BlockDefEntered_(BlockDefImpl* blockDef);
    void BlockDefLeft_(BlockDefImpl* blockDef);
    void RootChanged_();

    // vosk::IObjectWithID
    int CompareID(const LightString& id) const override;
    int CompareID(const Holdwell::CoPtrC<vosk::IObjectWithID>& other) const override;
    String GetID() const override;
    int GetIDHashValue() const override;

    // IDocumentDef
    int CompareID(const Holdwell::CoPtr<IDocumentDef>& other) const override;
    int CompareID(const Holdwell::CoPtrC<IDocumentDef>& other) const override;
    bool ContainsBlockDef(const LightString& id) const override;
    bool ContainsSegment(const LightString& segmentID) const override;
    bool FindBlockDef(const LightString& id, Holdwell::CoPtr<IBlockDef>& out) override;
    bool FindBlockDef(const LightString& id, Holdwell::CoPtrC<IBlockDef>& out) const override;
    bool FindSegment(const LightString& segmentID, Holdwell::CoPtr<ISegment>& out) override;
    bool FindSegment(const LightString& segmentID, Holdwell::CoPtrC<ISegment>& out) const override;
    String GetSQLColumnList(vosk::IteratorT_<String> tagIDs, const String& table) const override;
    void GetBlockDefIDs(vosk::InserterT<const String&>& out) const override;
    vosk::IteratorT_<Holdwell::CoPtr<IBlockDef>> GetBlockDefs() const override;
    Holdwell::CoPtr<IDefinitionSet> GetDefinitionSet() override;
    Holdwell::CoPtrC<IDefinitionSet> GetDefinitionSet() const override;
    String GetDisplayLabel(LCID language) const override;
    Holdwell::CoPtrC<ITag> GetKeyTag() const override;
    const ITag* GetKeyTag_() const override;
    String GetKeyTagID() const override;
    Holdwell::CoPtr<IBlockDef> GetRootBlockDef() override { return m_pRoot; }
    Holdwell::CoPtrC<IBlockDef> GetRootBlockDef() const override { return m_pRoot; }
    Holdwell::AutoPtr<Actwell::ScriptableObjectBase> GetScriptableObject() override;
    Holdwell::AutoPtrC<Actwell::ScriptableObjectBase> GetScriptableObject() const override;
    void GetSegments(vosk::InserterT<const Holdwell::CoPtr<ISegment>&>& out) const override;
    String GetSqlDest() const override { return m_SqlDest; }
    Holdwell::CoPtrC<ITag> GetTitleTag1() const override;
    String GetTitleTag1ID() const override;
    Holdwell::CoPtrC<ITag> GetTitleTag2() const override;
    String GetTitleTag2ID() const override;
    Holdwell::CoPtrC<ITag> GetTitleTag3() const override;
    String GetTitleTag3ID() const override;
    bool HasRootBlockDef() const override { return !m_pRoot.IsNull(); }
    void WriteXML(Markwell::XMLWriteStream& stream) const override;
    void SetDefinitionSet(IDefinitionSet* set) override;
    void SetRootBlockDef(Holdwell::CoPtr<IBlockDef> root) override;
    void SetSqlDest(const String& table) override;

protected:
    HRESULT QueryInterface_(REFIID iid, void** object) override;

private:
    Holdwell::CoPtr<IDocumentDef> Self();
    void EnsureDocKeyColumn();

    mutable Holdwell::ThreadMutex m_Mutex;
    // Not owned: the set holds its document definitions. Changed under DefinitionLocks,
    // or by the set as it goes; read without a lock to find the set to lock.
    std::atomic<IDefinitionSet*> m_pSet{nullptr};
    Holdwell::CoPtr<IBlockDef> m_pRoot;
    std::unordered_map<std::u16string, Holdwell::CoPtr<IBlockDef>> m_BlockDefs; // folded ID
    BlockDefTree m_Tree;
    String m_SqlDest;
    Holdwell::AutoPtr<DocumentDef_ScriptableObjectBase> m_pScriptObject;
};

// The locks of a change that reaches a set through a document definition, in the lock
// order (see the file comment): the set's, and a further set's if one is given (the one
// a document definition moves to; two sets in the order of their addresses), then the
// document definition's, then a block definition's. The set of a document definition,
// and the document definition of a block definition's tree, may change while a lock
// is awaited: then all are let go and taken anew, so that for as long as the locks last
// the block definition is in the tree of the document definition locked and that one
// belongs to the set locked.
class DefinitionLocks
{
public:
    DefinitionLocks(DocumentDefImpl* documentDef, IDefinitionSet* further, const char* file, int line);
    // Those of the document definition whose tree holds the block definition, if any.
    DefinitionLocks(BlockDefImpl* blockDef, const char* file, int line);
    DefinitionLocks(const DefinitionLocks&) = delete;
    DefinitionLocks& operator=(const DefinitionLocks&) = delete;

private:
    void Take_(DocumentDefImpl* documentDef, DefinitionSetImpl* further, const char* file, int line);
    void Release_();

    // Let go in the reverse order.
    std::optional<Loomtrace::DbgMTLock<DefinitionSetImpl>> m_First;
    std::optional<Loomtrace::DbgMTLock<DefinitionSetImpl>> m_Second;
    std::optional<Loomtrace::DbgMTLock<DocumentDefImpl>> m_Document;
    std::optional<Loomtrace::DbgMTLock<BlockDefImpl>> m_Block;
};

// The ID of a document definition's root and its segment's ID are key types: one
// longer than a key's type part is refused naming the document definition.
void CheckRootKeyTypes(const Textura::LightStringT<char16_t>& rootID,
                       const Holdwell::CoPtrC<ISegment>& segment);

} // namespace KelmarDef

PLATFORM_DEFINE_UUID(KelmarDef::BlockDefImpl, 0xd3fc22f2, 0xa6cd, 0x43bf, 0x85, 0xfc, 0x9c, 0xfd, 0x94, 0xa8,
                     0xd5, 0x79);
PLATFORM_DEFINE_UUID(KelmarDef::DocumentDefImpl, 0x7dfc8bb9, 0x2266, 0x4d24, 0x8c, 0x04, 0xf0, 0x5a, 0xb1,
                     0xcc, 0xd3, 0x72);
