/*
 * Wraps a native tree view in a control whose nodes carry typed data and are filled on demand. An
 * expandable node starts with one empty placeholder row; expanding it replaces the placeholder
 * with queried rows, and collapsing it drops them and puts the placeholder back. Events of the
 * inner tree arrive at the TreeView_ handlers, several of which pass them to Do methods. Child and
 * root counts are worked out when first needed and kept until invalidated. A row owns its data
 * from AttachNodeData_ on, and TreeView_Deletion frees it.
 */
#include "ovtreeviewbase.h"

#include "ovcontrolbase.h"
#include "ovvclx_controlhelpers.h"
#include "treeview/ovtreeviewbase_impl.h"

#include <Faulter_Errors.h>
#include <Holdwell_ComObj.h>
#include <Textura_Functions.h>

#include <platform/vcl/vcl_classinfo.h>
#include <platform/vcl/vcl_forms.h>
#include <platform/winuser.h>

namespace orvBasePkg {

namespace {

constexpr const char* kUnit = "ovtreeviewbase";

// The inner tree of a tree that must exist.
Vcl::TCustomTreeView* InnerTree(TOvTreeViewBase* pTreeView)
{
    // Used in the initializer of OvTreeViewUpdateLock, where the assertion has to come before the
    // pointer is followed.
    FAULTER_ASSERT(pTreeView != nullptr, kUnit, __LINE__);
    return pTreeView->TreeView();
}

} // namespace

// ---- node data -----------------------------------------------------------------------------

OvTreeViewNodeData::OvTreeViewNodeData(TOvTreeViewBase* pTreeView, std::int32_t nType,
                                       const TOvTreeObject& object)
    : m_pTreeView(pTreeView), m_nType(nType), m_Object(object)
{}

OvTreeViewNodeData::~OvTreeViewNodeData() = default;

int OvTreeViewNodeData::GetExpandedImageIndex()
{
    // The data passes its own row back to the tree, so the row must have been set first;
    // AttachNodeData_ does that before it asks for images.
    return m_pTreeView->GetNodeExpandedImageIndex(m_pTreeNode);
}

int OvTreeViewNodeData::GetImageIndex()
{
    return m_pTreeView->GetNodeImageIndex(m_pTreeNode);
}

int OvTreeViewNodeData::GetStateImageIndex()
{
    return m_pTreeView->GetNodeStateImageIndex(m_pTreeNode);
}

bool OvTreeViewNodeData::IsExpandable()
{
    return GetChildCount() > 0;
}

std::int32_t OvTreeViewNodeData::GetChildCount()
{
    // A negative count means not known yet. The tree is asked once, and the answer is kept until
    // the count is invalidated.
    if (m_nChildCount < 0)
        ActualizeChildCount();
    // A count that is still negative would look unknown again and be asked for with each call, so
    // it is refused here.
    FAULTER_ASSERT(m_nChildCount >= 0, kUnit, __LINE__);
    return m_nChildCount;
}

void OvTreeViewNodeData::ActualizeChildCount()
{
    m_nChildCount = m_pTreeView->GetChildNodeCount_(m_pTreeNode);
}

void OvTreeViewNodeData::MustHaveType(std::int32_t nType) const
{
    // A guard for callers that go on to treat the object as one certain type: a match returns
    // silently, anything else throws with both type names.
    if (m_nType == nType)
        return;
    Faulter::ThrowException(u"TreeView node must have dataType %s, but currently it has dataType %s",
                            m_pTreeView->GetTypeName(nType), m_pTreeView->GetTypeName(m_nType));
}

void OvTreeViewNodeData::MustHaveType2(std::int32_t nType1, std::int32_t nType2) const
{
    if (m_nType == nType1 || m_nType == nType2)
        return;
    Faulter::ThrowException(u"TreeView node must have dataType %s or %s, but currently it has dataType %s",
                            m_pTreeView->GetTypeName(nType1), m_pTreeView->GetTypeName(nType2),
                            m_pTreeView->GetTypeName(m_nType));
}

// ---- locks ---------------------------------------------------------------------------------

TreeViewUpdateLock::TreeViewUpdateLock(Vcl::TCustomTreeView* pTreeView) : m_pTreeView(pTreeView)
{
    FAULTER_ASSERT(pTreeView != nullptr, kUnit, __LINE__);
    // Each BeginUpdate needs its EndUpdate, which the destructor supplies even when an exception
    // leaves the scope. The VCL counts the calls, so locks can nest.
    m_pTreeView->Items()->BeginUpdate();
}

TreeViewUpdateLock::~TreeViewUpdateLock()
{
    m_pTreeView->Items()->EndUpdate();
}

OvTreeViewUpdateLock::OvTreeViewUpdateLock(TOvTreeViewBase* pTreeView) : m_Lock(InnerTree(pTreeView)) {}

OvTreeViewSelectionLock::OvTreeViewSelectionLock(TOvTreeViewBase* pTreeView) : m_pTreeView(pTreeView)
{
    FAULTER_ASSERT(pTreeView != nullptr, kUnit, __LINE__);
    // Released in the destructor, so the lock lasts exactly as long as this object.
    m_pTreeView->m_SelectionLock.Lock();
}

OvTreeViewSelectionLock::~OvTreeViewSelectionLock()
{
    m_pTreeView->m_SelectionLock.UnLock();
}

// ---- class record and construction ---------------------------------------------------------

Vcl::TClass TOvTreeViewBase::ClassInfo()
{
    // Abstract: the derived trees publish the properties.
    static constexpr Vcl::TClassInfo kClass = {"TOvTreeViewBase", &TOvWinControl::ClassInfo};
    return &kClass;
}

Vcl::TClass TOvTreeViewBase::ClassType() const
{
    return ClassInfo();
}

TOvTreeViewBase::TOvTreeViewBase(Vcl::TComponent* Owner) : TOvWinControl(Owner)
{
    m_pClipboardServer.reset(std::make_unique<OvTreeViewBase_Impl::ClipboardServer>(this).release());
    m_pClipboardClient.reset(std::make_unique<OvTreeViewBase_Impl::ClipboardClient>(this).release());
    // This control is the owner and frees the inner tree with its other components.
    m_pTreeView = Vcl::Create<Vcl::TTreeView>(this);
    m_pTreeView->SetParent(this);
    m_pTreeView->SetAlign(Vcl::alClient);
    m_pTreeView->SetBorderStyle(Vcl::bsNone);
    m_pTreeView->SetBorderWidth(0);
    m_pTreeView->SetDragMode(Vcl::dmManual);
    // The selected row stays marked while the focus is in another control.
    m_pTreeView->SetHideSelection(false);
    m_pTreeView->SetParentFont(true);
    m_pTreeView->SetParentColor(true);
    m_pTreeView->SetParentShowHint(true);
    m_pTreeView->SetToolTips(false);
    // Plain assignments, no virtual calls: they belong here, not in AfterConstruction.
    m_OldTreeViewWndProc = m_pTreeView->WindowProc();
    // The previous procedure is stored just before this call; read afterwards, it would be the
    // replacement itself.
    m_pTreeView->SetWindowProc(Vcl::TWndMethod(this, &TOvTreeViewBase::TreeView_WndProc));
    using T = TOvTreeViewBase;
    m_pTreeView->OnChange = {this, &T::TreeView_OnChange};
    m_pTreeView->OnChanging = {this, &T::TreeView_OnChanging};
    m_pTreeView->OnClick = {this, &T::TreeView_Click};
    m_pTreeView->OnCustomDrawItem = {this, &T::TreeView_OnCustomDrawItem};
    m_pTreeView->OnAdvancedCustomDrawItem = {this, &T::TreeView_OnAdvancedCustomDrawItem};
    m_pTreeView->OnDblClick = {this, &T::TreeView_DblClick};
    m_pTreeView->OnCollapsed = {this, &T::TreeView_Collapsed};
    m_pTreeView->OnDeletion = {this, &T::TreeView_Deletion};
    m_pTreeView->OnStartDrag = {this, &T::TreeView_StartDrag};
    m_pTreeView->OnEndDrag = {this, &T::TreeView_EndDrag};
    m_pTreeView->OnDragDrop = {this, &T::TreeView_DragDrop};
    m_pTreeView->OnDragOver = {this, &T::TreeView_DragOver};
    m_pTreeView->OnEdited = {this, &T::TreeView_Edited};
    m_pTreeView->OnEditing = {this, &T::TreeView_Editing};
    m_pTreeView->OnExit = {this, &T::TreeView_Exit};
    m_pTreeView->OnExpanded = {this, &T::TreeView_Expanded};
    m_pTreeView->OnKeyDown = {this, &T::TreeView_KeyDown};
    m_pTreeView->OnKeyPress = {this, &T::TreeView_KeyPress};
    m_pTreeView->OnMouseMove = {this, &T::TreeView_MouseMove};
    // During construction there is no window yet, so IsHScrollInvisible answers false without
    // asking for the scroll bar.
    m_bHScrollInvisible = IsHScrollInvisible();
}

TOvTreeViewBase::~TOvTreeViewBase() = default;

void TOvTreeViewBase::AfterConstruction()
{
    TOvWinControl::AfterConstruction();
    // Done here rather than in the constructor: the derived constructors have finished, so the
    // calls for icon counts, sizes and bitmaps reach the derived class.
    CreateTreeViewImages();
    SetDragMode(Vcl::dmManual);
}

void TOvTreeViewBase::BeforeDestruction()
{
    TOvWinControl::BeforeDestruction();
    // Rows are cleared while the object is still whole, because their deletion runs
    // TreeView_Deletion, which calls UnlinkNodeData and frees the data.
    if (m_pTreeView)
        Empty();
}

void TOvTreeViewBase::Dispatch(Vcl::TMessage& Message)
{
    switch (Message.Msg) {
    case platform::WM_ERASEBKGND:
        // The inner tree covers the client area.
        Message.Result = 1;
        return;
    case WM_ANOTHERCONTROLLOSTFOCUS:
        WMAnotherControlLostFocus(Message);
        break;
    case Vcl::CM_MOUSELEAVE:
        HideInsertMark();
        break;
    default:
        break;
    }
    TOvWinControl::Dispatch(Message);
}

HRESULT TOvTreeViewBase::QueryInterface_(REFIID iid, void** out)
{
    // The two clipboard interfaces are answered by helper objects that belong to this control;
    // other requests go to the base class.
    if (Holdwell::AnswerInterface<Knobwork::IClipboardServer>(iid, m_pClipboardServer.get(), out) ||
        Holdwell::AnswerInterface<Knobwork::IClipboardClient>(iid, m_pClipboardClient.get(), out))
        return S_OK;
    return TOvWinControl::QueryInterface_(iid, out);
}

bool TOvTreeViewBase::GetEffectiveReadOnly() const
{
    return m_bReadOnly;
}

Vcl::TFormBorderStyle TOvTreeViewBase::GetDefaultBorderStyle() const
{
    return Vcl::bsSingle;
}

bool TOvTreeViewBase::Focused()
{
    // To the outside the control counts as focused while its inner tree has the focus, which is
    // the usual case after DoEnter.
    return TOvWinControl::Focused() || (m_pTreeView && m_pTreeView->Focused());
}

void TOvTreeViewBase::DoEnter()
{
    TOvWinControl::DoEnter();
    // The focus belongs in the inner tree, which covers the control.
    PostFocusToControl(m_pTreeView);
}

void TOvTreeViewBase::DoAfterChange()
{
    TOvWinControl::DoAfterChange();
    // Closes the BeginUpdate of DoBeforeChange. The two have to be called in pairs, or the inner
    // tree stays frozen.
    m_pTreeView->Items()->EndUpdate();
}

void TOvTreeViewBase::DoBeforeChange()
{
    TOvWinControl::DoBeforeChange();
    m_pTreeView->Items()->BeginUpdate();
}

Vcl::TRect TOvTreeViewBase::getClientRect()
{
    // Without a window the system cannot be asked, and asking for the handle would create one, so
    // the VCL's own rectangle is used.
    if (!HandleAllocated())
        return ClientRect();
    platform::RECT r{};
    platform::GetClientRect(Handle(), &r);
    return Vcl::TRect{r.left, r.top, r.right, r.bottom};
}

int TOvTreeViewBase::GetClientWidth()
{
    const Vcl::TRect r = getClientRect();
    return r.right - r.left;
}

int TOvTreeViewBase::GetClientHeight()
{
    const Vcl::TRect r = getClientRect();
    return r.bottom - r.top;
}

// ---- properties ----------------------------------------------------------------------------

void TOvTreeViewBase::_SetReadOnly(bool value)
{
    if (value == m_bReadOnly)
        return;
    m_bReadOnly = value;
    // The inner tree receives the effective state, not the bare value, so that both follow the
    // same rule.
    m_pTreeView->SetReadOnly(GetEffectiveReadOnly());
}

bool TOvTreeViewBase::_GetShowLines() const
{
    return m_pTreeView ? m_pTreeView->ShowLines() : true;
}

void TOvTreeViewBase::_SetShowLines(bool value)
{
    if (m_pTreeView)
        m_pTreeView->SetShowLines(value);
}

Vcl::TSortType TOvTreeViewBase::_GetSortType() const
{
    return m_pTreeView ? m_pTreeView->SortType() : Vcl::stNone;
}

void TOvTreeViewBase::_SetSortType(Vcl::TSortType value)
{
    if (m_pTreeView)
        m_pTreeView->SetSortType(value);
}

// ---- queries -------------------------------------------------------------------------------

OvTreeViewNodeData* TOvTreeViewBase::GetNodeData(Vcl::TTreeNode* pNode)
{
    // A placeholder row has no data, so null means either no row or a placeholder.
    return pNode ? static_cast<OvTreeViewNodeData*>(pNode->Data()) : nullptr;
}

const OvTreeViewNodeData* TOvTreeViewBase::GetNodeData(const Vcl::TTreeNode* pNode)
{
    return pNode ? static_cast<const OvTreeViewNodeData*>(pNode->Data()) : nullptr;
}

bool TOvTreeViewBase::NodeHasData(const Vcl::TTreeNode* pNode)
{
    return GetNodeData(pNode) != nullptr;
}

std::int32_t TOvTreeViewBase::GetNodeDataType(const Vcl::TTreeNode* pNode)
{
    const OvTreeViewNodeData* pData = GetNodeData(pNode);
    // -1 stands for no type: no node, or a node without data.
    return pData ? pData->GetType() : -1;
}

std::int32_t TOvTreeViewBase::GetSelectedNodeDataType() const
{
    return GetNodeDataType(GetSelectedNode_());
}

TOvTreeObject TOvTreeViewBase::GetNodeObject(const Vcl::TTreeNode* pNode)
{
    const OvTreeViewNodeData* pData = GetNodeData(pNode);
    return pData ? pData->GetObject() : TOvTreeObject();
}

TOvTreeObject TOvTreeViewBase::GetSelectedObject() const
{
    return GetNodeObject(GetSelectedNode_());
}

std::int32_t TOvTreeViewBase::GetChildNodeCount(Vcl::TTreeNode* pNode)
{
    OvTreeViewNodeData* pData = GetNodeData(pNode);
    // The count comes from the node data and may be worked out by this call. It can differ from
    // the number of rows, as a collapsed node with 5 children holds one placeholder.
    return pData ? pData->GetChildCount() : 0;
}

std::int32_t TOvTreeViewBase::GetRootNodeCount()
{
    ActualizeRootNodeCount();
    return m_nRootNodeCount;
}

void TOvTreeViewBase::ActualizeRootNodeCount()
{
    // -1 marks the count as unknown; Empty sets it back to that, so that the next request counts
    // again.
    if (m_nRootNodeCount == -1)
        m_nRootNodeCount = GetRootNodeCount_();
}

Vcl::TTreeNode* TOvTreeViewBase::GetRootNode(int index) const
{
    Vcl::TTreeNode* pNode = m_pTreeView->Items()->GetFirstNode();
    // Steps from sibling to sibling. With three roots, index 2 gives the last one and index 3 runs
    // off the end to null.
    for (int i = 0; pNode && i < index; ++i)
        pNode = pNode->GetNextSibling();
    // The loop does not run for a negative index and would leave the first root, so that case is
    // turned into null here.
    return index < 0 ? nullptr : pNode;
}

int TOvTreeViewBase::GetNodeIndex(const Vcl::TTreeNode* pNode) const
{
    if (!pNode)
        return -1;
    // Below the top level the row knows its position. A root is found by counting from the first
    // one, which takes longer the further down it stands.
    if (pNode->Parent())
        return pNode->Index();
    int index = 0;
    for (Vcl::TTreeNode* pRoot = m_pTreeView->Items()->GetFirstNode(); pRoot;
         pRoot = pRoot->GetNextSibling()) {
        if (pRoot == pNode)
            return index;
        ++index;
    }
    return -1;
}

bool TOvTreeViewBase::NodeIsDescendantOf(const Vcl::TTreeNode* pNode1, const Vcl::TTreeNode* pNode2)
{
    FAULTER_ASSERT(pNode1 != nullptr, kUnit, __LINE__);
    if (!pNode2)
        return false;
    // The walk begins at the parent, so a node is not its own descendant.
    for (const Vcl::TTreeNode* pUp = pNode1->Parent(); pUp; pUp = pUp->Parent())
        if (pUp == pNode2)
            return true;
    return false;
}

bool TOvTreeViewBase::NodeIsExpandable(Vcl::TTreeNode* pNode)
{
    OvTreeViewNodeData* pData = GetNodeData(pNode);
    return pData && pData->IsExpandable();
}

Vcl::TTreeNode* TOvTreeViewBase::GetSelectedNode_() const
{
    return m_pTreeView->Selected();
}

void TOvTreeViewBase::SetSelectedNode_(Vcl::TTreeNode* pNode)
{
    m_pTreeView->SetSelected(pNode);
}

void TOvTreeViewBase::Empty()
{
    m_pTreeView->Items()->Clear();
    // The root count described rows that are gone now and is marked as unknown.
    m_nRootNodeCount = -1;
}

bool TOvTreeViewBase::IsHScrollInvisible()
{
    // False also means that there is no window to look at, not just that the bar is visible.
    if (!HandleAllocated() || !m_pTreeView)
        return false;
    platform::SCROLLBARINFO info{};
    info.cbSize = sizeof(platform::SCROLLBARINFO);
    if (!platform::GetScrollBarInfo(m_pTreeView->Handle(), platform::OBJID_HSCROLL, &info))
        Faulter::CheckSysError(platform::GetLastError());
    // The first element of rgstate describes the scroll bar itself, the others its parts.
    return (info.rgstate[0] & platform::STATE_SYSTEM_INVISIBLE) != 0;
}

// ---- adding nodes --------------------------------------------------------------------------

void TOvTreeViewBase::AttachNodeData_(Vcl::TTreeNode* pNode, std::unique_ptr<OvTreeViewNodeData> pNodeData,
                                      bool bStateIndex)
{
    // The data must know its row before the calls below ask it for a child count or the tree for
    // an image.
    if (pNodeData)
        pNodeData->SetTreeNode(pNode);
    // From here on the row owns the data, and TreeView_Deletion takes it back and frees it.
    pNode->SetData(pNodeData.release());
    // Gives an expandable new row its placeholder, so that it can be opened before its children
    // are loaded.
    if (!pNode->Expanded())
        UpdateCollapsedNode(pNode, true);
    const int image = GetNodeImageIndex(pNode);
    pNode->SetImageIndex(image);
    pNode->SetSelectedIndex(image);
    if (bStateIndex)
        pNode->SetStateIndex(GetNodeStateImageIndex(pNode));
    // Comes last, with the data, the child rows and the images of the row in place.
    LinkNodeData(pNode);
}

void TOvTreeViewBase::UpdateFollowingCaptions_(Vcl::TTreeNode* pNode)
{
    // Brings up to date the captions that may depend on a row's position: a new row moves those
    // behind it, including the rows below them.
    for (Vcl::TTreeNode* pSibling = pNode->GetNextSibling(); pSibling; pSibling = pSibling->GetNextSibling())
        UpdateNodeCaption(pSibling, true);
}

// Adds a row as first or last child of pParent, or at the top level when pParent is null. Returns
// null if CanAddNode refuses; the data was passed by value and is then freed.
Vcl::TTreeNode* TOvTreeViewBase::AddNode(Vcl::TTreeNode* pParent,
                                         std::unique_ptr<OvTreeViewNodeData> pNodeData, bool bLast,
                                         bool bUpdateCaptions)
{
    if (!CanAddNode(pParent, pNodeData.get(), bLast))
        return nullptr;
    Vcl::TTreeNodes* pItems = m_pTreeView->Items();
    Vcl::TTreeNode* pNode = nullptr;
    if (pParent)
        pNode = bLast ? pItems->AddChild(pParent, "") : pItems->AddChildFirst(pParent, "");
    else
        pNode = bLast ? pItems->Add(nullptr, "") : pItems->AddFirst(nullptr, "");
    AttachNodeData_(pNode, std::move(pNodeData), true);
    if (bUpdateCaptions) {
        UpdateNodeCaption(pNode, false);
        // A row added last moves no other. With B and C present, adding A in front shifts both, so
        // their captions are written again.
        if (!bLast)
            UpdateFollowingCaptions_(pNode);
    }
    DoNodeAdded(pNode);
    return pNode;
}

// Inserts a row directly before or after pNode. A null pNode means the start or the end of the top
// level. When CanInsertNode refuses, the result is null and the data is freed.
Vcl::TTreeNode* TOvTreeViewBase::InsertNode(Vcl::TTreeNode* pNode,
                                            std::unique_ptr<OvTreeViewNodeData> pNodeData, bool bBefore,
                                            bool bUpdateCaptions)
{
    if (!CanInsertNode(pNode, pNodeData.get(), bBefore))
        return nullptr;
    Vcl::TTreeNodes* pItems = m_pTreeView->Items();
    Vcl::TTreeNode* pNew = nullptr;
    if (!pNode)
        pNew = bBefore ? pItems->AddFirst(nullptr, "") : pItems->Add(nullptr, "");
    else if (bBefore)
        pNew = pItems->Insert(pNode, "");
    else if (Vcl::TTreeNode* pNext = pNode->GetNextSibling())
        pNew = pItems->Insert(pNext, "");
    else
        pNew = pNode->Parent() ? pItems->AddChild(pNode->Parent(), "") : pItems->Add(nullptr, "");
    AttachNodeData_(pNew, std::move(pNodeData), false);
    if (bUpdateCaptions) {
        UpdateNodeCaption(pNew, false);
        UpdateFollowingCaptions_(pNew);
    }
    return pNew;
}

// Brings the child rows of a collapsed node into line with its child count: an expandable node
// gets a placeholder if it has no rows, and any other node loses its rows.
void TOvTreeViewBase::UpdateCollapsedNode(Vcl::TTreeNode* pNode, bool bInvalidateChildCount)
{
    FAULTER_ASSERT(!pNode->Expanded(), kUnit, __LINE__);
    // Must come before NodeIsExpandable, which would otherwise answer from the old count.
    if (bInvalidateChildCount)
        if (OvTreeViewNodeData* pData = GetNodeData(pNode))
            pData->InvalidateChildCount();
    OvTreeViewUpdateLock lock(this);
    if (NodeIsExpandable(pNode)) {
        if (pNode->Count() == 0)
            m_pTreeView->Items()->AddChild(pNode, "");
    } else {
        pNode->DeleteChildren();
    }
}

// Replaces the rows below pNode with newly queried ones and leaves the node expanded. The node
// must not be null.
void TOvTreeViewBase::QueryChildNodes(Vcl::TTreeNode* pNode)
{
    ScreenCursor hourglass(Vcl::crHourGlass);
    OvTreeViewUpdateLock lock(this);
    // The refill deletes the node's descendants: a top item among them would be gone,
    // so the node itself takes its place.
    Vcl::TTreeNode* pTop = m_pTreeView->TopItem();
    if (!pTop || NodeIsDescendantOf(pTop, pNode))
        pTop = pNode;
    pNode->DeleteChildren();
    AddChildNodes(pNode);
    // Raises the expanded event again, but DoNodeExpanded returns at once, as the placeholder is
    // gone by now.
    pNode->SetExpanded(true);
    m_pTreeView->SetTopItem(pTop);
}

// ---- expanding and collapsing --------------------------------------------------------------

namespace {

// The only child is a placeholder: the node was never filled.
bool HoldsPlaceholder(Vcl::TTreeNode* pNode)
{
    // Count is tested first, so that GetFirstChild is not null when its data is read. A node with
    // one real child does not match, because that child has data.
    return pNode->Count() == 1 && !pNode->GetFirstChild()->Data();
}

} // namespace

void TOvTreeViewBase::DoNodeExpanded(Vcl::TTreeNode* pNode)
{
    FAULTER_ASSERT(pNode != nullptr, kUnit, __LINE__);
    // A node that was filled before is left as it is; the query runs just for a node that still
    // holds its placeholder.
    if (m_bExpandCollapseLocked || !HoldsPlaceholder(pNode))
        return;
    ScreenCursor hourglass(Vcl::crHourGlass);
    OvTreeViewUpdateLock lock(this);
    DoBeforeNodeExpanded(pNode);
    QueryChildNodes(pNode);
    const int image = GetNodeExpandedImageIndex(pNode);
    pNode->SetImageIndex(image);
    pNode->SetSelectedIndex(image);
}

void TOvTreeViewBase::DoNodeCollapsed(Vcl::TTreeNode* pNode)
{
    FAULTER_ASSERT(pNode != nullptr, kUnit, __LINE__);
    if (m_bExpandCollapseLocked)
        return;
    OvTreeViewUpdateLock lock(this);
    // Dropping the rows means that the next expansion queries them afresh. The child count is
    // invalidated too, so a node that has lost its children no longer gets a placeholder.
    const auto restore = [&] {
        pNode->DeleteChildren();
        UpdateCollapsedNode(pNode, true);
        const int image = GetNodeImageIndex(pNode);
        pNode->SetImageIndex(image);
        pNode->SetSelectedIndex(image);
        pNode->SetStateIndex(GetNodeStateImageIndex(pNode));
    };
    try {
        DoBeforeNodeCollapsed(pNode);
    } catch (...) {
        // The node is already collapsed on the screen, so its rows and images are put in order
        // even if the derived hook fails; the error then goes on to the caller.
        restore();
        throw;
    }
    restore();
}

void TOvTreeViewBase::TreeView_Expanded(Vcl::TObject*, Vcl::TTreeNode* Node)
{
    DoNodeExpanded(Node);
}

void TOvTreeViewBase::TreeView_Collapsed(Vcl::TObject*, Vcl::TTreeNode* Node)
{
    // A row can collapse while it is being deleted. Restoring it then would add a placeholder to a
    // node that is about to go.
    if (Node && Node->Deleting())
        return;
    DoNodeCollapsed(Node);
}

void TOvTreeViewBase::TreeView_Deletion(Vcl::TObject*, Vcl::TTreeNode* Node)
{
    if (!Node || !Node->Data())
        return;
    // Unlinking happens while the row still carries its data, so that GetNodeData works inside the
    // call. Placeholders have left already, as they own nothing.
    UnlinkNodeData(Node);
    std::unique_ptr<OvTreeViewNodeData> pData(static_cast<OvTreeViewNodeData*>(Node->Data()));
    // The row lets go of the pointer before the data is freed at the end of the scope.
    Node->SetData(nullptr);
}

// ---- captions ------------------------------------------------------------------------------

namespace {

// Each white-space character one space (bCollapseRuns false), or each run one space.
std::u16string SpacedCaption(const Textura::StringT<char16_t>& caption, bool bCollapseRuns)
{
    std::u16string out;
    // The result is at most as long as the caption, since a character is copied, replaced by one
    // space or dropped.
    out.reserve(std::size_t(caption.Length()));
    bool bInRun = false;
    for (int i = 0; i < caption.Length(); ++i) {
        const char16_t c = caption[i];
        if (!Textura::IsSpace(c)) {
            out.push_back(c);
            // Ends the run: for "a", two tabs and "b", collapsing gives "a b" with one space,
            // otherwise there are two. Runs at either end shrink to one space but are not trimmed
            // away.
            bInRun = false;
        } else if (!bCollapseRuns || !bInRun) {
            out.push_back(u' ');
            bInRun = true;
        }
    }
    return out;
}

} // namespace

void TOvTreeViewBase::UpdateNodeCaption(Vcl::TTreeNode* pNode, bool bRecursive)
{
    if (!bRecursive || pNode->Count() == 0) {
        pNode->SetText(Vcl::WindowTextToAnsi(SpacedCaption(GetNodeCaption(pNode), false)));
        return;
    }
    // The calls for the children take the same lock again; painting resumes when the outermost one
    // is released.
    OvTreeViewUpdateLock lock(this);
    pNode->SetText(Vcl::WindowTextToAnsi(SpacedCaption(GetNodeCaption(pNode), true)));
    for (Vcl::TTreeNode* pChild = pNode->GetFirstChild(); pChild; pChild = pChild->GetNextSibling())
        UpdateNodeCaption(pChild, true);
}

void TOvTreeViewBase::UpdateChildNodeCaptions(Vcl::TTreeNode* pNode)
{
    // Reaches the direct children and goes no deeper.
    for (Vcl::TTreeNode* pChild = pNode->GetFirstChild(); pChild; pChild = pChild->GetNextSibling())
        UpdateNodeCaption(pChild, false);
}

void TOvTreeViewBase::UpdateNodeCaptionsUp(Vcl::TTreeNode* pNode)
{
    // Starts with pNode itself and ends at its root; a null node does nothing.
    for (; pNode; pNode = pNode->Parent())
        UpdateNodeCaption(pNode, false);
}

// ---- icons ---------------------------------------------------------------------------------

void TOvTreeViewBase::CreateTreeViewImages()
{
    FAULTER_ASSERT(m_pTreeView != nullptr, kUnit, __LINE__);
    // The lists may be made once. A second call would replace pointers to lists that this control
    // still owns.
    FAULTER_ASSERT(!m_pTreeViewImages && !m_pTreeViewStateImages, kUnit, __LINE__);
    InitTreeViewImages(m_pTreeViewImages);
    InitTreeViewStateImages(m_pTreeViewStateImages);
    // A list without icons is still null at this point, and the inner tree then shows no images of
    // that kind.
    m_pTreeView->SetImages(m_pTreeViewImages);
    m_pTreeView->SetStateImages(m_pTreeViewStateImages);
}

void TOvTreeViewBase::InitImages_(Vcl::TImageList*& pList, int count, bool bState)
{
    FAULTER_ASSERT(count >= 0, kUnit, __LINE__);
    // Leaves pList null, so that no empty image list is made.
    if (count == 0)
        return;
    Vcl::TSize size{};
    if (bState)
        GetTreeViewStateIconSize(size);
    else
        GetTreeViewIconSize(size);
    pList = Vcl::Create<Vcl::TImageList>(this);
    // The size is set before the first image goes in, because all images of a list share it.
    pList->SetWidth(size.cx);
    pList->SetHeight(size.cy);
    Vcl::TOwnedPtr<Vcl::TBitmap> pBitmap = Vcl::CreateOwned<Vcl::TBitmap>();
    for (int i = 0; i < count; ++i) {
        // Set anew for each icon, so that a colour chosen for one does not carry over to the next.
        Vcl::TColor transparent = Vcl::clFuchsia;
        if (bState)
            GetTreeViewStateIcon(i, pBitmap.get(), transparent);
        else
            GetTreeViewIcon(i, pBitmap.get(), transparent);
        // The list copies the pixels, which lets one bitmap serve for all icons. Adding them in
        // order gives icon i the list index i.
        pList->AddMasked(pBitmap.get(), transparent);
    }
}

void TOvTreeViewBase::InitTreeViewImages(Vcl::TImageList*& pList)
{
    InitImages_(pList, GetTreeViewIconCount(), false);
}

void TOvTreeViewBase::InitTreeViewStateImages(Vcl::TImageList*& pList)
{
    InitImages_(pList, GetTreeViewStateIconCount(), true);
}

// ---- the inner tree's other events ---------------------------------------------------------

void TOvTreeViewBase::TreeView_OnCustomDrawItem(Vcl::TCustomTreeView*, Vcl::TTreeNode* Node,
                                                Vcl::TCustomDrawState State, bool& DefaultDraw)
{
    // Hands over the inner tree's canvas, as that is where the rows are painted. DefaultDraw goes
    // through by reference, so the hook's answer reaches the native tree.
    DoCustomDrawItem(m_pTreeView->Canvas(), Node, State, DefaultDraw);
}

void TOvTreeViewBase::TreeView_OnAdvancedCustomDrawItem(Vcl::TCustomTreeView* Sender, Vcl::TTreeNode* Node,
                                                        Vcl::TCustomDrawState State,
                                                        Vcl::TCustomDrawStage Stage, bool& PaintImages,
                                                        bool& DefaultDraw)
{
    DoAdvancedCustomDrawItem(Sender, Node, State, Stage, PaintImages, DefaultDraw);
}

} // namespace orvBasePkg
