// Ordered trees of typed nodes. TreeNodeT is the base of every node, TreeT the base
// of a tree object that owns a forest of top-level nodes. Every structural change is
// one operation, MoveTo_, which detaches a node with its subtree from wherever it is
// and inserts it at a target position (TreeInsertSpecT), telling the old and new
// parent, the node and the old and new tree through hooks in phases:
//
//   phase 1 (before)      ChildRemoving / RootRemoving, TreeChanging, ChildAdding / RootAdding
//   phase 2 (the move)    links, subtree counts, levels; no hooks
//   phase 3 (after)       ChildRemoved / RootRemoved, TreeChanged, ChildAdded / RootAdded
//   phase 4 (completion)  ...RemoveCompleted, TreeChangeCompleted, ...AddCompleted
//
// In every phase the old side is told before the node and the node before the new
// side; the parent hooks take precedence over the tree's root hooks. A hook that
// raises in phase 1 leaves everything as it was; the template's ChildAdding refuses a
// node as its own parent or as a child of its own descendant there.
//
// A traits class T supplies:
//   Node, Tree          the node class (derived from TreeNodeT<T>) and the tree class
//                       (derived from TreeT<T>)
//   NodePtr             the counted pointer held in the child lists (Holdwell::AutoPtr
//                       or CoPtr of Node)
//   ToNode(TreeNodeT*)  the node object of a node base
//   MakePtr(Node*)      a counted pointer with a new reference
//   HashValue(const Node*), Equal(const Node*, const Node*)   the sibling key: no two
//                       nodes of one list are equal under it
// TreeTraitsBaseT supplies all of them with identity keys.
//
// Ownership: a node is held by the list it stands in (its parent's children or its
// tree's roots) and by whatever pointers callers keep; parent and tree pointers never
// own. A node taken out of its list and held by nobody else is destroyed.
//
// Depth: nothing here recurses once per level. The hooks that run for a whole
// subtree (AddingTo ... RemoveFromCompleted) are walked with a stack on the heap:
// TreeChanging, TreeChanged and TreeChangeCompleted call the hook on every node of
// the subtree, parents before children when a subtree enters a tree and children
// before parents when it leaves one, and a template hook called by such a walk does
// only its own node's step. An override calls the template's version first and then
// does its own work, so that this work, too, runs once per node in the walk's order.
// A dying node's children are released after its own destructor has detached them,
// by the outermost dying node of the thread, in the order a recursion would take.
// Levels are kept for the nodes in a tree; a node in no tree counts its ancestors.
#pragma once

#include "vosk_Assert.h"
#include "vosk_HashLists.h"
#include "vosk_Iterators.h"

#include <Holdwell_RefPtr.h>

#include <algorithm>
#include <cstddef>
#include <new>
#include <utility>
#include <vector>

namespace vosk {
namespace Trees {

// Raise the tree errors; they never return.
[[noreturn]] void Err_Tree_SetParentToSelf();
[[noreturn]] void Err_Tree_SetParentToDescendant();

template <class T>
class TreeNodeT;
template <class T>
class TreeT;

namespace Private {
inline constexpr const char kTreesFile[] = "vosk_Trees";

// The list items of the ancestors a walk is below, the nearest on top: the first
// levels lie in place, and only a deeper subtree puts the rest on the heap.
template <class Item>
class WalkStack
{
public:
    bool empty() const { return m_nCount == 0; }
    const Item* back() const { return m_nCount > kRoom ? m_Deeper.back() : m_Room[m_nCount - 1]; }
    void push_back(const Item* item)
    {
        if (m_nCount < kRoom)
            m_Room[m_nCount] = item;
        else
            m_Deeper.push_back(item);
        ++m_nCount;
    }
    void pop_back()
    {
        if (m_nCount > kRoom)
            m_Deeper.pop_back();
        --m_nCount;
    }

private:
    static constexpr std::size_t kRoom = 16;
    const Item* m_Room[kRoom];
    std::size_t m_nCount = 0;
    std::vector<const Item*> m_Deeper;
};
} // namespace Private

// Traits with identity keys: any node may join any parent.
template <class NodeClass, class TreeClass, class Ptr>
struct TreeTraitsBaseT
{
    using Node = NodeClass;
    using Tree = TreeClass;
    using NodePtr = Ptr;

    template <class Base>
    static Node* ToNode(Base* p)
    {
        return static_cast<Node*>(p);
    }
    static NodePtr MakePtr(Node* p)
    {
        NodePtr ptr;
        ptr.Attach(p, true);
        return ptr;
    }
    static int HashValue(const Node* p) { return vosk::Private::DefaultHashValue(p); }
    static bool Equal(const Node* a, const Node* b) { return a == b; }
};

// The association traits of a child list: nodes held by pointer, searched with a
// pointer or a plain node address.
template <class T>
struct TreeNodeSiblingTraitsT
{
    using Node = typename T::Node;
    using NodePtr = typename T::NodePtr;

    static int HashValue(const NodePtr& p) { return HashValue(static_cast<const Node*>(p.Get())); }
    static int HashValue(const Node* p)
    {
        VOSK_ASSERT(p != nullptr, "p != NULL", Private::kTreesFile, 906);
        return T::HashValue(p);
    }
    static bool Equal(const NodePtr& p1, const NodePtr& p2)
    {
        return Equal(p1, static_cast<const Node*>(p2.Get()));
    }
    static bool Equal(const NodePtr& p1, const Node* p2)
    {
        VOSK_ASSERT(p2 != nullptr, "p2 != NULL", Private::kTreesFile, 876);
        return T::Equal(p1.Get(), p2);
    }
};

// The item store of a child list (see vosk_Lists.h): a node's item lies inside the
// node, so that a node joins a list without a heap block of its own. A node stands in
// one child list at a time; should a second list hold it meanwhile (a copy of a
// list), its item there is a heap block.
template <class T>
struct TreeNodeItemsT
{
    using Item = ListItem<typename T::NodePtr>;
    // Every item of such a list: the node's own or a heap block.
    struct NodeItem : Item
    {
        bool m_bOwn;
    };

