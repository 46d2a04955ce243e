// TOvTreeViewBase: the abstract tree control under the document, index and
// definition trees. A windowed control filled by an inner class-library tree view,
// with
//   - typed node data: every real node's Data is an OvTreeViewNodeData that the node
//     owns (freed when the node goes), holding a data type of the derived tree, the
//     object the node shows and a cached child count;
//   - lazy expansion: a collapsed expandable node holds one placeholder child without
//     data; its real children are asked (AddChildNodes) when it is expanded and thrown
//     away when it is collapsed, so every expansion asks again with fresh counts;
//   - an update lock (no repainting) and a selection lock (every change of selection
//     refused, by the user or by code);
//   - captions and icons asked through virtual operations;
//   - navigation in reading order (pre-order) that fills collapsed nodes on the way.
//
// A node finds its object through Data; the way back is the derived tree's
// ShowObject. The base carries out moves, copies, caption edits, the commands, the
// tool bar, the keys and dragging nodes between trees of this family; what may move
// and what a move means to the objects are the derived trees' (CanMoveNode_,
// MoveNode_ and the clipboard, delete and up/down hooks, which refuse here).
//
// Main thread only.
#pragma once

#include "ovvclx_clipboardhelpers.h"
#include "ovvclx_draganddrophelpers.h"
#include "ovvclx_dynamicdatahelpers.h"
#include "ovwincontrol.h"

#include <Faulter_Errors.h>
#include <Holdwell_CoPtr.h>
#include <Holdwell_RefPtr.h>
#include <Textura_String.h>
#include <ZEPT_Locks.h>
#include <ZEPT_Value.h>
#include <knobwork_clipboardutils.h>

#include <platform/vcl/vcl_actions.h>
#include <platform/vcl/vcl_bitmap.h>
#include <platform/vcl/vcl_classinfo.h>
#include <platform/vcl/vcl_toolbar.h>
#include <platform/vcl/vcl_treeview.h>

#include <cstdint>
#include <memory>

namespace orvBasePkg {

class TOvTreeViewBase;

namespace OvTreeViewBase_Impl {
class ClipboardServer;
class ClipboardClient;
void Delete(ClipboardServer* p);
void Delete(ClipboardClient* p);
struct Deleter
{
    template <class T>
    void operator()(T* p) const
    {
        Delete(p);
    }
};
} // namespace OvTreeViewBase_Impl

using TOvTreeObject = ZEPT::Value<Holdwell::RefPtr<ZEPT::IValue>>;
using TOvTVCustomDrawItemEvent =
    Vcl::TEvent<void(Vcl::TObject* Sender, Vcl::TCanvas* Canvas, Vcl::TTreeNode* Node,
                     Vcl::TCustomDrawState State, bool& DefaultDraw)>;

// The data of a real node. The node owns it from AddNode or InsertNode until the node
// is deleted; the tree it names outlives it.
class OvTreeViewNodeData
{
public:
    OvTreeViewNodeData(TOvTreeViewBase* pTreeView, std::int32_t nType, const TOvTreeObject& object);
    virtual ~OvTreeViewNodeData();
    OvTreeViewNodeData(const OvTreeViewNodeData&) = delete;
    OvTreeViewNodeData& operator=(const OvTreeViewNodeData&) = delete;

    virtual int GetExpandedImageIndex();
    virtual int GetImageIndex();
    // GetChildCount() > 0.
    virtual bool IsExpandable();

    TOvTreeViewBase* GetTreeView() const noexcept { return m_pTreeView; }
    Vcl::TTreeNode* GetTreeNode() const noexcept { return m_pTreeNode; }
    void SetTreeNode(Vcl::TTreeNode* pNode) noexcept { m_pTreeNode = pNode; }
    std::int32_t GetType() const noexcept { return m_nType; }
    void SetType(std::int32_t nType) noexcept { m_nType = nType; }
    TOvTreeObject GetObject() const { return m_Object; }
    // Asks the tree's GetChildNodeCount_ while the cache is negative; one still
    // negative afterwards is an assertion.
    std::int32_t GetChildCount();
    void ActualizeChildCount();
    void InvalidateChildCount() noexcept { m_nChildCount = -1; }
    // The cached count as it is, -1 when not asked; a move of a child adjusts it.
    std::int32_t KnownChildCount() const noexcept { return m_nChildCount; }
    void SetKnownChildCount(std::int32_t nCount) noexcept { m_nChildCount = nCount; }
    int GetStateImageIndex();
    // Raise "TreeView node must have dataType …" with the tree's type names.
    void MustHaveType(std::int32_t nType) const;
    void MustHaveType2(std::int32_t nType1, std::int32_t nType2) const;

private:
    TOvTreeViewBase* m_pTreeView;
    std::int32_t m_nType;
    TOvTreeObject m_Object;
    Vcl::TTreeNode* m_pTreeNode = nullptr;
    std::int32_t m_nChildCount = -1;
};

// The callback of InternalCopyNode: gives the copy's new node its data, and with it
// whatever else the copy needs (its caption, LinkNodeData). The caller owns it.
class OvTreeViewCopyData
{
public:
    virtual ~OvTreeViewCopyData() = default;
    virtual void CopyNode(Vcl::TTreeNode* pSource, Vcl::TTreeNode* pNewNode) = 0;
};

// Items->BeginUpdate of any tree view for the length of a scope.
class TreeViewUpdateLock
{
public:
    explicit TreeViewUpdateLock(Vcl::TCustomTreeView* pTreeView);
    ~TreeViewUpdateLock();
    TreeViewUpdateLock(const TreeViewUpdateLock&) = delete;
    TreeViewUpdateLock& operator=(const TreeViewUpdateLock&) = delete;

private:
    Vcl::TCustomTreeView* m_pTreeView;
};

// The update lock of a tree's inner tree view.
class OvTreeViewUpdateLock
{
public:
    explicit OvTreeViewUpdateLock(TOvTreeViewBase* pTreeView);

private:
    TreeViewUpdateLock m_Lock;
};

// While one lives the tree refuses every change of its selection. Nests; a null tree
// is an assertion.
class OvTreeViewSelectionLock
{
public:
    explicit OvTreeViewSelectionLock(TOvTreeViewBase* pTreeView);
    ~OvTreeViewSelectionLock();
    OvTreeViewSelectionLock(const OvTreeViewSelectionLock&) = delete;
    OvTreeViewSelectionLock& operator=(const OvTreeViewSelectionLock&) = delete;

private:
    TOvTreeViewBase* m_pTreeView;
};

class TOvTreeViewBase : public TOvWinControl
{
public:
    using WideString = Textura::StringT<char16_t>;

