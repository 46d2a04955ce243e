// Normalising B-text through its parse tree. Both passes and the writing walk the
// tree on explicit stacks; the enclosing switches are counted per switch, so that
// each node is visited a fixed number of times whatever the nesting depth.
#include "KelmarDef_BTextTree.h"

#include <KelmarDef_BText.h>

#include <algorithm>
#include <cstring>

namespace KelmarDef_BText {
namespace {

using StringA = Textura::StringT<char>;

// The four switches that open passages; -1 for any other text.
int SwitchSlot(const StringA& text)
{
    static constexpr const char* kSwitches[] = {"^fe", "^ku", "^ka", "^gr"};
    if (text.Length() != 3)
        return -1;
    for (int i = 0; i < 4; ++i)
        if (std::memcmp(text.c_str(), kSwitches[i], 3) == 0)
            return i;
    return -1;
}

bool SameText(const StringA& a, const StringA& b)
{
    return a.Length() == b.Length() && (a.IsEmpty() || std::memcmp(a.c_str(), b.c_str(), a.Length()) == 0);
}

} // namespace

int BTextTree::AddChild(int parent, const StringA& text, BTextNodeKind kind)
{
    const int index = static_cast<int>(m_Nodes.size());
    m_Nodes.emplace_back();
    m_Nodes.back().text = text;
    m_Nodes.back().kind = kind;
    Node(parent).children.push_back(index);
    return index;
}

void BTextTree::DissolveRepeatedSwitches()
{
    // Children are visited from the last to the first; a node's new child list is
    // collected in reverse and turned round when the node is done.
    struct Frame
    {
        int node;
        int next;
        std::vector<int> kept;
    };
    int open[4] = {0, 0, 0, 0}; // enclosing passages per switch
    std::vector<Frame> stack;
    stack.push_back({kRoot, static_cast<int>(Node(kRoot).children.size()) - 1, {}});
    while (!stack.empty()) {
        Frame& frame = stack.back();
        if (frame.next >= 0) {
            const int child = Node(frame.node).children[static_cast<size_t>(frame.next--)];
            const int slot = Node(child).kind == bnSwitch ? SwitchSlot(Node(child).text) : -1;
            if (slot >= 0) {
                ++open[slot];
                stack.push_back({child, static_cast<int>(Node(child).children.size()) - 1, {}});
            } else {
                frame.kept.push_back(child);
            }
            continue;
        }
        std::reverse(frame.kept.begin(), frame.kept.end());
        Node(frame.node).children.swap(frame.kept);
        const int done = frame.node;
        stack.pop_back();
        if (stack.empty())
            break;
        const int slot = SwitchSlot(Node(done).text);
        --open[slot];
        Frame& parent = stack.back();
        const std::vector<int>& content = Node(done).children;
        if (open[slot] > 0) {
            // Opened again inside itself: the content stands in the passage's place,
            // without the passage's own "^ma".
            for (int j = static_cast<int>(content.size()) - 2; j >= 0; --j)
                parent.kept.push_back(content[static_cast<size_t>(j)]);
        } else {
            parent.kept.push_back(done);
        }
    }
}

void BTextTree::MergeNeighbours()
{
    // Post-order over the switch passages: a node's runs are merged after its
    // children's.
    std::vector<std::pair<int, bool>> stack;
    stack.emplace_back(kRoot, false);
    while (!stack.empty()) {
        const auto [node, expanded] = stack.back();
        stack.pop_back();
        if (!expanded) {
            stack.emplace_back(node, true);
            for (int child : Node(node).children)
                if (Node(child).kind == bnSwitch)
                    stack.emplace_back(child, false);
            continue;
        }
        const std::vector<int> children = Node(node).children;
        std::vector<int> merged;
        merged.reserve(children.size());
        for (size_t i = 0; i < children.size();) {
            const int first = children[i];
            size_t j = i + 1;
            if (Node(first).kind == bnSwitch) {
                while (j < children.size() && Node(children[j]).kind == bnSwitch &&
                       SameText(Node(children[j]).text, Node(first).text))
                    ++j;
            }
            if (j > i + 1) {
                // The run's content goes into the first passage, before its "^ma".
                std::vector<int>& content = Node(first).children;
                const int close = content.back();
                content.pop_back();
                for (size_t k = i + 1; k < j; ++k) {
                    const std::vector<int>& more = Node(children[k]).children;
                    content.insert(content.end(), more.begin(), more.end() - 1);
                }
                content.push_back(close);
            }
            merged.push_back(first);
            i = j;
        }
        Node(node).children.swap(merged);
    }
}

StringA BTextTree::Write() const
{
    StringA out;
    std::vector<int> stack{kRoot};
    while (!stack.empty()) {
        const BTextNode& node = Node(stack.back());
        stack.pop_back();
        out += node.text;
        for (auto it = node.children.rbegin(); it != node.children.rend(); ++it)
            stack.push_back(*it);
    }
    return out;
}

StringA BText2RtfConverter::NormalizeText(const StringA& text)
{
    Init(text);
    BTextTree tree;
    std::vector<int> open; // the passages enclosing the current node
    int current = BTextTree::kRoot;
    int previousModifiers = 0;
    const int n = m_InputText.Length();
    StringA chain;
    while (m_nReadPosition < n) {
        bool valid = false;
        const int p = GetControlChain(chain, valid);
        if (!valid && !chain.IsEmpty())
            return text;
        if (p > m_nReadPosition)
            tree.AddChild(current, StringA(m_InputText.c_str() + m_nReadPosition, p - m_nReadPosition),
                          bnText);
        if (!chain.IsEmpty()) {
            RefreshFontModifiers(chain);
            const int modifiers = m_FontModifiers.Length();
            if (modifiers > previousModifiers) {
                const int node = tree.AddChild(current, chain, bnSwitch);
                open.push_back(current);
                current = node;
            } else {
                tree.AddChild(current, chain, bnChain);
                if (modifiers < previousModifiers) {
                    current = open.back();
                    open.pop_back();
                }
            }
            previousModifiers = modifiers;
        }
        m_nReadPosition = p + chain.Length();
    }
    if (!open.empty())
        return text; // a switch left open
    tree.DissolveRepeatedSwitches();
    tree.MergeNeighbours();
    m_InputText = tree.Write();
    return m_InputText;
}

} // namespace KelmarDef_BText