    // A node pointer, copied or handed over.
    template <class V>
    static Item* Make(V&& value);
    static void Free(Item* item) noexcept;
};

template <class T>
using ChildListT = HashListT<typename T::NodePtr, TreeNodeSiblingTraitsT<T>, TreeNodeItemsT<T>>;
template <class T>
using TreeLocationT = typename ChildListT<T>::Iterator;

// A target position: tree, parent (null for the top level), a position in the target
// list (may be empty) and whether to go before it. The default is the empty
// target, which detaches a node from every tree.
template <class T>
struct TreeInsertSpecT
{
    TreeInsertSpecT() = default;
    TreeInsertSpecT(TreeT<T>* pTree, typename T::Node* pParent, const TreeLocationT<T>& location,
                    bool bBefore)
        : m_pTree(pTree), m_pParent(pParent), m_Location(location), m_bBefore(bBefore)
    {}

    TreeT<T>* m_pTree = nullptr;
    typename T::Node* m_pParent = nullptr;
    TreeLocationT<T> m_Location;
    bool m_bBefore = false;
};

template <class T>
class TreeNodeT
{
public:
    using Node = typename T::Node;
    using NodePtr = typename T::NodePtr;
    using Tree = TreeT<T>;
    using ChildList = ChildListT<T>;
    using Location = TreeLocationT<T>;
    using InsertSpec = TreeInsertSpecT<T>;

    TreeNodeT() = default;
    TreeNodeT(const TreeNodeT&) = delete;
    TreeNodeT& operator=(const TreeNodeT&) = delete;

    // Detaches the children, last to first, each with the full phases of hooks (the
    // dying node's own hooks are this template's); a child held by nobody else dies
    // (see Depth in the file comment).
    virtual ~TreeNodeT()
    {
        ReleaseChildren_();
        m_pParent = nullptr;
    }

    // Hooks on the node that moves, called for its whole subtree where the tree
    // changes. Called from outside a walk, the template's version also walks the
    // node's descendants.
    virtual void AddedTo(Tree* tree)
    {
        if (!tree)
            return;
        tree->Added(Self());
        if (!m_OwnItem.m_bWalkStep)
            WalkPreOrder_(false, [tree](Node* node) { node->AddedTo(tree); });
    }
    virtual void AddToCompleted(Tree* tree)
    {
        if (!tree)
            return;
        tree->AddCompleted(Self());
        if (!m_OwnItem.m_bWalkStep)
            WalkPreOrder_(false, [tree](Node* node) { node->AddToCompleted(tree); });
    }
    virtual void AddingTo(Tree* tree)
    {
        if (!tree)
            return;
        tree->Adding(Self());
        if (!m_OwnItem.m_bWalkStep)
            WalkPreOrder_(false, [tree](Node* node) { node->AddingTo(tree); });
    }

    // Hooks on a parent.
    virtual void ChildAdded(Node*) {}
    virtual void ChildAddCompleted(Node*) {}
    // Refuses the node itself and its ancestors as children.
    virtual void ChildAdding(Node* pNode)
    {
        VOSK_ASSERT(pNode != nullptr, "pNode != NULL", Private::kTreesFile, 2201);
        if (pNode == Self())
            Err_Tree_SetParentToSelf();
        // A node without children is nobody's ancestor: adding a leaf needs no climb.
        if (!pNode->m_Children.IsEmpty() && IsDescendantOf(pNode))
            Err_Tree_SetParentToDescendant();
    }
    virtual void ChildRemoved(Node*) {}
    virtual void ChildRemoveCompleted(Node*) {}
    virtual void ChildRemoving(Node*) {}

    // Moves the node (see the file comment); `location` receives its new position.
    // False when the target list holds another node with an equal sibling key: then
    // nothing changed and no hook ran.
    virtual bool MoveTo_(const InsertSpec& spec, Location& location)
    {
        const NodePtr self = T::MakePtr(Self()); // survives leaving its list
        Move move(this, spec);
        if (move.KeyClash())
            return false;
        if (move.InPlace())
            return true;
        for (int phase = 1; phase <= 4; ++phase)
            RunMovePhase_(move, phase, location);
        return true;
    }

    virtual void RemovedFrom(Tree* tree)
    {
        if (!tree)
            return;
        if (!m_OwnItem.m_bWalkStep)
            WalkPostOrder_(false, [tree](Node* node) { node->RemovedFrom(tree); });
        tree->Removed(Self());
    }
    virtual void RemoveFromCompleted(Tree* tree)
    {
        if (!tree)
            return;
        if (!m_OwnItem.m_bWalkStep)
            WalkPostOrder_(false, [tree](Node* node) { node->RemoveFromCompleted(tree); });
        tree->RemoveCompleted(Self());
    }
    virtual void RemovingFrom(Tree* tree)
    {
        if (!tree)
            return;
        if (!m_OwnItem.m_bWalkStep)
            WalkPostOrder_(false, [tree](Node* node) { node->RemovingFrom(tree); });
        tree->Removing(Self());
    }