    // Where a moved, copied or dropped node goes relative to a target node.
    enum MoveTypeEnum
    {
        mtAddFirst = 0,     // first child of the target (first root without one)
        mtAddLast = 1,      // last child of the target (last root without one)
        mtInsertBefore = 2, // before the target, as its sibling
        mtInsertAfter = 3,  // after the target
    };

    explicit TOvTreeViewBase(Vcl::TComponent* Owner);
    ~TOvTreeViewBase() override;

    static Vcl::TClass ClassInfo();
    Vcl::TClass ClassType() const override;

    void AfterConstruction() override;
    // Empties the inner tree while the whole object exists, so that the derived
    // tree's UnlinkNodeData runs for every node and every node data is freed.
    void BeforeDestruction() override;
    void Dispatch(Vcl::TMessage& Message) override;
    HRESULT QueryInterface_(REFIID iid, void** out) override;
    bool GetEffectiveReadOnly() const override;
    Vcl::TFormBorderStyle GetDefaultBorderStyle() const override;
    // The control or its inner tree has the focus.
    bool Focused();

    Vcl::TTreeView* TreeView() const noexcept { return m_pTreeView; }
    Vcl::TImageList* TreeViewImages() const noexcept { return m_pTreeViewImages; }
    Vcl::TImageList* TreeViewStateImages() const noexcept { return m_pTreeViewStateImages; }

    // The window's client rectangle with a window, else the class library's.
    Vcl::TRect getClientRect();
    int GetClientWidth();
    int GetClientHeight();

    // ---- properties (published by the derived trees) ----
    bool AllowDrag() const noexcept { return m_bAllowDrag; }
    void SetAllowDrag(bool value) { m_bAllowDrag = value; }
    bool ReadOnly() const noexcept { return m_bReadOnly; }
    void _SetReadOnly(bool value);
    bool ShowClipboardCommands() const noexcept { return m_bShowClipboardCommands; }
    void SetShowClipboardCommands_(bool value);
    bool ShowNavigationCommands() const noexcept { return m_bShowNavigationCommands; }
    void SetShowNavigationCommands_(bool value);
    bool _GetShowLines() const;
    void _SetShowLines(bool value);
    Vcl::TSortType _GetSortType() const;
    void _SetSortType(Vcl::TSortType value);
    bool ShowToolBar() const noexcept { return m_bShowToolBar; }
    void _SetShowToolBar(bool value);
    Vcl::TNotifyEvent BeforeExpandAll() const noexcept { return m_BeforeExpandAll; }
    void SetBeforeExpandAll(Vcl::TNotifyEvent value) { m_BeforeExpandAll = value; }
    TOvTVCustomDrawItemEvent OnCustomDrawItem() const noexcept { return m_OnCustomDrawItem; }
    void SetOnCustomDrawItem(TOvTVCustomDrawItemEvent value) noexcept { m_OnCustomDrawItem = value; }
    bool IsExpandCollapseLocked() const noexcept { return m_bExpandCollapseLocked; }
    void SetExpandCollapseLocked(bool value) noexcept { m_bExpandCollapseLocked = value; }

