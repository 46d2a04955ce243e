// The list view: TListItem, TListItems, TListColumn, TListColumns, TCustomListView and
// TListView, over the "SysListView32" window class of platform/comctl.
//
// The items are the truth. Each item object holds its caption (narrow, 1252), sub-item
// texts, images, data and state; the window, while there is one, shows them in the same
// order, window item i being Items->Item(i) with the object in the item's lParam. So
// items are made, read and sorted without a window, and a window made again
// (RecreateWnd) is filled from them with their selection, focus and checks. The user's
// changes in the window come back through CN_NOTIFY and are written into the items.
//
// Deletion: OnDeletion fires for each item before it goes (Delete, Clear and the
// list's destruction), while the item still has its caption and data; data is never
// freed by the list.
//
// Threads: the user-interface thread only.
#pragma once

#include "platform/vcl/vcl_collections.h"
#include "platform/vcl/vcl_colors.h"
#include "platform/vcl/vcl_controls.h"
#include "platform/vcl/vcl_exceptions.h"
#include "platform/vcl/vcl_imagelist.h"
#include "platform/vcl/vcl_scrolling.h" // TBorderStyle
#include "platform/vcl/vcl_strings.h"
#include "platform/vcl/vcl_treeview.h" // TSortType

#include <platform/comctl.h>

#include <functional>
#include <vector>

namespace Vcl {

class TListItem;
class TListItems;
class TCustomListView;

enum class TViewStyle
{
    vsIcon,
    vsSmallIcon,
    vsList,
    vsReport
};
using enum TViewStyle;

enum class TItemChange
{
    ctText,
    ctImage,
    ctState
};
using enum TItemChange;

enum class TDisplayCode
{
    drBounds,
    drIcon,
    drLabel,
    drSelectBounds
};
using enum TDisplayCode;

using TLVChangeEvent = TEvent<void(TObject* Sender, TListItem* Item, TItemChange Change)>;
using TLVChangingEvent =
    TEvent<void(TObject* Sender, TListItem* Item, TItemChange Change, bool& AllowChange)>;
using TLVColumnClickEvent = TEvent<void(TObject* Sender, class TListColumn* Column)>;
using TLVCompareEvent =
    TEvent<void(TObject* Sender, TListItem* Item1, TListItem* Item2, std::intptr_t Data, int& Compare)>;
using TLVDeletedEvent = TEvent<void(TObject* Sender, TListItem* Item)>;
using TLVSelectItemEvent = TEvent<void(TObject* Sender, TListItem* Item, bool Selected)>;
using TLVEditingEvent = TEvent<void(TObject* Sender, TListItem* Item, bool& AllowEdit)>;
using TLVEditedEvent = TEvent<void(TObject* Sender, TListItem* Item, AnsiString& S)>;
using TLVCustomDrawEvent = TEvent<void(TCustomListView* Sender, const TRect& ARect, bool& DefaultDraw)>;
using TLVCustomDrawItemEvent =
    TEvent<void(TCustomListView* Sender, TListItem* Item, TCustomDrawState State, bool& DefaultDraw)>;
// SubItem: the column, 1 for the first of SubItems.
using TLVCustomDrawSubItemEvent = TEvent<void(TCustomListView* Sender, TListItem* Item, int SubItem,
                                              TCustomDrawState State, bool& DefaultDraw)>;
using TLVAdvancedCustomDrawEvent =
    TEvent<void(TCustomListView* Sender, const TRect& ARect, TCustomDrawStage Stage, bool& DefaultDraw)>;
using TLVAdvancedCustomDrawItemEvent =
    TEvent<void(TCustomListView* Sender, TListItem* Item, TCustomDrawState State, TCustomDrawStage Stage,
                bool& DefaultDraw)>;
using TLVAdvancedCustomDrawSubItemEvent =
    TEvent<void(TCustomListView* Sender, TListItem* Item, int SubItem, TCustomDrawState State,
                TCustomDrawStage Stage, bool& DefaultDraw)>;
// The comparison CustomSort takes: <0, 0 or >0 for the items' data.
using TLVCompare = int (*)(std::intptr_t data1, std::intptr_t data2, std::intptr_t lParam);

extern const TTypeInfo kTViewStyleTypeInfo;
extern const TTypeInfo kTLVChangeEventTypeInfo;
extern const TTypeInfo kTLVChangingEventTypeInfo;
extern const TTypeInfo kTLVColumnClickEventTypeInfo;
extern const TTypeInfo kTLVCompareEventTypeInfo;
extern const TTypeInfo kTLVDeletedEventTypeInfo;
extern const TTypeInfo kTLVSelectItemEventTypeInfo;
extern const TTypeInfo kTLVEditingEventTypeInfo;
extern const TTypeInfo kTLVEditedEventTypeInfo;
extern const TTypeInfo kTLVCustomDrawEventTypeInfo;
extern const TTypeInfo kTLVCustomDrawItemEventTypeInfo;
extern const TTypeInfo kTLVCustomDrawSubItemEventTypeInfo;
extern const TTypeInfo kTLVAdvancedCustomDrawEventTypeInfo;
extern const TTypeInfo kTLVAdvancedCustomDrawItemEventTypeInfo;
extern const TTypeInfo kTLVAdvancedCustomDrawSubItemEventTypeInfo;

// ---- TListItem -----------------------------------------------------------------------------

class TListItem : public TPersistent
{
public:
    explicit TListItem(TListItems* owner);
    ~TListItem() override;

