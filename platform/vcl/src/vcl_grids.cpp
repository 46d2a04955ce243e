// TCustomGrid: geometry, painting, the current cell and selection, keys, the mouse
// and the scroll bars.
#include "platform/vcl/vcl_grids.h"

#include "vcl_resources.h"

#include <platform/resources.h>

#include <algorithm>

namespace Vcl {

using namespace platform;

namespace Private {
namespace {

// Draws and drives a grid whose first columns and rows stay put while the rest scroll by whole
// cells. Positions are not stored but worked out from the counts, sizes, line width and m_topLeft,
// by one set of methods for both axes; painting, hit testing and the scroll bars read them. Keys
// and mouse presses go through MoveColRow, which moves m_current and the anchor and scrolls the
// cell into view; the scroll bars and the wheel go through SetTopLeft_. A change to a size, count
// or top left has to be followed by UpdateScrollBars_ and an invalidation, as the setters do.
constexpr ResourceString kStrings[] = {
    {IDS_FIXED_COL_TOO_BIG, u"Anzahl fester Spalten muss kleiner als Spaltenanzahl sein",
     u"Fixed column count must be less than column count"},
    {IDS_FIXED_ROW_TOO_BIG, u"Anzahl fester Zeilen muss kleiner als Zeilenanzahl sein",
     u"Fixed row count must be less than row count"},
};
const ResourceRegistration kResources(kStrings, kLangIdEnglish);

} // namespace
} // namespace Private

namespace {

// The names count by position, so their order has to match the enumeration's values.
constexpr const char* kGridOptionIdentifiers[] = {
    "goFixedVertLine",     "goFixedHorzLine", "goVertLine",  "goHorzLine",         "goRangeSelect",
    "goDrawFocusSelected", "goRowSizing",     "goColSizing", "goRowMoving",        "goColMoving",
    "goEditing",           "goTabs",          "goRowSelect", "goAlwaysShowEditor", "goThumbTracking"};
const TTypeInfo kTGridOptionTypeInfo = EnumType("TGridOption", kGridOptionIdentifiers);
constexpr int kDividerSlop = 3; // pixels either side of a divider that grab it

} // namespace

// Stands after the element type's record because objects in one file are initialised from top to
// bottom and this one is built from the other.
const TTypeInfo kTGridOptionsTypeInfo = SetType("TGridOptions", kTGridOptionTypeInfo);

// ---- class record --------------------------------------------------------------------------

TClass TCustomGrid::ClassInfo()
{
    // The focus messages are not in this table; WndProc handles them after the base class has run.
    static constexpr TMessageEntry kMessages[] = {
        MessageHandler<&TCustomGrid::WMGetDlgCode>(WM_GETDLGCODE),
        MessageHandler<&TCustomGrid::WMHScroll>(WM_HSCROLL),
        MessageHandler<&TCustomGrid::WMVScroll>(WM_VSCROLL),
        MessageHandler<&TCustomGrid::WMCancelMode>(WM_CANCELMODE),
    };
    static constexpr TClassInfo kClass = {
        "TCustomGrid", &TCustomControl::ClassInfo, nullptr, nullptr, {}, {}, {}, {}, kMessages};
    return &kClass;
}

TClass TCustomGrid::ClassType() const
{
    return ClassInfo();
}

// The starting size makes room for all the cells at their default sizes, each with its grid line.
TCustomGrid::TCustomGrid(TComponent* owner) : TCustomControl(owner)
{
    // csOpaque promises that the control covers its whole client area. Paint keeps that by filling
    // the strips right of and below the cells as well.
    m_controlStyle.Include(csOpaque);
    // With the mouse captured, a sizing or selecting drag goes on receiving moves outside the
    // window.
    m_controlStyle.Include(csCaptureMouse);
    m_controlStyle.Include(csDoubleClicks);
    SetBounds(Left(), Top(), m_colCount * (m_defaultColWidth + m_gridLineWidth),
              m_rowCount * (m_defaultRowHeight + m_gridLineWidth));
    SetTabStop(true);
    SetColor(clWindow);
    SetParentColor(false);
}

TCustomGrid::~TCustomGrid() = default;

// Scroll bars and border are window styles fixed here at creation, which is why SetScrollBars and
// SetBorderStyle recreate the window.
void TCustomGrid::CreateParams(TCreateParams& params)
{
    TCustomControl::CreateParams(params);
    if (m_scrollBars == TScrollStyle::ssVertical || m_scrollBars == TScrollStyle::ssBoth)
        params.Style |= WS_VSCROLL;
    if (m_scrollBars == TScrollStyle::ssHorizontal || m_scrollBars == TScrollStyle::ssBoth)
        params.Style |= WS_HSCROLL;
    if (m_borderStyle == bsSingle)
        params.ExStyle |= WS_EX_CLIENTEDGE;
    // Without these class styles a resize repaints only the newly exposed part. Cells are laid out
    // from the top left, so the ones already drawn keep their places.
    params.WindowClass.style &= ~(CS_HREDRAW | CS_VREDRAW);
}

// ---- geometry ------------------------------------------------------------------------------

TCustomGrid::Extent TCustomGrid::Of_(Axis axis) const
{
    // An Extent is a snapshot of one axis: count, fixed count, default size and first cell are
    // copies, but the sizes are reached through a pointer to the member vector. After a change to
    // a count or m_topLeft it has to be fetched again.
    if (axis == Axis::Cols)
        return {m_colCount, m_fixedCols, m_defaultColWidth, &m_colWidths, m_topLeft.X};
    return {m_rowCount, m_fixedRows, m_defaultRowHeight, &m_rowHeights, m_topLeft.Y};
}

// An empty vector means that every cell has the default size. Otherwise it holds one entry per
// cell, and the index has to be below the count already.
int TCustomGrid::Size_(const Extent& e, int i)
{
    return e.sizes->empty() ? e.defaultSize : (*e.sizes)[std::size_t(i)];
}

int TCustomGrid::ClientExtent_(Axis axis) const
{
    auto* self = const_cast<TCustomGrid*>(this);
    return axis == Axis::Cols ? self->ClientWidth() : self->ClientHeight();
}

// Gives the pixel where a cell begins, or -1 if it does not show: out of range, scrolled away
// behind the fixed cells, or starting at or past the client's edge. With one fixed column, first
// column 3, widths of 64 and a line of 1, column 0 starts at 0, column 2 gives -1, column 3 starts
// at 65 and column 4 at 130. In a client 130 wide column 4 gives -1 too.
int TCustomGrid::Start_(Axis axis, int i) const
{
    const Extent e = Of_(axis);
    if (i < 0 || i >= e.count || (i >= e.fixed && i < e.first))
        return -1;
    int at = 0;
    for (int k = 0; k < e.fixed && k < i; ++k)
        at += Size_(e, k) + m_gridLineWidth;
    if (i >= e.fixed)
        for (int k = e.first; k < i; ++k)
            at += Size_(e, k) + m_gridLineWidth;
    return at < ClientExtent_(axis) ? at : -1;
}

// Counts the scrolling cells that fit completely, from the first one on; a partly cut cell does
// not count. With a client of 200, one fixed column, widths of 64 and a line of 1, the cells end
// at 129, 194 and 259, so the count is 2. It can be 0 in a small window, so callers that step by
// it use at least 1.
int TCustomGrid::VisibleCount_(Axis axis) const
{
    const Extent e = Of_(axis);
    const int limit = ClientExtent_(axis);
    int at = 0;
    for (int k = 0; k < e.fixed; ++k)
        at += Size_(e, k) + m_gridLineWidth;
    int count = 0;
    for (int k = e.first; k < e.count; ++k) {
        // The line after a cell is added only once the cell has been counted, so the last cell
        // fits even if its line does not.
        at += Size_(e, k);
        if (at > limit)
            break;
        ++count;
        at += m_gridLineWidth;
    }
    return count;
}

// Finds the furthest first cell that still leaves the last cell fully in view, by walking back
// from the end while another cell fits. For 10 columns of 64 with a line of 1, one fixed, in a
// client of 200, the room is 135: columns 9 and 8 need 129, a third would need 194, so the answer
// is 8. It does not depend on the present first cell, so ScrollInView_ can use it while it changes
// m_topLeft.
int TCustomGrid::MaxFirst_(Axis axis) const
{
    const Extent e = Of_(axis);
    int room = ClientExtent_(axis);
    for (int k = 0; k < e.fixed; ++k)
        room -= Size_(e, k) + m_gridLineWidth;
    int first = e.count - 1;
    int used = Size_(e, first);
    while (first > e.fixed && used + m_gridLineWidth + Size_(e, first - 1) <= room) {
        --first;
        used += m_gridLineWidth + Size_(e, first);
    }
    // If the last cell alone is too big, or the fixed cells take all the room, the result is still
    // a scrolling cell. This also keeps the lower bound of the clamp in SetTopLeft_ from exceeding
    // the upper one.
    return std::max(first, e.fixed);
}

TGridCoord TCustomGrid::MouseCoord(int x, int y)
{
    auto find = [&](Axis axis, int at) {
        const Extent e = Of_(axis);
        for (int i = 0; i < e.count; ++i) {
            // Cells scrolled away have no start, yet later ones do, so they are skipped before the
            // test below, where -1 means that nothing further shows.
            if (i >= e.fixed && i < e.first)
                continue;
            const int start = Start_(axis, i);
            if (start < 0)
                break;
            // The line after a cell counts as part of it, so a click on a line hits the cell to
            // its left or above.
            if (at >= start && at < start + Size_(e, i) + m_gridLineWidth)
                return i;
        }
        return -1;
    };
    const int col = find(Axis::Cols, x), row = find(Axis::Rows, y);
    if (col < 0 || row < 0)
        return {-1, -1};
    return {col, row};
}

// The rectangle leaves out the grid lines and may reach past the client's edge. A cell that does
// not show gives an empty one, which InvalidateCell and Paint test for.
TRect TCustomGrid::CellRect(int col, int row)
{
    const int x = Start_(Axis::Cols, col), y = Start_(Axis::Rows, row);
    if (x < 0 || y < 0)
        return Rect(0, 0, 0, 0);
    return Rect(x, y, x + Size_(Of_(Axis::Cols), col), y + Size_(Of_(Axis::Rows), row));
}

int TCustomGrid::VisibleColCount()
{
    return VisibleCount_(Axis::Cols);
}

int TCustomGrid::VisibleRowCount()
{
    return VisibleCount_(Axis::Rows);
}

// ---- sizes and counts ----------------------------------------------------------------------

int TCustomGrid::ColWidths(int index) const
{
    if (index < 0 || index >= m_colCount)
        Private::ErrRes<EListError>(Private::IDS_LIST_INDEX_ERROR, index);
    return Size_(Of_(Axis::Cols), index);
}

int TCustomGrid::RowHeights(int index) const
{
    if (index < 0 || index >= m_rowCount)
        Private::ErrRes<EListError>(Private::IDS_LIST_INDEX_ERROR, index);
    return Size_(Of_(Axis::Rows), index);
}

void TCustomGrid::SetColWidths(int index, int value)
{
    SetSize_(Axis::Cols, index, value);
}

void TCustomGrid::SetRowHeights(int index, int value)
{
    SetSize_(Axis::Rows, index, value);
}

void TCustomGrid::SetSize_(Axis axis, int index, int value)
{
    const Extent e = Of_(axis);
    if (index < 0 || index >= e.count)
        Private::ErrRes<EListError>(Private::IDS_LIST_INDEX_ERROR, index);
    std::vector<int>& sizes = axis == Axis::Cols ? m_colWidths : m_rowHeights;
    // The first size set by hand gives every cell an entry of its own, because Size_ falls back to
    // the default only while the vector is empty.
    if (sizes.empty())
        sizes.assign(std::size_t(e.count), e.defaultSize);
    value = std::max(value, 0);
    // Stopping here spares a repaint for each mouse move of a sizing drag that leaves the size as
    // it was.
    if (sizes[std::size_t(index)] == value)
        return;
    sizes[std::size_t(index)] = value;
    if (axis == Axis::Cols)
        ColWidthsChanged();
    else
        RowHeightsChanged();
}

void TCustomGrid::ColWidthsChanged()
{
    UpdateScrollBars_();
    InvalidateGrid();
}

void TCustomGrid::RowHeightsChanged()
{
    UpdateScrollBars_();
    InvalidateGrid();
}

void TCustomGrid::TopLeftChanged()
{
    UpdateScrollBars_();
}

void TCustomGrid::SetCount_(Axis axis, int value)
{
    const Extent e = Of_(axis);
    if (value == e.count)
        return;
    // At least one cell always stays outside the fixed ones. The clamps between the fixed count
    // and the last index, and MaxFirst_'s start at the last cell, rely on it.
    if (value < e.fixed + 1)
        Private::ErrRes<EInvalidGridOperation>(axis == Axis::Cols ? Private::IDS_FIXED_COL_TOO_BIG
                                                                  : Private::IDS_FIXED_ROW_TOO_BIG);
    const int oldCols = m_colCount, oldRows = m_rowCount;
    std::vector<int>& sizes = axis == Axis::Cols ? m_colWidths : m_rowHeights;
    // A vector in use has to keep one entry per cell; new cells come in at the default size. An
    // empty one stays empty.
    if (!sizes.empty())
        sizes.resize(std::size_t(value), e.defaultSize);
    (axis == Axis::Cols ? m_colCount : m_rowCount) = value;
    // The current cell, the anchor and the top left stay inside.
    m_current = {std::min(m_current.X, m_colCount - 1), std::min(m_current.Y, m_rowCount - 1)};
    m_anchor = {std::min(m_anchor.X, m_colCount - 1), std::min(m_anchor.Y, m_rowCount - 1)};
    m_topLeft = {std::min(m_topLeft.X, m_colCount - 1), std::min(m_topLeft.Y, m_rowCount - 1)};
    // Called once the new count and the pulled-in positions are in place, with the old counts as
    // arguments, so both states can be compared.
    SizeChanged(oldCols, oldRows);
    UpdateScrollBars_();
    InvalidateGrid();
}

void TCustomGrid::SetColCount(int value)
{
    SetCount_(Axis::Cols, value);
}

void TCustomGrid::SetRowCount(int value)
{
    SetCount_(Axis::Rows, value);
}

// A rise can push positions along: going from 1 to 3 fixed columns moves a current cell in column
// 2 to column 3. That stays in range because the new value is below the count.
void TCustomGrid::SetFixed_(Axis axis, int value)
{
    const bool cols = axis == Axis::Cols;
    if (value < 0 || value >= (cols ? m_colCount : m_rowCount))
        Private::ErrRes<EInvalidGridOperation>(cols ? Private::IDS_FIXED_COL_TOO_BIG
                                                    : Private::IDS_FIXED_ROW_TOO_BIG);
    (cols ? m_fixedCols : m_fixedRows) = value;
    // The current cell, the anchor and the top left stay out of the fixed ones.
    for (TGridCoord* c : {&m_current, &m_anchor, &m_topLeft})
        (cols ? c->X : c->Y) = std::max(cols ? c->X : c->Y, value);
    UpdateScrollBars_();
    InvalidateGrid();
}

void TCustomGrid::SetFixedCols(int value)
{
    SetFixed_(Axis::Cols, value);
}

void TCustomGrid::SetFixedRows(int value)
{
    SetFixed_(Axis::Rows, value);
}

void TCustomGrid::SetDefaultColWidth(int value)
{
    m_defaultColWidth = std::max(value, 0);
    // A new default drops all the sizes set one by one, so every column takes it.
    m_colWidths.clear();
    ColWidthsChanged();
}

void TCustomGrid::SetDefaultRowHeight(int value)
{
    m_defaultRowHeight = std::max(value, 0);
    m_rowHeights.clear();
    RowHeightsChanged();
}

void TCustomGrid::SetDefaultDrawing(bool value)
{
    m_defaultDrawing = value;
    InvalidateGrid();
}

void TCustomGrid::SetGridLineWidth(int value)
{
    m_gridLineWidth = std::max(value, 0);
    UpdateScrollBars_();
    InvalidateGrid();
}

void TCustomGrid::SetFixedColor(TColor value)
{
    m_fixedColor = value;
    InvalidateGrid();
}

void TCustomGrid::SetOptions(TGridOptions value)
{
    m_options = value;
    InvalidateGrid();
}

void TCustomGrid::SetScrollBars(TScrollStyle value)
{
    if (value == m_scrollBars)
        return;
    m_scrollBars = value;
    RecreateWnd();
}

void TCustomGrid::SetBorderStyle(TBorderStyle value)
{
    if (value == m_borderStyle)
        return;
    m_borderStyle = value;
    RecreateWnd();
}

// ---- current cell, selection, scrolling ----------------------------------------------------

TGridRect TCustomGrid::Selection() const
{
    TGridRect r{std::min(m_anchor.X, m_current.X), std::min(m_anchor.Y, m_current.Y),
                std::max(m_anchor.X, m_current.X), std::max(m_anchor.Y, m_current.Y)};
    if (m_options.Contains(goRowSelect)) {
        r.Left = m_fixedCols;
        r.Right = m_colCount - 1;
    }
    return r;
}

// Left and top become the anchor, right and bottom the current cell. Unlike MoveColRow this
// neither asks SelectCell nor scrolls.
void TCustomGrid::SetSelection(const TGridRect& value)
{
    // The old range has to be invalidated before the fields change, since Selection is computed
    // from them; the second call covers the new range.
    InvalidateRange_(Selection());
    m_anchor = {std::clamp(value.Left, m_fixedCols, m_colCount - 1),
                std::clamp(value.Top, m_fixedRows, m_rowCount - 1)};
    m_current = {std::clamp(value.Right, m_fixedCols, m_colCount - 1),
                 std::clamp(value.Bottom, m_fixedRows, m_rowCount - 1)};
    InvalidateRange_(Selection());
}

bool TCustomGrid::InSelection_(int col, int row) const
{
    const TGridRect s = Selection();
    return col >= s.Left && col <= s.Right && row >= s.Top && row <= s.Bottom;
}

// SelectCell is asked with the clamped cell and can refuse, in which case nothing has changed yet.
// Callers extend a selection by passing false for moveAnchor, but without goRangeSelect the anchor
// follows anyway and the selection stays a single cell or row.
void TCustomGrid::MoveColRow(int col, int row, bool moveAnchor, bool show)
{
    col = std::clamp(col, m_fixedCols, m_colCount - 1);
    row = std::clamp(row, m_fixedRows, m_rowCount - 1);
    if (!SelectCell(col, row))
        return;
    InvalidateRange_(Selection());
    m_current = {col, row};
    if (moveAnchor || !m_options.Contains(goRangeSelect))
        m_anchor = m_current;
    InvalidateRange_(Selection());
    if (show)
        ScrollInView_(col, row);
}

void TCustomGrid::SetCol(int value)
{
    if (value != m_current.X)
        MoveColRow(value, m_current.Y, true, true);
}

void TCustomGrid::SetRow(int value)
{
    if (value != m_current.Y)
        MoveColRow(m_current.X, value, true, true);
}

// Takes any values and clamps them, so scrolling code can overshoot either end. The new position
// has to be stored before TopLeftChanged, which sets the scroll bars from it.
void TCustomGrid::SetTopLeft_(int left, int top)
{
    left = std::clamp(left, m_fixedCols, MaxFirst_(Axis::Cols));
    top = std::clamp(top, m_fixedRows, MaxFirst_(Axis::Rows));
    if (left == m_topLeft.X && top == m_topLeft.Y)
        return;
    m_topLeft = {left, top};
    InvalidateGrid();
    TopLeftChanged();
}

void TCustomGrid::SetTopRow(int value)
{
    SetTopLeft_(m_topLeft.X, value);
}

void TCustomGrid::SetLeftCol(int value)
{
    SetTopLeft_(value, m_topLeft.Y);
}

// Moves the first cell no further than needed. With two columns fitting, first column 1 and target
// 4, left goes to 2 and then 3, where columns 3 and 4 show. A target before the first cell becomes
// the first cell itself.
void TCustomGrid::ScrollInView_(int col, int row)
{
    int left = m_topLeft.X, top = m_topLeft.Y;
    if (col < left)
        left = col;
    else
        while (left < col && col >= left + std::max(1, VisibleCount_(Axis::Cols)) &&
               left < MaxFirst_(Axis::Cols)) {
            ++left;
            m_topLeft.X = left; // VisibleCount_ counts from it
        }
    if (row < top)
        top = row;
    else
        while (top < row && row >= top + std::max(1, VisibleCount_(Axis::Rows)) &&
               top < MaxFirst_(Axis::Rows)) {
            ++top;
            m_topLeft.Y = top;
        }
    const TGridCoord was = m_topLeft;
    // The loops above may already have written the new position into m_topLeft, and SetTopLeft_
    // would then see no change and skip the repaint. No clamped position equals -1, so it goes
    // through each time.
    m_topLeft = {-1, -1};
    SetTopLeft_(left, top);
    if (m_topLeft.X < 0)
        m_topLeft = was;
}

// Goes over every cell of the range, shown or not; the check up front spares that walk while there
// is no window.
void TCustomGrid::InvalidateRange_(const TGridRect& cells)
{
    if (!HandleAllocated())
        return;
    for (int r = cells.Top; r <= cells.Bottom; ++r)
        for (int c = cells.Left; c <= cells.Right; ++c)
            InvalidateCell(c, r);
}

void TCustomGrid::InvalidateCell(int col, int row)
{
    if (!HandleAllocated())
        return;
    TRect r = CellRect(col, row);
    if (r.right <= r.left)
        return;
    // The lines at the right and bottom belong to the cell; the focus rectangle too.
    r.right += m_gridLineWidth;
    r.bottom += m_gridLineWidth;
    // No background erase is asked for, as Paint fills the area itself and erasing first would
    // flicker.
    InvalidateRect(Handle(), &r, false);
}

void TCustomGrid::InvalidateRow(int row)
{
    for (int c = 0; c < m_colCount; ++c)
        InvalidateCell(c, row);
}

void TCustomGrid::InvalidateCol(int col)
{
    for (int r = 0; r < m_rowCount; ++r)
        InvalidateCell(col, r);
}

void TCustomGrid::InvalidateGrid()
{
    Invalidate();
}

// ---- painting ------------------------------------------------------------------------------

void TCustomGrid::Paint()
{
    TCanvas* canvas = Canvas();
    const bool focused = HandleAllocated() && Focused();
    // Silver lines would vanish on a silver grid, so they turn gray there.
    const TColor lineColour = Color() == clSilver ? clGray : clSilver;
    const int width = ClientWidth(), height = ClientHeight();
    auto line = [&](TColor colour, const TRect& r) {
        canvas->Brush()->SetColor(colour);
        canvas->FillRect(r);
    };
    int right = 0, bottom = 0; // where the cells end
    for (int row = 0; row < m_rowCount; ++row) {
        const int y = Start_(Axis::Rows, row);
        // Goes on instead of stopping, because rows scrolled away give -1 while rows after them
        // still show.
        if (y < 0)
            continue;
        for (int col = 0; col < m_colCount; ++col) {
            const int x = Start_(Axis::Cols, col);
            if (x < 0)
                continue;
            const TRect cell = CellRect(col, row);
            right = std::max(right, int(cell.right + m_gridLineWidth));
            bottom = std::max(bottom, int(cell.bottom + m_gridLineWidth));
            const bool fixed = col < m_fixedCols || row < m_fixedRows;
            TGridDrawState state;
            // A fixed cell gets only gdFixed, never the selected or focused state.
            if (fixed) {
                state.Include(gdFixed);
            } else {
                const bool current = col == m_current.X && row == m_current.Y;
                if (current && focused)
                    state.Include(gdFocused);
                if (InSelection_(col, row))
                    state.Include(gdSelected);
            }
            if (m_defaultDrawing) {
                // The focused cell shows as a focus rectangle, unhighlighted, unless
                // goDrawFocusSelected or goRowSelect asks for it highlighted.
                const bool highlight =
                    state.Contains(gdSelected) &&
                    !(state.Contains(gdFocused) && !m_options.Contains(goDrawFocusSelected) &&
                      !m_options.Contains(goRowSelect));
                canvas->Brush()->SetColor(fixed ? m_fixedColor : highlight ? clHighlight : Color());
                canvas->Font()->SetColor(highlight ? clHighlightText : Font()->Color());
                canvas->FillRect(cell);
            }
            DrawCell(col, row, cell, state);
            if (m_defaultDrawing && fixed && Ctl3D()) {
                TRect edge = cell;
                DrawEdge(canvas->Handle(), &edge, BDR_RAISEDINNER, BF_BOTTOMRIGHT);
                edge = cell;
                DrawEdge(canvas->Handle(), &edge, BDR_RAISEDINNER, BF_TOPLEFT);
            }
            if (m_gridLineWidth > 0) {
                const bool fixedLine = fixed;
                const bool vert = m_options.Contains(fixedLine ? goFixedVertLine : goVertLine);
                const bool horz = m_options.Contains(fixedLine ? goFixedHorzLine : goHorzLine);
                const TColor colour = fixedLine ? clBlack : lineColour;
                if (vert)
                    line(colour, Rect(cell.right, cell.top, cell.right + m_gridLineWidth,
                                      cell.bottom + m_gridLineWidth));
                if (horz)
                    line(colour, Rect(cell.left, cell.bottom, cell.right + m_gridLineWidth,
                                      cell.bottom + m_gridLineWidth));
            }
            if (state.Contains(gdFocused) && !m_options.Contains(goRowSelect))
                canvas->DrawFocusRect(cell);
        }
    }
    // With goRowSelect one focus rectangle runs round the whole row, so it has to wait until all
    // its cells are drawn. It begins at the first scrolling column in view.
    if (focused && m_options.Contains(goRowSelect)) {
        const TRect first = CellRect(std::max(m_topLeft.X, m_fixedCols), m_current.Y);
        // The rectangle is empty when the current row is scrolled out of view.
        if (first.bottom > first.top)
            canvas->DrawFocusRect(Rect(first.left, first.top, std::min(right, width), first.bottom));
    }
    // What the cells leave of the client.
    canvas->Brush()->SetColor(Color());
    // The right strip has the full height, so the one below only needs the width of the cells. The
    // last cell may reach past the client, hence the limit to its width.
    if (right < width)
        canvas->FillRect(Rect(right, 0, width, height));
    if (bottom < height)
        canvas->FillRect(Rect(0, bottom, std::min(right, width), height));
}

void TCustomGrid::WndProc(TMessage& message)
{
    // The base class goes first so that the focus change has been dealt with before the cells are
    // marked for repainting.
    TCustomControl::WndProc(message);
    // The current cell shows whether the grid has the focus.
    if (message.Msg == WM_SETFOCUS || message.Msg == WM_KILLFOCUS)
        InvalidateRange_(Selection());
}

// How many cells fit depends on the client size, so the range and page of the scroll bars have to
// follow it.
void TCustomGrid::Resize()
{
    TCustomControl::Resize();
    UpdateScrollBars_();
}

// ---- input ---------------------------------------------------------------------------------

void TCustomGrid::WMGetDlgCode(TMessage& message)
{
    // Without these flags a dialog would use the arrow keys, and Tab, to move between controls and
    // KeyDown would not see them.
    message.Result = DLGC_WANTARROWS | (m_options.Contains(goTabs) ? DLGC_WANTTAB : 0);
}

// Gives the cell whose right or bottom edge lies within reach of the point, or -1. A column
// starting at 0 and 64 wide is caught from x 61 to 67. Where two edges are close together the
// lower index wins. Columns are sized from within the fixed rows and rows from within the fixed
// columns, so without any of those there is nothing to grab.
int TCustomGrid::Divider_(Axis axis, int x, int y) const
{
    const Extent e = Of_(axis);
    const Extent other = Of_(axis == Axis::Cols ? Axis::Rows : Axis::Cols);
    // Only in the fixed rows (columns) across.
    int fixedEnd = 0;
    for (int k = 0; k < other.fixed; ++k)
        fixedEnd += Size_(other, k) + m_gridLineWidth;
    const int across = axis == Axis::Cols ? y : x, along = axis == Axis::Cols ? x : y;
    if (across >= fixedEnd)
        return -1;
    for (int i = 0; i < e.count; ++i) {
        const int start = Start_(axis, i);
        if (start < 0)
            continue;
        const int edge = start + Size_(e, i);
        if (along >= edge - kDividerSlop && along <= edge + kDividerSlop)
            return i;
    }
    return -1;
}

// A press on a divider takes precedence over one on a cell and returns early, so sizing does not
// move the current cell. The press position and the old size are kept for MouseMove.
void TCustomGrid::MouseDown(TMouseButton button, TShiftState shift, int x, int y)
{
    if (button == mbLeft && CanFocus() && !Focused())
        SetFocus();
    if (button == mbLeft) {
        for (Axis axis : {Axis::Cols, Axis::Rows}) {
            const TGridOption sizing = axis == Axis::Cols ? goColSizing : goRowSizing;
            const int divider = m_options.Contains(sizing) ? Divider_(axis, x, y) : -1;
            if (divider >= 0) {
                m_sizingIndex = divider;
                m_sizingAxis = axis;
                m_sizingStart = axis == Axis::Cols ? x : y;
                m_sizingFrom = Size_(Of_(axis), divider);
                TCustomControl::MouseDown(button, shift, x, y);
                return;
            }
        }
        const TGridCoord cell = MouseCoord(x, y);
        // A point outside the cells comes back as -1 and fails this test too, as the fixed counts
        // are never negative.
        if (cell.X >= m_fixedCols && cell.Y >= m_fixedRows) {
            const bool extend = shift.Contains(ssShift) && m_options.Contains(goRangeSelect);
            MoveColRow(cell.X, cell.Y, !extend, true);
            // Without goRangeSelect a drag does nothing after the press. The pressed cell is
            // remembered so that moves inside it do not ask SelectCell again.
            m_selecting = m_options.Contains(goRangeSelect);
            m_dragCell = cell;
        }
    }
    TCustomControl::MouseDown(button, shift, x, y);
}

// A cancelled press may not be followed by a button release, so the state that MouseUp would clear
// is cleared here.
void TCustomGrid::WMCancelMode(TMessage& message)
{
    Inherited(ClassInfo(), message);
    // The press is over for the grid: no later move extends the selection or sizes.
    m_selecting = false;
    m_sizingIndex = -1;
}

void TCustomGrid::MouseMove(TShiftState shift, int x, int y)
{
    if (m_sizingIndex >= 0) {
        const int at = m_sizingAxis == Axis::Cols ? x : y;
        // Measured from the press, not from the last move, so the size follows the pointer even
        // after it was held at 0. A column of 64 pressed at x 62 and dragged to 90 becomes 92
        // wide.
        const int size = std::max(0, m_sizingFrom + at - m_sizingStart);
        if (m_sizingAxis == Axis::Cols)
            SetColWidths(m_sizingIndex, size);
        else
            SetRowHeights(m_sizingIndex, size);
    } else if (m_selecting && shift.Contains(ssLeft)) {
        // Each cell the drag enters is asked once.
        const TGridCoord cell = MouseCoord(x, y);
        if (cell.X >= m_fixedCols && cell.Y >= m_fixedRows && cell != m_dragCell) {
            // Stored before the move is tried, so a cell that SelectCell refuses is not asked
            // again while the pointer stays in it.
            m_dragCell = cell;
            MoveColRow(cell.X, cell.Y, false, true);
        }
    }
    TCustomControl::MouseMove(shift, x, y);
}

void TCustomGrid::MouseUp(TMouseButton button, TShiftState shift, int x, int y)
{
    m_selecting = false;
    m_sizingIndex = -1;
    TCustomControl::MouseUp(button, shift, x, y);
}

// Keys handled here are set to 0 to mark them as used, even when the cell is already at the edge
// and does not move. Other keys are left as they are.
void TCustomGrid::KeyDown(std::uint16_t& key, TShiftState shift)
{
    // The base class goes first and may use up the key itself by setting it to 0.
    TCustomControl::KeyDown(key, shift);
    if (key == 0)
        return;
    const bool ctrl = shift.Contains(ssCtrl);
    const bool extend = shift.Contains(ssShift) && m_options.Contains(goRangeSelect);
    int col = m_current.X, row = m_current.Y;
    // At least one row, so that the page keys still move when no row fits completely.
    const int page = std::max(1, VisibleCount_(Axis::Rows));
    switch (key) {
    case VK_UP:
        --row;
        break;
    case VK_DOWN:
        ++row;
        break;
    case VK_LEFT:
        --col;
        break;
    case VK_RIGHT:
        ++col;
        break;
    case VK_PRIOR:
        row -= page;
        break;
    case VK_NEXT:
        row += page;
        break;
    case VK_HOME:
        if (ctrl)
            row = m_fixedRows;
        else
            col = m_fixedCols;
        break;
    case VK_END:
        if (ctrl)
            row = m_rowCount - 1;
        else
            col = m_colCount - 1;
        break;
    case VK_TAB:
        if (!m_options.Contains(goTabs))
            return;
        // Across the cells, to the next (previous) row at the end.
        if (shift.Contains(ssShift)) {
            // With columns 1 to 4 scrolling, Tab from column 4 goes to column 1 of the next row,
            // and Shift+Tab from column 1 to column 4 of the row before.
            if (--col < m_fixedCols) {
                col = m_colCount - 1;
                --row;
            }
        } else if (++col >= m_colCount) {
            col = m_fixedCols;
            ++row;
        }
        // Past the first or last cell the key is left unused and the current cell stays.
        if (row < m_fixedRows || row >= m_rowCount)
            return;
        MoveColRow(col, row, true, true);
        key = 0;
        return;
    default:
        return;
    }
    col = std::clamp(col, m_fixedCols, m_colCount - 1);
    row = std::clamp(row, m_fixedRows, m_rowCount - 1);
    if (col != m_current.X || row != m_current.Y)
        MoveColRow(col, row, !extend, true);
    key = 0;
}

bool TCustomGrid::DoMouseWheelDown(TShiftState shift, TPoint mousePos)
{
    // If the base class reports the wheel as handled, the grid does not scroll as well.
    if (TCustomControl::DoMouseWheelDown(shift, mousePos))
        return true;
    UINT lines = 3;
    SystemParametersInfoW(SPI_GETWHEELSCROLLLINES, 0, &lines, 0);
    SetTopRow(m_topLeft.Y + int(lines));
    return true;
}

bool TCustomGrid::DoMouseWheelUp(TShiftState shift, TPoint mousePos)
{
    if (TCustomControl::DoMouseWheelUp(shift, mousePos))
        return true;
    UINT lines = 3;
    SystemParametersInfoW(SPI_GETWHEELSCROLLLINES, 0, &lines, 0);
    SetTopRow(m_topLeft.Y - int(lines));
    return true;
}

// ---- scroll bars ---------------------------------------------------------------------------

void TCustomGrid::UpdateScrollBars_()
{
    if (!HandleAllocated())
        return;
    // In cells: the range is FixedCols … the last left column (rows likewise).
    for (Axis axis : {Axis::Cols, Axis::Rows}) {
        const bool wanted =
            axis == Axis::Cols
                ? (m_scrollBars == TScrollStyle::ssHorizontal || m_scrollBars == TScrollStyle::ssBoth)
                : (m_scrollBars == TScrollStyle::ssVertical || m_scrollBars == TScrollStyle::ssBoth);
        if (!wanted)
            continue;
        const Extent e = Of_(axis);
        SCROLLINFO info{};
        info.cbSize = sizeof(info);
        info.fMask = SIF_RANGE | SIF_POS | SIF_PAGE;
        info.nMin = 0;
        // Position 0 stands for the first scrolling cell, so the fixed count is taken off here and
        // in nPos, and Scroll_ adds it back to the thumb.
        const int last = MaxFirst_(axis) - e.fixed;
        info.nPage = UINT(std::max(1, VisibleCount_(axis)));
        // Windows lets the thumb go only to nMax - nPage + 1. With a last first column of 8, one
        // fixed and a page of 2, last is 7 and nMax 8, so the thumb stops at 7, which is column 8
        // again. If everything fits, nMax is 0 and the bar goes away.
        info.nMax = last > 0 ? last + int(info.nPage) - 1 : 0;
        info.nPos = e.first - e.fixed;
        SetScrollInfo(Handle(), axis == Axis::Cols ? SB_HORZ : SB_VERT, &info, true);
    }
}

void TCustomGrid::Scroll_(Axis axis, int code, int thumb)
{
    const Extent e = Of_(axis);
    int first = e.first;
    const int page = std::max(1, VisibleCount_(axis));
    switch (code) {
    case SB_LINEUP:
        --first;
        break;
    case SB_LINEDOWN:
        ++first;
        break;
    case SB_PAGEUP:
        first -= page;
        break;
    case SB_PAGEDOWN:
        first += page;
        break;
    case SB_TOP:
        first = e.fixed;
        break;
    case SB_BOTTOM:
        // Deliberately past the end; SetTopLeft_ brings it back to the last allowed first cell.
        first = e.count;
        break;
    case SB_THUMBTRACK:
        // Without goThumbTracking the cells stay put during the drag and move once, when
        // SB_THUMBPOSITION reports the release.
        if (!m_options.Contains(goThumbTracking))
            return;
        first = e.fixed + thumb;
        break;
    case SB_THUMBPOSITION:
        first = e.fixed + thumb;
        break;
    default:
        return;
    }
    if (axis == Axis::Cols)
        SetLeftCol(first);
    else
        SetTopRow(first);
}

void TCustomGrid::WMHScroll(TMessage& message)
{
    Scroll_(Axis::Cols, int(LOWORD(message.WParam)), int(short(HIWORD(message.WParam))));
    message.Result = 0;
}

void TCustomGrid::WMVScroll(TMessage& message)
{
    Scroll_(Axis::Rows, int(LOWORD(message.WParam)), int(short(HIWORD(message.WParam))));
    message.Result = 0;
}

} // namespace Vcl
