// The one implementation of ISegment and the script object every segment makes.
#pragma once

#include "KelmarDef_DefinitionScripts.h"
#include "KelmarDef_TextTable.h"

#include <KelmarDef_ColumnDefs.h>
#include <KelmarDef_ConditionExpressions.h>
#include <KelmarDef_PathPanelMaskExpressions.h>
#include <KelmarDef_Segment.h>

#include <Holdwell_ComObj.h>
#include <Holdwell_MemPtr.h>
#include <Holdwell_MultiThreading.h>
#include <Holdwell_RefObject.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace KelmarDef {

class SegmentImpl;

// Names and stores a segment's scripts: "OnInitializeTagID" and "Public", below
// "/Scripts/Segments/" or a user group's "/Scripts/Groups/<group>/Segments/".
class Segment_ScriptableObjectBase : public Private::DefinitionScriptsT<SegmentImpl>
{
public:
    using DefinitionScriptsT::DefinitionScriptsT;

    String GetScriptRootPath(const String& groupId) const override;
    void SetScriptEvents() override;
};

class SegmentImpl : public Holdwell::UnknownImplBase, public vosk::IObjectWithID, public ISegment
{
public:
    using Holdwell::UnknownImplBase::AddRef;
    using Holdwell::UnknownImplBase::QueryInterface;
    using Holdwell::UnknownImplBase::Release;
    using LightString = ISegment::LightString;
    using String = ISegment::String;

    explicit SegmentImpl(bool threadSafe);
    ~SegmentImpl() override;

    Holdwell::ThreadMutex* GetThreadMutex() const { return &m_Mutex; }
    bool IsThreadSafe() const { return m_bThreadSafe; }
    // The set is going away or no longer holds the segment: the back pointer must not
    // outlive it.
    void ForgetDefinitionSet_(const IDefinitionSet* set)
    {
        if (m_pDefinitionSet == set)
            m_pDefinitionSet = nullptr;
    }
    // The parsed conditions of the segment's field definitions, by their exact text,
    // under the segment's lock: a text parses once however many field definitions
    // and threads ask for it. Caching keeps a tree already held for the text and
    // answers the one held.
    bool FindCachedCondition_(const LightString& text, ConditionExpressions::ExpressionPtr& out) const;
    ConditionExpressions::ExpressionPtr CacheCondition_(const LightString& text,
                                                        ConditionExpressions::ExpressionPtr expression);
    // The field-definition tree's notifications: a field definition entered or left
    // the tree (at any depth) or its top level. Each table keeps the first holder of a
    // key, and a leaving field definition takes out only entries that hold itself.
    void FieldDefEntered_(FieldDef* field);
    // A reader's new top-level field definition (in no tree, without children) enters
    // unless the top level holds one of its tag ID in some case, which `namesake` then
    // receives. The folded tag ID is made and hashed once, for the look-up and for the
    // tables the field enters, from `tagID`: the field's tag ID in some case (a
    // reader's text that found the tag), folded as the tag's ID folds.
    bool AddNewRootFieldDef_(const Holdwell::AutoPtr<FieldDef>& field, const LightString& tagID,
                             Holdwell::AutoPtr<FieldDef>& namesake);
    // The same with the caller's reference, which the segment's tree takes over when the
    // field enters as the last top-level one (`field` is then empty).
    bool AddNewRootFieldDef_(Holdwell::AutoPtr<FieldDef>&& field, const LightString& tagID,
                             Holdwell::AutoPtr<FieldDef>& namesake);
    // Room in the tables for `count` more top-level field definitions that a reader is
    // about to enter in a row, so that they do not grow step by step on the way.
    void ReserveNewRootFieldDefs_(std::size_t count);
    void FieldDefLeft_(FieldDef* field);
    void RootFieldDefEntered_(FieldDef* field);
    void RootFieldDefLeft_(FieldDef* field);
    // The index entries of the segment's field definitions by section ID ignoring case.
    // The first entry of an ID holds the key; one without section has none. A leaving
    // entry takes out only itself, and another entry of the same ID then takes the key.
    void EnterIndexEntry_(IndexEntry* entry);
    void LeaveIndexEntry_(const IndexEntry* entry);
    // The field definitions with generation rules, each once.
    void AddGenerationRuleFieldDef_(FieldDef* field);
    void RemoveGenerationRuleFieldDef_(FieldDef* field);
    FieldDefTree* GetFieldDefTree_() const { return m_pFieldDefTree.Get(); }
    // The destination table of that exact name gets the key columns that are not
    // empty; a new name makes a new table.
    void MergeSqlDestTable_(const String& table, const String& docKeyColumn, const String& blockKeyColumn,
                            const String& detailTagColumn, const String& detailNumberColumn,
                            const String& parentBlockKeyColumn);
    // Marks that a field writes to a destination with an SQL source.
    void SetHasSqlSource() { m_bHasSqlSource = true; }
    // Marks that a field of the segment writes to an SQL destination.
    void SetHasSqlDest() { m_bHasSqlDest = true; }
    // Replaces the language's mask (an empty one removes it).
    void SetPathPanelMask(unsigned long lcid, Holdwell::AutoPtr<PathPanelMask::Expression> mask);
    // VirtualIndexTerm::SetSegment: the term joins the list and, by a primary field
    // that is not empty, the table (whose first holder stays); a leaving term takes
    // out only its own entry.
    void VirtualIndexTermEntered_(const Holdwell::AutoPtr<VirtualIndexTerm>& term);
    void VirtualIndexTermLeft_(const VirtualIndexTerm* term);