    virtual void TreeChanged(Tree* oldTree, Tree* newTree)
    {
        if (oldTree == newTree)
            return;
        if (oldTree)
            WalkPostOrder_(true, [oldTree](Node* node) { node->RemovedFrom(oldTree); });
        if (newTree)
            WalkPreOrder_(true, [newTree](Node* node) { node->AddedTo(newTree); });
    }
    virtual void TreeChangeCompleted(Tree* oldTree, Tree* newTree)
    {
        if (oldTree == newTree)
            return;
        if (oldTree)
            WalkPostOrder_(true, [oldTree](Node* node) { node->RemoveFromCompleted(oldTree); });
        if (newTree)
            WalkPreOrder_(true, [newTree](Node* node) { node->AddToCompleted(newTree); });
    }
    virtual void TreeChanging(Tree* oldTree, Tree* newTree)
    {
        if (oldTree == newTree)
            return;
        if (oldTree)
            WalkPostOrder_(true, [oldTree](Node* node) { node->RemovingFrom(oldTree); });
        if (newTree)
            WalkPreOrder_(true, [newTree](Node* node) { node->AddingTo(newTree); });
    }

    Tree* GetTree() const { return m_pTree; }
    NodePtr GetParent() const { return m_pParent ? T::MakePtr(T::ToNode(m_pParent)) : NodePtr(); }
    Node* GetParent_() const { return m_pParent ? T::ToNode(m_pParent) : nullptr; }
    // Kept for a node in a tree; counted along the parents for one in none.
    int GetLevel() const
    {
        if (m_pTree)
            return m_nLevel;
        int level = 0;
        for (const TreeNodeT* p = m_pParent; p; p = p->m_pParent)
            ++level;
        return level;
    }
    int GetSubtreeCount() const { return m_nSubtreeCount; }
    bool IsRoot() const { return m_pParent == nullptr; }
    const ChildList& GetChildren() const { return m_Children; }
    NodePtr GetFirstChild() const
    {
        return m_Children.IsEmpty() ? NodePtr() : m_Children.GetFirst().cref_At();
    }
    NodePtr GetLastChild() const { return m_Children.IsEmpty() ? NodePtr() : m_Children.GetLast().cref_At(); }
    NodePtr GetPrevSibling() const { return Neighbour(false); }
    NodePtr GetNextSibling() const { return Neighbour(true); }

    // The node's position in the list that holds it; empty for a detached node.
    Location GetLocation() const
    {
        Location location;
        if (const ChildList* list = HoldingList())
            list->Find(Self(), location);
        return location;
    }

    // A node is not its own descendant.
    bool IsDescendantOf(const Node* ancestor) const
    {
        if (!ancestor)
            return false;
        const TreeNodeT* target = ancestor;
        for (const TreeNodeT* p = m_pParent; p; p = p->m_pParent) {
            if (p == target)
                return true;
        }
        return false;
    }
    bool IsDescendantOf(const NodePtr& ancestor) const { return IsDescendantOf(ancestor.Get()); }

    // Appends a node as the last child.
    bool AddChild(NodePtr pNodeToAdd)
    {
        VOSK_ASSERT(!pNodeToAdd.IsNull(), "!pNodeToAdd.IsEmpty()", Private::kTreesFile, 987);
        Location location;
        return pNodeToAdd->MoveTo_(InsertSpec(m_pTree, Self(), LastChildLocation(), false), location);
    }
    // Inserts a node before or after a position among the children.
    bool AddChild(NodePtr pNodeToAdd, const Location& targetLocation, bool bBefore)
    {
        VOSK_ASSERT(!pNodeToAdd.IsNull(), "!pNodeToAdd.IsEmpty()", Private::kTreesFile, 940);
        VOSK_ASSERT(targetLocation.BelongsTo(m_Children), "targetLocation.BelongsTo(m_Children)",
                    Private::kTreesFile, 941);
        Location location;
        return pNodeToAdd->MoveTo_(InsertSpec(m_pTree, Self(), targetLocation, bBefore), location);
    }
    // Appends a node built from stored data as the last child, for a tree that is
    // being loaded and that nobody watches yet. The node stands in no tree, has no
    // parent and no children, and this node stands in a tree. It is linked, counted
    // and levelled as a move would do it, and then only the report hooks of the move
    // run, in their order: the node's AddedTo (so the tree's Added), then this node's
    // ChildAdded. The announce hooks are left out, and with them the checks that
    // could refuse the node, and so are the completion hooks: the caller vouches that
    // none of them would refuse the node or change anything, and that no child has
    // the node's sibling key, which makes the result that of AddChild (the list is
    // not searched for one). Without such a node or parent nothing happens and the
    // answer is false.
    bool AppendLoaded_(const NodePtr& pNodeToAdd)
    {
        if (!AppendLoadedUnreported_(pNodeToAdd))
            return false;
        TreeNodeT* node = pNodeToAdd.Get();
        ChildAdded(node->Self());
        return true;
    }
    // AppendLoaded_ without this node's ChildAdded, for a caller that files a run of
    // children appended so once the run is complete, in their order, as ChildAdded
    // would have filed each of them: until then they stand in the tree (the node's
    // AddedTo has run) but this node has not been told of them.
    bool AppendLoadedUnreported_(const NodePtr& pNodeToAdd)
    {
        TreeNodeT* node = pNodeToAdd.Get();
        if (!m_pTree || !node || node == this || node->m_pTree || node->m_pParent ||
            !node->m_Children.IsEmpty())
            return false;
        node->m_pParent = this;
        node->m_pTree = m_pTree;
        m_Children.AddTailNew_(pNodeToAdd);
        AddToCounts(this, node->m_nSubtreeCount);
        node->m_nLevel = m_nLevel + 1;
        node->TreeChanged(nullptr, m_pTree);
        return true;
    }
    // Detaches the node from every tree and parent.
    bool Detach()
    {
        Location location;
        return MoveTo_(InsertSpec(), location);
    }

