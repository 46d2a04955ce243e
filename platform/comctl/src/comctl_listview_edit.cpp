// The editing of a list item's label in an "Edit" child window over it.
//
// One editing at a time, as the tree view's: Enter, or the edit losing the focus,
// ends it with the text, Escape without. LVN_ENDLABELEDITW reaches the parent while
// the edit window still exists, and its non-zero answer sets the item's text (with
// the item's change notices); `ending` keeps the notice to one when the edit's
// destruction takes its focus away.
#include "comctl_listview.h"

#include <platform/syserror.h>

namespace platform::comctl::lv {

namespace {

NMLVDISPINFOW Describe(const List& l, int i, char16_t* text)
{
    NMLVDISPINFOW nm{};
    nm.item.mask = LVIF_TEXT | LVIF_STATE | LVIF_PARAM;
    nm.item.iItem = i;
    nm.item.state = l.items[std::size_t(i)].state;
    nm.item.stateMask = 0xFFFF;
    nm.item.lParam = l.items[std::size_t(i)].lParam;
    nm.item.pszText = text;
    return nm;
}

} // namespace

LRESULT EditLabel(List& l, int i)
{
    const HWND hwnd = l.hwnd;
    EndEdit(l, false);
    if (!Alive(l))
        return 0;
    if (i == -1)
        return 0; // -1 only ends an editing
    if (!Valid(l, i))
        return 0;
    if (GetFocus() != hwnd) {
        SetFocus(hwnd);
        if (!Alive(l) || !Valid(l, i))
            return 0;
    }
    EnsureVisible(l, i, false);
    std::u16string text = TextOf(l, i, 0);
    if (!Alive(l) || !Valid(l, i))
        return 0;
    NMLVDISPINFOW begin = Describe(l, i, text.data());
    begin.item.cchTextMax = int(text.size()) + 1;
    if (Notify(l, LVN_BEGINLABELEDITW, begin.hdr) || !Alive(l) || !Valid(l, i))
        return 0;
    RECT label{};
    if (!ItemRect(l, i, LVIR_LABEL, label))
        return 0;
    const HWND edit = BeginLabelEdit(hwnd, label, text, l.font, [hwnd](HWND from, bool cancel) {
        if (List* still = StateOf(hwnd); still && still->edit == from)
            EndEdit(*still, cancel);
    });
    if (!edit || !Alive(l))
        return 0;
    l.edit = edit;
    l.editItem = i;
    SetFocus(edit);
    return reinterpret_cast<LRESULT>(edit);
}

void EndEdit(List& l, bool cancel)
{
    if (!l.edit || l.ending)
        return;
    l.ending = true;
    const HWND edit = l.edit;
    const int i = l.editItem;
    std::u16string text = LabelEditText(edit);
    if (i >= 0 && i < Count(l)) {
        NMLVDISPINFOW end = Describe(l, i, cancel ? nullptr : text.data());
        end.item.cchTextMax = int(text.size()) + 1;
        const LRESULT take = Notify(l, LVN_ENDLABELEDITW, end.hdr);
        if (!Alive(l))
            return;
        // The item may have moved or gone meanwhile: editItem follows it.
        if (!cancel && take && l.editItem >= 0 && l.editItem < Count(l) &&
            !l.items[std::size_t(l.editItem)].textCallback) {
            LVITEMW item{};
            item.mask = LVIF_TEXT;
            item.iItem = l.editItem;
            item.pszText = text.data();
            SendMessageW(l.hwnd, LVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&item));
            if (!Alive(l))
                return;
        }
    }
    l.edit = nullptr;
    l.editItem = -1;
    EndLabelEdit(l.hwnd, edit);
    if (Alive(l))
        l.ending = false;
}

} // namespace platform::comctl::lv
