// The thesaurus: node table, lazy loading, look-up, paths, counts, lock, save, and
// the editing of links with its change bookkeeping.
#include "KelmarThes_ThesaurusImpl.h"

#include "KelmarThes_Clock.h"
#include "KelmarThes_Requests.h"
#include "KelmarThes_Resources.h"
#include "KelmarThes_ThesService.h"

#include <Faulter_Errors.h>
#include <KelmarThes_Records.h>
#include <KelmarThes_StandaloneStringWIterator.h>
#include <KelmarThes_ThesIterator.h>
#include <Vexbind_COMID.h>
#include <ZEPT_Properties.h>

#include <algorithm>
#include <functional>
#include <unordered_set>
#include <utility>
#include <vector>

namespace KelmarThes {

// ---- the clock ---------------------------------------------------------------------------

namespace Private {

namespace {
// Holds a thesaurus's nodes in memory, fetches them from the store on demand, and records edits
// until they are saved. Rows become nodes in LoadNodeFromRecord, which keeps one object per ID in
// m_Nodes. Link edits first load the lists involved, then change both ends, the counts, the dirty
// nodes and the link sets together. Save sends those sets and empties them; Reset throws them
// away. Links also decide how long a node stays: one that loses its last outside link is deleted,
// except by RemoveChild, which makes it a root. A replaceable clock supplies the dates.
Chronel::DateTime SystemNow()
{
    return Chronel::DateTime::Now();
}
ClockFunction g_Clock = &SystemNow;
} // namespace

// New nodes, Save and the service's RemoveThesaurusByName take their dates from here, so replacing
// the clock moves them together.
Chronel::DateTime Now()
{
    return g_Clock();
}

// Returns the clock that was in use so that the caller can put it back; null brings back the
// system clock. The variable is global and has no lock.
ClockFunction SetClock(ClockFunction clock)
{
    const ClockFunction previous = g_Clock;
    g_Clock = clock ? clock : &SystemNow;
    return previous;
}

} // namespace Private

namespace {

constexpr const char* kSource = "source\\kelmarthes_thesaurus";

using String = Textura::StringT<char16_t>;
using Row = Holdwell::CoPtrC<ZEPT::IProperties>;
using NodePtr = Holdwell::CoPtr<ThesNode>;

// The do/while form makes the macro a single statement, so it can stand in an unbraced if before
// an else.
#define KELMARTHES_ASSERT(cond, text)                                                                        \
    do {                                                                                                     \
        if (!(cond)) [[unlikely]]                                                                            \
            ::Faulter::ThrowAssertException(text, kSource, __LINE__);                                        \
    } while (0)

// For messages loaded with LoadStringA, whose arguments have to be narrow as well.
Textura::StringT<char> NarrowText(const String& text)
{
    return Textura::StringT<char>(text);
}

// The search results: rows whose node joins the candidates.
class RowInserter : public vosk::Private::CountedT<vosk::InserterT<const Row&>>
{
public:
    using Receive = void (*)(Thesaurus& thes, const Row& row, std::vector<NodePtr>& candidates);