    // The node n places away in pre-order (1: the next, -1: the previous); empty past
    // either end. Steps over whole subtrees by their counts.
    NodePtr GetRelativeNode(int n) const
    {
        Location position = GetLocation();
        const TreeNodeT* parent = m_pParent; // the parent of the list `position` walks
        int r = n;
        while (r < 0 && position.IsValid()) {
            position.Prev();
            if (position.IsValid()) {
                r += Base(position)->m_nSubtreeCount;
            } else {
                position = parent ? parent->GetLocation() : Location();
                parent = parent ? parent->m_pParent : nullptr;
                r += 1;
            }
        }
        while (r > 0 && position.IsValid()) {
            const TreeNodeT* node = Base(position);
            const int c = node->m_nSubtreeCount;
            if (r < c) {
                r -= 1;
                position = node->m_Children.GetFirst();
                parent = node;
            } else {
                r -= c;
                position.Next();
                if (!position.IsValid() && parent) {
                    r += parent->m_nSubtreeCount;
                    position = parent->GetLocation();
                    parent = parent->m_pParent;
                }
            }
        }
        return position.IsValid() ? position.cref_At() : NodePtr();
    }

    // The next node in pre-order inside the ancestor's subtree that lies at most
    // nDepth levels below the ancestor.
    NodePtr GetNextNodeUpToDepth(const NodePtr& pAncestor, int nDepth) const
    {
        VOSK_ASSERT(!pAncestor.IsNull(), "pAncestor != NULL", Private::kTreesFile, 1550);
        VOSK_ASSERT(nDepth >= 0, "nDepth >= 0", Private::kTreesFile, 1551);
        if (nDepth == 0)
            return NodePtr();
        const int limit = pAncestor->GetLevel() + nDepth;
        NodePtr q = GetRelativeNode(1);
        while (!q.IsNull() && q->IsDescendantOf(pAncestor)) {
            if (q->GetLevel() <= limit)
                return q;
            q = q->GetRelativeNode(1);
        }
        return NodePtr();
    }

protected:
    // The state of one move: the old place and the target.
    struct Move
    {
        // A target location outside the target list counts as empty.
        Move(TreeNodeT* pNode, const InsertSpec& spec)
            : node(pNode), oldTree(pNode->m_pTree), oldParent(pNode->m_pParent),
              oldLocation(pNode->GetLocation()), target(spec), newParent(spec.m_pParent)
        {
            const ChildList* list = NewList();
            if (!list || !target.m_Location.BelongsTo(*list))
                target.m_Location = Location();
        }

        ChildList* NewList() const
        {
            if (newParent)
                return &newParent->m_Children;
            return target.m_pTree ? &target.m_pTree->m_Roots : nullptr;
        }
        ChildList* OldList() const
        {
            if (oldParent)
                return &oldParent->m_Children;
            return oldTree ? &oldTree->m_Roots : nullptr;
        }
        bool SameList() const { return target.m_pTree == oldTree && newParent == oldParent; }

        // Another node of the target list with an equal sibling key.
        bool KeyClash() const
        {
            const ChildList* list = NewList();
            Location found;
            return list && list->Find(node->Self(), found) && found.cref_At().Get() != node->Self();
        }
        // Already where it is asked to go (no hook runs).
        bool InPlace() const
        {
            if (!SameList())
                return false;
            const Location& where = target.m_Location;
            if (SamePosition(where, oldLocation))
                return true;
            if (!where.IsValid())
                return false;
            Location neighbour(where);
            if (target.m_bBefore)
                neighbour.Prev();
            else
                neighbour.Next();
            return neighbour.IsValid() && neighbour.cref_At().Get() == node->Self();
        }
        static bool SamePosition(const Location& a, const Location& b)
        {
            return a.GetListIterator_().GetItem_() == b.GetListIterator_().GetItem_() &&
                   a.GetListIterator_().GetList_() == b.GetListIterator_().GetList_();
        }

        TreeNodeT* node;
        Tree* oldTree;
        TreeNodeT* oldParent;
        Location oldLocation;
        InsertSpec target;
        TreeNodeT* newParent;
    };

    // One phase of a move (1 to 4); MoveTo_ runs them in order. A derived class that
    // runs them one at a time keeps the Move between the calls.
    void RunMovePhase_(const Move& move, int phase, Location& location)
    {
        Node* self = Self();
        Tree* newTree = move.target.m_pTree;
        TreeNodeT* newParent = move.newParent;
        switch (phase) {
        case 1:
            if (move.oldParent)
                move.oldParent->ChildRemoving(self);
            else if (move.oldTree)
                move.oldTree->RootRemoving(self);
            TreeChanging(move.oldTree, newTree);
            if (newParent)
                newParent->ChildAdding(self);
            else if (newTree)
                newTree->RootAdding(self);
            break;
        case 2:
            Relink(move, location);
            break;
        case 3:
            if (move.oldParent)
                move.oldParent->ChildRemoved(self);
            else if (move.oldTree)
                move.oldTree->RootRemoved(self);
            TreeChanged(move.oldTree, newTree);
            if (newParent)
                newParent->ChildAdded(self);
            else if (newTree)
                newTree->RootAdded(self);
            break;
        case 4:
            if (move.oldParent)
                move.oldParent->ChildRemoveCompleted(self);
            else if (move.oldTree)
                move.oldTree->RootRemoveCompleted(self);
            TreeChangeCompleted(move.oldTree, newTree);
            if (newParent)
                newParent->ChildAddCompleted(self);
            else if (newTree)
                newTree->RootAddCompleted(self);
            break;
        }
    }

