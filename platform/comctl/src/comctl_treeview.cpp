// The "SysTreeView32" class: its items, their order, expansion and selection, and
// the notifications that go with them.
//
// A tree's state lives here by window, from WM_NCCREATE to WM_NCDESTROY. Items are
// kept by id in the tree's table; the handle of an item is its id, drawn from one
// process-wide counter, so that a deleted item's handle or another tree's never
// names a live item. Each item lists its children's ids in order; the roots are the
// children of id 0. Whatever the parent does in answer to a notification may
// delete items or destroy the tree, so every handler looks again after one.
#include "comctl_treeview.h"

#include <platform/collate.h>
#include <platform/locale.h>
#include <platform/syserror.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace platform::comctl {

namespace tv {

// The one table of all tree states, shared by every window of the class. Being a static inside the
// function, it is built on first use, so no initialisation order matters.
WindowStates<Tree>& Trees()
{
    static WindowStates<Tree> trees;
    return trees;
}

Tree* StateOf(HWND hwnd)
{
    return Trees().Of(hwnd);
}

// Asked after code of the parent may have run: once this answers false, the handler must return
// without reading a field of `t` again.
bool Alive(const Tree& t)
{
    return Trees().Alive(t);
}

// Counting starts above zero because id 0 is taken: it stands for the root level as a parent, and
// for "none" in the caret, drop, hot, top and insert mark fields. Ids are never handed out twice,
// which lets a stale id simply find nothing.
Id NextId()
{
    static Id next = 0x10;
    return next++;
}

HTREEITEM Handle(Id id)
{
    return reinterpret_cast<HTREEITEM>(id);
}

// The table owns each item through a pointer, so the address found here survives insertions and
// rehashing. It dies only when DeleteItems erases the item, which can happen inside any
// notification; keep the id across one and find again.
Item* Find(Tree& t, Id id)
{
    const auto it = t.items.find(id);
    return it == t.items.end() ? nullptr : it->second.get();
}

Item* Find(Tree& t, HTREEITEM h)
{
    return Find(t, reinterpret_cast<Id>(h));
}

// A handle the caller gave: a live item of this tree, else null with error 87.
Item* Named(Tree& t, HTREEITEM h)
{
    Item* item = Find(t, h);
    if (!item)
        SetLastError(87);
    return item;
}

// A null handle and TVI_ROOT both name the root level. Callers test this before Named, which would
// refuse either one with error 87.
bool IsRoot(HTREEITEM h)
{
    return h == nullptr || h == TVI_ROOT;
}

// The list that holds the item itself. The parent is dereferenced unchecked: this rests on
// DeleteItems erasing an item's descendants along with it, so that a live item with a parent id
// has a live parent.
IdList& Siblings(Tree& t, const Item& item)
{
    return item.parent ? Find(t, item.parent)->children : t.roots;
}

// The id must be 0 or a live item; there is no check here. The reference points into the parent
// item, so it must be fetched afresh after anything that may delete that parent.
IdList& ChildrenOf(Tree& t, Id id)
{
    return id ? Find(t, id)->children : t.roots;
}

bool Expanded(const Item& item)
{
    return (item.state & TVIS_EXPANDED) != 0;
}

// Every ancestor expanded.
bool Visible(Tree& t, const Item& item)
{
    // Only the ancestors count, not the item's own expansion: a collapsed item under expanded
    // parents is visible, and a root item passes without entering the loop.
    for (Id p = item.parent; p; p = Find(t, p)->parent)
        if (!Expanded(*Find(t, p)))
            return false;
    return true;
}

// The rows shown when everything fits: the walk of the expanded items.
void Rows(Tree& t, const IdList& ids, std::vector<Id>& out)
{
    for (const Id id : ids) {
        // An item comes before its children, so the list runs from the top row down. With A
        // expanded over B and C, B collapsed over D, and a second root E, the rows are A, B, C, E.
        out.push_back(id);
        const Item& item = *Find(t, id);
        if (Expanded(item))
            Rows(t, item.children, out);
    }
}

// A fresh copy of ids rather than pointers, so it can be held across a notification; an id in it
// may by then name no item and has to be looked up again.
std::vector<Id> Rows(Tree& t)
{
    std::vector<Id> out;
    Rows(t, t.roots, out);
    return out;
}

// Selection and drop highlight come from the tree's `caret` and `drop`, not from a bit set on each
// item. Moving either one is thus a single assignment, with no old item to clear.
UINT FullState(const Tree& t, const Item& item)
{
    return item.state | (item.id == t.caret ? TVIS_SELECTED : 0) | (item.id == t.drop ? TVIS_DROPHILITED : 0);
}

// --- Notifications ----------------------------------------------------------------

LRESULT Notify(Tree& t, UINT code, NMHDR& header)
{
    return NotifyParent(t.hwnd, code, header);
}

// Copies handle, state and lParam, and leaves text and images out, as the mask tells the parent. A
// null item yields an all-zero structure, which is how a notification says "no item" for its old
// or new side.
TVITEMW Describe(const Tree& t, const Item* item)
{
    TVITEMW out{};
    if (!item)
        return out;
    out.mask = TVIF_HANDLE | TVIF_STATE | TVIF_PARAM;
    out.hItem = Handle(item->id);
    out.state = FullState(t, *item);
    out.stateMask = 0xFFFF;
    out.lParam = item->lParam;
    return out;
}

// Answers what the parent returned; for the "-ING" codes non-zero is a refusal. Both items are
// copied before the call, so the pointers are needed only until then, and the caller must treat
// its own as stale afterwards.
LRESULT NotifyItems(Tree& t, UINT code, UINT action, const Item* oldItem, const Item* newItem)
{
    NMTREEVIEWW nm{};
    nm.action = action;
    nm.itemOld = Describe(t, oldItem);
    nm.itemNew = Describe(t, newItem);
    return Notify(t, code, nm.hdr);
}

// kChildrenAuto derives the answer from the actual list. Any other value is passed on as set, so
// I_CHILDRENCALLBACK comes out unchanged and, being non-zero, counts as "may have children" in
// Expand.
int ChildrenFlag(const Item& item)
{
    if (item.cChildren == kChildrenAuto)
        return item.children.empty() ? 0 : 1;
    return item.cChildren;
}

// Collects what is to be shown of an item, asking the parent only for the fields that are both in
// `mask` and marked as callbacks. Stored values are copied first, so nothing reads the item or the
// tree after the notification; callers must still test Alive before they go on with `t`.
Shown Ask(Tree& t, Id id, UINT mask)
{
    Shown out;
    const Item* item = Find(t, id);
    if (!item)
        return out;
    out.text = item->text;
    out.image = item->image;
    out.selectedImage = item->selectedImage;
    out.cChildren = ChildrenFlag(*item);
    NMTVDISPINFOW nm{};
    if ((mask & TVIF_TEXT) && item->textCallback)
        nm.item.mask |= TVIF_TEXT;
    if ((mask & TVIF_IMAGE) && item->image == I_IMAGECALLBACK)
        nm.item.mask |= TVIF_IMAGE;
    if ((mask & TVIF_SELECTEDIMAGE) && item->selectedImage == I_IMAGECALLBACK)
        nm.item.mask |= TVIF_SELECTEDIMAGE;
    if ((mask & TVIF_CHILDREN) && item->cChildren == I_CHILDRENCALLBACK)
        nm.item.mask |= TVIF_CHILDREN;
    // No callback field was wanted, so no notification goes out and the stored values stand. For
    // such items a call has no side effects.
    if (!nm.item.mask)
        return out;
    std::vector<char16_t> buffer(1024, 0);
    nm.item.hItem = Handle(id);
    nm.item.state = FullState(t, *item);
    nm.item.lParam = item->lParam;
    nm.item.pszText = buffer.data();
    nm.item.cchTextMax = int(buffer.size());
    nm.item.iImage = item->image;
    nm.item.iSelectedImage = item->selectedImage;
    Notify(t, TVN_GETDISPINFOW, nm.hdr);
    // The mask is read back as the parent left it: a field whose bit it cleared keeps the value
    // copied from the item.
    if (nm.item.mask & TVIF_TEXT) {
        // The parent may point pszText at its own text instead of filling the buffer.
        const char16_t* text =
            nm.item.pszText && nm.item.pszText != LPSTR_TEXTCALLBACKW ? nm.item.pszText : u"";
        const char16_t* end = text;
        const bool own = text == buffer.data();
        // The search for the terminator is bounded only inside the tree's own buffer, where it
        // stops after at most 1023 characters even if the parent left no zero. Text the parent
        // points to elsewhere is read up to its terminating zero.
        while (*end && (!own || end < buffer.data() + buffer.size() - 1))
            ++end;
        out.text.assign(text, end);
    }
    if (nm.item.mask & TVIF_IMAGE)
        out.image = nm.item.iImage;
    if (nm.item.mask & TVIF_SELECTEDIMAGE)
        out.selectedImage = nm.item.iSelectedImage;
    if (nm.item.mask & TVIF_CHILDREN)
        out.cChildren = nm.item.cChildren;
    return out;
}

// While redrawing is off the scroll bars are left alone, which saves recomputing them for each
// item of a bulk insertion. WM_SETREDRAW calls this again when drawing is turned back on, and the
// bars catch up then.
void Repaint(Tree& t)
{
    if (t.redraw)
        UpdateBars(t);
    InvalidateRect(t.hwnd, nullptr, 1);
}

// --- Selection ------------------------------------------------------------------------

// TVN_SELCHANGINGW (a refusal keeps the old selection unless `forced`), the change,
// TVN_SELCHANGEDW. Answers whether the selection is `to` afterwards.
bool Select(Tree& t, Id to, UINT action, bool forced)
{
    // Selecting what is already selected succeeds at once and sends nothing.
    if (to == t.caret)
        return true;
    const Id from = t.caret;
    // The refusal is read before the liveness test, but for a forced change the answer is ignored.
    // The notification is sent either way, so the parent hears of forced changes too.
    if (NotifyItems(t, TVN_SELCHANGINGW, action, Find(t, from), Find(t, to)) && !forced)
        return false;
    // The parent may have deleted the very item being selected. Storing its id would leave the
    // caret on an item that no longer exists.
    if (!Alive(t) || (to && !Find(t, to)))
        return false;
    t.caret = to;
    // The new selection is shown: its ancestors expand without notices.
    EnsureVisible(t, to);
    Repaint(t);
    // Both items are looked up again by id. If the old one was deleted during the first
    // notification, Find gives null and the parent sees an empty itemOld.
    NotifyItems(t, TVN_SELCHANGEDW, action, Find(t, from), Find(t, to));
    return Alive(t);
}

// --- Deletion ---------------------------------------------------------------------------

void PostOrder(Tree& t, Id id, std::vector<Id>& out)
{
    for (const Id child : Find(t, id)->children)
        PostOrder(t, child, out);
    out.push_back(id);
}

// An item counts as within itself, so deleting or collapsing checks cover the item as well as its
// descendants. `id` must be live; an `id` of 0 is within nothing.
bool Within(Tree& t, Id id, Id ancestor)
{
    for (Id p = id; p; p = Find(t, p)->parent)
        if (p == ancestor)
            return true;
    return false;
}

// The item the selection moves to when `gone` goes: its next sibling, else its
// previous one, else its parent, else none.
Id Successor(Tree& t, const Item& gone)
{
    // `gone` must still be in its parent's list, since the search result is used without a test
    // for "not found". DeleteItems therefore asks before it unlinks the item.
    const IdList& siblings = Siblings(t, gone);
    const auto at = std::find(siblings.begin(), siblings.end(), gone.id);
    if (at + 1 != siblings.end())
        return *(at + 1);
    if (at != siblings.begin())
        return *(at - 1);
    return gone.parent;
}

// Deletes the items of `ids` (each with its descendants), sending TVN_DELETEITEMW
// for every item, descendants before their parent and children in order.
void DeleteItems(Tree& t, const std::vector<Id>& ids)
{
    for (const Id id : ids) {
        // Label editing inside the doomed branch is cancelled first, while its item still exists.
        // Ending it can run the parent's code, hence the test of the tree and the fresh lookup
        // below.
        if (t.editItem && Find(t, id) && Within(t, t.editItem, id)) {
            EndEdit(t, false);
            if (!Alive(t))
                return;
        }
        Item* item = Find(t, id);
        if (!item)
            continue;
        // The selection leaves the branch before any item goes. Deleting siblings A, B, C in that
        // order with the selection in A moves it to B, then C, then their parent, with
        // notifications at each step.
        if (t.caret && Within(t, t.caret, id)) {
            // The item is going: a refusal of the change cannot keep it.
            Select(t, Successor(t, *item), TVC_UNKNOWN, true);
            if (!Alive(t))
                return;
            // The forced change can still fail to land, for instance when the parent deleted the
            // successor, or selected something in this branch again in its handler. The caret is
            // then cleared outright so that it cannot outlive its item.
            if (t.caret && Within(t, t.caret, id))
                t.caret = 0;
        }
        if (!Find(t, id))
            continue;
        // The ids are gathered before the first notification. For A with children B and D, and C
        // under B, the order is C, B, D, A. All of them are announced before any is erased, so the
        // parent can still query the whole branch meanwhile.
        std::vector<Id> order;
        PostOrder(t, id, order);
        for (const Id gone : order) {
            if (!Find(t, gone))
                continue;
            NotifyItems(t, TVN_DELETEITEMW, 0, Find(t, gone), nullptr);
            if (!Alive(t))
                return;
        }
        // The parent may have deleted this very item from inside the notifications; then the inner
        // call did the work and the loop moves on.
        item = Find(t, id);
        if (!item)
            continue;
        // Only the top of the branch is unlinked; the lists further down go with their items. It
        // has to happen before the erasing below, because the item's own parent id leads to the
        // list.
        IdList& siblings = Siblings(t, *item);
        if (!siblings.empty() && siblings.front() == id)
            siblings.pop_front(); // the usual case: a whole list deleted in order
        else
            siblings.erase(std::remove(siblings.begin(), siblings.end(), id), siblings.end());
        // Ids held by the tree are cleared along with their items. `pressItem` and `armed` are not
        // among them: their users look the id up before acting, and as ids are not reused a stale
        // one finds nothing.
        for (const Id gone : order) {
            if (t.drop == gone)
                t.drop = 0;
            if (t.insertMark == gone)
                t.insertMark = 0;
            if (t.hot == gone)
                t.hot = 0;
            if (t.top == gone)
                t.top = 0;
            t.items.erase(gone);
        }
    }
    // A top row gone (or hidden) gives way to the first row.
    const std::vector<Id> rows = Rows(t);
    // Keeps the rule that `top` is one of the visible rows, or 0 for an empty tree.
    if (std::find(rows.begin(), rows.end(), t.top) == rows.end())
        t.top = rows.empty() ? 0 : rows.front();
    Repaint(t);
}

LRESULT DeleteItem(Tree& t, HTREEITEM h)
{
    // Deleting everything first drops the selection to none in one change. Otherwise it would be
    // passed from each root to the next as they go, with a pair of notifications every time.
    if (IsRoot(h)) {
        if (t.caret) {
            Select(t, 0, TVC_UNKNOWN, true);
            if (!Alive(t))
                return 1;
            // The parent may have selected something again while it was told of the change; that
            // is undone without notice, as every item is about to go.
            t.caret = 0;
        }
        // The list is copied because DeleteItems takes ids out of the live one while it walks.
        DeleteItems(t, std::vector<Id>(t.roots.begin(), t.roots.end()));
        return 1;
    }
    if (!Named(t, h))
        return 0;
    DeleteItems(t, {reinterpret_cast<Id>(h)});
    return 1;
}

// --- Items -------------------------------------------------------------------------------

std::u16string TextOf(Tree& t, Id id)
{
    return Ask(t, id, TVIF_TEXT).text;
}

// The fields of `in` that its mask names; `inserting` takes the text's callback too.
void Apply(Tree& t, Item& item, const TVITEMW& in)
{
    if (in.mask & TVIF_TEXT) {
        // LPSTR_TEXTCALLBACKW is a marker, not a string, so it must be recognised before the
        // pointer is read. A null pointer with TVIF_TEXT set gives an empty text.
        item.textCallback = in.pszText == LPSTR_TEXTCALLBACKW;
        item.text = item.textCallback || !in.pszText ? std::u16string() : std::u16string(in.pszText);
        // The width kept for the old text no longer holds.
        item.labelWidth = -1;
    }
    if (in.mask & TVIF_IMAGE)
        item.image = in.iImage;
    if (in.mask & TVIF_SELECTEDIMAGE)
        item.selectedImage = in.iSelectedImage;
    // Apart from the callback marker the value is reduced to 0 or 1: a caller's 5 is stored as 1.
    if (in.mask & TVIF_CHILDREN)
        item.cChildren = in.cChildren == I_CHILDRENCALLBACK ? I_CHILDRENCALLBACK : (in.cChildren ? 1 : 0);
    if (in.mask & TVIF_PARAM)
        item.lParam = in.lParam;
    if (in.mask & TVIF_STATE) {
        // Only bits that the caller's mask names and that kStoredState allows are touched. With a
        // stored state of 0x70, a resulting mask of 0x50 and a new state of 0x10, 0x20 is kept and
        // 0x10 is set, giving 0x30.
        const UINT mask = in.stateMask & kStoredState;
        item.state = (item.state & ~mask) | (in.state & mask);
    }
    (void)t;
}

LRESULT InsertItem(Tree& t, const TVINSERTSTRUCTW* in)
{
    if (!in) {
        SetLastError(87);
        return 0;
    }
    Id parent = 0;
    if (!IsRoot(in->hParent)) {
        if (!Named(t, in->hParent))
            return 0;
        parent = reinterpret_cast<Id>(in->hParent);
    }
    IdList& siblings = ChildrenOf(t, parent);
    // The new item stays outside the table and every list until its place is known. A failure on
    // the way just drops it, and notifications sent during the search for its place cannot reach
    // it.
    auto item = std::make_unique<Item>();
    item->id = NextId();
    item->parent = parent;
    Apply(t, *item, in->item);
    std::size_t at = siblings.size();
    const HTREEITEM after = in->hInsertAfter;
    if (after == TVI_FIRST) {
        at = 0;
    } else if (after == TVI_SORT) {
        // After the siblings whose text compares less or equal.
        const std::u16string text = item->textCallback ? std::u16string() : item->text;
        // Equal texts are passed over, so a new item lands after its equals: inserting "c" among
        // "a", "c", "d" gives position 2. The position is right only if the siblings are sorted
        // already, for the search stops at the first greater text.
        at = 0;
        while (at < siblings.size() && CompareTexts(TextOf(t, siblings[at]), text) <= 0)
            ++at;
    } else if (after != TVI_LAST && after != nullptr) {
        const auto found = std::find(siblings.begin(), siblings.end(), reinterpret_cast<Id>(after));
        if (found == siblings.end()) {
            SetLastError(87);
            return 0;
        }
        // The position just behind the named sibling. A handle that is not in this parent's list
        // is refused, even when it is a live item elsewhere in the tree.
        at = std::size_t(found - siblings.begin()) + 1;
    }
    const Id id = item->id;
    // TVI_SORT's comparisons may have asked the parent (text callbacks): look again.
    if (!Alive(t) || (parent && !Find(t, parent)))
        return 0;
    // A view scrolled to its start stays there: a new first root becomes the top row.
    const bool atStart = t.roots.empty() || t.top == t.roots.front();
    // The list is fetched again and the position clamped, since the parent may have deleted
    // siblings while their texts were being compared.
    IdList& place = ChildrenOf(t, parent);
    at = std::min(at, place.size());
    place.insert(place.begin() + std::ptrdiff_t(at), id);
    t.items.emplace(id, std::move(item));
    // A parent marked as childless, for example by an Expand that found nothing to show, now has a
    // child, so its flag follows the real list again. A 1 or a callback marker set by the caller
    // is left as it is.
    if (parent) {
        Item& p = *Find(t, parent);
        if (p.cChildren == 0)
            p.cChildren = kChildrenAuto;
    }
    if (atStart)
        t.top = t.roots.front();
    Repaint(t);
    return reinterpret_cast<LRESULT>(Handle(id));
}

LRESULT GetItem(Tree& t, TVITEMW* out)
{
    if (!out) {
        SetLastError(87);
        return 0;
    }
    Item* item = Named(t, out->hItem);
    if (!item)
        return 0;
    // Only the id is carried across Ask, whose callback may delete the item; the pointer is
    // renewed before lParam and state are read.
    const Id id = item->id;
    const Shown shown = Ask(t, id, out->mask);
    if (!Alive(t) || !(item = Find(t, id))) {
        SetLastError(87);
        return 0;
    }
    if (out->mask & TVIF_TEXT) {
        CopyText(shown.text, out->pszText, out->cchTextMax);
    }
    if (out->mask & TVIF_IMAGE)
        out->iImage = shown.image;
    if (out->mask & TVIF_SELECTEDIMAGE)
        out->iSelectedImage = shown.selectedImage;
    if (out->mask & TVIF_CHILDREN)
        out->cChildren = shown.cChildren;
    if (out->mask & TVIF_PARAM)
        out->lParam = item->lParam;
    // Only the state bits asked for in stateMask are returned; the caller's other bits are
    // overwritten with zero, not kept.
    if (out->mask & TVIF_STATE)
        out->state = FullState(t, *item) & out->stateMask;
    return 1;
}

LRESULT SetItem(Tree& t, const TVITEMW* in)
{
    if (!in) {
        SetLastError(87);
        return 0;
    }
    Item* item = Named(t, in->hItem);
    if (!item)
        return 0;
    // Storing the fields sends no notification, so the pointer from Named is still good and no
    // second look is needed.
    Apply(t, *item, *in);
    Repaint(t);
    return 1;
}

// --- Expansion ----------------------------------------------------------------------------

// Expands, collapses or toggles the item. `byUser` always notifies; TVM_EXPAND only
// while the item was never expanded (TVIS_EXPANDEDONCE). Answers whether the
// item's expansion is as asked afterwards.
LRESULT Expand(Tree& t, Id id, WPARAM how, bool byUser)
{
    // Ending the edit may run the parent's code, so it comes before the item is looked up.
    if (t.editItem == id) {
        EndEdit(t, false);
        if (!Alive(t))
            return 0;
    }
    Item* item = Find(t, id);
    if (!item) {
        SetLastError(87);
        return 0;
    }
    // TVE_COLLAPSE is 1, TVE_EXPAND 2 and TVE_TOGGLE 3, so masking with TVE_TOGGLE strips the
    // extra flags. TVE_COLLAPSE with TVE_COLLAPSERESET, 0x8001, gives action 1 with `reset` true.
    const UINT action = UINT(how & TVE_TOGGLE);
    const bool reset = (how & TVE_COLLAPSERESET) != 0;
    bool expand = action == TVE_EXPAND || (action == TVE_TOGGLE && !Expanded(*item));
    if (action == 0)
        return 0;
    // Nothing to change ends here without notifications. A collapse with reset goes on even when
    // the item is already collapsed, because its children are still to be deleted.
    if (expand == Expanded(*item) && !(reset && !expand))
        return expand ? 1 : 0;
    if (expand && ChildrenFlag(*item) == 0)
        return 0;
    // Decided once, before the state changes: expanding sets TVIS_EXPANDEDONCE below, and testing
    // it again later would drop the second notification of the pair.
    const bool notify = byUser || !(item->state & TVIS_EXPANDEDONCE);
    const UINT code = expand ? UINT(TVE_EXPAND) : UINT(TVE_COLLAPSE);
    if (notify) {
        if (NotifyItems(t, TVN_ITEMEXPANDINGW, code, nullptr, item))
            return 0;
        if (!Alive(t) || !(item = Find(t, id)))
            return 0;
    }
    // Whether there are children is checked only after the notification, since the parent may add
    // them in answer to it. That is how an item that merely claims children gets filled on first
    // opening.
    if (expand) {
        if (item->children.empty()) {
            // Nothing was added for it: its button goes.
            item->cChildren = 0;
            Repaint(t);
            return 0;
        }
        item->state |= TVIS_EXPANDED | TVIS_EXPANDEDONCE;
    } else {
        item->state &= ~TVIS_EXPANDED;
        // A selection that would vanish under the collapsed item moves to the item itself. The
        // change is not forced, so the parent may refuse it and keep the hidden selection.
        if (t.caret && t.caret != id && Within(t, t.caret, id)) {
            Select(t, id, TVC_UNKNOWN, false);
            if (!Alive(t) || !(item = Find(t, id)))
                return 0;
        }
        if (reset) {
            // Works on a copy, as the children leave the live list one by one. Once they are gone
            // TVIS_EXPANDEDONCE is cleared below, so the next TVM_EXPAND notifies again and the
            // parent can refill the item.
            DeleteItems(t, std::vector<Id>(item->children.begin(), item->children.end()));
            if (!Alive(t) || !(item = Find(t, id)))
                return 0;
            item->state &= ~TVIS_EXPANDEDONCE;
        }
        // If the collapse hid the top row, the collapsed item takes its place, which keeps the
        // view near where it was.
        const std::vector<Id> rows = Rows(t);
        if (std::find(rows.begin(), rows.end(), t.top) == rows.end())
            t.top = id;
    }
    Repaint(t);
    if (notify) {
        NotifyItems(t, TVN_ITEMEXPANDEDW, code, nullptr, item);
        if (!Alive(t))
            return 0;
    }
    return 1;
}

// --- Navigation -----------------------------------------------------------------------------

LRESULT Next(Tree& t, WPARAM flag, HTREEITEM h)
{
    const auto answer = [](Id id) { return reinterpret_cast<LRESULT>(Handle(id)); };
    // The first switch answers the requests that need no item and ignore the handle. TVGN_CHILD is
    // in both: for the root level it is settled here, and for a real item it falls through to the
    // second switch.
    switch (flag) {
    case TVGN_ROOT:
        return answer(t.roots.empty() ? 0 : t.roots.front());
    case TVGN_CARET:
        return answer(t.caret);
    case TVGN_DROPHILITE:
        return answer(t.drop);
    case TVGN_FIRSTVISIBLE:
        return answer(t.top);
    case TVGN_LASTVISIBLE: {
        // The last row of the whole expanded tree, not the last one that fits into the client
        // area.
        const std::vector<Id> rows = Rows(t);
        return answer(rows.empty() ? 0 : rows.back());
    }
    case TVGN_CHILD:
        if (IsRoot(h))
            return answer(t.roots.empty() ? 0 : t.roots.front());
        break;
    default:
        break;
    }
    const Item* item = Named(t, h);
    if (!item)
        return 0;
    switch (flag) {
    case TVGN_NEXT:
    case TVGN_PREVIOUS: {
        const IdList& siblings = Siblings(t, *item);
        const auto at = std::find(siblings.begin(), siblings.end(), item->id);
        if (flag == TVGN_NEXT)
            return answer(at + 1 == siblings.end() ? 0 : *(at + 1));
        return answer(at == siblings.begin() ? 0 : *(at - 1));
    }
    case TVGN_PARENT:
        return answer(item->parent);
    case TVGN_CHILD:
        return answer(item->children.empty() ? 0 : item->children.front());
    case TVGN_NEXTVISIBLE:
    case TVGN_PREVIOUSVISIBLE: {
        // A hidden item is not among the rows, so the search below would fail and its result could
        // not be stepped from. This test guarantees that it succeeds.
        if (!Visible(t, *item))
            return 0;
        const std::vector<Id> rows = Rows(t);
        const auto at = std::find(rows.begin(), rows.end(), item->id);
        if (flag == TVGN_NEXTVISIBLE)
            return answer(at + 1 == rows.end() ? 0 : *(at + 1));
        return answer(at == rows.begin() ? 0 : *(at - 1));
    }
    default:
        SetLastError(87);
        return 0;
    }
}

LRESULT SelectItem(Tree& t, WPARAM flag, HTREEITEM h)
{
    // A null handle keeps id 0, which clears the selection or the drop highlight; as a first
    // visible row it is refused below.
    Id id = 0;
    if (h) {
        const Item* item = Named(t, h);
        if (!item)
            return 0;
        id = item->id;
    }
    switch (flag) {
    case TVGN_CARET:
        return Select(t, id, TVC_UNKNOWN, false) ? 1 : 0;
    case TVGN_DROPHILITE:
        t.drop = id;
        Repaint(t);
        return 1;
    case TVGN_FIRSTVISIBLE: {
        if (!id)
            return 0;
        Item* item = Find(t, id);
        // The top row has to be a visible row, so the ancestors are opened here directly. No
        // notification goes out and TVIS_EXPANDEDONCE is not set, so a later TVM_EXPAND on them
        // can still be the notified first one.
        for (Id p = item->parent; p; p = Find(t, p)->parent)
            Find(t, p)->state |= TVIS_EXPANDED;
        t.top = id;
        Repaint(t);
        return 1;
    }
    default:
        SetLastError(87);
        return 0;
    }
}

// --- Sorting ----------------------------------------------------------------------------------

template <typename Less>
void SortIds(Tree& t, Id parent, bool recurse, Less less)
{
    IdList& ids = ChildrenOf(t, parent);
    // Stable, so items that compare equal keep their present order, and sorting a sorted list
    // changes nothing.
    std::stable_sort(ids.begin(), ids.end(), less);
    if (recurse)
        for (const Id child : std::vector<Id>(ids.begin(), ids.end()))
            if (Find(t, child))
                SortIds(t, child, true, less);
}

LRESULT SortChildren(Tree& t, HTREEITEM h, bool recurse)
{
    Id parent = 0;
    if (!IsRoot(h)) {
        if (!Named(t, h))
            return 0;
        parent = reinterpret_cast<Id>(h);
    }
    // The texts are asked once each, before the order changes.
    std::unordered_map<Id, std::u16string> texts;
    // A work list rather than recursion. Without `recurse` nothing is added to it, and only the
    // direct children of `parent` are read.
    std::vector<Id> pending{parent};
    while (!pending.empty()) {
        const Id p = pending.back();
        pending.pop_back();
        for (const Id child : ChildrenOf(t, p)) {
            texts[child] = TextOf(t, child);
            if (!Alive(t))
                return 0;
            if (recurse)
                pending.push_back(child);
        }
    }
    // Nothing is reordered if any item was deleted while the texts were being asked; the order
    // stays as it was and the answer is 0.
    for (auto& [id, text] : texts)
        if (!Find(t, id))
            return 0;
    SortIds(t, parent, recurse, [&](Id a, Id b) { return CompareTexts(texts[a], texts[b]) < 0; });
    Repaint(t);
    return 1;
}

LRESULT SortChildrenCallback(Tree& t, const TVSORTCB* sort, bool recurse)
{
    if (!sort || !sort->lpfnCompare) {
        SetLastError(87);
        return 0;
    }
    Id parent = 0;
    if (!IsRoot(sort->hParent)) {
        if (!Named(t, sort->hParent))
            return 0;
        parent = reinterpret_cast<Id>(sort->hParent);
    }
    // The caller's function sees the two items' lParam values and its own third argument, never
    // handles. A negative answer puts the first item before the second.
    SortIds(t, parent, recurse, [&](Id a, Id b) {
        return sort->lpfnCompare(Find(t, a)->lParam, Find(t, b)->lParam, sort->lParam) < 0;
    });
    Repaint(t);
    return 1;
}

// --- Geometry ---------------------------------------------------------------------------------

// The font's height and leading + 2, at least the images' height, rounded down to
// even unless TVS_NONEVENHEIGHT.
int DefaultItemHeight(const Tree& t)
{
    // A font 16 high with no external leading gives 18; with images 32 high the result is 32
    // instead.
    const TEXTMETRICW tm = Metrics(t.font);
    return std::max<int>(int(tm.tmHeight + tm.tmExternalLeading) + 2, IconSize(t.normal).cy);
}

int ItemHeight(const Tree& t)
{
    // The rounding applies to a height set by the caller as well: 19 becomes 18 without
    // TVS_NONEVENHEIGHT. A set height of 1 would round to 0, so the result is held at 1 or more,
    // which VisibleCount needs as its divisor.
    int height = t.itemHeight > 0 ? t.itemHeight : DefaultItemHeight(t);
    if (!(GetWindowLongPtrW(t.hwnd, GWL_STYLE) & TVS_NONEVENHEIGHT))
        height &= ~1;
    return std::max(1, height);
}

int MinimumIndent(const Tree& t)
{
    return IconSize(t.normal).cx + 3;
}

LRESULT VisibleCount(const Tree& t)
{
    RECT client{};
    GetClientRect(t.hwnd, &client);
    // Counts whole rows only: a client area 100 high with rows of 18 holds 5, and the partly shown
    // sixth is left out.
    return (client.bottom - client.top) / ItemHeight(t);
}

// --- Mouse and keys ---------------------------------------------------------------------

constexpr int kDragDistance = 4;     // beyond it a press becomes a drag
constexpr LONG kTypeAheadGap = 1000; // ms: letters typed closer join one search

// Answers the item a press at this point acts on, or 0. `flags` is filled in either case, so a
// caller can tell a hit on the expand button, which belongs to neither set of parts below and
// therefore gives 0.
Id At(Tree& t, LPARAM lParam, UINT& flags)
{
    TVHITTESTINFO info{POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}, 0, nullptr};
    HitTest(t, &info);
    flags = info.flags;
    if (!Alive(t))
        return 0;
    // With TVS_FULLROWSELECT the whole row takes the press; else the item's own parts.
    const UINT on = (GetWindowLongPtrW(t.hwnd, GWL_STYLE) & TVS_FULLROWSELECT)
                        ? TVHT_ONITEM | TVHT_ONITEMINDENT | TVHT_ONITEMRIGHT
                        : TVHT_ONITEM;
    return (flags & on) ? reinterpret_cast<Id>(info.hItem) : 0;
}

