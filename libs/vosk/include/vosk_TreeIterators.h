// Pre-order walks over a tree. TreeIteratorT covers every node of a tree (each
// top-level node in order, followed by its subtree) or the proper descendants of a
// root node; FilteredTreeIteratorT walks the same range but stops only on nodes that
// AcceptNode allows and descends only into nodes that EnterChildren allows. Both
// yield counted node pointers; an empty current node means past either end.
#pragma once

#include "vosk_Trees.h"

namespace vosk {
namespace Trees {

template <class T>
class TreeIteratorT : public vosk::Private::BiIteratorImplT<TreeIteratorT<T>, typename T::NodePtr>
{
public:
    using Node = typename T::Node;
    using NodePtr = typename T::NodePtr;

    // Over a whole tree, on no node: rewind it before use.
    explicit TreeIteratorT(const TreeT<T>* pTree = nullptr) : m_pTree(pTree) {}
    // Over the proper descendants of pRootNode (the whole tree when empty), standing
    // on pStartNode.
    TreeIteratorT(const TreeT<T>* pTree, const NodePtr& pRootNode, const NodePtr& pStartNode)
        : m_pTree(pTree), m_pRootNode(pRootNode), m_pCurrNode(pStartNode)
    {}
    TreeIteratorT(const TreeIteratorT&) = default;
    TreeIteratorT& operator=(const TreeIteratorT&) = default;
    ~TreeIteratorT() override = default;

    const TreeT<T>* GetTree() const { return m_pTree; }
    const NodePtr& Current() const { return m_pCurrNode; }
    void SetCurrent_(const NodePtr& node) { m_pCurrNode = ValidNode(node) ? node : NodePtr(); }
    const NodePtr& GetRootNode() const { return m_pRootNode; }

    // Not empty, and inside the range.
    bool ValidNode(const NodePtr& node) const
    {
        return !node.IsNull() && (m_pRootNode.IsNull() || node->IsDescendantOf(m_pRootNode));
    }
    // The root's first child, or the tree's first top-level node.
    NodePtr FirstNode() const
    {
        if (!m_pRootNode.IsNull())
            return m_pRootNode->GetFirstChild();
        return m_pTree ? m_pTree->GetRootNode(0) : NodePtr();
    }
    // The root's last child, or the tree's last top-level node.
    NodePtr LastTopNode() const
    {
        if (!m_pRootNode.IsNull())
            return m_pRootNode->GetLastChild();
        if (!m_pTree || m_pTree->GetRoots().IsEmpty())
            return NodePtr();
        return m_pTree->GetRoots().GetLast().cref_At();
    }
    // The last node of the range: from LastTopNode down through last children.
    NodePtr LastNode() const
    {
        NodePtr node = LastTopNode();
        while (!node.IsNull() && !node->GetChildren().IsEmpty())
            node = node->GetLastChild();
        return node;
    }

    bool AtEnd() const override { return m_pCurrNode.IsNull(); }
    bool AtLast() const override { return !m_pCurrNode.IsNull() && m_pCurrNode == LastNode(); }
    NodePtr c_At() const override { return m_pCurrNode; }
    void Next() override
    {
        VOSK_ASSERT(ValidNode(m_pCurrNode), "ValidNode(m_pCurrNode)", Private::kTreesFile, 335);
        SetCurrent_(m_pCurrNode->GetRelativeNode(1));
    }
    void Reset() override { ResetToFirst(); }

