// The tree view: TTreeNode, TTreeNodes, TCustomTreeView and TTreeView, over the
// "SysTreeView32" window class of platform/comctl.
//
// The nodes are the truth. Each node object holds its text (narrow, 1252), data,
// images, its children in order and its expansion; the window, while there is one,
// shows them, an item per node with the node in the item's lParam. So nodes are made,
// read, sorted and streamed without any window, and a window made again (RecreateWnd,
// a new parent) is filled from them: same node objects, new ItemIds, the same
// expansion, selection and top item. The user's changes in the window (expanding,
// selecting, editing) come back through CN_NOTIFY and are written into the nodes.
//
// Deletion. A node goes with its descendants, each descendant before its parent and
// children in order; OnDeletion fires for each while the node still has its text
// and data, then the node object is freed. With a window, the window's
// TVN_DELETEITEMW notices drive it; without, the same walk runs here. Data is never
// freed by the tree.
//
// Sorting (SortType, AlphaSort, CustomSort): OnCompare when assigned, else the texts
// by the user locale's collation ignoring case (AnsiCompareText). The order is
// decided here and the window is told it, so that a window never sorts by its own
// rule.
//
// Threads: the user-interface thread only.
#pragma once

#include "platform/vcl/vcl_controls.h"
#include "platform/vcl/vcl_exceptions.h"
#include "platform/vcl/vcl_imagelist.h"
#include "platform/vcl/vcl_scrolling.h" // TBorderStyle

#include <platform/comctl.h>

#include <deque>
#include <memory>
#include <vector>

namespace Vcl {

class TTreeNode;
class TTreeNodes;
class TCustomTreeView;

class ETreeViewError : public Exception
{
public:
    using Exception::Exception;
};

enum class TSortType
{
    stNone,
    stData,
    stText,
    stBoth
};
using enum TSortType;

enum class TNodeAttachMode
{
    naAdd,
    naAddFirst,
    naAddChild,
    naAddChildFirst,
    naInsert
};
using enum TNodeAttachMode;

enum class THitTest
{
    htAbove,
    htBelow,
    htNowhere,
    htOnItem,
    htOnButton,
    htOnIcon,
    htOnIndent,
    htOnLabel,
    htOnRight,
    htOnStateIcon,
    htToLeft,
    htToRight
};
using enum THitTest;
using THitTests = Set<THitTest>;

enum class TCustomDrawTarget
{
    dtControl,
    dtItem,
    dtSubItem
};
using enum TCustomDrawTarget;

enum class TCustomDrawStage
{
    cdPrePaint,
    cdPostPaint,
    cdPreErase,
    cdPostErase
};
using enum TCustomDrawStage;

// Bit n for the custom-draw item state of value 1 << n.
enum class TCustomDrawStateFlag
{
    cdsSelected,
    cdsGrayed,
    cdsDisabled,
    cdsChecked,
    cdsFocused,
    cdsDefault,
    cdsHot,
    cdsMarked,
    cdsIndeterminate
};
using enum TCustomDrawStateFlag;
using TCustomDrawState = Set<TCustomDrawStateFlag>;

using TTVChangingEvent = TEvent<void(TObject* Sender, TTreeNode* Node, bool& AllowChange)>;
using TTVChangedEvent = TEvent<void(TObject* Sender, TTreeNode* Node)>;
using TTVExpandingEvent = TEvent<void(TObject* Sender, TTreeNode* Node, bool& AllowExpansion)>;
using TTVCollapsingEvent = TEvent<void(TObject* Sender, TTreeNode* Node, bool& AllowCollapse)>;
using TTVExpandedEvent = TEvent<void(TObject* Sender, TTreeNode* Node)>;
using TTVEditingEvent = TEvent<void(TObject* Sender, TTreeNode* Node, bool& AllowEdit)>;
using TTVEditedEvent = TEvent<void(TObject* Sender, TTreeNode* Node, AnsiString& S)>;
using TTVCompareEvent =
    TEvent<void(TObject* Sender, TTreeNode* Node1, TTreeNode* Node2, std::intptr_t Data, int& Compare)>;
using TTVCustomDrawEvent = TEvent<void(TCustomTreeView* Sender, const TRect& ARect, bool& DefaultDraw)>;
using TTVCustomDrawItemEvent =
    TEvent<void(TCustomTreeView* Sender, TTreeNode* Node, TCustomDrawState State, bool& DefaultDraw)>;
using TTVAdvancedCustomDrawEvent =
    TEvent<void(TCustomTreeView* Sender, const TRect& ARect, TCustomDrawStage Stage, bool& DefaultDraw)>;
using TTVAdvancedCustomDrawItemEvent =
    TEvent<void(TCustomTreeView* Sender, TTreeNode* Node, TCustomDrawState State, TCustomDrawStage Stage,
                bool& PaintImages, bool& DefaultDraw)>;
// The comparison CustomSort takes: <0, 0 or >0 for the nodes' data.
using TTVCompare = int (*)(std::intptr_t data1, std::intptr_t data2, std::intptr_t lParam);

extern const TTypeInfo kTSortTypeTypeInfo;
extern const TTypeInfo kTTVChangingEventTypeInfo;
extern const TTypeInfo kTTVChangedEventTypeInfo;
extern const TTypeInfo kTTVExpandingEventTypeInfo;
extern const TTypeInfo kTTVCollapsingEventTypeInfo;
extern const TTypeInfo kTTVExpandedEventTypeInfo;
extern const TTypeInfo kTTVEditingEventTypeInfo;
extern const TTypeInfo kTTVEditedEventTypeInfo;
extern const TTypeInfo kTTVCompareEventTypeInfo;
extern const TTypeInfo kTTVCustomDrawEventTypeInfo;
extern const TTypeInfo kTTVCustomDrawItemEventTypeInfo;
extern const TTypeInfo kTTVAdvancedCustomDrawEventTypeInfo;
extern const TTypeInfo kTTVAdvancedCustomDrawItemEventTypeInfo;

// ---- TTreeNode -----------------------------------------------------------------------------

class TTreeNode : public TPersistent
{
public:
    explicit TTreeNode(TTreeNodes* owner);
    ~TTreeNode() override;

