// Thesaurus nodes: values, lazy neighbour lists, ancestor tests.
#include "KelmarThes_ThesNode.h"

#include "KelmarThes_Clock.h"
#include "KelmarThes_Requests.h"
#include "KelmarThes_Resources.h"
#include "KelmarThes_ThesaurusImpl.h"

#include <Faulter_Errors.h>
#include <ZEPT_Properties.h>

#include <unordered_set>

namespace KelmarThes {

namespace {

// Keeps a node's values and its five neighbour lists, filling each list by one request on first
// use. The list getters go through Hand, which loads the list and passes it on as counted
// pointers, while the link methods only forward to the thesaurus, which edits both ends and keeps
// the change records. Setters store a value that differs and then report it through SetDirty. A
// detached node has no thesaurus and no loaded list, so loading and link editing fail, while the
// value setters still work but report nothing.
constexpr const char* kSource = "source\\kelmarthes_thesnode";

using String = Textura::StringT<char16_t>;
using Row = Holdwell::CoPtrC<ZEPT::IProperties>;

// Receives the rows of a node-list request: each row gives its node through the
// thesaurus (the one in memory, a new stored one, or none for a node deleted and not
// saved yet), which is appended to the target list.
class LoadNodes_Inserter : public vosk::Private::CountedT<vosk::InserterT<const Row&>>
{
public:
    // Neither pointer is counted, so an inserter must not outlive the thesaurus or the list it
    // fills.
    LoadNodes_Inserter(Thesaurus* thesaurus, RawThesNodeList* target) : m_pThes(thesaurus), m_pTarget(target)
    {}

