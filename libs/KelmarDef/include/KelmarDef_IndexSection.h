// Index sections and the tree they stand in. A section is the part of an index that
// receives the terms of the fields bound to it, with the rule that cuts its terms out
// of field text, the characters its terms' keys leave out, its term lengths, its
// labels and its place in lists. Groups gather sections and other groups; the roots of
// the tree belong to an index definition, whose tables of sections and groups the
// tree keeps equal to its content.
#pragma once

#include <KelmarDef_DelimiterRule.h>
#include <KelmarDef_Enums.h>

#include <Actwell_ScriptableObject.h>
#include <Holdwell_AutoPtr.h>
#include <Holdwell_CoPtr.h>
#include <Holdwell_MemPtr.h>
#include <Holdwell_RefObject.h>
#include <Loomer_MTRefObject.h>
#include <Textura_LightString.h>
#include <Textura_String.h>
#include <vosk_Iterators.h>
#include <vosk_Pairs.h>
#include <vosk_Trees.h>

#include <map>
#include <string>
#include <unordered_map>
#include <vector>

namespace Markwell {
class XMLWriteStream;
}

namespace KelmarDef {

struct IDefinitionSet;
class IndexDef;
class IndexEntry;
class IndexSection;
class IndexSectionGroup;
class IndexSectionNode;
class IndexSectionTree;
class VirtualIndexTerm;
using IndexSectionPtr = Holdwell::AutoPtr<IndexSection>;
using IndexSectionPtrC = Holdwell::AutoPtrC<IndexSection>;
using IndexSectionNodePtr = Holdwell::AutoPtr<IndexSectionNode>;
using IndexSectionNodePtrC = Holdwell::AutoPtrC<IndexSectionNode>;
using IndexSectionGroupPtr = Holdwell::AutoPtr<IndexSectionGroup>;
using IndexSectionGroupPtrC = Holdwell::AutoPtrC<IndexSectionGroup>;

// Siblings (and the roots) are keyed by their exact ID: no parent holds two children
// of one ID, whatever their kind.
struct IndexSectionTreeTraits
    : vosk::Trees::TreeTraitsBaseT<IndexSectionNode, IndexSectionTree, Holdwell::AutoPtr<IndexSectionNode>>
{
    static int HashValue(const IndexSectionNode* p);
    static bool Equal(const IndexSectionNode* a, const IndexSectionNode* b);
};

namespace Private {

// Nodes by their exact ID, in the order entered. Entering an ID that is present keeps
// the present node; removing takes out only the node that is that very object.
template <class T>
class IndexNodeTableT
{
public:
    using Ptr = Holdwell::AutoPtr<T>;

    bool Insert(const Ptr& node)
    {
        if (!m_ByID.emplace(Key(*node), node.Get()).second)
            return false;
        m_Nodes.push_back(node);
        return true;
    }
    void Remove(const T* node)
    {
        const auto it = m_ByID.find(Key(*node));
        if (it == m_ByID.end() || it->second != node)
            return;
        m_ByID.erase(it);
        for (auto n = m_Nodes.begin(); n != m_Nodes.end(); ++n) {
            if (n->Get() == node) {
                m_Nodes.erase(n);
                break;
            }
        }
    }
    T* Find(const Textura::LightStringT<char16_t>& id) const
    {
        const auto it = m_ByID.find(Textura::ToStdString(id));
        return it == m_ByID.end() ? nullptr : it->second;
    }
    const std::vector<Ptr>& Nodes() const { return m_Nodes; }
    int Count() const { return static_cast<int>(m_Nodes.size()); }

private:
    static std::u16string Key(const T& node)
    {
        const Textura::StringT<char16_t> id = node.GetID();
        return Textura::ToStdString(id);
    }