    static TClass ClassInfo();
    TClass ClassType() const override;

    // Text, data, images, expansion and the children (copies of them) of another node.
    void Assign(TPersistent* source) override;

    TTreeNodes* Owner() const noexcept { return m_owner; }
    TCustomTreeView* TreeView() const noexcept;
    // The window's item; null without a window.
    platform::HTREEITEM ItemId() const noexcept { return m_item; }

    const AnsiString& Text() const noexcept { return m_text; }
    void SetText(const AnsiString& value);
    void* Data() const noexcept { return m_data; }
    void SetData(void* value);
    int ImageIndex() const noexcept { return m_imageIndex; }
    void SetImageIndex(int value);
    int SelectedIndex() const noexcept { return m_selectedIndex; }
    void SetSelectedIndex(int value);
    // -1: none; index n of StateImages is the window's state image n + 1.
    int StateIndex() const noexcept { return m_stateIndex; }
    void SetStateIndex(int value);
    int OverlayIndex() const noexcept { return m_overlayIndex; }
    void SetOverlayIndex(int value);

    bool Expanded() const;
    void SetExpanded(bool value);
    // True while there are children; set, the node shows a button before it has any
    // (the window's cChildren 1), as a lazily filled node does.
    bool HasChildren() const noexcept { return m_hasChildren || !m_children.empty(); }
    void SetHasChildren(bool value);
    bool Selected() const;
    void SetSelected(bool value);
    // The window's caret is its selection: the same as Selected.
    bool Focused() const;
    void SetFocused(bool value);
    bool DropTarget() const;
    void SetDropTarget(bool value);
    bool Cut() const noexcept { return m_cut; }
    void SetCut(bool value);
    // Every ancestor expanded.
    bool IsVisible() const;
    // While the node goes (OnDeletion sees it set).
    bool Deleting() const noexcept { return m_deleting; }

