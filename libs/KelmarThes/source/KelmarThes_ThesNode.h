// A thesaurus node: its values, its three stored counts and five lists of related
// nodes, each loaded once, on first use, by one request. The node belongs to one
// thesaurus, which creates it, keeps the one counted reference to it and does all
// link editing; the lists hold plain pointers into that thesaurus's node table.
//
// A node that leaves its thesaurus (deleted, dropped by a reset or a full load, or
// outliving the thesaurus) is detached: its lists are emptied and it no longer
// reaches the thesaurus; its getters still answer from its values, and everything
// that needs the thesaurus raises an error naming the node.
#pragma once

#include <Askwell_Object.h>
#include <KelmarThes_Interfaces.h>
#include <vosk_HashLists.h>
#include <vosk_LockDirty.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <new>

namespace KelmarThes {

class Thesaurus;
class ThesNode;

using RawThesNodeList = vosk::HashListT<ThesNode*, vosk::HashTableTraits_Default<ThesNode*>>;

class ThesNode : public Holdwell::UnknownImplBase, public IThesNode, public vosk::ILockDirty
{
    friend class Thesaurus;

public:
    ASKWELL_UNKNOWN_IMPL

    ThesNode(Thesaurus* thesaurus, const Textura::StringT<char16_t>& id, bool isNew);

    // The node behind an interface pointer of this library; another implementation
    // raises the invalid-cast error, an empty pointer gives an empty one.
    static Holdwell::CoPtr<ThesNode> From(const IThesNodePtr& node);
    static Holdwell::CoPtr<ThesNode> From(const IThesNodePtrC& node);

    // IThesNode
    void AddChild(IThesNodePtr child) override;
    void AddSeeAlso(IThesNodePtr node) override;
    void AddSynonym(IThesNodePtr synonym) override;
    bool Delete() override;
    int GetChildCount() const override { return m_nChildCount; }
    void GetChildNodes(const NodeInserter& inserter) override;
    Textura::StringT<char16_t> GetComment() const override { return m_Comment; }
    Chronel::DateTime GetCreationDate() const override { return m_CreationDate; }
    Textura::StringT<char16_t> GetDescriptor() const override { return m_Descriptor; }
    int GetExternLinkCount() const override { return m_nExternLinkCount; }
    Textura::StringT<char16_t> GetID() const override { return m_ID; }
    Textura::StringT<char16_t> GetOrigID() const override { return m_OrigID; }
    int GetParentLinkCount() const override { return m_nParentLinkCount; }
    void GetParentNodes(const NodeInserter& inserter) override;
    void GetSeeAlsoNodes(const NodeInserter& inserter) override;
    void GetSynonymNodes(const NodeInserter& inserter) override;
    Holdwell::CoPtr<IThesaurus> GetThesaurus() override;
    Holdwell::CoPtrC<IThesaurus> GetThesaurus() const override;
    bool IsAncestorOf(IThesNodePtrC node) override;
    bool IsDescendantOf(IThesNodePtrC node) override;
    bool IsDirty() const override;
    bool IsNew() const override { return m_bNew; }
    void RemoveChild(IThesNodePtr child) override;
    void RemoveSeeAlso(IThesNodePtr node) override;
    void RemoveSynonym(IThesNodePtr synonym) override;
    void SetComment(const Textura::StringT<char16_t>& text) override;
    void SetDescriptor(const Textura::StringT<char16_t>& text) override;
    void SetCreationDate(const Chronel::DateTime& date) override;
    void SetOrigID(const Textura::StringT<char16_t>& text) override;

    // vosk::ILockDirty
    void LockDirty() override { ++m_nDirtyLockCount; }
    void UnlockDirty() override { --m_nDirtyLockCount; }

    // The loaders: each fills its list unless it is loaded.
    void LoadParentNodes();
    void LoadChildNodes();
    void LoadSeeAlsoNodes();
    void LoadSynonymNodes();
    void LoadSynonymBackNodes();