    std::vector<Ptr> m_Nodes;
    std::unordered_map<std::u16string, T*> m_ByID;
};

} // namespace Private

// What sections and groups share: the ID and the way up to the index definition.
class IndexSectionNode : public vosk::Trees::TreeNodeT<IndexSectionTreeTraits>,
                         public virtual Holdwell::RefObjectBase
{
public:
    IndexSectionNode() = default;
    // The ID only; the copy is in no tree.
    IndexSectionNode(const IndexSectionNode& other)
        : vosk::Trees::TreeNodeT<IndexSectionTreeTraits>(), m_ID(other.m_ID)
    {}
    ~IndexSectionNode() override = default;

    Textura::StringT<char16_t> GetID() const { return m_ID; }
    // A node that stands in a sibling list leaves it under the old ID and enters it
    // again at its place under the new one, so that its siblings and the index
    // definition's tables find it under the new ID; raises, changing nothing, when a
    // sibling has the new ID already.
    void SetID(const Textura::StringT<char16_t>& id);
    int GetIDHashValue() const { return m_ID.GetHashValue(); }
    // Ordinal: code unit by code unit, a prefix before the longer text; -1, 0 or 1.
    int CompareID(const Textura::LightStringT<char16_t>& id) const;
    int CompareID(const IndexSectionNode& other) const;
    int CompareID(const IndexSectionNodePtrC& other) const { return CompareID(*other); }

    // The owner of the node's tree; empty while the node is in none.
    Holdwell::AutoPtr<IndexDef> GetIndexDef();
    Holdwell::AutoPtrC<IndexDef> GetIndexDef() const;
    // That index definition's set; empty when there is none.
    Holdwell::CoPtr<IDefinitionSet> GetDefinitionSet();
    Holdwell::CoPtrC<IDefinitionSet> GetDefinitionSet() const;

    // The node's element with its children. `checksumText` leaves out what an index
    // definition's checksum must not depend on (see IndexSection::WriteXML).
    virtual void WriteXML(Markwell::XMLWriteStream& stream, bool sorted, bool checksumText = false) const = 0;

    // Each node's element, ascending by ID (locale order) for `byID`, else in list order.
    static void WriteNodes_(const ChildList& nodes, bool byID, Markwell::XMLWriteStream& stream, bool sorted,
                            bool checksumText);

private:
    Textura::StringT<char16_t> m_ID;
};

// Made complete with Holdwell::AutoObjectBase (see Create).
class IndexSection : public IndexSectionNode, public Loomer::MTRefObject, public Actwell::ScriptableObjectBase
{
public:
    using String = Textura::StringT<char16_t>;

    // A fixed underlying type: a value out of range reaches the comparer's assertion.
    enum CompareTypeEnum : int
    {
        cmpByID = 0,
        cmpByDisplayLabel = 1
    };

    // Orders sections for lists: favourites first when asked (in both directions),
    // then by ID or by the label in one language; reversing turns round only the
    // order within favourites and within the others.
    class Comparer
    {
    public:
        Comparer(unsigned long language, CompareTypeEnum compareType, bool keepFavoriteSectionsOnTop,
                 bool reversed);
        int Compare(const IndexSectionPtr& a, const IndexSectionPtr& b) const;
        int Compare(const IndexSectionPtrC& a, const IndexSectionPtr& b) const;
        int Compare(const IndexSectionPtrC& a, const IndexSectionPtrC& b) const;
        CompareTypeEnum GetCompareType() const { return m_CompareType; }
        // A different type also clears the reversed flag.
        void SetCompareType(CompareTypeEnum compareType);
        bool IsReversed() const { return m_Reversed; }
        void SetReversed(bool reversed) { m_Reversed = reversed; }
        void ToggleDirection() { m_Reversed = !m_Reversed; }
        void SetKeepFavoriteSectionsOnTop(bool keep) { m_KeepFavoritesOnTop = keep; }
        void SetLanguage(unsigned long language) { m_Language = language; }

    private:
        int Compare_(const IndexSection& a, const IndexSection& b) const;

        unsigned long m_Language;
        CompareTypeEnum m_CompareType;
        bool m_Reversed;
        bool m_KeepFavoritesOnTop;
    };

    explicit IndexSection(bool threadSafe);
    ~IndexSection() override;

    static IndexSectionPtr Create(bool threadSafe);
    IndexSectionPtr Self();
    IndexSectionPtrC Self() const;

    FieldTypeEnum GetType() const { return m_Type; }
    void SetType(const FieldTypeEnum& type) { m_Type = type; }

    // The rule that splits values into the section's terms; empty when none. A rule
    // with an ID is a named rule of the definition set, one without is the section's own.
    DelimiterRulePtrC GetDelimiterRule() const { return DelimiterRulePtrC(m_DelimiterRule); }
    // The same rule, not counted: valid while the section holds it (null: none).
    const DelimiterRule* GetDelimiterRule_() const { return m_DelimiterRule.Get(); }
    void SetDelimiterRule(const DelimiterRulePtr& rule) { m_DelimiterRule = rule; }
    // The characters the sort and search keys of the section's terms leave out.
    DelimiterRulePtrC GetExcludeSymbols() const { return DelimiterRulePtrC(m_ExcludeSymbols); }
    void SetExcludeSymbols(const DelimiterRulePtr& rule) { m_ExcludeSymbols = rule; }
    // The rule's mode and characters; dmNoBlank and none without a rule.
    DelimiterModeEnum GetDelimiterMode() const;
    DelimiterSetW GetDelimiters() const;
    String GetDelimitersAsString() const;