    // ---- node data and queries ----
    // Null for a null node or one without data.
    static OvTreeViewNodeData* GetNodeData(Vcl::TTreeNode* pNode);
    static const OvTreeViewNodeData* GetNodeData(const Vcl::TTreeNode* pNode);
    static bool NodeHasData(const Vcl::TTreeNode* pNode);
    // -1 without data.
    static std::int32_t GetNodeDataType(const Vcl::TTreeNode* pNode);
    std::int32_t GetSelectedNodeDataType() const;
    // An empty value without data.
    static TOvTreeObject GetNodeObject(const Vcl::TTreeNode* pNode);
    TOvTreeObject GetSelectedObject() const;
    // 0 without data.
    static std::int32_t GetChildNodeCount(Vcl::TTreeNode* pNode);
    std::int32_t GetRootNodeCount();
    void ActualizeRootNodeCount();
    void InvalidateRootNodeCount() noexcept { m_nRootNodeCount = -1; }
    // Null when there are fewer roots.
    Vcl::TTreeNode* GetRootNode(int index) const;
    // The place among the siblings (roots among the roots); -1 for null.
    int GetNodeIndex(const Vcl::TTreeNode* pNode) const;
    // pNode2 is a proper ancestor of pNode1; false for a null pNode2, a null pNode1 is
    // an assertion.
    static bool NodeIsDescendantOf(const Vcl::TTreeNode* pNode1, const Vcl::TTreeNode* pNode2);
    virtual bool NodeIsExpandable(Vcl::TTreeNode* pNode);
    Vcl::TTreeNode* GetSelectedNode_() const;
    void SetSelectedNode_(Vcl::TTreeNode* pNode);
    // Deletes every node (their data with them) and forgets the root count.
    void Empty();
    // Whether the inner tree's horizontal bar is hidden now; false without a window.
    bool IsHScrollInvisible();

    // ---- adding nodes ----
    // The new node, or null (the data freed) when CanAddNode refuses. bLast: the last
    // child (root), else the first; bUpdateCaptions: its caption and, for a first
    // place, those of every following sibling with their children.
    Vcl::TTreeNode* AddNode(Vcl::TTreeNode* pParent, std::unique_ptr<OvTreeViewNodeData> pNodeData,
                            bool bLast, bool bUpdateCaptions);
    // Before (bBefore) or after pNode; without pNode the first or last root. Null
    // (the data freed) when CanInsertNode refuses. Sets no state image and calls no
    // DoNodeAdded.
    Vcl::TTreeNode* InsertNode(Vcl::TTreeNode* pNode, std::unique_ptr<OvTreeViewNodeData> pNodeData,
                               bool bBefore, bool bUpdateCaptions);
    // Refills the node with its real children, the view kept.
    void QueryChildNodes(Vcl::TTreeNode* pNode);
    // Keeps a collapsed node filled with one placeholder when it is expandable and
    // with no children when it is not. An expanded node is an assertion.
    void UpdateCollapsedNode(Vcl::TTreeNode* pNode, bool bInvalidateChildCount);
    void UpdateChildNodeCaptions(Vcl::TTreeNode* pNode);
    void UpdateNodeCaptionsUp(Vcl::TTreeNode* pNode);
    void CreateTreeViewImages();
    void InitTreeViewImages(Vcl::TImageList*& pList);
    void InitTreeViewStateImages(Vcl::TImageList*& pList);

    // ---- moving and copying nodes ----
    // Refused moves assert; a node onto itself does nothing. mtInsertAfter becomes
    // mtInsertBefore the target's next sibling, or mtAddLast in its parent.
    void MoveNode(Vcl::TTreeNode* pSource, Vcl::TTreeNode* pTarget, MoveTypeEnum moveType);
    // Moves the node with its descendants and their data to a new node at the place
    // (a null target for the add types: among the roots) and deletes the old node
    // without freeing data. Answers the new node.
    Vcl::TTreeNode* InternalMoveNode(Vcl::TTreeNode* pSource, Vcl::TTreeNode* pTarget, MoveTypeEnum moveType,
                                     bool bUpdateSiblings, bool bUpdateAncestors);
    // Copies the subtree, each new node given its data by copyData. A copy before
    // itself answers the source and copies nothing.
    Vcl::TTreeNode* InternalCopyNode(OvTreeViewCopyData& copyData, Vcl::TTreeNode* pSource,
                                     Vcl::TTreeNode* pTarget, MoveTypeEnum moveType, bool bUpdateSiblings);

    // ---- the clipboard ----
    // Asked through the control's own IUnknown, so a derived tree's answer counts.
    Holdwell::CoPtr<Knobwork::IClipboardServer> GetInterfaceProperty_ClipboardServer();
    Holdwell::CoPtr<Knobwork::IClipboardClient> GetInterfaceProperty_ClipboardClient();
    bool AllowClipboardOperations(const OvClipboardAcceptProxy* pProxy) const override;

    // ---- the insert mark of a drag ----
    // An accepted place shows the mark (set by the drag-over), a refused one hides it.
    void UpdateInsertMark(Vcl::TTreeNode* pNode, bool bShow, MoveTypeEnum moveType);
    void ShowInsertMark(Vcl::TTreeNode* pNode);
    void HideInsertMark();
    Vcl::TTreeNode* InsertMarkNode() const noexcept { return m_pInsertMarkNode; }
    bool DropAsChild() const noexcept { return m_bDropAsChild; }