LRESULT NotifyPlain(Tree& t, UINT code)
{
    NMHDR nm{};
    return Notify(t, code, nm);
}

void ButtonDown(Tree& t, UINT message, LPARAM lParam)
{
    const HWND hwnd = t.hwnd;
    // Taking the focus sends messages and notifications before it returns, and the parent may
    // destroy the tree in one of them.
    if (GetFocus() != hwnd) {
        SetFocus(hwnd);
        if (!Alive(t))
            return;
    }
    UINT flags = 0;
    const Id id = At(t, lParam, flags);
    if (!Alive(t))
        return;
    // The button acts on the press itself. At gave 0 for it, so a second hit test supplies the
    // item. No press is recorded and no capture taken, so the release that follows is ignored and
    // the selection stays.
    if (message == WM_LBUTTONDOWN && (flags & TVHT_ONITEMBUTTON)) {
        TVHITTESTINFO info{POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}, 0, nullptr};
        HitTest(t, &info);
        if (Alive(t) && info.hItem)
            Expand(t, reinterpret_cast<Id>(info.hItem), TVE_TOGGLE, true);
        return;
    }
    // The press is remembered even with no item under it, since its release must still send
    // NM_CLICK or NM_RCLICK. The capture brings that release here even when the pointer has left
    // the window.
    t.pressed = message;
    t.pressItem = id;
    t.pressAt = POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    SetCapture(hwnd);
}

