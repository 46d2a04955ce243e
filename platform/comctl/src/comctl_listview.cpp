// The "SysListView32" class: its items and sub-items, its columns (kept by the
// "SysHeader32" child), states and sorting, and the notifications that go with them.
//
// A list's state lives here by window, from WM_NCCREATE to WM_NCDESTROY. Whatever
// the parent does in answer to a notification may delete items or destroy the list,
// so every handler looks again after one (Alive, and the index still in range).
#include "comctl_listview.h"

#include <platform/keyboard.h>
#include <platform/syserror.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace platform::comctl {

namespace lv {

// One table serves all list windows. Being a function-local static, it is built at the first call,
// so a window created during start-up does not depend on the order in which globals are
// initialised.
WindowStates<List>& Lists()
{
    static WindowStates<List> lists;
    return lists;
}

List* StateOf(HWND hwnd)
{
    return Lists().Of(hwnd);
}

bool Alive(const List& l)
{
    return Lists().Alive(l);
}

// The style is read from the window at each call and not cached, so a change made with
// SetWindowLongPtrW takes effect at the next message, for the view as well as for flags such as
// LVS_SINGLESEL.
DWORD Style(const List& l)
{
    return DWORD(GetWindowLongPtrW(l.hwnd, GWL_STYLE));
}

DWORD View(const List& l)
{
    return Style(l) & LVS_TYPEMASK;
}

RECT Client(const List& l)
{
    RECT r{};
    GetClientRect(l.hwnd, &r);
    return r;
}

int Count(const List& l)
{
    return int(l.items.size());
}

// Guards the indices that callers send in. A bad one leaves an error code for GetLastError, so use
// it for requests from outside; internal loops compare with Count directly and leave the last
// error as it was.
bool Valid(const List& l, int i)
{
    if (i >= 0 && i < Count(l))
        return true;
    SetLastError(87);
    return false;
}

LRESULT Notify(List& l, UINT code, NMHDR& header)
{
    return NotifyParent(l.hwnd, code, header);
}

// Call this after a change that can affect texts, widths or the number of items. It drops the
// cached widest label (-1 means not measured) and refreshes the scroll bars. While redraw is off
// the bars are skipped; WM_SETREDRAW calls here again when redraw returns, and that brings them up
// to date.
void Repaint(List& l)
{
    l.widestLabel = -1;
    if (l.redraw)
        UpdateBars(l);
    InvalidateRect(l.hwnd, nullptr, 1);
}

// The state image's number sits above the twelve low state bits: a state of 0x2003 gives 2, and 0
// means the item has no state image. INDEXTOSTATEIMAGEMASK is the inverse.
UINT StateImage(const Item& item)
{
    return (item.state & LVIS_STATEIMAGEMASK) >> 12;
}

LRESULT NotifyItem(List& l, UINT code, int i, UINT changed, UINT oldState, UINT newState)
{
    NMLISTVIEW nm{};
    nm.iItem = i;
    nm.uChanged = changed;
    nm.uOldState = oldState;
    nm.uNewState = newState;
    if (i >= 0 && i < Count(l))
        nm.lParam = l.items[std::size_t(i)].lParam;
    return Notify(l, code, nm.hdr);
}

// --- Texts and images ------------------------------------------------------------------

std::u16string Ask(List& l, int i, int subItem, int* image)
{
    // Serves one request at a time: with `image` set it asks for the image and returns an empty
    // string, otherwise it asks for the text. The caller must pass a valid index, and must test
    // Alive afterwards, since the list is not touched again here once the notice has gone out.
    std::vector<char16_t> buffer(1024, 0);
    NMLVDISPINFOW nm{};
    nm.item.mask = image ? LVIF_IMAGE : LVIF_TEXT;
    nm.item.iItem = i;
    nm.item.iSubItem = subItem;
    nm.item.lParam = l.items[std::size_t(i)].lParam;
    nm.item.state = l.items[std::size_t(i)].state;
    nm.item.pszText = buffer.data();
    nm.item.cchTextMax = int(buffer.size());
    // The current value goes in first, so a parent that does not answer leaves the caller's image
    // unchanged.
    nm.item.iImage = image ? *image : 0;
    Notify(l, LVN_GETDISPINFOW, nm.hdr);
    if (image) {
        *image = nm.item.iImage;
        return {};
    }
    // The parent may point pszText at its own text instead of filling the buffer.
    const char16_t* text = nm.item.pszText && nm.item.pszText != LPSTR_TEXTCALLBACKW ? nm.item.pszText : u"";
    const bool own = text == buffer.data();
    // In our own buffer the scan stops after 1023 characters even if the parent wrote no
    // terminator. Text that the parent pointed to has no known size and is read up to its
    // terminator.
    const char16_t* end = text;
    while (*end && (!own || end < buffer.data() + buffer.size() - 1))
        ++end;
    return std::u16string(text, end);
}

// Gives -1, no image, for item 0's column as well as for a sub-item that was never set. The
// label's own image is held in item.image and comes from ImageOf.
int SubImageOf(const List& l, int i, int subItem)
{
    if (i < 0 || i >= Count(l) || subItem <= 0)
        return -1;
    const Item& item = l.items[std::size_t(i)];
    return std::size_t(subItem) < item.subImage.size() ? item.subImage[std::size_t(subItem)] : -1;
}

// Returns a copy, so the result outlives whatever the parent does to the items. A callback text is
// asked for again at each call and is never stored, which means that any call may send a notice
// and end the list. A sub-item beyond those set reads as empty.
std::u16string TextOf(List& l, int i, int subItem)
{
    if (i < 0 || i >= Count(l))
        return {};
    const Item& item = l.items[std::size_t(i)];
    if (subItem == 0)
        return item.textCallback ? Ask(l, i, 0, nullptr) : item.text;
    if (subItem < 0 || std::size_t(subItem) >= item.sub.size())
        return {};
    return item.subCallback[std::size_t(subItem)] ? Ask(l, i, subItem, nullptr)
                                                  : item.sub[std::size_t(subItem)];
}

// Unlike TextOf this does not check the index; the caller must. The I_IMAGECALLBACK marker stays
// in the item, so the parent is asked each time.
int ImageOf(List& l, int i)
{
    int image = l.items[std::size_t(i)].image;
    if (image == I_IMAGECALLBACK)
        Ask(l, i, 0, &image);
    return image;
}

// --- Columns -----------------------------------------------------------------------------

int ColumnWidth(const List& l, int i)
{
    // Width and text of a column live in the header control alone, while l.columns holds its
    // alignment and sub-item. The two are matched by index, so every insertion or deletion has to
    // be made in both.
    HDITEMW hd{};
    hd.mask = HDI_WIDTH;
    return SendMessageW(l.header, HDM_GETITEMW, WPARAM(i), reinterpret_cast<LPARAM>(&hd)) ? hd.cxy : 0;
}

std::u16string ColumnText(const List& l, int i)
{
    // The buffer limits a title read back to 259 characters and the terminator.
    char16_t buffer[260] = {};
    HDITEMW hd{};
    hd.mask = HDI_TEXT;
    hd.pszText = buffer;
    hd.cchTextMax = 260;
    SendMessageW(l.header, HDM_GETITEMW, WPARAM(i), reinterpret_cast<LPARAM>(&hd));
    return buffer;
}

bool ValidColumn(const List& l, int i)
{
    if (i >= 0 && i < int(l.columns.size()))
        return true;
    SetLastError(87);
    return false;
}

void SetColumnWidthRaw(List& l, int i, int width)
{
    HDITEMW hd{};
    hd.mask = HDI_WIDTH;
    // A negative width is clamped to 0 here, so the autosize codes must be turned into a real
    // width by AutoWidth before this call.
    hd.cxy = std::max(0, width);
    SendMessageW(l.header, HDM_SETITEMW, WPARAM(i), reinterpret_cast<LPARAM>(&hd));
}

LRESULT SetColumnWidth(List& l, int i, int width)
{
    // In this view the column index is ignored and not validated, and the autosize codes, being
    // negative, store 0 in listWidth.
    if (View(l) == LVS_LIST) {
        // One width for every column of the list view.
        l.listWidth = width < 0 ? 0 : width;
        Repaint(l);
        return 1;
    }
    if (!ValidColumn(l, i))
        return 0;
    // Measuring has to come before the width is set and the header laid out. It may ask the parent
    // for each callback text, so the cost grows with the number of items.
    if (width == LVSCW_AUTOSIZE || width == LVSCW_AUTOSIZE_USEHEADER)
        width = AutoWidth(l, i, width == LVSCW_AUTOSIZE_USEHEADER);
    SetColumnWidthRaw(l, i, width);
    LayoutHeader(l);
    Repaint(l);
    return 1;
}

// Measures the text of each item in the sub-item this column shows, which need not equal the
// column's index. The column must already be in l.columns. A list destroyed while a text was being
// fetched gives 0.
int AutoWidth(List& l, int i, bool useHeader)
{
    const int subItem = l.columns[std::size_t(i)].subItem;
    int widest = 0;
    for (int k = 0; k < Count(l); ++k) {
        widest = std::max(widest, TextWidth(l.hwnd, l.font, TextOf(l, k, subItem)));
        if (!Alive(l))
            return 0;
    }
    widest += 2 * kPadding;
    // Only the column at index 0 reserves this room, whichever sub-item it shows. A state image
    // list decides the width of the state part; without one, check boxes take kCheckBox.
    if (i == 0) {
        // The first column holds the images before its label.
        const bool state = l.stateImages || (l.exStyle & LVS_EX_CHECKBOXES);
        widest += kPadding + (state ? (l.stateImages ? IconSize(l.stateImages).cx : kCheckBox) : 0) +
                  IconSize(l.small).cx;
    }
    if (!useHeader)
        return widest;
    widest = std::max(widest, TextWidth(l.hwnd, l.font, ColumnText(l, i)) + 2 * kHeaderPadding);
    // With a client width of 400 and other columns adding up to 250, the last one becomes at least
    // 150 wide. If the others already exceed the client, the difference is negative and the
    // measured width wins.
    if (i + 1 == int(l.columns.size())) {
        // The last column fills what the others leave of the client width.
        int others = 0;
        for (int k = 0; k < i; ++k)
            others += ColumnWidth(l, k);
        widest = std::max(widest, int(Client(l).right) - others);
    }
    return widest;
}

LRESULT InsertColumn(List& l, int at, const LVCOLUMNW* in)
{
    if (!in || at < 0) {
        SetLastError(87);
        return -1;
    }
    // A position past the end appends: 9 in a list with 3 columns becomes 3, and 3 is what the
    // caller gets back.
    at = std::min(at, int(l.columns.size()));
    Column c;
    // The column inserted at index 0 is left-aligned whatever format was asked for. Without
    // LVCF_SUBITEM a column shows the sub-item with its own index.
    c.fmt = (in->mask & LVCF_FMT) && at > 0 ? (in->fmt & LVCFMT_JUSTIFYMASK) : LVCFMT_LEFT;
    c.subItem = (in->mask & LVCF_SUBITEM) ? std::max(0, in->iSubItem) : at;
    HDITEMW hd{};
    hd.mask = HDI_FORMAT | HDI_WIDTH | ((in->mask & LVCF_TEXT) ? HDI_TEXT : 0);
    hd.fmt = HDF_STRING | c.fmt;
    hd.cxy = (in->mask & LVCF_WIDTH) && in->cx >= 0 ? in->cx : 0;
    hd.pszText = in->pszText;
    // The header goes first because it can refuse. On a negative answer l.columns has not been
    // touched, so the two still match.
    if (SendMessageW(l.header, HDM_INSERTITEMW, WPARAM(at), reinterpret_cast<LPARAM>(&hd)) < 0)
        return -1;
    l.columns.insert(l.columns.begin() + at, c);
    // An autosize code can be resolved only now: AutoWidth looks up l.columns[at] and the header's
    // title, and neither existed before the insertion. Until this point the header has held the
    // column at width 0.
    if ((in->mask & LVCF_WIDTH) && in->cx < 0)
        SetColumnWidthRaw(l, at, AutoWidth(l, at, in->cx == LVSCW_AUTOSIZE_USEHEADER));
    LayoutHeader(l);
    Repaint(l);
    return at;
}

LRESULT SetColumn(List& l, int i, const LVCOLUMNW* in)
{
    if (!in) {
        SetLastError(87);
        return 0;
    }
    if (!ValidColumn(l, i))
        return 0;
    Column& c = l.columns[std::size_t(i)];
    HDITEMW hd{};
    // The header's mask is built up from the fields the caller named, so a title can change
    // without disturbing the format, and the other way round.
    if (in->mask & LVCF_FMT) {
        c.fmt = i > 0 ? (in->fmt & LVCFMT_JUSTIFYMASK) : LVCFMT_LEFT;
        hd.mask |= HDI_FORMAT;
        hd.fmt = HDF_STRING | c.fmt;
    }
    if (in->mask & LVCF_SUBITEM)
        c.subItem = std::max(0, in->iSubItem);
    if (in->mask & LVCF_TEXT) {
        hd.mask |= HDI_TEXT;
        hd.pszText = in->pszText;
    }
    SendMessageW(l.header, HDM_SETITEMW, WPARAM(i), reinterpret_cast<LPARAM>(&hd));
    // The width goes through SetColumnWidth and not into the header item, because it may be an
    // autosize code. It comes last so that measuring sees the new title and sub-item, and it
    // repaints by itself.
    if (in->mask & LVCF_WIDTH)
        return SetColumnWidth(l, i, in->cx);
    Repaint(l);
    return 1;
}

LRESULT GetColumn(List& l, int i, LVCOLUMNW* out)
{
    if (!out) {
        SetLastError(87);
        return 0;
    }
    if (!ValidColumn(l, i))
        return 0;
    const Column& c = l.columns[std::size_t(i)];
    // The caller's mask selects the fields to fill; the others are left as they came in. Width and
    // title are fetched from the header.
    if (out->mask & LVCF_FMT)
        out->fmt = c.fmt;
    if (out->mask & LVCF_WIDTH)
        out->cx = ColumnWidth(l, i);
    if (out->mask & LVCF_SUBITEM)
        out->iSubItem = c.subItem;
    if (out->mask & LVCF_TEXT)
        CopyText(ColumnText(l, i), out->pszText, out->cchTextMax);
    return 1;
}

LRESULT DeleteColumn(List& l, int i)
{
    if (!ValidColumn(l, i))
        return 0;
    // The items keep their sub-item texts. The remaining columns keep their subItem values too, so
    // after column 1 of 3 is deleted, the old column 2 sits at index 1 and still shows the same
    // sub-item.
    SendMessageW(l.header, HDM_DELETEITEM, WPARAM(i), 0);
    l.columns.erase(l.columns.begin() + i);
    LayoutHeader(l);
    Repaint(l);
    return 1;
}

// --- States ------------------------------------------------------------------------------

// One item's change: LVN_ITEMCHANGING (a refusal keeps it), the change,
// LVN_ITEMCHANGED. Answers false when refused or the list went.
bool ChangeOne(List& l, int i, UINT state, UINT mask)
{
    const UINT oldState = l.items[std::size_t(i)].state;
    // Bits outside the mask keep their old value: old state 3, state 0 and mask 1 give 2. When
    // nothing differs the change counts as done and no notice goes out.
    const UINT newState = (oldState & ~mask) | (state & mask);
    if (newState == oldState)
        return true;
    if (NotifyItem(l, LVN_ITEMCHANGING, i, LVIF_STATE, oldState, newState))
        return false;
    if (!Alive(l) || i >= Count(l))
        return false;
    // The item is looked up afresh after the notice, since the parent may have inserted or deleted
    // items and moved the vector's storage. The new state is stored before LVN_ITEMCHANGED, so a
    // parent that queries the item then sees it.
    l.items[std::size_t(i)].state = newState;
    InvalidateRect(l.hwnd, nullptr, 1);
    NotifyItem(l, LVN_ITEMCHANGED, i, LVIF_STATE, oldState, newState);
    return Alive(l);
}

// The central way to change states: it sends the notices through ChangeOne and keeps the rules
// about one focus and one selection. Index -1 means all items, so a caller whose own index may be
// -1 for "none" must test it first. Bits outside kStoredState are dropped without an error.
bool SetState(List& l, int i, UINT state, UINT mask)
{
    mask &= kStoredState;
    if (i == -1) {
        bool all = true;
        for (int k = 0; k < Count(l); ++k) {
            // One focused item at most: setting the focus on all gives it to none.
            const UINT m = (state & LVIS_FOCUSED) ? mask & ~LVIS_FOCUSED : mask;
            // ChangeOne stands before `&& all` so that it still runs after an earlier refusal. One
            // item that refuses makes the result false but does not stop the rest.
            all = ChangeOne(l, k, state, m) && all;
            if (!Alive(l))
                return false;
        }
        return all;
    }
    if (!Valid(l, i))
        return false;
    // What the other items lose: the focus, and with LVS_SINGLESEL the selection; each
    // such item's one pair comes first, in index order.
    UINT lose = 0;
    // Both mask and state must hold the bit, because only gaining the selection takes it from
    // others. Clearing a selection or changing a check box leaves `lose` at 0 and the loop below
    // does not run.
    if ((mask & LVIS_SELECTED) && (state & LVIS_SELECTED) && (Style(l) & LVS_SINGLESEL))
        lose |= LVIS_SELECTED;
    if ((mask & LVIS_FOCUSED) && (state & LVIS_FOCUSED))
        lose |= LVIS_FOCUSED;
    for (int k = 0; lose && k < Count(l); ++k)
        if (k != i && (l.items[std::size_t(k)].state & lose)) {
            ChangeOne(l, k, 0, lose);
            // A parent may delete items during these notices, so the target's index is tested
            // again before it is used.
            if (!Alive(l) || i >= Count(l))
                return false;
        }
    return ChangeOne(l, i, state, mask);
}

// --- Items -------------------------------------------------------------------------------

// The place of a new item with LVS_SORTASCENDING or LVS_SORTDESCENDING: after the
// items that compare equal.
int SortedPlace(List& l, const std::u16string& text, bool descending)
{
    // Walks from the front, asking for callback texts on the way. In an ascending list "a", "c",
    // "c", a new "b" lands at 1 and a new "c" at 3. The result is -1 only when the list was
    // destroyed meanwhile.
    int at = 0;
    while (at < Count(l)) {
        const int c = CompareTexts(TextOf(l, at, 0), text);
        if (!Alive(l))
            return -1;
        if (descending ? c < 0 : c > 0)
            break;
        ++at;
    }
    return at;
}

LRESULT InsertItem(List& l, const LVITEMW* in)
{
    if (!in || in->iItem < 0 || in->iSubItem != 0) {
        SetLastError(87);
        return -1;
    }
    Item item;
    if (in->mask & LVIF_TEXT) {
        // LPSTR_TEXTCALLBACKW is a marker value and not a pointer to text, so it must be
        // recognised before pszText is read. A null pointer gives an empty label.
        item.textCallback = in->pszText == LPSTR_TEXTCALLBACKW;
        item.text = item.textCallback || !in->pszText ? std::u16string() : std::u16string(in->pszText);
    }
    if (in->mask & LVIF_IMAGE)
        item.image = in->iImage;
    if (in->mask & LVIF_PARAM)
        item.lParam = in->lParam;
    if (l.exStyle & LVS_EX_CHECKBOXES)
        item.state = INDEXTOSTATEIMAGEMASK(1);
    // Selection and focus come through their notices once the item is in.
    UINT wanted = 0, wantedMask = 0;
    // State image and other quiet bits go straight into the new item, since no one has seen it
    // yet. They can override the unchecked box set above, but only where stateMask covers them.
    if (in->mask & LVIF_STATE) {
        const UINT mask = in->stateMask & kStoredState;
        const UINT quiet = mask & ~(LVIS_SELECTED | LVIS_FOCUSED);
        item.state = (item.state & ~quiet) | (in->state & quiet);
        wantedMask = mask & (LVIS_SELECTED | LVIS_FOCUSED);
        wanted = in->state & wantedMask;
    }
    int at = std::min(in->iItem, Count(l));
    const DWORD style = Style(l);
    if (style & (LVS_SORTASCENDING | LVS_SORTDESCENDING)) {
        // A callback text cannot be asked for before the item has an index, so such an item is
        // placed as if its label were empty.
        at = SortedPlace(l, item.textCallback ? std::u16string() : item.text,
                         (style & LVS_SORTDESCENDING) != 0);
        if (at < 0)
            return -1;
    }
    l.items.insert(l.items.begin() + at, std::move(item));
    // Stored indices at or after the insertion point move up, so that they go on naming the same
    // items: with anchor 4, inserting at 2 makes it 5. An index of -1 is never >= at and stays.
    if (l.anchor >= at)
        ++l.anchor;
    if (l.editItem >= at)
        ++l.editItem;
    if (l.armed >= at)
        ++l.armed;
    Repaint(l);
    NotifyItem(l, LVN_INSERTITEM, at, 0, 0, 0);
    if (!Alive(l))
        return -1;
    // Selection goes through SetState so that the parent gets its change notices and LVS_SINGLESEL
    // is honoured. A refusal there does not undo the insertion; the index is still returned.
    if (wantedMask && at < Count(l))
        SetState(l, at, wanted, wantedMask);
    return at;
}

LRESULT SetItem(List& l, const LVITEMW* in)
{
    if (!in) {
        SetLastError(87);
        return 0;
    }
    const int i = in->iItem;
    if (!Valid(l, i))
        return 0;
    if (in->iSubItem != 0) {
        if (in->iSubItem < 0 || !(in->mask & (LVIF_TEXT | LVIF_IMAGE))) {
            SetLastError(87);
            return 0;
        }
        Item& item = l.items[std::size_t(i)];
        const std::size_t k = std::size_t(in->iSubItem);
        // The three vectors grow together and must keep equal sizes, since a lookup in one relies
        // on the size of another. Setting sub-item 3 first makes them 4 long; those skipped read
        // as empty text and image -1, and slot 0 is not read because the label lives in item.text.
        if (item.sub.size() <= k) {
            item.sub.resize(k + 1);
            item.subCallback.resize(k + 1);
            item.subImage.resize(k + 1, -1);
        }
        if (in->mask & LVIF_TEXT) {
            item.subCallback[k] = in->pszText == LPSTR_TEXTCALLBACKW;
            item.sub[k] =
                in->pszText && !item.subCallback[k] ? std::u16string(in->pszText) : std::u16string();
        }
        if (in->mask & LVIF_IMAGE)
            item.subImage[k] = in->iImage;
        // Sub-items change without LVN_ITEMCHANGING or LVN_ITEMCHANGED, and any state in the
        // request is left aside.
        Repaint(l);
        return 1;
    }
    // Text, image and lParam together: one pair of notices naming what changes.
    const Item& before = l.items[std::size_t(i)];
    UINT changed = 0;
    // The new text is copied before any notice goes out, so the comparison and the later
    // assignment use the same value.
    const bool callback = in->pszText == LPSTR_TEXTCALLBACKW;
    const std::u16string text = callback || !in->pszText ? std::u16string() : std::u16string(in->pszText);
    if ((in->mask & LVIF_TEXT) && (callback != before.textCallback || text != before.text))
        changed |= LVIF_TEXT;
    if ((in->mask & LVIF_IMAGE) && in->iImage != before.image)
        changed |= LVIF_IMAGE;
    if ((in->mask & LVIF_PARAM) && in->lParam != before.lParam)
        changed |= LVIF_PARAM;
    if (changed) {
        if (NotifyItem(l, LVN_ITEMCHANGING, i, changed, before.state, before.state))
            return 0;
        if (!Alive(l) || i >= Count(l))
            return 0;
        // `before` may dangle after the notice, because an insertion by the parent can reallocate
        // the vector. The item is therefore fetched anew once the index has been checked.
        Item& item = l.items[std::size_t(i)];
        if (changed & LVIF_TEXT) {
            item.textCallback = callback;
            item.text = text;
        }
        if (changed & LVIF_IMAGE)
            item.image = in->iImage;
        if (changed & LVIF_PARAM)
            item.lParam = in->lParam;
        Repaint(l);
        NotifyItem(l, LVN_ITEMCHANGED, i, changed, item.state, item.state);
        if (!Alive(l) || i >= Count(l))
            return 0;
    }
    // State comes last and sends its own pair of notices, apart from the one for text, image and
    // lParam. If it is refused the call answers 0 although the other fields have already changed.
    if (in->mask & LVIF_STATE)
        return SetState(l, i, in->state, in->stateMask) ? 1 : 0;
    return 1;
}

LRESULT GetItem(List& l, LVITEMW* out)
{
    if (!out) {
        SetLastError(87);
        return 0;
    }
    const int i = out->iItem;
    if (!Valid(l, i))
        return 0;
    if (out->iSubItem < 0) {
        SetLastError(87);
        return 0;
    }
    if (out->mask & LVIF_TEXT) {
        const std::u16string text = TextOf(l, i, out->iSubItem);
        // Fetching a callback text may have let the parent delete the item, so nothing is written
        // to the caller's buffer until the index has been checked again.
        if (!Alive(l) || i >= Count(l))
            return 0;
        CopyText(text, out->pszText, out->cchTextMax);
    }
    if (out->mask & LVIF_IMAGE) {
        out->iImage = out->iSubItem > 0 ? SubImageOf(l, i, out->iSubItem) : ImageOf(l, i);
        if (!Alive(l) || i >= Count(l))
            return 0;
    }
    // This reference is taken only after the text and image requests, the steps that can disturb
    // the vector. From here on no notice is sent.
    const Item& item = l.items[std::size_t(i)];
    if (out->mask & LVIF_PARAM)
        out->lParam = item.lParam;
    if (out->mask & LVIF_STATE)
        out->state = item.state & out->stateMask;
    return 1;
}

// Keeps the stored indices in step after item i has been erased: one that named it becomes -1, a
// higher one drops by one. With hot at 5, deleting item 3 makes it 4. A new field that holds an
// item index needs the same treatment here.
void Forget(List& l, int i)
{
    if (l.anchor == i)
        l.anchor = -1;
    else if (l.anchor > i)
        --l.anchor;
    if (l.editItem == i)
        l.editItem = -1;
    else if (l.editItem > i)
        --l.editItem;
    if (l.armed == i)
        l.armed = -1;
    else if (l.armed > i)
        --l.armed;
    if (l.hot == i)
        l.hot = -1;
    else if (l.hot > i)
        --l.hot;
}

LRESULT DeleteItem(List& l, int i)
{
    if (!Valid(l, i))
        return 0;
    // The label edit on this item ends before the item goes. Ending it can reach the parent, hence
    // the fresh check of list and index.
    if (l.editItem == i) {
        EndEdit(l, true);
        if (!Alive(l) || !Valid(l, i))
            return 0;
    }
    // Sent while the item is still in place, so the notice carries its lParam and the parent can
    // free what hangs on it.
    NotifyItem(l, LVN_DELETEITEM, i, 0, 0, 0);
    if (!Alive(l) || !Valid(l, i))
        return 0;
    l.items.erase(l.items.begin() + i);
    Forget(l, i);
    // Keeps the first visible row inside the shortened list: top 9 with 9 items left becomes 8,
    // and an emptied list gives 0.
    l.top = std::clamp(l.top, 0, std::max(0, Count(l) - 1));
    Repaint(l);
    return 1;
}

LRESULT DeleteAllItems(List& l)
{
    EndEdit(l, true);
    if (!Alive(l))
        return 0;
    // A nonzero answer to LVN_DELETEALLITEMS means the parent wants no separate notice for each
    // item.
    const bool quiet = NotifyItem(l, LVN_DELETEALLITEMS, -1, 0, 0, 0) != 0;
    if (!Alive(l))
        return 0;
    if (!quiet) {
        // Each item's notice in index order, while every item is still there.
        for (int i = 0; i < Count(l);) {
            // Count is read again in each round, as the parent may delete items in reply.
            NotifyItem(l, LVN_DELETEITEM, i, 0, 0, 0);
            if (!Alive(l))
                return 0;
            ++i;
        }
    }
    l.items.clear();
    l.anchor = l.armed = -1;
    l.hot = -1;
    l.top = 0;
    l.scrollX = 0;
    Repaint(l);
    return 1;
}

// Searches after `start`, not at it, so -1 begins with item 0. With both flags an item must have
// both states; with neither, `want` is 0 and the next item matches whatever its state.
LRESULT NextItem(const List& l, int start, UINT flags)
{
    const UINT want = flags & (LVNI_FOCUSED | LVNI_SELECTED);
    for (int k = std::max(-1, start) + 1; k < Count(l); ++k)
        if ((l.items[std::size_t(k)].state & want) == want)
            return k;
    return -1;
}

LRESULT FindItem(List& l, int start, const LVFINDINFOW* info)
{
    if (!info) {
        SetLastError(87);
        return -1;
    }
    const int n = Count(l);
    // An empty list must return here, because the index below is taken modulo n.
    if (n == 0)
        return -1;
    const std::u16string wanted = (info->flags & (LVFI_STRING | LVFI_PARTIAL)) && info->psz ? info->psz : u"";
    const int first = std::max(-1, start) + 1;
    // With 5 items and start 3, the search looks at item 4 alone. With LVFI_WRAP it takes 5 steps,
    // 4, 0, 1, 2, 3, so the start item itself is tried last.
    const int steps = (info->flags & LVFI_WRAP) ? n : n - std::min(first, n);
    for (int s = 0; s < steps; ++s) {
        const int k = (first + s) % n;
        // LVFI_PARAM takes precedence over the string flags, and needs no texts and therefore no
        // notices.
        if (info->flags & LVFI_PARAM) {
            if (l.items[std::size_t(k)].lParam == info->lParam)
                return k;
            continue;
        }
        if (!(info->flags & (LVFI_STRING | LVFI_PARTIAL)))
            continue;
        std::u16string text = TextOf(l, k, 0);
        if (!Alive(l))
            return -1;
        if (info->flags & LVFI_PARTIAL) {
            if (text.size() < wanted.size())
                continue;
            // The text is cut to the length of the prefix so that the same comparison serves both
            // kinds of search. An empty prefix matches the first item tried.
            text.resize(wanted.size());
        }
        if (CompareTexts(text, wanted) == 0)
            return k;
    }
    return -1;
}

// LVM_SORTITEMS: a stable merge sort that takes an item from the right run only when
// the callback says it is less than the left one's, so that any answers at all
// (even a callback that is no order) keep every item once.
LRESULT SortItems(List& l, LPARAM sortParam, PFNLVCOMPARE compare)
{
    if (!compare) {
        SetLastError(87);
        return 0;
    }
    EndEdit(l, true);
    if (!Alive(l))
        return 0;
    // The items are held locally during the sort. A callback that sends messages to the list sees
    // it empty and cannot shift the elements being merged. They go back in one step at the end, if
    // the list is still there.
    std::vector<Item> items = std::move(l.items);
    l.items.clear();
    std::vector<Item> scratch(items.size());
    // Runs double in length each round: 5 items are merged with widths 1, 2 and 4. A last run
    // without a partner has mid equal to hi and is simply copied over.
    for (std::size_t width = 1; width < items.size(); width *= 2) {
        for (std::size_t lo = 0; lo < items.size(); lo += 2 * width) {
            const std::size_t mid = std::min(lo + width, items.size());
            const std::size_t hi = std::min(lo + 2 * width, items.size());
            std::size_t a = lo, b = mid, o = lo;
            while (a < mid && b < hi)
                scratch[o++] = std::move(
                    compare(items[b].lParam, items[a].lParam, sortParam) < 0 ? items[b++] : items[a++]);
            while (a < mid)
                scratch[o++] = std::move(items[a++]);
            while (b < hi)
                scratch[o++] = std::move(items[b++]);
        }
        // Each round writes into scratch, so the swap makes `items` the latest result both for the
        // next round and for the final move.
        std::swap(items, scratch);
    }
    if (!Alive(l))
        return 0;
    l.items = std::move(items);
    // After sorting, the old indices name other items, so they are cleared and not translated.
    l.anchor = l.armed = -1;
    l.hot = -1;
    Repaint(l);
    return 1;
}

// --- Image lists and styles --------------------------------------------------------------

LRESULT SetImageList(List& l, WPARAM which, HIMAGELIST list)
{
    // Stores the handle and returns the previous one without destroying it, so that list passes
    // back to the caller. A null handle empties the slot. What is in the slots at WM_DESTROY is
    // destroyed there unless LVS_SHAREIMAGELISTS is set.
    HIMAGELIST* slot = which == LVSIL_NORMAL  ? &l.normal
                       : which == LVSIL_SMALL ? &l.small
                       : which == LVSIL_STATE ? &l.stateImages
                                              : nullptr;
    if (!slot) {
        SetLastError(87);
        return 0;
    }
    HIMAGELIST previous = *slot;
    *slot = list;
    LayoutHeader(l);
    Repaint(l);
    return reinterpret_cast<LRESULT>(previous);
}

LRESULT SetExtendedStyle(List& l, WPARAM mask, LPARAM bits)
{
    const DWORD previous = l.exStyle;
    // A mask of 0 means all bits are replaced. Otherwise bits outside it survive: with previous 5,
    // mask 4 and bits 0, the style becomes 1.
    const DWORD m = mask ? DWORD(mask) : 0xFFFFFFFF;
    l.exStyle = (l.exStyle & ~m) | (DWORD(bits) & m);
    // Runs only when check boxes are switched on, not when they are set again. Items that already
    // have a state image keep it, and no state notices are sent.
    if ((l.exStyle & LVS_EX_CHECKBOXES) && !(previous & LVS_EX_CHECKBOXES)) {
        // Every item starts unchecked.
        for (Item& item : l.items)
            if (StateImage(item) == 0)
                item.state = (item.state & ~LVIS_STATEIMAGEMASK) | INDEXTOSTATEIMAGEMASK(1);
    }
    Repaint(l);
    return LRESULT(previous);
}

// --- The header's notices ------------------------------------------------------------------

LRESULT FromHeader(List& l, const NMHDR& header)
{
    // The cast holds for the codes handled below, which come with the larger NMHEADERW structure;
    // the default branch does not read it.
    const auto& nm = reinterpret_cast<const NMHEADERW&>(header);
    switch (header.code) {
    case HDN_ITEMCLICKW:
        if (!(Style(l) & LVS_NOSORTHEADER)) {
            // iItem is -1 because no item is involved, and iSubItem carries the index of the
            // header column. Nothing is sorted here; that is left to the parent.
            NMLISTVIEW click{};
            click.iItem = -1;
            click.iSubItem = nm.iItem;
            Notify(l, LVN_COLUMNCLICK, click.hdr);
        }
        return 0;
    case HDN_TRACKW:
        if (nm.pitem && nm.iItem >= 0 && nm.iItem < int(l.columns.size())) {
            // The width is applied at each step of the drag, so the rows follow the divider.
            // Answering 0 lets the tracking go on.
            SetColumnWidthRaw(l, nm.iItem, nm.pitem->cxy);
            LayoutHeader(l);
            Repaint(l);
        }
        return 0;
    case HDN_ENDTRACKW:
        LayoutHeader(l);
        Repaint(l);
        return 0;
    case HDN_DIVIDERDBLCLICKW:
        if (nm.iItem >= 0 && nm.iItem < int(l.columns.size()))
            SetColumnWidth(l, nm.iItem, LVSCW_AUTOSIZE);
        return 0;
    default:
        return 0;
    }
}

// --- Mouse and keys ----------------------------------------------------------------------

constexpr int kDragDistance = 4;     // beyond it a press becomes a drag
constexpr LONG kTypeAheadGap = 1000; // ms: letters typed closer join one search

bool Single(const List& l)
{
    return (Style(l) & LVS_SINGLESEL) != 0;
}

// Selects exactly the items [from, to] (either order) and focuses `focus`: the items
// that lose their selection or focus first, in index order, then those that gain.
void SelectRange(List& l, int from, int to, int focus)
{
    const int lo = std::min(from, to), hi = std::max(from, to);
    // Pass 0 changes each item that loses something, and in the same step gives it whatever it
    // gains; pass 1 takes the rest. Moving from item 5 to item 2 thus reports 5 first. An item
    // that refused in pass 0 still counts as losing, so it is not asked twice.
    for (int pass = 0; pass < 2; ++pass)
        for (int k = 0; k < Count(l); ++k) {
            const UINT want = (k >= lo && k <= hi ? LVIS_SELECTED : 0) | (k == focus ? LVIS_FOCUSED : 0);
            const UINT have = l.items[std::size_t(k)].state & (LVIS_SELECTED | LVIS_FOCUSED);
            const bool losing = (have & ~want) != 0;
            if (want == have || (pass == 0) != losing)
                continue;
            ChangeOne(l, k, want, LVIS_SELECTED | LVIS_FOCUSED);
            if (!Alive(l))
                return;
        }
}

int FocusedItem(const List& l)
{
    return int(NextItem(l, -1, LVNI_FOCUSED));
}

// Moves the focus to i as a click or a key does: alone, toggled with Ctrl, a range
// from the anchor with Shift.
void MoveTo(List& l, int i, bool ctrl, bool shift, bool keyboard)
{
    if (i < 0 || i >= Count(l))
        return;
    if (shift && !Single(l)) {
        // With no usable anchor the range is item i alone. Shift does not move the anchor, so with
        // the anchor at 3, going to 6 and then to 1 selects 3 to 6 and then 1 to 3.
        const int anchor = l.anchor >= 0 && l.anchor < Count(l) ? l.anchor : i;
        SelectRange(l, anchor, i, i);
    } else if (ctrl && !Single(l)) {
        if (keyboard) {
            SetState(l, i, LVIS_FOCUSED, LVIS_FOCUSED); // Ctrl with a key moves the focus alone
        } else {
            const UINT selected = l.items[std::size_t(i)].state & LVIS_SELECTED;
            // The XOR flips the item's selection while the focus is always requested. SetState
            // takes the focus from its former holder but leaves other selections as they are.
            SetState(l, i, (selected ^ LVIS_SELECTED) | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
        }
        l.anchor = i;
    } else {
        SelectRange(l, i, i, i);
        l.anchor = i;
    }
    // Scrolling comes last, after the state notices, since the item may be gone by then.
    if (Alive(l) && i < Count(l))
        EnsureVisible(l, i, false);
}

void ToggleCheck(List& l, int i)
{
    // The test for i < 0 matters more than it seems: FocusedItem yields -1 when there is none, and
    // SetState would take -1 as all items.
    if (!(l.exStyle & LVS_EX_CHECKBOXES) || i < 0 || i >= Count(l))
        return;
    const UINT now = StateImage(l.items[std::size_t(i)]);
    // State image 1 is unchecked and 2 checked. Anything other than 2 becomes checked, including
    // an item that has no state image. The change can be refused like any other state change.
    SetState(l, i, INDEXTOSTATEIMAGEMASK(now == 2 ? 1 : 2), LVIS_STATEIMAGEMASK);
}

LRESULT NotifyPlain(List& l, UINT code)
{
    NMHDR nm{};
    return Notify(l, code, nm);
}

// The fields are cleared before the capture is released, because ReleaseCapture sends
// WM_CAPTURECHANGED at once and that handler clears them too. Callers that still need the press
// data must copy it first.
void EndPress(List& l)
{
    l.pressed = 0;
    l.pressItem = -1;
    l.pressArms = false;
    if (GetCapture() == l.hwnd)
        ReleaseCapture();
}

void ButtonDown(List& l, UINT message, WPARAM keys, LPARAM lParam)
{
    const HWND hwnd = l.hwnd;
    // Taking the focus sends messages and notices, so the list may be gone when SetFocus returns.
    if (GetFocus() != hwnd) {
        SetFocus(hwnd);
        if (!Alive(l))
            return;
    }
    LVHITTESTINFO info{POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}, 0, -1, 0, 0};
    HitTest(l, &info, false);
    const int i = info.iItem;
    const UINT both = LVIS_SELECTED | LVIS_FOCUSED;
    // Must be worked out before MoveTo changes the states below: a click edits a label only if the
    // item was selected and focused already when the button went down. The click that selects an
    // item therefore never starts an edit.
    const bool arms = message == WM_LBUTTONDOWN && i >= 0 && (info.flags & LVHT_ONITEMLABEL) &&
                      !(keys & (MK_CONTROL | MK_SHIFT)) && (Style(l) & LVS_EDITLABELS) &&
                      (l.items[std::size_t(i)].state & both) == both;
    if (message == WM_LBUTTONDOWN && i >= 0 && (info.flags & LVHT_ONITEMSTATEICON) &&
        (l.exStyle & LVS_EX_CHECKBOXES)) {
        // The check box toggles without selecting.
        ToggleCheck(l, i);
        return;
    }
    if (i < 0) {
        // Empty space clears the selection (keeping the focus where it is).
        if (!(keys & (MK_CONTROL | MK_SHIFT)))
            SetState(l, -1, 0, LVIS_SELECTED);
    } else if (message == WM_LBUTTONDOWN || !(l.items[std::size_t(i)].state & LVIS_SELECTED)) {
        // A right press on a selected item does not get here, so a multiple selection survives for
        // the context menu that follows.
        MoveTo(l, i, (keys & MK_CONTROL) != 0, (keys & MK_SHIFT) != 0, false);
    }
    if (!Alive(l))
        return;
    // The press is recorded only after the selection notices, once the list is known to exist.
    // Capture makes the button-up arrive even when the pointer has left the window.
    l.pressed = message;
    l.pressItem = i;
    l.pressAt = info.pt;
    l.pressArms = arms;
    SetCapture(hwnd);
}

// The hot item becomes i (-1 none); the window asks to hear when the pointer leaves.
void Hover(List& l, int i)
{
    if (i == l.hot)
        return;
    // One request lasts until the pointer leaves, so moving from item 3 to item 5 needs no new
    // one. After WM_MOUSELEAVE, or a stretch over empty space, hot is -1 and the next item asks
    // again.
    if (i >= 0 && l.hot < 0) {
        TRACKMOUSEEVENT track{sizeof(TRACKMOUSEEVENT), TME_LEAVE, l.hwnd, 0};
        TrackMouseEvent(&track);
    }
    l.hot = i;
    Repaint(l);
}

void MouseMove(List& l, LPARAM lParam)
{
    if (l.exStyle & LVS_EX_TRACKSELECT) {
        LVHITTESTINFO info{POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}, 0, -1, 0, 0};
        HitTest(l, &info, false);
        if (!Alive(l))
            return;
        Hover(l, info.iItem);
    }
    if (!l.pressed)
        return;
    const POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    // The press must move more than 4 pixels along one axis: from (100, 50), the point (104, 46)
    // is still a click and (105, 50) starts a drag.
    if (std::abs(p.x - l.pressAt.x) <= kDragDistance && std::abs(p.y - l.pressAt.y) <= kDragDistance)
        return;
    const bool left = l.pressed == WM_LBUTTONDOWN;
    const int i = l.pressItem;
    const POINT at = l.pressAt;
    // Ending the press first, from copies of its data, means a drag is announced once per press
    // and the parent can take the capture. The button-up that follows then gives no click.
    EndPress(l);
    if (!left || i < 0 || i >= Count(l))
        return;
    NMLISTVIEW nm{};
    nm.iItem = i;
    nm.ptAction = at;
    nm.lParam = l.items[std::size_t(i)].lParam;
    Notify(l, LVN_BEGINDRAG, nm.hdr);
}

