// The thesaurus walk.
#include <KelmarThes_ThesIterator.h>

#include "KelmarThes_ThesNode.h"
#include "KelmarThes_ThesaurusImpl.h"

#include <Faulter_Errors.h>
#include <Textura_Functions.h>

#include <cstddef>
#include <cstdint>
#include <typeinfo>
#include <utility>
#include <vector>

namespace KelmarThes {

namespace {

constexpr const char* kSource = "source\\kelmarthes_thesiterator";

using String = Textura::StringT<char16_t>;
using NodePtr = Holdwell::CoPtr<ThesNode>;

} // namespace

// The walking object behind a ThesIterator. The stack holds the ancestors of the
// current node on the path that reached it, the top of the path at the bottom, each
// with the place of the path's next node in its child list: a step to a sibling
// follows the list from there while the list lost no entry since, and looks the node
// up in the list otherwise (see ThesNode::GetChildRemovals).
//
// A node that is already on the stack counts as a leaf at that position: a
// parent/child cycle in stored data would otherwise make the walk endless.
class ThesIterator_ : public vosk::Private::BiIteratorImplT<ThesIterator_, IThesNodePtr>
{
public:
    ThesIterator_(Holdwell::CoPtr<Thesaurus> thes, const String& idPath) : m_pThes(std::move(thes))
    {
        if (!m_pThes)
            Faulter::ThrowAssertException("!m_pThes.IsEmpty()", kSource, __LINE__);
        if (idPath.IsEmpty()) {
            m_pNode = m_pThes->GetFirstRootNode();
            m_bBegin = m_bEnd = !m_pNode;
            return;
        }
        const char16_t* text = idPath.c_str();
        const int length = idPath.Length();
        int pos = 0;
        const auto skipSpace = [&] {
            while (pos < length && Textura::IsSpace(text[pos]))
                ++pos;
        };
        NodePtr node;
        skipSpace();
        while (pos < length) {
            const int start = pos;
            while (pos < length && text[pos] != u'\\')
                ++pos;
            int end = pos;
            if (pos < length)
                ++pos; // the backslash
            while (end > start && text[end - 1] == u' ')
                --end;
            const String id(text + start, end - start);
            IThesNodePtr found;
            if (!m_pThes->FindNodeByID(id, found))
                Faulter::ThrowException("Could not find node with ID '%s'", Textura::StringT<char>(id));
            const NodePtr next = ThesNode::From(found);
            if (node) {
                if (!node->HasChild(next.Get()))
                    Faulter::ThrowException("Could not resolve Thesaurus IDPath '%s'",
                                            Textura::StringT<char>(idPath));
                Push(node, nullptr);
            }
            node = next;
            skipSpace();
        }
        m_pNode = node;
        m_bBegin = m_bEnd = !m_pNode;
    }
    ThesIterator_(const ThesIterator_&) = default;

    bool AtBegin() const override { return m_bBegin; }
    bool AtEnd() const override { return m_bEnd; }
    bool AtFirst() const override
    {
        if (m_bBegin)
            return false;
        ThesIterator_ copy(*this);
        copy.Prev();
        return copy.m_bBegin;
    }
    bool AtLast() const override
    {
        if (m_bEnd)
            return false;
        ThesIterator_ copy(*this);
        copy.Next();
        return copy.m_bEnd;
    }
    IThesNodePtr c_At() const override { return IThesNodePtr(m_pNode.Get(), true); }

    // The position changes only once the next one is known: a list that cannot be
    // loaded leaves the iterator where it was.
    void Next() override
    {
        CheckNode();
        if (!OnStack(m_pNode.Get())) {
            if (const ThesNode::ChildItem* first = m_pNode->GetFirstChildItem()) {
                NodePtr child(first->m_Value, true);
                Push(m_pNode, first);
                m_pNode = std::move(child);
                Arrived(first);
                return;
            }
        }
        ThesNode* node = m_pNode.Get();
        for (std::size_t up = 0; up < m_Stack.size(); ++up) {
            Level& level = m_Stack[m_Stack.size() - 1 - up];
            if (const ThesNode::ChildItem* next = Step(level, node, true)) {
                m_Stack.erase(m_Stack.end() - static_cast<std::ptrdiff_t>(up), m_Stack.end());
                m_pNode = NodePtr(next->m_Value, true);
                Arrived(next);
                return;
            }
            node = level.parent.Get();
        }
        NodePtr root = m_pThes->GetNextRootNode(node);
        m_Stack.clear();
        m_pNode = std::move(root);
        m_bEnd = !m_pNode;
    }

    void Prev() override
    {
        CheckNode();
        if (m_Stack.empty()) {
            m_pNode = m_pThes->GetPrevRootNode(m_pNode.Get());
            m_bBegin = !m_pNode;
            if (m_bBegin)
                return;
        } else {
            const ThesNode::ChildItem* previous = Step(m_Stack.back(), m_pNode.Get(), false);
            if (!previous) {
                m_pNode = std::move(m_Stack.back().parent);
                m_Stack.pop_back();
                return;
            }
            m_pNode = NodePtr(previous->m_Value, true);
        }
        Descend();
    }

