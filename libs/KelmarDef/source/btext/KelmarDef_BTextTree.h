// The parse tree of a B-text: every switch passage is a node whose children are the
// passage's content, ending with its closing "^ma". Nodes live in one array owned
// by the tree and name their children by index, so that a text nested a hundred
// thousand levels deep is built, reshaped, written and freed without recursion.
#pragma once

#include <Textura_String.h>
#include <vector>

namespace KelmarDef_BText {

enum BTextNodeKind
{
    bnRoot = 0,   // empty text; the top-level nodes
    bnText = 1,   // running text between chains
    bnChain = 2,  // a chain that opens no passage (also an unpaired "^ma")
    bnSwitch = 3, // the chain that opens a passage; children end with its "^ma"
};

struct BTextNode
{
    Textura::StringT<char> text;
    BTextNodeKind kind = bnRoot;
    std::vector<int> children;
};

class BTextTree
{
public:
    BTextTree() { m_Nodes.emplace_back(); } // the root, index 0

    static constexpr int kRoot = 0;

    int AddChild(int parent, const Textura::StringT<char>& text, BTextNodeKind kind);
    BTextNode& Node(int index) { return m_Nodes[static_cast<size_t>(index)]; }
    const BTextNode& Node(int index) const { return m_Nodes[static_cast<size_t>(index)]; }

    // Dissolves every switch passage opened again inside a passage of the same switch.
    void DissolveRepeatedSwitches();
    // Merges runs of neighbouring passages of one switch into their first passage.
    void MergeNeighbours();
    // The texts of the nodes in pre-order.
    Textura::StringT<char> Write() const;

private:
    std::vector<BTextNode> m_Nodes;
};

} // namespace KelmarDef_BText