    static TClass ClassInfo();
    TClass ClassType() const override;

    // Caption, images, data and sub-items of another item.
    void Assign(TPersistent* source) override;

    TListItems* Owner() const noexcept { return m_owner; }
    TCustomListView* ListView() const noexcept;
    int Index() const;

    const AnsiString& Caption() const noexcept { return m_caption; }
    void SetCaption(const AnsiString& value);
    // The texts of columns 1, 2, …; every change reaches the window.
    TStrings* SubItems() const noexcept { return m_subItems.get(); }
    void SetSubItems(TStrings* value);
    // The small image of line `index` of SubItems (its column index + 1), -1 for none;
    // EListError "List index out of bounds (%d)" outside SubItems.
    int SubItemImages(int index) const;
    void SetSubItemImages(int index, int value);
    int ImageIndex() const noexcept { return m_imageIndex; }
    void SetImageIndex(int value);
    // -1: none; index n of StateImages is the window's state image n + 1.
    int StateIndex() const noexcept { return m_stateIndex; }
    void SetStateIndex(int value);
    void* Data() const noexcept { return m_data; }
    void SetData(void* value);

    bool Selected() const { return GetState_(platform::LVIS_SELECTED); }
    void SetSelected(bool value) { SetState_(platform::LVIS_SELECTED, value); }
    bool Focused() const { return GetState_(platform::LVIS_FOCUSED); }
    void SetFocused(bool value) { SetState_(platform::LVIS_FOCUSED, value); }
    bool Cut() const { return GetState_(platform::LVIS_CUT); }
    void SetCut(bool value) { SetState_(platform::LVIS_CUT, value); }
    bool DropTarget() const { return GetState_(platform::LVIS_DROPHILITED); }
    void SetDropTarget(bool value) { SetState_(platform::LVIS_DROPHILITED, value); }
    // The check box of a list with Checkboxes: the window's state image 2.
    bool Checked() const;
    void SetChecked(bool value);

    void Delete();
    void MakeVisible(bool partialOK);
    // Client coordinates; empty without a window.
    TRect DisplayRect(TDisplayCode code) const;
    bool EditCaption();
    void Update();

private:
    friend class TListItems;
    friend class TCustomListView;

    bool GetState_(UINT bit) const;
    void SetState_(UINT bit, bool on);
    class TSubItems;
    void SubItemsChanged_(int from);
    // The window's item of this one: its caption (LVIF_TEXT) or image (LVIF_IMAGE).
    void UpdateItem_(UINT mask);
    // The window's sub-item texts from line `from` of SubItems on.
    void UpdateSubItems_(int from);
    // The item's place in the window; -1 without one, or while the item goes.
    int WindowIndex_() const;