    bool AtBegin() const override { return m_pCurrNode.IsNull(); }
    bool AtFirst() const override { return !m_pCurrNode.IsNull() && m_pCurrNode == FirstNode(); }
    void Prev() override
    {
        VOSK_ASSERT(ValidNode(m_pCurrNode), "ValidNode(m_pCurrNode)", Private::kTreesFile, 345);
        SetCurrent_(m_pCurrNode->GetRelativeNode(-1));
    }
    void ResetToFirst() override { SetCurrent_(FirstNode()); }
    void ResetToLast() override { SetCurrent_(LastNode()); }

private:
    const TreeT<T>* m_pTree;
    NodePtr m_pRootNode;
    NodePtr m_pCurrNode;
};

// The filtered walk. Derived iterators override EnterChildren (may the walk descend
// into this node's children) and AcceptNode (may it stop on this node); both accept
// everything here. The children of a node that EnterChildren refuses are never
// visited, also when the walk steps from an accepted node of that kind.
//
// Clones made by this template accept everything: a derived iterator that is cloned
// (or wrapped in a handle) overrides the two clone operations.
template <class T>
class FilteredTreeIteratorT
    : public vosk::Private::BiIteratorImplT<FilteredTreeIteratorT<T>, typename T::NodePtr>
{
public:
    using Node = typename T::Node;
    using NodePtr = typename T::NodePtr;
    using Underlying = TreeIteratorT<T>;

    explicit FilteredTreeIteratorT(const Underlying& it) : m_It(it) {}
    FilteredTreeIteratorT(const FilteredTreeIteratorT&) = default;
    FilteredTreeIteratorT& operator=(const FilteredTreeIteratorT&) = default;
    ~FilteredTreeIteratorT() override = default;

    virtual bool EnterChildren(const NodePtr&) const { return true; }
    virtual bool AcceptNode(const NodePtr&) const { return true; }

    const Underlying& GetUnderlying() const { return m_It; }
    // Stands on `node`, accepted or not (on nothing when it lies outside the range): a
    // step goes on from there as from any node.
    void SetCurrent_(const NodePtr& node) { m_It.SetCurrent_(node); }

    bool AtEnd() const override { return m_It.AtEnd(); }
    bool AtLast() const override
    {
        if (m_It.AtEnd())
            return false;
        return !m_It.Current().IsNull() && SeekForward(StepForward(m_It.Current())).IsNull() &&
               AcceptNode(m_It.Current());
    }
    NodePtr c_At() const override { return m_It.c_At(); }
    void Next() override
    {
        VOSK_ASSERT(m_It.ValidNode(m_It.Current()), "ValidNode(m_pCurrNode)", Private::kTreesFile, 335);
        m_It.SetCurrent_(SeekForward(StepForward(m_It.Current())));
    }
    void Reset() override { ResetToFirst(); }

    bool AtBegin() const override { return m_It.AtBegin(); }
    bool AtFirst() const override
    {
        if (m_It.AtBegin())
            return false;
        return SeekBackward(StepBackward(m_It.Current())).IsNull() && AcceptNode(m_It.Current());
    }
    void Prev() override
    {
        VOSK_ASSERT(m_It.ValidNode(m_It.Current()), "ValidNode(m_pCurrNode)", Private::kTreesFile, 345);
        m_It.SetCurrent_(SeekBackward(StepBackward(m_It.Current())));
    }
    void ResetToFirst() override { m_It.SetCurrent_(SeekForward(m_It.FirstNode())); }
    void ResetToLast() override { m_It.SetCurrent_(SeekBackward(LastEntered())); }

private:
    // The node after q in pre-order, not entering refused children; empty when the
    // walk leaves the range.
    NodePtr StepForward(const NodePtr& q) const
    {
        if (!q->GetChildren().IsEmpty() && EnterChildren(q)) {
            NodePtr child = q->GetFirstChild();
            VOSK_ASSERT(!child.IsNull(), "!pNode.IsEmpty()", Private::kTreesFile, 1788);
            return child;
        }
        for (NodePtr node = q; !node.IsNull() && node != m_It.GetRootNode(); node = node->GetParent()) {
            NodePtr sibling = node->GetNextSibling();
            if (!sibling.IsNull())
                return sibling;
        }
        return NodePtr();
    }
    // The node before q in pre-order: the previous sibling's last node (down through
    // children that may be entered), else the parent.
    NodePtr StepBackward(const NodePtr& q) const
    {
        NodePtr p = q->GetPrevSibling();
        if (p.IsNull()) {
            NodePtr parent = q->GetParent();
            return parent == m_It.GetRootNode() ? NodePtr() : parent;
        }
        return LastEnteredBelow(p);
    }
    NodePtr LastEnteredBelow(NodePtr node) const
    {
        while (!node->GetChildren().IsEmpty() && EnterChildren(node)) {
            node = node->GetLastChild();
            VOSK_ASSERT(!node.IsNull(), "!pNode.IsEmpty()", Private::kTreesFile, 1844);
        }
        return node;
    }
    NodePtr LastEntered() const
    {
        const NodePtr top = m_It.LastTopNode();
        return top.IsNull() ? top : LastEnteredBelow(top);
    }

    // The first accepted node from q on, in pre-order.
    NodePtr SeekForward(NodePtr q) const
    {
        while (!q.IsNull() && m_It.ValidNode(q) && !AcceptNode(q))
            q = StepForward(q);
        return q;
    }
    // The first accepted node from q back, in pre-order.
    NodePtr SeekBackward(NodePtr q) const
    {
        while (!q.IsNull() && m_It.ValidNode(q) && !AcceptNode(q))
            q = StepBackward(q);
        return q;
    }

    Underlying m_It;
};

} // namespace Trees
} // namespace vosk
