// The selection: its lock, the hooks around a change, the cached answers of whether
// each navigation step is possible, the steps, selecting by object, and expanding or
// collapsing the whole tree.
#include "ovtreeviewbase.h"

namespace orvBasePkg {

using Vcl::TTreeNode;

void TOvTreeViewBase::DoSelectionChanging(TTreeNode*, bool& bAllow)
{
    bAllow = !IsSelectionsLocked();
}

void TOvTreeViewBase::DoSelectionChange(TTreeNode*)
{
    ResetCachedCanSelectValues();
}

void TOvTreeViewBase::ResetCachedCanSelectValues() noexcept
{
    m_CanSelectFirst = m_CanSelectLast = m_CanSelectNext = m_CanSelectPrev = 0;
}

void TOvTreeViewBase::TreeView_OnChanging(Vcl::TObject*, TTreeNode* Node, bool& AllowChange)
{
    DoSelectionChanging(Node, AllowChange);
}

void TOvTreeViewBase::TreeView_OnChange(Vcl::TObject*, TTreeNode* Node)
{
    if (!Node)
        return;
    m_bHScrollInvisible = IsHScrollInvisible();
    DoSelectionChange(Node);
}

namespace {

// A cached 1 or 2 answers; otherwise `compute` decides and the answer is kept.
template <class F>
bool Cached(std::int32_t& cache, F compute)
{
    if (cache == 0)
        cache = compute() ? 1 : 2;
    return cache == 1;
}

} // namespace

bool TOvTreeViewBase::CanSelectFirst()
{
    return Cached(m_CanSelectFirst, [&] {
        if (TTreeNode* pSelected = GetSelectedNode_())
            return pSelected != GetRootNode(0);
        return GetRootNode(0) != nullptr;
    });
}

bool TOvTreeViewBase::CanSelectLast()
{
    return Cached(m_CanSelectLast, [&] {
        TTreeNode* pSelected = GetSelectedNode_();
        if (!pSelected)
            return GetRootNode(0) != nullptr;
        TTreeNode* pLast = nullptr;
        for (TTreeNode* pRoot = GetRootNode(0); pRoot; pRoot = pRoot->GetNextSibling()) {
            if (pRoot == pSelected && pRoot->GetNextSibling())
                return true;
            pLast = pRoot;
        }
        for (TTreeNode* pNode = pLast; pNode; pNode = pNode->GetLastChild())
            if (pNode == pSelected)
                return NodeIsExpandable(pNode);
        return true;
    });
}

bool TOvTreeViewBase::CanSelectNext(TTreeNode* pNode)
{
    return Cached(m_CanSelectNext, [&] {
        if (!pNode)
            pNode = GetSelectedNode_();
        if (!pNode)
            return false;
        if (NodeIsExpandable(pNode))
            return true;
        for (; pNode; pNode = pNode->Parent())
            if (pNode->GetNextSibling())
                return true;
        return false;
    });
}

bool TOvTreeViewBase::CanSelectPrev(TTreeNode* pNode)
{
    return Cached(m_CanSelectPrev, [&] {
        if (!pNode)
            pNode = GetSelectedNode_();
        return pNode && (pNode->Parent() || pNode->GetPrevSibling());
    });
}

bool TOvTreeViewBase::SelectFirst()
{
    return SelectFirstT(NodeSelectionDefaultFunc);
}

bool TOvTreeViewBase::SelectLast()
{
    return SelectLastT(NodeSelectionDefaultFunc);
}

bool TOvTreeViewBase::SelectNext()
{
    return SelectNextT(NodeSelectionDefaultFunc);
}

bool TOvTreeViewBase::SelectPrev()
{
    return SelectPrevT(NodeSelectionDefaultFunc);
}

void TOvTreeViewBase::SelectVisible_(TTreeNode* pNode)
{
    pNode->MakeVisible();
    SetSelectedNode_(pNode);
}

bool TOvTreeViewBase::ExpandForSearch_(TTreeNode* pNode)
{
    if (pNode->Expanded())
        return false;
    OvTreeViewSelectionLock lock(this);
    pNode->Expand(false);
    return true;
}

void TOvTreeViewBase::CollapseAfterSearch_(TTreeNode* pNode)
{
    OvTreeViewSelectionLock lock(this);
    pNode->Collapse(false);
}

bool TOvTreeViewBase::SelectObject(const TOvTreeObject& object)
{
    OvTreeViewUpdateLock lock(this);
    TTreeNode* pNode = nullptr;
    if (!ShowObject(object, pNode, true) || !pNode)
        return false;
    pNode->SetSelected(true);
    return true;
}

void TOvTreeViewBase::ExpandAll()
{
    if (m_BeforeExpandAll)
        m_BeforeExpandAll(this);
    OvTreeViewUpdateLock lock(this);
    {
        OvTreeViewSelectionLock selectionLock(this);
        m_pTreeView->FullExpand();
    }
    if (TTreeNode* pFirst = GetRootNode(0))
        SetSelectedNode_(pFirst);
}

void TOvTreeViewBase::CollapseAll(bool bRecurse)
{
    TTreeNode* pFirst = GetRootNode(0);
    if (!pFirst)
        return;
    for (TTreeNode* pRoot = pFirst; pRoot; pRoot = pRoot->GetNextSibling())
        pRoot->Collapse(bRecurse);
    SetSelectedNode_(pFirst);
}

} // namespace orvBasePkg