void ButtonUp(List& l, UINT message, LPARAM lParam)
{
    const bool left = message == WM_LBUTTONUP;
    // A button-up without a matching press is dropped, for example after a drag has begun or when
    // the capture was lost.
    if (l.pressed != (left ? WM_LBUTTONDOWN : WM_RBUTTONDOWN))
        return;
    const int i = l.pressItem;
    const bool arms = l.pressArms;
    EndPress(l);
    if (left) {
        if (NotifyPlain(l, NM_CLICK) || !Alive(l))
            return;
        // A click on the focused selected label edits it once no second click came
        // within the double-click time.
        if (arms && i >= 0 && i < Count(l)) {
            // The timer delays the edit so that a second click can still turn into a double click,
            // which disarms it. The index is kept in l.armed and not in the timer, so insertions
            // and deletions can adjust it.
            l.armed = i;
            SetTimer(l.hwnd, kEditTimer, GetDoubleClickTime());
        }
        return;
    }
    if (NotifyPlain(l, NM_RCLICK) || !Alive(l))
        return;
    POINT screen{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    // WM_CONTEXTMENU carries screen coordinates, while the button message came in client
    // coordinates.
    ClientToScreen(l.hwnd, &screen);
    SendMessageW(l.hwnd, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(l.hwnd), MAKELPARAM(screen.x, screen.y));
}

bool Down(int vk)
{
    return (GetKeyState(vk) & 0x8000) != 0;
}

// The item a key moves the focus to from `from` in the view's geometry.
int Target(List& l, int vk, int from)
{
    const int n = Count(l), last = n - 1;
    if (from < 0)
        return 0;
    const DWORD view = View(l);
    int across = 1, down = 1; // the steps of Left/Right and Up/Down
    if (view == LVS_LIST) {
        RECT r{};
        ItemRect(l, 0, LVIR_BOUNDS, r);
        // List view fills columns from top to bottom, so one step across is the number of whole
        // rows in a column: a client height of 200 with rows of 18 gives 11. The inner max avoids
        // a division by zero for an empty rectangle.
        across = std::max(1, int(Client(l).bottom) / std::max(1, int(r.bottom - r.top)));
        down = 1;
    } else if (view == LVS_ICON || view == LVS_SMALLICON) {
        RECT a{}, b{};
        ItemRect(l, 0, LVIR_BOUNDS, a);
        // Counts the items whose top equals that of item 0, which is the length of the first row.
        // Up and Down then move by that many: with 4 in a row, Down goes from item 1 to item 5.
        int per = 1;
        for (; per < n; ++per) {
            ItemRect(l, per, LVIR_BOUNDS, b);
            if (b.top != a.top)
                break;
        }
        down = per;
    } else {
        across = 0; // report: Left and Right scroll, they do not move
    }
    // A page in report view is one row less than what fits, so one row stays in sight as context.
    // The max keeps a very small window moving by at least one.
    const int page = std::max(1, view == LVS_REPORT ? CountPerPage(l) - 1 : down);
    switch (vk) {
    case VK_UP:
        return std::max(0, from - down);
    case VK_DOWN:
        return std::min(last, from + down);
    case VK_LEFT:
        return across ? std::max(0, from - across) : from;
    case VK_RIGHT:
        return across ? std::min(last, from + across) : from;
    case VK_HOME:
        return 0;
    case VK_END:
        return last;
    case VK_PRIOR:
        return std::max(0, from - page);
    case VK_NEXT:
        return std::min(last, from + page);
    default:
        return -1;
    }
}

void KeyDown(List& l, int vk)
{
    NMLVKEYDOWN nm{};
    nm.wVKey = WORD(vk);
    // The parent hears of the key before the list acts on it, and may change or destroy the list
    // in reply. Its answer is not used.
    Notify(l, LVN_KEYDOWN, nm.hdr);
    if (!Alive(l) || Count(l) == 0)
        return;
    const bool ctrl = Down(VK_CONTROL), shift = Down(VK_SHIFT);
    if (vk == VK_SPACE) {
        ToggleCheck(l, FocusedItem(l));
        return;
    }
    if (vk == 'A' && ctrl) {
        // Selecting all makes no sense with LVS_SINGLESEL, so the key is consumed without effect
        // there.
        if (!Single(l))
            SetState(l, -1, LVIS_SELECTED, LVIS_SELECTED);
        return;
    }
    if (vk == VK_RETURN) {
        NotifyPlain(l, NM_RETURN);
        return;
    }
    if (View(l) == LVS_REPORT && (vk == VK_LEFT || vk == VK_RIGHT)) {
        ScrollBy(l, vk == VK_LEFT ? -8 : 8, 0);
        return;
    }
    const int from = FocusedItem(l);
    const int to = Target(l, vk, from);
    // Target gives -1 for keys that do not navigate, and these end here.
    if (to >= 0)
        MoveTo(l, to, ctrl, shift, true);
}

// Letters focus and select the next item whose text begins with what was typed
// within the gap.
void TypeAhead(List& l, char16_t c)
{
    const LONG now = GetMessageTime();
    // Letters typed at 5000 and 5900 ms join into one prefix; another at 7000 comes 1100 ms later
    // and starts afresh. A gap of exactly 1000 still joins.
    if (l.typed.empty() || now - l.typedAt > kTypeAheadGap)
        l.typed.clear();
    l.typedAt = now;
    l.typed.push_back(c);
    const std::u16string prefix = l.typed;
    LVFINDINFOW find{LVFI_PARTIAL | LVFI_WRAP, prefix.c_str(), 0, {}, 0};
    // One letter looks past the focused item; a longer prefix may keep it.
    const int focused = FocusedItem(l);
    // FindItem begins after `start`, so passing focused - 1 tries the focused item first. Typing
    // "b" moves on to the next "b", and adding "a" stays on it if it reads "ba". With nothing
    // focused both cases begin at item 0.
    const int start = prefix.size() == 1 ? focused : focused - 1;
    const LRESULT found = FindItem(l, start, &find);
    if (Alive(l) && found >= 0)
        MoveTo(l, int(found), false, false, true);
}

// --- The procedure -------------------------------------------------------------------------

LRESULT Message(List& l, UINT message, WPARAM wParam, LPARAM lParam)
{
    const HWND hwnd = l.hwnd;
    switch (message) {
    case WM_PAINT:
        Paint(l);
        return 0;
    case WM_ERASEBKGND:
        return 1; // the painting covers the client area
    case WM_SETREDRAW:
        // The default handling runs first because it is what switches the window's drawing on
        // again; the Repaint that follows would otherwise invalidate a window that does not draw.
        DefWindowProcW(hwnd, message, wParam, lParam);
        l.redraw = wParam != 0;
        if (wParam)
            Repaint(l);
        return 0;
    case WM_SETFONT:
        l.font = reinterpret_cast<HFONT>(wParam);
        // Cleared here as well as in Repaint, because the sender can ask for no redraw and the old
        // measurement belongs to the old font.
        l.widestLabel = -1;
        SendMessageW(l.header, WM_SETFONT, wParam, lParam);
        LayoutHeader(l);
        if (LOWORD(std::uintptr_t(lParam)))
            Repaint(l);
        return 0;
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(l.font);
    case WM_GETDLGCODE:
        // In a dialog this keeps the arrow keys and typed letters for the list, which the dialog
        // would otherwise use to move between controls.
        return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_NOTIFY: {
        const auto* header = reinterpret_cast<const NMHDR*>(lParam);
        if (header && header->hwndFrom == l.header)
            return FromHeader(l, *header);
        return 0;
    }
    case WM_SIZE:
        LayoutHeader(l);
        Repaint(l);
        return 0;
    case WM_SETFOCUS:
    case WM_KILLFOCUS: {
        l.focused = message == WM_SETFOCUS;
        Repaint(l);
        NMHDR nm{};
        Notify(l, l.focused ? NM_SETFOCUS : NM_KILLFOCUS, nm);
        return 0;
    }
    case WM_ENABLE:
        Repaint(l);
        return 0;
    case WM_VSCROLL:
    case WM_HSCROLL:
        // An open label edit ends before the rows move under it. That can notify the parent, so
        // the list is checked before scrolling.
        EndEdit(l, false);
        return Alive(l) ? Scroll(l, message, wParam) : 0;
    case WM_MOUSEWHEEL:
        EndEdit(l, false);
        return Alive(l) ? Wheel(l, wParam) : 0;
    case LVM_GETIMAGELIST:
        return reinterpret_cast<LRESULT>(wParam == LVSIL_NORMAL  ? l.normal
                                         : wParam == LVSIL_SMALL ? l.small
                                         : wParam == LVSIL_STATE ? l.stateImages
                                                                 : nullptr);
    case LVM_SETIMAGELIST:
        return SetImageList(l, wParam, reinterpret_cast<HIMAGELIST>(lParam));
    case LVM_GETITEMCOUNT:
        return Count(l);
    case LVM_INSERTITEMW:
        return InsertItem(l, reinterpret_cast<const LVITEMW*>(lParam));
    case LVM_SETITEMW:
        return SetItem(l, reinterpret_cast<const LVITEMW*>(lParam));
    case LVM_GETITEMW:
        return GetItem(l, reinterpret_cast<LVITEMW*>(lParam));
    case LVM_SETITEMTEXTW: {
        const auto* in = reinterpret_cast<const LVITEMW*>(lParam);
        if (!in) {
            SetLastError(87);
            return 0;
        }
        // Works on a copy, as the index comes in wParam and not in the structure. Restricting the
        // mask to text keeps SetItem from acting on other fields the sender may not have filled
        // in.
        LVITEMW item = *in;
        item.mask = LVIF_TEXT;
        item.iItem = int(wParam);
        return SetItem(l, &item);
    }
    case LVM_DELETEITEM:
        return DeleteItem(l, int(wParam));
    case LVM_DELETEALLITEMS:
        return DeleteAllItems(l);
    case LVM_GETNEXTITEM:
        return NextItem(l, int(wParam), UINT(lParam));
    case LVM_SETITEMSTATE: {
        const auto* in = reinterpret_cast<const LVITEMW*>(lParam);
        if (!in) {
            SetLastError(87);
            return 0;
        }
        return SetState(l, int(wParam), in->state, in->stateMask) ? 1 : 0;
    }
    case LVM_GETITEMSTATE:
        return Valid(l, int(wParam)) ? LRESULT(l.items[wParam].state & UINT(lParam)) : 0;
    case LVM_GETSELECTEDCOUNT:
        return std::count_if(l.items.begin(), l.items.end(),
                             [](const Item& item) { return (item.state & LVIS_SELECTED) != 0; });
    case LVM_FINDITEMW:
        return FindItem(l, int(wParam), reinterpret_cast<const LVFINDINFOW*>(lParam));
    case LVM_SORTITEMS:
        return SortItems(l, LPARAM(wParam), reinterpret_cast<PFNLVCOMPARE>(lParam));
    case LVM_GETSTRINGWIDTHW: {
        const auto* text = reinterpret_cast<const char16_t*>(lParam);
        return text ? TextWidth(hwnd, l.font, text) : 0;
    }
    case LVM_INSERTCOLUMNW:
        return InsertColumn(l, int(wParam), reinterpret_cast<const LVCOLUMNW*>(lParam));
    case LVM_SETCOLUMNW:
        return SetColumn(l, int(wParam), reinterpret_cast<const LVCOLUMNW*>(lParam));
    case LVM_GETCOLUMNW:
        return GetColumn(l, int(wParam), reinterpret_cast<LVCOLUMNW*>(lParam));
    case LVM_DELETECOLUMN:
        return DeleteColumn(l, int(wParam));
    case LVM_GETCOLUMNWIDTH:
        if (View(l) == LVS_LIST)
            return CellWidth(l);
        return ValidColumn(l, int(wParam)) ? ColumnWidth(l, int(wParam)) : 0;
    case LVM_SETCOLUMNWIDTH:
        return SetColumnWidth(l, int(wParam), int(std::intptr_t(lParam)));
    case LVM_GETHEADER:
        return reinterpret_cast<LRESULT>(l.header);
    case LVM_SETEXTENDEDLISTVIEWSTYLE:
        return SetExtendedStyle(l, wParam, lParam);
    case LVM_GETEXTENDEDLISTVIEWSTYLE:
        return LRESULT(l.exStyle);
    case LVM_GETITEMRECT: {
        // The code comes in the rectangle's left.
        auto* r = reinterpret_cast<RECT*>(lParam);
        if (!r) {
            SetLastError(87);
            return 0;
        }
        return Valid(l, int(wParam)) && ItemRect(l, int(wParam), r->left, *r) ? 1 : 0;
    }
    case LVM_GETSUBITEMRECT: {
        // The column comes in the rectangle's top, the code in its left.
        auto* r = reinterpret_cast<RECT*>(lParam);
        if (!r) {
            SetLastError(87);
            return 0;
        }
        return Valid(l, int(wParam)) && SubItemRect(l, int(wParam), r->top, r->left, *r) ? 1 : 0;
    }
    case LVM_HITTEST:
        return HitTest(l, reinterpret_cast<LVHITTESTINFO*>(lParam), false);
    case LVM_SUBITEMHITTEST:
        return HitTest(l, reinterpret_cast<LVHITTESTINFO*>(lParam), true);
    case LVM_ENSUREVISIBLE:
        if (!Valid(l, int(wParam)))
            return 0;
        EnsureVisible(l, int(wParam), lParam != 0);
        return 1;
    case LVM_SCROLL:
        return ScrollBy(l, int(std::intptr_t(wParam)), int(lParam));
    case LVM_REDRAWITEMS:
        InvalidateRect(hwnd, nullptr, 1);
        return 1;
    case LVM_GETTOPINDEX:
        return TopIndex(l);
    case LVM_GETCOUNTPERPAGE:
        return CountPerPage(l);
    case LVM_EDITLABELW:
        return EditLabel(l, int(wParam));
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
        ButtonDown(l, message, wParam, lParam);
        return 0;
    case WM_MOUSEMOVE:
        MouseMove(l, lParam);
        return 0;
    case WM_MOUSELEAVE:
        Hover(l, -1);
        return 0;
    case LVM_GETHOTITEM:
        return l.hot;
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
        ButtonUp(l, message, lParam);
        return 0;
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDBLCLK:
        // The first click may have armed a label edit, which a double click must cancel. No press
        // is recorded here, so the button-up after a double click sends no second NM_CLICK.
        if (l.armed >= 0) {
            l.armed = -1;
            KillTimer(hwnd, kEditTimer);
        }
        NotifyPlain(l, message == WM_LBUTTONDBLCLK ? NM_DBLCLK : NM_RDBLCLK);
        return 0;
    case WM_TIMER:
        if (wParam == kEditTimer) {
            // Window timers repeat, so it is stopped at its first tick. The armed index is taken
            // and cleared before EditLabel, and the edit is dropped if the item has lost the focus
            // meanwhile.
            KillTimer(hwnd, kEditTimer);
            const int armed = l.armed;
            l.armed = -1;
            if (armed >= 0 && armed < Count(l) && (l.items[std::size_t(armed)].state & LVIS_FOCUSED))
                EditLabel(l, armed);
            return 0;
        }
        return DefWindowProcW(hwnd, message, wParam, lParam);
    case WM_CAPTURECHANGED:
        // Reached when another window takes the capture, and also through EndPress. The press is
        // forgotten without a click or a drag.
        l.pressed = 0;
        l.pressItem = -1;
        l.pressArms = false;
        return 0;
    case WM_KEYDOWN:
        KeyDown(l, int(wParam));
        return 0;
    case WM_CHAR:
        // Control characters and the space are left out; the space has already toggled the check
        // box in KeyDown.
        if (wParam > 0x20)
            TypeAhead(l, char16_t(wParam));
        return 0;
    default:
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }
}

} // namespace lv

