// The place of a tree node in the list that holds it: its parent (or its tree, at the
// top level) and its next sibling. The lists are hashed by the nodes' keys, and the
// trees' hooks file the nodes under them in tables of their own: a node whose key
// changes leaves its list under the old key and enters it again at its place under
// the new one, so that the list and the tables find it under the new key.
#pragma once

#include <utility>

namespace KelmarDef {
namespace Private {

template <class Node>
class TreePlaceT
{
public:
    using NodePtr = typename Node::NodePtr;

    explicit TreePlaceT(NodePtr node)
        : m_pNode(std::move(node)), m_pParent(m_pNode->GetParent_()), m_pTree(m_pNode->GetTree()),
          m_pNext(m_pNode->GetNextSibling())
    {}

    // Whether a list holds the node.
    bool IsHeld() const { return m_pParent || m_pTree; }
    // Whether another node of the list answers `matches`.
    template <class F>
    bool SiblingMatches(F matches) const
    {
        const auto& siblings = m_pParent ? m_pParent->GetChildren() : m_pTree->GetRoots();
        for (auto it = siblings.GetFirst(); it.IsValid(); it.Next()) {
            const Node* sibling = it.cref_At().Get();
            if (sibling != m_pNode.Get() && matches(*sibling))
                return true;
        }
        return false;
    }

    void Leave() const { m_pNode->Detach(); }
    // False when the list holds a node with the same key.
    bool Return() const
    {
        if (m_pParent) {
            return m_pNext.IsNull() ? m_pParent->AddChild(m_pNode)
                                    : m_pParent->AddChild(m_pNode, m_pNext->GetLocation(), true);
        }
        return m_pNext.IsNull() ? m_pTree->AddNode(m_pNode) : m_pTree->AddNode(m_pNode, m_pNext->GetLocation(), true);
    }

private:
    NodePtr m_pNode;
    Node* m_pParent;              // null at the top level
    typename Node::Tree* m_pTree; // null for a node in no tree
    NodePtr m_pNext;              // empty for the last sibling
};

} // namespace Private
} // namespace KelmarDef
