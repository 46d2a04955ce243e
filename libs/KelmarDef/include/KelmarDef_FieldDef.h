// The field definition: what one field of a segment is (its tag, how it is shown and
// edited, its children, master and dependents, generation rules, list sources, index
// entries and required condition, its names and its event scripts), and the tree in
// which a segment holds its field definitions.
#pragma once

#include <KelmarDef_ByteEnum.h>
#include <KelmarDef_ChangeStamp.h>
#include <KelmarDef_ConditionExpressions.h>
#include <KelmarDef_Enums.h>
#include <KelmarDef_GenerationRules.h>
#include <KelmarDef_LanguageTexts.h>
#include <KelmarDef_ListSources.h>
#include <KelmarDef_ShortCut.h>
#include <KelmarDef_SqlDest.h>
#include <KelmarDef_Tag.h>

#include <Actwell_ScriptableObject.h>
#include <Holdwell_AutoPtr.h>
#include <Holdwell_CoPtr.h>
#include <Holdwell_MultiThreading.h>
#include <Loomer_MTRefObject.h>
#include <Textura_LightString.h>
#include <Textura_String.h>
#include <vosk_HashTables.h>
#include <vosk_Iterators.h>
#include <vosk_Trees.h>

#include <atomic>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace Markwell {
class XMLWriteStream;
}