    // ---- commands, tool bar and keys ----
    int GetActionImageCount() const override;
    // The bar on top of the tree (made with the window) and its images: 0 delete, 1
    // first, 2 previous, 3 next, 4 last.
    Vcl::TToolBar* ToolBar() const noexcept { return m_pToolBar; }
    Vcl::TImageList* ToolBarImages() const noexcept { return m_pToolBarImages; }
    void CreateToolBar();
    void CreateToolBarImages();
    void SelectFirst_Execute(Vcl::TObject* Sender);
    void SelectFirst_Update(Vcl::TObject* Sender);
    void SelectPrev_Execute(Vcl::TObject* Sender);
    void SelectPrev_Update(Vcl::TObject* Sender);
    void SelectNext_Execute(Vcl::TObject* Sender);
    void SelectNext_Update(Vcl::TObject* Sender);
    void SelectLast_Execute(Vcl::TObject* Sender);
    void SelectLast_Update(Vcl::TObject* Sender);
    void Cut_Execute(Vcl::TObject* Sender);
    void Cut_Update(Vcl::TObject* Sender);
    void Copy_Execute(Vcl::TObject* Sender);
    void Copy_Update(Vcl::TObject* Sender);
    void Paste_Execute(Vcl::TObject* Sender);
    void Paste_Update(Vcl::TObject* Sender);
    void Delete_Execute(Vcl::TObject* Sender);
    void Delete_Update(Vcl::TObject* Sender);

    // ---- selection and navigation ----
    bool IsSelectionsLocked() const { return m_SelectionLock.IsLocked(); }
    void ResetCachedCanSelectValues() noexcept;
    bool SelectFirst();
    bool SelectLast();
    bool SelectNext();
    bool SelectPrev();
    // Selects the node ShowObject finds for the object; false, the selection as it
    // was, when it finds none.
    bool SelectObject(const TOvTreeObject& object);
    // BeforeExpandAll, every node filled and expanded with the selection locked, then
    // the first node selected.
    void ExpandAll();
    void CollapseAll(bool bRecurse);

    static bool NodeSelectionDefaultFunc(Vcl::TTreeNode*) { return true; }

    // A filter is any callable bool(Vcl::TTreeNode*). A null node means the selected
    // one; for SelectNextT and SelectPrevT none selected is an assertion.
    template <class F>
    bool SelectFirstT(const F& filter);
    template <class F>
    bool SelectLastT(const F& filter);
    template <class F>
    bool SelectNextT(const F& filter, Vcl::TTreeNode* pNode = nullptr);
    template <class F>
    bool SelectPrevT(const F& filter, Vcl::TTreeNode* pNode = nullptr);
    template <class F>
    bool SelectThisT(const F& filter, Vcl::TTreeNode* pNode);
    // The node's descendants (the node first with bIncludeThis), then each following
    // sibling with its descendants.
    template <class F>
    bool SelectThisOrNextDescendantT(const F& filter, Vcl::TTreeNode* pNode, bool bIncludeThis);
    // The node and each previous sibling, the descendants of each before it.
    template <class F>
    bool SelectThisOrPrevDescendantT(const F& filter, Vcl::TTreeNode* pNode);

