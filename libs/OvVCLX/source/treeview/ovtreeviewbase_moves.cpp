// Moving and copying nodes with their data, caption editing, and the clipboard commands
// of the tree view base. What a move means to the objects is the derived tree's
// (MoveNode_); the base keeps the nodes, their data and their captions consistent.
#include "treeview/ovtreeviewbase_impl.h"

#include <platform/vcl/vcl_actions.h>
#include <platform/vcl/vcl_sysutils.h>

namespace orvBasePkg {

namespace {
constexpr const char* kUnit = "ovtreeviewbase";
}

using Vcl::TObject;
using Vcl::TTreeNode;

// ---- the rules of a move -------------------------------------------------------------------

void TOvTreeViewBase::InsertAfterPlace_(TTreeNode*& pTarget, MoveTypeEnum& moveType)
{
    if (TTreeNode* pNext = pTarget->GetNextSibling()) {
        pTarget = pNext;
        moveType = mtInsertBefore;
    } else {
        pTarget = pTarget->Parent();
        moveType = mtAddLast;
    }
}

bool TOvTreeViewBase::CanMoveNode(TTreeNode* pSource, TTreeNode* pTarget, MoveTypeEnum moveType)
{
    if (!pSource || GetEffectiveReadOnly() || !pTarget)
        return false;
    if (pSource == pTarget)
        return true;
    if (moveType == mtInsertAfter)
        InsertAfterPlace_(pTarget, moveType);
    return CanMoveNode_(pSource, pTarget, moveType);
}

void TOvTreeViewBase::MoveNode(TTreeNode* pSource, TTreeNode* pTarget, MoveTypeEnum moveType)
{
    FAULTER_ASSERT(CanMoveNode(pSource, pTarget, moveType), kUnit, __LINE__);
    if (pSource == pTarget)
        return;
    if (moveType == mtInsertAfter)
        InsertAfterPlace_(pTarget, moveType);
    MoveNode_(pSource, pTarget, moveType);
}

// ---- moving and copying subtrees -----------------------------------------------------------

TTreeNode* TOvTreeViewBase::CreateNodeAt_(TTreeNode* pSource, TTreeNode* pTarget, MoveTypeEnum moveType,
                                          int& nNewIndex)
{
    Vcl::TTreeNodes* pItems = m_pTreeView->Items();
    TTreeNode* pNew = nullptr;
    switch (moveType) {
    case mtAddFirst:
        pNew = pTarget ? pItems->AddChildFirst(pTarget, "") : pItems->AddFirst(nullptr, "");
        FAULTER_ASSERT(pNew != nullptr, kUnit, __LINE__);
        nNewIndex = GetNodeIndex(pNew);
        break;
    case mtAddLast:
        pNew = pTarget ? pItems->AddChild(pTarget, "") : pItems->Add(nullptr, "");
        FAULTER_ASSERT(pNew != nullptr, kUnit, __LINE__);
        nNewIndex = GetNodeIndex(pNew);
        break;
    case mtInsertBefore:
        FAULTER_ASSERT(pTarget != nullptr, kUnit, __LINE__);
        if (pSource == pTarget)
            return nullptr;
        nNewIndex = GetNodeIndex(pTarget);
        pNew = pItems->Insert(pTarget, "");
        FAULTER_ASSERT(pNew != nullptr, kUnit, __LINE__);
        break;
    default:
        FAULTER_ASSERT(moveType == mtAddFirst || moveType == mtAddLast || moveType == mtInsertBefore, kUnit,
                       __LINE__);
    }
    return pNew;
}

void TOvTreeViewBase::AdjustParentCount_(TTreeNode* pNode, int delta)
{
    if (TTreeNode* pParent = pNode->Parent()) {
        OvTreeViewNodeData* pData = GetNodeData(pParent);
        if (pData && pData->KnownChildCount() >= 0)
            pData->SetKnownChildCount(pData->KnownChildCount() + delta);
    } else if (m_nRootNodeCount >= 0) {
        m_nRootNodeCount += delta;
    }
}

void TOvTreeViewBase::TakeExpandedState_(TTreeNode* pNew, bool bExpanded)
{
    int image = -1;
    if (bExpanded) {
        // The new node holds real children by now, so the expansion asks for none.
        pNew->SetExpanded(true);
        image = GetNodeExpandedImageIndex(pNew);
    } else {
        UpdateCollapsedNode(pNew, true);
        image = GetNodeImageIndex(pNew);
    }
    pNew->SetImageIndex(image);
    pNew->SetSelectedIndex(image);
}

TTreeNode* TOvTreeViewBase::InternalMoveNode(TTreeNode* pSource, TTreeNode* pTarget, MoveTypeEnum moveType,
                                             bool bUpdateSiblings, bool bUpdateAncestors)
{
    return MoveSubtree_(pSource, pTarget, moveType, bUpdateSiblings, bUpdateAncestors, true);
}

// bTop: the children of a moved node keep their parent's data, so only the top of the
// subtree changes the counts of its old and new parents; and the old nodes, emptied of
// their data, go with the top's deletion at once (the native tree lays its rows out
// again for every deletion).
TTreeNode* TOvTreeViewBase::MoveSubtree_(TTreeNode* pSource, TTreeNode* pTarget, MoveTypeEnum moveType,
                                         bool bUpdateSiblings, bool bUpdateAncestors, bool bTop)
{
    OvTreeViewUpdateLock lock(this);
    const int nSourceIndex = GetNodeIndex(pSource);
    int nNewIndex = -1;
    TTreeNode* pNew = CreateNodeAt_(pSource, pTarget, moveType, nNewIndex);
    if (!pNew)
        return pSource;
    TTreeNode* const pSourceParent = pSource->Parent();

    if (OvTreeViewNodeData* pData = GetNodeData(pSource)) {
        UnlinkNodeData(pSource);
        pData->SetTreeNode(pNew);
        pNew->SetData(pData);
        pSource->SetData(nullptr);
    }
    if (NodeHasData(pNew))
        LinkNodeData(pNew);
    UpdateNodeCaption(pNew, false);

    for (TTreeNode* pChild = pSource->GetFirstChild(); pChild;) {
        TTreeNode* pNext = pChild->GetNextSibling();
        MoveSubtree_(pChild, pNew, mtAddLast, false, false, false);
        pChild = pNext;
    }

    if (bTop) {
        AdjustParentCount_(pSource, -1);
        AdjustParentCount_(pNew, +1);
    }
    TakeExpandedState_(pNew, pSource->Expanded());

    if (bUpdateAncestors) {
        // Climbing in step: from the same depth the common ancestors are refreshed once,
        // by the source's walk.
        TTreeNode* pUpSource = pSourceParent;
        TTreeNode* pUpNew = pNew->Parent();
        while (pUpSource || pUpNew) {
            if (pUpSource == pUpNew)
                pUpNew = nullptr;
            if (pUpSource) {
                UpdateNodeCaption(pUpSource, false);
                pUpSource = pUpSource->Parent();
            }
            if (pUpNew) {
                UpdateNodeCaption(pUpNew, false);
                pUpNew = pUpNew->Parent();
            }
        }
    }

    if (!bTop)
        return pNew;
    TTreeNode* const pOldNext = pSource->GetNextSibling();
    pSource->Delete();
    if (bUpdateSiblings) {
        const auto refreshFrom = [this](TTreeNode* pNode) {
            for (; pNode; pNode = pNode->GetNextSibling())
                UpdateNodeCaption(pNode, pNode->Expanded());
        };
        if (pNew->Parent() == pSourceParent) {
            refreshFrom(nSourceIndex >= nNewIndex ? pNew->GetNextSibling() : pOldNext);
        } else {
            refreshFrom(pOldNext);
            refreshFrom(pNew->GetNextSibling());
        }
    }
    return pNew;
}

TTreeNode* TOvTreeViewBase::InternalCopyNode(OvTreeViewCopyData& copyData, TTreeNode* pSource,
                                             TTreeNode* pTarget, MoveTypeEnum moveType, bool bUpdateSiblings)
{
    return CopySubtree_(copyData, pSource, pTarget, moveType, bUpdateSiblings, true);
}

TTreeNode* TOvTreeViewBase::CopySubtree_(OvTreeViewCopyData& copyData, TTreeNode* pSource, TTreeNode* pTarget,
                                         MoveTypeEnum moveType, bool bUpdateSiblings, bool bCounts)
{
    OvTreeViewUpdateLock lock(this);
    int nNewIndex = -1;
    TTreeNode* pNew = CreateNodeAt_(pSource, pTarget, moveType, nNewIndex);
    if (!pNew)
        return pSource;
    copyData.CopyNode(pSource, pNew);
    for (TTreeNode* pChild = pSource->GetFirstChild(); pChild; pChild = pChild->GetNextSibling())
        CopySubtree_(copyData, pChild, pNew, mtAddLast, false, false);
    if (bCounts)
        AdjustParentCount_(pNew, +1);
    TakeExpandedState_(pNew, pSource->Expanded());
    if (bUpdateSiblings)
        for (TTreeNode* pNode = pNew->GetNextSibling(); pNode; pNode = pNode->GetNextSibling())
            UpdateNodeCaption(pNode, pNode->Expanded());
    return pNew;
}

// ---- caption editing -----------------------------------------------------------------------

void TOvTreeViewBase::NodeCaptionEditing(TTreeNode*, bool& bAllow)
{
    if (GetEffectiveReadOnly())
        bAllow = false;
}

void TOvTreeViewBase::NodeCaptionEdited(TTreeNode*, WideString&) {}

void TOvTreeViewBase::TreeView_Editing(TObject*, TTreeNode* Node, bool& AllowEdit)
{
    NodeCaptionEditing(Node, AllowEdit);
}

void TOvTreeViewBase::TreeView_Edited(TObject*, TTreeNode* Node, Vcl::AnsiString& S)
{
    WideString caption(Vcl::AnsiToWindowText(S).c_str());
    NodeCaptionEdited(Node, caption);
    S = Vcl::WindowTextToAnsi(std::u16string(caption.c_str(), std::size_t(caption.Length())));
}

// ---- the clipboard -------------------------------------------------------------------------

Holdwell::CoPtr<Knobwork::IClipboardServer> TOvTreeViewBase::GetInterfaceProperty_ClipboardServer()
{
    return Holdwell::CoPtr<Knobwork::IClipboardServer>(Self());
}

Holdwell::CoPtr<Knobwork::IClipboardClient> TOvTreeViewBase::GetInterfaceProperty_ClipboardClient()
{
    return Holdwell::CoPtr<Knobwork::IClipboardClient>(Self());
}

namespace {

void Enable(TObject* pAction, bool bEnabled)
{
    if (auto* action = dynamic_cast<Vcl::TAction*>(pAction))
        action->SetEnabled(bEnabled);
}

} // namespace

void TOvTreeViewBase::UpdateAction_CopySelection(TObject* pAction)
{
    Enable(pAction, GetInterfaceProperty_ClipboardServer()->CanCopyToClipboard());
}

void TOvTreeViewBase::UpdateAction_CutSelection(TObject* pAction)
{
    Enable(pAction, GetInterfaceProperty_ClipboardServer()->CanCutToClipboard());
}

void TOvTreeViewBase::UpdateAction_PasteFromClipboard(TObject* pAction)
{
    Enable(pAction, GetInterfaceProperty_ClipboardClient()->CanPasteFromClipboard());
}

void TOvTreeViewBase::UpdateAction_DeleteSelection(TObject* pAction)
{
    Enable(pAction, CanDeleteSelection());
}

void TOvTreeViewBase::ExecuteAction_CopySelection(TObject*)
{
    GetInterfaceProperty_ClipboardServer()->CopyToClipboard();
}

void TOvTreeViewBase::ExecuteAction_CutSelection(TObject*)
{
    GetInterfaceProperty_ClipboardServer()->CutToClipboard();
}

void TOvTreeViewBase::ExecuteAction_PasteFromClipboard(TObject*)
{
    GetInterfaceProperty_ClipboardClient()->PasteFromClipboard();
}

bool TOvTreeViewBase::AllowClipboardOperations(const OvClipboardAcceptProxy* pProxy) const
{
    // The selection's description and the server's answers are the derived tree's,
    // which asks its objects: they are not const operations.
    auto* self = const_cast<TOvTreeViewBase*>(this);
    const OvDataInfo selected = self->GetSelectedObjectInfo1();
    const auto& kinds = pProxy->GetSupportedDataInfoObjects();
    for (int i = 0; i < kinds.Count(); ++i) {
        if (!(kinds[i] == selected))
            continue;
        const Holdwell::CoPtr<Knobwork::IClipboardServer> server =
            self->GetInterfaceProperty_ClipboardServer();
        if (pProxy->GetOperationType() == ovcotCopy) {
            if (server->CanCopyToClipboard())
                return true;
        } else {
            FAULTER_ASSERT(pProxy->GetOperationType() == ovcotCut, kUnit, __LINE__);
            if (server->CanCutToClipboard())
                return true;
        }
    }
    return false;
}

} // namespace orvBasePkg
