// Fields: the value nodes of a document. A field, typed by a field definition, holds
// one text value (RTF for rich-text fields) or, as a group, member fields. Under its
// parent (a block, or a group field) a field has a locus: its tag id and its
// repeated index among the consecutive siblings of that tag (0, 1, 2 ... in tree
// order; -1 while it is not numbered, when it is new or being removed).
//
// A field's value is read and written under its document's mutex; an effective
// change is announced through the document, then on the field's broadcaster as
// MID_KELMARDOC_FIELD_VALUE_CHANGED with the old value as argument.
#pragma once

#include <kelmardoc_docnode.h>
#include <kelmardoc_finalcounted.h>
#include <kelmardoc_indexterms.h>

#include <Actwell_EventScripts.h>
#include <Actwell_ScriptProcessor.h>
#include <Holdwell_AutoPtr.h>
#include <Holdwell_RefDataPtr.h>
#include <KelmarDef_DelimiterRule.h>
#include <KelmarDef_FieldDef.h>
#include <KelmarDef_GenerationRules.h>
#include <KelmarDef_ListSources.h>
#include <KelmarDef_Reference.h>
#include <KelmarDef_Split.h>
#include <KelmarDef_Tag.h>
#include <Streams_Identities.h>
#include <Textura_LightString.h>
#include <Textura_String.h>
#include <ZEPT_Notifications.h>
#include <ZEPT_UpdatableObject.h>
#include <vosk_Arrays.h>
#include <vosk_HashTables.h>
#include <vosk_Inserters.h>
#include <vosk_Iterators.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace KelmarDef {
class SqlDest;
}

namespace KelmarDoc {

class Block;
class DynamicView;
class Field;

namespace Private {
struct FieldBlock;
}

using FieldPtr = Holdwell::AutoPtr<Field>;
using FieldPtrC = Holdwell::AutoPtrC<Field>;
using FieldArray = vosk::ArrayT<FieldPtr>;
using FieldArrayPtr = Holdwell::RefDataPtr<FieldArray>;

// Sent on a field's broadcaster; assigned when the library loads.
extern int MID_KELMARDOC_FIELD_VALUE_CHANGED;
extern int MID_KELMARDOC_FIELD_DEFINITION_CHANGED;

// The position of a field among its siblings.
struct FieldLocus
{
    FieldLocus() = default;
    FieldLocus(const Textura::StringT<char16_t>& tag, int index) : m_Tag(tag), m_Index(index) {}
    FieldLocus(const Textura::LightStringT<char16_t>& tag, int index) : m_Tag(tag), m_Index(index) {}

    Textura::StringT<char16_t> m_Tag;
    int m_Index = 0;
};

// The child fields of one parent by locus. A locus hashes by its tag alone, so that
// renumbering never moves a field between chains; a field matches a locus when tag id
// and repeated index are equal, and every repetition of a tag shares one chain, in
// the order the fields joined, so that a look-up gives the first that matches. The
// table points at the fields without holding them: a field is in it only while it is
// a child of the parent, whose child list holds it. Nodes and chains lie in one
// block, as many chains as there is room for nodes, so that a field's arrival and
// leaving allocate nothing of their own and a growth one block. Beside the chains by
// tag, every node is also on a chain by the field's address, so that finding a given
// field (the check before an arrival, a leaving) walks none of its tag's other
// repetitions: a parent of many fields of one tag fills in linear time.
class FieldLocusTable
{
public:
    FieldLocusTable() = default;
    FieldLocusTable(const FieldLocusTable&) = delete;
    FieldLocusTable& operator=(const FieldLocusTable&) = delete;

    // False, with nothing changed, when the field is in already.
    bool Add(Field* field);
    bool Remove(const Field* field);
    bool Contains(const Field* field) const;
    bool Contains(const FieldLocus& locus) const;
    // The first field of the locus; false and the empty pointer when there is none.
    bool Lookup(const FieldLocus& locus, FieldPtr& out) const;
    // The same for a locus given by its parts, the tag lent rather than copied.
    bool Lookup(const Textura::LightStringT<char16_t>& tag, int index, FieldPtr& out) const;
    void RemoveAll();
    // Room for `count` fields without growing.
    void Reserve(int count);

private:
    // Node i and chain i share slot i, for both kinds of chain.
    struct Slot
    {
        Field* field; // the node's
        int hash;     // the tag's, as the field joined
        int prev;
        int next;
        int nextByAddress; // the node's on its chain by address, in no order
        int first;         // the chain's by tag
        int last;
        int firstByAddress; // the chain's by address
    };

