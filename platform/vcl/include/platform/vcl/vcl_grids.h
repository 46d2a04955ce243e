// TCustomGrid: a control of columns and rows of cells painted on its own canvas, with
// fixed columns and rows at the left and top that stay while the others scroll.
//
// Geometry. A column is ColWidths[i] wide and followed by GridLineWidth pixels of
// line (a row likewise, RowHeights[i] high); the fixed columns come first, then the
// columns from LeftCol on (the fixed rows, then the rows from TopRow on). A cell
// left of LeftCol or above TopRow, or starting beyond the client, is not visible:
// CellRect answers an empty rectangle for it.
//
// Descendants draw the cells (DrawCell) and decide which cell may become current
// (SelectCell); the …Changed methods tell them of the geometry's changes. The
// in-place editor is not built: goEditing and goAlwaysShowEditor are kept only.
//
// Threads: the user-interface thread only.
#pragma once

#include "platform/vcl/vcl_controls.h"
#include "platform/vcl/vcl_exceptions.h"
#include "platform/vcl/vcl_memo.h"      // TScrollStyle
#include "platform/vcl/vcl_scrolling.h" // TBorderStyle

#include <vector>

namespace Vcl {

class EInvalidGridOperation : public Exception
{
public:
    using Exception::Exception;
};

struct TGridCoord
{
    int X = 0;
    int Y = 0;
    bool operator==(const TGridCoord&) const = default;
};

struct TGridRect
{
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;
    bool operator==(const TGridRect&) const = default;
};

// Bit n for value n.
enum class TGridOption
{
    goFixedVertLine,
    goFixedHorzLine,
    goVertLine,
    goHorzLine,
    goRangeSelect,
    goDrawFocusSelected,
    goRowSizing,
    goColSizing,
    goRowMoving,
    goColMoving,
    goEditing,
    goTabs,
    goRowSelect,
    goAlwaysShowEditor,
    goThumbTracking
};
using enum TGridOption;
using TGridOptions = Set<TGridOption>;

enum class TGridDrawStateFlag
{
    gdSelected,
    gdFocused,
    gdFixed
};
using enum TGridDrawStateFlag;
using TGridDrawState = Set<TGridDrawStateFlag>;

extern const TTypeInfo kTGridOptionsTypeInfo;

class TCustomGrid : public TCustomControl
{
public:
    explicit TCustomGrid(TComponent* owner);
    ~TCustomGrid() override;

    static TClass ClassInfo();
    TClass ClassType() const override;

    // The cell at the client point; -1, -1 outside the cells.
    TGridCoord MouseCoord(int x, int y);
    // The cell's rectangle without its lines; empty when the cell is not visible.
    TRect CellRect(int col, int row);
    void InvalidateCell(int col, int row);
    void InvalidateRow(int row);
    void InvalidateCol(int col);
    void InvalidateGrid();
    // Makes (col, row) current (when SelectCell agrees), the selection that cell or,
    // without moveAnchor, from the anchor to it; `show` scrolls it into view.
    void MoveColRow(int col, int row, bool moveAnchor, bool show);

    int ColCount() const noexcept { return m_colCount; }
    void SetColCount(int value);
    int RowCount() const noexcept { return m_rowCount; }
    void SetRowCount(int value);
    int FixedCols() const noexcept { return m_fixedCols; }
    // EInvalidGridOperation "Fixed column count must be less than column count" when
    // the value leaves no other column; nothing changes then.
    void SetFixedCols(int value);
    int FixedRows() const noexcept { return m_fixedRows; }
    void SetFixedRows(int value);
    int DefaultColWidth() const noexcept { return m_defaultColWidth; }
    void SetDefaultColWidth(int value);
    int DefaultRowHeight() const noexcept { return m_defaultRowHeight; }
    void SetDefaultRowHeight(int value);
    bool DefaultDrawing() const noexcept { return m_defaultDrawing; }
    void SetDefaultDrawing(bool value);
    int GridLineWidth() const noexcept { return m_gridLineWidth; }
    void SetGridLineWidth(int value);
    TColor FixedColor() const noexcept { return m_fixedColor; }
    void SetFixedColor(TColor value);
    TGridOptions Options() const noexcept { return m_options; }
    void SetOptions(TGridOptions value);
    TScrollStyle ScrollBars() const noexcept { return m_scrollBars; }
    void SetScrollBars(TScrollStyle value);
    TBorderStyle BorderStyle() const noexcept { return m_borderStyle; }
    void SetBorderStyle(TBorderStyle value);