    TTreeNode* Parent() const noexcept { return m_parent; }
    int Count() const noexcept { return int(m_children.size()); }
    // EListError "List index out of bounds (%d)" outside 0 ... Count - 1.
    TTreeNode* Item(int index) const;
    int Index() const;
    // The place in the whole tree's walk (Items.Item).
    int AbsoluteIndex() const;
    int Level() const;
    int IndexOf(const TTreeNode* child) const;
    bool HasAsParent(const TTreeNode* ancestor) const;

    TTreeNode* GetFirstChild() const;
    TTreeNode* GetLastChild() const;
    TTreeNode* GetNext() const;
    TTreeNode* GetPrev() const;
    TTreeNode* GetNextSibling() const;
    TTreeNode* GetPrevSibling() const;
    TTreeNode* GetNextVisible() const;
    TTreeNode* GetPrevVisible() const;

    // Expands every parent and scrolls the node into view.
    void MakeVisible();
    // Starts editing the label; true when the editing began.
    bool EditText();
    void EndEdit(bool cancel);
    void Expand(bool recurse);
    void Collapse(bool recurse);
    void Delete();
    void DeleteChildren();
    // The label (textOnly) or the row, client coordinates; empty when not shown.
    TRect DisplayRect(bool textOnly) const;
    // Moves the node (and its subtree) relative to `destination`; the node objects
    // stay the same. naAdd and naAddFirst add to the destination's siblings,
    // naAddChild and naAddChildFirst to its children (a null destination: the
    // roots), naInsert before it. Into itself or its own subtree: ETreeViewError "A node
    // cannot be moved into itself or its descendants", nothing moved.
    void MoveTo(TTreeNode* destination, TNodeAttachMode mode);
    bool AlphaSort(bool recurse = false);
    bool CustomSort(TTVCompare compare, std::intptr_t data, bool recurse = false);

protected:
    void Destroy() override;

private:
    friend class TTreeNodes;
    friend class TCustomTreeView;

    std::deque<TTreeNode*>& Siblings_() const;
    // The window's state and text of the node's item (when it has one).
    void UpdateItem_(UINT mask);
    UINT ItemState_() const;

    TTreeNodes* m_owner;
    TTreeNode* m_parent = nullptr;
    // A deque, so that the first child goes as cheaply as the last: deleting a whole
    // list front first (the window's order) stays linear.
    std::deque<TTreeNode*> m_children;
    platform::HTREEITEM m_item = nullptr;
    AnsiString m_text;
    void* m_data = nullptr;
    int m_imageIndex = 0;
    int m_selectedIndex = 0;
    int m_stateIndex = -1;
    int m_overlayIndex = -1;
    bool m_expanded = false; // kept while there is no window
    bool m_hasChildren = false;
    bool m_cut = false;
    bool m_deleting = false;
    // The place among the siblings is m_index less their list's base (m_childBase of
    // the parent, m_rootBase of the roots), kept by every change of their order; the
    // first going or coming moves the base instead of renumbering the rest.
    int m_index = 0;
    int m_childBase = 0;
};

// ---- TTreeNodes ----------------------------------------------------------------------------

class TTreeNodes : public TPersistent
{
public:
    explicit TTreeNodes(TCustomTreeView* owner);
    ~TTreeNodes() override;

    static TClass ClassInfo();
    TClass ClassType() const override;

    // The nodes of another TTreeNodes (copies; its data pointers shared).
    void Assign(TPersistent* source) override;

    TCustomTreeView* Owner() const noexcept { return m_owner; }
    int Count() const noexcept { return m_count; }
    // In walk order; ETreeViewError "Invalid index" outside 0 ... Count - 1.
    TTreeNode* Item(int index) const;
    TTreeNode* GetFirstNode() const;
    // The node of the window's item (null for none).
    TTreeNode* GetNode(platform::HTREEITEM itemId) const;