    // `receive` is a plain function pointer, so the lambdas passed in cannot capture; what they
    // need reaches them as arguments.
    RowInserter(Thesaurus* thes, std::vector<NodePtr>* candidates, Receive receive)
        : m_pThes(thes), m_pCandidates(candidates), m_Receive(receive)
    {}
    void Add(const Row& row) override { m_Receive(*m_pThes, row, *m_pCandidates); }
    int Count() const override { return static_cast<int>(m_pCandidates->size()); }
    Holdwell::RefPtr<vosk::InserterT<const Row&>> CreateInserterClone() const override
    {
        // The clone fills the same vector as the original, and its Empty would clear that vector
        // for both.
        return Holdwell::RefPtr<vosk::InserterT<const Row&>>(
            new RowInserter(m_pThes, m_pCandidates, m_Receive));
    }
    void Empty() override { m_pCandidates->clear(); }

private:
    Thesaurus* m_pThes;
    std::vector<NodePtr>* m_pCandidates;
    Receive m_Receive;
};

// A counted copy of a list, for walks during which the list may change or its nodes may leave the
// thesaurus. A plain iterator would lose its place, and a plain pointer could end up dangling.
std::vector<NodePtr> Counted(const RawThesNodeList& list)
{
    std::vector<NodePtr> nodes;
    nodes.reserve(static_cast<size_t>(list.GetCount()));
    for (auto it = list.GetFirst(); !it.AtEnd(); it.Next())
        nodes.emplace_back(it.c_At(), true);
    return nodes;
}

} // namespace

// ---- life -------------------------------------------------------------------------------

Thesaurus::Thesaurus(ThesService* service, const String& id, bool isNew)
    : m_pService(service), m_bNew(isNew), m_ID(id), m_nRootNodeCount(isNew ? 0 : -1),
      m_bRootNodesLoaded(isNew), m_nTreeNodeCount(isNew ? 0 : -1), m_bAllDataLoaded(isNew)
{
    // The service keeps this pointer uncounted until the destructor calls Forget.
    if (m_pService)
        m_pService->Register(this);
}

Thesaurus::~Thesaurus()
{
    DropNodes();
    // Created nodes that were not linked belong to their callers and may live on. Detaching them
    // keeps their destructors from calling a thesaurus that is gone.
    for (auto it = m_CreatedNodes.GetFirst(); !it.AtEnd(); it.Next())
        it.c_At()->Detach();
    m_CreatedNodes.RemoveAll();
    if (m_pService)
        m_pService->Forget(this);
}

HRESULT Thesaurus::QueryInterface_(REFIID iid, void** object)
{
    if (Holdwell::AnswerInterface<IThesaurus>(iid, this, object) ||
        Holdwell::AnswerInterface<IThesSaveSource>(iid, this, object) ||
        Holdwell::AnswerInterface<vosk::ILockDirty>(iid, this, object))
        return S_OK;
    // Handed out as IThesaurus*, and From casts back by way of the same type. The two must stay
    // matched, since a void pointer has to be read as the type it was written from.
    if (IsEqualGUID(iid, uuidT<Thesaurus>::uuid())) {
        AddRef();
        *object = static_cast<IThesaurus*>(this);
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

Holdwell::CoPtr<Thesaurus> Thesaurus::From(const Holdwell::CoPtrC<IThesaurus>& thesaurus)
{
    if (!thesaurus)
        return {};
    void* object = nullptr;
    if (FAILED(const_cast<IThesaurus*>(thesaurus.Get())->QueryInterface(uuidT<Thesaurus>::uuid(), &object)) ||
        !object)
        Holdwell::ThrowError_InvalidCast_("Holdwell::CoPtr<KelmarThes::IThesaurus>",
                                          "Holdwell::CoPtr<KelmarThes::Thesaurus>");
    return Holdwell::CoPtr<Thesaurus>(static_cast<Thesaurus*>(static_cast<IThesaurus*>(object)));
}

ThesService& Thesaurus::Service() const
{
    if (!m_pService)
        Faulter::ThrowException(
            Private::LoadStringW(Private::IDS_THESAURUS_DETACHED, "IDS_THESAURUS_DETACHED").c_str(),
            m_Name.SQuote());
    return *m_pService;
}

void Thesaurus::DropNodes()
{
    // Detached before the table lets go: a node that dies with the table's reference would
    // otherwise call ForgetCreatedNode from its destructor.
    for (auto it = m_Nodes.GetFirst(); !it.AtEnd(); it.Next())
        it.c_At()->Detach();
    m_Nodes.RemoveAll();
}

// Compares the object and not just the ID. After a Reset, a caller may hold an old node while a
// fresh one with the same ID stands in the table.
bool Thesaurus::HoldsNode(const ThesNode* node) const
{
    NodePtr held;
    return node && m_Nodes.Lookup(node->m_ID, held) && held.Get() == node;
}

// Makes a node part of this thesaurus by giving the table a counted reference. Changes to a node
// are recorded only from then on, because SetNodeDirty ignores nodes the table does not hold.
void Thesaurus::Enter(ThesNode* node)
{
    // A detached node, or one of another thesaurus, is no node of this one.
    if (node->m_pThes != this)
        Faulter::ThrowException(Private::LoadStringW(Private::IDS_NODE_DETACHED, "IDS_NODE_DETACHED").c_str(),
                                node->m_ID.SQuote());
    NodePtr held;
    if (m_Nodes.Lookup(node->m_ID, held)) {
        // The same node entered again is fine; another object with the same ID is not, since the
        // table keeps one node per ID.
        if (held.Get() != node)
            Faulter::ThrowException(
                Private::LoadStringA(Private::IDS_NOT_UNIQUE_DESC_NAME, "IDS_NOT_UNIQUE_DESC_NAME").c_str(),
                NarrowText(node->m_ID).SQuote());
        return;
    }
    // From here on the table keeps the node alive, so it leaves the list of nodes that are only
    // created.
    m_Nodes.Add(NodePtr(node, true));
    m_CreatedNodes.Remove(node);
}

// ---- IThesaurus ---------------------------------------------------------------------------

IThesNodePtr Thesaurus::CreateNode(const String& descriptor, String id)
{
    if (id.IsEmpty()) {
        id = Vexbind::COMID::Generate().GetString();
    } else {
        IThesNodePtr present;
        // Looks in memory and, unless all data is loaded, in the store. Nodes created but not
        // linked are in neither place and are checked by the loop after it.
        bool taken = FindNodeByID(id, present);
        for (auto it = m_CreatedNodes.GetFirst(); !taken && !it.AtEnd(); it.Next())
            taken = SameUnits(it.c_At()->m_ID, id);
        if (taken)
            Faulter::ThrowException(
                Private::LoadStringA(Private::IDS_NOT_UNIQUE_DESC_NAME, "IDS_NOT_UNIQUE_DESC_NAME").c_str(),
                NarrowText(id).SQuote());
    }
    const NodePtr node(new ThesNode(this, id, true));
    node->SetDescriptor(descriptor);
    // A plain pointer: until the first link, the caller's reference is what keeps the node alive.
    // If it is dropped, the node's destructor takes the entry out again.
    m_CreatedNodes.Add(node.Get());
    return IThesNodePtr(node.Get(), true);
}

bool Thesaurus::FindNodeByID(const String& id, IThesNodePtr& node)
{
    node = nullptr;
    NodePtr held;
    if (m_Nodes.Lookup(id, held)) {
        node = IThesNodePtr(held.Get(), true);
        return true;
    }
    // With everything loaded, the table is the whole truth, and a miss needs no request.
    if (m_bAllDataLoaded)
        return false;
    Requests::Record record;
    if (!Requests::FindNodeByID(Service(), id, record))
        return false;
    return LoadNode(record, node);
}

bool Thesaurus::LoadNode(Holdwell::CoPtrC<ZEPT::IProperties> record, IThesNodePtr& node)
{
    NodePtr found;
    if (!LoadNodeFromRecord(record, found)) {
        node = nullptr;
        return false;
    }
    node = IThesNodePtr(found.Get(), true);
    return true;
}

// Gives the one node object for a row. False means that the node was deleted here and the deletion
// is not saved yet, in which case `node` is empty.
bool Thesaurus::LoadNodeFromRecord(const Row& record, NodePtr& node)
{
    const String id = ZEPT::GetStringProperty(record, u"ID", String());
    // A node in memory wins over its row, so unsaved edits are not overwritten by stored values.
    if (m_Nodes.Lookup(id, node))
        return true;
    node = nullptr;
    // The store still returns this row until the next save; building a node from it would undo the
    // deletion.
    if (m_DeletedNodeIDs.Contains(id))
        return false;
    const NodeRecord values = ReadNodeRecord(record);
    // The node takes copies of the texts every walk reads, so that they lie beside it
    // in memory rather than among the records of the whole answer.
    const NodePtr made(new ThesNode(this, id.Copy(), false));
    m_Nodes.Add(made);
    {
        // The node is already in the table, so without this guard the setters would mark a freshly
        // loaded node as dirty.
        const vosk::LockDirty guard(static_cast<vosk::ILockDirty*>(made.Get()));
        made->SetDescriptor(values.m_Descriptor.Copy());
        made->SetComment(values.m_Comment);
        made->SetCreationDate(values.m_CreationDate);
        made->SetOrigID(values.m_OrigID);
        // The three counts come from the record, so they are known before any list has been
        // loaded.
        made->m_nChildCount = values.m_nChildCount;
        made->m_nParentLinkCount = values.m_nParentLinkCount;
        made->m_nExternLinkCount = values.m_nExternLinkCount;
    }
    node = made;
    return true;
}

// AddRoot and RemoveRoot call this before they change the list, so the load cannot overwrite an
// unsaved edit.
void Thesaurus::LoadRootNodes()
{
    if (m_bRootNodesLoaded)
        return;
    RawThesNodeList* target = &m_RootNodes;
    struct Receiver : vosk::Private::CountedT<vosk::InserterT<const Row&>>
    {
        Receiver(Thesaurus* t, RawThesNodeList* l) : thes(t), list(l) {}
        void Add(const Row& row) override
        {
            NodePtr node;
            if (thes->LoadNodeFromRecord(row, node))
                list->AddTail(node.Get());
        }
        int Count() const override { return list->GetCount(); }
        Holdwell::RefPtr<vosk::InserterT<const Row&>> CreateInserterClone() const override
        {
            return Holdwell::RefPtr<vosk::InserterT<const Row&>>(new Receiver(thes, list));
        }
        void Empty() override { list->RemoveAll(); }
        Thesaurus* thes;
        RawThesNodeList* list;
    } receiver(this, target);
    // Clears what a failed earlier attempt may have left, as the loaded flag is set only at the
    // end.
    receiver.Empty();
    Requests::ReadRows(Requests::LoadRootNodes(Service(), m_ID), receiver);
    // Taken from the list and not from the store, so roots deleted here but not saved yet are left
    // out.
    m_nRootNodeCount = m_RootNodes.GetCount();
    m_bRootNodesLoaded = true;
}

NodePtr Thesaurus::GetFirstRootNode()
{
    LoadRootNodes();
    return m_RootNodes.IsEmpty() ? NodePtr() : NodePtr(m_RootNodes.GetFirst().c_At(), true);
}

NodePtr Thesaurus::GetLastRootNode()
{
    LoadRootNodes();
    return m_RootNodes.IsEmpty() ? NodePtr() : NodePtr(m_RootNodes.GetLast().c_At(), true);
}

NodePtr Thesaurus::GetNextRootNode(ThesNode* node)
{
    KELMARTHES_ASSERT(node != nullptr, "pNode != 0");
    LoadRootNodes();
    RawThesNodeList::Iterator it;
    // A node that is no root gives an empty pointer, the same answer as for the last root.
    if (!m_RootNodes.Find(node, it))
        return {};
    it.Next();
    return it.AtEnd() ? NodePtr() : NodePtr(it.c_At(), true);
}

NodePtr Thesaurus::GetPrevRootNode(ThesNode* node)
{
    KELMARTHES_ASSERT(node != nullptr, "pNode != 0");
    LoadRootNodes();
    RawThesNodeList::Iterator it;
    if (!m_RootNodes.Find(node, it))
        return {};
    it.Prev();
    return it.AtBegin() ? NodePtr() : NodePtr(it.c_At(), true);
}

void Thesaurus::GetChildNodes(NodeInserter& nodes, IThesNodePtr parent)
{
    // A null parent stands for the top level and gives the roots.
    if (parent) {
        ThesNode::From(parent)->GetChildNodes(nodes);
        return;
    }
    LoadRootNodes();
    nodes.Empty();
    for (const NodePtr& root : Counted(m_RootNodes))
        nodes.Add(IThesNodePtr(root.Get(), true));
}

int Thesaurus::GetRootNodeCount()
{
    // A negative count means not asked yet. Zero is a real answer and is not asked for again.
    if (m_nRootNodeCount < 0)
        m_nRootNodeCount = Requests::GetRootNodeCount(Service(), m_ID);
    return m_nRootNodeCount;
}

int Thesaurus::GetTreeNodeCount()
{
    if (m_nTreeNodeCount < 0)
        m_nTreeNodeCount = Requests::GetTreeNodeCount(Service(), m_ID);
    return m_nTreeNodeCount;
}

void Thesaurus::Lock()
{
    // A request to the store under the thesaurus's name; it has nothing to do with threads.
    Requests::SetThesLock(Service(), m_Name, true);
}

void Thesaurus::Unlock()
{
    Requests::SetThesLock(Service(), m_Name, false);
}

void Thesaurus::SetName(const String& name)
{
    if (SameUnits(name, m_Name))
        return;
    const String old = m_Name;
    m_Name = name;
    // Called after the name has changed, because the cache files the thesaurus by the name it has
    // at that moment.
    if (m_pService)
        m_pService->Renamed(this, old);
    SetDirty(true);
}

void Thesaurus::SetChangeDate(const Chronel::DateTime& date)
{
    if (date == m_ChangeDate)
        return;
    m_ChangeDate = date;
    SetDirty(true);
}

void Thesaurus::SetCreationDate(const Chronel::DateTime& date)
{
    if (date == m_CreationDate)
        return;
    m_CreationDate = date;
    SetDirty(true);
}

ThesIterator Thesaurus::GetIterator(const String& idPath)
{
    return ThesIterator(Holdwell::CoPtrC<IThesaurus>(static_cast<IThesaurus*>(this), true), idPath);
}

// ---- paths and searches ---------------------------------------------------------------------

namespace {

// The bounds of the paths of one node: a thesaurus is far shallower, and a node
// far less often reached, in any description; beyond them lies a polyhierarchy whose
// paths multiply with every level (or stored data built to exhaust the walk).
constexpr std::size_t kMaxPathNodes = 256;
// With two parents at each step, paths double per level: 13 levels make 8192 paths and still pass,
// 14 make 16384 and raise the error.
constexpr std::size_t kMaxPaths = 10000;

[[noreturn]] void ErrPaths(unsigned id, const char* idText, const ThesNode* node, std::size_t bound)
{
    Faulter::ThrowException(Private::LoadStringW(id, idText).c_str(), node->GetID().SQuote(),
                            static_cast<int>(bound));
}

// The paths of `start` upwards, in the order of a depth-first walk over the parent
// lists: every path through a node's first parent before those through its second.
// A parent already on the way up is not taken again, so a cycle in stored data ends
// the walk; a node with no other parent is the top of a path. The walk keeps its way
// on the heap; a longer path or more paths than the bounds allow raise an error
// naming the node.
std::vector<PathInfo> CollectPaths(ThesNode* start)
{
    // One node on the way up, with the place in its parents where the walk goes on when it comes
    // back.
    struct Step
    {
        ThesNode* node;
        std::vector<NodePtr> parents; // counted: loading a list never frees a node
        std::size_t next;
        bool above; // a path went on through a parent
    };
    std::vector<Step> way; // from `start` upwards
    std::unordered_set<const ThesNode*> onWay;
    std::vector<PathInfo> found;
    const auto enter = [&](ThesNode* node) {
        // Checked before the push, so a way of exactly kMaxPathNodes nodes is allowed and one more
        // is refused.
        if (way.size() == kMaxPathNodes)
            ErrPaths(Private::IDS_PATH_TOO_LONG, "IDS_PATH_TOO_LONG", start, kMaxPathNodes);
        node->LoadParentNodes();
        way.push_back(Step{node, Counted(node->m_ParentList), 0, false});
        onWay.insert(node);
    };
    enter(start);
    while (!way.empty()) {
        Step& step = way.back();
        if (step.next < step.parents.size()) {
            // The place moves on before the parent is entered, so coming back to this step goes on
            // with the next parent.
            ThesNode* parent = step.parents[step.next++].Get();
            if (onWay.count(parent) == 0) {
                // Set before enter, whose push_back may move the vector; `step` must not be used
                // after that call.
                step.above = true;
                enter(parent);
            }
            continue;
        }
        // Reached once the parents are used up. If N has the parents A and B, and A has the parent
        // R, the tops are R and then B, which gives R\A\N and B\N. A node whose parents are all on
        // the way already also ends a path here.
        if (!step.above) {
            if (found.size() == kMaxPaths)
                ErrPaths(Private::IDS_TOO_MANY_PATHS, "IDS_TOO_MANY_PATHS", start, kMaxPaths);
            const int count = static_cast<int>(way.size());
            // `way` runs from the start upwards while a path is written from the top, hence the
            // reversed index: with 3 steps, node 0 of the path is way[2].
            found.push_back(MakePathInfo(count, [&way, count](int i) { return way[count - 1 - i].node; }));
        }
        // The node is free again for other paths, so an ancestor shared by two branches appears in
        // both. This has to precede the pop, which ends `step`.
        onWay.erase(step.node);
        way.pop_back();
    }
    return found;
}

} // namespace

void Thesaurus::AppendPaths(PathInserter& paths, ThesNode* node)
{
    // The paths are collected in full before the first is added, so a node that exceeds a bound
    // adds none of its own.
    for (const PathInfo& path : CollectPaths(node))
        paths.Add(path);
}

void Thesaurus::GetPaths(PathInserter& paths, const String& id)
{
    // Emptied first, so an unknown ID leaves an empty result and raises no error.
    paths.Empty();
    IThesNodePtr node;
    if (FindNodeByID(id, node))
        AppendPaths(paths, ThesNode::From(node).Get());
}

bool Thesaurus::FindPathsByDescriptor(const String& descriptor, PathInserter& paths)
{
    paths.Empty();
    // Nodes are gathered first and their paths built at the end: building paths loads parents,
    // which adds to m_Nodes and must not happen while that table is walked.
    std::vector<NodePtr> candidates;
    for (auto it = m_Nodes.GetFirst(); !it.AtEnd(); it.Next()) {
        const NodePtr& node = it.cref_At();
        // The parent link count includes the link of a root, so this keeps the nodes that stand in
        // the tree and drops those reached only as synonyms or see-also partners.
        if (node->m_nParentLinkCount >= 1 && node->m_Descriptor.CompareIC(descriptor) == 0)
            candidates.push_back(node);
    }
    if (!m_bAllDataLoaded) {
        RowInserter receiver(this, &candidates,
                             [](Thesaurus& thes, const Row& row, std::vector<NodePtr>& out) {
                                 if (ZEPT::GetIntProperty(row, u"PARENT_LINK_COUNT", 0) <= 0)
                                     return;
                                 NodePtr held;
                                 // If a node stored as Cat was renamed to Dog in memory, a search
                                 // for Cat still returns its row, but the row is dropped here
                                 // because the loop above already compared Dog.
                                 if (thes.m_Nodes.Lookup(ZEPT::GetStringProperty(row, u"ID", String()), held))
                                     return; // judged above by its values in memory
                                 if (thes.LoadNodeFromRecord(row, held))
                                     out.push_back(held);
                             });
        Requests::ReadRows(Requests::AppendNodesByDescriptor(Service(), m_ID, descriptor), receiver);
    }
    for (const NodePtr& node : candidates)
        AppendPaths(paths, node.Get());
    return paths.Count() > 0;
}

// Finds the nodes that have a synonym with this descriptor and gives the paths of those nodes, not
// of the synonym.
bool Thesaurus::FindPathsBySynonym(const String& descriptor, PathInserter& paths)
{
    paths.Empty();
    // Targets by ID, in the order they were found.
    std::vector<NodePtr> targets;
    // Several rows can name the same node, for instance when two of its synonyms match, but its
    // paths are wanted once.
    std::unordered_set<ThesNode*> seen;
    const auto add = [&](const NodePtr& node) {
        if (seen.insert(node.Get()).second)
            targets.push_back(node);
    };
    // In memory: the nodes whose synonym list is loaded are judged by it as it is.
    for (auto it = m_Nodes.GetFirst(); !it.AtEnd(); it.Next()) {
        const NodePtr& node = it.cref_At();
        // An unloaded list says nothing about the node's synonyms; such a node is left to the rows
        // from the store.
        if (!node->m_Lists[ThesNode::kSynonyms].loaded)
            continue;
        for (auto s = node->m_SynonymList.GetFirst(); !s.AtEnd(); s.Next())
            if (s.c_At()->m_Descriptor.CompareIC(descriptor) == 0) {
                add(node);
                break;
            }
    }
    if (!m_bAllDataLoaded) {
        // A row counts unless its node was judged above; a node in memory whose
        // synonym list is not loaded is found through its row.
        std::vector<NodePtr> fromStore;
        RowInserter receiver(
            this, &fromStore, [](Thesaurus& thes, const Row& row, std::vector<NodePtr>& out) {
                const String id = ZEPT::GetStringProperty(row, u"ID", String());
                const String synID = ZEPT::GetStringProperty(row, u"SynID", String());
                // A link is gone as soon as either of its ends is deleted here, although the store
                // still reports it until the save.
                if (thes.m_DeletedNodeIDs.Contains(id) || thes.m_DeletedNodeIDs.Contains(synID))
                    return;
                NodePtr held;
                // The loaded list carries unsaved edits, such as a synonym just removed, and
                // therefore outranks the row.
                if (thes.m_Nodes.Lookup(id, held) && held->m_Lists[ThesNode::kSynonyms].loaded)
                    return;
                if (thes.LoadNodeFromRecord(row, held))
                    out.push_back(held);
            });
        Requests::ReadRows(Requests::AppendNodesBySynonymTarget(Service(), m_ID, descriptor), receiver);
        for (const NodePtr& node : fromStore)
            add(node);
    }
    for (const NodePtr& node : targets)
        AppendPaths(paths, node.Get());
    return paths.Count() > 0;
}

// ---- refresh, full load, reset, save -----------------------------------------------------------

Chronel::DateTime Thesaurus::GetStoredChangeDate()
{
    // A new thesaurus has no stored date to ask for, so the answer is an empty one.
    if (m_bNew)
        return {};
    return Requests::GetThesaurusChangeDate(Service(), m_ID);
}

bool Thesaurus::RefreshIfChanged()
{
    // A new thesaurus that holds nodes is emptied without comparing dates, and its unsaved nodes
    // go with it.
    if (m_bNew && !m_Nodes.IsEmpty()) {
        Reset();
        return true;
    }
    if (m_ChangeDate < GetStoredChangeDate()) {
        Reset();
        return true;
    }
    return false;
}

// Returns to the state before any loading and drops unsaved edits without asking. Nodes that
// callers hold become detached, while created nodes that were not linked yet stay usable.
void Thesaurus::Reset()
{
    m_bDirty = false;
    m_nRootNodeCount = m_nTreeNodeCount = m_bNew ? 0 : -1;
    // A new thesaurus has nothing in the store, so its empty state already counts as fully loaded.
    m_bRootNodesLoaded = m_bAllDataLoaded = m_bNew;
    m_RootNodes.RemoveAll();
    m_DirtyNodes.RemoveAll();
    m_DeletedNodeIDs.RemoveAll();
    m_InsertedLinks.RemoveAll();
    m_DeletedLinks.RemoveAll();
    // Comes last because the root list and the dirty set hold plain pointers, which would dangle
    // once the table frees its nodes.
    DropNodes();
}

void Thesaurus::BecomeNew(const Chronel::DateTime& now)
{
    // Must precede Reset, which reads the flag to choose between counts of 0 and unknown ones.
    m_bNew = true;
    Reset();
    // Set directly and not through the setters, which would mark the thesaurus dirty.
    m_ChangeDate = now;
    m_CreationDate = now;
}

void Thesaurus::LoadAllData()
{
    if (m_bAllDataLoaded)
        return;
    // The Reset below would lose unsaved edits, so loading everything is refused while there are
    // any.
    if (IsDirty())
        Faulter::ThrowException(
            Private::LoadStringW(Private::IDS_INCONSISTENT_THES_DATA, "IDS_INCONSISTENT_THES_DATA").c_str());
    // Starts from an empty table so that nodes and links come from one answer; nodes loaded before
    // are detached.
    Reset();
    Requests::Dataset nodes, links;
    Requests::GetAllThesData(Service(), m_ID, nodes, links);
    // Nodes go first, because the links below are resolved by looking up their IDs in the table.
    for (; !nodes->AtEnd(); nodes->Next()) {
        NodePtr node;
        LoadNodeFromRecord(nodes->Peek(), node);
    }
    // Child entries go in after the links, each parent's together in link order: a
    // walk then finds a node's children side by side in memory.
    std::vector<std::pair<ThesNode*, ThesNode*>> children;
    for (; !links->AtEnd(); links->Next()) {
        const LinkRecord link = ReadLinkRecord(links->Peek());
        const bool root = link.IsRootLink();
        NodePtr from, to;
        // The start of a root link is a marker and not a node, so only its far end is looked up.
        if (!root && !m_Nodes.Lookup(link.m_IDFrom, from))
            Faulter::ThrowException(u"Could not resolve '%s' link with ID_FROM = '%s'", link.m_RelType,
                                    link.m_IDFrom);
        if (!m_Nodes.Lookup(link.m_IDTo, to))
            Faulter::ThrowException(u"Could not resolve '%s' link with ID_TO = '%s'", link.m_RelType,
                                    link.m_IDTo);
        LinkTypeEnum type = ParentChild;
        if (!StringWToEnum(link.m_RelType, type))
            Faulter::ThrowException(
                Private::LoadStringW(Private::IDS_UNKNOWN_LINK_TYPE, "IDS_UNKNOWN_LINK_TYPE").c_str(),
                link.m_RelType.SQuote(), link.m_IDFrom.SQuote(), link.m_IDTo.SQuote());
        if (root) {
            m_RootNodes.AddTail(to.Get());
        } else if (type == ParentChild) {
            children.emplace_back(from.Get(), to.Get());
            // The parent side is filled at once; only the child side waits for the sorting below.
            to->m_ParentList.AddTail(from.Get());
        } else if (type == Synonym) {
            from->m_SynonymList.AddTail(to.Get());
            to->m_SynonymBackList.AddTail(from.Get());
        } else {
            // One direction per row is enough: AddSeeAlso records a see-also pair as two links,
            // one each way.
            from->m_SeeAlsoList.AddTail(to.Get());
        }
    }
    // Groups the pairs by parent, and the stable sort keeps the link order within a group.
    // std::less is used because it gives a total order for pointers, which a bare < does not
    // promise.
    std::stable_sort(children.begin(), children.end(),
                     [](const auto& a, const auto& b) { return std::less<>()(a.first, b.first); });
    for (const auto& [parent, child] : children)
        parent->m_ChildList.AddTail(child);
    for (auto it = m_Nodes.GetFirst(); !it.AtEnd(); it.Next()) {
        ThesNode* node = it.c_At().Get();
        // Nodes without links are marked too, so that an empty list does not cause a request
        // later.
        for (ThesNode::List& list : node->m_Lists)
            list.loaded = true;
        SortByDescriptor(node->m_ChildList);
    }
    m_nRootNodeCount = m_RootNodes.GetCount();
    m_bRootNodesLoaded = true;
    SortByDescriptor(m_RootNodes);
    // Set at the very end. If a link could not be resolved, the flags stay unset, and the single
    // loads empty each partly filled list before they use it.
    m_bAllDataLoaded = true;
}

void Thesaurus::Save()
{
    // A new thesaurus is saved even without edits, since the store does not know it yet.
    if (!m_bNew && !m_bDirty)
        return;
    // A failed save leaves the dates as they were, so that a later refresh still sees
    // another user's save and the next attempt sends the same changes.
    const Chronel::DateTime previous = m_ChangeDate;
    std::vector<ThesNode*> dated;
    m_ChangeDate = Private::Now();
    // The dates are filled in before the request, which reads the nodes through this object.
    // `dated` remembers which ones to clear again if the request fails.
    for (auto it = m_DirtyNodes.GetFirst(); !it.AtEnd(); it.Next())
        if (it.c_At()->m_CreationDate.IsEmpty()) {
            it.c_At()->m_CreationDate = m_ChangeDate;
            dated.push_back(it.c_At());
        }
    try {
        Requests::SaveThesaurus(Service(), *this);
    } catch (...) {
        m_ChangeDate = previous;
        for (ThesNode* node : dated)
            node->m_CreationDate = Chronel::DateTime();
        throw;
    }
    // Linking marks a node dirty, so nodes not stored before are found in this set; it has to be
    // walked before it is emptied.
    for (auto it = m_DirtyNodes.GetFirst(); !it.AtEnd(); it.Next())
        it.c_At()->m_bNew = false;
    m_bDirty = false;
    m_bNew = false;
    m_DirtyNodes.RemoveAll();
    m_DeletedNodeIDs.RemoveAll();
    m_InsertedLinks.RemoveAll();
    m_DeletedLinks.RemoveAll();
}

// ---- IThesSaveSource ----------------------------------------------------------------------------

vosk::IteratorT_<Row> Thesaurus::GetDeletedLinks() const
{
    // The iterator runs over the live table and not over a copy, so the table must not change
    // while the iterator is in use. The same holds for the dirty nodes and the inserted links.
    return vosk::IteratorT_<Row>(
        vosk::IteratorAdapterT<HashTable_Link::Iterator, Row, Link2Prop_AdapterTraits>(
            m_DeletedLinks.GetFirst()));
}

vosk::IteratorT_<String> Thesaurus::GetDeletedThesNodes() const
{
    return vosk::IteratorT_<String>(StandaloneStringWIterator(vosk::IteratorT_<String>(
        vosk::IteratorAdapterT<HashTable_StringW::Iterator, String, vosk::Private::SameValue>(
            m_DeletedNodeIDs.GetFirst()))));
}

vosk::IteratorT_<Row> Thesaurus::GetDirtyThesNodes() const
{
    return vosk::IteratorT_<Row>(
        vosk::IteratorAdapterT<RawThesNodeTable::Iterator, Row, ThesNode2Prop_AdapterTraits>(
            m_DirtyNodes.GetFirst()));
}

vosk::IteratorT_<Row> Thesaurus::GetInsertedLinks() const
{
    return vosk::IteratorT_<Row>(
        vosk::IteratorAdapterT<HashTable_Link::Iterator, Row, Link2Prop_AdapterTraits>(
            m_InsertedLinks.GetFirst()));
}

// ---- change bookkeeping ---------------------------------------------------------------------------

void Thesaurus::SetDirty(bool dirty)
{
    // Under a lock both directions are ignored: the flag can be neither set nor cleared.
    if (m_nDirtyLockCount == 0)
        m_bDirty = dirty;
}

// Clearing a node leaves the thesaurus's own flag alone, since other changes may still wait;
// setting one raises both. Nodes outside the table and locked nodes are passed over.
void Thesaurus::SetNodeDirty(ThesNode* node, bool dirty)
{
    if (!HoldsNode(node) || node->m_nDirtyLockCount > 0)
        return;
    if (!dirty) {
        m_DirtyNodes.Remove(node);
        return;
    }
    m_DirtyNodes.Add(node);
    SetDirty(true);
}

bool Thesaurus::IsNodeDirty(const ThesNode* node) const
{
    return m_DirtyNodes.Contains(const_cast<ThesNode*>(node));
}

void Thesaurus::InsertLink(const Link& link)
{
    m_InsertedLinks.Add(link);
}

// Moves the link from the inserted set to the deleted one, so that a save does not send it as new.
// It joins the deleted set even if it was not stored.
void Thesaurus::RemoveLink(const Link& link)
{
    m_InsertedLinks.Remove(link);
    m_DeletedLinks.Add(link);
}

// The tree count covers nodes with at least one parent or root link, so callers use this only when
// a node's parent link count leaves or reaches 0. An unknown count stays unknown.
void Thesaurus::RaiseTreeCount(int delta)
{
    if (m_nTreeNodeCount >= 0)
        m_nTreeNodeCount += delta;
}

void Thesaurus::SortByDescriptor(RawThesNodeList& list)
{
    list.Sort([](ThesNode* a, ThesNode* b) { return a->m_Descriptor.Compare(b->m_Descriptor); });
}

// ---- link editing ---------------------------------------------------------------------------------

void Thesaurus::AddRoot(IThesNodePtr node)
{
    AddRoot(ThesNode::From(node).Get());
}

void Thesaurus::RemoveRoot(IThesNodePtr node)
{
    RemoveRoot(ThesNode::From(node).Get());
}

void Thesaurus::AddRoot(ThesNode* node)
{
    KELMARTHES_ASSERT(node != nullptr, "pNewRoot != 0");
    // First of all, because SetNodeDirty below ignores a node the table does not hold.
    Enter(node);
    LoadRootNodes();
    // False for a node that is a root already; counts and link sets then stay untouched.
    if (!m_RootNodes.AddTail(node))
        return;
    ++m_nRootNodeCount;
    // Tested before the increment: a node that is already a child elsewhere stands in the tree and
    // must not be counted twice.
    if (node->m_nParentLinkCount == 0)
        RaiseTreeCount(1);
    ++node->m_nParentLinkCount;
    ++node->m_nExternLinkCount;
    SetNodeDirty(node, true);
    // A root is stored as a parent-child link from the marker ID, which is why being a root counts
    // as a parent link.
    InsertLink(Link(String(g_RootMarkerID), node->m_ID, ParentChild));
    SetDirty(true);
    SortByDescriptor(m_RootNodes);
}

bool Thesaurus::RemoveRoot(ThesNode* node)
{
    KELMARTHES_ASSERT(node != nullptr, "pRoot != 0");
    LoadRootNodes();
    if (!m_RootNodes.Contains(node))
        return false;
    // The root link is the last thing holding the node, so the whole node goes. A root that is
    // also a child has a count of 2 and only loses its root link.
    if (node->m_nExternLinkCount == 1)
        return DeleteNode(node);
    m_RootNodes.Remove(node);
    --m_nRootNodeCount;
    if (--node->m_nParentLinkCount == 0)
        RaiseTreeCount(-1);
    // Inside DeleteNode the count has been set to 0 already and must not go negative.
    if (node->m_nExternLinkCount > 0)
        --node->m_nExternLinkCount;
    SetNodeDirty(node, true);
    RemoveLink(Link(String(g_RootMarkerID), node->m_ID, ParentChild));
    SetDirty(true);
    return true;
}

void Thesaurus::AddChild(ThesNode* parent, ThesNode* child)
{
    KELMARTHES_ASSERT(parent != nullptr, "pParent != 0");
    KELMARTHES_ASSERT(child != nullptr, "pChild != 0");
    Enter(parent);
    Enter(child);
    if (parent == child)
        Faulter::ThrowException(
            Private::LoadStringA(Private::IDS_THE_SAME_PARENT, "IDS_THE_SAME_PARENT").c_str(),
            NarrowText(child->m_Descriptor));
    // Refuses a link that would close a loop: with A above B, adding A under B finds that B
    // descends from A.
    if (parent->IsDescendantOf(IThesNodePtrC(child, true)))
        Faulter::ThrowException(
            Private::LoadStringA(Private::IDS_LOOP_REFERENCE, "IDS_LOOP_REFERENCE").c_str(),
            NarrowText(child->m_Descriptor), NarrowText(parent->m_Descriptor));
    parent->LoadChildNodes();
    // Already linked, so nothing is counted or recorded again.
    if (parent->m_ChildList.Contains(child))
        return;
    // Loaded before the edit, as a load afterwards would empty the list and fetch the stored
    // parents, which do not include this one.
    child->LoadParentNodes();
    KELMARTHES_ASSERT(!child->m_ParentList.Contains(parent), "!pChild->m_ParentList.Contains(pParent)");
    parent->m_ChildList.AddTail(child);
    ++parent->m_nChildCount;
    SetNodeDirty(parent, true);
    child->m_ParentList.AddTail(parent);
    if (child->m_nParentLinkCount == 0)
        RaiseTreeCount(1);
    ++child->m_nParentLinkCount;
    ++child->m_nExternLinkCount;
    SetNodeDirty(child, true);
    InsertLink(Link(parent->m_ID, child->m_ID, ParentChild));
    SetDirty(true);
    SortByDescriptor(parent->m_ChildList);
}

// Takes one parent-child link apart. With orphanRule, a child held by this link alone is deleted;
// without it the child stays, and the caller has to find it a place.
bool Thesaurus::UnlinkChild(ThesNode* parent, ThesNode* child, bool orphanRule)
{
    KELMARTHES_ASSERT(parent != nullptr, "pParent != 0");
    KELMARTHES_ASSERT(child != nullptr, "pChild != 0");
    parent->LoadChildNodes();
    if (!parent->m_ChildList.Contains(child))
        return false;
    if (orphanRule && child->m_nExternLinkCount == 1)
        return DeleteNode(child);
    child->LoadParentNodes();
    KELMARTHES_ASSERT(child->m_ParentList.Contains(parent), "pChild->m_ParentList.Contains(pParent)");
    // Not removed from the list directly: RemoveChildEntry also raises the removal count that
    // tells walks their place may be gone.
    parent->RemoveChildEntry(child);
    --parent->m_nChildCount;
    SetNodeDirty(parent, true);
    child->m_ParentList.Remove(parent);
    if (--child->m_nParentLinkCount == 0)
        RaiseTreeCount(-1);
    if (child->m_nExternLinkCount > 0)
        --child->m_nExternLinkCount;
    SetNodeDirty(child, true);
    RemoveLink(Link(parent->m_ID, child->m_ID, ParentChild));
    SetDirty(true);
    return true;
}

bool Thesaurus::RemoveChild(ThesNode* parent, ThesNode* child)
{
    // Keeps the child alive through the unlinking and until its count has been read.
    const NodePtr keep(child, true);
    const bool removed = UnlinkChild(parent, child, false);
    // A child without any parent left becomes a root instead of disappearing. Its parent link
    // count goes from 1 to 0 and back to 1, and the tree count falls and rises with it.
    if (removed && child->m_nParentLinkCount == 0)
        AddRoot(child);
    return removed;
}

void Thesaurus::AddSeeAlso(ThesNode* first, ThesNode* second)
{
    KELMARTHES_ASSERT(first != nullptr, "p1 != 0");
    KELMARTHES_ASSERT(second != nullptr, "p2 != 0");
    if (first == second)
        return; // a node is no see-also partner of itself: one link would count twice
    Enter(first);
    Enter(second);
    first->LoadSeeAlsoNodes();
    if (!first->m_SeeAlsoList.AddTail(second))
        return;
    ++first->m_nExternLinkCount;
    SetNodeDirty(first, true);
    second->LoadSeeAlsoNodes();
    second->m_SeeAlsoList.AddTail(first);
    ++second->m_nExternLinkCount;
    SetNodeDirty(second, true);
    // Recorded once in each direction, as the pair is also loaded and removed that way.
    InsertLink(Link(first->m_ID, second->m_ID, SeeAlso));
    InsertLink(Link(second->m_ID, first->m_ID, SeeAlso));
    SetDirty(true);
}

bool Thesaurus::RemoveSeeAlso(ThesNode* first, ThesNode* second)
{
    KELMARTHES_ASSERT(first != nullptr, "p1 != 0");
    KELMARTHES_ASSERT(second != nullptr, "p2 != 0");
    first->LoadSeeAlsoNodes();
    if (!first->m_SeeAlsoList.Contains(second))
        return false;
    // The link is the last one holding this node, so the node goes, and DeleteNode removes the
    // link on its way. The same is then tested for the partner.
    if (first->m_nExternLinkCount == 1)
        return DeleteNode(first);
    if (second->m_nExternLinkCount == 1)
        return DeleteNode(second);
    second->LoadSeeAlsoNodes();
    KELMARTHES_ASSERT(second->m_SeeAlsoList.Contains(first), "p2->m_SeeAlsoList.Contains(p1)");
    first->m_SeeAlsoList.Remove(second);
    // A count of 0 belongs to a node whose deletion is under way; it is neither lowered nor marked
    // dirty.
    if (first->m_nExternLinkCount > 0) {
        --first->m_nExternLinkCount;
        SetNodeDirty(first, true);
    }
    second->m_SeeAlsoList.Remove(first);
    if (second->m_nExternLinkCount > 0) {
        --second->m_nExternLinkCount;
        SetNodeDirty(second, true);
    }
    RemoveLink(Link(first->m_ID, second->m_ID, SeeAlso));
    RemoveLink(Link(second->m_ID, first->m_ID, SeeAlso));
    SetDirty(true);
    return true;
}

void Thesaurus::AddSynonym(ThesNode* node, ThesNode* synonym)
{
    KELMARTHES_ASSERT(node != nullptr, "pNode != 0");
    KELMARTHES_ASSERT(synonym != nullptr, "pSynonym != 0");
    if (node == synonym)
        return; // a node holding itself would never be held alone
    Enter(node);
    Enter(synonym);
    node->LoadSynonymNodes();
    if (!node->m_SynonymList.AddTail(synonym))
        return;
    SetNodeDirty(node, true);
    synonym->LoadSynonymBackNodes();
    synonym->m_SynonymBackList.AddTail(node);
    // Only the synonym gains an outside link: the node holds its synonym, but the synonym does not
    // hold the node.
    ++synonym->m_nExternLinkCount;
    SetNodeDirty(synonym, true);
    InsertLink(Link(node->m_ID, synonym->m_ID, Synonym));
    SetDirty(true);
}

bool Thesaurus::RemoveSynonym(ThesNode* node, ThesNode* synonym)
{
    KELMARTHES_ASSERT(node != nullptr, "pNode != 0");
    KELMARTHES_ASSERT(synonym != nullptr, "pSynonym != 0");
    node->LoadSynonymNodes();
    if (!node->m_SynonymList.Contains(synonym))
        return false;
    // No other link holds the synonym, so it is deleted as a whole and not left unreachable.
    if (synonym->m_nExternLinkCount == 1)
        return DeleteNode(synonym);
    synonym->LoadSynonymBackNodes();
    KELMARTHES_ASSERT(synonym->m_SynonymBackList.Contains(node),
                      "pSynonym->m_SynonymBackList.Contains(pNode)");
    node->m_SynonymList.Remove(synonym);
    synonym->m_SynonymBackList.Remove(node);
    if (synonym->m_nExternLinkCount > 0) {
        --synonym->m_nExternLinkCount;
        SetNodeDirty(synonym, true);
    }
    RemoveLink(Link(node->m_ID, synonym->m_ID, Synonym));
    SetDirty(true);
    return true;
}

// Takes the node apart link by link and then out of the table. The unlinking methods may call back
// here for neighbours that lose their last link, so one call can remove a whole subtree.
bool Thesaurus::DeleteNode(ThesNode* node)
{
    KELMARTHES_ASSERT(node != nullptr, "pNode != 0");
    // A node whose deletion is under way is not entered again (a parent/child cycle
    // in stored data leads back to it).
    if (!HoldsNode(node) || m_Deleting.Contains(node))
        return false;
    // The table's reference goes before the end of this method, and the guard and `done` still use
    // the node after that.
    const NodePtr keep(node, true);
    m_Deleting.Add(node);
    // Takes the node off the list when an exception leaves the method as well; otherwise it could
    // not be deleted in a later attempt.
    struct Done
    {
        Thesaurus* thes;
        ThesNode* node;
        ~Done() { thes->m_Deleting.Remove(node); }
    } done{this, node};
    // Before the guard, because a locked node ignores this call too. The guard then keeps the
    // unlinking below from marking the node dirty again.
    SetNodeDirty(node, false);
    const vosk::LockDirty guard(static_cast<vosk::ILockDirty*>(node));
    // The unlinking methods delete a node whose count is 1; with 0 they take the plain way and do
    // not come back here for this node.
    node->m_nExternLinkCount = 0;
    RemoveRoot(node);
    node->LoadChildNodes();
    // The walks go over counted copies; a node that an earlier step deleted has left
    // the thesaurus with its links and is passed over.
    for (const NodePtr& child : Counted(node->m_ChildList)) {
        if (!HoldsNode(child.Get()))
            continue;
        // A child that stands in the tree only through this node goes with it, even if see-also or
        // synonym links still point to it. A child with a second parent is just unlinked.
        if (child->m_nParentLinkCount == 1 && DeleteNode(child.Get()))
            continue;
        UnlinkChild(node, child.Get(), true);
    }
    node->LoadParentNodes();
    for (const NodePtr& parent : Counted(node->m_ParentList))
        if (HoldsNode(parent.Get()))
            UnlinkChild(parent.Get(), node, true);
    node->LoadSeeAlsoNodes();
    for (const NodePtr& partner : Counted(node->m_SeeAlsoList))
        if (HoldsNode(partner.Get()))
            RemoveSeeAlso(node, partner.Get());
    node->LoadSynonymNodes();
    for (const NodePtr& synonym : Counted(node->m_SynonymList))
        if (HoldsNode(synonym.Get()))
            RemoveSynonym(node, synonym.Get());
    node->LoadSynonymBackNodes();
    for (const NodePtr& holder : Counted(node->m_SynonymBackList))
        if (HoldsNode(holder.Get()))
            RemoveSynonym(holder.Get(), node);
    // Until the save, the store still returns this node's rows; LoadNodeFromRecord uses the set to
    // turn them away.
    m_DeletedNodeIDs.Add(node->m_ID);
    m_Nodes.Remove(keep);
    SetDirty(true);
    // Whoever still holds the node can no longer link it back into the thesaurus.
    node->Detach();
    return true;
}

} // namespace KelmarThes