    void Reset() override { ResetToFirst(); }
    void ResetToFirst() override
    {
        m_Stack.clear();
        m_pNode = m_pThes->GetFirstRootNode();
        m_bBegin = m_bEnd = !m_pNode;
    }
    void ResetToLast() override
    {
        m_Stack.clear();
        m_pNode = m_pThes->GetLastRootNode();
        if (m_pNode)
            Descend();
        m_bBegin = m_bEnd = !m_pNode;
    }

    PathInfo GetPathInfo() const
    {
        if (!m_pNode)
            return {};
        // The stack's bottom is the top of the path; the current node ends it.
        const int above = static_cast<int>(m_Stack.size());
        return MakePathInfo(above + 1, [this, above](int i) {
            return i < above ? m_Stack[static_cast<std::size_t>(i)].parent.Get() : m_pNode.Get();
        });
    }

private:
    void CheckNode() const
    {
        if (!m_pNode)
            Faulter::ThrowAssertException("!m_pNode.IsEmpty()", kSource, __LINE__);
    }
    // An ancestor on the path and the place of the path's next node among its children
    // (null: not known yet), taken when the parent's list had lost `removals` entries.
    struct Level
    {
        NodePtr parent;
        const ThesNode::ChildItem* at;
        std::uint64_t removals;
    };

    void Push(const NodePtr& parent, const ThesNode::ChildItem* at)
    {
        m_Stack.push_back(Level{parent, at, parent->GetChildRemovals()});
    }
    // The item after (or before) `node` in the level's parent, which becomes the
    // level's place; null at the end of the list or when the node left it.
    static const ThesNode::ChildItem* Step(Level& level, ThesNode* node, bool forward)
    {
        ThesNode* parent = level.parent.Get();
        const ThesNode::ChildItem* at = level.at;
        if (!at || level.removals != parent->GetChildRemovals())
            at = parent->FindChildItem(node);
        if (at)
            at = forward ? at->m_pNext : at->m_pPrev;
        if (at) {
            level.at = at;
            level.removals = parent->GetChildRemovals();
        }
        return at;
    }
    // Memory the next steps will read, asked for early so that its reads overlap: the
    // texts of the node just reached, and the node after it among its siblings.
    void Arrived(const ThesNode::ChildItem* at) const
    {
        __builtin_prefetch(m_pNode->GetID_().c_str());
        __builtin_prefetch(m_pNode->GetDescriptor_().c_str());
        if (at->m_pNext)
            __builtin_prefetch(at->m_pNext->m_Value);
    }
    bool OnStack(const ThesNode* node) const
    {
        for (const Level& level : m_Stack)
            if (level.parent.Get() == node)
                return true;
        return false;
    }
    // Down to the last node of the current node's subtree. The stored child count
    // spares a leaf its request; a node whose stored count promised children that do
    // not come when loaded is where the descent stops.
    void Descend()
    {
        while (m_pNode->GetChildCount() > 0 && !OnStack(m_pNode.Get())) {
            const ThesNode::ChildItem* last = m_pNode->GetLastChildItem();
            if (!last)
                break;
            NodePtr child(last->m_Value, true);
            Push(m_pNode, last);
            m_pNode = std::move(child);
        }
    }

    Holdwell::CoPtr<Thesaurus> m_pThes;
    NodePtr m_pNode;
    std::vector<Level> m_Stack;
    bool m_bBegin = false;
    bool m_bEnd = false;
};

ThesIterator::ThesIterator(Holdwell::CoPtrC<IThesaurus> thesaurus, const String& idPath)
    : BiIteratorT_(Holdwell::RefPtr<vosk::BiIteratorT<IThesNodePtr>>(
          new ThesIterator_(thesaurus ? Thesaurus::From(thesaurus) : Holdwell::CoPtr<Thesaurus>(), idPath)))
{}

ThesIterator::ThesIterator(Holdwell::RefPtr<vosk::BiIteratorT<IThesNodePtr>> it) : BiIteratorT_(std::move(it))
{}

Holdwell::RefPtr<vosk::IteratorT<IThesNodePtr>> ThesIterator::CreateIteratorClone() const
{
    return Holdwell::RefPtr<vosk::IteratorT<IThesNodePtr>>(new ThesIterator(*this));
}

Holdwell::RefPtr<vosk::BiIteratorT<IThesNodePtr>> ThesIterator::CreateBiIteratorClone() const
{
    return Holdwell::RefPtr<vosk::BiIteratorT<IThesNodePtr>>(new ThesIterator(*this));
}

PathInfo ThesIterator::GetCurrentPathInfo() const
{
    // The walk is this library's unless a handle of another kind was assigned to the base.
    const vosk::BiIteratorT<IThesNodePtr>* walk = GetIterator_();
    if (walk && typeid(*walk) == typeid(ThesIterator_))
        return static_cast<const ThesIterator_*>(walk)->GetPathInfo();
    return PathInfo();
}

} // namespace KelmarThes
