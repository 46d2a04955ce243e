// The "SysHeader32" class: a row of items side by side from the left, each a text,
// a width and a format; a click on an item and the drag of a divider are told to the
// parent.
//
// Dividers: the 3 pixels either side of an item's right edge; nearer the left edge
// of the row the later item's divider wins, so that an item of width 0 can still be
// widened. A drag sends HDN_BEGINTRACKW (a refusal ends it), HDN_TRACKW for every
// move and HDN_ENDTRACKW at the release with the width the drag gives, and sets the
// width unless the end notice answers non-zero.
#include "comctl_internal.h"

#include <platform/syserror.h>

#include <algorithm>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace platform::comctl {

namespace {

// Keeps a row of columns for each header window and turns mouse messages into notices to the
// parent. At decides whether a point lies on a divider or an item; ButtonDown then starts a drag
// or a press, MouseMove follows it and ButtonUp ends it, with the mouse captured in between. Item
// messages change the columns through Apply and invalidate the window, and Paint draws from the
// same state. A notice runs the parent's code, which may change the items or destroy the header,
// so state is tested again after one before it is used.
constexpr int kDivider = 3;
constexpr int kTextPadding = 6; // left and right of the text within its button

struct Column
{
    std::u16string text;
    // Not negative: Apply and TrackedWidth both cut at 0, and At and ItemRect add these up as they
    // stand.
    int width = 0;
    int fmt = HDF_LEFT | HDF_STRING;
    LPARAM lParam = 0;
};

struct Header
{
    HWND hwnd = nullptr;
    std::vector<Column> items;
    // Borrowed from whoever sent WM_SETFONT and not deleted here; null means the system font, by
    // way of FontOr.
    HFONT font = nullptr;
    int pressed = -1;  // the item a button went down on
    bool over = false; // the pointer is over the pressed item
    int tracking = -1; // the item whose divider is dragged
    int trackFrom = 0; // where the drag began and the width then
    int trackWidth = 0;
};

WindowStates<Header>& Headers()
{
    static WindowStates<Header> headers;
    return headers;
}

// To be asked after a notice and before `h` is touched again, since the parent may have destroyed
// the window in its handler.
bool Alive(const Header& h)
{
    return Headers().Alive(h);
}

// The left edge is the sum of the widths before item i, so a change of one width moves all later
// items with no stored positions to update. The index is not checked here.
RECT ItemRect(const Header& h, int i)
{
    RECT client{};
    GetClientRect(h.hwnd, &client);
    int x = 0;
    for (int k = 0; k < i; ++k)
        x += h.items[std::size_t(k)].width;
    return RECT{x, 0, x + h.items[std::size_t(i)].width, client.bottom};
}

// The item at x, and whether x is on its divider; -1 right of the last.
int At(const Header& h, int x, bool& divider)
{
    divider = false;
    int right = 0;
    for (std::size_t k = 0; k < h.items.size(); ++k)
        right += h.items[k].width;
    int edge = right;
    for (int k = int(h.items.size()) - 1; k >= 0; --k) {
        // Going from the right lets the later of two items with the same edge win. With widths 50,
        // 0 and 30 the edges are 50, 50 and 80, and x = 51 gives item 1, the one of width 0.
        if (x >= edge - kDivider && x < edge + kDivider) {
            divider = true;
            return k;
        }
        edge -= h.items[std::size_t(k)].width;
    }
    int left = 0;
    for (std::size_t k = 0; k < h.items.size(); ++k) {
        // The range is half open, so a shared edge belongs to the right-hand item and an item of
        // width 0 is not found here.
        if (x >= left && x < left + h.items[k].width)
            return int(k);
        left += h.items[k].width;
    }
    return -1;
}

// The structures live on this stack frame, so the parent must copy what it wants to keep. Whatever
// it writes into them is ignored; its answer alone goes back to the caller.
LRESULT Notify(Header& h, UINT code, int item, int width)
{
    HDITEMW hd{};
    hd.mask = HDI_WIDTH;
    hd.cxy = width;
    NMHEADERW nm{};
    nm.iItem = item;
    nm.iButton = 0;
    nm.pitem = &hd;
    return NotifyParent(h.hwnd, code, nm.hdr);
}

// Fields outside the mask keep their values: the old ones for HDM_SETITEMW, Column's defaults for
// HDM_INSERTITEMW. The text is copied, so the sender's buffer may go afterwards; a null text with
// HDI_TEXT empties the item.
void Apply(Column& c, const HDITEMW& in)
{
    if (in.mask & HDI_TEXT)
        c.text = in.pszText ? std::u16string(in.pszText) : std::u16string();
    if (in.mask & HDI_WIDTH)
        c.width = std::max(0, in.cxy);
    if (in.mask & HDI_FORMAT)
        c.fmt = in.fmt;
    if (in.mask & HDI_LPARAM)
        c.lParam = in.lParam;
}

bool InRange(const Header& h, WPARAM i)
{
    // The index is unsigned, so a -1 sent by the caller arrives as a huge number and fails this
    // one test.
    if (i < h.items.size())
        return true;
    SetLastError(87);
    return false;
}

void Paint(Header& h)
{
    PAINTSTRUCT ps;
    const HDC dc = BeginPaint(h.hwnd, &ps);
    if (!dc)
        return;
    RECT client{};
    GetClientRect(h.hwnd, &client);
    Fill(dc, client, GetSysColor(COLOR_BTNFACE));
    const HGDIOBJ oldFont = SelectObject(dc, FontOr(h.font));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
    const bool buttons = (GetWindowLongPtrW(h.hwnd, GWL_STYLE) & HDS_BUTTONS) != 0;
    for (int i = 0; i < int(h.items.size()); ++i) {
        RECT r = ItemRect(h, i);
        // An item of width 0 has no button to draw, though its divider can still be caught.
        if (r.right <= r.left)
            continue;
        const bool down = buttons && i == h.pressed && h.over;
        // A raised button, pushed while pressed with HDS_BUTTONS.
        DrawFrameControl(dc, &r, DFC_BUTTON, DFCS_BUTTONPUSH | (down ? DFCS_PUSHED : 0));
        // An item from 0 to 80 has its text between 6 and 74; a pushed one has it a pixel further
        // right and down.
        RECT text{r.left + kTextPadding, r.top, r.right - kTextPadding, r.bottom};
        if (down)
            OffsetRect(&text, 1, 1);
        const Column& c = h.items[std::size_t(i)];
        const int justify = c.fmt & HDF_JUSTIFYMASK;
        const UINT align = justify == HDF_RIGHT ? DT_RIGHT : justify == HDF_CENTER ? DT_CENTER : DT_LEFT;
        DrawTextExW(dc, c.text.data(), int(c.text.size()), &text,
                    align | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOPREFIX, nullptr);
    }
    SelectObject(dc, oldFont);
    EndPaint(h.hwnd, &ps);
}

void ButtonDown(Header& h, LPARAM lParam)
{
    bool divider = false;
    const int i = At(h, GET_X_LPARAM(lParam), divider);
    if (i < 0)
        return;
    if (divider) {
        // A non-zero answer refuses the drag. Alive comes second, but still before any further use
        // of `h`.
        if (Notify(h, HDN_BEGINTRACKW, i, h.items[std::size_t(i)].width) || !Alive(h))
            return;
        // The handler may have deleted items, so the index found before the notice is checked
        // anew.
        if (i >= int(h.items.size()))
            return;
        h.tracking = i;
        h.trackFrom = GET_X_LPARAM(lParam);
        // Read after the notice, so that a width the parent set in its handler is the one the drag
        // starts from.
        h.trackWidth = h.items[std::size_t(i)].width;
    } else {
        h.pressed = i;
        h.over = true;
        InvalidateRect(h.hwnd, nullptr, 1);
    }
    // With the capture, moves and the release reach the header even when the pointer leaves it.
    SetCapture(h.hwnd);
}

int TrackedWidth(const Header& h, LPARAM lParam)
{
    // A drag begun at x = 100 on a width of 80 gives 110 at x = 130; at x = 10 the sum is -10 and
    // the width 0.
    return std::max(0, h.trackWidth + GET_X_LPARAM(lParam) - h.trackFrom);
}

void MouseMove(Header& h, LPARAM lParam)
{
    if (h.tracking >= 0) {
        // The column keeps its width until the release. `h` is not used after this notice, which
        // may have destroyed it.
        Notify(h, HDN_TRACKW, h.tracking, TrackedWidth(h, lParam));
        return;
    }
    if (h.pressed >= 0) {
        bool divider = false;
        const bool over = At(h, GET_X_LPARAM(lParam), divider) == h.pressed && !divider;
        // Repaints just when the pointer enters or leaves the pressed item, not for every move.
        if (over != h.over) {
            h.over = over;
            InvalidateRect(h.hwnd, nullptr, 1);
        }
    }
}

void ButtonUp(Header& h, LPARAM lParam)
{
    const int tracking = h.tracking, pressed = h.pressed;
    const bool over = h.over;
    // Cleared before the capture goes, because ReleaseCapture sends WM_CAPTURECHANGED to this same
    // window, and that handler resets these fields. The copies above carry the drag or press on.
    h.tracking = h.pressed = -1;
    h.over = false;
    if (GetCapture() == h.hwnd)
        ReleaseCapture();
    if (tracking >= 0) {
        const int width = TrackedWidth(h, lParam);
        if (Notify(h, HDN_ENDTRACKW, tracking, width) || !Alive(h))
            return;
        // The parent may have deleted the item in its end notice; the width then has nowhere to
        // go.
        if (tracking < int(h.items.size())) {
            h.items[std::size_t(tracking)].width = width;
            InvalidateRect(h.hwnd, nullptr, 1);
        }
        return;
    }
    if (pressed >= 0) {
        // Invalidated before the notice, in which the window may go. A release away from the
        // pressed item repaints but sends no click.
        InvalidateRect(h.hwnd, nullptr, 1);
        if (over)
            Notify(h, HDN_ITEMCLICKW, pressed, h.items[std::size_t(pressed)].width);
    }
}

LRESULT Message(Header& h, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_PAINT:
        Paint(h);
        return 0;
    case WM_ERASEBKGND:
        // Paint fills the whole client area itself, so erasing first would just flicker.
        return 1;
    case WM_SETFONT:
        h.font = reinterpret_cast<HFONT>(wParam);
        if (LOWORD(std::uintptr_t(lParam)))
            InvalidateRect(h.hwnd, nullptr, 1);
        return 0;
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(h.font);
    case HDM_GETITEMCOUNT:
        return LRESULT(h.items.size());
    case HDM_INSERTITEMW: {
        const auto* in = reinterpret_cast<const HDITEMW*>(lParam);
        if (!in) {
            SetLastError(87);
            return -1;
        }
        Column c;
        Apply(c, *in);
        // An index past the end appends: 99 in a row of 3 items becomes 3, and that is the answer.
        const std::size_t at = std::min<std::size_t>(wParam, h.items.size());
        h.items.insert(h.items.begin() + std::ptrdiff_t(at), c);
        InvalidateRect(h.hwnd, nullptr, 1);
        return LRESULT(at);
    }
    case HDM_DELETEITEM:
        if (!InRange(h, wParam))
            return 0;
        h.items.erase(h.items.begin() + std::ptrdiff_t(wParam));
        InvalidateRect(h.hwnd, nullptr, 1);
        return 1;
    case HDM_GETITEMW: {
        auto* out = reinterpret_cast<HDITEMW*>(lParam);
        if (!out || !InRange(h, wParam))
            return 0;
        const Column& c = h.items[wParam];
        if (out->mask & HDI_TEXT)
            CopyText(c.text, out->pszText, out->cchTextMax);
        if (out->mask & HDI_WIDTH)
            out->cxy = c.width;
        if (out->mask & HDI_FORMAT)
            out->fmt = c.fmt;
        if (out->mask & HDI_LPARAM)
            out->lParam = c.lParam;
        return 1;
    }
    case HDM_SETITEMW: {
        const auto* in = reinterpret_cast<const HDITEMW*>(lParam);
        if (!in || !InRange(h, wParam))
            return 0;
        Apply(h.items[wParam], *in);
        InvalidateRect(h.hwnd, nullptr, 1);
        return 1;
    }
    case HDM_GETITEMRECT: {
        auto* r = reinterpret_cast<RECT*>(lParam);
        if (!r || !InRange(h, wParam))
            return 0;
        *r = ItemRect(h, int(wParam));
        return 1;
    }
    case HDM_LAYOUT: {
        // The header takes the top of the rectangle: the font's height + 6.
        auto* layout = reinterpret_cast<HDLAYOUT*>(lParam);
        if (!layout || !layout->prc || !layout->pwpos) {
            SetLastError(87);
            return 0;
        }
        RECT& r = *layout->prc;
        // A font 16 high gives a header of 22. The window is not moved here: the caller gets the
        // place in `pwpos` and what remains below it in `prc`.
        const int height = int(Metrics(h.font).tmHeight) + 6;
        *layout->pwpos = WINDOWPOS{h.hwnd, nullptr, r.left, r.top, r.right - r.left, height, 0};
        r.top += height;
        return 1;
    }
    case WM_LBUTTONDOWN:
        ButtonDown(h, lParam);
        return 0;
    case WM_MOUSEMOVE:
        MouseMove(h, lParam);
        return 0;
    case WM_LBUTTONUP:
        ButtonUp(h, lParam);
        return 0;
    case WM_LBUTTONDBLCLK: {
        bool divider = false;
        const int i = At(h, GET_X_LPARAM(lParam), divider);
        // The second press of a quick pair arrives as this message instead of WM_LBUTTONDOWN; away
        // from a divider it must act as a press, or every other fast click would be lost.
        if (i >= 0 && divider)
            Notify(h, HDN_DIVIDERDBLCLICKW, i, h.items[std::size_t(i)].width);
        else
            ButtonDown(h, lParam);
        return 0;
    }
    case WM_CAPTURECHANGED:
        if (h.pressed >= 0)
            InvalidateRect(h.hwnd, nullptr, 1);
        // When another window takes the capture, the drag or press is dropped: no end notice goes
        // out and the width stays. After ButtonUp's own release there is nothing left to drop.
        h.pressed = h.tracking = -1;
        h.over = false;
        return 0;
    default:
        return DefWindowProcW(h.hwnd, message, wParam, lParam);
    }
}

} // namespace

LRESULT HeaderProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    return Headers().Dispatch(hwnd, message, wParam, lParam, Message);
}

} // namespace platform::comctl
