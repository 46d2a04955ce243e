/*
 * Adds to the VCL grid one selected cell with its own events, scrolling that brings cells into
 * view, limits on row heights and column widths, and column widths as text. Keys, the wheel and
 * the SetSelected setters go through selectCell, which scrolls, asks SelectCell, and then moves
 * the grid's selection or puts the old cell back. m_nSelectedCol and m_nSelectedRow stand beside
 * the grid's own selection, so the two must change together. Two flags stop re-entry:
 * m_bSelectEventsEnabled around selection events and m_bArranging while sizes are being limited.
 */
#include "ovgrid.h"

#include <Faulter_Errors.h>
#include <Streams_DynamicMemTypedStreams.h>
#include <Streams_MemTypedStreams.h>
#include <Textura_NumberText.h>

#include <platform/gdi.h>
#include <platform/vcl/vcl_classinfo.h>
#include <platform/vcl/vcl_registry.h>
#include <platform/winuser.h>

#include <algorithm>

namespace orvBasePkg {

namespace {

constexpr const char* kUnit = "ovgrid";

// Runs `restore` when the scope ends, also on a raise.
template <class F>
class Restorer
{
public:
    explicit Restorer(F restore) : m_restore(restore) {}
    ~Restorer() { m_restore(); }
    // A copy would run the restore a second time, at the end of its own scope.
    Restorer(const Restorer&) = delete;
    Restorer& operator=(const Restorer&) = delete;

private:
    F m_restore;
};

// These records need static storage: the constexpr property table in ClassInfo holds their
// addresses.
const Vcl::TTypeInfo kTClickCellEventTypeInfo = Vcl::MethodType<TClickCellEvent>("TClickCellEvent");
const Vcl::TTypeInfo kTOvDrawCellEventTypeInfo = Vcl::MethodType<TOvDrawCellEvent>("TOvDrawCellEvent");
const Vcl::TTypeInfo kTOvSelectCellEventTypeInfo = Vcl::MethodType<TOvSelectCellEvent>("TOvSelectCellEvent");
const Vcl::TTypeInfo kTSelectingCellEventTypeInfo =
    Vcl::MethodType<TSelectingCellEvent>("TSelectingCellEvent");

constexpr Vcl::TGridOptions kDefaultOptions{Vcl::goFixedVertLine, Vcl::goFixedHorzLine, Vcl::goVertLine,
                                            Vcl::goHorzLine, Vcl::goRangeSelect};

// Passed to SkipWhile, so that a field runs up to the next semicolon or the end of the text.
bool IsNoSeparator(char c)
{
    return c != ';';
}

bool ScrollsHorizontally(Vcl::TScrollStyle style)
{
    return style == Vcl::TScrollStyle::ssHorizontal || style == Vcl::TScrollStyle::ssBoth;
}

bool ScrollsVertically(Vcl::TScrollStyle style)
{
    return style == Vcl::TScrollStyle::ssVertical || style == Vcl::TScrollStyle::ssBoth;
}

} // namespace

// ---- class record --------------------------------------------------------------------------

Vcl::TClass TOvGrid::ClassInfo()
{
    namespace P = Vcl::ControlProps;
    using Vcl::Default;
    using Vcl::Read;
    using Vcl::Write;
    using G = Vcl::TCustomGrid;
    // BottomRow and RightCol have no Write and are read-only. In the VCL a default only tells
    // streaming which value to leave out of the form; it does not set the property. A default
    // changed here must therefore be matched by the value a new grid starts with, or saved forms
    // load differently.
    static constexpr Vcl::TPropInfo kProperties[] = {
        P::Align,
        {"BottomRow", &Vcl::kIntegerTypeInfo, Read<&TOvGrid::GetBottomRow>},
        {"RightCol", &Vcl::kIntegerTypeInfo, Read<&TOvGrid::GetRightCol>},
        {"ColCount", &Vcl::kIntegerTypeInfo, Read<&G::ColCount>, Write<&G::SetColCount>, Default(5)},
        {"DefaultDrawing", &Vcl::kBooleanTypeInfo, Read<&G::DefaultDrawing>, Write<&G::SetDefaultDrawing>,
         Default(true)},
        {"DefaultRowHeight", &Vcl::kIntegerTypeInfo, Read<&G::DefaultRowHeight>,
         Write<&G::SetDefaultRowHeight>, Default(24)},
        {"FixedCols", &Vcl::kIntegerTypeInfo, Read<&G::FixedCols>, Write<&G::SetFixedCols>, Default(1)},
        {"FixedRows", &Vcl::kIntegerTypeInfo, Read<&G::FixedRows>, Write<&G::SetFixedRows>, Default(1)},
        P::Font,
        {"Options", &Vcl::kTGridOptionsTypeInfo, Read<&G::Options>, Write<&G::SetOptions>,
         Default(kDefaultOptions)},
        P::ParentFont,
        {"RowCount", &Vcl::kIntegerTypeInfo, Read<&G::RowCount>, Write<&G::SetRowCount>, Default(5)},
        {"ScrollBars", &Vcl::kTScrollStyleTypeInfo, Read<&G::ScrollBars>, Write<&G::SetScrollBars>,
         Default(Vcl::TScrollStyle::ssBoth)},
        {"MinRowHeight", &Vcl::kIntegerTypeInfo, Read<&TOvGrid::MinRowHeight>,
         Write<&TOvGrid::SetMinRowHeights>, Default(-1)},
        {"MinColWidth", &Vcl::kIntegerTypeInfo, Read<&TOvGrid::MinColWidth>, Write<&TOvGrid::SetMinColWidths>,
         Default(-1)},
        {"OnClickCell", &kTClickCellEventTypeInfo, Read<&TOvGrid::OnClickCell>, Write<&TOvGrid::OnClickCell>},
        {"OnDrawCell", &kTOvDrawCellEventTypeInfo, Read<&TOvGrid::OnDrawCell>, Write<&TOvGrid::OnDrawCell>},
        {"OnGeometryChanged", &Vcl::kTNotifyEventTypeInfo, Read<&TOvGrid::OnGeometryChanged>,
         Write<&TOvGrid::OnGeometryChanged>},
        {"OnColWidthChanged", &Vcl::kTNotifyEventTypeInfo, Read<&TOvGrid::OnColWidthChanged>,
         Write<&TOvGrid::OnColWidthChanged>},
        {"OnSelectCell", &kTOvSelectCellEventTypeInfo, Read<&TOvGrid::OnSelectCell>,
         Write<&TOvGrid::OnSelectCell>},
        {"OnSelectingCell", &kTSelectingCellEventTypeInfo, Read<&TOvGrid::OnSelectingCell>,
         Write<&TOvGrid::OnSelectingCell>},
        {"OnScroll", &Vcl::kTNotifyEventTypeInfo, Read<&TOvGrid::OnScroll>, Write<&TOvGrid::OnScroll>},
        P::OnEnter,
        P::OnExit,
        P::OnKeyDown,
        P::OnMouseDown,
        P::OnMouseMove,
        P::OnClick,
        P::OnDblClick,
        P::OnResize,
    };
    static constexpr Vcl::TMessageEntry kMessages[] = {
        Vcl::MessageHandler<&TOvGrid::WMSetFocus>(platform::WM_SETFOCUS),
        Vcl::MessageHandler<&TOvGrid::WMKillFocus>(platform::WM_KILLFOCUS),
        Vcl::MessageHandler<&TOvGrid::WMEraseBkgnd>(platform::WM_ERASEBKGND),
    };
    static constexpr Vcl::TClassInfo kClass = {"TOvGrid",
                                               &Vcl::TCustomGrid::ClassInfo,
                                               &Vcl::ComponentFactory<TOvGrid>,
                                               nullptr,
                                               {},
                                               kProperties,
                                               {},
                                               {},
                                               kMessages};
    return &kClass;
}

Vcl::TClass TOvGrid::ClassType() const
{
    return ClassInfo();
}

TOvGrid::TOvGrid(Vcl::TComponent* Owner) : Vcl::TCustomGrid(Owner)
{
    // ControlStyle is changed on a copy and takes effect only through SetControlStyle. csOpaque
    // tells the VCL that the control fills its whole client area. ssBoth matches the default
    // declared for ScrollBars.
    Vcl::TControlStyle style = ControlStyle();
    style.Include(Vcl::csOpaque);
    SetControlStyle(style);
    SetScrollBars(Vcl::TScrollStyle::ssBoth);
}

// ---- normalising and checks ----------------------------------------------------------------

int TOvGrid::NormalCol_(int col) const
{
    // Fixed columns, and anything left of them, become -1, and a column past the end becomes the
    // last one. With FixedCols 1 and ColCount 5, 0 gives -1 and 9 gives 4. A second pass changes
    // nothing, so selectCell and SelectCell can both apply it.
    return col < FixedCols() ? -1 : std::min(col, ColCount() - 1);
}

int TOvGrid::NormalRow_(int row) const
{
    return row < FixedRows() ? -1 : std::min(row, RowCount() - 1);
}

// Tests the upper bound only; the scrolling methods return before this call for anything below the
// fixed part.
void TOvGrid::CheckCol_(int col, const char* text) const
{
    if (col >= ColCount())
        Faulter::ThrowAssertException(text, kUnit, __LINE__);
}

void TOvGrid::CheckRow_(int row, const char* text) const
{
    if (row >= RowCount())
        Faulter::ThrowAssertException(text, kUnit, __LINE__);
}

// ---- scrolling into view -------------------------------------------------------------------
//
// Every loop moves TopRow (LeftCol) one step through the grid's setter, which keeps it
// at or below the last top row and at or above FixedRows (FixedCols): the loops going
// up stop there, and every loop stops when a step leaves the position as it was, so
// that none can run on at a bound.

bool TOvGrid::StepUp_()
{
    // Returns whether the view really moved, which is what ends the callers' loops.
    const int top = TopRow();
    if (top <= FixedRows())
        return false;
    SetTopRow(top - 1);
    return TopRow() != top;
}

// The last useful top row still fills the view: with 100 rows and 10 visible it is 90, showing 90
// to 99.
bool TOvGrid::StepDown_()
{
    const int top = TopRow();
    if (top >= RowCount() - VisibleRowCount())
        return false;
    SetTopRow(top + 1);
    return TopRow() != top;
}

// Scrolls as little as needed: leftwards until the column is the first one shown, or rightwards
// until it is the last. With columns 1 to 4 in view and equal widths, asking for 6 ends with 3 to
// 6. The visible count is read again at each step, since it changes with the widths of the columns
// in view.
void TOvGrid::MakeColVisible(int col)
{
    if (col < FixedCols())
        return;
    CheckCol_(col, "col < ColCount");
    if (col == LeftCol())
        return;
    const auto step = [this](int delta) {
        const int left = LeftCol();
        SetLeftCol(left + delta);
        return LeftCol() != left;
    };
    if (col < LeftCol()) {
        while (LeftCol() > FixedCols() && step(-1))
            if (col >= LeftCol())
                break;
    } else {
        while (GetRightCol() < col && LeftCol() < ColCount() - VisibleColCount() && step(1)) {
        }
    }
}

// The two flags choose which edge of the view is brought to the row: upByBottom for scrolling up
// and for deciding the direction, downByBottom for scrolling down. true means the bottom row,
// false the top row. Fixed rows are always in view and are ignored; a row past the end raises.
void TOvGrid::ScrollRowTo_(int row, bool upByBottom, bool downByBottom)
{
    if (row < FixedRows())
        return;
    CheckRow_(row, "row < RowCount");
    const auto edge = [this](bool bottom) { return bottom ? GetBottomRow() : TopRow(); };
    if (row < edge(upByBottom)) {
        while (StepUp_() && edge(upByBottom) > row) {
        }
    } else {
        while (edge(downByBottom) < row && StepDown_()) {
        }
    }
}

// Up by the top edge, down by the bottom edge: a row already in view causes no scrolling.
void TOvGrid::MakeRowVisible(int row)
{
    ScrollRowTo_(row, false, true);
}

// Measured by the top edge both ways, so the row ends up at the top unless the end of the grid
// stops the scroll first.
void TOvGrid::MakeRowFirstVisible(int row)
{
    ScrollRowTo_(row, false, false);
}

// Measured by the bottom edge both ways. With rows 20 to 29 in view, asking for 20 scrolls up
// until 11 to 20 show.
void TOvGrid::MakeRowLastVisible(int row)
{
    ScrollRowTo_(row, true, true);
}

// Negative counts scroll up, positive ones down. Whatever goes past a bound is dropped: -3 with
// one row left above moves one row.
void TOvGrid::ScrollBy(int count)
{
    for (; count < 0 && StepUp_(); ++count) {
    }
    for (; count > 0 && StepDown_(); --count) {
    }
}

bool TOvGrid::RowIsVisible(int row)
{
    return TopRow() <= row && row <= GetBottomRow();
}

// Counts from the top row: top 5 with 10 visible rows gives 14. Fixed rows are not part of
// VisibleRowCount.
int TOvGrid::GetBottomRow()
{
    return TopRow() + VisibleRowCount() - 1;
}

int TOvGrid::GetRightCol()
{
    return LeftCol() + VisibleColCount() - 1;
}

// ---- the selected cell ---------------------------------------------------------------------

bool TOvGrid::SelectCell(int col, int row)
{
    // While the flag is off every selection is refused, before the base class or a handler is
    // asked.
    if (!m_bSelectEventsEnabled || !Vcl::TCustomGrid::SelectCell(col, row))
        return false;
    col = NormalCol_(col);
    row = NormalRow_(row);
    // OnSelectingCell comes first and can veto by clearing allow; OnSelectCell follows only for a
    // cell that is going to be accepted.
    bool allow = true;
    if (OnSelectingCell)
        OnSelectingCell(this, col, row, allow);
    if (!allow)
        return false;
    if (OnSelectCell) {
        // Whatever the handler selects is refused: the cell being accepted wins.
        m_bSelectEventsEnabled = false;
        Restorer enable([this] { m_bSelectEventsEnabled = true; });
        OnSelectCell(this, col, row);
    }
    // When the grid itself calls SelectCell, the fields still hold the previous cell during both
    // events. Through selectCell they already hold the new one.
    m_nSelectedCol = col;
    m_nSelectedRow = row;
    return true;
}

// Selects a cell from code or keys, and returns whether it was accepted. Differs from SelectCell,
// which only decides and records: this one also scrolls, moves the grid's selection and repaints.
// The scroll comes before the question, so a refused cell still leaves the view moved.
bool TOvGrid::selectCell(int col, int row)
{
    if (!HandleAllocated()) {
        // Making the window moves the grid's selection; nobody is asked about that.
        m_bSelectEventsEnabled = false;
        Restorer enable([this] { m_bSelectEventsEnabled = true; });
        HandleNeeded();
    }
    col = NormalCol_(col);
    row = NormalRow_(row);
    MakeRowVisible(row);
    MakeColVisible(col);
    // The old cell is kept for a refusal or a raise. The fields are set ahead of the call so that
    // handlers reading the selection see the cell being asked about.
    const int oldCol = m_nSelectedCol, oldRow = m_nSelectedRow;
    m_nSelectedCol = col;
    m_nSelectedRow = row;
    bool accepted = false;
    try {
        accepted = SelectCell(col, row);
    } catch (...) {
        // A handler that raised accepted nothing: the old cell stays, as on a refusal.
        m_nSelectedCol = oldCol;
        m_nSelectedRow = oldRow;
        throw;
    }
    if (accepted) {
        SetSelection({col, row, col, row});
    } else {
        // SetSelection runs on a refusal too, to bring the grid's own selection back in line with
        // the restored fields.
        SetSelection({oldCol, oldRow, oldCol, oldRow});
        m_nSelectedCol = oldCol;
        m_nSelectedRow = oldRow;
    }
    // The old row and column are repainted only if they were left; the current ones are repainted
    // each time, even when the selection did not change.
    if (m_nSelectedRow != oldRow)
        InvalidateRow(oldRow);
    InvalidateRow(m_nSelectedRow);
    if (m_nSelectedCol != oldCol)
        InvalidateCol(oldCol);
    InvalidateCol(m_nSelectedCol);
    return accepted;
}

bool TOvGrid::SetSelectedCol(int col)
{
    return selectCell(col, m_nSelectedRow);
}

bool TOvGrid::SetSelectedRow(int row)
{
    return selectCell(m_nSelectedCol, row);
}

// Moves the selection to the view rather than the view to the selection. With rows 10 to 19 in
// view, a selected row 5 becomes 10 and 25 becomes 19; the column stays. It does not go through
// selectCell, which would ask the handlers and scroll.
void TOvGrid::ShiftSelectionIntoView()
{
    const int row = std::min(std::max(TopRow(), m_nSelectedRow), GetBottomRow());
    SetSelection({m_nSelectedCol, row, m_nSelectedCol, row});
    m_nSelectedRow = row;
}

void TOvGrid::MouseToCell(int X, int Y, int& col, int& row)
{
    const Vcl::TGridCoord cell = MouseCoord(X, Y);
    col = cell.X;
    row = cell.Y;
}

void TOvGrid::MouseToCell(int& col, int& row)
{
    // The cursor position comes in screen coordinates and must be turned into client ones before
    // the cell lookup.
    platform::POINT cursor{};
    platform::GetCursorPos(&cursor);
    const Vcl::TPoint at = ScreenToClient(Vcl::TPoint{cursor.x, cursor.y});
    MouseToCell(at.x, at.y, col, row);
}

// ---- clamping ------------------------------------------------------------------------------

void TOvGrid::ArrangeGrid()
{
    if (!HandleAllocated())
        return;
    // Each of the two reads the sizes of the other direction to see whether a scroll bar takes up
    // room, so the widths are worked out from the heights just set.
    ArrangeHeights();
    ArrangeWidths();
}

// Keeps each row, fixed ones included, between the minimum height and what fits below the fixed
// rows. m_bArranging makes RowHeightsChanged return early; otherwise each height set here would
// raise the event and start the whole pass again. The Restorer clears the flag also when a setter
// raises.
void TOvGrid::ArrangeHeights()
{
    m_bArranging = true;
    Restorer done([this] { m_bArranging = false; });
    int widths = 0;
    for (int k = 0; k < ColCount(); ++k)
        widths += ColWidths(k);
    int fixedHeights = 0;
    for (int k = 0; k < FixedRows(); ++k)
        fixedHeights += RowHeights(k);
    // Height 200 with one fixed row of 24 and an edge of 2 leaves 200 - 24 - 4 = 172. Room for the
    // horizontal bar is taken off only if the columns are wider than the grid and the style allows
    // that bar.
    int available = Height() - fixedHeights - 2 * platform::GetSystemMetrics(platform::SM_CYEDGE);
    if (widths > Width() && ScrollsHorizontally(ScrollBars()))
        available -= platform::GetSystemMetrics(platform::SM_CYHSCROLL);
    // The upper limit is applied last, so it wins over a minimum larger than the space available.
    for (int k = 0; k < RowCount(); ++k)
        SetRowHeights(k, std::min(std::max(RowHeights(k), m_nMinRowHeight), available));
}

void TOvGrid::ArrangeWidths()
{
    m_bArranging = true;
    Restorer done([this] { m_bArranging = false; });
    int heights = 0;
    for (int k = 0; k < RowCount(); ++k)
        heights += RowHeights(k);
    int available = Width();
    if (heights > Height() && ScrollsVertically(ScrollBars()))
        available -= platform::GetSystemMetrics(platform::SM_CXVSCROLL);
    // With 300 available and a minimum of 50, a column of 20 becomes 50 and one of 400 becomes
    // 300.
    for (int k = 0; k < ColCount(); ++k)
        SetColWidths(k, std::min(std::max(ColWidths(k), m_nMinColWidth), available));
}

void TOvGrid::SetMinColWidths(int value)
{
    if (value == m_nMinColWidth)
        return;
    m_nMinColWidth = value;
    ArrangeWidths();
}

void TOvGrid::SetMinRowHeights(int value)
{
    if (value == m_nMinRowHeight)
        return;
    m_nMinRowHeight = value;
    ArrangeHeights();
}

// ---- the column-widths text ----------------------------------------------------------------

Textura::StringT<char> TOvGrid::GetColWidthsAsString()
{
    // Semicolons stand only between the numbers, as in 60;80;100, the form that GetColWidths reads
    // back.
    Streams::DynamicMemTextWriteStreamT<char> text;
    for (int k = 0; k < ColCount(); ++k) {
        if (k > 0)
            text.WriteChar(';');
        text.WriteNumber(ColWidths(k));
    }
    return text.GetString();
}

// All or nothing: one field that is no number makes the whole result empty, so a caller never gets
// half a list. For 60;80 the first pass reads 60 and Match steps over the semicolon, and the
// second reads 80 and stops at the end. A semicolon at the very end is accepted and adds no width.
vosk::ArrayT<int> TOvGrid::GetColWidths(const Textura::StringT<char>& text)
{
    vosk::ArrayT<int> widths;
    Streams::MemTextReadStreamT<char> stream(text);
    while (!stream.AtEnd()) {
        stream.SkipWhiteSpace();
        // The field is read where it lies in the text: the number is read from it
        // without a copy.
        const char* field = stream.GetCurPtr();
        const int length = stream.SkipWhile(&IsNoSeparator);
        Textura::StringIteratorT<char> reader(field, length);
        int width = 0;
        if (!reader._GetInt<int>(width, 0))
            return {};
        widths.Add(width);
        stream.SkipWhiteSpace();
        if (stream.AtEnd())
            break;
        if (!stream.Match(';'))
            return {};
    }
    return widths;
}

bool TOvGrid::ApplyColWidths(const Textura::StringT<char>& text)
{
    return ApplyColWidths(text, ClientWidth());
}

bool TOvGrid::ApplyColWidths(const Textura::StringT<char>& text, int /*width*/)
{
    const vosk::ArrayT<int> widths = GetColWidths(text);
    if (widths.IsEmpty())
        return false;
    // Text and grid may differ in length: surplus widths are ignored, and columns without one keep
    // theirs. A width of 0 also leaves its column alone, so 100;0;80 sets the first and third
    // only. The result is true even then.
    const int count = std::min(widths.Count(), ColCount());
    for (int k = 0; k < count; ++k)
        if (widths[k] != 0)
            SetColWidths(k, widths[k]);
    return true;
}

// ---- notifications -------------------------------------------------------------------------

void TOvGrid::DrawCell(int col, int row, const Vcl::TRect& rect, Vcl::TGridDrawState state)
{
    // The base class is not called: without a handler, nothing is drawn here.
    if (OnDrawCell)
        OnDrawCell(this, col, row, rect, state);
}

// Runs for changes by the user and by code alike. The base class is told even while arranging, but
// the event and a new pass are held back then.
void TOvGrid::ColWidthsChanged()
{
    Vcl::TCustomGrid::ColWidthsChanged();
    if (m_bArranging)
        return;
    // The handler comes before the limits are applied, so it sees the width as it was set and not
    // yet as corrected; that correction raises no second event.
    if (OnColWidthChanged)
        OnColWidthChanged(this);
    ArrangeWidths();
}

void TOvGrid::RowHeightsChanged()
{
    Vcl::TCustomGrid::RowHeightsChanged();
    if (m_bArranging)
        return;
    if (OnGeometryChanged)
        OnGeometryChanged(this);
    ArrangeHeights();
}

// A changed number of rows or columns is reported by the same event as a changed row height, but
// does not start an arranging pass.
void TOvGrid::SizeChanged(int oldColCount, int oldRowCount)
{
    Vcl::TCustomGrid::SizeChanged(oldColCount, oldRowCount);
    if (OnGeometryChanged)
        OnGeometryChanged(this);
}

void TOvGrid::TopLeftChanged()
{
    Vcl::TCustomGrid::TopLeftChanged();
    if (OnScroll)
        OnScroll(this);
}

// ---- focus ---------------------------------------------------------------------------------

// An owner-drawn focus look of the selected row changes with the focus.
void TOvGrid::InvalidateSelectedRow_()
{
    if (HandleAllocated())
        InvalidateRow(m_nSelectedRow);
}

void TOvGrid::DoEnter()
{
    Vcl::TCustomGrid::DoEnter();
    InvalidateSelectedRow_();
}

void TOvGrid::DoExit()
{
    Vcl::TCustomGrid::DoExit();
    InvalidateSelectedRow_();
}

// DoEnter and DoExit follow the focus between the controls of a form; the window messages also
// arrive when the user switches to another window and back. The row is repainted after the
// inherited handling, when the focus state is up to date.
void TOvGrid::WMSetFocus(Vcl::TMessage& message)
{
    Inherited(ClassInfo(), message);
    InvalidateSelectedRow_();
}

void TOvGrid::WMKillFocus(Vcl::TMessage& message)
{
    Inherited(ClassInfo(), message);
    InvalidateSelectedRow_();
}

void TOvGrid::WMEraseBkgnd(Vcl::TMessage& message)
{
    Inherited(ClassInfo(), message);
}

// ---- input ---------------------------------------------------------------------------------

bool TOvGrid::WheelOutside_(Vcl::TPoint mousePos)
{
    // The position is in screen coordinates, hence the comparison with ClientOrigin. Both edges
    // count as inside.
    const Vcl::TPoint origin = ClientOrigin();
    return mousePos.x < origin.x || mousePos.x > origin.x + Width() || mousePos.y < origin.y ||
           mousePos.y > origin.y + Height();
}

// A turn of the wheel outside the grid returns true and leaves the selection alone. Inside, the
// selected row moves by one through selectCell, so handlers can refuse it, and the last row is a
// stop.
bool TOvGrid::DoMouseWheelDown(Vcl::TShiftState /*shift*/, Vcl::TPoint mousePos)
{
    if (WheelOutside_(mousePos))
        return true;
    // One row whatever the delta; the view follows the selection.
    if (m_nSelectedRow < RowCount() - 1)
        SetSelectedRow(m_nSelectedRow + 1);
    return false;
}

bool TOvGrid::DoMouseWheelUp(Vcl::TShiftState /*shift*/, Vcl::TPoint mousePos)
{
    if (WheelOutside_(mousePos))
        return true;
    if (m_nSelectedRow > FixedRows())
        SetSelectedRow(m_nSelectedRow - 1);
    return false;
}

void TOvGrid::MouseDown(Vcl::TMouseButton button, Vcl::TShiftState shift, int x, int y)
{
    int col = -1, row = -1;
    // The cell is looked up before any scrolling, because afterwards the same point would lie over
    // another cell. This is also the cell reported to OnClickCell.
    MouseToCell(x, y, col, row);
    const int top = TopRow(), left = LeftCol();
    // The scroll moves the cell by the rows (columns) scrolled past, each with its
    // line: the point moves with it, so the grid's own press still lands on the cell.
    const auto span = [this](int from, int to, bool cols) {
        // From top row 5 to 7, with rows of 24 and a line of 1, the span is 2 * 25 = 50, and y
        // drops by 50. Scrolling back gives a negative span, so the point moves down or right
        // instead.
        int pixels = 0;
        for (int k = std::min(from, to); k < std::max(from, to); ++k)
            pixels += (cols ? ColWidths(k) : RowHeights(k)) + GridLineWidth();
        return to >= from ? pixels : -pixels;
    };
    // Only ordinary cells are scrolled into view; a press on a fixed cell leaves view and point as
    // they are.
    if (row >= FixedRows() && row < RowCount() && col >= FixedCols() && col < ColCount()) {
        MakeRowVisible(row);
        y -= span(top, TopRow(), false);
        MakeColVisible(col);
        x -= span(left, LeftCol(), true);
    }
    Vcl::TCustomGrid::MouseDown(button, shift, x, y);
    // WM_CANCELMODE makes a window give up its mouse capture and similar modes. It is sent only if
    // the view moved during the press, so that the press does not go on as a drag over shifted
    // cells.
    if (TopRow() != top || LeftCol() != left)
        platform::SendMessageW(Handle(), platform::WM_CANCELMODE, 0, 0);
    // Raised for fixed cells too, so a handler has to check col and row itself.
    DoClickCell(button, shift, col, row);
}

void TOvGrid::DoClickCell(Vcl::TMouseButton Button, Vcl::TShiftState Shift, int col, int row)
{
    if (OnClickCell)
        OnClickCell(this, Button, Shift, col, row);
}

void TOvGrid::KeyDown(std::uint16_t& key, Vcl::TShiftState shift)
{
    const bool ctrl = shift.Contains(Vcl::ssCtrl);
    const bool none = shift == Vcl::TShiftState{};
    const bool onlyCtrl = shift == Vcl::TShiftState{Vcl::ssCtrl};
    const int col = m_nSelectedCol, row = m_nSelectedRow;
    // Clearing the key after the action keeps the base class, which is called at the end with the
    // same variable, from moving a second time. A move that is not possible, such as Down on the
    // last row, does not go through act, and its key reaches the base class unchanged.
    const auto act = [&key](auto&& action) {
        action();
        key = 0;
    };
    switch (key) {
    case platform::VK_DOWN:
        if (!ctrl && row < RowCount() - 1)
            act([&] { selectCell(col, row + 1); });
        break;
    case platform::VK_UP:
        if (!ctrl && row > FixedRows())
            act([&] { selectCell(col, row - 1); });
        break;
    case platform::VK_LEFT:
        if (!ctrl && col > FixedCols())
            act([&] { selectCell(col - 1, row); });
        break;
    case platform::VK_RIGHT:
        if (!ctrl && col < ColCount() - 1)
            act([&] { selectCell(col + 1, row); });
        break;
    // Home and End alone move within the row, with Ctrl alone within the column. Any other
    // modifier leaves the key to the base class, whereas the arrows only exclude Ctrl.
    case platform::VK_HOME:
        if (none)
            act([&] { selectCell(FixedCols(), row); });
        else if (onlyCtrl)
            act([&] { selectCell(col, FixedRows()); });
        break;
    case platform::VK_END:
        if (none)
            act([&] { selectCell(ColCount() - 1, row); });
        else if (onlyCtrl)
            act([&] { selectCell(col, RowCount() - 1); });
        break;
    // From inside the view the first press goes to the top row. On the top row it turns a page,
    // with the old top row as the new last one: rows 20 to 29 become 11 to 20, and 11 is selected.
    case platform::VK_PRIOR:
        if (none)
            act([&] {
                if (row <= TopRow())
                    MakeRowLastVisible(TopRow());
                selectCell(col, TopRow());
            });
        break;
    case platform::VK_NEXT:
        // Consumed on the last row too, where it moves nothing.
        if (none)
            act([&] {
                // The mirror of the page up: from the bottom row 29 of 20 to 29, row 29 becomes
                // the first one shown and the new bottom row, 38, is selected. Near the end the
                // scroll stops early and the last row is selected.
                if (row != RowCount() - 1) {
                    if (row >= GetBottomRow())
                        MakeRowFirstVisible(GetBottomRow());
                    selectCell(col, GetBottomRow());
                }
            });
        break;
    default:
        break;
    }
    Vcl::TCustomGrid::KeyDown(key, shift);
}

namespace Ovgrid {

// Has to be called for the grid to be registered; no static object does it here.
void Register()
{
    Vcl::RegisterComponents("orv Old", {TOvGrid::ClassInfo()});
}

} // namespace Ovgrid

} // namespace orvBasePkg