namespace KelmarDef {

class FieldDef;
class FieldDefTree;
class IndexEntry;
class Reference;
class SegmentImpl;
struct IDefinitionSet;
struct ISegment;
struct IParagraphDef;

// Siblings are keyed by their exact tag ID (a field definition without a tag by the
// empty ID): no parent holds two children with one tag ID.
struct FieldDefTreeTraits : vosk::Trees::TreeTraitsBaseT<FieldDef, FieldDefTree, Holdwell::AutoPtr<FieldDef>>
{
    static int HashValue(const FieldDef* p);
    static bool Equal(const FieldDef* a, const FieldDef* b);
};

class FieldDef : public vosk::Trees::TreeNodeT<FieldDefTreeTraits>,
                 public Loomer::MTRefObject,
                 public Actwell::ScriptableObjectBase
{
public:
    using String = Textura::StringT<char16_t>;
    using LightString = Textura::LightStringT<char16_t>;
    using Ptr = Holdwell::AutoPtr<FieldDef>;
    using PtrC = Holdwell::AutoPtrC<FieldDef>;
    // The counting functions are final (the notifications of pointers do nothing), so
    // that pointers to field definitions, which every field of a read document takes and
    // lets go, call them directly instead of through the table from the shared routine.
    using FinalCountingProtocol = FieldDef;

    explicit FieldDef(bool threadSafe);
    ~FieldDef() override;
    static Ptr Create(bool threadSafe);
    // Made while a Holdwell::BlockBatch stands on the thread (as a definition file's
    // field definitions are, which live and go with their set), a field definition is
    // carved beside the others from the batch's chunks instead of taking a heap block;
    // outside a batch it takes one.
    static void* operator new(std::size_t size);
    static void operator delete(void* block) noexcept;

    int AddRef_() final { return MTRefObject::AddRef_(); }
    int Release_() final { return MTRefObject::Release_(); }
    void AttachedToPointer_(void*) final {}
    void DetachedFromPointer_(void*) final {}

    // The same mutex at every call, enabled when the field definition is thread-safe.
    Holdwell::ThreadMutex* GetThreadMutex() const;

    // ---- identity
    Ptr Self();
    PtrC Self() const;
    Holdwell::CoPtr<ITag> GetTag() { return m_pTag; }
    Holdwell::CoPtrC<ITag> GetTag() const { return m_pTag; }
    // One that stands in a sibling list leaves it under its old tag ID and enters it
    // again at its place under the new one; raises, changing nothing, when a sibling
    // has the new ID already.
    void SetTag(Holdwell::CoPtr<ITag> tag);
    // The tag itself, without a reference of its own: for the hot paths of the
    // library, while the field definition holds it.
    const ITag* GetTag_() const { return m_pTag.Get(); }
    // The tag's ID hash, kept for the library's own tags; only with a tag.
    int TagIDHash_() const { return m_pTagImpl ? m_nTagIDHash : m_pTag->GetIDHashValue(); }
    // The tag when it is one of the library's own, else null.
    const TagImpl* GetTagImpl_() const { return m_pTagImpl; }
    // The tag's ID as a view, empty without a tag: the library's own tags lend their
    // string, the ID of any other is copied into `keep`. Valid while the ID and `keep` are.
    LightString GetTagIDView_(String& keep) const;
    // Fails "!m_pTag.IsEmpty()" without a tag.
    String GetTagID() const;
    int CompareTagID(const LightString& id) const;
    FieldTypeEnum GetType() const;
    // Empty while the field definition is in no segment's tree.
    Holdwell::CoPtr<ISegment> GetSegment();
    Holdwell::CoPtrC<ISegment> GetSegment() const;
    // The segment without a counted reference (null when none): the segment holds the
    // definition's tree, and a shared definition's count is not touched.
    const ISegment* GetSegment_() const;
    Holdwell::CoPtr<IDefinitionSet> GetDefinitionSet();
    Holdwell::CoPtrC<IDefinitionSet> GetDefinitionSet() const;
    Holdwell::AutoPtr<Actwell::ScriptableObjectBase> GetScriptableObject();
    Holdwell::AutoPtrC<Actwell::ScriptableObjectBase> GetScriptableObject() const;

    // ---- display settings; most fall back to the tag, never to another language
    DisplayTypeEnum GetDisplayType() const;
    void SetDisplayType(DisplayTypeEnum value) { m_DisplayType = value; }
    // The tag's style whenever there is a tag.
    ComboBoxStyleEnum GetComboBoxStyle() const;
    void SetComboBoxStyle(ComboBoxStyleEnum value) { m_ComboBoxStyle = value; }
    String GetDisplayLabel(unsigned long lcid) const;
    // An empty text removes the language's own label.
    void SetDisplayLabel(unsigned long lcid, const String& label);
    // The same with a text that is the definition's from now on (a reader's, made for it).
    void SetDisplayLabel(unsigned long lcid, String&& label);
    int GetDisplayLabelCount() const;
    vosk::IteratorT_<LanguageText> GetDisplayLabelsIterator() const;
    String GetDisplayHint(unsigned long lcid) const;
    void SetDisplayHint(unsigned long lcid, const String& hint);
    vosk::IteratorT_<LanguageText> GetDisplayHintsIterator() const;
    // Own texts only.
    String GetEmptyDisplayValue(unsigned long lcid) const;
    void SetEmptyDisplayValue(unsigned long lcid, const String& text);
    vosk::IteratorT_<LanguageText> GetEmptyDisplayValuesIterator() const;
    String GetImageData() const { return m_pSide ? m_pSide->m_ImageData : String(); }
    void SetImageData(const String& data)
    {
        if (m_pSide || !data.IsEmpty())
            Side_().m_ImageData = data;
    }
    bool IsImageRef() const { return GetDisplayType() == dtImageRef; }
    bool IsReference() const { return GetDisplayType() == dtReference; }
    bool IsRichText() const;
    bool IsParagraph() const { return m_pSide && !m_pSide->m_pParagraph.IsNull(); }
    Holdwell::CoPtrC<IParagraphDef> GetParagraphDef() const;
    // Links the field to a paragraph: an undefined display type becomes RichEdit1,
    // any display type but RichEdit1 raises 1021.
    void SetParagraphDef(Holdwell::CoPtrC<IParagraphDef> paragraph);

    // ---- flags and limits
    bool IsRepeated() const { return m_bRepeated; }
    void SetIsRepeated(bool value) { m_bRepeated = value; }
    bool GetNotifyOnChange() const { return m_bNotifyOnChange; }
    void SetNotifyOnChange(bool value) { m_bNotifyOnChange = value; }
    bool IsSensitive() const { return m_bSensitive; }
    void SetSensitive(bool value) { m_bSensitive = value; }
    bool IsPrimaryRefField() const { return m_bPrimaryRefField; }
    void SetIsPrimaryRefField(bool value) { m_bPrimaryRefField = value; }
    int GetMaxOccurs() const { return m_nMaxOccurs; }
    // Anything below -1 (not set) is stored as -1.
    void SetMaxOccurs(int value) { m_nMaxOccurs = value < -1 ? -1 : value; }
    bool GetConcatenateValues() const { return m_bConcatenateValues; }
    void SetConcatenateValues(bool value)
    {
        m_bConcatenateValues = value;
        NoteChange();
    }
    bool GetRootSqlDest() const { return m_bRootSqlDest; }
    void SetRootSqlDest(bool value)
    {
        m_bRootSqlDest = value;
        NoteChange();
    }
    bool GetSqlDestIgnoreParent() const { return m_bSqlDestIgnoreParent; }
    void SetSqlDestIgnoreParent(bool value)
    {
        m_bSqlDestIgnoreParent = value;
        NoteChange();
    }

    // ---- editing
    AllowEditingTypeEnum GetAllowEditing() const { return m_AllowEditing; }
    // Another value empties the groups allowed to edit; the current one keeps them.
    void SetAllowEditing(AllowEditingTypeEnum value);
    std::vector<String> GetGroupsAllowedToEdit() const
    {
        return m_pSide ? m_pSide->m_GroupsAllowedToEdit : std::vector<String>();
    }
    void SetGroupsAllowedToEdit(const vosk::IteratorT_<String>& groups);
    bool IsEditingAllowed(const Holdwell::CoPtrC<IUserInfoProvider>& user) const;

    // ---- required condition
    void SetRequiredCondition(ConditionExpressions::ExpressionPtr condition)
    {
        if (m_pSide || !condition.IsNull())
            Side_().m_pRequired = condition;
        NoteChange();
    }
    Holdwell::AutoPtrC<ConditionExpressions::Expression> GetRequiredCondition() const
    {
        return m_pSide ? m_pSide->m_pRequired : ConditionExpressions::ExpressionPtr();
    }
    // Whether a required condition is set: GetRequiredCondition without the counted copy.
    bool HasRequiredCondition() const { return m_pSide && !m_pSide->m_pRequired.IsNull(); }
    bool IsRequired(const EvalContextBase& context) const;
    // The parsed condition, from the segment's cache or parsed now (field references
    // must name field definitions of the segment); may be empty. Parser errors pass.
    Holdwell::AutoPtrC<ConditionExpressions::Expression>
    GetConditionExpression(const LightString& text) const;

    // ---- children (attached and detached through the tree node)
    bool FindChildFieldDef(const LightString& tagID, Ptr& out) const;
    bool FindChildFieldDef(const LightString& tagID, PtrC& out) const;
    bool FindChildFieldDefIC(const LightString& tagID, Ptr& out) const;
    bool FindChildFieldDefIC(const LightString& tagID, PtrC& out) const;
    bool ContainsChildFieldDef(const LightString& tagID) const;
    bool ContainsChildFieldDefs() const { return !GetChildren().IsEmpty(); }
    bool IsGroup() const { return ContainsChildFieldDefs(); }
    int GetChildFieldDefsCount() const;
    vosk::IteratorT_<Ptr> GetChildFieldDefsIterator() const;
    bool FindFirstChildImageRef(PtrC& out) const;
    void ChildAdded(FieldDef* child) override;
    void ChildRemoved(FieldDef* child) override;

    // ---- master and dependents; the masters never form a cycle
    Ptr GetMasterFieldDef();
    PtrC GetMasterFieldDef() const;
    // Raises 1010 for this very field definition and 1011 for one that depends on it.
    void SetMasterFieldDef(FieldDef* master);
    void AddDependentFieldDef(Ptr dependent);
    void RemoveDependentFieldDef(Ptr dependent);
    void GetDependentFieldDefs(vosk::InserterT<const Ptr&>& out) const;
    vosk::IteratorT_<Ptr> GetDependentFieldDefsIterator() const;
    bool DependsOn(const PtrC& other) const;

    // ---- generation rules: a field definition with rules is listed by its segment
    void AddGenerationRule(Holdwell::CoPtr<IGenerationRule> rule);
    void RemoveGenerationRule(Holdwell::CoPtr<IGenerationRule> rule);
    int GetGenerationRuleCount() const;
    // Without the lock, for the segment's hooks while the field enters or leaves its
    // tree (as GetIndexEntryCount): a field that never locked keeps no lock at all.
    bool HasGenerationRules_() const { return m_pSide && !m_pSide->m_GenerationRules.empty(); }
    void GetGenerationRules(vosk::InserterT<const Holdwell::CoPtr<IGenerationRule>&>& out);
    void GetGenerationRules(vosk::InserterT<const Holdwell::CoPtrC<IGenerationRule>&>& out) const;
    vosk::IteratorT_<Holdwell::CoPtr<IGenerationRule>> GetGenerationRulesIterator() const;

    // ---- index entries (an entry files itself through these two, which also file it
    // in the segment's table of entries)
    void AttachIndexEntry_(Holdwell::AutoPtr<IndexEntry> entry);
    void DetachIndexEntry_(const IndexEntry* entry);
    // Some entry's section ID equals it exactly.
    bool ContainsIndexEntry(const LightString& sectionID) const;
    void GetIndexEntries(vosk::InserterT<const Holdwell::AutoPtr<IndexEntry>&>& out);
    void GetIndexEntries(vosk::InserterT<const Holdwell::AutoPtrC<IndexEntry>&>& out) const;
    vosk::IteratorT_<Holdwell::AutoPtr<IndexEntry>> GetIndexEntriesIterator() const;
    int GetIndexEntryCount() const { return m_pSide ? static_cast<int>(m_pSide->m_IndexEntries.size()) : 0; }
    // The entry at `index`, 0 to GetIndexEntryCount() - 1, read in place: a walk of every
    // field's entries needs no snapshot of them.
    const Holdwell::AutoPtr<IndexEntry>& GetIndexEntry(int index) const
    {
        return m_pSide->m_IndexEntries[static_cast<std::size_t>(index)];
    }
    // The entries leave the segment's table and forget this field definition.
    void RemoveIndexEntries();

    // ---- SQL destinations
    // One destination from the column text of a "kx:SqlDest" element
    // ("[table.]column[=value part]"; of several ";"-separated entries the last
    // counts); a key column "table.column" must name the destination's table
    // (1039-1043).
    void AddSqlDest(const LightString& columnText, const LightString& condition,
                    const LightString& docKeyColumn, const LightString& blockKeyColumn,
                    const LightString& detailTagColumn, const LightString& detailNumberColumn,
                    const LightString& parentBlockKeyColumn, const LightString& sourceFields, bool sortValues,
                    bool removeDuplicateValues, bool sqlSource);
    // One parsed destination: its table joins the segment's (non-empty key columns
    // replace the table's); a destination with the content of one held is dropped.
    // Every name passes the SQL-name check first.
    void AddSqlDest(const LightString& table, const LightString& column, const LightString& valuePart,
                    const LightString& condition, const LightString& docKeyColumn,
                    const LightString& blockKeyColumn, const LightString& detailTagColumn,
                    const LightString& detailNumberColumn, const LightString& parentBlockKeyColumn,
                    const vosk::IteratorT_<String>& sourceFields, bool sortValues, bool removeDuplicateValues,
                    bool sqlSource);
    // The destinations of a field's "SqlDest" text ("[condition] T1.A=StartDate;
    // T2.B"), with key-column texts such as "DK;T2.DK2" (1038 for two defaults),
    // all read and checked before the first is added.
    void AddSqlDests(const LightString& text, const LightString& docKeyColumns,
                     const LightString& blockKeyColumns, const LightString& parentBlockKeyColumns,
                     const LightString& sourceFields, bool sortValues, bool removeDuplicateValues);
    void GetSqlDests(vosk::InserterT<const Holdwell::AutoPtrC<SqlDest>&>& out) const;
    vosk::IteratorT_<Holdwell::AutoPtr<SqlDest>> GetSqlDestsIterator() const;
    int GetSqlDestCount() const { return m_pSide ? static_cast<int>(m_pSide->m_SqlDests.size()) : 0; }
    bool HasSqlDests() const { return m_pSide && !m_pSide->m_SqlDests.empty(); }
    // That very object, not one of equal content.
    bool ContainsSqlDest(const SqlDest& dest) const;
    void RemoveSqlDests();

    // ---- list sources
    Holdwell::CoPtr<IListSource> GetListSource(unsigned long lcid);
    Holdwell::CoPtrC<IListSource> GetListSource(unsigned long lcid) const;
    // An empty pointer removes the language's own source.
    void SetListSource(unsigned long lcid, const Holdwell::CoPtr<IListSource>& source);
    int GetListSourceCount() const { return m_pSide ? static_cast<int>(m_pSide->m_ListSources.size()) : 0; }
    vosk::IteratorT_<LanguageListSource> GetListSourcesIterator() const;

    // ---- shortcuts: one per key combination, in the table's order
    // A shortcut whose combination is held already is dropped, whatever its value.
    void AddShortCut(ShortCutPtr shortCut);
    void GetShortCuts(vosk::InserterT<const ShortCutPtr&>& out) const;
    vosk::IteratorT_<ShortCutPtr> GetShortCutsIterator() const;
    int GetShortCutCount() const;

    // ---- concatenated display of a group
    void AddConcatenatedDisplayTagID(const String& tagID);
    // Adds the IDs of a ";"-separated list, each trimmed of blanks; empty ones are left out.
    void SetConcatenatedDisplayString(const LightString& text);
    String GetConcatenatedDisplayString() const;
    bool IsConcatenatedDisplayDefined() const;
    bool IsChildInConcatenatedDisplay(const LightString& tagID) const;

    // ---- names and structure
    // The tag IDs from the top level down, joined by ".".
    String GetTagPath() const;
    String GetPathNoSegment() const { return GetTagPath(); }
    // "<segment>/<tag path>", the tag path alone without a segment.
    String GetPath() const;
    int ComparePath(const LightString& path) const;
    int ComparePath(const PtrC& other) const;
    // "kelmar://<tag path>/".
    String GetURL() const;
    // Shown in that view of the segment: always for "" and the all-fields view, never
    // for a view the segment does not have (the extended view falls back to the
    // standard one, that to the short one).
    bool BelongsToFormat(const LightString& viewID) const;
    // Same tag ID and the same direct children by tag ID, in any order.
    bool ContentIsEqualWith(const PtrC& other) const;
    // The segment has a reference whose foreign key is this field's tag path; fails as
    // a null pointer without a segment.
    bool IsReferenceKey() const;
    // A reference field that is not a reference's key.
    bool IsReferenceData() const { return IsReference() && !IsReferenceKey(); }
    // The reference of a reference field: the one it is the key of, else the one that
    // names it among its fields (which must exist); empty for any other field.
    Holdwell::AutoPtr<Reference> GetReference();
    Holdwell::AutoPtrC<Reference> GetReference() const;

    // ---- writing
    // "kx:FieldDef" with its subtree; fails "!m_pTag.IsEmpty()" without a tag.
    void WriteXML(Markwell::XMLWriteStream& stream) const;

    // ---- scripts
    String GetFunctionName(const String& event) const override;
    String GetScriptPath(const String& groupId) const override;
    String GetScriptRootPath(const String& groupId) const override;
    Actwell::ScriptStoragePtr GetScriptStorage() const override;
    void SetScriptEvents() override;

    // The segment whose tree holds the field definition; null when none.
    SegmentImpl* GetSegmentImpl_() const { return SegmentImpl_(); }

private:
    friend class TagImpl;
    friend class SegmentImpl; // walks field paths by FindChild, without a reference per step

    SegmentImpl* SegmentImpl_() const;
    // Runs `change`, which gives each of the field definitions the tag ID `id`. The
    // lists of siblings, the parents' and the segments' tables are keyed by tag ID:
    // each that stands in a list and whose ID changes leaves it before and enters it
    // again at its place after, so that all of them find it under the new ID.
    static void ChangeTagID_(const std::vector<FieldDef*>& fields, const LightString& id,
                             const std::function<void()>& change);
    bool FindChild(const LightString& tagID, bool ignoreCase, FieldDef*& out) const;

    // The members that most field definitions leave as they were made, in a block of
    // their own made at the first change: a definition set holds tens of thousands of
    // field definitions, and one without them stays a few cache lines.
    struct Side
    {
        // Folded tag ID; the first child holds a key. Searched by views: no key string per look-up.
        std::map<std::u16string, FieldDef*, std::less<>> m_ChildrenIC;
        std::vector<Ptr> m_Dependents;
        LanguageTexts m_Hints;
        LanguageTexts m_EmptyDisplayValues;
        std::vector<Holdwell::CoPtr<IGenerationRule>> m_GenerationRules;
        std::vector<Holdwell::AutoPtr<IndexEntry>> m_IndexEntries;
        std::map<unsigned long, Holdwell::CoPtr<IListSource>> m_ListSources;
        std::vector<String> m_GroupsAllowedToEdit;
        vosk::HashTableT<ShortCutPtr, ShortCut::HashTableTraits> m_ShortCuts;
        std::vector<Holdwell::AutoPtr<SqlDest>> m_SqlDests;               // no two of equal content
        std::shared_ptr<std::set<std::u16string>> m_pConcatenatedDisplay; // made at the first addition
        ConditionExpressions::ExpressionPtr m_pRequired;
        Holdwell::CoPtrC<IParagraphDef> m_pParagraph;
        String m_ImageData;
    };
    // The side block, made when there is none.
    Side& Side_();
    // The side block, or an empty one that stands for it while there is none.
    const Side& SideOrEmpty_() const;

    // Made at the first call of GetThreadMutex: the library itself never locks a field
    // definition, and a set holds tens of thousands, each of which a mutex in place
    // made 40 bytes larger to make, walk and release.
    mutable std::atomic<Holdwell::ThreadMutex*> m_pMutex{nullptr};
    Holdwell::CoPtr<ITag> m_pTag;
    const TagImpl* m_pTagImpl = nullptr; // m_pTag when it is one of the library's own
    // The ID hash of m_pTagImpl, kept with it (and by the tag when its ID changes): the
    // sibling lists hash and compare the key without reaching the tag.
    int m_nTagIDHash = 0;
    unsigned m_nHolderIndex = 0; // its place among m_pTagImpl's holders
    LanguageTexts m_Labels;
    FieldDef* m_pMaster = nullptr; // not owned; the master clears it when it goes
    std::unique_ptr<Side> m_pSide; // null while none of its members was changed
    int m_nMaxOccurs = -1;
    Private::ByteEnumT<ComboBoxStyleEnum> m_ComboBoxStyle{stDropDownList};
    Private::ByteEnumT<DisplayTypeEnum> m_DisplayType{dtUndefined};
    Private::ByteEnumT<AllowEditingTypeEnum> m_AllowEditing{etUndefined};
    bool m_bConcatenateValues = false;
    bool m_bRootSqlDest = true;
    bool m_bSqlDestIgnoreParent = false;
    bool m_bPrimaryRefField = false;
    bool m_bRepeated = false;
    bool m_bNotifyOnChange = false;
    bool m_bSensitive = false;
};

using FieldDefPtr = Holdwell::AutoPtr<FieldDef>;
using FieldDefPtrC = Holdwell::AutoPtrC<FieldDef>;

// The tree of a segment's field definitions. Whatever enters or leaves it, at any
// depth, is entered into or taken out of the segment's look-up tables.
class FieldDefTree : public vosk::Trees::TreeT<FieldDefTreeTraits>, public Loomer::MTRefObject
{
public:
    FieldDefTree(SegmentImpl* segment, bool threadSafe);
    ~FieldDefTree() override;

    SegmentImpl* GetSegment_() const { return m_pSegment; }
    // Detaches every top-level field definition and forgets the segment.
    void Clear_();
    // "kx:FieldDefs" around the top-level field definitions; nothing without any.
    void WriteXML(Markwell::XMLWriteStream& stream) const;

    void Added(FieldDef* node) override;
    void Removed(FieldDef* node) override;
    void RootAdded(FieldDef* node) override;
    void RootRemoved(FieldDef* node) override;

private:
    SegmentImpl* m_pSegment; // not owned: the segment holds the tree
};

} // namespace KelmarDef