    // CompoundTitleImpl::SetSegment and SetLCID, each under the segment's lock: a
    // title enters under its language (the title held there no longer names the
    // segment) or leaves every entry that is this very title.
    void CompoundTitleEntered_(ICompoundTitle* title, unsigned long lcid);
    void CompoundTitleLeft_(const ICompoundTitle* title);
    vosk::IteratorT_<vosk::PairT<unsigned long, Holdwell::CoPtr<ICompoundTitle>>>
    GetCompoundTitlesIterator() const;

    // vosk::IObjectWithID
    int CompareID(const LightString& id) const override;
    int CompareID(const Holdwell::CoPtrC<vosk::IObjectWithID>& other) const override;
    String GetID() const override { return m_ID; }
    int GetIDHashValue() const override { return m_ID.GetHashValue(); }

    // ISegment
    void AddCompoundTitle(unsigned long lcid, Holdwell::CoPtr<ICompoundTitle> title) override;
    void AddParagraphDef(Holdwell::CoPtr<IParagraphDef> paragraph) override;
    void SetPrimaryRefField(const LightString& fieldPath) override;
    void AddFieldDef(Holdwell::AutoPtr<FieldDef> fieldDef) override;
    void AddView(Holdwell::AutoPtr<View> view) override;
    int CompareID(const Holdwell::CoPtr<ISegment>& other) const override;
    int CompareID(const Holdwell::CoPtrC<ISegment>& other) const override;
    bool ContainsRootFieldDef(const LightString& tagID) const override;
    bool CompoundTitleContainsField(unsigned long lcid, const LightString& tagID) const override;
    Holdwell::CoPtr<ICompoundTitle> CreateCompoundTitle(unsigned long lcid) override;
    vosk::IteratorT_<vosk::PairT<unsigned long, String>> GetDisplayLabelsIterator() const override;
    bool FindColumnDefGroup(const LightString& name, Holdwell::AutoPtrC<ColumnDefGroup>& out) const override;
    bool FindFieldDefByPath(const LightString& path, Holdwell::AutoPtr<FieldDef>& out,
                            bool rootOnly) override;
    bool FindFieldDefByPath(const LightString& path, Holdwell::AutoPtrC<FieldDef>& out,
                            bool rootOnly) const override;
    bool GetDetailTagColumn(const LightString& table, String& out) const override;
    bool GetDetailNumberColumn(const LightString& table, String& out) const override;
    bool FindIndexEntry(const LightString& id, Holdwell::AutoPtrC<IndexEntry>& out) const override;
    bool FindFieldDef(const LightString& tagID, Holdwell::AutoPtr<FieldDef>& out) override;
    bool FindFieldDefIC(const LightString& tagID, Holdwell::AutoPtr<FieldDef>& out) override;
    bool FindParagraphDef(const LightString& id, Holdwell::CoPtr<IParagraphDef>& out) override;
    bool FindParagraphDef(const LightString& id, Holdwell::CoPtrC<IParagraphDef>& out) const override;
    bool FindReference(const LightString& id, Holdwell::AutoPtr<Reference>& out) override;
    bool FindReference(const LightString& id, Holdwell::AutoPtrC<Reference>& out) const override;
    bool FindReferenceByFieldTagID(const LightString& tagID, Holdwell::AutoPtr<Reference>& out) override;
    bool FindReferenceByFieldTagID(const LightString& tagID,
                                   Holdwell::AutoPtrC<Reference>& out) const override;
    bool FindRootFieldDef(const LightString& tagID, Holdwell::AutoPtr<FieldDef>& out) override;
    bool FindRootFieldDefIC(const LightString& tagID, Holdwell::AutoPtr<FieldDef>& out) override;
    // FindRootFieldDef without a count taken (FindRootFieldDefInPlace).
    const FieldDef* FindRootFieldDefInPlace_(const LightString& tagID) const;
    bool FindSqlDestTable(const LightString& table, Holdwell::AutoPtr<SqlDestTable>& out) override;
    bool FindSqlDestTable(const LightString& table, Holdwell::AutoPtrC<SqlDestTable>& out) const override;
    bool FindView(const LightString& id, Holdwell::AutoPtr<View>& out, bool exact) override;
    bool FindView(const LightString& id, Holdwell::AutoPtrC<View>& out, bool exact) const override;
    bool FindVirtualIndexTerm(const LightString& primaryFieldTagID,
                              Holdwell::AutoPtr<VirtualIndexTerm>& out) override;
    bool FindVirtualIndexTerm(const LightString& primaryFieldTagID,
                              Holdwell::AutoPtrC<VirtualIndexTerm>& out) const override;
    String GetBlockKeyColumn(const LightString& table) const override;
    String GetCompoundTitle(unsigned long lcid, EvalContextBase* context) const override;
    int GetCompoundTitleCount() const override;
    Holdwell::CoPtr<IDefinitionSet> GetDefinitionSet() override;
    Holdwell::CoPtrC<IDefinitionSet> GetDefinitionSet() const override;
    const IDefinitionSet* GetDefinitionSet_() const override { return m_pDefinitionSet; }
    String GetDisplayLabel(unsigned long lcid) const override;
    int GetDisplayLabelCount() const override;
    String GetDocKeyColumn(const LightString& table) const override;
    void GetFieldDefCaptions(vosk::InserterT<const String&>& out, unsigned long lcid) const override;
    vosk::IteratorT_<Holdwell::AutoPtr<FieldDef>> GetFieldDefsIterator() const override;
    Holdwell::AutoPtr<FrameDefTree> GetFrameDefTree() override;
    Holdwell::AutoPtrC<FrameDefTree> GetFrameDefTree() const override;
    void GetGenerationRuleFieldDefs(vosk::InserterT<const Holdwell::AutoPtr<FieldDef>&>& out) override;
    void GetGenerationRuleFieldDefs(vosk::InserterT<const Holdwell::AutoPtrC<FieldDef>&>& out) const override;
    vosk::IteratorT_<Holdwell::AutoPtr<FieldDef>> GetGenerationRuleFieldDefsIterator() const override;
    int GetColumnDefGroupCount() const override;
    vosk::IteratorT_<vosk::PairT<String, Holdwell::AutoPtr<ColumnDefGroup>>>
    GetColumnDefGroupsIterator() const override;
    Holdwell::AutoPtr<ColumnDefGroup> GetColumnDefGroup(const LightString& name) override;
    Holdwell::AutoPtrC<ColumnDefGroup> GetColumnDefGroup(const LightString& name) const override;
    Holdwell::CoPtrC<ITag> GetKeyTag() const override { return m_pKeyTag; }
    String GetKeyTagID() const override;
    vosk::IteratorT_<Holdwell::CoPtr<IParagraphDef>> GetParagraphDefsIterator() const override;
    int GetParagraphDefCount() const override;
    String GetParentBlockKeyColumn(const LightString& table) const override;
    int GetPathPanelMaskCount() const override;
    Holdwell::AutoPtr<PathPanelMask::Expression> GetPathPanelMask(unsigned long lcid) const override;
    vosk::IteratorT_<vosk::PairT<unsigned long, Holdwell::AutoPtr<PathPanelMask::Expression>>>
    GetPathPanelMasksIterator() const override;
    vosk::IteratorT_<Holdwell::AutoPtr<Reference>> GetReferencesIterator() const override;
    vosk::IteratorT_<Holdwell::AutoPtr<FieldDef>> GetRootFieldDefsTableIterator() const override;
    int GetRootFieldDefCount() const override;
    void GetRootFieldDefs(vosk::InserterT<const Holdwell::AutoPtr<FieldDef>&>& out) override;
    void GetRootFieldDefs(vosk::InserterT<const Holdwell::AutoPtrC<FieldDef>&>& out) const override;
    vosk::IteratorT_<Holdwell::AutoPtr<FieldDef>> GetRootFieldDefsIterator() const override;
    std::shared_ptr<const std::vector<Holdwell::AutoPtr<FieldDef>>> GetRequiredFieldDefs() const override;
    Holdwell::AutoPtr<Actwell::ScriptableObjectBase> GetScriptableObject() override;
    Holdwell::AutoPtrC<Actwell::ScriptableObjectBase> GetScriptableObject() const override;
    vosk::IteratorT_<Holdwell::AutoPtr<SqlDestTable>> GetSqlDestTablesIterator() const override;
    bool HasSqlSource() const override { return m_bHasSqlSource; }
    bool HasSqlDest() const override { return m_bHasSqlDest; }
    Holdwell::CoPtrC<ITag> GetTitleTag1() const override { return m_pTitleTags[0]; }
    String GetTitleTag1ID() const override;
    Holdwell::CoPtrC<ITag> GetTitleTag2() const override { return m_pTitleTags[1]; }
    String GetTitleTag2ID() const override;
    Holdwell::CoPtrC<ITag> GetTitleTag3() const override { return m_pTitleTags[2]; }
    String GetTitleTag3ID() const override;
    const ITag* GetTitleTag_(int number) const override;
    Holdwell::AutoPtrC<DelimiterRule> GetTitleTagsDelimiterRule() const override { return m_pTitleRule; }
    Holdwell::AutoPtrC<View> GetView(int index) const override;
    Holdwell::AutoPtr<View> GetView(int index) override;
    void GetViews(ViewArray& out) const override;
    vosk::IteratorT_<Holdwell::AutoPtr<View>> GetViewsIterator() const override;
    int GetViewCount() const override;
    void GetVirtualIndexTerms(vosk::ArrayT<Holdwell::AutoPtr<VirtualIndexTerm>>& out) const override;
    void GetVirtualIndexTerms(vosk::ArrayT<Holdwell::AutoPtrC<VirtualIndexTerm>>& out) const override;
    void
    GetVirtualIndexTerms(vosk::InserterT<const Holdwell::AutoPtr<VirtualIndexTerm>&>& out) const override;
    void
    GetVirtualIndexTerms(vosk::InserterT<const Holdwell::AutoPtrC<VirtualIndexTerm>&>& out) const override;
    int GetVirtualIndexTermCount() const override;
    vosk::IteratorT_<Holdwell::AutoPtr<VirtualIndexTerm>> GetVirtualIndexTermsIterator() const override;
    bool HasBlockKeyColumn(const LightString& table) const override;
    bool HasDocKeyColumn(const LightString& table) const override;
    bool HasParentBlockKeyColumn(const LightString& table) const override;
    bool IsPrimaryRefField(const LightString& fieldPath) const override;
    void RemoveFieldDef(Holdwell::AutoPtr<FieldDef> fieldDef) override;
    void SetDefinitionSet(IDefinitionSet* set) override;
    void WriteXML(Markwell::XMLWriteStream& stream) const override;
    void SetID(const String& id) override { m_ID = id; }
    void SetKeyTag(Holdwell::CoPtr<ITag> tag) override { m_pKeyTag = tag; }
    void SetTitleTag1(Holdwell::CoPtr<ITag> tag) override { m_pTitleTags[0] = tag; }
    void SetTitleTag2(Holdwell::CoPtr<ITag> tag) override { m_pTitleTags[1] = tag; }
    void SetTitleTag3(Holdwell::CoPtr<ITag> tag) override { m_pTitleTags[2] = tag; }
    void SetTitleTagsDelimiterRule(Holdwell::AutoPtrC<DelimiterRule> rule) override { m_pTitleRule = rule; }
    void AddReference(Holdwell::AutoPtr<Reference> reference) override;
    void AddFrameDef(Holdwell::AutoPtr<FrameDef> frame) override;
    void AddFrameDefConditionalGroup(Holdwell::AutoPtr<FrameDefConditionalGroup> group) override;
    void AttachVirtualIndexTerm(Holdwell::AutoPtr<VirtualIndexTerm> term) override;
    void RemoveReference(Holdwell::AutoPtr<Reference> reference) override;
    void RemoveFrameDefNode(Holdwell::AutoPtr<FrameDefNode> node) override;
    void DetachVirtualIndexTerm(Holdwell::AutoPtr<VirtualIndexTerm> term) override;
    void SetColumnDefGroup(const LightString& name, Holdwell::AutoPtr<ColumnDefGroup> group) override;
    void SetDisplayLabel(unsigned long lcid, const String& label) override;
    void RemoveView(Holdwell::AutoPtr<View> view) override;

protected:
    HRESULT QueryInterface_(REFIID iid, void** object) override;

private:
    static String TagID(const Holdwell::CoPtr<ITag>& tag);
    // The members that point back to the segment forget it.
    void ReleaseMembers_();
    void ReleaseCompoundTitles_();
    void WriteCompoundTitlesXML_(Markwell::XMLWriteStream& stream) const;
    void WriteVirtualIndexTermsXML_(Markwell::XMLWriteStream& stream) const;
    void WriteReferencesXML_(Markwell::XMLWriteStream& stream) const;
    void WritePathPanelMasksXML_(Markwell::XMLWriteStream& stream) const;
    void WriteParagraphsXML_(Markwell::XMLWriteStream& stream) const;
    const IParagraphDef* FindParagraphDef_(const LightString& id) const;
    std::vector<Holdwell::AutoPtr<FieldDef>> RootFieldDefs_() const;
    const SqlDestTable* SqlDestTable_(const LightString& table) const;

