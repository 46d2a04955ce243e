// The editing of a tree item's label in an "Edit" child window over it.
//
// One editing at a time. The edit is subclassed by the tree: Enter, or the edit
// losing the focus, ends the editing with the text; Escape ends it without.
// TVN_ENDLABELEDITW reaches the parent while the edit window still exists, and its
// non-zero answer sets the item's text; `ending` keeps the notice to one when the
// edit's destruction takes its focus away.
#include "comctl_treeview.h"

#include <platform/syserror.h>

#include <algorithm>
#include <unordered_map>

namespace platform::comctl::tv {

namespace {

constexpr int kMinimumBeyond = 16; // the edit reaches at least this far past the label

// The edits' own procedures by window, until the edit goes (its tree may go first).
std::unordered_map<HWND, WNDPROC>& Originals()
{
    static std::unordered_map<HWND, WNDPROC> originals;
    return originals;
}

LRESULT EditSubclass(HWND edit, UINT message, WPARAM wParam, LPARAM lParam)
{
    const auto found = Originals().find(edit);
    if (found == Originals().end())
        return DefWindowProcW(edit, message, wParam, lParam);
    const WNDPROC proc = found->second;
    if (message == WM_NCDESTROY) {
        Originals().erase(found);
        return CallWindowProcW(proc, edit, message, wParam, lParam);
    }
    Tree* t = StateOf(GetParent(edit));
    if (!t || t->edit != edit)
        return CallWindowProcW(proc, edit, message, wParam, lParam);
    switch (message) {
    case WM_GETDLGCODE:
        return CallWindowProcW(proc, edit, message, wParam, lParam) | DLGC_WANTALLKEYS;
    case WM_KEYDOWN:
        if (wParam == WPARAM(VK_RETURN) || wParam == WPARAM(VK_ESCAPE)) {
            EndEdit(*t, wParam == WPARAM(VK_ESCAPE));
            return 0;
        }
        break;
    case WM_CHAR:
        if (wParam == 0x0D || wParam == 0x1B)
            return 0; // the key already ended the editing
        break;
    case WM_KILLFOCUS: {
        const LRESULT result = CallWindowProcW(proc, edit, message, wParam, lParam);
        if (Tree* still = StateOf(GetParent(edit)); still && still->edit == edit)
            EndEdit(*still, false);
        return result;
    }
    default:
        break;
    }
    return CallWindowProcW(proc, edit, message, wParam, lParam);
}

NMTVDISPINFOW Describe(Tree& t, const Item& item, char16_t* text)
{
    NMTVDISPINFOW nm{};
    nm.item.mask = TVIF_HANDLE | TVIF_STATE | TVIF_PARAM | TVIF_TEXT;
    nm.item.hItem = reinterpret_cast<HTREEITEM>(item.id);
    nm.item.state = FullState(t, item);
    nm.item.lParam = item.lParam;
    nm.item.pszText = text;
    return nm;
}

} // namespace

LRESULT EditLabel(Tree& t, HTREEITEM h)
{
    const HWND hwnd = t.hwnd;
    EndEdit(t, false);
    if (!Alive(t))
        return 0;
    const Item* item = Named(t, h);
    if (!item)
        return 0;
    const Id id = item->id;
    if (GetFocus() != hwnd) {
        SetFocus(hwnd);
        if (!Alive(t) || !(item = Find(t, id)))
            return 0;
    }
    EnsureVisible(t, id);
    std::u16string text = TextOf(t, id);
    if (!Alive(t) || !(item = Find(t, id)))
        return 0;
    NMTVDISPINFOW begin = Describe(t, *item, text.data());
    begin.item.cchTextMax = int(text.size()) + 1;
    if (Notify(t, TVN_BEGINLABELEDITW, begin.hdr) || !Alive(t) || !Find(t, id))
        return 0;
    RECT label{};
    if (!ItemRect(t, id, true, label))
        return 0;
    // The label widened to the text and one average character, at least 16 pixels
    // beyond it.
    const HDC dc = GetDC(hwnd);
    const HFONT font = t.font ? t.font : static_cast<HFONT>(GetStockObject(SYSTEM_FONT));
    const HGDIOBJ old = SelectObject(dc, font);
    SIZE size{};
    GetTextExtentPoint32W(dc, text.data(), int(text.size()), &size);
    TEXTMETRICW tm{};
    GetTextMetricsW(dc, &tm);
    SelectObject(dc, old);
    ReleaseDC(hwnd, dc);
    const int right =
        std::max<int>(label.left + size.cx + tm.tmAveCharWidth + 4, label.right + kMinimumBeyond);
    const HWND edit = CreateWindowExW(
        0, u"Edit", text.c_str(), WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL, label.left, label.top,
        right - label.left, label.bottom - label.top, hwnd, nullptr, nullptr, nullptr);
    if (!edit || !Alive(t))
        return 0;
    t.edit = edit;
    t.editItem = id;
    Originals()[edit] = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&EditSubclass)));
    SendMessageW(edit, WM_SETFONT, reinterpret_cast<WPARAM>(font), 0);
    SendMessageW(edit, EM_SETSEL, 0, -1);
    SetFocus(edit);
    return reinterpret_cast<LRESULT>(edit);
}

void EndEdit(Tree& t, bool cancel)
{
    if (!t.edit || t.ending)
        return;
    t.ending = true;
    const HWND edit = t.edit;
    const Id id = t.editItem;
    std::u16string text(std::size_t(std::max(0, GetWindowTextLengthW(edit))) + 1, u'\0');
    text.resize(std::size_t(std::max(0, GetWindowTextW(edit, text.data(), int(text.size())))));
    if (Item* item = Find(t, id)) {
        NMTVDISPINFOW end = Describe(t, *item, cancel ? nullptr : text.data());
        end.item.cchTextMax = int(text.size()) + 1;
        const LRESULT take = Notify(t, TVN_ENDLABELEDITW, end.hdr);
        if (!Alive(t))
            return;
        if (!cancel && take)
            if (Item* still = Find(t, id); still && !still->textCallback) {
                still->text = text;
                Repaint(t);
            }
    }
    t.edit = nullptr;
    t.editItem = 0;
    const bool hadFocus = GetFocus() == edit;
    DestroyWindow(edit);
    if (!Alive(t))
        return;
    t.ending = false;
    if (hadFocus)
        SetFocus(t.hwnd);
}

} // namespace platform::comctl::tv