    // Add* add a sibling of `sibling` (a root without one) last or first; AddChild*
    // a child of `parent` (a root without one); Insert* before `sibling` (last of the
    // roots without one). With SortType stText or stBoth the node goes to its sorted
    // place instead.
    TTreeNode* Add(TTreeNode* sibling, const AnsiString& s);
    TTreeNode* AddFirst(TTreeNode* sibling, const AnsiString& s);
    TTreeNode* AddObject(TTreeNode* sibling, const AnsiString& s, void* ptr);
    TTreeNode* AddObjectFirst(TTreeNode* sibling, const AnsiString& s, void* ptr);
    TTreeNode* AddChild(TTreeNode* parent, const AnsiString& s);
    TTreeNode* AddChildFirst(TTreeNode* parent, const AnsiString& s);
    TTreeNode* AddChildObject(TTreeNode* parent, const AnsiString& s, void* ptr);
    TTreeNode* AddChildObjectFirst(TTreeNode* parent, const AnsiString& s, void* ptr);
    TTreeNode* Insert(TTreeNode* sibling, const AnsiString& s);
    TTreeNode* InsertObject(TTreeNode* sibling, const AnsiString& s, void* ptr);
    void Delete(TTreeNode* node);
    void Clear();
    // Nested; the window paints nothing from the first until the last EndUpdate.
    void BeginUpdate();
    void EndUpdate();
    bool AlphaSort(bool recurse = true);
    bool CustomSort(TTVCompare compare, std::intptr_t data, bool recurse = true);

protected:
    void DefineProperties(TFiler* filer) override;
    TPersistent* GetOwner() override;

private:
    friend class TTreeNode;
    friend class TCustomTreeView;

    enum class Place
    {
        First,
        Last,
        Before
    };
    // A new node of the tree's CreateNode under `parent` (null: a root), at `place`
    // (before `before` for Place::Before), or its sorted place.
    TTreeNode* AddNode_(TTreeNode* parent, Place place, TTreeNode* before, const AnsiString& s, void* ptr);
    void Link_(TTreeNode* node, TTreeNode* parent, Place place, TTreeNode* before);
    void Unlink_(TTreeNode* node);
    // Fires OnDeletion for the node and its descendants (descendants first), freeing
    // each; the window's items are already gone.
    void Remove_(TTreeNode* node);
    void ReadData_(TStream* stream);
    void WriteData_(TStream* stream);
    void Invalidate_() const { m_cacheNode = nullptr; }
    std::deque<TTreeNode*>& ListOf_(TTreeNode* parent) { return parent ? parent->m_children : m_roots; }
    int& BaseOf_(TTreeNode* parent) { return parent ? parent->m_childBase : m_rootBase; }
    // The indexes of `parent`'s children (the roots for null) from `from` on.
    void Renumber_(TTreeNode* parent, std::size_t from);

    TCustomTreeView* m_owner;
    std::deque<TTreeNode*> m_roots;
    int m_rootBase = 0;
    int m_count = 0;
    int m_updateCount = 0;
    // Item(i)'s last answer, so that a walk by index is not quadratic.
    mutable int m_cacheIndex = 0;
    mutable TTreeNode* m_cacheNode = nullptr;
};

// ---- TCustomTreeView -----------------------------------------------------------------------

class TCustomTreeView : public TWinControl
{
public:
    explicit TCustomTreeView(TComponent* owner);
    ~TCustomTreeView() override;

    static TClass ClassInfo();
    TClass ClassType() const override;

    TTreeNodes* Items() const noexcept { return m_nodes.get(); }
    void SetItems(TTreeNodes* value);