// The press is forgotten before the capture is released, because ReleaseCapture sends
// WM_CAPTURECHANGED, whose handler clears the same fields. Callers copy what they need from the
// press beforehand.
void EndPress(Tree& t)
{
    t.pressed = 0;
    t.pressItem = 0;
    if (GetCapture() == t.hwnd)
        ReleaseCapture();
}

void Hover(Tree& t, Id id)
{
    if (id == t.hot)
        return;
    // A leave request is good for one WM_MOUSELEAVE, so it is made anew each time the pointer
    // comes from no item onto one. That message in turn calls this with 0 to clear the highlight.
    if (id && !t.hot) {
        TRACKMOUSEEVENT track{sizeof(TRACKMOUSEEVENT), TME_LEAVE, t.hwnd, 0};
        TrackMouseEvent(&track);
    }
    t.hot = id;
    Repaint(t);
}

void MouseMove(Tree& t, LPARAM lParam)
{
    if (GetWindowLongPtrW(t.hwnd, GWL_STYLE) & TVS_TRACKSELECT) {
        UINT flags = 0;
        const Id id = At(t, lParam, flags);
        if (!Alive(t))
            return;
        Hover(t, id);
    }
    if (!t.pressed)
        return;
    const POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    // The press becomes a drag when either axis exceeds the distance. From a press at (10, 10), a
    // move to (14, 14) is still a click, and one to (15, 10) is a drag.
    if (std::abs(p.x - t.pressAt.x) <= kDragDistance && std::abs(p.y - t.pressAt.y) <= kDragDistance)
        return;
    const bool left = t.pressed == WM_LBUTTONDOWN;
    const Id id = t.pressItem;
    const POINT at = t.pressAt;
    // Ending the press first means that further moves start no second drag, and that the button's
    // release finds no press and so neither clicks nor selects.
    EndPress(t);
    if (!id || (GetWindowLongPtrW(t.hwnd, GWL_STYLE) & TVS_DISABLEDRAGDROP))
        return;
    NMTREEVIEWW nm{};
    nm.action = 0;
    // The item may have been deleted since the press; Describe then sends an empty one. ptDrag is
    // the point of the press, not the present position.
    nm.itemNew = Describe(t, Find(t, id));
    nm.ptDrag = at;
    Notify(t, left ? TVN_BEGINDRAGW : TVN_BEGINRDRAGW, nm.hdr);
}