    // EListError "List index out of bounds (%d)" outside the columns (rows).
    int ColWidths(int index) const;
    void SetColWidths(int index, int value);
    int RowHeights(int index) const;
    void SetRowHeights(int index, int value);

    int Col() const noexcept { return m_current.X; }
    void SetCol(int value);
    int Row() const noexcept { return m_current.Y; }
    void SetRow(int value);
    TGridRect Selection() const;
    void SetSelection(const TGridRect& value);
    int TopRow() const noexcept { return m_topLeft.Y; }
    // Clamped to FixedRows … the last top row that still fills the view.
    void SetTopRow(int value);
    int LeftCol() const noexcept { return m_topLeft.X; }
    void SetLeftCol(int value);
    // The non-fixed columns (rows) wholly visible.
    int VisibleColCount();
    int VisibleRowCount();

    bool IsColorStored_() { return !ParentColor() && Color() != clWindow; }

protected:
    void CreateParams(TCreateParams& params) override;
    void Paint() override;
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
    void MouseMove(TShiftState shift, int x, int y) override;
    void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;
    void KeyDown(std::uint16_t& key, TShiftState shift) override;
    bool DoMouseWheelDown(TShiftState shift, TPoint mousePos) override;
    bool DoMouseWheelUp(TShiftState shift, TPoint mousePos) override;
    void WndProc(TMessage& message) override;
    void Resize() override;

    virtual void DrawCell(int col, int row, const TRect& rect, TGridDrawState state) {}
    virtual bool SelectCell(int col, int row) { return true; }
    virtual void ColWidthsChanged();
    virtual void RowHeightsChanged();
    virtual void SizeChanged(int oldColCount, int oldRowCount) {}
    virtual void TopLeftChanged();

    void WMGetDlgCode(TMessage& message);
    void WMHScroll(TMessage& message);
    void WMVScroll(TMessage& message);
    // Ends a drag that selects or sizes, as the capture goes.
    void WMCancelMode(TMessage& message);

private:
    enum class Axis
    {
        Cols,
        Rows
    };
    struct Extent
    {
        int count, fixed, defaultSize;
        const std::vector<int>* sizes;
        int first; // LeftCol or TopRow
    };
    Extent Of_(Axis axis) const;
    static int Size_(const Extent& e, int i);
    // The start of cell i along the axis, or -1 when it is not shown.
    int Start_(Axis axis, int i) const;
    int ClientExtent_(Axis axis) const;
    int VisibleCount_(Axis axis) const;
    // The last first non-fixed cell that still fills the view.
    int MaxFirst_(Axis axis) const;
    void SetTopLeft_(int left, int top);
    void ScrollInView_(int col, int row);
    void UpdateScrollBars_();
    void Scroll_(Axis axis, int code, int thumb);
    void SetCount_(Axis axis, int value);
    void SetFixed_(Axis axis, int value);
    void SetSize_(Axis axis, int index, int value);
    bool InSelection_(int col, int row) const;
    void InvalidateRange_(const TGridRect& cells);
    // The divider of a fixed row's column (fixed column's row) within 3 pixels of
    // the point, for sizing; -1 for none.
    int Divider_(Axis axis, int x, int y) const;

    int m_colCount = 5;
    int m_rowCount = 5;
    int m_fixedCols = 1;
    int m_fixedRows = 1;
    int m_defaultColWidth = 64;
    int m_defaultRowHeight = 24;
    int m_gridLineWidth = 1;
    TColor m_fixedColor = clBtnFace;
    TGridOptions m_options{goFixedVertLine, goFixedHorzLine, goVertLine, goHorzLine, goRangeSelect};
    TScrollStyle m_scrollBars = TScrollStyle::ssBoth;
    TBorderStyle m_borderStyle = bsSingle;
    bool m_defaultDrawing = true;
    std::vector<int> m_colWidths;  // empty: every column the default width
    std::vector<int> m_rowHeights; // likewise
    TGridCoord m_current{1, 1};
    TGridCoord m_anchor{1, 1};
    TGridCoord m_topLeft{1, 1};
    bool m_selecting = false;
    TGridCoord m_dragCell{-1, -1}; // the cell the pressed mouse was last over
    // Sizing by a divider: the axis, the index and where the drag began.
    int m_sizingIndex = -1;
    Axis m_sizingAxis = Axis::Cols;
    int m_sizingStart = 0, m_sizingFrom = 0;
};

} // namespace Vcl