    // Negative: the index definition's limit applies; 0 or less in force: no limit.
    int GetMinTermLength() const { return m_MinTermLength; }
    void SetMinTermLength(int length) { m_MinTermLength = length; }
    int GetMaxTermLength() const { return m_MaxTermLength; }
    void SetMaxTermLength(int length) { m_MaxTermLength = length; }
    // "" for a term below the minimum in force; a term above the maximum cut to it,
    // followed by "(...)" (never between the halves of a surrogate pair); otherwise the
    // term. Fails "!pIndexDef.IsEmpty()" for a section in no index definition.
    String GetTermTrimmedToBounds(const String& term) const;

    // The delimiter of descriptor levels: the section's own, or (`inherited`, when it
    // has none) the index definition's, which must exist then.
    String GetHierarchicalDescriptorDelimiter(bool inherited) const;
    void SetHierarchicalDescriptorDelimiter(const String& d) { m_HierarchicalDelimiter = d; }
    String GetReversedSectionID() const { return m_ReversedSectionID; }
    void SetReversedSectionID(const String& id) { m_ReversedSectionID = id; }
    String GetThesName() const { return m_ThesName; }
    void SetThesName(const String& name) { m_ThesName = name; }
    bool IsFavorite() const { return m_Favorite; }
    void SetFavorite(bool favorite) { m_Favorite = favorite; }
    bool GetAllowCheckAgainstCandidates() const { return m_AllowCheckAgainstCandidates; }
    void SetAllowCheckAgainstCandidates(bool allow) { m_AllowCheckAgainstCandidates = allow; }
    bool IsIconClass() const { return m_IconClass; }
    void SetIconClass(bool iconClass) { m_IconClass = iconClass; }

    // Labels by language id, ascending; an empty label removes the language's entry.
    void SetDisplayLabel(unsigned long language, const String& label);
    // The label for exactly that language; empty when there is none.
    String GetDisplayLabel(unsigned long language) const;
    // The label in the set's language; fails "!pDefinitionSet.IsEmpty()" without a set.
    String GetDisplayLabel() const;
    const std::map<unsigned long, String>& GetDisplayLabels() const { return m_Labels; }
    vosk::IteratorT_<vosk::PairT<unsigned long, String>> GetDisplayLabelsIterator() const;
    // The set's language, or the library's default without a set.
    unsigned long GetLanguage() const;
    // The locale comparison of that language with string sort, case-sensitive; a
    // missing label counts as empty, which sorts first.
    int CompareDisplayLabel(const Textura::LightStringT<char16_t>& label, unsigned long language) const;
    int CompareDisplayLabel(const IndexSection& other, unsigned long language) const;

    // A new section (thread-safe count, in no tree, no scripts) with this one's fields
    // under the given ID and type. The entry and virtual-term lists are shared: they
    // still point back here.
    IndexSectionPtr CreateCopy(String id, FieldTypeEnum type) const;

    // One "kx:IndexSection" element with its children. The exclude-symbols rule is
    // written (as "ExcludeSymbols" with the rule's ID) only into files, not into the
    // text an index definition's checksum is taken over, so that the checksums that
    // stored indexes keep still match.
    void WriteXML(Markwell::XMLWriteStream& stream, bool sorted, bool checksumText = false) const override;

    // Binds the entry to this section (IndexEntry::SetIndexSection).
    void Add(Holdwell::AutoPtr<IndexEntry> entry);
    // Unbinds the entry when it is bound to this section; otherwise nothing.
    void Remove(Holdwell::AutoPtr<IndexEntry> entry);
    // The bound entries in order of binding.
    const std::vector<Holdwell::AutoPtr<IndexEntry>>& GetIndexEntries() const { return m_IndexEntries; }
    vosk::IteratorT_<Holdwell::AutoPtr<IndexEntry>> GetIndexEntriesIterator() const;
    int GetIndexEntryCount() const { return static_cast<int>(m_IndexEntries.size()); }
    // Kept by IndexEntry::SetIndexSection.
    void AttachIndexEntry_(Holdwell::AutoPtr<IndexEntry> entry);
    void DetachIndexEntry_(const IndexEntry* entry);

