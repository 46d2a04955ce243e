/*
 * Finds nodes by object, by predicate and by path, and reads or sets the selected and the top
 * node. Searches by object go through the m_Objects map in Impl::Lookup; ShowObject has the
 * siblings queried and tries again when the map has no entry. Path searches work on the rows
 * instead, expanding one level at a time and matching its children. The string form of a path is
 * turned into string objects and sent through the object form.
 */
#include "orvbasepkg_virtualtreeview_impl.h"

#include <Textura_StringObjects.h>
#include <vosk_Arrays.h>

namespace orvBasePkg {

using VirtualTreeView_Impl::Impl;
using VirtualTreeView_Impl::NodeData;

namespace VirtualTreeView_Impl {

IVTNodePtr Impl::Lookup(const IHashPtrC& pObj, bool bSelect, bool bExpand) const
{
    Check(!!pObj, "!pObj.IsEmpty()", __LINE__);
    IVTNodePtr node;
    // A miss returns before any selecting or expanding, so a failed lookup leaves the tree as it
    // was.
    if (!m_Objects.Lookup(pObj, node))
        return {};
    if (bSelect)
        node->Select();
    // Expanding raises the tree's Expand notice, which refills the children of an unlocked node.
    // The lookup can therefore run queries, although the method is const.
    if (bExpand)
        node->SetExpanded(true);
    return node;
}

} // namespace VirtualTreeView_Impl

namespace {

// A path of strings followed as a path of string objects: each element's text read
// back through ISupportAsStringW for the caller's predicate.
class StringElementMatch final
    : public zunt::MatchMethod2T<Holdwell::CoPtrC<IUnknown>, Holdwell::CoPtrC<IUnknown>>
{
public:
    explicit StringElementMatch(const zunt::MatchMethod2T<Holdwell::CoPtrC<IUnknown>, WideString>& match)
        : m_match(match)
    {}
    bool operator()(Holdwell::CoPtrC<IUnknown> object, Holdwell::CoPtrC<IUnknown> element) const override
    {
        const Holdwell::CoPtrC<Textura::ISupportAsStringW> text(element);
        return m_match(object, text->AsString());
    }

private:
    // Held by reference: the caller's predicate has to outlive this adapter, which holds within
    // FindNodeByPath, where both last for the whole call.
    const zunt::MatchMethod2T<Holdwell::CoPtrC<IUnknown>, WideString>& m_match;
};

// The child predicate of one path step: the caller's predicate with the element.
class ElementMatch final : public zunt::MatchMethodT<Holdwell::CoPtrC<IUnknown>>
{
public:
    ElementMatch(const zunt::MatchMethod2T<Holdwell::CoPtrC<IUnknown>, Holdwell::CoPtrC<IUnknown>>& match,
                 Holdwell::CoPtrC<IUnknown> element)
        : m_match(match), m_element(std::move(element))
    {}
    bool operator()(Holdwell::CoPtrC<IUnknown> object) const override { return m_match(object, m_element); }

private:
    const zunt::MatchMethod2T<Holdwell::CoPtrC<IUnknown>, Holdwell::CoPtrC<IUnknown>>& m_match;
    Holdwell::CoPtrC<IUnknown> m_element;
};

} // namespace

IVTNodePtr TCustomVirtualTreeView::GetRootNode() const
{
    return NodeData::PtrOf(m_pImpl->m_pTreeView->Items()->GetFirstNode());
}

IVTNodePtr TCustomVirtualTreeView::GetTopNode() const
{
    return NodeData::PtrOf(m_pImpl->m_pTreeView->TopItem());
}

void TCustomVirtualTreeView::SetTopNode(IVTNodePtr pNode)
{
    // An empty pointer gives null data, and a node whose row was deleted has no m_pTreeNode; both
    // leave the scroll position unchanged.
    NodeData* data = NodeData::From(pNode);
    if (data && data->m_pTreeNode)
        m_pImpl->m_pTreeView->SetTopItem(data->m_pTreeNode);
}

void TCustomVirtualTreeView::SetTopObject(IHashPtrC pObj)
{
    // An object that cannot be found gives an empty node, which SetTopNode ignores.
    SetTopNode(ShowObject(pObj, false, false));
}

IVTNodePtr TCustomVirtualTreeView::GetSelectedNode() const
{
    return NodeData::PtrOf(m_pImpl->m_pTreeView->Selected());
}

Holdwell::CoPtr<vosk::IHash> TCustomVirtualTreeView::GetSelectedObject() const
{
    return GetNodeObject(GetSelectedNode());
}

bool TCustomVirtualTreeView::IsAnyNodeSelected() const
{
    return m_pImpl->m_pTreeView->Selected() != nullptr;
}

void TCustomVirtualTreeView::SelectNode(IVTNodePtr pNode)
{
    // An empty node clears the selection. SelectObject differs: an empty object returns early from
    // ShowObject and leaves the selection alone.
    if (!pNode) {
        m_pImpl->m_pTreeView->SetSelected(nullptr);
        return;
    }
    NodeData::From(pNode)->Select();
}

void TCustomVirtualTreeView::SelectObject(IHashPtrC pObj)
{
    ShowObject(pObj, true, false);
}

IVTNodePtr TCustomVirtualTreeView::ShowObject(IHashPtrC pObj, bool bSelect, bool bExpand)
{
    if (!pObj)
        return {};
    if (IVTNodePtr node = m_pImpl->Lookup(pObj, bSelect, bExpand))
        return node;
    // The map knows objects whose rows have been made. The query gives the control a chance to add
    // the rows around pObj, so the second lookup may succeed; if not, the result is empty.
    QuerySiblingNodes(pObj);
    return m_pImpl->Lookup(pObj, bSelect, bExpand);
}

bool TCustomVirtualTreeView::FindCachedNode(const IHashPtrC& pObj, IVTNodePtr& result) const
{
    // Consults the map without querying, selecting or expanding. The object must not be empty, as
    // Lookup checks it.
    result = m_pImpl->Lookup(pObj, false, false);
    return !!result;
}

void TCustomVirtualTreeView::RemoveObject(IHashPtrC pObj)
{
    // The local pointer keeps the NodeData alive while its row is deleted. The map entry goes in
    // the tree's Delete notice, through Impl::Deleted.
    if (const IVTNodePtr node = m_pImpl->Lookup(pObj, false, false))
        if (NodeData* data = NodeData::From(node); data->m_pTreeNode)
            data->m_pTreeNode->Delete();
}

bool TCustomVirtualTreeView::FindChildNode(IVTNodePtr pParent,
                                           const zunt::MatchMethodT<Holdwell::CoPtrC<IUnknown>>& match,
                                           IVTNodePtr& result)
{
    result = nullptr;
    Vcl::TTreeNode* candidate = nullptr;
    if (!pParent) {
        // An empty parent stands for the top level, so the first root and its siblings are
        // searched.
        candidate = m_pImpl->m_pTreeView->Items()->GetFirstNode();
    } else {
        // A detached parent has no children here; the top level would be another branch.
        Vcl::TTreeNode* parent = NodeData::From(pParent)->m_pTreeNode;
        if (!parent)
            return false;
        candidate = parent->GetFirstChild();
    }
    for (; candidate; candidate = candidate->GetNextSibling()) {
        const IVTNodePtr node = NodeData::PtrOf(candidate);
        const Holdwell::CoPtr<vosk::IHash> object = node->GetObject();
        if (match(Holdwell::CoPtrC<IUnknown>(object))) {
            result = node;
            return true;
        }
    }
    return false;
}

bool TCustomVirtualTreeView::FindNodeByPath(
    vosk::IteratorT_<Holdwell::CoPtrC<IUnknown>> path,
    const zunt::MatchMethod2T<Holdwell::CoPtrC<IUnknown>, Holdwell::CoPtrC<IUnknown>>& match,
    IVTNodePtr& result)
{
    result = nullptr;
    IVTNodePtr current;
    // For a path A, B the first round looks for A among the roots; the second expands A and looks
    // for B among its children. An empty path skips the loop and gives false.
    for (; !path.AtEnd(); path.Next()) {
        // A collapsed node holds at most a placeholder, so its real children have to be filled in
        // before they can be matched. Nodes opened on the way stay open, even if a later step
        // fails.
        if (current)
            current->SetExpanded(true);
        const ElementMatch step(match, path.c_At());
        if (!FindChildNode(current, step, result))
            return false;
        // The node is kept in a variable of its own because FindChildNode clears result at the
        // start of the next step.
        current = result;
    }
    return !!result;
}

bool TCustomVirtualTreeView::FindNodeByPath(
    vosk::IteratorT_<WideString> path,
    const zunt::MatchMethod2T<Holdwell::CoPtrC<IUnknown>, WideString>& match, IVTNodePtr& result)
{
    // The iterator below points into this array, which therefore has to last until the search
    // returns.
    vosk::ArrayT<Holdwell::CoPtrC<IUnknown>> objects;
    for (; !path.AtEnd(); path.Next())
        objects.Add(Holdwell::CoPtrC<IUnknown>(Textura::StringObjectT<char16_t>::Create(path.c_At())));
    const StringElementMatch adapter(match);
    return FindNodeByPath(vosk::IteratorT_<Holdwell::CoPtrC<IUnknown>>(
                              vosk::ArrayIteratorT<Holdwell::CoPtrC<IUnknown>>(&objects)),
                          adapter, result);
}

} // namespace orvBasePkg
