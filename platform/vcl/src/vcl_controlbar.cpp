// TControlBar.
#include "platform/vcl/vcl_controlbar.h"

#include <platform/winuser.h>

#include <algorithm>
#include <map>
#include <vector>

namespace Vcl {

namespace {
// With these widths a control at Left 11 has its band starting at x 0, so 11 is the smallest Left
// that Layout_ and MouseMove give a control.
constexpr int kGrabber = 11; // the band's room left of its control
constexpr int kBandEnd = 2;  // and right of it
constexpr int kInset = 2;    // the control below its row's top
constexpr int kFrame = 2;    // the bar's etched frame, each side
} // namespace

const TTypeInfo kTBandPaintEventTypeInfo = MethodType<TBandPaintEvent>("TBandPaintEvent");
const TTypeInfo kTBandMoveEventTypeInfo = MethodType<TBandMoveEvent>("TBandMoveEvent");

TClass TControlBar::ClassInfo()
{
    namespace P = ControlProps;
    using S = TControlBar;
    static constexpr TPropInfo kProperties[] = {
        P::Align,
        P::Anchors,
        {"AutoDock", &kBooleanTypeInfo, Read<&S::AutoDock>, Write<&S::SetAutoDock>, Vcl::Default(true)},
        {"AutoDrag", &kBooleanTypeInfo, Read<&S::AutoDrag>, Write<&S::SetAutoDrag>, Vcl::Default(true)},
        {"AutoSize", &kBooleanTypeInfo, Read<&S::AutoSize>, Write<&S::SetAutoSize>, Vcl::Default(false)},
        P::Color,
        P::Constraints,
        P::Enabled,
        P::ParentColor,
        P::ParentShowHint,
        {"Picture", &ClassTypeInfo<TPicture>, Read<&S::Picture>, Write<&S::SetPicture>},
        P::PopupMenu,
        {"RowSize", &kIntegerTypeInfo, Read<&S::RowSize>, Write<&S::SetRowSize>, Vcl::Default(26)},
        {"RowSnap", &kBooleanTypeInfo, Read<&S::RowSnap>, Write<&S::SetRowSnap>, Vcl::Default(true)},
        P::ShowHint,
        P::TabOrder,
        P::TabStop,
        P::Visible,
        {"OnBandMove", &kTBandMoveEventTypeInfo, Read<&S::OnBandMove>, Write<&S::OnBandMove>},
        {"OnBandPaint", &kTBandPaintEventTypeInfo, Read<&S::OnBandPaint>, Write<&S::OnBandPaint>},
        P::OnClick,
        P::OnDblClick,
        P::OnMouseDown,
        P::OnMouseMove,
        P::OnMouseUp,
        P::OnResize,
    };
    // Both handlers deal with the frame outside the client area: the first reserves its room and
    // the second draws it, so their thickness has to agree.
    static constexpr TMessageEntry kMessages[] = {
        MessageHandler<&TControlBar::WMNCCalcSize>(platform::WM_NCCALCSIZE),
        MessageHandler<&TControlBar::WMNCPaint>(platform::WM_NCPAINT),
    };
    static constexpr TClassInfo kClass = {"TControlBar",
                                          &TCustomControl::ClassInfo,
                                          &ComponentFactory<TControlBar>,
                                          nullptr,
                                          {},
                                          kProperties,
                                          {},
                                          {},
                                          kMessages};
    return &kClass;
}

TClass TControlBar::ClassType() const
{
    return ClassInfo();
}

TControlBar::TControlBar(TComponent* owner) : TCustomControl(owner), m_picture(CreateOwned<TPicture>())
{
    // Paint fills the whole client area, which is what csOpaque promises. csCaptureMouse keeps
    // mouse moves coming to the bar when a drag leaves its window.
    SetControlStyle({csAcceptsControls, csCaptureMouse, csClickEvents, csDoubleClicks, csOpaque});
    SetBounds(Left(), Top(), 100, 50);
    SetColor(clBtnFace);
}

void TControlBar::SetAutoSize(bool value)
{
    if (value == m_autoSize)
        return;
    m_autoSize = value;
    Layout_();
}

void TControlBar::SetRowSize(int value)
{
    // Layout_ and MouseMove divide by the row size, so it must not fall below 1.
    value = std::max(1, value);
    if (value == m_rowSize)
        return;
    m_rowSize = value;
    Layout_();
}

// Works out a band from its control's present bounds; no band is stored. With a row size of 26, a
// control at Left 11, Top 2 and Width 50 gives {0, 0, 63, 26}. A null, hidden or foreign control
// gives an empty rect, which the hit test in MouseDown can't match.
TRect TControlBar::BandRect(TControl* control)
{
    if (!control || control->Parent() != this || !control->Visible())
        return TRect{0, 0, 0, 0};
    const int rowTop = control->Top() - kInset;
    return TRect{control->Left() - kGrabber, rowTop, control->Left() + control->Width() + kBandEnd,
                 rowTop + m_rowSize};
}

void TControlBar::AlignControls(TControl* control, TRect& rect)
{
    TCustomControl::AlignControls(control, rect);
    Layout_();
}

// Turns the controls' present positions into tidy rows and writes them back as bounds. The
// positions are the only record of the order, so dropping a control somewhere is enough to reorder
// the bands.
void TControlBar::Layout_()
{
    // Moving a child can lead back here through AlignControls; m_laying stops that from starting a
    // second pass inside the first.
    if (m_laying || ComponentState().Contains(csLoading) || ComponentState().Contains(csDestroying))
        return;
    m_laying = true;
    // The rows by the controls' Top, closed up; in each the order of Left.
    std::map<int, std::vector<TControl*>> rows;
    for (int i = 0; i < ControlCount(); ++i) {
        TControl* c = Controls(i);
        // With rows of 26, Top 2 falls in row 0 and Top 30 in row 1; a negative Top counts as row
        // 0. The map runs in ascending order, so controls found in rows 0 and 3 end up in rows 0
        // and 1.
        if (c->Visible())
            rows[std::max(0, c->Top()) / m_rowSize].push_back(c);
    }
    int row = 0;
    for (auto& [index, bands] : rows) {
        // Stable: equal Lefts keep the children's order.
        std::stable_sort(bands.begin(), bands.end(),
                         [](TControl* a, TControl* b) { return a->Left() < b->Left(); });
        int next = 0; // the first x a band may start at
        for (TControl* c : bands) {
            // Bands are pushed right to clear the one before but are not pulled left, so gaps
            // stay. A first control at Left 5 moves to 11; if it is 50 wide, next becomes 63 and a
            // second control at Left 40 moves to 74.
            const int left = std::max(c->Left(), next + kGrabber);
            c->SetBounds(left, row * m_rowSize + kInset, c->Width(), c->Height());
            next = left + c->Width() + kBandEnd;
        }
        ++row;
    }
    m_laying = false;
    if (m_autoSize) {
        // An empty bar keeps the height of one row. Two rows of 26 with 4 pixels of frame make 56.
        // SetBounds can cause another layout, and the comparison below skips the call once the
        // height fits.
        const int height = std::max(row, 1) * m_rowSize + (Height() - ClientHeight());
        if (height != Height())
            SetBounds(Left(), Top(), Width(), height);
    }
    Invalidate();
}

void TControlBar::Paint()
{
    TCanvas& canvas = *Canvas();
    canvas.Brush()->SetColor(Color());
    canvas.FillRect(ClientRect());
    platform::HDC dc = canvas.Handle();
    for (int i = 0; i < ControlCount(); ++i) {
        TControl* c = Controls(i);
        if (!c->Visible())
            continue;
        TRect band = BandRect(c);
        platform::DrawEdge(dc, &band, platform::BDR_RAISEDINNER, platform::BF_RECT);
        // The two grips cover 3 to 9 pixels from the band's left edge, inside the 11 left free by
        // kGrabber.
        for (int x : {band.left + 3, band.left + 6}) {
            TRect grip{x, band.top + 2, x + 3, band.bottom - 2};
            platform::DrawEdge(dc, &grip, platform::BDR_RAISEDINNER, platform::BF_RECT);
        }
    }
}

void TControlBar::MouseDown(TMouseButton button, TShiftState shift, int x, int y)
{
    TCustomControl::MouseDown(button, shift, x, y);
    if (button != mbLeft)
        return;
    for (int i = 0; i < ControlCount(); ++i) {
        TControl* c = Controls(i);
        const TRect band = BandRect(c);
        // Only the strip left of the control starts a drag. The start point pairs the control's
        // Left with the band's top, not the control's Top, so MouseMove has to add kInset again.
        if (x >= band.left && x < c->Left() && y >= band.top && y < band.bottom) {
            m_dragged = c;
            m_dragFrom = TPoint{x, y};
            m_dragStart = TPoint{c->Left(), band.top};
            return;
        }
    }
}

void TControlBar::MouseMove(TShiftState shift, int x, int y)
{
    TCustomControl::MouseMove(shift, x, y);
    if (!m_dragged)
        return;
    // Into another row once the mouse has crossed half of one.
    const int rows = (y - m_dragFrom.y + (y >= m_dragFrom.y ? m_rowSize / 2 : -(m_rowSize / 2))) / m_rowSize;
    const int top = std::max(0, m_dragStart.y + rows * m_rowSize) + kInset;
    // The offset is measured from where the button went down, not from the last move, so a mouse
    // that overshoots the edge and comes back meets the band at the same spot.
    const int left = std::max(kGrabber, m_dragStart.x + x - m_dragFrom.x);
    if (left == m_dragged->Left() && top == m_dragged->Top())
        return;
    // Before the band it now passes, after the bands of its row that it passed.
    m_dragged->SetBounds(left, top, m_dragged->Width(), m_dragged->Height());
    if (OnBandMove) {
        // The rect is taken after SetBounds, so it shows where the band is now and not where the
        // mouse asked for it.
        TRect band = BandRect(m_dragged);
        OnBandMove(this, m_dragged, band);
    }
}

void TControlBar::MouseUp(TMouseButton button, TShiftState shift, int x, int y)
{
    if (button == mbLeft)
        m_dragged = nullptr;
    TCustomControl::MouseUp(button, shift, x, y);
}

void TControlBar::WMNCCalcSize(TMessage& message)
{
    DefaultHandler(message);
    // The message passes either a rect or a structure that begins with one, so the same cast
    // serves both forms.
    auto* r = reinterpret_cast<TRect*>(message.LParam);
    if (!r)
        return;
    r->left += kFrame;
    r->top += kFrame;
    // A window narrower than the frame gets an empty client area instead of an inverted one: from
    // left 0 and right 3, left becomes 2 and right stays at 2, not 1.
    r->right = std::max(r->left, r->right - kFrame);
    r->bottom = std::max(r->top, r->bottom - kFrame);
}

void TControlBar::WMNCPaint(TMessage& message)
{
    DefaultHandler(message);
    // The frame lies outside the client area, so this needs the window's own device context, whose
    // origin is the window's top left corner. It has to be released again.
    platform::HDC dc = platform::GetWindowDC(Handle());
    TRect r{0, 0, Width(), Height()};
    platform::DrawEdge(dc, &r, platform::EDGE_ETCHED, platform::BF_RECT);
    platform::ReleaseDC(Handle(), dc);
}

} // namespace Vcl