    // ---- the operations of the derived trees, in order ----
    virtual bool CanAddNode(Vcl::TTreeNode* pParent, const OvTreeViewNodeData* pNodeData, bool bLast);
    virtual bool CanDeleteSelection();
    virtual bool CanInsertNode(Vcl::TTreeNode* pNode, const OvTreeViewNodeData* pNodeData, bool bBefore);
    virtual bool CanMoveNode(Vcl::TTreeNode* pSource, Vcl::TTreeNode* pTarget, MoveTypeEnum moveType);
    virtual bool CanMoveNodeDown(Vcl::TTreeNode* pNode);
    virtual bool CanMoveNodeUp(Vcl::TTreeNode* pNode);
    // A null node means the selected one.
    virtual bool CanSelectFirst();
    virtual bool CanSelectLast();
    virtual bool CanSelectNext(Vcl::TTreeNode* pNode);
    virtual bool CanSelectPrev(Vcl::TTreeNode* pNode);
    virtual bool DeleteSelection();
    virtual OvDragObjectInfo GetSelectedObjectInfo();
    virtual OvDataInfo GetSelectedObjectInfo1();
    virtual void MoveNodeDown(Vcl::TTreeNode* pNode);
    virtual void MoveNodeUp(Vcl::TTreeNode* pNode);
    // Finds (building or expanding what it needs) the node showing the object.
    virtual bool ShowObject(const TOvTreeObject& object, Vcl::TTreeNode*& pNode, bool bFlag);
    virtual bool CanCopyToClipboard_();
    virtual bool CanCutToClipboard_();
    virtual void CopyToClipboard_();
    virtual void CutToClipboard_();
    virtual bool CanPasteFromClipboard_();
    virtual void PasteFromClipboard_();
    virtual bool AcceptDrop(Vcl::TObject* pSource, int x, int y, bool bShowMark);
    virtual bool AcceptDropNode(Vcl::TTreeNode* pSource, Vcl::TTreeNode* pTarget, bool bShowMark);
    // Adds the node's children, as a rule with AddNode.
    virtual void AddChildNodes(Vcl::TTreeNode* pNode);
    virtual bool CanMoveNode_(Vcl::TTreeNode* pSource, Vcl::TTreeNode* pTarget, MoveTypeEnum moveType);
    virtual bool CanBeginDrag();
    virtual void DoAdvancedCustomDrawItem(Vcl::TCustomTreeView* pSender, Vcl::TTreeNode* pNode,
                                          Vcl::TCustomDrawState state, Vcl::TCustomDrawStage stage,
                                          bool& bPaintImages, bool& bDefaultDraw);
    virtual void DoBeforeNodeCollapsed(Vcl::TTreeNode* pNode);
    virtual void DoBeforeNodeExpanded(Vcl::TTreeNode* pNode);
    virtual void DoCustomDrawItem(Vcl::TCanvas* pCanvas, Vcl::TTreeNode* pNode, Vcl::TCustomDrawState state,
                                  bool& bDefaultDraw);
    virtual void DoDrop(Vcl::TObject* pSource, int x, int y);
    virtual void DoDropNode(Vcl::TTreeNode* pSource, Vcl::TTreeNode* pTarget);
    virtual void DoNodeAdded(Vcl::TTreeNode* pNode);
    virtual void DoNodeCollapsed(Vcl::TTreeNode* pNode);
    virtual void DoNodeExpanded(Vcl::TTreeNode* pNode);
    virtual void DoSelectionChange(Vcl::TTreeNode* pNode);
    virtual void DoSelectionChanging(Vcl::TTreeNode* pNode, bool& bAllow);
    virtual void ExecuteAction_CopySelection(Vcl::TObject* pAction);
    virtual void ExecuteAction_CutSelection(Vcl::TObject* pAction);
    virtual void ExecuteAction_PasteFromClipboard(Vcl::TObject* pAction);
    virtual std::int32_t GetChildNodeCount_(Vcl::TTreeNode* pNode) = 0;
    // Also asked for a placeholder (a node without data).
    virtual WideString GetNodeCaption(Vcl::TTreeNode* pNode) = 0;
    virtual int GetNodeExpandedImageIndex(Vcl::TTreeNode* pNode);
    virtual int GetNodeImageIndex(Vcl::TTreeNode* pNode);
    virtual int GetNodeStateImageIndex(Vcl::TTreeNode* pNode);
    virtual std::int32_t GetRootNodeCount_() = 0;
    virtual WideString GetSelectionTitle();
    virtual int GetToolBarImageCount();
    // Draws icon `index` into the bitmap; `transparent` comes in as clFuchsia.
    virtual void GetTreeViewIcon(int index, Vcl::TBitmap* pBitmap, Vcl::TColor& transparent) = 0;
    virtual int GetTreeViewIconCount() = 0;
    virtual void GetTreeViewIconSize(Vcl::TSize& size) = 0;
    virtual void GetTreeViewStateIcon(int index, Vcl::TBitmap* pBitmap, Vcl::TColor& transparent) = 0;
    virtual int GetTreeViewStateIconCount() = 0;
    virtual void GetTreeViewStateIconSize(Vcl::TSize& size) = 0;
    // "Unknown" for -1, empty for any other type.
    virtual WideString GetTypeName(std::int32_t nType);
    virtual void InitToolBarButtons(Vcl::TToolBar* pToolBar);
    virtual void InitToolBarImages(Vcl::TImageList*& pImages);
    // When data arrives at a node, and before it leaves one.
    virtual void LinkNodeData(Vcl::TTreeNode* pNode);
    virtual void MoveNode_(Vcl::TTreeNode*& pSource, Vcl::TTreeNode* pTarget, MoveTypeEnum moveType);
    virtual void NodeCaptionEdited(Vcl::TTreeNode* pNode, WideString& caption);
    virtual void NodeCaptionEditing(Vcl::TTreeNode* pNode, bool& bAllow);
    virtual void UnlinkNodeData(Vcl::TTreeNode* pNode);
    virtual void UpdateAction_CopySelection(Vcl::TObject* pAction);
    virtual void UpdateAction_CutSelection(Vcl::TObject* pAction);
    virtual void UpdateAction_DeleteSelection(Vcl::TObject* pAction);
    virtual void UpdateAction_PasteFromClipboard(Vcl::TObject* pAction);
    // White space to spaces: each character alone, or with bRecursive on a node with
    // children each run as one space, the children (placeholders too) following.
    virtual void UpdateNodeCaption(Vcl::TTreeNode* pNode, bool bRecursive);

protected:
    void InitActions(Vcl::TActionList*& pActions) override;
    void InitActionImages(Vcl::TImageList*& pImages) override;
    void InitPopupMenuItems(Vcl::TPopupMenu*& pMenu) override;
    // Delete, Ctrl+Up, Ctrl+Down, F2 and the keypad's * after the inherited step; the
    // inner tree's keys arrive here.
    void KeyDown(std::uint16_t& Key, Vcl::TShiftState Shift) override;
    // Presses on the control outside the inner tree are recorded as the inner tree's.
    void MouseDown(Vcl::TMouseButton Button, Vcl::TShiftState Shift, int X, int Y) override;
    void MouseUp(Vcl::TMouseButton Button, Vcl::TShiftState Shift, int X, int Y) override;
    // The inherited step, then AcceptDrop at the point in the inner tree's coordinates,
    // whatever OnDragOver answered.
    void DragOver(Vcl::TObject* Source, int X, int Y, Vcl::TDragState State, bool& Accept) override;
    void TreeView_MouseDown(Vcl::TObject* Sender, Vcl::TMouseButton Button, Vcl::TShiftState Shift, int X,
                            int Y);
    void TreeView_MouseUp(Vcl::TObject* Sender, Vcl::TMouseButton Button, Vcl::TShiftState Shift, int X,
                          int Y);
    void CreateWnd() override;
    void DoAfterChange() override;
    void DoBeforeChange() override;
    void DoEnter() override;