    // Detaches every node of a list (first to last, or last to first), each with the
    // full phases of hooks; a node held by nobody else dies.
    static void DetachAll_(ChildList& list, bool fromFirst)
    {
        while (!list.IsEmpty()) {
            const NodePtr node = (fromFirst ? list.GetFirst() : list.GetLast()).cref_At();
            Location location;
            node->MoveTo_(InsertSpec(), location);
        }
    }

    // The destructor's part: detaches the children last to first and leaves them to
    // the outermost dying node, which lets them go one at a time, the last child first;
    // the children of a child that dies then come before its siblings, so the nodes
    // die in the order a recursion would take, on a stack of constant depth. A derived
    // class whose hooks the children's moves must reach calls it from its own
    // destructor, while the node is still of its class. A node in no tree (as every
    // node is once its tree let it go) unlinks its children itself with the hooks of
    // their moves; an override of MoveTo_ is not asked then.
    void ReleaseChildren_() noexcept
    {
        if (!m_Children.IsEmpty())
            LetChildrenGo_(true);
    }
    // ReleaseChildren_ for a dying node whose leaving children nothing can watch: its
    // hooks as a parent have nothing to do while it dies, and a child's own hooks of a
    // move from no tree to none do nothing. The children end as there, each in no tree
    // and without parent, and die in the same order, but no hook runs and no list or
    // count is kept in step child by child. A node in a tree lets them go with the
    // hooks, as ReleaseChildren_ does.
    void ReleaseChildrenQuietly_() noexcept
    {
        if (!m_Children.IsEmpty())
            LetChildrenGo_(m_pTree != nullptr);
    }

private:
    // The part of ReleaseChildren_ (with the hooks) or ReleaseChildrenQuietly_ for a
    // node with children.
    void LetChildrenGo_(bool withHooks) noexcept
    {
        // The children leave one by one: an index would only be kept in step with
        // them, entry by entry. A look-up meanwhile walks the list.
        m_Children.DropIndex_();
        DyingNodes_*& dying = Dying_();
        DyingNodes_ own; // the list, when this node is the outermost
        DyingNodes_& nodes = dying ? *dying : own;
        const std::size_t mark = nodes.size();
        if (!withHooks) {
            // First to last, so that they lie in the order the reversal below gives
            // the children that leave with the hooks; the count ends as their moves
            // would leave it.
            while (!m_Children.IsEmpty()) {
                const Location first = m_Children.GetFirst();
                Base(first)->m_pParent = nullptr;
                m_Children.TakeOut_(first, nodes.Add());
            }
            m_nSubtreeCount = 1;
        }
        while (!m_Children.IsEmpty()) { // with the hooks, from the back
            // The list of dying nodes holds the child before it leaves; a hook may
            // let another node die and the list grow, so only the place is kept here.
            // A child in no tree moves over to its place as it leaves the list,
            // without a count taken and one given back.
            const Location last = m_Children.GetLast();
            TreeNodeT* child = Base(last);
            if (m_pTree) {
                nodes.Add(last.cref_At());
                Location location;
                child->MoveTo_(InsertSpec(), location);
            } else {
                nodes.Add();
                child->LeaveDyingParent_(last, nodes, nodes.size() - 1);
            }
        }
        // Reversed by Swap: the counted pointers change places without a count each.
        for (std::size_t i = mark, j = nodes.size(); withHooks && i + 1 < j; ++i, --j)
            nodes[i].Swap(nodes[j - 1]);
        if (dying)
            return;
        dying = &own;
        while (own.size() != 0) {
            NodePtr node;
            node.Swap(own.Last()); // taken over without a count of its own
            own.DropLast();
            node.Reset(); // may destroy it: its children join on top
        }
        dying = nullptr;
    }

private:
    friend class TreeT<T>;
    friend struct TreeNodeItemsT<T>;

    using Item = ListItem<NodePtr>;

    // The children that dying nodes have detached and not yet let go, the next to go
    // last. The first kRoom lie in the list itself, on the stack of the outermost
    // dying node, so that the release of a tree asks the heap for nothing until its
    // list outgrows them; the rest go to a vector.
    class DyingNodes_
    {
    public:
        DyingNodes_() = default;
        DyingNodes_(const DyingNodes_&) = delete;
        DyingNodes_& operator=(const DyingNodes_&) = delete;
        ~DyingNodes_()
        {
            while (m_nCount != 0)
                DropLast();
        }

        std::size_t size() const { return m_nCount; }
        NodePtr& operator[](std::size_t i) { return i < kRoom ? *InRoom_(i) : m_More[i - kRoom]; }
        NodePtr& Last() { return (*this)[m_nCount - 1]; }
        // Puts a pointer (null without arguments) last and gives its place.
        template <class... A>
        NodePtr& Add(A&&... from)
        {
            NodePtr* added;
            if (m_nCount < kRoom) {
                added = ::new (static_cast<void*>(m_Room + m_nCount * sizeof(NodePtr)))
                    NodePtr(std::forward<A>(from)...);
            } else {
                m_More.emplace_back(std::forward<A>(from)...);
                added = &m_More.back();
            }
            ++m_nCount;
            return *added;
        }
        void DropLast()
        {
            --m_nCount;
            if (m_nCount < kRoom)
                InRoom_(m_nCount)->~NodePtr();
            else
                m_More.pop_back();
        }

    private:
        // 2 KiB of pointers: the dying list of a document of hundreds of nodes.
        static constexpr std::size_t kRoom = 256;

        NodePtr* InRoom_(std::size_t i)
        {
            return std::launder(reinterpret_cast<NodePtr*>(m_Room + i * sizeof(NodePtr)));
        }

        alignas(NodePtr) unsigned char m_Room[kRoom * sizeof(NodePtr)];
        std::vector<NodePtr> m_More;
        std::size_t m_nCount = 0;
    };

