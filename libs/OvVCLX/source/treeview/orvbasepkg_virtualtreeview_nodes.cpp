/*
 * Holds the data behind the rows and the code that fills, collapses, refreshes and deletes them. A
 * node that can have children is first given one empty placeholder row, so that it shows an expand
 * button; expanding it leads through Impl::Expanded and RefreshNodes to Refill, which clears the
 * rows and has the control query them again. The query adds rows through AddNode, which can call
 * Refill in turn for nodes that were open before. A lock count on the node keeps these steps from
 * setting each other off, and m_Objects maps an object to its node.
 */
#include "orvbasepkg_virtualtreeview_impl.h"

#include "ovvclx_controlhelpers.h"

#include <zunt_TempAssignment.h>

#include <platform/codepage.h>
#include <platform/winuser.h>

#include <string>

namespace orvBasePkg {

namespace VirtualTreeView_Impl {

namespace {

// Identifies the implementation class, not an interface: From asks for it to get from an IVTNode
// back to the NodeData behind it.
constexpr GUID kNodeDataClassId = {
    0xF3E12862, 0x5AE7, 0x43CA, {0xB5, 0x91, 0x9D, 0xD7, 0x2C, 0xAB, 0xCF, 0xE6}};

// Characters that the ANSI code page lacks do not survive this, which is why NodeData also keeps
// the caption as wide text.
Vcl::AnsiString ToAnsi(const WideString& text)
{
    const std::string narrow =
        platform::Encode(platform::kCpAcp, std::u16string_view(text.c_str(), std::size_t(text.Length())));
    return Vcl::AnsiString(narrow.c_str(), int(narrow.size()));
}

WideString FromAnsi(const Vcl::AnsiString& text)
{
    const std::u16string wide =
        platform::Decode(platform::kCpAcp, std::string_view(text.c_str(), std::size_t(text.Length())));
    return WideString(wide.c_str(), int(wide.size()));
}

} // namespace

// ---- NodeData ------------------------------------------------------------------------------

HRESULT NodeData::QueryInterface_(REFIID iid, void** object)
{
    if (Holdwell::AnswerInterface<IVTNode>(iid, this, object))
        return S_OK;
    if (IsEqualGUID(iid, kNodeDataClassId)) {
        // The pointer goes out as a NodeData, without a cast to an interface, because From casts
        // the void pointer straight back to that type.
        AddRef();
        *object = this;
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

void NodeData::CheckTreeNode_(int line) const
{
    // A caller may hold a node longer than its row exists. Deletion sets m_pTreeNode to null, and
    // the accessors that need the row check for that here.
    Check(m_pTreeNode != nullptr, "m_pTreeNode != NULL", line);
}

NodeData* NodeData::Of(const Vcl::TTreeNode* pTreeNode)
{
    // Null for a missing row as well as for a placeholder, which has no data; callers use that to
    // tell the two kinds of row apart.
    if (!pTreeNode || !pTreeNode->Data())
        return nullptr;
    return static_cast<Holdwell::CoPtr<NodeData>*>(pTreeNode->Data())->Get();
}

IVTNodePtr NodeData::PtrOf(const Vcl::TTreeNode* pTreeNode)
{
    NodeData* data = Of(pTreeNode);
    return data ? IVTNodePtr(static_cast<IVTNode*>(data), true) : IVTNodePtr();
}

NodeData* NodeData::From(const IVTNodePtrC& pNode)
{
    // An empty node gives null, while a node of another implementation raises an invalid cast
    // error.
    if (!pNode)
        return nullptr;
    void* object = nullptr;
    IVTNode* node = const_cast<IVTNode*>(pNode.Get());
    if (node->QueryInterface(kNodeDataClassId, &object) < 0 || !object)
        Holdwell::ThrowError_InvalidCast_("Holdwell::CoPtr<orvBasePkg::IVTNode>", "NodeData");
    NodeData* data = static_cast<NodeData*>(object);
    // QueryInterface added a reference. It is given back at once, so the result stays valid just
    // as long as the caller's own pointer does.
    data->Release(); // the caller holds the node
    return data;
}

WideString NodeData::GetCaption() const
{
    // An empty m_Caption means that no wide text is stored; the row's ANSI text then stands in, or
    // an empty string once the row is gone.
    if (!m_Caption.IsEmpty())
        return m_Caption;
    return m_pTreeNode ? FromAnsi(m_pTreeNode->Text()) : WideString();
}

bool NodeData::IsExpanded() const
{
    CheckTreeNode_(__LINE__);
    return m_pTreeNode->Expanded();
}

int NodeData::GetImageIndex() const
{
    CheckTreeNode_(__LINE__);
    return m_pTreeNode->ImageIndex();
}

bool NodeData::IsCut() const
{
    CheckTreeNode_(__LINE__);
    return m_pTreeNode->Cut();
}

IVTNodePtr NodeData::GetFirstChild() const
{
    CheckTreeNode_(__LINE__);
    return PtrOf(m_pTreeNode->GetFirstChild());
}

IVTNodePtr NodeData::GetNextSibling() const
{
    CheckTreeNode_(__LINE__);
    return PtrOf(m_pTreeNode->GetNextSibling());
}

IVTNodePtr NodeData::GetParent() const
{
    CheckTreeNode_(__LINE__);
    return PtrOf(m_pTreeNode->Parent());
}

IVTNodePtr NodeData::GetPrevSibling() const
{
    CheckTreeNode_(__LINE__);
    return PtrOf(m_pTreeNode->GetPrevSibling());
}

IVirtualTreeViewPtr NodeData::GetTreeView() const
{
    CheckTreeNode_(__LINE__);
    return FindInParentChain<IVirtualTreeView>(m_pTreeNode->TreeView());
}

void NodeData::Select()
{
    CheckTreeNode_(__LINE__);
    m_pTreeNode->SetSelected(true);
}

void NodeData::SetExpanded(bool value)
{
    CheckTreeNode_(__LINE__);
    m_pTreeNode->SetExpanded(value);
}

void NodeData::SetImageIndex(int value)
{
    CheckTreeNode_(__LINE__);
    m_pTreeNode->SetImageIndex(value);
}

void NodeData::SetCut(bool value)
{
    CheckTreeNode_(__LINE__);
    m_pTreeNode->SetCut(value);
}

void NodeData::SetCaption(const WideString& caption)
{
    CheckTreeNode_(__LINE__);
    // The row's text is set first: if that throws, m_Caption still holds the old caption and the
    // two agree.
    m_pTreeNode->SetText(ToAnsi(caption));
    m_Caption = caption;
}

// ---- the filling ---------------------------------------------------------------------------

void Impl::SetCollapsedForm(Vcl::TTreeNode* pTreeNode)
{
    NodeData* data = NodeData::Of(pTreeNode);
    // A locked node is being filled or already brought into this form, so the notice is ignored.
    if (!data || data->m_nLockCount != 0)
        return;
    // The Collapse call below raises the Collapse notice, which leads back to this method; the
    // lock makes that inner call return at once.
    const TCustomVirtualTreeView::LockExpandCollapse lock(IVTNodePtrC(static_cast<IVTNode*>(data), true));
    if (data->m_nChildCount != 0) {
        // A single child without NodeData is the placeholder. With a child count of 3 and three
        // filled rows the rows are replaced by one placeholder; if it is already there, nothing is
        // rebuilt.
        const bool placeholderOnly = pTreeNode->Count() == 1 && !NodeData::Of(pTreeNode->GetFirstChild());
        if (!placeholderOnly) {
            pTreeNode->DeleteChildren();
            Vcl::TTreeNode* placeholder = m_pTreeView->Items()->AddChild(pTreeNode, Vcl::AnsiString());
            // Index -1 shows no image on the placeholder, whether selected or not.
            placeholder->SetImageIndex(-1);
            placeholder->SetSelectedIndex(-1);
        }
    } else if (pTreeNode->Count() > 0) {
        pTreeNode->DeleteChildren();
    }
    if (pTreeNode->Expanded())
        pTreeNode->Collapse(false);
}

void Impl::Expanded(Vcl::TTreeNode* pTreeNode)
{
    NodeData* data = NodeData::Of(pTreeNode);
    // Refill expands the node itself while holding a lock on it; without this test that would
    // start another refresh.
    if (data && data->m_nLockCount == 0)
        m_pControl->RefreshNodes(NodeData::PtrOf(pTreeNode), false, false);
}

void Impl::Refill(const IVTNodePtr& pNode, const HashObjectTable* pExpanded, const IHashPtrC& pSelected)
{
    const TCustomVirtualTreeView::LockExpandCollapse lock(pNode);
    // Clearing comes first, so that the query adds to an empty node and the child count starts
    // from zero. An empty pNode refills the whole tree, with nothing to lock or expand.
    m_pControl->ClearChildren(pNode);
    m_pControl->QueryChildNodes(pNode, pExpanded, pSelected);
    if (pNode)
        pNode->SetExpanded(true);
}

void Impl::CollectExpanded(const IVTNodePtr& pNode, HashObjectTable& expanded) const
{
    Vcl::TTreeNode* candidate = nullptr;
    if (!pNode) {
        candidate = m_pTreeView->Items()->GetFirstNode();
    } else {
        Vcl::TTreeNode* treeNode = NodeData::From(pNode)->m_pTreeNode;
        // A collapsed start node contributes nothing. The start node itself is not recorded
        // either, since Refill expands it in any case.
        if (treeNode && treeNode->Expanded())
            candidate = treeNode->GetFirstChild();
    }
    for (; candidate; candidate = candidate->GetNextSibling()) {
        NodeData* data = NodeData::Of(candidate);
        if (!data || !candidate->Expanded())
            continue;
        // With A open, B open inside it and C closed inside B, the table receives A and B. Closed
        // nodes are passed over together with whatever lies below them.
        expanded.Add(IHashPtrC(data->m_pObject));
        CollectExpanded(NodeData::PtrOf(candidate), expanded);
    }
}

void Impl::Deleted(Vcl::TTreeNode* pTreeNode)
{
    auto* held = static_cast<Holdwell::CoPtr<NodeData>*>(pTreeNode->Data());
    if (!held)
        return;
    NodeData* data = held->Get();
    data->m_pTreeNode = nullptr;
    if (data->m_pObject) {
        // Another row may show an equal object and own the entry by now.
        IVTNodePtr mapped;
        const IHashPtrC key(data->m_pObject);
        // The entry is removed if it still leads to this node. Otherwise the row that took it over
        // would no longer be found by its object.
        if (m_Objects.Lookup(key, mapped) && NodeData::From(mapped) == data)
            m_Objects.Remove(key);
    }
}

} // namespace VirtualTreeView_Impl

using VirtualTreeView_Impl::Impl;
using VirtualTreeView_Impl::NodeData;

// ---- locks ---------------------------------------------------------------------------------

TCustomVirtualTreeView::LockExpandCollapse::LockExpandCollapse(IVTNodePtrC pNode) : m_pNode(std::move(pNode))
{
    // Counted, so that locks on one node can nest; notices are handled again when the count
    // returns to 0. An empty node locks nothing.
    if (NodeData* data = NodeData::From(m_pNode))
        ++data->m_nLockCount;
}

TCustomVirtualTreeView::LockExpandCollapse::~LockExpandCollapse()
{
    // The lock holds its own pointer to the node, so the count can be lowered even if the row was
    // deleted in the meantime.
    if (NodeData* data = NodeData::From(m_pNode))
        --data->m_nLockCount;
}

VirtualTreeViewUpdateLock::VirtualTreeViewUpdateLock(TCustomVirtualTreeView* pTree) : m_pTree(pTree)
{
    // Holds back repainting until the matching EndUpdate; the VCL counts these calls, so the locks
    // can nest. A null tree is allowed and does nothing.
    if (m_pTree)
        m_pTree->InnerTreeView()->Items()->BeginUpdate();
}

VirtualTreeViewUpdateLock::~VirtualTreeViewUpdateLock()
{
    if (m_pTree)
        m_pTree->InnerTreeView()->Items()->EndUpdate();
}

// ---- adding, clearing, refreshing ----------------------------------------------------------

IVTNodePtr TCustomVirtualTreeView::AddNode(IVTNodePtr pParent, const NodeSpec& description,
                                           Holdwell::CoPtr<vosk::IHash> pObj,
                                           const HashObjectTable* pExpanded, const IHashPtrC& pSelected)
{
    // Checked before anything is made, so that an empty object leaves the tree as it was.
    const IHashPtrC key(pObj);
    (void)key.operator->();
    Impl& impl = *m_pImpl;
    // Expanding the parent further down raises the Expand notice. Unlocked, the parent would be
    // refilled and the row just added would be deleted with the others.
    const LockExpandCollapse lock(pParent);
    NodeData* parentData = NodeData::From(pParent);
    Vcl::TTreeNode* parentTreeNode = parentData ? parentData->m_pTreeNode : nullptr;
    if (parentData)
        VirtualTreeView_Impl::Check(parentTreeNode != nullptr, "m_pTreeNode != NULL", __LINE__);

    WideString text = description.Caption;
    // A prefix of "1." and a caption of "Intro" give the row text "1. Intro"; without a prefix no
    // space is put in front.
    if (!description.Prefix.IsEmpty())
        text = description.Prefix + WideString(u" ") + description.Caption;
    Vcl::TTreeNode* treeNode =
        impl.m_pTreeView->Items()->AddChild(parentTreeNode, VirtualTreeView_Impl::ToAnsi(text));
    treeNode->SetImageIndex(description.ImageIndex);
    treeNode->SetSelectedIndex(description.ImageIndex);

    Holdwell::CoPtr<NodeData> data(new Holdwell::UnknownImplT<NodeData>, false);
    data->m_pTreeNode = treeNode;
    data->m_nChildCount = description.ChildCount;
    data->m_pObject = pObj;
    data->m_Prefix = description.Prefix;
    // The row gets a reference of its own, which the tree's Delete frees. It must be set before
    // SetCollapsedForm, which returns at once for a row without data.
    treeNode->SetData(new Holdwell::CoPtr<NodeData>(data));
    const IVTNodePtr node(static_cast<IVTNode*>(data.Get()), true);

    impl.SetCollapsedForm(treeNode);
    if (parentData) {
        // Counts what was really added: ClearChildren resets the count to 0, so three calls during
        // a refill leave it at 3.
        ++parentData->m_nChildCount;
        if (!parentTreeNode->Expanded())
            parentTreeNode->Expand(false);
    }
    // A second node with an equal object takes over the entry, and Lookup then finds the newer
    // row.
    impl.m_Objects.Set(key, node);
    // A node that was open before the refresh is filled at once; its own children come through
    // here again, which restores the open branches level by level.
    if (pExpanded && pExpanded->Contains(key))
        impl.Refill(node, pExpanded, pSelected);
    // Compared with IsEqual and not by pointer, because a query may deliver a new object equal to
    // the one selected before.
    if (pSelected && key->IsEqual(Holdwell::CoPtr<IUnknown>(const_cast<vosk::IHash*>(pSelected.Get()), true)))
        treeNode->SetSelected(true);
    return node;
}

void TCustomVirtualTreeView::ClearChildren(IVTNodePtr pParent)
{
    if (!pParent) {
        // An empty parent clears the whole tree.
        m_pImpl->m_pTreeView->Items()->Clear();
        return;
    }
    NodeData* data = NodeData::From(pParent);
    VirtualTreeView_Impl::Check(data->m_pTreeNode != nullptr, "pParentTreeNode != NULL", __LINE__);
    data->m_pTreeNode->DeleteChildren();
    data->m_nChildCount = 0;
}

void TCustomVirtualTreeView::RefreshNodes(IVTNodePtr pNode, bool bKeepExpanded, bool bKeepSelection)
{
    Impl& impl = *m_pImpl;
    const ScreenCursor hourglass(Vcl::crHourGlass);
    const VirtualTreeViewUpdateLock update(this);
    // Deleting and restoring rows changes the selection. While the count is raised, the tree does
    // not report this to the control.
    const zunt::TempIncrement<int> suppress(impl.m_pTreeView->m_nSuppressSelection);
    HashObjectTable expanded;
    // Open nodes and the selected object are collected before Refill, which deletes the rows they
    // are read from. They are kept as objects, since the nodes themselves do not last.
    if (bKeepExpanded)
        impl.CollectExpanded(pNode, expanded);
    IHashPtrC selected;
    if (bKeepSelection)
        selected = GetSelectedObject();
    impl.Refill(pNode, bKeepExpanded ? &expanded : nullptr, selected);
    // A tree without a window has nothing scrolled.
    if (impl.m_pTreeView->HandleAllocated())
        platform::SendMessageW(impl.m_pTreeView->Handle(), platform::WM_HSCROLL, platform::SB_LEFT, 0);
}

// ---- over nodes ----------------------------------------------------------------------------

WideString GetNodeCaption(IVTNodePtrC pNode)
{
    return pNode ? pNode->GetCaption() : WideString();
}

Holdwell::CoPtr<vosk::IHash> GetNodeObject(IVTNodePtrC pNode)
{
    return pNode ? pNode->GetObject() : Holdwell::CoPtr<vosk::IHash>();
}

bool NodeIsRoot(const IVTNodePtrC& pNode)
{
    // An empty node is not a root. A node whose row was deleted fails the check in GetParent.
    return pNode && !pNode->GetParent();
}

bool NodeIsDescendantOf(const IVTNodePtrC& pNode, const IVTNodePtrC& pAncestor)
{
    if (!pNode || !pAncestor)
        return false;
    // Starts at the parent, so a node is not its own descendant. Comparing pointers is enough,
    // because a row leads to the same NodeData each time.
    for (IVTNodePtr up = pNode->GetParent(); up; up = up->GetParent())
        if (up.Get() == pAncestor.Get())
            return true;
    return false;
}

bool NodeIsAncestorOf(const IVTNodePtrC& pAncestor, const IVTNodePtrC& pNode)
{
    return NodeIsDescendantOf(pNode, pAncestor);
}

// Has to be called while the row still exists, since its neighbours are read from it. Of the
// siblings A, B, C, B gives C and C gives B; an only child gives its parent, and a lone root gives
// an empty node.
IVTNodePtr GetNextNodeAfterDeletion(IVTNodePtrC pNode)
{
    if (!pNode)
        return {};
    if (IVTNodePtr next = pNode->GetNextSibling())
        return next;
    if (IVTNodePtr prev = pNode->GetPrevSibling())
        return prev;
    return pNode->GetParent();
}

} // namespace orvBasePkg