    // The inner tree's window procedure; every message goes on to the kept one.
    void TreeView_WndProc(Vcl::TMessage& Message);
    void TreeView_OnChange(Vcl::TObject* Sender, Vcl::TTreeNode* Node);
    void TreeView_OnChanging(Vcl::TObject* Sender, Vcl::TTreeNode* Node, bool& AllowChange);
    void TreeView_Click(Vcl::TObject* Sender);
    void TreeView_OnCustomDrawItem(Vcl::TCustomTreeView* Sender, Vcl::TTreeNode* Node,
                                   Vcl::TCustomDrawState State, bool& DefaultDraw);
    void TreeView_OnAdvancedCustomDrawItem(Vcl::TCustomTreeView* Sender, Vcl::TTreeNode* Node,
                                           Vcl::TCustomDrawState State, Vcl::TCustomDrawStage Stage,
                                           bool& PaintImages, bool& DefaultDraw);
    void TreeView_DblClick(Vcl::TObject* Sender);
    void TreeView_Collapsed(Vcl::TObject* Sender, Vcl::TTreeNode* Node);
    void TreeView_Deletion(Vcl::TObject* Sender, Vcl::TTreeNode* Node);
    void TreeView_StartDrag(Vcl::TObject* Sender, Vcl::TDragObject*& DragObject);
    void TreeView_EndDrag(Vcl::TObject* Sender, Vcl::TObject* Target, int X, int Y);
    void TreeView_DragDrop(Vcl::TObject* Sender, Vcl::TObject* Source, int X, int Y);
    void TreeView_DragOver(Vcl::TObject* Sender, Vcl::TObject* Source, int X, int Y, Vcl::TDragState State,
                           bool& Accept);
    void TreeView_Edited(Vcl::TObject* Sender, Vcl::TTreeNode* Node, Vcl::AnsiString& S);
    void TreeView_Editing(Vcl::TObject* Sender, Vcl::TTreeNode* Node, bool& AllowEdit);
    void TreeView_Exit(Vcl::TObject* Sender);
    void TreeView_Expanded(Vcl::TObject* Sender, Vcl::TTreeNode* Node);
    void TreeView_KeyDown(Vcl::TObject* Sender, std::uint16_t& Key, Vcl::TShiftState Shift);
    void TreeView_KeyPress(Vcl::TObject* Sender, char& Key);
    void TreeView_MouseMove(Vcl::TObject* Sender, Vcl::TShiftState Shift, int X, int Y);

    void WMAnotherControlLostFocus(Vcl::TMessage& Message);

private:
    friend class OvTreeViewSelectionLock;

    // The node is filled and expanded by an expansion (under a selection lock when
    // asked); answers whether it was collapsed before.
    bool ExpandForSearch_(Vcl::TTreeNode* pNode);
    void CollapseAfterSearch_(Vcl::TTreeNode* pNode);
    // Makes the node visible and selects it.
    void SelectVisible_(Vcl::TTreeNode* pNode);
    // The captions of pNode's following siblings, recursively.
    void UpdateFollowingCaptions_(Vcl::TTreeNode* pNode);
    // Steps 3 to 5 of adding: data linked both ways, the placeholder, the images.
    void AttachNodeData_(Vcl::TTreeNode* pNode, std::unique_ptr<OvTreeViewNodeData> pNodeData,
                         bool bStateIndex);
    void InitImages_(Vcl::TImageList*& pList, int count, bool bState);
    // The source control or its nearest parent of this family; null for none. A source
    // that is no control is an assertion.
    static TOvTreeViewBase* SourceTree_(Vcl::TObject* pSource);
    void ClearMouseRecord_();
    // Shown on top, or hidden (outside the control at design time).
    void PlaceToolBar_();
    // The action's caption from the selection's title: `plain` without one, `withTitle`
    // formatted with it.
    void SetTitledCaption_(Vcl::TObject* pSender, unsigned plain, unsigned withTitle, const char* plainName,
                           const char* withTitleName);
    // The actions and the menu anew when the control is loaded and has a window.
    void RebuildCommands_();
    // mtInsertAfter pTarget as the equivalent place of the other types.
    static void InsertAfterPlace_(Vcl::TTreeNode*& pTarget, MoveTypeEnum& moveType);
    // Step 2 of a move or a copy: the new empty node and its place among its siblings.
    // Null for mtInsertBefore the source itself.
    Vcl::TTreeNode* CreateNodeAt_(Vcl::TTreeNode* pSource, Vcl::TTreeNode* pTarget, MoveTypeEnum moveType,
                                  int& nNewIndex);
    // The known child count of the node's parent (the root count for a root) by delta.
    void AdjustParentCount_(Vcl::TTreeNode* pNode, int delta);
    // Step 7: the new node's expanded state, placeholder and images.
    void TakeExpandedState_(Vcl::TTreeNode* pNew, bool bExpanded);
    Vcl::TTreeNode* MoveSubtree_(Vcl::TTreeNode* pSource, Vcl::TTreeNode* pTarget, MoveTypeEnum moveType,
                                 bool bUpdateSiblings, bool bUpdateAncestors, bool bTop);
    Vcl::TTreeNode* CopySubtree_(OvTreeViewCopyData& copyData, Vcl::TTreeNode* pSource,
                                 Vcl::TTreeNode* pTarget, MoveTypeEnum moveType, bool bUpdateSiblings,
                                 bool bCounts);

