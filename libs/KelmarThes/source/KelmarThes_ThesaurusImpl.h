// One thesaurus of a store: the nodes met so far in a table by ID (the one counted
// reference to each), loaded on demand through the thesaurus requests, and the
// changes made in memory in four sets that one save writes.
#pragma once

#include "KelmarThes_ThesNode.h"

#include <Askwell_Object.h>
#include <Holdwell_CoPtr.h>
#include <KelmarThes_Interfaces.h>
#include <vosk_HashTables.h>
#include <vosk_LockDirty.h>

namespace ZEPT {
struct IProperties;
}

namespace KelmarThes {

class ThesService;

// Nodes keyed by their ID.
struct HashTableTraits_ThesNodesByID
{
    static int HashValue(const Holdwell::CoPtr<ThesNode>& node) { return node->GetID().GetHashValue(); }
    static int HashValue(const Textura::StringT<char16_t>& id) { return id.GetHashValue(); }
    static bool Equal(const Holdwell::CoPtr<ThesNode>& a, const Holdwell::CoPtr<ThesNode>& b)
    {
        return SameUnits(a->GetID(), b->GetID());
    }
    static bool Equal(const Holdwell::CoPtr<ThesNode>& a, const Textura::StringT<char16_t>& id)
    {
        return SameUnits(a->GetID(), id);
    }
};

using HashTable_ThesNodesByID = vosk::HashTableT<Holdwell::CoPtr<ThesNode>, HashTableTraits_ThesNodesByID>;
using RawThesNodeTable = vosk::HashTableT<ThesNode*>;
using HashTable_StringW = vosk::HashTableT<Textura::StringT<char16_t>>;
using HashTable_Link = vosk::HashTableT<Link, HashTableTraits_Link>;

class Thesaurus : public Holdwell::UnknownImplBase,
                  public IThesaurus,
                  public IThesSaveSource,
                  public vosk::ILockDirty
{
public:
    ASKWELL_UNKNOWN_IMPL

    using String = Textura::StringT<char16_t>;

    Thesaurus(ThesService* service, const String& id, bool isNew);

    // The thesaurus behind an interface pointer of this library; another
    // implementation raises the invalid-cast error.
    static Holdwell::CoPtr<Thesaurus> From(const Holdwell::CoPtrC<IThesaurus>& thesaurus);

    // IThesaurus
    void AddRoot(IThesNodePtr node) override;
    IThesNodePtr CreateNode(const String& descriptor, String id) override;
    bool FindNodeByID(const String& id, IThesNodePtr& node) override;
    bool FindPathsByDescriptor(const String& descriptor, PathInserter& paths) override;
    bool FindPathsBySynonym(const String& descriptor, PathInserter& paths) override;
    bool RefreshIfChanged() override;
    Chronel::DateTime GetChangeDate() const override { return m_ChangeDate; }
    Chronel::DateTime GetCreationDate() const override { return m_CreationDate; }
    String GetID() const override { return m_ID; }
    ThesIterator GetIterator(const String& idPath) override;
    String GetName() const override { return m_Name; }
    void GetChildNodes(NodeInserter& nodes, IThesNodePtr parent) override;
    void GetPaths(PathInserter& paths, const String& id) override;
    int GetRootNodeCount() override;
    int GetTreeNodeCount() override;
    bool IsDirty() const override { return m_bDirty; }
    bool IsNew() const override { return m_bNew; }
    bool LoadNode(Holdwell::CoPtrC<ZEPT::IProperties> record, IThesNodePtr& node) override;
    void Lock() override;
    void LoadAllData() override;
    void RemoveRoot(IThesNodePtr node) override;
    void Reset() override;
    void Save() override;
    void SetName(const String& name) override;
    void SetChangeDate(const Chronel::DateTime& date) override;
    void SetCreationDate(const Chronel::DateTime& date) override;
    void Unlock() override;

    // IThesSaveSource
    vosk::IteratorT_<Holdwell::CoPtrC<ZEPT::IProperties>> GetDeletedLinks() const override;
    vosk::IteratorT_<String> GetDeletedThesNodes() const override;
    vosk::IteratorT_<Holdwell::CoPtrC<ZEPT::IProperties>> GetDirtyThesNodes() const override;
    vosk::IteratorT_<Holdwell::CoPtrC<ZEPT::IProperties>> GetInsertedLinks() const override;
    Chronel::DateTime GetSaveDate() const override { return m_ChangeDate; }

    // vosk::ILockDirty
    void LockDirty() override { ++m_nDirtyLockCount; }
    void UnlockDirty() override { --m_nDirtyLockCount; }

    // ---- inside the library --------------------------------------------------------

    // The service every request goes through; a thesaurus whose service is gone
    // raises the detached-thesaurus error.
    ThesService& Service() const;
    // The service is going: no request is made any more.
    void DetachFromService() { m_pService = nullptr; }
    // The stored thesaurus was removed: this one becomes new and empty in place,
    // with equal change and creation dates `now`.
    void BecomeNew(const Chronel::DateTime& now);

    bool LoadNodeFromRecord(const Holdwell::CoPtrC<ZEPT::IProperties>& record,
                            Holdwell::CoPtr<ThesNode>& node);
    void LoadRootNodes();
    Holdwell::CoPtr<ThesNode> GetFirstRootNode();
    Holdwell::CoPtr<ThesNode> GetLastRootNode();
    Holdwell::CoPtr<ThesNode> GetNextRootNode(ThesNode* node);
    Holdwell::CoPtr<ThesNode> GetPrevRootNode(ThesNode* node);
    Chronel::DateTime GetStoredChangeDate();
    void AppendPaths(PathInserter& paths, ThesNode* node);
    bool HoldsNode(const ThesNode* node) const;

    // Link editing and deletion.
    void AddRoot(ThesNode* node);
    bool RemoveRoot(ThesNode* node);
    void AddChild(ThesNode* parent, ThesNode* child);
    bool UnlinkChild(ThesNode* parent, ThesNode* child, bool orphanRule);
    bool RemoveChild(ThesNode* parent, ThesNode* child);
    void AddSeeAlso(ThesNode* first, ThesNode* second);
    bool RemoveSeeAlso(ThesNode* first, ThesNode* second);
    void AddSynonym(ThesNode* node, ThesNode* synonym);
    bool RemoveSynonym(ThesNode* node, ThesNode* synonym);
    bool DeleteNode(ThesNode* node);

    // Change bookkeeping.
    void SetNodeDirty(ThesNode* node, bool dirty);
    bool IsNodeDirty(const ThesNode* node) const;
    void SetDirty(bool dirty);
    void InsertLink(const Link& link);
    void RemoveLink(const Link& link);

    // A node made by CreateNode and not linked yet goes away.
    void ForgetCreatedNode(ThesNode* node) { m_CreatedNodes.Remove(node); }

    // For tests: the change sets and counts as they stand.
    const RawThesNodeTable& DirtyNodes() const { return m_DirtyNodes; }
    const HashTable_StringW& DeletedNodeIDs() const { return m_DeletedNodeIDs; }
    const HashTable_Link& InsertedLinks() const { return m_InsertedLinks; }
    const HashTable_Link& DeletedLinks() const { return m_DeletedLinks; }
    const RawThesNodeList& RootNodes() const { return m_RootNodes; }
    int KnownRootNodeCount() const { return m_nRootNodeCount; }
    int KnownTreeNodeCount() const { return m_nTreeNodeCount; }
    int NodeCount() const { return m_Nodes.GetCount(); }
    const HashTable_ThesNodesByID& Nodes() const { return m_Nodes; }

protected:
    ~Thesaurus() override;
    HRESULT QueryInterface_(REFIID iid, void** object) override;

private:
    // Enters the node in the node table (no change when it is there).
    void Enter(ThesNode* node);
    // Empties the node table, detaching every node it held.
    void DropNodes();
    void SortByDescriptor(RawThesNodeList& list);
    void RaiseTreeCount(int delta);

    ThesService* m_pService; // not counted: the service caches us
    bool m_bDirty = false;
    int m_nDirtyLockCount = 0;
    bool m_bNew;
    String m_ID;
    String m_Name;
    Chronel::DateTime m_ChangeDate;
    Chronel::DateTime m_CreationDate;
    HashTable_ThesNodesByID m_Nodes;
    RawThesNodeTable m_DirtyNodes;
    HashTable_StringW m_DeletedNodeIDs;
    HashTable_Link m_InsertedLinks;
    HashTable_Link m_DeletedLinks;
    int m_nRootNodeCount;
    bool m_bRootNodesLoaded;
    RawThesNodeList m_RootNodes;
    int m_nTreeNodeCount;
    bool m_bAllDataLoaded;
    // New nodes that no link has taken yet; they point here and are detached with us.
    RawThesNodeTable m_CreatedNodes;
    // Nodes whose deletion is under way (a cycle in stored data must not re-enter).
    RawThesNodeTable m_Deleting;
};

} // namespace KelmarThes

PLATFORM_DEFINE_UUID(KelmarThes::Thesaurus, 0xFA54CDF2, 0xB91A, 0x4BA0, 0x8E, 0x49, 0xF3, 0xBF, 0xE4, 0x3A,
                     0x06, 0x4F);