    // The list of the outermost dying node of this thread while it lets them go, else
    // null. A plain pointer, so that it outlives every destructor at the end of the
    // thread.
    static DyingNodes_*& Dying_()
    {
        static thread_local DyingNodes_* dying = nullptr;
        return dying;
    }

    Node* Self() { return T::ToNode(this); }
    const Node* Self() const { return T::ToNode(const_cast<TreeNodeT*>(this)); }

    static TreeNodeT* Base(const Item* item) { return item->m_Value.Get(); }
    const Item* FirstChildItem() const
    {
        return m_Children.IsEmpty() ? nullptr : m_Children.GetFirst().GetListIterator_().GetItem_();
    }

    // The subtree in pre-order (a node, then its children's subtrees first to last),
    // with this node or without it. The next node is looked for after `f` has run on
    // the one before, as a recursion would.
    template <class F>
    void ForEachPreOrder_(bool withSelf, F f)
    {
        if (withSelf)
            f(this);
        const Item* item = FirstChildItem();
        if (!item)
            return;
        Private::WalkStack<Item> above; // the items of the ancestors below this node
        while (item) {
            f(Base(item));
            if (const Item* first = Base(item)->FirstChildItem()) {
                above.push_back(item);
                item = first;
                continue;
            }
            item = item->m_pNext;
            while (!item && !above.empty()) {
                item = above.back()->m_pNext;
                above.pop_back();
            }
        }
    }

    // The subtree in post-order (a node's children's subtrees first to last, then the
    // node), with this node or without it.
    template <class F>
    void ForEachPostOrder_(bool withSelf, F f)
    {
        const Item* item = FirstChildItem();
        Private::WalkStack<Item> above; // the items of the ancestors below this node
        while (item) {
            while (const Item* first = Base(item)->FirstChildItem()) {
                above.push_back(item);
                item = first;
            }
            f(Base(item));
            item = item->m_pNext;
            while (!item && !above.empty()) {
                const Item* parent = above.back();
                above.pop_back();
                f(Base(parent));
                item = parent->m_pNext;
            }
        }
        if (withSelf)
            f(this);
    }

    // Calls a subtree hook on every node of the walk, each marked meanwhile so that
    // the template's version leaves the node's descendants to the walk.
    template <class F>
    static void Step(TreeNodeT* node, F& hook)
    {
        struct Mark
        {
            TreeNodeT* node;
            bool was;
            ~Mark() { node->m_OwnItem.m_bWalkStep = was; }
        } mark{node, node->m_OwnItem.m_bWalkStep};
        node->m_OwnItem.m_bWalkStep = true;
        hook(node->Self());
    }
    template <class F>
    void WalkPreOrder_(bool withSelf, F hook)
    {
        ForEachPreOrder_(withSelf, [&hook](TreeNodeT* node) { Step(node, hook); });
    }
    template <class F>
    void WalkPostOrder_(bool withSelf, F hook)
    {
        ForEachPostOrder_(withSelf, [&hook](TreeNodeT* node) { Step(node, hook); });
    }

    const ChildList* HoldingList() const
    {
        if (m_pParent)
            return &m_pParent->m_Children;
        return m_pTree ? &m_pTree->m_Roots : nullptr;
    }
    static TreeNodeT* Base(const Location& position) { return position.cref_At().Get(); }

    Location LastChildLocation() const { return m_Children.IsEmpty() ? Location() : m_Children.GetLast(); }

    NodePtr Neighbour(bool next) const
    {
        Location location = GetLocation();
        if (!location.IsValid())
            return NodePtr();
        if (next)
            location.Next();
        else
            location.Prev();
        return location.IsValid() ? location.cref_At() : NodePtr();
    }

    // A subtree shares one tree, so a node that has it already is done.
    void SetTree(Tree* tree)
    {
        if (m_pTree == tree)
            return;
        ForEachPreOrder_(true, [tree](TreeNodeT* node) { node->m_pTree = tree; });
    }
    void SetLevel(int level)
    {
        m_nLevel = level;
        ForEachPreOrder_(false, [](TreeNodeT* node) { node->m_nLevel = node->m_pParent->m_nLevel + 1; });
    }
    static void AddToCounts(TreeNodeT* from, int delta)
    {
        for (TreeNodeT* p = from; p; p = p->m_pParent)
            p->m_nSubtreeCount += delta;
    }

    // A child at `at` of a dying node in no tree leaves it as a move to nowhere would
    // take it, hook for hook and phase for phase, without the look-ups and checks
    // with which a move finds its way: the old place is known, no tree changes and
    // nothing is inserted. The list's pointer to it goes over to nodes[slot].
    void LeaveDyingParent_(const Location& at, DyingNodes_& nodes, std::size_t slot)
    {
        Node* self = Self();
        TreeNodeT* parent = m_pParent;
        parent->ChildRemoving(self);
        TreeChanging(nullptr, nullptr);
        m_pParent = nullptr;
        parent->m_Children.TakeOut_(at, nodes[slot]);
        AddToCounts(parent, -m_nSubtreeCount);
        parent->ChildRemoved(self);
        TreeChanged(nullptr, nullptr);
        parent->ChildRemoveCompleted(self);
        TreeChangeCompleted(nullptr, nullptr);
    }

    // Phase 2: links, counts and levels.
    void Relink(const Move& move, Location& location)
    {
        TreeNodeT* newParent = move.newParent;
        m_pParent = newParent;
        SetTree(move.target.m_pTree);
        if (move.SameList()) {
            if (ChildList* list = move.OldList()) {
                list->Move(move.oldLocation, move.target.m_Location, move.target.m_bBefore);
                location = move.oldLocation;
            }
        } else {
            const NodePtr self = T::MakePtr(Self());
            if (ChildList* oldList = move.OldList()) {
                oldList->Remove(move.oldLocation);
                AddToCounts(move.oldParent, -m_nSubtreeCount);
            }
            if (ChildList* newList = move.NewList()) {
                newList->Insert(self, move.target.m_Location, move.target.m_bBefore, location);
                AddToCounts(newParent, m_nSubtreeCount);
            }
        }
        if (m_pTree)
            SetLevel(newParent ? newParent->m_nLevel + 1 : 0);
    }