void ButtonUp(Tree& t, UINT message, LPARAM lParam)
{
    const bool left = message == WM_LBUTTONUP;
    // A release without its own press does nothing. This covers the release after a drag, after a
    // press on the expand button, and after a double click.
    if (t.pressed != (left ? WM_LBUTTONDOWN : WM_RBUTTONDOWN))
        return;
    const Id id = t.pressItem;
    EndPress(t);
    if (left) {
        // A non-zero answer means the parent handled the click itself, and the selection is left
        // alone.
        if (NotifyPlain(t, NM_CLICK) || !Alive(t))
            return;
        if (!id || !Find(t, id))
            return;
        // A click on the label of the selected item edits it once no second click
        // came within the double-click time.
        if (id == t.caret && (GetWindowLongPtrW(t.hwnd, GWL_STYLE) & TVS_EDITLABELS)) {
            t.armed = id;
            SetTimer(t.hwnd, kEditTimer, GetDoubleClickTime());
            return;
        }
        Select(t, id, TVC_BYMOUSE, false);
        return;
    }
    if (NotifyPlain(t, NM_RCLICK) || !Alive(t))
        return;
    POINT screen{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    ClientToScreen(t.hwnd, &screen);
    // A right click changes no selection. The menu message goes to the tree's own window, in
    // screen coordinates as WM_CONTEXTMENU requires, and the default procedure passes it on to the
    // parent.
    SendMessageW(t.hwnd, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(t.hwnd), MAKELPARAM(screen.x, screen.y));
}

void DoubleClick(Tree& t, LPARAM lParam)
{
    // The first click of the pair may have armed label editing. Disarming it here keeps the editor
    // from opening on top of the double click's action.
    if (t.armed) {
        t.armed = 0;
        KillTimer(t.hwnd, kEditTimer);
    }
    if (NotifyPlain(t, NM_DBLCLK) || !Alive(t))
        return;
    UINT flags = 0;
    const Id id = At(t, lParam, flags);
    if (id && Alive(t))
        Expand(t, id, TVE_TOGGLE, true);
}

void ExpandAll(Tree& t, Id id)
{
    // The result is not used: a refused or needless expansion still goes on to the children that
    // exist. An item without any ends the recursion.
    Expand(t, id, TVE_EXPAND, true);
    if (!Alive(t) || !Find(t, id))
        return;
    for (const Id child : std::vector<Id>(Find(t, id)->children.begin(), Find(t, id)->children.end()))
        if (Find(t, child)) {
            ExpandAll(t, child);
            if (!Alive(t))
                return;
        }
}

void KeyDown(Tree& t, int vk)
{
    NMTVKEYDOWN nm{};
    nm.wVKey = WORD(vk);
    Notify(t, TVN_KEYDOWN, nm.hdr);
    if (!Alive(t))
        return;
    if (vk == VK_RETURN) {
        NotifyPlain(t, NM_RETURN);
        return;
    }
    // Taken after TVN_KEYDOWN, so changes the parent made in answer to the key are already in the
    // rows.
    const std::vector<Id> rows = Rows(t);
    if (rows.empty())
        return;
    const auto at = std::find(rows.begin(), rows.end(), t.caret);
    // With no visible selection the index is -1, so Down leads to row 0 without a case of its own;
    // Up needs one.
    const int index = at == rows.end() ? -1 : int(at - rows.begin());
    const int last = int(rows.size()) - 1;
    // One row less than fits, so a row of the old page stays in sight. With 6 rows fitting the
    // step is 5: from row 8 of 10, Page Down aims at 13 and moveTo clamps that to 9.
    const int page = std::max(1, int(VisibleCount(t)) - 1);
    const auto moveTo = [&](int i) {
        Select(t, rows[std::size_t(std::clamp(i, 0, last))], TVC_BYKEYBOARD, false);
    };
    Item* item = t.caret ? Find(t, t.caret) : nullptr;
    switch (vk) {
    case VK_UP:
        moveTo(index < 0 ? 0 : index - 1);
        break;
    case VK_DOWN:
        moveTo(index + 1);
        break;
    case VK_HOME:
        moveTo(0);
        break;
    case VK_END:
        moveTo(last);
        break;
    case VK_PRIOR:
        moveTo(index - page);
        break;
    case VK_NEXT:
        moveTo(index + page);
        break;
    case VK_RIGHT:
        // The first press opens a closed item, and a press on an open one steps to its first
        // child. Left mirrors this: it closes an open item, and from a closed one goes to the
        // parent.
        if (!item)
            moveTo(0);
        else if (!Expanded(*item) && ChildrenFlag(*item) != 0)
            Expand(t, item->id, TVE_EXPAND, true);
        else if (Expanded(*item) && !item->children.empty())
            Select(t, item->children.front(), TVC_BYKEYBOARD, false);
        break;
    case VK_LEFT:
        if (!item)
            moveTo(0);
        else if (Expanded(*item))
            Expand(t, item->id, TVE_COLLAPSE, true);
        else if (item->parent)
            Select(t, item->parent, TVC_BYKEYBOARD, false);
        break;
    case VK_ADD:
        if (item && !Expanded(*item))
            Expand(t, item->id, TVE_EXPAND, true);
        break;
    case VK_SUBTRACT:
        if (item && Expanded(*item))
            Expand(t, item->id, TVE_COLLAPSE, true);
        break;
    case VK_MULTIPLY:
        if (item)
            ExpandAll(t, item->id);
        break;
    default:
        break;
    }
}

// Letters select the next row whose text begins with what was typed within the gap.
void TypeAhead(Tree& t, char16_t c)
{
    const LONG now = GetMessageTime();
    if (t.typed.empty() || now - t.typedAt > kTypeAheadGap)
        t.typed.clear();
    t.typedAt = now;
    t.typed.push_back(c);
    const std::u16string prefix = t.typed;
    const std::vector<Id> rows = Rows(t);
    if (rows.empty())
        return;
    const auto at = std::find(rows.begin(), rows.end(), t.caret);
    const std::size_t from = at == rows.end() ? 0 : std::size_t(at - rows.begin());
    // One letter looks past the current row; a longer prefix may keep it.
    const std::size_t start = prefix.size() == 1 ? 1 : 0;
    // The search goes round all rows once. With 5 rows and row 3 selected, one letter tries 4, 0,
    // 1, 2, 3, so repeating it after a pause walks through the matches; a longer prefix tries 3,
    // 4, 0, 1, 2 and can stay put.
    for (std::size_t k = start; k < rows.size() + start; ++k) {
        const Id id = rows[(from + k) % rows.size()];
        // May call the parent. The rows are a copy, and one whose item was deleted meanwhile
        // yields an empty text, which no prefix matches.
        const std::u16string text = TextOf(t, id);
        if (!Alive(t))
            return;
        if (text.size() >= prefix.size() &&
            CompareStringW(LOCALE_USER_DEFAULT, NORM_IGNORECASE, text.data(), int(prefix.size()),
                           prefix.data(), int(prefix.size())) == CSTR_EQUAL) {
            Select(t, id, TVC_BYKEYBOARD, false);
            return;
        }
    }
}

// --- The procedure ---------------------------------------------------------------------------

LRESULT Message(Tree& t, UINT message, WPARAM wParam, LPARAM lParam)
{
    const HWND hwnd = t.hwnd;
    switch (message) {
    case WM_PAINT:
        Paint(t);
        return 0;
    case WM_ERASEBKGND:
        return 1; // the painting covers the client area
    case WM_SETREDRAW:
        DefWindowProcW(hwnd, message, wParam, lParam);
        t.redraw = wParam != 0;
        if (wParam)
            Repaint(t);
        return 0;
    case WM_SETFONT:
        t.font = reinterpret_cast<HFONT>(wParam);
        ++t.fonts;
        if (LOWORD(std::uintptr_t(lParam)))
            Repaint(t);
        return 0;
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(t.font);
    // Keeps a dialog from using the arrow keys and letters for its own navigation, so that KeyDown
    // and TypeAhead receive them.
    case WM_GETDLGCODE:
        return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case TVM_INSERTITEMW:
        return InsertItem(t, reinterpret_cast<const TVINSERTSTRUCTW*>(lParam));
    case TVM_DELETEITEM:
        return DeleteItem(t, reinterpret_cast<HTREEITEM>(lParam));
    case TVM_GETITEMW:
        return GetItem(t, reinterpret_cast<TVITEMW*>(lParam));
    case TVM_SETITEMW:
        return SetItem(t, reinterpret_cast<const TVITEMW*>(lParam));
    case TVM_GETCOUNT:
        return LRESULT(t.items.size());
    case TVM_EXPAND: {
        const Item* item = Named(t, reinterpret_cast<HTREEITEM>(lParam));
        return item ? Expand(t, item->id, wParam, false) : 0;
    }
    case TVM_GETNEXTITEM:
        return Next(t, wParam, reinterpret_cast<HTREEITEM>(lParam));
    case TVM_SELECTITEM:
        return SelectItem(t, wParam, reinterpret_cast<HTREEITEM>(lParam));
    case TVM_SORTCHILDREN:
        return SortChildren(t, reinterpret_cast<HTREEITEM>(lParam), wParam != 0);
    case TVM_SORTCHILDRENCB:
        return SortChildrenCallback(t, reinterpret_cast<const TVSORTCB*>(lParam), wParam != 0);
    case TVM_GETIMAGELIST:
        if (wParam == TVSIL_NORMAL)
            return reinterpret_cast<LRESULT>(t.normal);
        return wParam == TVSIL_STATE ? reinterpret_cast<LRESULT>(t.stateImages) : 0;
    case TVM_SETIMAGELIST: {
        HIMAGELIST* slot = wParam == TVSIL_NORMAL  ? &t.normal
                           : wParam == TVSIL_STATE ? &t.stateImages
                                                   : nullptr;
        if (!slot)
            return 0;
        HIMAGELIST previous = *slot;
        *slot = reinterpret_cast<HIMAGELIST>(lParam);
        // The indent only grows here: images 32 wide raise it to at least 35, and going back to
        // smaller ones does not lower it.
        t.indent = std::max(t.indent, MinimumIndent(t));
        Repaint(t);
        return reinterpret_cast<LRESULT>(previous);
    }
    case TVM_GETINDENT:
        return t.indent;
    case TVM_SETINDENT:
        t.indent = std::max(int(wParam), MinimumIndent(t));
        Repaint(t);
        return 0;
    case TVM_GETITEMHEIGHT:
        return ItemHeight(t);
    case TVM_SETITEMHEIGHT: {
        const LRESULT previous = ItemHeight(t);
        // Zero or a negative value, such as -1, returns to the height derived from font and
        // images. The answer is the effective height before the change, hence taken first.
        t.itemHeight = int(std::intptr_t(wParam)) > 0 ? int(wParam) : 0;
        Repaint(t);
        return previous;
    }
    case TVM_SETBKCOLOR: {
        const COLORREF previous = t.bk;
        t.bk = COLORREF(lParam);
        Repaint(t);
        // CLR_NONE is the 32-bit value 0xFFFFFFFF; converted directly to a 64-bit LRESULT it would
        // be 4294967295, so -1 is returned explicitly.
        return previous == CLR_NONE ? LRESULT(-1) : LRESULT(previous);
    }
    case TVM_GETVISIBLECOUNT:
        return VisibleCount(t);
    case TVM_GETITEMRECT: {
        // The item's handle comes in the rectangle's first bytes.
        auto* r = reinterpret_cast<RECT*>(lParam);
        if (!r) {
            SetLastError(87);
            return 0;
        }
        HTREEITEM h = nullptr;
        // Copied bytewise because a RECT need not be aligned for a pointer, and before ItemRect
        // writes its result over the same memory.
        std::memcpy(&h, r, sizeof h);
        const Item* item = Named(t, h);
        return item && ItemRect(t, item->id, wParam != 0, *r) ? 1 : 0;
    }
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
        ButtonDown(t, message, lParam);
        return 0;
    case WM_MOUSEMOVE:
        MouseMove(t, lParam);
        return 0;
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
        ButtonUp(t, message, lParam);
        return 0;
    case WM_LBUTTONDBLCLK:
        DoubleClick(t, lParam);
        return 0;
    case WM_MOUSELEAVE:
        Hover(t, 0);
        return 0;
    // Another window took the capture, so the release may never arrive here. Forgetting the press
    // prevents a later move from being taken for a drag.
    case WM_CAPTURECHANGED:
        t.pressed = 0;
        t.pressItem = 0;
        return 0;
    case WM_KEYDOWN:
        KeyDown(t, int(wParam));
        return 0;
    case WM_CHAR:
        // Leaves out the space and the control characters that also arrive as WM_CHAR, such as
        // Enter and Backspace, which would spoil the typed prefix.
        if (wParam > 0x20)
            TypeAhead(t, char16_t(wParam));
        return 0;
    case TVM_SETINSERTMARK: {
        // lParam the item (null: none), wParam true: after it.
        Id id = 0;
        if (lParam) {
            const Item* item = Named(t, reinterpret_cast<HTREEITEM>(lParam));
            if (!item)
                return 0;
            id = item->id;
        }
        t.insertMark = id;
        t.insertAfter = wParam != 0;
        Repaint(t);
        return 1;
    }
    case TVM_EDITLABELW:
    case TVM_EDITLABELA:
        return EditLabel(t, reinterpret_cast<HTREEITEM>(lParam));
    case TVM_ENDEDITLABELNOW:
        if (!t.edit)
            return 0;
        EndEdit(t, wParam != 0);
        return 1;
    case TVM_GETEDITCONTROL:
        return reinterpret_cast<LRESULT>(t.edit);
    case WM_TIMER:
        if (wParam == kEditTimer) {
            // A window timer repeats until it is killed, so this makes it fire once. The edit
            // begins only if the clicked item still exists and is still the selected one.
            KillTimer(hwnd, kEditTimer);
            const Id armed = t.armed;
            t.armed = 0;
            if (armed && Find(t, armed) && armed == t.caret)
                EditLabel(t, reinterpret_cast<HTREEITEM>(armed));
            return 0;
        }
        return DefWindowProcW(hwnd, message, wParam, lParam);
    case TVM_CREATEDRAGIMAGE: {
        const Item* item = Named(t, reinterpret_cast<HTREEITEM>(lParam));
        return item ? reinterpret_cast<LRESULT>(DragImage(t, item->id)) : 0;
    }
    case TVM_HITTEST:
        return HitTest(t, reinterpret_cast<TVHITTESTINFO*>(lParam));
    case TVM_ENSUREVISIBLE: {
        const Item* item = Named(t, reinterpret_cast<HTREEITEM>(lParam));
        if (!item)
            return 0;
        EnsureVisible(t, item->id);
        return 1;
    }
    case WM_VSCROLL:
    case WM_HSCROLL:
        // Editing is cancelled before the rows move, and since that may run the parent's code the
        // tree is tested again before scrolling.
        EndEdit(t, false);
        return Alive(t) ? Scroll(t, message, wParam) : 0;
    case WM_MOUSEWHEEL:
        EndEdit(t, false);
        return Alive(t) ? Wheel(t, wParam) : 0;
    case WM_SIZE:
        UpdateBars(t);
        InvalidateRect(hwnd, nullptr, 1);
        return 0;
    case WM_ENABLE:
        Repaint(t);
        return 0;
    case WM_SETFOCUS: {
        // The state is set and the repaint requested before the parent is told, so nothing touches
        // the tree after the notification.
        t.focused = true;
        Repaint(t);
        NMHDR nm{};
        Notify(t, NM_SETFOCUS, nm);
        return 0;
    }
    case WM_KILLFOCUS: {
        t.focused = false;
        Repaint(t);
        NMHDR nm{};
        Notify(t, NM_KILLFOCUS, nm);
        return 0;
    }
    default:
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }
}

} // namespace tv

using namespace tv;

LRESULT TreeViewProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    return Trees().Dispatch(hwnd, message, wParam, lParam,
                            [](Tree& t, UINT m, WPARAM w, LPARAM l) -> LRESULT {
                                if (m == WM_DESTROY) {
                                    // The items go with their notices while the parent can still take them;
                                    // the selection goes without any.
                                    const HWND hwnd = t.hwnd;
                                    // Clearing the caret first keeps DeleteItems from passing the
                                    // selection from item to item while the window is going away.
                                    t.caret = 0;
                                    EndEdit(t, false); // when the focus left it, the editing ended already
                                    if (Alive(t) && !t.roots.empty())
                                        DeleteItems(t, std::vector<Id>(t.roots.begin(), t.roots.end()));
                                    // Uses the copied window handle, since the tree may have gone
                                    // during the notifications above.
                                    return DefWindowProcW(hwnd, m, w, l);
                                }
                                return Message(t, m, w, l);
                            });
}

} // namespace platform::comctl
