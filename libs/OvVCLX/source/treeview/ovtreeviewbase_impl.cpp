// The clipboard objects and what the base answers for the derived trees' operations.
#include "treeview/ovtreeviewbase_impl.h"

#include <platform/vcl/vcl_actions.h>

namespace orvBasePkg {

namespace OvTreeViewBase_Impl {

// Gives access to a tree's clipboard operations through two small objects, and supplies the
// default behaviour that a derived tree starts from. ClipboardServer handles copy and cut,
// ClipboardClient handles paste; both forward to their owner tree and ask its permission again
// before acting. The base refuses that permission, so a derived tree has to override the test
// together with the operation.
void Delete(ClipboardServer* p)
{
    std::default_delete<ClipboardServer>()(p);
}

// std::default_delete does not compile for an incomplete type, so the deletion sits where the full
// class is known. Null is harmless.
void Delete(ClipboardClient* p)
{
    std::default_delete<ClipboardClient>()(p);
}

// pOwner must not be null, because GetUnknown_ is called on it during construction.
ClipboardServer::ClipboardServer(TOvTreeViewBase* pOwner) : m_pOwner(pOwner), m_Unknown(pOwner->GetUnknown_())
{}

bool ClipboardServer::CanCopyToClipboard()
{
    return m_pOwner->CanCopyToClipboard_();
}

bool ClipboardServer::CanCutToClipboard()
{
    return m_pOwner->CanCutToClipboard_();
}

void ClipboardServer::CopyToClipboard()
{
    if (m_pOwner->CanCopyToClipboard_())
        m_pOwner->CopyToClipboard_();
}

void ClipboardServer::CutToClipboard()
{
    if (m_pOwner->CanCutToClipboard_())
        m_pOwner->CutToClipboard_();
}

ClipboardClient::ClipboardClient(TOvTreeViewBase* pOwner) : m_pOwner(pOwner), m_Unknown(pOwner->GetUnknown_())
{}

bool ClipboardClient::CanPasteFromClipboard()
{
    return m_pOwner->CanPasteFromClipboard_();
}

void ClipboardClient::PasteFromClipboard()
{
    if (m_pOwner->CanPasteFromClipboard_())
        m_pOwner->PasteFromClipboard_();
}

} // namespace OvTreeViewBase_Impl

// ---- the base's answers --------------------------------------------------------------------
//
// What the derived trees decide: the base refuses or does nothing; the trees that
// support moves, deletion and the clipboard override these.

using Vcl::TObject;
using Vcl::TTreeNode;
using WideString = TOvTreeViewBase::WideString;

// Adding a node is allowed by default, as is inserting one below; a derived tree overrides these
// to veto.
bool TOvTreeViewBase::CanAddNode(TTreeNode*, const OvTreeViewNodeData*, bool)
{
    return true;
}

bool TOvTreeViewBase::CanDeleteSelection()
{
    return false;
}

bool TOvTreeViewBase::CanInsertNode(TTreeNode*, const OvTreeViewNodeData*, bool)
{
    return true;
}

bool TOvTreeViewBase::CanMoveNodeDown(TTreeNode*)
{
    return false;
}

bool TOvTreeViewBase::CanMoveNodeUp(TTreeNode*)
{
    return false;
}

bool TOvTreeViewBase::DeleteSelection()
{
    return false;
}

OvDragObjectInfo TOvTreeViewBase::GetSelectedObjectInfo()
{
    return OvDragObjectInfo(u"Undefined", 0);
}

OvDataInfo TOvTreeViewBase::GetSelectedObjectInfo1()
{
    return OvDataInfo(u"Undefined", 0);
}

void TOvTreeViewBase::MoveNodeDown(TTreeNode*) {}
void TOvTreeViewBase::MoveNodeUp(TTreeNode*) {}

bool TOvTreeViewBase::ShowObject(const TOvTreeObject&, TTreeNode*& pNode, bool)
{
    // The out parameter is cleared, so a caller cannot go on with a node from an earlier search.
    pNode = nullptr;
    return false;
}

bool TOvTreeViewBase::CanCopyToClipboard_()
{
    return false;
}

bool TOvTreeViewBase::CanCutToClipboard_()
{
    return false;
}

void TOvTreeViewBase::CopyToClipboard_() {}
void TOvTreeViewBase::CutToClipboard_() {}

bool TOvTreeViewBase::CanPasteFromClipboard_()
{
    return false;
}

void TOvTreeViewBase::PasteFromClipboard_() {}

void TOvTreeViewBase::AddChildNodes(TTreeNode*) {}

bool TOvTreeViewBase::CanMoveNode_(TTreeNode*, TTreeNode*, MoveTypeEnum)
{
    return false;
}

void TOvTreeViewBase::DoBeforeNodeCollapsed(TTreeNode* pNode)
{
    // Selecting the node before it closes keeps the selection from staying on a child about to be
    // hidden.
    SetSelectedNode_(pNode);
}

void TOvTreeViewBase::DoBeforeNodeExpanded(TTreeNode* pNode)
{
    SetSelectedNode_(pNode);
}

void TOvTreeViewBase::DoCustomDrawItem(Vcl::TCanvas* pCanvas, TTreeNode* pNode, Vcl::TCustomDrawState state,
                                       bool& bDefaultDraw)
{
    // Without a handler, bDefaultDraw keeps the value the caller gave it.
    if (m_OnCustomDrawItem)
        m_OnCustomDrawItem(this, pCanvas, pNode, state, bDefaultDraw);
}

void TOvTreeViewBase::DoNodeAdded(TTreeNode*) {}

int TOvTreeViewBase::GetNodeExpandedImageIndex(TTreeNode* pNode)
{
    // A tree that overrides GetNodeImageIndex alone shows the same image for open and closed
    // nodes.
    return GetNodeImageIndex(pNode);
}

int TOvTreeViewBase::GetNodeImageIndex(TTreeNode*)
{
    return -1;
}

int TOvTreeViewBase::GetNodeStateImageIndex(TTreeNode*)
{
    return -1;
}

WideString TOvTreeViewBase::GetSelectionTitle()
{
    // An empty title makes SetTitledCaption_ choose the plain captions.
    return WideString();
}

int TOvTreeViewBase::GetToolBarImageCount()
{
    // Has to match the number of bitmaps in InitToolBarImages.
    return 5;
}

WideString TOvTreeViewBase::GetTypeName(std::int32_t nType)
{
    // Type -1 gives "Unknown"; another value, say 7, gives an empty string.
    return nType == -1 ? WideString(u"Unknown") : WideString();
}

void TOvTreeViewBase::LinkNodeData(TTreeNode*) {}
void TOvTreeViewBase::MoveNode_(TTreeNode*&, TTreeNode*, MoveTypeEnum) {}

void TOvTreeViewBase::UnlinkNodeData(TTreeNode*) {}

} // namespace orvBasePkg