    // The hash of a short tag ends in five zero bits (each character enters five
    // places up, and none of an ASCII tag of up to five comes round), so that every
    // tag of such a table fell into one chain in a room of 32. The chain is taken
    // from bits a multiplication mixes from the whole hash instead.
    std::size_t ChainIndex(int hash) const
    {
        const std::uint64_t mixed = static_cast<std::uint32_t>(hash) * 0x9E3779B97F4A7C15ull;
        return static_cast<std::size_t>(mixed >> 32) & (m_nRoom - 1);
    }
    Slot& ChainOf(int hash) { return m_pSlots[ChainIndex(hash)]; }
    const Slot& ChainOf(int hash) const { return m_pSlots[ChainIndex(hash)]; }
    // The chain by address: the address's bits above an allocation's alignment, mixed
    // as a tag's hash is.
    std::size_t AddressChainIndex(const Field* field) const
    {
        const std::uint64_t mixed = (reinterpret_cast<std::uintptr_t>(field) >> 4) * 0x9E3779B97F4A7C15ull;
        return static_cast<std::size_t>(mixed >> 32) & (m_nRoom - 1);
    }
    int Find(const Field* field) const;
    template <class Match>
    int FindIn(int hash, Match match) const;
    void Link(int index);
    void LinkByAddress(int index);
    // The link on node `index`'s chain by address that leads to it: the chain's head
    // or the next of the node before it.
    int& AddressLinkTo(int index);
    void Grow(std::size_t room);

