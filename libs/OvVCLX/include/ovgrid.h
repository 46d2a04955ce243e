// TOvGrid: the older general-purpose cell grid of form pages. A class library grid
// whose owner paints every cell (OnDrawCell), with
//   - a selected cell of its own (-1 where none, or in a fixed column or row) that
//     follows the grid's selection, guarded by OnSelectingCell (may refuse) and
//     reported by OnSelectCell, during which every further selection is refused;
//   - keys and the wheel moving that cell, and operations that scroll a row or a
//     column into view one step at a time;
//   - every row height and column width clamped to a minimum and to the space the
//     grid has;
//   - the column widths as a text ("40;120;75") for saving and restoring a layout.
//
// "Visible" always means scrolled into the visible part: nothing here hides rows or
// columns.
//
// Main thread only.
#pragma once

#include <Textura_String.h>
#include <vosk_Arrays.h>

#include <platform/vcl/vcl_grids.h>

namespace orvBasePkg {

using TClickCellEvent =
    Vcl::TEvent<void(Vcl::TObject* Sender, Vcl::TMouseButton Button, Vcl::TShiftState Shift, int X, int Y)>;
using TOvDrawCellEvent = Vcl::TEvent<void(Vcl::TObject* Sender, int ACol, int ARow, const Vcl::TRect& Rect,
                                          Vcl::TGridDrawState State)>;
using TOvSelectCellEvent = Vcl::TEvent<void(Vcl::TObject* Sender, int col, int row)>;
using TSelectingCellEvent = Vcl::TEvent<void(Vcl::TObject* Sender, int col, int row, bool& bAllowSelect)>;

class TOvGrid : public Vcl::TCustomGrid
{
public:
    explicit TOvGrid(Vcl::TComponent* Owner);

    static Vcl::TClass ClassInfo();
    Vcl::TClass ClassType() const override;

    // ---- scrolling into view (one row or column per step; a column or row at or
    // beyond the count is an assertion, one in the fixed part does nothing) ----
    virtual void MakeColVisible(int col);
    // As far up as the grid scrolls.
    virtual void MakeRowFirstVisible(int row);
    // As far down as the grid scrolls.
    virtual void MakeRowLastVisible(int row);
    virtual void MakeRowVisible(int row);
    // Fires OnClickCell.
    virtual void DoClickCell(Vcl::TMouseButton Button, Vcl::TShiftState Shift, int col, int row);

    // ---- clamping ----
    // With a window only: the heights, then the widths.
    void ArrangeGrid();
    // Every row (fixed ones included) to at least MinRowHeight and at most Height less
    // the fixed rows, twice SM_CYEDGE and, when the columns overflow Width and the
    // grid scrolls horizontally, SM_CYHSCROLL.
    void ArrangeHeights();
    // Every column to at least MinColWidth and at most Width, less SM_CXVSCROLL when
    // the rows overflow Height and the grid scrolls vertically.
    void ArrangeWidths();

    // ---- the column-widths text ----
    // Applies the widths to the columns in order: 0 keeps a column's width, entries
    // beyond ColCount are ignored. False, changing nothing, for a text without widths.
    bool ApplyColWidths(const Textura::StringT<char>& text);
    // `width` is taken and not used.
    bool ApplyColWidths(const Textura::StringT<char>& text, int width);
    // Every column's width in decimal, ";" between two: "40;120;75"; "" without columns.
    Textura::StringT<char> GetColWidthsAsString();
    // Fields between ";" (one after the last may follow), each an integer of its own
    // radix with spaces around it and anything behind it ignored ("12px"); the empty
    // array for an empty text, an empty field or a field without a number.
    static vosk::ArrayT<int> GetColWidths(const Textura::StringT<char>& text);

    // ---- cells ----
    // -1, -1 outside the cells.
    void MouseToCell(int X, int Y, int& col, int& row);
    // The cell under the mouse cursor.
    void MouseToCell(int& col, int& row);
    bool RowIsVisible(int row);
    // Negative: up. One row per step, as far as the grid scrolls.
    void ScrollBy(int count);
    // The selected row limited to the visible rows, without events.
    void ShiftSelectionIntoView();
    // Scrolls the cell into view and asks SelectCell; on a refusal the old cell stays
    // (and the grid's Selection returns to it). True when accepted.
    bool selectCell(int col, int row);
    bool SetSelectedCol(int col);
    bool SetSelectedRow(int row);
    int SelectedCol() const noexcept { return m_nSelectedCol; }
    int SelectedRow() const noexcept { return m_nSelectedRow; }
    int GetBottomRow();
    int GetRightCol();

    int MinColWidth() const noexcept { return m_nMinColWidth; }
    int MinRowHeight() const noexcept { return m_nMinRowHeight; }
    void SetMinColWidths(int value);
    void SetMinRowHeights(int value);

    TClickCellEvent OnClickCell;
    TOvDrawCellEvent OnDrawCell;
    Vcl::TNotifyEvent OnGeometryChanged;
    Vcl::TNotifyEvent OnColWidthChanged;
    TOvSelectCellEvent OnSelectCell;
    TSelectingCellEvent OnSelectingCell;
    Vcl::TNotifyEvent OnScroll;

protected:
    void DrawCell(int col, int row, const Vcl::TRect& rect, Vcl::TGridDrawState state) override;
    bool SelectCell(int col, int row) override;
    void ColWidthsChanged() override;
    void RowHeightsChanged() override;
    void SizeChanged(int oldColCount, int oldRowCount) override;
    void TopLeftChanged() override;
    void DoEnter() override;
    void DoExit() override;
    bool DoMouseWheelDown(Vcl::TShiftState shift, Vcl::TPoint mousePos) override;
    bool DoMouseWheelUp(Vcl::TShiftState shift, Vcl::TPoint mousePos) override;
    void MouseDown(Vcl::TMouseButton button, Vcl::TShiftState shift, int x, int y) override;
    void KeyDown(std::uint16_t& key, Vcl::TShiftState shift) override;

    void WMSetFocus(Vcl::TMessage& message);
    void WMKillFocus(Vcl::TMessage& message);
    void WMEraseBkgnd(Vcl::TMessage& message);

private:
    // Column (row) limited to the last one, -1 in the fixed part.
    int NormalCol_(int col) const;
    int NormalRow_(int row) const;
    void CheckCol_(int col, const char* text) const;
    void CheckRow_(int row, const char* text) const;
    // TopRow one step up; false where the grid scrolls no further.
    bool StepUp_();
    bool StepDown_();
    // Up while the top (with upByBottom the bottom) row lies below `row`, when row
    // lies above it; else down while the top (bottom) row lies above it.
    void ScrollRowTo_(int row, bool upByBottom, bool downByBottom);
    void InvalidateSelectedRow_();
    // Whether the screen point lies outside the rectangle from ClientOrigin to
    // ClientOrigin + (Width, Height), both edges belonging to it.
    bool WheelOutside_(Vcl::TPoint mousePos);

    int m_nMinColWidth = -1;
    int m_nMinRowHeight = -1;
    bool m_bArranging = false;
    bool m_bSelectEventsEnabled = true;
    int m_nSelectedCol = -1;
    int m_nSelectedRow = -1;
};

namespace Ovgrid {
// Puts TOvGrid on the palette page "orv Old".
void Register();
} // namespace Ovgrid

} // namespace orvBasePkg