    // The virtual index terms bound to the section, in order of binding; kept by the
    // terms when they bind themselves.
    const std::vector<Holdwell::AutoPtr<VirtualIndexTerm>>& GetVirtualIndexTerms() const
    {
        return m_VirtualIndexTerms;
    }
    void AttachVirtualIndexTerm_(Holdwell::AutoPtr<VirtualIndexTerm> term);
    void DetachVirtualIndexTerm_(const VirtualIndexTerm* term);

    // ---- scripts: "OnAddIndexTermManually" receives a term added by hand and answers
    // the term to use.
    Holdwell::AutoPtr<Actwell::ScriptableObjectBase> GetScriptableObject();
    Holdwell::AutoPtrC<Actwell::ScriptableObjectBase> GetScriptableObject() const;
    String GenerateEmptyFunction(const String& event, const String& language) const override;
    String GetFunctionName(const String& event) const override;
    String GetScriptPath(const String& groupId) const override;
    String GetScriptRootPath(const String& groupId) const override;
    Actwell::ScriptStoragePtr GetScriptStorage() const override;
    void SetScriptEvents() override;

private:
    Holdwell::AutoPtrC<IndexDef> IndexDefOrFail() const;

    FieldTypeEnum m_Type = ttText;
    String m_HierarchicalDelimiter;
    std::map<unsigned long, String> m_Labels;
    DelimiterRulePtr m_DelimiterRule;
    DelimiterRulePtr m_ExcludeSymbols;
    std::vector<Holdwell::AutoPtr<IndexEntry>> m_IndexEntries;
    std::vector<Holdwell::AutoPtr<VirtualIndexTerm>> m_VirtualIndexTerms;
    int m_MinTermLength = -1;
    int m_MaxTermLength = -1;
    String m_ReversedSectionID;
    bool m_AllowCheckAgainstCandidates = false;
    bool m_Favorite = false;
    bool m_IconClass = false;
    String m_ThesName;
};

// A group of sections and groups. Made complete with Holdwell::AutoObjectBase (see
// Create).
class IndexSectionGroup : public IndexSectionNode, public Loomer::MTRefObject
{
public:
    explicit IndexSectionGroup(bool threadSafe) : Loomer::MTRefObject(threadSafe) {}
    ~IndexSectionGroup() override;

    static IndexSectionGroupPtr Create(bool threadSafe);
    IndexSectionGroupPtr Self();

    // The children by kind. Both tables only grow: nothing takes a node out of a group.
    int GetChildSectionCount() const { return m_Sections.Count(); }
    int GetChildSectionGroupCount() const { return m_Groups.Count(); }
    vosk::IteratorT_<IndexSectionPtr> GetSectionsIterator() const;
    vosk::IteratorT_<IndexSectionGroupPtr> GetSectionGroupsIterator() const;

    void ChildAdded(IndexSectionNode* child) override;
    // "kx:IndexSectionGroup" with "ID" around its children.
    void WriteXML(Markwell::XMLWriteStream& stream, bool sorted, bool checksumText = false) const override;

private:
    Private::IndexNodeTableT<IndexSectionGroup> m_Groups;
    Private::IndexNodeTableT<IndexSection> m_Sections;
};

// The tree of an index definition's sections and groups, held by the definition. Each
// node entering or leaving it (at any depth) enters or leaves the definition's tables;
// a section doing so is announced to the definition's set, when there is one.
class IndexSectionTree : public vosk::Trees::TreeT<IndexSectionTreeTraits>
{
public:
    explicit IndexSectionTree(IndexDef* owner) : m_pOwner(owner) {}
    ~IndexSectionTree() override;

    Holdwell::AutoPtr<IndexDef> GetIndexDef();
    Holdwell::AutoPtrC<IndexDef> GetIndexDef() const;
    Holdwell::CoPtr<IDefinitionSet> GetDefinitionSet();
    Holdwell::CoPtrC<IDefinitionSet> GetDefinitionSet() const;
    IndexDef* GetIndexDef_() const { return m_pOwner.Get(); }

    void Added(IndexSectionNode* node) override;
    void Removed(IndexSectionNode* node) override;
    void RootAdded(IndexSectionNode* node) override;
    void RootRemoved(IndexSectionNode* node) override;

    // "kx:IndexSections" around the roots; nothing for an empty tree.
    void WriteXML(Markwell::XMLWriteStream& stream, bool sorted, bool checksumText = false) const;

private:
    void AnnounceChange();

    Holdwell::MemPtr<IndexDef> m_pOwner;
};

} // namespace KelmarDef