    // Kept as the base: a parent is reached while it dies, when its Node part is gone.
    Tree* m_pTree = nullptr;
    TreeNodeT* m_pParent = nullptr;
    ChildList m_Children;
    int m_nLevel = 0;
    int m_nSubtreeCount = 1;
    // The node's item in the list that holds it (see TreeNodeItemsT); its element is
    // empty while no list does. The node's walk mark takes the item's padding: a member
    // of a class derived from the item goes where the item's own members end.
    struct OwnItem : TreeNodeItemsT<T>::NodeItem
    {
        bool m_bWalkStep = false; // set while a walk calls one of the node's subtree hooks
    };
    OwnItem m_OwnItem{{{nullptr, nullptr, NodePtr()}, true}};
};

template <class T>
template <class V>
auto TreeNodeItemsT<T>::Make(V&& value) -> Item*
{
    TreeNodeT<T>* node = value.Get();
    if (!node || !node->m_OwnItem.m_Value.IsNull())
        return new NodeItem{{nullptr, nullptr, std::forward<V>(value)}, false};
    node->m_OwnItem.m_Value = std::forward<V>(value);
    return &node->m_OwnItem;
}

// The node's own item lets its element (if the list has not taken it out) go
// through a pointer of its own: the node may die with it, and its item with it.
template <class T>
void TreeNodeItemsT<T>::Free(Item* item) noexcept
{
    NodeItem* held = static_cast<NodeItem*>(item);
    if (!held->m_bOwn) {
        delete held;
        return;
    }
    typename T::NodePtr last;
    last.Swap(item->m_Value);
}

template <class T>
class TreeT
{
public:
    using Node = typename T::Node;
    using NodePtr = typename T::NodePtr;
    using ChildList = ChildListT<T>;
    using Location = TreeLocationT<T>;
    using InsertSpec = TreeInsertSpecT<T>;

    TreeT() = default;
    TreeT(const TreeT&) = delete;
    TreeT& operator=(const TreeT&) = delete;

    // Detaches the top-level nodes, first to last.
    virtual ~TreeT() { TreeNodeT<T>::DetachAll_(m_Roots, true); }

    virtual void Added(Node*) { ++m_nNodeCount; }
    virtual void AddCompleted(Node*) {}
    virtual void Adding(Node*) {}
    virtual void Removed(Node*) { --m_nNodeCount; }
    virtual void RemoveCompleted(Node*) {}
    virtual void Removing(Node*) {}
    virtual void RootAdded(Node*) {}
    virtual void RootAddCompleted(Node*) {}
    virtual void RootAdding(Node*) {}
    virtual void RootRemoved(Node*) {}
    virtual void RootRemoveCompleted(Node*) {}
    virtual void RootRemoving(Node*) {}

    // Appends a node as the last top-level node.
    bool AddNode(NodePtr pNodeToAdd)
    {
        VOSK_ASSERT(!pNodeToAdd.IsNull(), "!pNodeToAdd.IsEmpty()", Private::kTreesFile, 2664);
        Location location;
        const Location last = m_Roots.IsEmpty() ? Location() : m_Roots.GetLast();
        return pNodeToAdd->MoveTo_(InsertSpec(this, nullptr, last, false), location);
    }
    // Inserts a top-level node before or after a position among the top-level nodes.
    bool AddNode(NodePtr pNodeToAdd, const Location& targetLocation, bool bBefore)
    {
        VOSK_ASSERT(!pNodeToAdd.IsNull(), "!pNodeToAdd.IsEmpty()", Private::kTreesFile, __LINE__);
        VOSK_ASSERT(targetLocation.BelongsTo(m_Roots), "targetLocation.BelongsTo(m_Roots)",
                    Private::kTreesFile, __LINE__);
        Location location;
        return pNodeToAdd->MoveTo_(InsertSpec(this, nullptr, targetLocation, bBefore), location);
    }

    // Appends a node built from stored data as the last top-level node, for a tree
    // that is being loaded and whose announce and completion hooks do nothing, as
    // TreeNodeT::AppendLoaded_ does for a child: the node stands in no tree, has no
    // parent and no children. It is linked and levelled as a move would do it, and
    // then only the report hooks of the move run: the node's AddedTo (so the tree's
    // Added), then the tree's RootAdded. False, with nothing changed and no hook run,
    // without such a node or when a top-level node has an equal sibling key.
    bool AppendLoadedRoot_(const NodePtr& pNodeToAdd)
    {
        if (!IsLoadable_(pNodeToAdd.Get()) || m_Roots.Contains(pNodeToAdd))
            return false;
        LinkLoadedRoot_(pNodeToAdd); // no equal one: looked for just above
        return true;
    }
    // AppendLoadedRoot_ for a caller that has just made sure that no top-level node has
    // a sibling key equal to the node's: that look-up is not made again, and the
    // top-level nodes' index is not kept meanwhile (they are walked) until
    // IndexLoadedRoots_ or the next addition that indexes. False, with nothing changed,
    // only without such a node.
    bool AppendLoadedNewRoot_(const NodePtr& pNodeToAdd)
    {
        if (!IsLoadable_(pNodeToAdd.Get()))
            return false;
        LinkLoadedRoot_(pNodeToAdd, false);
        return true;
    }
    // The same with the caller's reference, which the tree takes over when it appends
    // the node (`pNodeToAdd` is then empty) and leaves where it does not.
    bool AppendLoadedNewRoot_(NodePtr&& pNodeToAdd)
    {
        if (!IsLoadable_(pNodeToAdd.Get()))
            return false;
        LinkLoadedRoot_(std::move(pNodeToAdd), false);
        return true;
    }
    // Indexes the top-level nodes appended without an index, all at once.
    void IndexLoadedRoots_() { m_Roots.IndexNow_(); }
    // Lets the top-level nodes go, first to last, for a tree whose hooks have nothing
    // left to do (its owner is going away): each subtree ends as a detach leaves it,
    // in no tree and its top-level node without parent, and the node count follows,
    // but no hook runs; a node held by nobody else dies.
    void ReleaseRootsQuietly_()
    {
        m_Roots.DropIndex_(); // each node leaves from the front: nothing is looked up
        while (!m_Roots.IsEmpty()) {
            const Location first = m_Roots.GetFirst();
            TreeNodeT<T>* base = first.cref_At().Get(); // the list's hold is the one let go
            base->SetTree(nullptr);
            m_nNodeCount -= base->m_nSubtreeCount;
            m_Roots.Remove(first);
        }
    }