    mutable Holdwell::ThreadMutex m_Mutex;
    bool m_bThreadSafe;
    IDefinitionSet* m_pDefinitionSet = nullptr; // not owned: the set holds the segment
    String m_ID;
    std::map<unsigned long, String> m_Labels; // ascending language: the XML order
    Holdwell::CoPtr<ITag> m_pKeyTag;
    Holdwell::CoPtr<ITag> m_pTitleTags[3];
    Holdwell::AutoPtr<FieldDefTree> m_pFieldDefTree;
    // Hash tables searched with a view of the key: a look-up copies no text.
    struct FieldKeyHash
    {
        using is_transparent = void;
        std::size_t operator()(std::u16string_view key) const
        {
            return std::hash<std::u16string_view>()(key);
        }
    };
    // The nodes of the exact tables, one block each: taken from chunks the segment
    // keeps and given back into a free list, so that a table entry costs no call into
    // the heap (a set reads tens of thousands). The chunks go with the segment.
    class NodeBlocks
    {
    public:
        static constexpr std::size_t kBlock = 64; // a node of the tables fits
        NodeBlocks() = default;
        NodeBlocks(const NodeBlocks&) = delete;
        NodeBlocks& operator=(const NodeBlocks&) = delete;
        ~NodeBlocks();
        void* Take()
        {
            if (Free* block = m_pFree) {
                m_pFree = block->next;
                return block;
            }
            if (m_nLeft != 0) [[likely]]
                return m_pNext + kBlock * --m_nLeft;
            return TakeNew_();
        }
        void Give(void* block) noexcept { m_pFree = new (block) Free{m_pFree}; }