    std::unique_ptr<Slot[]> m_pSlots; // m_nRoom of them, a power of two, or none
    std::size_t m_nRoom = 0;
    std::size_t m_nCount = 0; // the nodes, in the first slots
};

class Field : public FinalCountedObject,
              public ZEPT::UpdatableObject,
              public DocNode,
              public Actwell::ScriptAssocSource
{
public:
    using String = Textura::StringT<char16_t>;
    // Counted through the final functions of its counted base, which the node's name of
    // the protocol would leave ambiguous.
    using FinalCountingProtocol = FinalCountedObject;
    using LightString = Textura::LightStringT<char16_t>;
    using FieldDefPtrC = Holdwell::AutoPtrC<KelmarDef::FieldDef>;
    using Tree = vosk::Trees::TreeT<DocNodeTreeTraits>;

    enum LinkState
    {
        lsNotLinked = 0,
        lsLinked = 1,
    };

    // Orders fields by their definitions' positions among their siblings; `own`, the
    // field being placed, sorts behind (flag true) or in front of (false) the fields
    // of its own definition. An empty pointer sorts before any field.
    class ComparerByFieldDefOrder
    {
    public:
        ComparerByFieldDefOrder(const Field* own, bool behind) : m_pOwn(own), m_bBehind(behind) {}
        int Compare(const FieldPtr& a, const FieldPtr& b) const;

    private:
        int Rank(const Field* field) const;

        const Field* m_pOwn;
        bool m_bBehind;
    };

    explicit Field(bool threadSafe);
    ~Field() override;

    // A field lies on the heap, or in a block of its document's store when the
    // document reads it from stored data (kelmardoc_fieldstore.h); its delete finds out
    // which.
    static void* operator new(std::size_t size);
    static void* operator new(std::size_t size, Private::FieldBlock*& store);
    static void operator delete(void* object, std::size_t size) noexcept;
    static void operator delete(void* object, Private::FieldBlock*& store) noexcept;

    FieldPtr Self();
    FieldPtrC Self() const;

    // ---- DocNode
    DocNodePtr CreateClone(DocNode* parent, const IDocumentContentFilterPtrC& filter) const override;
    // CreateClone of a field of exactly this class without children into a block that
    // is being cloned (inside the block clone's update bracket, the source held by the
    // block's list of children to clone): the same steps, without a list of its own
    // children and the counted pointers that the virtual call hands out, the field made
    // as a reader makes its fields (Block::CreateClonedChildField_). With `run`
    // the clone may join the block's run of unfiled fields (Block::CreateClonedChildField_),
    // which the block's clone files before any other child and at its end.
    void CloneChildlessInto_(Block& parent, bool run) const;
    DocNodePtr CreateCopy(DocNode* parent, const IDocumentContentFilterPtrC& filter) const override;
    void CreateGenerationCopy(DocNode* parent, const Holdwell::CoPtr<KelmarDef::IGenerationRuleSet>& rules,
                              bool flag1, bool flag2) const override;
    String GetPath() const override;
    bool IsField() const override { return true; }
    // Validates the field's input, then its children in tree order; a field without
    // definition is not checked.
    void Validate() override;
    bool IsValidating() const { return m_bIsValidating; }
    // Whether a copy may reproduce `child` under `parent` (its definition admits it).
    bool CanCreateCopy(DocNode* parent, const DocNodePtr& child) const;

    void AddedTo(Tree* tree) override;
    void ChildAdded(DocNode* node) override;
    void ChildAdding(DocNode* node) override;
    void ChildRemoved(DocNode* node) override;
    void ChildRemoving(DocNode* node) override;
    bool MoveTo_(const DocNodeInsertSpec& spec, DocNodeLocation& location) override;
    void RemovedFrom(Tree* tree) override;

    Holdwell::AutoPtr<Actwell::ScriptProcessor> GetScriptProcessor() override;

    // Links or unlinks a receiver on the field's message broadcaster (value and
    // definition changes); updatable-object changes go out on GetBroadcaster().
    void RegisterReceiver_Messages(ZEPT::Notifications::Receiver* receiver, bool link);

    // ---- definition and tag
    FieldDefPtrC GetFieldDef() const { return m_pFieldDef; }
    // The definition without a count taken: for a look that ends while the field
    // still holds it.
    const KelmarDef::FieldDef* GetFieldDef_() const { return m_pFieldDef.Get(); }
    // Another definition removes the children, releases the script association,
    // drops the cached emptiness and display values and announces the change.
    void SetFieldDef(FieldDefPtrC fieldDef);
    Holdwell::CoPtrC<KelmarDef::ITag> GetTag() const;
    String GetTagID() const;
    KelmarDef::FieldTypeEnum GetType() const;
    unsigned long GetLanguage() const;
    void GetSqlDests(vosk::InserterT<const Holdwell::AutoPtrC<KelmarDef::SqlDest>&>& out) const;
    bool BelongsToFormat(const String& viewID) const;
    bool IsRichText() const;
    bool IsRepeated() const;
    bool IsImageRef() const;
    bool IsGroup() const;
    bool IsRepeatedGroup() const { return IsGroup(); }
    bool IsReference() const { return false; }
    // The definition's answer: false without a definition or outside a segment.
    bool IsReferenceKey() const;
    // The field shows data of another document: false without a definition.
    bool IsReferenceData() const { return !m_pFieldDef.IsNull() && m_pFieldDef->IsReferenceData(); }
    LinkState GetLinkState() const { return m_LinkState; }
    bool EvaluateCondition(const LightString& conditionName) const;

    // ---- place in the document
    Holdwell::AutoPtr<Block> GetBlock();
    Holdwell::AutoPtrC<Block> GetBlock() const;
    Block* GetBlock_() const;
    bool IsKeyField() const;
    void SetDirtyStateForBlock();
    bool IsHierarchical() const { return m_bIsHierarchical; }
    void SetHierarchical(bool hierarchical);
    bool GetNotifyOnChange() const { return m_bNotifyOnChange; }
    void SetNotifyOnChange(bool value) { m_bNotifyOnChange = value; }
    bool IsTitleField(unsigned long language) const;
    static bool IsTitleFieldDef(const FieldDefPtrC& fieldDef, unsigned long language,
                                const Holdwell::AutoPtrC<Block>& block);
    // The hierarchical flag stays as it is while one is held (a copy's assignment).
    void LockHierarchical_() { ++m_HierarchicalLockCount; }
    void UnlockHierarchical_() { --m_HierarchicalLockCount; }

    // ---- locus and tag comparisons
    int GetRepeatedIndex() const { return m_RepeatedIndex; }
    int GetRepeatedIndexBeforeDeletion() const { return m_RepeatedIndexBeforeDeletion; }
    FieldLocus GetLocus() const { return FieldLocus(GetTagID(), m_RepeatedIndex); }
    int GetLocusHashValue() const;
    int CompareLocus(const FieldLocus& locus) const;
    int CompareLocus(const Field& other) const;
    int CompareTagID(const char16_t* tagID) const;
    int CompareTagID(const String& tagID) const;
    int CompareTagID(const LightString& tagID) const;
    int CompareTagID(const Field& other) const;
    int CompareTagIDPartial(const LightString& prefix) const;

    // ---- value
    // A copy taken under the document's lock (no lock outside a document).
    String GetValue() const;
    // The value itself, for a caller that holds the document's lock already (a writer
    // of the whole document): valid until the value changes.
    const String& GetValueRef_() const { return m_Value; }
    Textura::StringT<char> GetValueA() const;
    // The value as plain text (RTF converted; other text as it is).
    String GetPlainValue() const;
    Textura::StringT<char> GetPlainValueA() const;
    const String& GetTitlePlainValue() const { return m_TitlePlainValue; }
    // Under the document's write lock: stores the value (a plain-text field's value
    // cut to its tag's size, never inside a surrogate pair, without trailing CR) and
    // announces an effective change. When the announcement raises, the old value is
    // restored and announced again, and the error passes on.
    void SetValue(const String& value);
    void AppendLineToValue(const String& line);
    // Known after the first call, until the value changes.
    bool ValueIsEmpty() const { return m_EmptyState != 0 ? m_EmptyState == 1 : ReadValueIsEmpty_(); }
    // The value is empty and no child field is non-empty.
    bool IsEmpty() const;
    int CompareValue(const String& value) const;
    int CompareValue(const Field& other) const;
    int CompareValuePartial(const String& prefix) const;
    int ComparePlainValue(String value) const;
    int ComparePlainValue(const Field& other) const;
    int ComparePlainValuePartial(String prefix) const;

    // ---- paths
    // "T", "T[2]" for a repeated field under a block, "G.M" for a member of group G.
    String GetPathInBlock() const;
    String GetPathInBlockBeforeDeletion() const;
    // "kelmar://", the path in the block, "/". (GetPath: the block's key text, "/" and
    // the path in the block; the path in the block alone without a block.)
    String GetURL() const;

    // ---- children (members of a group)
    FieldPtr CreateChildField(const FieldDefPtrC& fieldDef, const String& value);
    FieldPtr CreateChildField(const LightString& tagID, const String& value);
    FieldPtr CreateChildField(const char16_t* tagID, const String& value);
    void CreateMissingChildren();
    void CreateAllDefinedFields(const String& viewID, bool recursive);
    void CreateAllDefinedFields(const Holdwell::AutoPtrC<DynamicView>& view, bool recursive);

    bool FindChildField(const FieldLocus& locus, FieldPtr& out);
    bool FindChildField(const FieldLocus& locus, FieldPtrC& out) const;
    bool FindChildField(const LightString& tag, FieldPtr& out, bool create);
    bool FindChildField(const LightString& tag, FieldPtrC& out, bool create) const;
    bool FindChildFieldByValue(const LightString& tag, const String& value, FieldPtr& out);
    bool FindChildFieldByValue(const LightString& tag, const String& value, FieldPtrC& out) const;
    bool FindLastChildField(const LightString& tag, FieldPtr& out);
    bool FindLastChildField(const LightString& tag, FieldPtrC& out) const;
    bool ContainsChildField(const FieldLocus& locus) const;
    bool ContainsChildField(const LightString& tag) const;
    FieldPtr GetChildField(int index);
    FieldPtrC GetChildField(int index) const;
    FieldPtr GetChildField(const FieldLocus& locus);
    FieldPtr GetChildField(const LightString& tag);
    FieldPtr GetChildField_(const FieldLocus& locus);
    int GetChildFieldCount() const;
    int GetNonEmptyChildFieldCount() const
    {
        return m_pChildFields.IsNull() ? 0 : CountNonEmptyChildFields_();
    }
    vosk::IteratorT_<FieldPtr> GetChildFieldsIterator() const;
    // The field's position in its parent's child-field array; -1 without parent.
    int GetChildFieldIndex() const;

    String GetChildFieldValue(int index) const;
    String GetChildFieldPlainValue(int index) const;
    String GetChildFieldValue(const LightString& tag) const;
    String GetChildFieldPlainValue(const LightString& tag) const;
    void SetChildFieldValue(int index, const String& value);
    void SetChildFieldValue(const LightString& tag, const String& value);
    void SetChildFieldValue_(const LightString& tag, const String& value);

    bool RemoveEmptyChildFields();
    bool CanMoveUp() const;
    bool CanMoveDown() const;
    void MoveUp();
    void MoveDown();
    void RefreshChildFieldsArray();
    void UpdateRepeatedIndexes(const FieldPtr& child, bool removing);

    // Puts a child whose removal was refused back into the locus table and the
    // numbering (see MoveTo_).
    void RestoreChildField_(Field* child);
    // Refuses a member whose tag the definition holds no member definition of (the
    // check of ChildAdding).
    void CheckChildField_(const Field& child) const;
    // The numbering as the parent keeps it.
    void SetRepeatedIndex_(int index) { m_RepeatedIndex = index; }
    void SetRepeatedIndexBeforeDeletion_(int index) { m_RepeatedIndexBeforeDeletion = index; }

    // ---- input checks and editing
    // The field's own input check: in a persistent document whose session checks
    // time ranges, a time-range value must be a valid dating expression.
    void Validate_();
    // False without block and for a member of an inherited (hierarchical) group;
    // otherwise the definition's required condition over the field's block.
    bool IsRequired() const;
    // Never for its block's key field; otherwise as the definition's editing rule
    // lets the session's user.
    bool IsEditingAllowed() const;
    bool IsReadOnly() const { return !IsEditingAllowed(); }

    // ---- linked fields (master and dependents) and references
    //
    // A dependent field follows its master, the child field of the same block whose
    // tag is that of its definition's master definition (first repetition; fields in
    // groups and in other blocks take no part): a change of the master's value is
    // carried over to each dependent that still holds the old value, which is then
    // linked again.

    // Raises the field's count of references being realised into it for its scope;
    // the field must outlive the lock.
    class RealizeReferenceLock
    {
    public:
        explicit RealizeReferenceLock(const FieldPtr& field);
        ~RealizeReferenceLock();
        RealizeReferenceLock(const RealizeReferenceLock&) = delete;
        RealizeReferenceLock& operator=(const RealizeReferenceLock&) = delete;

    private:
        int* m_pCount;
    };

    FieldPtr GetMasterField();
    FieldPtr GetMasterField() const;
    // Linking takes over the master's value; unlinking leaves the value.
    void SetLinkState(LinkState state);
    // After a change to `value`: linked when the master holds the same value.
    void UpdateLink(const String& value);
    // After a change from `oldValue`: each dependent still holding it takes the new
    // value (and passes it on to its own dependents) and is linked.
    void UpdateDependentFields(const String& oldValue, const String& newValue);
    // Linked: each dependent holding another value takes this one; otherwise each
    // dependent is marked not linked.
    void ApplyLinkStateForDependentFields(LinkState state);
    bool IsPrimaryRefField() const;
    // Reference fields only: as no field is one, both raise the assertion "IsReference()".
    bool FindReferenceKeyField(FieldPtr& out);
    bool FindReferenceKeyField(FieldPtrC& out) const;
    // The block key's text for the block's key field, else the value; asserts that the
    // field is a reference key or a primary reference field.
    String GetReferenceValue() const;
    Textura::StringT<char> GetReferenceValueA() const;
    bool IsRealizingReference() const { return m_RealizeReferenceCount > 0; }
    // The reference whose key the field is; empty for a field that is no reference key.
    Holdwell::AutoPtrC<KelmarDef::Reference> GetKeyReference() const;

    // ---- index terms
    enum GetIndexTermModeEnum
    {
        imAllIndexTerms = 0,     // per indexed section, one source with the whole plain value
        imVirtualIndexTerms = 1, // the virtual terms the block computes for this field
        imSpecificIndexTerm = 2, // per indexed section, the term at a text position
    };
    // Nothing when the inserter does not want the field; `offset` serves
    // imSpecificIndexTerm.
    void GetAutomaticIndexTerms(const IIndexTermInserterPtr& inserter, GetIndexTermModeEnum mode,
                                int offset) const;
    // What the fields of one walk over a document share, taken once for all of them:
    // the index definition the inserter fills, taken at the first field the inserter
    // wants (where a lone field asks for it), and the fields' document, taken again
    // only for a field of another document. Either may be given at the start.
    struct IndexTermWalk_
    {
        Holdwell::AutoPtrC<KelmarDef::IndexDef> indexDef;
        Holdwell::AutoPtrC<Document> document;
        // The document `document` was taken for (null before the first).
        const Document* documentOf = nullptr;
    };
    // The next non-empty term of the stream under the delimiters, comments left out;
    // `counter` rises by one per term (a caller starting at -1 numbers them from 0).
    // A key field's one term is its block's key, given to a stream read from its start,
    // which it takes to its end. False at the end of the stream.
    bool ReadIndexTerm(String& term, int& counter, Streams::MemTextReadStreamT<char16_t>& stream,
                       const KelmarDef::DelimiterSetW& delimiters, KelmarDef::DelimiterModeEnum mode) const;
    // The same with a reader made once for many terms by MakeIndexTermReader.
    bool ReadIndexTerm(String& term, int& counter, Streams::MemTextReadStreamT<char16_t>& stream,
                       const KelmarDef::TermReaderT<char16_t>& reader) const;
    // The term reader ReadIndexTerm reads with under the delimiters; it refers to them.
    static KelmarDef::TermReaderT<char16_t> MakeIndexTermReader(const KelmarDef::DelimiterSetW& delimiters,
                                                                KelmarDef::DelimiterModeEnum mode);
    // The term of the plain value whose reading began at or before `offset`, and its
    // number from 0; "" and -1 for a value without terms.
    void ReadIndexTermAtOffset(String& term, int& index, const KelmarDef::DelimiterSetW& delimiters,
                               KelmarDef::DelimiterModeEnum mode, int offset) const;
    // The first term under the rule, without the characters ",:;~" at its ends; the
    // kept title text for a title field. Without a rule, the whole text.
    String GetFirstTermFromValue(const KelmarDef::DelimiterRulePtrC& rule) const;

    // ---- display values, list sources and generated values
    //
    // The display values are cached from one query to the next effective change of
    // the value: a field with a list source of the second SQL form shows what the
    // document's look-up finds for its key, any other field its stored value, and an
    // empty one its definition's empty display value.

    // The tag's label in the language (0: the definition set's).
    String GetDisplayLabel(unsigned long language) const;
    int GetDisplayLabelCount() const;
    void QueryDisplayValue(unsigned long language, bool useLookup) const;
    // The cached entries joined by ";", or the empty display value for none.
    String ComposeDisplayValue(unsigned long language) const;
    // Queries when asked to, or when the value is not empty and nothing was queried
    // since the last change.
    String GetDisplayValue(unsigned long language, bool requery, bool useLookup) const;
    // Never queries unless asked to; "" outside the cache.
    String GetDisplayValueByIndex(int index, unsigned long language, bool requery, bool useLookup) const;
    int GetDisplayValuesCount(unsigned long language, bool requery) const;
    // Whether a member joins its group's display line; false for a field that is no group.
    bool IsChildInConcatenatedDisplay(const FieldPtrC& child) const;
    Holdwell::CoPtr<KelmarDef::IListSource> GetListSource(unsigned long language);
    Holdwell::CoPtrC<KelmarDef::IListSource> GetListSource(unsigned long language) const;
    // Sets the source on the definition, which every field of it shares.
    void SetListSource(unsigned long language, const Holdwell::CoPtr<KelmarDef::IListSource>& source);
    void GetLookupValues(unsigned long language, vosk::ArrayT<String>& displayTexts,
                         vosk::ArrayT<String>& defaultValues, vosk::ArrayT<String>& values) const;
    bool IsLookupValuesSorted(unsigned long language) const;
    // A rule of `ruleSet` for the field's tag, else (unless `ruleSetOnly`) the
    // definition's rules in order, the last one's result standing; `value` keeps what
    // it holds when no rule applies. A rule's input is the first result of its SQL
    // source, run through the document, or empty.
    void GenerateValue(String& value, bool ruleSetOnly,
                       const Holdwell::CoPtr<KelmarDef::IGenerationRuleSet>& ruleSet) const;

protected:
    // MID_KELMARDOC_FIELD_DEFINITION_CHANGED with the field as value.
    virtual void DoDefinitionChanged();
    // Drops the display values, then tells the document and announces
    // MID_KELMARDOC_FIELD_VALUE_CHANGED (nothing outside a document).
    virtual void DoValueChanged(const String& oldValue);

private:
    friend class Block;

    // GetAutomaticIndexTerms for `self`, this field, within a walk.
    void GetAutomaticIndexTerms_(const IIndexTermInserterPtr& inserter, const FieldPtrC& self,
                                 GetIndexTermModeEnum mode, int offset, IndexTermWalk_& walk) const;

    const FieldArray* ChildArray_() const { return m_pChildFields.Get(); }
    // ValueIsEmpty while not known yet: finds out and keeps it.
    bool ReadValueIsEmpty_() const;
    // GetNonEmptyChildFieldCount of a field with a child array.
    int CountNonEmptyChildFields_() const;
    void InsertChildByLocus_(Field* child);
    void RemoveChildByLocus_(Field* child);
    String PreparedValue_(const String& value) const;
    void ChangeValue_(const String& value, const String& oldValue);
    // The plain text a title field keeps of its value.
    void UpdateTitlePlainValue_();
    // A field read from stored text takes its value before it joins its block, where
    // nobody hears it yet, prepared as SetValue prepares it (Block::CreateReadChildField_);
    // a value that needs no cut is taken over as it is.
    void TakeReadValue_(String&& value);
    // What a value change does once such a field stands in its block, beyond what its
    // arrival has told the document: the link to its master, its dependents and the
    // plain text of a title; `linked`: the definition may have a master or dependents
    // (false skips looking for them).
    void ReadValueJoined_(bool linked = true);

    // What a save reads of every field (validation, the writers, the table rows) comes
    // first and fills the cache line behind the bases; what few fields use follows.
    FieldDefPtrC m_pFieldDef;
    String m_Value;
    FieldArrayPtr m_pChildFields;
    LinkState m_LinkState = lsLinked;
    mutable std::uint8_t m_EmptyState = 0; // 0 not yet known, 1 empty, 2 not empty
    bool m_bIsValidating = false;
    bool m_bIsHierarchical = false;
    bool m_bNotifyOnChange = false;
    int m_RepeatedIndex = -1;
    int m_RepeatedIndexBeforeDeletion = -1;
    int m_HierarchicalLockCount = 0;
    int m_RealizeReferenceCount = 0;
    // The message broadcaster, made when a receiver first joins or a copy first holds
    // its messages back: most fields are never heard.
    ZEPT::Notifications::LazyBroadcaster m_MessageBroadcaster;
    String m_TitlePlainValue;
    mutable Holdwell::RefDataPtr<vosk::ArrayT<String>> m_pDisplayValues; // filled by const queries
    FieldLocusTable m_ChildFieldsByLocus;
};

// Comparisons of field values; an empty pointer and a field whose value is empty
// count as empty, and an empty field sorts first.
int CompareFieldValues(FieldPtrC a, FieldPtrC b);
int ComparePlainFieldValues(FieldPtrC a, FieldPtrC b);
int CompareFieldValue(FieldPtrC a, Textura::StringT<char16_t> s);
int CompareFieldValuePartial(FieldPtrC a, Textura::StringT<char16_t> s);
int ComparePlainFieldValue(FieldPtrC a, Textura::StringT<char16_t> s);
int ComparePlainFieldValuePartial(FieldPtrC a, Textura::StringT<char16_t> s);

// The group's display value, then that of each member of its display line, each as
// plain text without blanks at either end and with runs of white space made one
// blank; the non-empty ones joined by `separator`.
Textura::StringT<char16_t> GetConcatenatedDisplay(const FieldPtrC& groupField,
                                                  const Textura::StringT<char16_t>& separator,
                                                  unsigned long language);

} // namespace KelmarDoc