    Vcl::TToolBar* m_pToolBar = nullptr;
    Vcl::TImageList* m_pToolBarImages = nullptr;
    Vcl::TAction* m_pActSelectFirst = nullptr;
    Vcl::TAction* m_pActSelectPrev = nullptr;
    Vcl::TAction* m_pActSelectNext = nullptr;
    Vcl::TAction* m_pActSelectLast = nullptr;
    Vcl::TAction* m_pActCut = nullptr;
    Vcl::TAction* m_pActCopy = nullptr;
    Vcl::TAction* m_pActPaste = nullptr;
    Vcl::TAction* m_pActDelete = nullptr;

protected:
    bool m_bExpandCollapseLocked = false;

private:
    std::unique_ptr<OvTreeViewBase_Impl::ClipboardServer, OvTreeViewBase_Impl::Deleter> m_pClipboardServer;
    std::unique_ptr<OvTreeViewBase_Impl::ClipboardClient, OvTreeViewBase_Impl::Deleter> m_pClipboardClient;
    Vcl::TTreeView* m_pTreeView = nullptr;
    Vcl::TImageList* m_pTreeViewImages = nullptr;
    Vcl::TImageList* m_pTreeViewStateImages = nullptr;
    bool m_bAllowDrag = true;
    bool m_bReadOnly = false;
    bool m_bShowToolBar = false;
    bool m_bShowClipboardCommands = true;
    bool m_bShowNavigationCommands = true;
    bool m_bDropAsChild = false;
    Vcl::Set<Vcl::TMouseButton> m_MouseButtons;
    Vcl::TShiftState m_MouseShift;
    std::int32_t m_nMouseDownX = -1;
    std::int32_t m_nMouseDownY = -1;
    bool m_bDblClicked = false;
    ZEPT::LockCount m_SelectionLock;
    std::int32_t m_nRootNodeCount = -1;
    Vcl::TWndMethod m_OldTreeViewWndProc;
    Vcl::TNotifyEvent m_BeforeExpandAll;
    TOvTVCustomDrawItemEvent m_OnCustomDrawItem;
    std::int32_t m_CanSelectFirst = 0;
    std::int32_t m_CanSelectLast = 0;
    std::int32_t m_CanSelectNext = 0;
    std::int32_t m_CanSelectPrev = 0;
    Vcl::TTreeNode* m_pInsertMarkNode = nullptr;
    bool m_bShowInsertMark = true;
    bool m_bHScrollInvisible = false;
};

// The properties the base declares, for the class records of the derived trees that
// publish them.
namespace OvTreeViewBaseProps {
using T = TOvTreeViewBase;
inline constexpr Vcl::TPropInfo AllowDrag{"AllowDrag", &Vcl::kBooleanTypeInfo, Vcl::Read<&T::AllowDrag>,
                                          Vcl::Write<&T::SetAllowDrag>, Vcl::Default(true)};
inline constexpr Vcl::TPropInfo ReadOnly{"ReadOnly", &Vcl::kBooleanTypeInfo, Vcl::Read<&T::ReadOnly>,
                                         Vcl::Write<&T::_SetReadOnly>, Vcl::Default(false)};
inline constexpr Vcl::TPropInfo ShowClipboardCommands{
    "ShowClipboardCommands", &Vcl::kBooleanTypeInfo, Vcl::Read<&T::ShowClipboardCommands>,
    Vcl::Write<&T::SetShowClipboardCommands_>, Vcl::Default(true)};
inline constexpr Vcl::TPropInfo ShowNavigationCommands{
    "ShowNavigationCommands", &Vcl::kBooleanTypeInfo, Vcl::Read<&T::ShowNavigationCommands>,
    Vcl::Write<&T::SetShowNavigationCommands_>, Vcl::Default(true)};
inline constexpr Vcl::TPropInfo ShowLines{"ShowLines", &Vcl::kBooleanTypeInfo, Vcl::Read<&T::_GetShowLines>,
                                          Vcl::Write<&T::_SetShowLines>, Vcl::Default(true)};
inline constexpr Vcl::TPropInfo SortType{"SortType", &Vcl::kTSortTypeTypeInfo, Vcl::Read<&T::_GetSortType>,
                                         Vcl::Write<&T::_SetSortType>, Vcl::Default(Vcl::stNone)};
inline constexpr Vcl::TPropInfo ShowToolBar{"ShowToolBar", &Vcl::kBooleanTypeInfo, Vcl::Read<&T::ShowToolBar>,
                                            Vcl::Write<&T::_SetShowToolBar>, Vcl::Default(false)};
inline constexpr Vcl::TPropInfo BeforeExpandAll{"BeforeExpandAll", &Vcl::kTNotifyEventTypeInfo,
                                                Vcl::Read<&T::BeforeExpandAll>,
                                                Vcl::Write<&T::SetBeforeExpandAll>};
} // namespace OvTreeViewBaseProps

// ---- the navigation templates -------------------------------------------------------------
//
// The cache fields hold 0 (not asked), 1 (possible) or 2 (not possible). Writes made
// before a selection changes are undone by DoSelectionChange; those after it stay.

template <class F>
bool TOvTreeViewBase::SelectThisT(const F& filter, Vcl::TTreeNode* pNode)
{
    if (!pNode || !filter(pNode))
        return false;
    SelectVisible_(pNode);
    return true;
}

template <class F>
bool TOvTreeViewBase::SelectThisOrNextDescendantT(const F& filter, Vcl::TTreeNode* pNode, bool bIncludeThis)
{
    if (bIncludeThis && SelectThisT(filter, pNode))
        return true;
    while (pNode) {
        if (NodeIsExpandable(pNode)) {
            const bool bWasCollapsed = ExpandForSearch_(pNode);
            if (SelectThisOrNextDescendantT(filter, pNode->GetFirstChild(), true))
                return true;
            if (bWasCollapsed)
                CollapseAfterSearch_(pNode);
        }
        pNode = pNode->GetNextSibling();
        if (SelectThisT(filter, pNode))
            return true;
    }
    return false;
}

template <class F>
bool TOvTreeViewBase::SelectThisOrPrevDescendantT(const F& filter, Vcl::TTreeNode* pNode)
{
    for (; pNode; pNode = pNode->GetPrevSibling()) {
        if (NodeIsExpandable(pNode)) {
            const bool bWasCollapsed = ExpandForSearch_(pNode);
            if (SelectThisOrPrevDescendantT(filter, pNode->GetLastChild()))
                return true;
            if (bWasCollapsed)
                CollapseAfterSearch_(pNode);
        }
        if (SelectThisT(filter, pNode))
            return true;
    }
    return false;
}

template <class F>
bool TOvTreeViewBase::SelectNextT(const F& filter, Vcl::TTreeNode* pNode)
{
    if (!pNode)
        pNode = GetSelectedNode_();
    FAULTER_ASSERT(pNode != nullptr, "ovtreeviewbase", __LINE__);
    OvTreeViewUpdateLock lock(this);
    bool bFound = SelectThisOrNextDescendantT(filter, pNode, false);
    for (Vcl::TTreeNode* pUp = pNode->Parent(); !bFound && pUp; pUp = pUp->Parent())
        if (Vcl::TTreeNode* pSibling = pUp->GetNextSibling())
            bFound = SelectThisOrNextDescendantT(filter, pSibling, true);
    if (bFound) {
        m_CanSelectPrev = 1;
        m_CanSelectNext = 0;
        return true;
    }
    m_CanSelectLast = 2;
    m_CanSelectNext = 2;
    return false;
}

template <class F>
bool TOvTreeViewBase::SelectPrevT(const F& filter, Vcl::TTreeNode* pNode)
{
    if (!pNode)
        pNode = GetSelectedNode_();
    FAULTER_ASSERT(pNode != nullptr, "ovtreeviewbase", __LINE__);
    OvTreeViewUpdateLock lock(this);
    bool bFound = SelectThisOrPrevDescendantT(filter, pNode->GetPrevSibling());
    for (Vcl::TTreeNode* pUp = pNode->Parent(); !bFound && pUp; pUp = pUp->Parent())
        bFound = SelectThisT(filter, pUp) || SelectThisOrPrevDescendantT(filter, pUp->GetPrevSibling());
    if (bFound) {
        m_CanSelectNext = 1;
        m_CanSelectPrev = 0;
        return true;
    }
    m_CanSelectFirst = 2;
    m_CanSelectPrev = 2;
    return false;
}

template <class F>
bool TOvTreeViewBase::SelectFirstT(const F& filter)
{
    OvTreeViewUpdateLock lock(this);
    Vcl::TTreeNode* pFirst = m_pTreeView->Items()->GetFirstNode();
    if (!pFirst)
        return false;
    m_CanSelectFirst = 2;
    m_CanSelectPrev = 2;
    if (filter(pFirst)) {
        SelectVisible_(pFirst);
        return true;
    }
    return SelectNextT(filter, pFirst);
}

template <class F>
bool TOvTreeViewBase::SelectLastT(const F& filter)
{
    OvTreeViewUpdateLock lock(this);
    Vcl::TTreeNode* pNode = GetRootNode(0);
    while (pNode && pNode->GetNextSibling())
        pNode = pNode->GetNextSibling();
    // No selection lock here: the base DoBeforeNodeExpanded selects each node on the
    // way down.
    while (pNode && NodeIsExpandable(pNode)) {
        if (!pNode->Expanded())
            pNode->Expand(false);
        pNode = pNode->GetLastChild();
    }
    m_CanSelectLast = 2;
    m_CanSelectNext = 2;
    if (!pNode)
        return false;
    if (filter(pNode)) {
        SelectVisible_(pNode);
        return true;
    }
    return SelectPrevT(filter, pNode);
}

} // namespace orvBasePkg