    void Add(const Row& row) override
    {
        Holdwell::CoPtr<ThesNode> node;
        if (m_pThes->LoadNodeFromRecord(row, node))
            m_pTarget->AddTail(node.Get());
    }
    int Count() const override { return m_pTarget->GetCount(); }
    Holdwell::RefPtr<vosk::InserterT<const Row&>> CreateInserterClone() const override
    {
        // A clone appends to the same target, so rows received by either object land in one list.
        return Holdwell::RefPtr<vosk::InserterT<const Row&>>(new LoadNodes_Inserter(m_pThes, m_pTarget));
    }
    void Empty() override { m_pTarget->RemoveAll(); }

private:
    Thesaurus* m_pThes;
    RawThesNodeList* m_pTarget;
};

// Indexed by ThesNode::ListKind, so the order must be that of the enum: kParents is 0 and
// kSynonymsBack is 4. A kind added there needs its entry here at the same place.
const Requests::NodeList kRequestOf[] = {Requests::NodeList::Parents, Requests::NodeList::Children,
                                         Requests::NodeList::SeeAlso, Requests::NodeList::Synonyms,
                                         Requests::NodeList::SynonymsBack};

} // namespace

ThesNode::ThesNode(Thesaurus* thesaurus, const String& id, bool isNew)
    : m_pThes(thesaurus), m_ID(id), m_bNew(isNew)
{
    // The store has no rows for a new node, so its empty lists count as loaded and no request is
    // made for them.
    for (List& list : m_Lists)
        list.loaded = isNew;
    if (isNew)
        m_CreationDate = Private::Now();
}

ThesNode::~ThesNode()
{
    // A new node that no link took is known to its thesaurus only as such.
    if (m_pThes)
        m_pThes->ForgetCreatedNode(this);
}

HRESULT ThesNode::QueryInterface_(REFIID iid, void** object)
{
    // The class answers its own UUID too, which lets From get from an interface pointer back to
    // this implementation.
    if (Holdwell::AnswerInterface<IThesNode>(iid, this, object) ||
        Holdwell::AnswerInterface<vosk::ILockDirty>(iid, this, object) ||
        Holdwell::AnswerInterface<ThesNode>(iid, this, object))
        return S_OK;
    *object = nullptr;
    return E_NOINTERFACE;
}

Holdwell::CoPtr<ThesNode> ThesNode::From(const IThesNodePtr& node)
{
    return Holdwell::CoPtr<ThesNode>(node);
}

Holdwell::CoPtr<ThesNode> ThesNode::From(const IThesNodePtrC& node)
{
    return Holdwell::CoPtr<ThesNode>(IThesNodePtr(const_cast<IThesNode*>(node.Get()), true));
}

Thesaurus& ThesNode::Thes() const
{
    if (!m_pThes)
        Faulter::ThrowException(Private::LoadStringW(Private::IDS_NODE_DETACHED, "IDS_NODE_DETACHED").c_str(),
                                m_ID.SQuote());
    return *m_pThes;
}

void ThesNode::Detach()
{
    // Not loaded: every use of a list now asks for the thesaurus, which is gone.
    for (List& list : m_Lists) {
        list.nodes.RemoveAll();
        list.loaded = false;
    }
    // The child list was just emptied, so a walk that kept a ChildItem must see a different count
    // and give its place up.
    ++m_nChildRemovals;
    m_pThes = nullptr;
}

// ---- lists -----------------------------------------------------------------------------

void ThesNode::Load(ListKind kind)
{
    List& list = m_Lists[kind];
    if (list.loaded)
        return;
    // Only a stored node has rows to ask for; the lists of a new one were marked loaded in the
    // constructor.
    FAULTER_ASSERT(!IsNew(), kSource, __LINE__);
    Thesaurus& thes = Thes();
    LoadNodes_Inserter inserter(&thes, &list.nodes);
    // Counted before the emptying below, which ends the life of the items a walk may still hold.
    if (kind == kChildren)
        ++m_nChildRemovals;
    // A request that failed half-way leaves rows behind while `loaded` is still false; the next
    // attempt must not start from those leftovers.
    inserter.Empty();
    Requests::ReadRows(Requests::LoadNodes(thes.Service(), kRequestOf[kind], thes.GetID(), m_ID), inserter);
    // The count follows what was really loaded. A child deleted here but not saved yet gives no
    // node, so 3 rows with one such child make a count of 2.
    if (kind == kChildren)
        m_nChildCount = list.nodes.GetCount();
    list.loaded = true;
}

void ThesNode::LoadParentNodes()
{
    Load(kParents);
}
void ThesNode::LoadChildNodes()
{
    Load(kChildren);
}
void ThesNode::LoadSeeAlsoNodes()
{
    Load(kSeeAlso);
}
void ThesNode::LoadSynonymNodes()
{
    Load(kSynonyms);
}
void ThesNode::LoadSynonymBackNodes()
{
    Load(kSynonymsBack);
}

void ThesNode::Hand(ListKind kind, const NodeInserter& inserter)
{
    // Loaded before the receiver is emptied, so a failing request leaves the caller's receiver as
    // it was.
    Load(kind);
    vosk::InserterT_<const IThesNodePtr&> target(inserter);
    target.Empty();
    for (auto it = m_Lists[kind].nodes.GetFirst(); !it.AtEnd(); it.Next())
        target.Add(IThesNodePtr(it.c_At(), true));
}

void ThesNode::GetChildNodes(const NodeInserter& inserter)
{
    Hand(kChildren, inserter);
}
void ThesNode::GetParentNodes(const NodeInserter& inserter)
{
    Hand(kParents, inserter);
}
void ThesNode::GetSeeAlsoNodes(const NodeInserter& inserter)
{
    Hand(kSeeAlso, inserter);
}
void ThesNode::GetSynonymNodes(const NodeInserter& inserter)
{
    Hand(kSynonyms, inserter);
}

bool ThesNode::HasChild(const ThesNode* node)
{
    FAULTER_ASSERT(node != nullptr, kSource, __LINE__);
    LoadChildNodes();
    return m_ChildList.Contains(const_cast<ThesNode*>(node));
}

const ThesNode::ChildItem* ThesNode::GetFirstChildItem()
{
    LoadChildNodes();
    return m_ChildList.IsEmpty() ? nullptr : m_ChildList.GetFirst().GetListIterator_().GetItem_();
}

const ThesNode::ChildItem* ThesNode::GetLastChildItem()
{
    LoadChildNodes();
    return m_ChildList.IsEmpty() ? nullptr : m_ChildList.GetLast().GetListIterator_().GetItem_();
}

const ThesNode::ChildItem* ThesNode::FindChildItem(ThesNode* child)
{
    FAULTER_ASSERT(child != nullptr, kSource, __LINE__);
    LoadChildNodes();
    RawThesNodeList::Iterator it;
    return m_ChildList.Find(child, it) ? it.GetListIterator_().GetItem_() : nullptr;
}

bool ThesNode::RemoveChildEntry(ThesNode* child)
{
    // Raised before it is known whether the child is in the list: a changed count means that an
    // entry may have gone, not that one has.
    ++m_nChildRemovals;
    return m_ChildList.Remove(child);
}

// ---- thesaurus, ancestors -----------------------------------------------------------------

Holdwell::CoPtr<IThesaurus> ThesNode::GetThesaurus()
{
    return Holdwell::CoPtr<IThesaurus>(static_cast<IThesaurus*>(&Thes()), true);
}

Holdwell::CoPtrC<IThesaurus> ThesNode::GetThesaurus() const
{
    return Holdwell::CoPtrC<IThesaurus>(static_cast<const IThesaurus*>(&Thes()), true);
}

// A node is not its own descendant, unless a cycle in stored data leads back to it. With A above B
// above C, C finds only B among its parents, goes on to B, and finds A there.
bool ThesNode::IsDescendantOf(IThesNodePtrC node)
{
    if (!node)
        return false;
    const Holdwell::CoPtr<ThesNode> ancestor = From(node);
    // Called for its error alone: a detached node is refused before the walk begins.
    Thes();
    // Upwards through the parent lists, each node once: a node already walked cannot
    // lead to the ancestor a second time, and a cycle in stored data ends here.
    std::unordered_set<ThesNode*> seen{this};
    // Plain pointers are enough here, because the walk only loads lists, and that adds nodes to
    // the thesaurus's table without removing any.
    std::vector<ThesNode*> pending{this};
    while (!pending.empty()) {
        ThesNode* current = pending.back();
        pending.pop_back();
        current->LoadParentNodes();
        if (current->m_ParentList.Contains(ancestor.Get()))
            return true;
        // Copied out because the stack wants them backwards: for the parents P1, P2 the order of
        // pushing is P2, P1, so that P1 is popped first.
        std::vector<ThesNode*> parents;
        for (auto it = current->m_ParentList.GetFirst(); !it.AtEnd(); it.Next())
            parents.push_back(it.c_At());
        // Depth first, in list order.
        for (auto parent = parents.rbegin(); parent != parents.rend(); ++parent)
            if (seen.insert(*parent).second)
                pending.push_back(*parent);
    }
    return false;
}

bool ThesNode::IsAncestorOf(IThesNodePtrC node)
{
    if (!node)
        return false;
    Thes();
    // Asks the other node to walk up, so this node's own subtree is not loaded.
    return From(node)->IsDescendantOf(IThesNodePtrC(this, true));
}

bool ThesNode::IsDirty() const
{
    return m_pThes && m_pThes->IsNodeDirty(this);
}

// ---- values -----------------------------------------------------------------------------

void ThesNode::SetDirty(bool dirty)
{
    // A detached node keeps the new value, but there is no thesaurus left that could save it.
    if (m_pThes)
        m_pThes->SetNodeDirty(this, dirty);
}

void ThesNode::SetComment(const String& text)
{
    if (SameUnits(text, m_Comment)) // exactly: a change of letter case is a change
        return;
    m_Comment = text;
    SetDirty(true);
}

void ThesNode::SetDescriptor(const String& text)
{
    if (SameUnits(text, m_Descriptor)) // exactly: a change of letter case is a change
        return;
    m_Descriptor = text;
    SetDirty(true);
}

void ThesNode::SetOrigID(const String& text)
{
    if (SameUnits(text, m_OrigID)) // exactly: a change of letter case is a change
        return;
    m_OrigID = text;
    SetDirty(true);
}

void ThesNode::SetCreationDate(const Chronel::DateTime& date)
{
    if (date == m_CreationDate)
        return;
    m_CreationDate = date;
    SetDirty(true);
}

// ---- links --------------------------------------------------------------------------------

void ThesNode::AddChild(IThesNodePtr child)
{
    // A null child passes through From as an empty pointer and is refused by the assertion in
    // Thesaurus::AddChild; the other link methods below work alike.
    Thes().AddChild(this, From(child).Get());
}
void ThesNode::AddSeeAlso(IThesNodePtr node)
{
    Thes().AddSeeAlso(this, From(node).Get());
}
void ThesNode::AddSynonym(IThesNodePtr synonym)
{
    Thes().AddSynonym(this, From(synonym).Get());
}
void ThesNode::RemoveChild(IThesNodePtr child)
{
    Thes().RemoveChild(this, From(child).Get());
}
void ThesNode::RemoveSeeAlso(IThesNodePtr node)
{
    Thes().RemoveSeeAlso(this, From(node).Get());
}
void ThesNode::RemoveSynonym(IThesNodePtr synonym)
{
    Thes().RemoveSynonym(this, From(synonym).Get());
}
bool ThesNode::Delete()
{
    // After a success this node is detached, so further link calls on it raise an error.
    return Thes().DeleteNode(this);
}

} // namespace KelmarThes