    bool AutoExpand() const noexcept { return m_autoExpand; }
    void SetAutoExpand(bool value) { m_autoExpand = value; }
    TBorderStyle BorderStyle() const noexcept { return m_borderStyle; }
    void SetBorderStyle(TBorderStyle value);
    int ChangeDelay() const noexcept { return m_changeDelay; }
    void SetChangeDelay(int value) { m_changeDelay = value; }
    bool HideSelection() const noexcept { return m_hideSelection; }
    void SetHideSelection(bool value);
    bool HotTrack() const noexcept { return m_hotTrack; }
    void SetHotTrack(bool value);
    TCustomImageList* Images() const noexcept { return m_images; }
    void SetImages(TCustomImageList* value);
    TCustomImageList* StateImages() const noexcept { return m_stateImages; }
    void SetStateImages(TCustomImageList* value);
    int Indent() const;
    void SetIndent(int value);
    bool ReadOnly() const noexcept { return m_readOnly; }
    void SetReadOnly(bool value);
    bool RightClickSelect() const noexcept { return m_rightClickSelect; }
    void SetRightClickSelect(bool value) { m_rightClickSelect = value; }
    bool RowSelect() const noexcept { return m_rowSelect; }
    void SetRowSelect(bool value);
    bool ShowButtons() const noexcept { return m_showButtons; }
    void SetShowButtons(bool value);
    bool ShowLines() const noexcept { return m_showLines; }
    void SetShowLines(bool value);
    bool ShowRoot() const noexcept { return m_showRoot; }
    void SetShowRoot(bool value);
    TSortType SortType() const noexcept { return m_sortType; }
    // A sorting type sorts the whole tree; stNone changes no order.
    void SetSortType(TSortType value);
    bool ToolTips() const noexcept { return m_toolTips; }
    void SetToolTips(bool value);

    TTreeNode* Selected() const;
    void SetSelected(TTreeNode* value);
    TTreeNode* TopItem() const;
    void SetTopItem(TTreeNode* value);
    TTreeNode* DropTarget() const;
    void SetDropTarget(TTreeNode* value);
    // Valid inside the custom-draw events.
    TCanvas* Canvas() noexcept { return m_canvas.get(); }

    // The node whose state icon, icon or label (the row with RowSelect) holds the
    // client point; null elsewhere.
    TTreeNode* GetNodeAt(int x, int y);
    THitTests GetHitTestInfoAt(int x, int y);
    bool IsEditing();
    void FullExpand();
    void FullCollapse();
    bool AlphaSort(bool recurse = true);
    bool CustomSort(TTVCompare compare, std::intptr_t data, bool recurse = true);
    // The drag image of the dragged node (TVM_CREATEDRAGIMAGE), owned by the tree;
    // null outside a drag of a node.
    TCustomImageList* GetDragImages();

    TTVChangingEvent OnChanging;
    TTVChangedEvent OnChange;
    TTVExpandingEvent OnExpanding;
    TTVExpandedEvent OnExpanded;
    TTVCollapsingEvent OnCollapsing;
    TTVExpandedEvent OnCollapsed;
    TTVCompareEvent OnCompare;
    TTVExpandedEvent OnDeletion;
    TTVEditingEvent OnEditing;
    TTVEditedEvent OnEdited;
    TTVExpandedEvent OnGetImageIndex;
    TTVExpandedEvent OnGetSelectedIndex;
    TTVCustomDrawEvent OnCustomDraw;
    TTVCustomDrawItemEvent OnCustomDrawItem;
    TTVAdvancedCustomDrawEvent OnAdvancedCustomDraw;
    TTVAdvancedCustomDrawItemEvent OnAdvancedCustomDrawItem;

    // The class record's: the tree's own colour is clWindow.
    bool IsColorStored_() { return !ParentColor() && Color() != clWindow; }

protected:
    void CreateParams(TCreateParams& params) override;
    void CreateWnd() override;
    void DestroyWnd() override;
    void Notification(TComponent* component, TOperation operation) override;
    void Loaded() override;
    void Destroy() override;

