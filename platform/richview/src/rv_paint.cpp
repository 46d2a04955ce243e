// Painting, scrolling and the view's window messages.
#include "rv_items.h"
#include "rv_layout.h"

#include "platform/gdi.h"
#include "platform/winuser.h"

#include <algorithm>

namespace RichView {

using namespace Vcl;

// The view's own colour wins unless it is clNone; then the style sheet's colour applies, or
// clWindow if no sheet is attached.
TColor TCustomRichView::BackgroundColor() const
{
    const TColor own = const_cast<TCustomRichView*>(this)->Color();
    return own != clNone ? own : m_style ? m_style->Color() : clWindow;
}

// The margins are stored in the order left, top, right, bottom. The four setters only store the
// value and start no formatting or repaint.
void TCustomRichView::SetLeftMargin(int value)
{
    m_margins[0] = value;
}
void TCustomRichView::SetTopMargin(int value)
{
    m_margins[1] = value;
}
void TCustomRichView::SetRightMargin(int value)
{
    m_margins[2] = value;
}
void TCustomRichView::SetBottomMargin(int value)
{
    m_margins[3] = value;
}

void TCustomRichView::SetBorderStyle(TBorderStyle value)
{
    if (value == m_borderStyle)
        return;
    m_borderStyle = value;
    // The border is a window style that CreateParams hands over at creation, so an existing window
    // has to be built again to show the change.
    RecreateWnd();
}

void TCustomRichView::CreateParams(TCreateParams& params)
{
    // The base class fills in params first; the border and scroll bar bits are then added to its
    // style.
    TCustomControl::CreateParams(params);
    if (m_borderStyle == TBorderStyle::bsSingle)
        params.Style |= platform::WS_BORDER;
    if (m_vScrollVisible)
        params.Style |= platform::WS_VSCROLL;
}

void TCustomRichView::DoStyleChanged()
{
    _ForgetWidths();
    // An unformatted view needs nothing more here, because Paint formats it before drawing.
    if (_Formatted())
        Refresh();
}

void TCustomRichView::Resize()
{
    TCustomControl::Resize();
    // The layout depends on the width, so a change of height alone keeps it.
    if (_Formatted() && HandleAllocated() && ClientWidth() != m_layout->Width)
        Reformat();
}

// ---- scrolling -----------------------------------------------------------------------

int TCustomRichView::VScrollMax()
{
    const int client = HandleAllocated() ? ClientHeight() : Height();
    // The last position that still fills the window: a document of 500 pixels in a client area of
    // 200 gives 300. One that fits gives 0, which also keeps the clamp in ScrollTo valid.
    return std::max(0, DocumentHeight() - client);
}

// The scroll messages all end up here, so callers may pass positions beyond either end. An
// unchanged position causes no repaint and no Scrolled_ call.
void TCustomRichView::ScrollTo(int y)
{
    const int pos = std::clamp(y, 0, VScrollMax());
    if (pos == m_vScrollPos)
        return;
    // Set before UpdateScrollBar_, which reads it for the thumb position.
    m_vScrollPos = pos;
    UpdateScrollBar_();
    if (HandleAllocated())
        Invalidate();
    Scrolled_();
}

void TCustomRichView::SetVScrollVisible(bool value)
{
    if (value == m_vScrollVisible)
        return;
    // Stored first because UpdateScrollBar_ does nothing while the flag is off, and because
    // CreateParams uses it when no window exists yet.
    m_vScrollVisible = value;
    if (HandleAllocated())
        platform::ShowScrollBar(Handle(), platform::SB_VERT, value);
    UpdateScrollBar_();
}

void TCustomRichView::UpdateScrollBar_()
{
    if (!HandleAllocated() || !m_vScrollVisible)
        return;
    platform::SCROLLINFO info{};
    info.cbSize = sizeof info;
    info.fMask = platform::SIF_ALL;
    info.nMin = 0;
    // Windows treats nMax as inclusive and limits the thumb to nMax - nPage + 1. For 500 and 200
    // pixels that is 499 - 200 + 1 = 300, the same as VScrollMax.
    info.nMax = std::max(0, DocumentHeight() - 1);
    info.nPage = static_cast<UINT>(std::max(0, ClientHeight()));
    info.nPos = m_vScrollPos;
    platform::SetScrollInfo(Handle(), platform::SB_VERT, &info, 1);
}

// ---- painting ------------------------------------------------------------------------

void TCustomRichView::Paint()
{
    // Redraw off: nothing is drawn until it is on again and the window invalidated.
    if (!m_style || m_redrawOff)
        return;
    if (!_Formatted())
        Format();
    PaintArea_(*Canvas(), 0, 0);
}

// Draws the same visible part as Paint, at x, y on the caller's device context, and does so even
// while redraw is off.
void TCustomRichView::PaintTo(platform::HDC dc, int x, int y)
{
    if (!m_style)
        return;
    if (!_Formatted())
        Format();
    TCanvas canvas;
    canvas.SetHandle(dc);
    PaintArea_(canvas, x, y);
    // The device context belongs to the caller, so the canvas lets go of it before it is
    // destroyed.
    canvas.SetHandle(nullptr);
}

// Needs a style sheet and a finished layout; both callers see to that. dx and dy move the output,
// while the scroll position decides which lines are drawn.
void TCustomRichView::PaintArea_(TCanvas& canvas, int dx, int dy)
{
    const TRVStyle& sheet = *m_style;
    const int width = HandleAllocated() ? ClientWidth() : Width();
    const int height = HandleAllocated() ? ClientHeight() : Height();
    canvas.Brush()->SetStyle(bsSolid);
    canvas.Brush()->SetColor(BackgroundColor());
    canvas.FillRect(TRect{dx, dy, dx + width, dy + height});

    int s0, o0, s1, o1;
    // The tests in the lambda below rely on s0 not lying after s1.
    GetSelectionBounds(s0, o0, s1, o1, true);
    const bool selection = SelectionExists();
    // The selected characters of a piece, 0-based [from, to); none when to <= from.
    const auto selected = [&](const TRVPiece& piece, const TRVItem& item, int& from, int& to) {
        from = to = 0;
        if (!selection || piece.Item < s0 || piece.Item > s1)
            return;
        if (!item.IsText()) {
            // A non-text item has offset 0 before it and 1 after it, and is selected only if the
            // selection spans both.
            const bool in = (piece.Item > s0 || o0 == 0) && (piece.Item < s1 || o1 == 1);
            from = 0;
            to = in ? 1 : 0;
            return;
        }
        // Item offsets count from 1 and piece bounds from 0, hence the - 1. With pieces [0, 6) and
        // [6, 11) and offsets 3 to 9, the first piece gets 2 to 6 and the second 6 to 8.
        from = piece.Item == s0 ? std::max(piece.From, o0 - 1) : piece.From;
        to = piece.Item == s1 ? std::min(piece.To, o1 - 1) : piece.To;
    };
    const bool focused = HandleAllocated() && platform::GetFocus() == Handle();
    TRVMeasure measure(sheet);
    const int top = m_vScrollPos;
    for (const TRVLine& line : m_layout->Lines) {
        // Skips lines entirely above or below the visible area; partly visible ones are drawn.
        if (line.Top + line.Height <= top || line.Top >= top + height)
            continue;
        const int y = line.Top - top + dy;
        for (int i = line.First; i < line.First + line.Count; ++i) {
            const TRVPiece& piece = m_layout->Pieces[i];
            const TRVItem& item = m_data->Items[piece.Item];
            const int x = piece.Left + dx;
            if (item.StyleNo == rvsBreak) {
                TColor color = item.BreakColor;
                if (color == clNone)
                    color = sheet.TextStyles()->Items(0)->Color();
                const int thick = std::max(1, item.BreakWidth);
                canvas.Brush()->SetColor(color);
                canvas.FillRect(TRect{x, y + 5, x + piece.Width, y + 5 + thick});
                continue;
            }
            if (item.StyleNo == rvsListMarker) {
                // The marker holds plain indexes, which may lie past the end of the sheet's
                // collections, so both are checked before use.
                const TRVListInfo* list = item.ListNo < sheet.ListStyles()->Count()
                                              ? sheet.ListStyles()->Items(item.ListNo)
                                              : nullptr;
                const TRVListLevel* level = list && item.ListLevel < list->Levels()->Count()
                                                ? list->Levels()->Items(item.ListLevel)
                                                : nullptr;
                if (level)
                    canvas.SetFont(const_cast<TFont*>(level->Font()));
                // A clear brush keeps TextOut from filling the background behind the letters. It
                // is made solid again afterwards for the rectangles of later pieces.
                canvas.Brush()->SetStyle(bsClear);
                canvas.TextOut(x, y, WideString(GetListMarkerText(piece.Item)));
                canvas.Brush()->SetStyle(bsSolid);
                continue;
            }
            if (!item.IsText())
                continue;
            const TFontInfo& style = *sheet.TextStyles()->Items(item.StyleNo);
            const WideString text = RVDisplayText(sheet, item);
            const bool hover = piece.Item == m_hoverItem && style.Jump();
            int sf, st;
            selected(piece, item, sf, st);
            TRVTextDrawStates states;
            // An item wrapped over several lines has several pieces: only the first gets
            // rvtsItemStart and only the last rvtsItemEnd.
            if (piece.From == 0)
                states.Include(rvtsItemStart);
            if (piece.To >= text.Length())
                states.Include(rvtsItemEnd);
            if (st > sf)
                states.Include(rvtsSelected);
            if (hover)
                states.Include(rvtsHover);
            if (item.ParaStart && piece.From == 0)
                states.Include(rvtsParaStart);
            if (focused)
                states.Include(rvtsControlFocused);
            bool doDefault = true;
            // The handler may draw the piece itself. If it clears doDefault, the background,
            // selection, text and overline below are all skipped for this piece.
            if (sheet.OnDrawStyleText) {
                const AnsiString pieceText(WideString(text.c_str() + piece.From, piece.To - piece.From));
                sheet.OnDrawStyleText(const_cast<TRVStyle*>(&sheet), pieceText, &canvas, item.StyleNo, 0, x,
                                      y, piece.Width, line.Height, states, doDefault);
            }
            if (!doDefault)
                continue;
            TFont font;
            RVAssignFont(style, font);
            TColor back = style.BackColor();
            TColor fore = style.Color();
            if (hover && style.HoverBackColor() != clNone)
                back = style.HoverBackColor();
            if (hover && style.HoverColor() != clNone)
                fore = style.HoverColor();
            if (back != clNone) {
                canvas.Brush()->SetStyle(bsSolid);
                canvas.Brush()->SetColor(back);
                canvas.FillRect(TRect{x, y, x + piece.Width, y + line.Height});
            }
            // Select must precede any use of widthTo, which measures from the start of the piece
            // in the selected style. The selection rectangle and the text runs share these widths
            // and so line up.
            measure.Select(item.StyleNo);
            const auto widthTo = [&](int o) {
                return measure.Width(text.c_str() + piece.From, o - piece.From);
            };
            // Filled after the style's background, so that the selection colour covers it.
            if (st > sf) {
                canvas.Brush()->SetStyle(bsSolid);
                canvas.Brush()->SetColor(sheet.SelColor());
                canvas.FillRect(TRect{x + widthTo(sf), y, x + widthTo(st), y + line.Height});
            }
            // Small capitals are drawn at four fifths of the size, in whole numbers: 10 gives 8,
            // and 11 also gives 8.
            if (style.StyleEx().Contains(rvfsSmallCaps))
                font.SetSize(std::max(1, style.Size() * 4 / 5));
            font.SetColor(fore);
            canvas.SetFont(&font);
            canvas.Brush()->SetStyle(bsClear);
            const int ty = y + piece.TextTop;
            // Unselected and selected runs in their colours.
            const int runs[4] = {piece.From, st > sf ? sf : piece.To, st > sf ? st : piece.To, piece.To};
            // For a piece [0, 11) with 2 to 8 selected the runs are 0-2, 2-8 and 8-11, the middle
            // one in the selection's text colour. Without a selection the first run covers the
            // whole piece and the other two are empty.
            for (int r = 0; r < 3; ++r) {
                const int a = runs[r], e = runs[r + 1];
                if (e <= a)
                    continue;
                canvas.Font()->SetColor(r == 1 ? sheet.SelTextColor() : fore);
                canvas.TextOut(x + widthTo(a), ty, WideString(text.c_str() + a, e - a));
            }
            canvas.Brush()->SetStyle(bsSolid);
            if (style.StyleEx().Contains(rvfsOverline)) {
                canvas.Brush()->SetColor(fore);
                canvas.FillRect(TRect{x, ty, x + piece.Width, ty + 1});
            }
        }
    }
}

// ---- messages ------------------------------------------------------------------------

void TCustomRichView::WndProc(TMessage& message)
{
    switch (message.Msg) {
    case platform::WM_SETREDRAW:
        // Remembered for Paint; the message still goes on to the base class below.
        m_redrawOff = message.WParam == 0;
        break;
    case platform::WM_VSCROLL: {
        const int client = HandleAllocated() ? ClientHeight() : Height();
        switch (message.WParamLo()) {
        case platform::SB_LINEUP:
            ScrollTo(m_vScrollPos - m_vSmallStep);
            break;
        case platform::SB_LINEDOWN:
            ScrollTo(m_vScrollPos + m_vSmallStep);
            break;
        case platform::SB_PAGEUP:
            ScrollTo(m_vScrollPos - client);
            break;
        case platform::SB_PAGEDOWN:
            ScrollTo(m_vScrollPos + client);
            break;
        case platform::SB_THUMBTRACK:
        case platform::SB_THUMBPOSITION:
            ScrollTo(message.WParamHi());
            break;
        case platform::SB_TOP:
            ScrollTo(0);
            break;
        case platform::SB_BOTTOM:
            ScrollTo(VScrollMax());
            break;
        default:
            break;
        }
        message.Result = 0;
        return;
    }
    case platform::WM_MOUSEWHEEL: {
        const int notches = platform::GET_WHEEL_DELTA_WPARAM(message.WParam) / platform::WHEEL_DELTA;
        int line = 0;
        if (m_layout && !m_layout->Lines.empty())
            line = m_layout->Lines.front().Height;
        // Aims at three lines per notch, using the first line's height for all. A height of 20 and
        // a step of 10 give 3 * 2 = 6 steps, or 60 pixels. The inner max calls prevent a division
        // by zero and keep at least three steps when there are no lines.
        const int steps = std::max(1, 3 * std::max(1, line / std::max(1, m_vSmallStep)));
        // Turning the wheel away from the user gives positive notches and scrolls towards the top,
        // hence the minus.
        ScrollTo(m_vScrollPos - notches * steps * m_vSmallStep);
        message.Result = 0;
        return;
    }
    default:
        break;
    }
    TCustomControl::WndProc(message);
}

} // namespace RichView