using namespace lv;

LRESULT ListViewProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    return Lists().Dispatch(
        hwnd, message, wParam, lParam, [](List& l, UINT m, WPARAM w, LPARAM lp) -> LRESULT {
            // The handle is copied because it is still needed after calls that may end the list's
            // state.
            const HWND self = l.hwnd;
            if (m == WM_CREATE) {
                l.header = CreateWindowExW(0, WC_HEADERW, u"", WS_CHILD | HDS_HORZ | HDS_BUTTONS, 0, 0, 0, 0,
                                           self, nullptr, nullptr, nullptr);
                // Answering -1 to WM_CREATE makes the window's creation fail, so the other
                // handlers can count on l.header.
                if (!l.header)
                    return -1;
                LayoutHeader(l);
                return 0;
            }
            if (m == WM_DESTROY) {
                // The items go with their notices while the parent can still take them.
                EndEdit(l, true);
                if (Alive(l) && !l.items.empty())
                    DeleteAllItems(l);
                // The state is looked up again by handle instead of trusting `l`, since the
                // deletion notices ran the parent's code. Clearing the three slots afterwards
                // leaves no handle to a destroyed image list for messages that arrive before
                // WM_NCDESTROY.
                if (List* still = StateOf(self); still && !(Style(*still) & LVS_SHAREIMAGELISTS)) {
                    // Without LVS_SHAREIMAGELISTS the lists are the window's.
                    for (HIMAGELIST list : {still->normal, still->small, still->stateImages})
                        if (list)
                            ImageList_Destroy(list);
                    still->normal = still->small = still->stateImages = nullptr;
                }
                return DefWindowProcW(self, m, w, lp);
            }
            return Message(l, m, w, lp);
        });
}

} // namespace platform::comctl