    virtual TTreeNode* CreateNode();
    virtual TTreeNodes* CreateNodes();
    virtual bool CanChange(TTreeNode* node);
    virtual void Change(TTreeNode* node);
    virtual bool CanExpand(TTreeNode* node);
    virtual void Expand(TTreeNode* node);
    virtual bool CanCollapse(TTreeNode* node);
    virtual void Collapse(TTreeNode* node);
    virtual bool CanEdit(TTreeNode* node);
    virtual void Edit(const platform::TVITEMW& item);
    virtual void Delete(TTreeNode* node);
    virtual void Added(TTreeNode* node) {}
    virtual bool CustomDraw(const TRect& rect, TCustomDrawStage stage);
    virtual bool CustomDrawItem(TTreeNode* node, TCustomDrawState state, TCustomDrawStage stage,
                                bool& paintImages);
    virtual bool IsCustomDrawn(TCustomDrawTarget target, TCustomDrawStage stage);
    virtual void GetImageIndex(TTreeNode* node);
    virtual void GetSelectedIndex(TTreeNode* node);

    void CNNotify(TMessage& message);
    void WMLButtonDown(TMessage& message);
    void WMTimer(TMessage& message);

private:
    friend class TTreeNode;
    friend class TTreeNodes;

    void ImageListChange_(TObject* sender);
    void SetStyle_(::DWORD bit, bool on);
    LRESULT CustomDrawNotice_(platform::NMTVCUSTOMDRAW& draw);
    // Inserts the node's item (and its subtree's) after `after`.
    void InsertItems_(TTreeNode* node, platform::HTREEITEM after);
    // Tells the window the order of `parent`'s children (null: the roots).
    void ReorderItems_(TTreeNode* parent);
    void SortChildren_(TTreeNode* parent, bool recurse, TTVCompare compare, std::intptr_t data);
    int CompareNodes_(TTreeNode* a, TTreeNode* b, TTVCompare compare, std::intptr_t data);
    // The node's place among its siblings by the sort in force.
    void SortedPlace_(TTreeNode* node);
    // TVM_EXPAND whose notices CNNotify passes over.
    void SendExpand_(TTreeNode* node, WPARAM how);
    bool HasItems_() const { return HandleAllocated() && !m_destroyingItems; }
    LRESULT Send_(UINT msg, WPARAM wParam, LPARAM lParam) const;

    TOwnedPtr<TTreeNodes> m_nodes;
    TOwnedPtr<TCanvas> m_canvas;
    TOwnedPtr<TChangeLink> m_imageLink;
    TOwnedPtr<TChangeLink> m_stateLink;
    TOwnedPtr<TCustomImageList> m_dragImages;
    TCustomImageList* m_images = nullptr;
    TCustomImageList* m_stateImages = nullptr;
    TBorderStyle m_borderStyle = bsSingle;
    TSortType m_sortType = stNone;
    int m_indent = 19;
    int m_changeDelay = 0;
    bool m_autoExpand = false;
    bool m_hideSelection = true;
    bool m_hotTrack = false;
    bool m_readOnly = false;
    bool m_rightClickSelect = false;
    bool m_rowSelect = false;
    bool m_showButtons = true;
    bool m_showLines = true;
    bool m_showRoot = true;
    bool m_toolTips = true;
    // The window's items are being destroyed with it: the nodes stay.
    bool m_destroyingItems = false;
    // TVM_EXPAND's own notices are not the user's.
    int m_expanding = 0;
    // Kept across a window made again, and while there is none.
    TTreeNode* m_selected = nullptr;
    TTreeNode* m_top = nullptr;
    TTreeNode* m_dropTarget = nullptr;
    TTreeNode* m_dragged = nullptr;
    bool m_changePending = false; // ChangeDelay's timer runs (made again with the window)
    bool m_canvasChanged = false;
};

// The published tree view.
class TTreeView : public TCustomTreeView
{
public:
    explicit TTreeView(TComponent* owner) : TCustomTreeView(owner) {}

    static TClass ClassInfo();
    TClass ClassType() const override;
};

} // namespace Vcl