    // The top-level node at a zero-based index; empty past the end.
    NodePtr GetRootNode(int index)
    {
        VOSK_ASSERT(index >= 0, "index >= 0", Private::kTreesFile, 2884);
        return RootAt(index);
    }
    NodePtr GetRootNode(int index) const
    {
        VOSK_ASSERT(index >= 0, "index >= 0", Private::kTreesFile, 2899);
        return RootAt(index);
    }

    const ChildList& GetRoots() const { return m_Roots; }
    int GetNodeCount() const { return m_nNodeCount; }

private:
    friend class TreeNodeT<T>;

    // A node the load road may append: in no tree, without parent or children.
    static bool IsLoadable_(const TreeNodeT<T>* node)
    {
        return node && !node->m_pTree && !node->m_pParent && node->m_Children.IsEmpty();
    }
    // Links a loadable node without an equal top-level sibling as the last top-level
    // node and runs the report hooks; without `index`, a list not indexed yet stays so.
    template <class P>
    void LinkLoadedRoot_(P&& pNodeToAdd, bool index = true)
    {
        Node* const added = pNodeToAdd.Get(); // `pNodeToAdd` may hand its reference over
        TreeNodeT<T>* const node = added;
        if (index)
            m_Roots.AddTailNew_(pNodeToAdd);
        else
            m_Roots.AddTailNewUnindexed_(std::forward<P>(pNodeToAdd));
        node->m_pTree = this;
        node->m_nLevel = 0;
        node->TreeChanged(nullptr, this);
        RootAdded(added);
    }

    NodePtr RootAt(int index) const
    {
        Location it = m_Roots.GetFirst();
        for (int i = 0; i < index && it.IsValid(); ++i)
            it.Next();
        return it.IsValid() ? it.cref_At() : NodePtr();
    }

    ChildList m_Roots;
    int m_nNodeCount = 0;
};

namespace Private {
template <class T>
TreeInsertSpecT<T> NextTo(typename T::Node* pNode, bool bBefore, int line)
{
    VOSK_ASSERT(pNode != nullptr, "pNode != NULL", kTreesFile, line);
    return TreeInsertSpecT<T>(pNode->GetTree(), pNode->GetParent_(), pNode->GetLocation(), bBefore);
}
// The parent is that of the node at the location (none when the location is empty).
template <class T>
TreeInsertSpecT<T> NextTo(TreeT<T>* pTree, const TreeLocationT<T>& location, bool bBefore, int line)
{
    VOSK_ASSERT(pTree != nullptr, "pTree != NULL", kTreesFile, line);
    return TreeInsertSpecT<T>(pTree, location.IsValid() ? location.cref_At()->GetParent_() : nullptr,
                              location, bBefore);
}
} // namespace Private

// Builders of target positions.
template <class T>
TreeInsertSpecT<T> InsertAfter(typename T::Node* pNode)
{
    return Private::NextTo<T>(pNode, false, 72);
}
template <class T>
TreeInsertSpecT<T> InsertAfter(TreeT<T>* pTree, const TreeLocationT<T>& location)
{
    return Private::NextTo<T>(pTree, location, false, 80);
}
template <class T>
TreeInsertSpecT<T> InsertBefore(typename T::Node* pNode)
{
    return Private::NextTo<T>(pNode, true, 108);
}
template <class T>
TreeInsertSpecT<T> InsertBefore(TreeT<T>* pTree, const TreeLocationT<T>& location)
{
    return Private::NextTo<T>(pTree, location, true, 116);
}
template <class T>
TreeInsertSpecT<T> InsertAsFirstChild(typename T::Node* pParent)
{
    VOSK_ASSERT(pParent != nullptr, "pParent != NULL", Private::kTreesFile, 154);
    const auto& children = pParent->GetChildren();
    return TreeInsertSpecT<T>(pParent->GetTree(), pParent,
                              children.IsEmpty() ? TreeLocationT<T>() : children.GetFirst(), true);
}
template <class T>
TreeInsertSpecT<T> InsertAsFirstRoot(TreeT<T>* pTree)
{
    VOSK_ASSERT(pTree != nullptr, "pTree != NULL", Private::kTreesFile, 170);
    const auto& roots = pTree->GetRoots();
    return TreeInsertSpecT<T>(pTree, nullptr, roots.IsEmpty() ? TreeLocationT<T>() : roots.GetFirst(), true);
}

} // namespace Trees
} // namespace vosk