    private:
        struct Free
        {
            Free* next;
        };
        void* TakeNew_();
        Free* m_pFree = nullptr;
        std::vector<std::unique_ptr<unsigned char[]>> m_Chunks;
        unsigned char* m_pNext = nullptr; // the last chunk, handed out from its end
        std::size_t m_nLeft = 0;          // its blocks not yet handed out
    };
    template <class T>
    struct NodeAllocator
    {
        using value_type = T;
        explicit NodeAllocator(NodeBlocks* blocks) noexcept : pBlocks(blocks) {}
        template <class U>
        NodeAllocator(const NodeAllocator<U>& other) noexcept : pBlocks(other.pBlocks)
        {}
        // Single nodes come from the blocks; bucket arrays from the heap.
        static constexpr bool FromBlocks(std::size_t n)
        {
            return n == 1 && sizeof(T) <= NodeBlocks::kBlock && alignof(T) <= alignof(std::max_align_t);
        }
        T* allocate(std::size_t n)
        {
            return static_cast<T*>(FromBlocks(n) ? pBlocks->Take() : ::operator new(n * sizeof(T)));
        }
        void deallocate(T* p, std::size_t n) noexcept
        {
            if (FromBlocks(n))
                pBlocks->Give(p);
            else
                ::operator delete(p);
        }
        template <class U>
        bool operator==(const NodeAllocator<U>& other) const noexcept
        {
            return pBlocks == other.pBlocks;
        }
        NodeBlocks* pBlocks;
    };
    // The tables point at field definitions without counting: the tree holds each one
    // that is entered, and every entry of one leaves with it, under the key it was
    // entered by even when its tag ID has changed since.
    using FieldTable = std::unordered_map<std::u16string, FieldDef*, FieldKeyHash, std::equal_to<>,
                                          NodeAllocator<std::pair<const std::u16string, FieldDef*>>>;
    NodeBlocks m_FieldNodes; // before the tables, which it outlives
    // The exact tables' order is the iterators' order; the folded ones are only searched.
    // The exact tables are filled when they are first used: the entries wait in the
    // order they came (the reader's own look-ups go to the folded tables, so a set read
    // and ended, or cleared to be read again, never fills them), and every use of a
    // table, a leaving field definition's included, first makes those entries in that
    // order, so that each table holds what it would have held all along, in the same
    // order. Only a field definition whose tag ID is the library tag's own string
    // waits: that key cannot change but by the field leaving and entering again.
    mutable FieldTable m_AllFields; // exact tag ID
    // Folded tag ID: the whole tree's table and the top level's, over one set of keys.
    TextTableT<FieldDef*, 2> m_FieldsIC;
    mutable FieldTable m_RootFieldsExact; // exact tag ID, top level
    struct ExactEntry
    {
        FieldDef* field;
        bool all;  // into m_AllFields
        bool root; // into m_RootFieldsExact
    };
    mutable std::vector<ExactEntry> m_ExactWaiting;
    // Set while entries wait; const look-ups of a shared segment may run at once, and
    // the first one fills the tables under the segment's lock.
    mutable std::atomic<bool> m_bExactWaiting{false};
    // Enters the field into the exact tables (`all`, `root`), now or when they are used.
    void EnterExact_(FieldDef* field, bool all, bool root);
    // The waiting entries made, before any use of the exact tables.
    void FillExact_() const
    {
        if (m_bExactWaiting.load(std::memory_order_acquire)) [[unlikely]]
            FillExactNow_();
    }
    void FillExactNow_() const;
    // The top-level field definition that has entered the top level's tables while it
    // entered the tree, until the top-level notice of that move comes; else null.
    const FieldDef* m_pRootEntered = nullptr;
    // The field definition AddNewRootFieldDef_ enters, with its folded tag ID and that
    // key's hash, while it enters; else null. On the load road, which changes no table
    // before the field enters them, also the key's place in the folded tables, found
    // by the look-up for a namesake.
    struct Entering
    {
        const FieldDef* field = nullptr;
        std::u16string_view folded;
        std::size_t hash = 0;
        const TextTableT<FieldDef*, 2>::Place* place = nullptr;
    };
    Entering m_Entering;
    // Both forms of AddNewRootFieldDef_: `field` a reference to a counted pointer.
    template <class P>
    bool AddNewRoot_(P&& field, const LightString& tagID, Holdwell::AutoPtr<FieldDef>& namesake);
    void EnterFieldDef_(FieldDef* field, std::u16string_view folded, std::size_t foldedHash,
                        const TextTableT<FieldDef*, 2>::Place* place = nullptr);
    std::vector<Holdwell::AutoPtr<FieldDef>> m_GenerationRuleFields;
    std::map<std::u16string, Holdwell::AutoPtrC<IndexEntry>> m_IndexEntries; // folded section ID
    // Exact table name; searched with a view of the name, which copies nothing.
    std::map<std::u16string, Holdwell::AutoPtr<SqlDestTable>, std::less<>> m_SqlDestTables;
    std::map<std::u16string, Holdwell::AutoPtr<ColumnDefGroup>> m_ColumnGroups; // ordinal name order
    std::vector<Holdwell::AutoPtr<View>> m_Views;
    std::vector<Holdwell::AutoPtr<Reference>> m_References;
    std::map<std::u16string, Holdwell::AutoPtr<Reference>> m_ReferencesByID; // folded ID, first holder
    std::map<std::u16string, String> m_ReferenceOfField; // exact field tag ID -> reference ID, last wins
    std::vector<Holdwell::AutoPtr<VirtualIndexTerm>> m_VirtualIndexTerms;
    // Exact primary field as it was when the term joined.
    std::map<std::u16string, Holdwell::AutoPtr<VirtualIndexTerm>> m_VirtualIndexTermsByField;
    Holdwell::AutoPtr<FrameDefTree> m_pFrameDefTree;
    std::vector<Holdwell::CoPtr<IParagraphDef>> m_Paragraphs; // no two IDs equal ignoring case
    std::map<unsigned long, Holdwell::AutoPtr<PathPanelMask::Expression>> m_PathPanelMasks;
    std::map<unsigned long, Holdwell::CoPtr<ICompoundTitle>> m_CompoundTitles;
    Holdwell::AutoPtr<Segment_ScriptableObjectBase> m_pScriptObject;
    Holdwell::AutoPtrC<DelimiterRule> m_pTitleRule;
    bool m_bHasSqlSource = false;
    bool m_bHasSqlDest = false;
    std::map<std::u16string, ConditionExpressions::ExpressionPtr> m_Conditions;
    // GetRequiredFieldDefs' list, under the segment's lock, with the change stamp that
    // stood when it was made.
    mutable std::shared_ptr<const std::vector<Holdwell::AutoPtr<FieldDef>>> m_pRequiredFieldDefs;
    mutable std::uint64_t m_nRequiredStamp = 0;
};

} // namespace KelmarDef

PLATFORM_DEFINE_UUID(KelmarDef::SegmentImpl, 0xDF9BD3F7, 0x761B, 0x4523, 0xA6, 0x5B, 0x8F, 0x66, 0xCD, 0x3C,
                     0x88, 0x2C);
