// TCustomListBox and TListBox over the native "ListBox" class, with owner draw.
//
// Items over a window: texts and Objects (the item data) live in the window; Insert
// into a Sorted list raises EStringListError "Operation not allowed on sorted list",
// an index out of range "List index out of bounds (%d)" before the window is asked.
// BeginUpdate and EndUpdate are WM_SETREDRAW false and true, then one repaint.
// Without a window the items live in a string list. DestroyWnd keeps the items with
// their objects, ItemIndex, TopIndex and, of a multi-select list, the selected flags
// for the next window.
//
// Owner draw: CN_MEASUREITEM answers ItemHeight, then for lbOwnerDrawVariable asks
// OnMeasureItem. CN_DRAWITEM lends Canvas the device context with the list's Font
// and Brush (clHighlight and clHighlightText for a selected row), then OnDrawItem
// draws the row (without it the row is filled and its text drawn at (left + 2,
// top)); an itemID of -1 fills the rectangle; then, for odFocused, DrawFocusRect of
// the row.
//
// Threads: the user-interface thread only.
#pragma once

#include "platform/vcl/vcl_canvas.h"
#include "platform/vcl/vcl_controls.h"
#include "platform/vcl/vcl_scrolling.h"
#include "platform/vcl/vcl_strings.h"

#include <memory>
#include <vector>

namespace Vcl {

using TDrawItemEvent = TEvent<void(TWinControl* Control, int Index, TRect Rect, TOwnerDrawState State)>;
using TMeasureItemEvent = TEvent<void(TWinControl* Control, int Index, int& Height)>;
extern const TTypeInfo kTDrawItemEventTypeInfo;
extern const TTypeInfo kTMeasureItemEventTypeInfo;

enum class TListBoxStyle
{
    lbStandard,
    lbOwnerDrawFixed,
    lbOwnerDrawVariable
};
using enum TListBoxStyle;
extern const TTypeInfo kTListBoxStyleTypeInfo;

namespace Private {
class TItemStrings;
} // namespace Private

class TCustomListBox : public TWinControl
{
public:
    // 121 x 97, a tab stop, clWindow.
    explicit TCustomListBox(TComponent* owner);
    ~TCustomListBox() override;

    static TClass ClassInfo();
    TClass ClassType() const override;

    TStrings* Items() noexcept;
    void SetItems(TStrings* value) { Items()->Assign(value); }
    TCanvas* Canvas() noexcept { return &m_canvas; }
    int Count() { return Items()->Count(); }
    void Clear() { Items()->Clear(); }

    TBorderStyle BorderStyle() const noexcept { return m_borderStyle; }
    void SetBorderStyle(TBorderStyle value);
    int Columns() const noexcept { return m_columns; }
    void SetColumns(int value);
    bool ExtendedSelect() const noexcept { return m_extendedSelect; }
    void SetExtendedSelect(bool value);
    bool IntegralHeight() const noexcept { return m_integralHeight; }
    void SetIntegralHeight(bool value);
    int ItemHeight();
    void SetItemHeight(int value);
    bool MultiSelect() const noexcept { return m_multiSelect; }
    void SetMultiSelect(bool value);
    bool Sorted() const noexcept { return m_sorted; }
    void SetSorted(bool value);
    TListBoxStyle Style() const noexcept { return m_style; }
    void SetStyle(TListBoxStyle value);
    int TabWidth() const noexcept { return m_tabWidth; }
    void SetTabWidth(int value);

    // The current row (a multi-select list's caret); a row out of range gives -1.
    int ItemIndex();
    void SetItemIndex(int value);
    bool Selected(int index);
    void SetSelected(int index, bool value);
    int SelCount();
    void SelectAll();
    void ClearSelection();
    void DeleteSelected();
    int TopIndex();
    void SetTopIndex(int value);
    // The row under the client point; outside every row -1 with `existing`, else
    // Count.
    int ItemAtPos(TPoint pos, bool existing);
    TRect ItemRect(int index);

    TDrawItemEvent OnDrawItem;
    TMeasureItemEvent OnMeasureItem;

    int GetItemHeight_() { return ItemHeight(); }
    TStrings* GetItems_() { return Items(); }

protected:
    virtual void DrawItem(int index, TRect rect, TOwnerDrawState state);
    virtual void MeasureItem(int index, int& height);
    void CreateParams(TCreateParams& params) override;
    void CreateWnd() override;
    void DestroyWnd() override;
    void CNCommand(TMessage& message);
    void CNDrawItem(TMessage& message);
    void CNMeasureItem(TMessage& message);

private:
    LRESULT Send_(UINT msg, WPARAM wParam, LPARAM lParam);

    std::unique_ptr<Private::TItemStrings> m_items;
    // What the list keeps beside its items while there is no window.
    int m_keptItemIndex = -1;
    int m_keptTopIndex = 0;
    std::vector<int> m_keptSelected;
    TCanvas m_canvas;
    TBorderStyle m_borderStyle = bsSingle;
    int m_columns = 0;
    bool m_extendedSelect = true;
    bool m_integralHeight = false;
    int m_itemHeight = 16;
    bool m_multiSelect = false;
    bool m_sorted = false;
    TListBoxStyle m_style = lbStandard;
    int m_tabWidth = 0;
};

class TListBox : public TCustomListBox
{
public:
    using TCustomListBox::TCustomListBox;
    static TClass ClassInfo();
    TClass ClassType() const override;
};

} // namespace Vcl