    TListItems* m_owner;
    AnsiString m_caption;
    TOwnedPtr<TStringList> m_subItems;
    int m_imageIndex = -1;
    int m_stateIndex = -1;
    void* m_data = nullptr;
    // Kept while there is no window (LVIS_ bits and the check's state image).
    UINT m_state = 0;
    bool m_deleting = false;
    mutable int m_indexHint = -1; // where the item was last found in its list
    int m_shownSubItems = 0;      // the lines of SubItems the window has
};

// ---- TListItems ----------------------------------------------------------------------------

class TListItems : public TPersistent
{
public:
    explicit TListItems(TCustomListView* owner);
    ~TListItems() override;

    static TClass ClassInfo();
    TClass ClassType() const override;

    void Assign(TPersistent* source) override;

    TCustomListView* Owner() const noexcept { return m_owner; }
    int Count() const noexcept { return int(m_items.size()); }
    // EListError "List index out of bounds (%d)" outside 0 ... Count - 1.
    TListItem* Item(int index) const;
    int IndexOf(const TListItem* item) const;

    // Last, or at its sorted place with SortType stText or stBoth.
    TListItem* Add();
    TListItem* AddItem(TListItem* item, int index = -1);
    TListItem* Insert(int index);
    void Delete(int index);
    void Clear();
    // Nested; WM_SETREDRAW false from the first until the last EndUpdate.
    void BeginUpdate();
    void EndUpdate();

protected:
    TPersistent* GetOwner() override;

private:
    friend class TListItem;
    friend class TCustomListView;

    TListItem* Place_(TListItem* item, int index);
    void Remove_(int index);

    TCustomListView* m_owner;
    std::vector<TListItem*> m_items;
    int m_updateCount = 0;
};

// ---- TListColumn, TListColumns -------------------------------------------------------------

class TListColumn : public TCollectionItem
{
public:
    explicit TListColumn(TCollection* collection);

    static TClass ClassInfo();
    TClass ClassType() const override;
    void Assign(TPersistent* source) override;

    const AnsiString& Caption() const noexcept { return m_caption; }
    void SetCaption(const AnsiString& value);
    // -1 the widest text, -2 the header's text (the last column: the rest of the client).
    int Width() const;
    void SetWidth(int value);
    TAlignment Alignment() const noexcept { return m_alignment; }
    void SetAlignment(TAlignment value);
    bool AutoSize() const noexcept { return m_autoSize; }
    void SetAutoSize(bool value);
    int MinWidth() const noexcept { return m_minWidth; }
    void SetMinWidth(int value);
    int MaxWidth() const noexcept { return m_maxWidth; }
    void SetMaxWidth(int value);
    int ImageIndex() const noexcept { return m_imageIndex; }
    void SetImageIndex(int value) { m_imageIndex = value; }
    int Tag() const noexcept { return m_tag; }
    void SetTag(int value) { m_tag = value; }
    // The width asked for (with -1 and -2), as the form file keeps it.
    int StoredWidth_() const noexcept { return m_width; }

protected:
    AnsiString GetDisplayName() override;

private:
    friend class TCustomListView;

    AnsiString m_caption;
    int m_width = 50;
    TAlignment m_alignment = taLeftJustify;
    bool m_autoSize = false;
    int m_minWidth = 0;
    int m_maxWidth = 0;
    int m_imageIndex = -1;
    int m_tag = 0;
};

class TListColumns : public TOwnedCollection
{
public:
    explicit TListColumns(TCustomListView* owner);

    static TClass ClassInfo();
    TClass ClassType() const override;

    TListColumn* Add() { return static_cast<TListColumn*>(TCollection::Add()); }
    TListColumn* Items(int index) const { return static_cast<TListColumn*>(TCollection::Items(index)); }
    TCustomListView* Owner() const noexcept { return m_owner; }

protected:
    void Update(TCollectionItem* item) override;

private:
    TCustomListView* m_owner;
};

// ---- TCustomListView -----------------------------------------------------------------------

class TCustomListView : public TWinControl
{
public:
    explicit TCustomListView(TComponent* owner);
    ~TCustomListView() override;

    static TClass ClassInfo();
    TClass ClassType() const override;

    TListItems* Items() const noexcept { return m_items.get(); }
    void SetItems(TListItems* value);
    TListColumns* Columns() const noexcept { return m_columns.get(); }
    void SetColumns(TListColumns* value);

