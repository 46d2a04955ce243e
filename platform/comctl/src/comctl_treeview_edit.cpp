// The editing of a tree item's label in an "Edit" child window over it.
//
// One editing at a time. The edit is subclassed by the tree: Enter, or the edit
// losing the focus, ends the editing with the text; Escape ends it without.
// TVN_ENDLABELEDITW reaches the parent while the edit window still exists, and its
// non-zero answer sets the item's text; `ending` keeps the notice to one when the
// edit's destruction takes its focus away.
#include "comctl_treeview.h"

namespace platform::comctl::tv {

namespace {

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
    const HWND edit = BeginLabelEdit(hwnd, label, text, t.font, [hwnd](HWND from, bool cancel) {
        if (Tree* still = StateOf(hwnd); still && still->edit == from)
            EndEdit(*still, cancel);
    });
    if (!edit || !Alive(t))
        return 0;
    t.edit = edit;
    t.editItem = id;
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
    std::u16string text = LabelEditText(edit);
    if (Item* item = Find(t, id)) {
        NMTVDISPINFOW end = Describe(t, *item, cancel ? nullptr : text.data());
        end.item.cchTextMax = int(text.size()) + 1;
        const LRESULT take = Notify(t, TVN_ENDLABELEDITW, end.hdr);
        if (!Alive(t))
            return;
        if (!cancel && take)
            if (Item* still = Find(t, id); still && !still->textCallback) {
                still->text = text;
                still->labelWidth = -1;
                Repaint(t);
            }
    }
    t.edit = nullptr;
    t.editItem = 0;
    EndLabelEdit(t.hwnd, edit);
    if (Alive(t))
        t.ending = false;
}

} // namespace platform::comctl::tv