    // Navigation for the iterator; each loads the children first.
    bool HasChild(const ThesNode* node);
    // Places in the child list for a walk that keeps its own: the item of a child
    // (null for none). An item lives until its child leaves the list; sorting and
    // additions keep it, so a place taken while GetChildRemovals() stays the same is
    // good.
    using ChildItem = vosk::ListItem<ThesNode*>;
    const ChildItem* GetFirstChildItem();
    const ChildItem* GetLastChildItem();
    const ChildItem* FindChildItem(ThesNode* child);
    std::uint64_t GetChildRemovals() const { return m_nChildRemovals; }
    // Takes a child out of the child list, counted with the removals (as emptying the
    // list to load it again and detaching are).
    bool RemoveChildEntry(ThesNode* child);

    // Reports a change of the node to its thesaurus.
    void SetDirty(bool dirty);

    bool IsDetached() const { return m_pThes == nullptr; }
    // The values themselves, for the walks of the library.
    const Textura::StringT<char16_t>& GetID_() const { return m_ID; }
    const Textura::StringT<char16_t>& GetDescriptor_() const { return m_Descriptor; }
    // The thesaurus; a detached node raises the detached-node error.
    Thesaurus& Thes() const;

protected:
    ~ThesNode() override;
    HRESULT QueryInterface_(REFIID iid, void** object) override;

private:
    struct List
    {
        bool loaded = false;
        RawThesNodeList nodes;
    };
    enum ListKind
    {
        kParents,
        kChildren,
        kSeeAlso,
        kSynonyms,
        kSynonymsBack,
        kListCount
    };

    void Load(ListKind kind);
    void Hand(ListKind kind, const NodeInserter& inserter);
    // Leaves the thesaurus: lists emptied, no thesaurus pointer.
    void Detach();

    Thesaurus* m_pThes; // not counted: the thesaurus holds us
    Textura::StringT<char16_t> m_ID;
    Textura::StringT<char16_t> m_Descriptor;
    Textura::StringT<char16_t> m_Comment;
    Chronel::DateTime m_CreationDate;
    Textura::StringT<char16_t> m_OrigID;
    bool m_bNew;
    int m_nDirtyLockCount = 0;
    int m_nChildCount = 0;
    int m_nParentLinkCount = 0;
    int m_nExternLinkCount = 0;
    std::uint64_t m_nChildRemovals = 0; // entries that left the child list
    List m_Lists[kListCount];

public:
    // The lists by name, as the thesaurus edits them.
    RawThesNodeList& m_ParentList = m_Lists[kParents].nodes;
    RawThesNodeList& m_ChildList = m_Lists[kChildren].nodes;
    RawThesNodeList& m_SeeAlsoList = m_Lists[kSeeAlso].nodes;
    RawThesNodeList& m_SynonymList = m_Lists[kSynonyms].nodes;
    RawThesNodeList& m_SynonymBackList = m_Lists[kSynonymsBack].nodes;
};

// The path of `count` nodes, nodeAt(0) at the top: their IDs and their descriptors,
// each joined by "\". Each text is written once into a string of its final length.
template <class NodeAt>
PathInfo MakePathInfo(int count, NodeAt nodeAt)
{
    using String = Textura::StringT<char16_t>;
    const auto join = [count, &nodeAt](auto textOf) {
        std::size_t length = count > 1 ? static_cast<std::size_t>(count - 1) : 0;
        for (int i = 0; i < count; ++i)
            length += static_cast<std::size_t>(textOf(nodeAt(i)).Length());
        if (length > static_cast<std::size_t>(String::kMaxLength))
            throw std::bad_alloc();
        String joined;
        joined.Alloc(static_cast<int>(length));
        if (length == 0)
            return joined;
        char16_t* out = joined.str();
        for (int i = 0; i < count; ++i) {
            if (i > 0)
                *out++ = u'\\';
            const String& part = textOf(nodeAt(i));
            out = std::copy_n(part.c_str(), part.Length(), out);
        }
        return joined;
    };
    PathInfo path;
    path.m_IDPath = join([](const ThesNode* node) -> const String& { return node->GetID_(); });
    path.m_DescrPath = join([](const ThesNode* node) -> const String& { return node->GetDescriptor_(); });
    return path;
}

} // namespace KelmarThes

PLATFORM_DEFINE_UUID(KelmarThes::ThesNode, 0x9677F0B0, 0xF49B, 0x4B4F, 0xBE, 0x4B, 0x62, 0x64, 0xA2, 0x76,
                     0x3A, 0x06);
