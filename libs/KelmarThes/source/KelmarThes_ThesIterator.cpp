// The thesaurus walk.
#include <KelmarThes_ThesIterator.h>

#include "KelmarThes_ThesNode.h"
#include "KelmarThes_ThesaurusImpl.h"

#include <Faulter_Errors.h>
#include <Textura_Functions.h>
#include <vosk_Stacks.h>

#include <algorithm>
#include <string>

namespace KelmarThes {

namespace {

constexpr const char* kSource = "source\\kelmarthes_thesiterator";

using String = Textura::StringT<char16_t>;
using NodePtr = Holdwell::CoPtr<ThesNode>;

} // namespace

// The walking object behind a ThesIterator. The stack holds the ancestors of the
// current node on the path that reached it, the top of the path at the bottom.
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
                m_Stack.Push(node);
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

    void Next() override
    {
        CheckNode();
        if (!OnStack(m_pNode.Get())) {
            if (const NodePtr child = m_pNode->GetFirstChild()) {
                m_Stack.Push(m_pNode);
                m_pNode = child;
                return;
            }
        }
        NodePtr node = m_pNode;
        while (!m_Stack.IsEmpty()) {
            const NodePtr parent = m_Stack.Peek(0);
            if (const NodePtr sibling = parent->GetNextSibling(node.Get())) {
                m_pNode = sibling;
                return;
            }
            m_Stack.Pop();
            node = parent;
        }
        m_pNode = m_pThes->GetNextRootNode(node.Get());
        m_bEnd = !m_pNode;
    }

    void Prev() override
    {
        CheckNode();
        if (m_Stack.IsEmpty()) {
            m_pNode = m_pThes->GetPrevRootNode(m_pNode.Get());
            m_bBegin = !m_pNode;
            if (m_bBegin)
                return;
        } else {
            const NodePtr sibling = m_Stack.Peek(0)->GetPrevSibling(m_pNode.Get());
            if (!sibling) {
                m_pNode = m_Stack.Pop();
                return;
            }
            m_pNode = sibling;
        }
        Descend();
    }

    void Reset() override { ResetToFirst(); }
    void ResetToFirst() override
    {
        m_Stack.Empty();
        m_pNode = m_pThes->GetFirstRootNode();
        m_bBegin = m_bEnd = !m_pNode;
    }
    void ResetToLast() override
    {
        m_Stack.Empty();
        m_pNode = m_pThes->GetLastRootNode();
        if (m_pNode)
            Descend();
        m_bBegin = m_bEnd = !m_pNode;
    }

    PathInfo GetPathInfo() const
    {
        if (!m_pNode)
            return {};
        // Each text is built once, at its final length.
        std::u16string ids, descriptors;
        const auto append = [](std::u16string& out, const String& text) {
            if (!out.empty())
                out += u'\\';
            out.append(text.IsEmpty() ? u"" : text.c_str(), static_cast<size_t>(text.Length()));
        };
        for (auto it = m_Stack.GetBottom(); !it.AtEnd(); it.Next()) {
            const NodePtr node = it.c_At();
            append(ids, node->GetID());
            append(descriptors, node->GetDescriptor());
        }
        append(ids, m_pNode->GetID());
        append(descriptors, m_pNode->GetDescriptor());
        return PathInfo(String(ids.data(), static_cast<int>(ids.size())),
                        String(descriptors.data(), static_cast<int>(descriptors.size())));
    }

private:
    void CheckNode() const
    {
        if (!m_pNode)
            Faulter::ThrowAssertException("!m_pNode.IsEmpty()", kSource, __LINE__);
    }
    bool OnStack(const ThesNode* node) const
    {
        for (int i = 0; i < m_Stack.Count(); ++i)
            if (m_Stack.Peek(i).Get() == node)
                return true;
        return false;
    }
    // Down to the last node of the current node's subtree. The stored child count
    // spares a leaf its request; a node whose stored count promised children that do
    // not come when loaded is where the descent stops.
    void Descend()
    {
        while (m_pNode->GetChildCount() > 0 && !OnStack(m_pNode.Get())) {
            const NodePtr last = m_pNode->GetLastChild();
            if (!last)
                break;
            m_Stack.Push(m_pNode);
            m_pNode = last;
        }
    }

    Holdwell::CoPtr<Thesaurus> m_pThes;
    NodePtr m_pNode;
    vosk::StackT<NodePtr> m_Stack;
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
    const auto* walk = dynamic_cast<const ThesIterator_*>(GetIterator_());
    return walk ? walk->GetPathInfo() : PathInfo();
}

} // namespace KelmarThes