    TViewStyle ViewStyle() const noexcept { return m_viewStyle; }
    void SetViewStyle(TViewStyle value);
    TBorderStyle BorderStyle() const noexcept { return m_borderStyle; }
    void SetBorderStyle(TBorderStyle value);
    bool Checkboxes() const noexcept { return m_checkboxes; }
    void SetCheckboxes(bool value);
    bool ColumnClick() const noexcept { return m_columnClick; }
    void SetColumnClick(bool value) { SetFlag_(m_columnClick, value); }
    bool GridLines() const noexcept { return m_gridLines; }
    void SetGridLines(bool value);
    bool HideSelection() const noexcept { return m_hideSelection; }
    void SetHideSelection(bool value) { SetFlag_(m_hideSelection, value); }
    bool HotTrack() const noexcept { return m_hotTrack; }
    // The item under the pointer is hot (cdsHot in the custom-draw events).
    void SetHotTrack(bool value);
    bool MultiSelect() const noexcept { return m_multiSelect; }
    void SetMultiSelect(bool value) { SetFlag_(m_multiSelect, value); }
    bool ReadOnly() const noexcept { return m_readOnly; }
    void SetReadOnly(bool value) { SetFlag_(m_readOnly, value); }
    bool RowSelect() const noexcept { return m_rowSelect; }
    void SetRowSelect(bool value);
    bool ShowColumnHeaders() const noexcept { return m_showColumnHeaders; }
    void SetShowColumnHeaders(bool value) { SetFlag_(m_showColumnHeaders, value); }
    TSortType SortType() const noexcept { return m_sortType; }
    // A sorting type sorts the items at once; stNone changes no order.
    void SetSortType(TSortType value);
    int AllocBy() const noexcept { return m_allocBy; }
    void SetAllocBy(int value) { m_allocBy = value; }
    TCustomImageList* LargeImages() const noexcept { return m_largeImages; }
    void SetLargeImages(TCustomImageList* value) { SetImageList_(platform::LVSIL_NORMAL, value); }
    TCustomImageList* SmallImages() const noexcept { return m_smallImages; }
    void SetSmallImages(TCustomImageList* value) { SetImageList_(platform::LVSIL_SMALL, value); }
    TCustomImageList* StateImages() const noexcept { return m_stateImages; }
    void SetStateImages(TCustomImageList* value) { SetImageList_(platform::LVSIL_STATE, value); }

    // The first selected item; set, it is selected alone and focused.
    TListItem* Selected() const;
    void SetSelected(TListItem* value);
    TListItem* ItemFocused() const;
    void SetItemFocused(TListItem* value);
    int SelCount() const;
    TListItem* TopItem();
    int VisibleRowCount();
    TCanvas* Canvas() noexcept { return m_canvas.get(); }

    TListItem* GetItemAt(int x, int y);
    THitTests GetHitTestInfoAt(int x, int y);
    // From the item after `startIndex` (with `inclusive`, from it), case ignored;
    // `wrap` goes on from the first item.
    TListItem* FindCaption(int startIndex, const AnsiString& value, bool partial, bool inclusive,
                           bool wrap) const;
    TListItem* FindData(int startIndex, void* value, bool inclusive, bool wrap) const;
    bool AlphaSort();
    bool CustomSort(TLVCompare compare, std::intptr_t data);
    void Scroll(int dx, int dy);
    void ClearSelection();
    void SelectAll();
    bool IsEditing() const;

    TLVChangeEvent OnChange;
    TLVChangingEvent OnChanging;
    TLVColumnClickEvent OnColumnClick;
    TLVCompareEvent OnCompare;
    TLVDeletedEvent OnDeletion;
    TLVDeletedEvent OnInsert;
    TLVSelectItemEvent OnSelectItem;
    TLVEditingEvent OnEditing;
    TLVEditedEvent OnEdited;
    // Run with Canvas on the window's device context; a handler that changes the
    // canvas's font or colours draws the label (or the column) with them.
    TLVCustomDrawEvent OnCustomDraw;
    TLVCustomDrawItemEvent OnCustomDrawItem;
    TLVCustomDrawSubItemEvent OnCustomDrawSubItem;
    TLVAdvancedCustomDrawEvent OnAdvancedCustomDraw;
    TLVAdvancedCustomDrawItemEvent OnAdvancedCustomDrawItem;
    TLVAdvancedCustomDrawSubItemEvent OnAdvancedCustomDrawSubItem;

    bool IsColorStored_() { return !ParentColor() && Color() != clWindow; }

protected:
    void CreateParams(TCreateParams& params) override;
    void CreateWnd() override;
    void DestroyWnd() override;
    void Notification(TComponent* component, TOperation operation) override;
    void Destroy() override;
    void Resize() override;

    virtual TListItem* CreateListItem();
    virtual void Change(TListItem* item, TItemChange change);
    virtual bool CanChange(TListItem* item, TItemChange change);
    virtual void ColClick(TListColumn* column);
    virtual void Delete(TListItem* item);
    virtual void InsertItem(TListItem* item);
    virtual void DoSelectItem(TListItem* item, bool selected);
    // Without ReadOnly, and as OnEditing answers.
    virtual bool CanEdit(TListItem* item);
    // The edited text through OnEdited into the item's Caption.
    virtual void Edit(TListItem* item, const char16_t* text);
    virtual bool CustomDraw(const TRect& rect, TCustomDrawStage stage);
    virtual bool CustomDrawItem(TListItem* item, TCustomDrawState state, TCustomDrawStage stage);
    virtual bool CustomDrawSubItem(TListItem* item, int subItem, TCustomDrawState state,
                                   TCustomDrawStage stage);
    virtual bool IsCustomDrawn(TCustomDrawTarget target, TCustomDrawStage stage);

    void CNNotify(TMessage& message);
    void WMLButtonDown(TMessage& message);

private:
    friend class TListItem;
    friend class TListItems;
    friend class TListColumn;
    friend class TListColumns;

    void SetFlag_(bool& flag, bool value);
    void ImageListChange_(TObject* sender);
    // LVSIL_NORMAL (LargeImages), LVSIL_SMALL or LVSIL_STATE.
    void SetImageList_(int which, TCustomImageList* value);
    TCustomImageList** ImageListField_(int which);
    // The first item with the LVIS_ bit (LVNI_ for the window).
    TListItem* FirstWithState_(UINT bit) const;
    TListItem* Find_(int startIndex, bool inclusive, bool wrap,
                     const std::function<bool(const TListItem*)>& matches) const;
    void SetExStyle_();
    void InsertWindowItem_(int index);
    void FillColumns_();
    // The widths of -2, -1 and AutoSize columns for the present client width.
    void ApplyWidths_();
    void SortItems_(TLVCompare compare, std::intptr_t data);
    int CompareItems_(TListItem* a, TListItem* b, TLVCompare compare, std::intptr_t data);
    int SortedIndex_(TListItem* item);
    // Puts the window's items in the order of the item objects.
    void ReorderWindow_();
    bool HasItems_() const { return HandleAllocated() && !m_destroyingItems; }
    LRESULT Send_(UINT msg, WPARAM wParam, LPARAM lParam) const;

    TOwnedPtr<TListItems> m_items;
    TOwnedPtr<TListColumns> m_columns;
    TOwnedPtr<TCanvas> m_canvas;
    TOwnedPtr<TChangeLink> m_largeLink, m_smallLink, m_stateLink;
    TCustomImageList* m_largeImages = nullptr;
    TCustomImageList* m_smallImages = nullptr;
    TCustomImageList* m_stateImages = nullptr;
    TViewStyle m_viewStyle = vsIcon;
    TBorderStyle m_borderStyle = bsSingle;
    TSortType m_sortType = stNone;
    int m_allocBy = 0;
    bool m_checkboxes = false;
    bool m_columnClick = true;
    bool m_gridLines = false;
    bool m_hideSelection = true;
    bool m_hotTrack = false;
    bool m_multiSelect = false;
    bool m_readOnly = false;
    bool m_rowSelect = false;
    bool m_showColumnHeaders = true;
    bool m_destroyingItems = false;
    bool m_canvasChanged = false; // Canvas stays on an item's device context
    // The window's own notices while it is filled or reordered are no change.
    int m_filling = 0;
};

// The published list view.
class TListView : public TCustomListView
{
public:
    explicit TListView(TComponent* owner) : TCustomListView(owner) {}

    static TClass ClassInfo();
    TClass ClassType() const override;
};

} // namespace Vcl
