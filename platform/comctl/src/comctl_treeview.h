// The state of a "SysTreeView32" window and what its units share: the items and
// their notices (comctl_treeview), the geometry, scrolling and painting
// (comctl_treeview_paint).
#pragma once

#include "comctl_internal.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace platform::comctl::tv {

using Id = std::uintptr_t;
// An item's children or the roots: a deque, so that the first goes as cheaply as the
// last and deleting a whole list front first (the notices' order) stays linear.
using IdList = std::deque<Id>;

constexpr int kDefaultIndent = 19;
constexpr UINT kStoredState =
    TVIS_CUT | TVIS_BOLD | TVIS_EXPANDED | TVIS_EXPANDEDONCE | TVIS_OVERLAYMASK | TVIS_STATEIMAGEMASK;
constexpr int kChildrenAuto = -2; // cChildren never set: the item has a button while it has children

struct Item
{
    Id id = 0;
    Id parent = 0;
    IdList children;
    std::u16string text;
    bool textCallback = false;
    int image = 0;
    int selectedImage = 0;
    int cChildren = kChildrenAuto;
    LPARAM lParam = 0;
    UINT state = 0; // kStoredState bits only; selection and drop highlight are the tree's
    // The width of the item's own text in the tree's font, once measured: valid while
    // `labelFonts` is the tree's `fonts` (-1: not measured since the text changed).
    mutable int labelWidth = -1;
    mutable unsigned labelFonts = 0;
};

struct Tree
{
    HWND hwnd = nullptr;
    std::unordered_map<Id, std::unique_ptr<Item>> items;
    IdList roots;
    Id caret = 0;
    Id drop = 0;
    Id top = 0; // the first visible row
    HIMAGELIST normal = nullptr;
    HIMAGELIST stateImages = nullptr;
    int indent = kDefaultIndent;
    int itemHeight = 0;     // TVM_SETITEMHEIGHT's, 0: the default
    COLORREF bk = CLR_NONE; // TVM_SETBKCOLOR's, CLR_NONE: COLOR_WINDOW
    HFONT font = nullptr;
    bool focused = false;
    int scrollX = 0;      // pixels
    int wheel = 0;        // the wheel's turn not yet scrolled
    bool placing = false; // the scroll bars are being shown or hidden
    unsigned fonts = 0;   // counts WM_SETFONT: a label width measured before is stale
    // WM_SETREDRAW: while off, changes leave the bars for when it comes back on (the
    // widest row is measured over every shown row, too dear for each of many changes).
    bool redraw = true;
    // The mouse: the item a button went down on, where (client coordinates), and
    // which button (WM_LBUTTONDOWN or WM_RBUTTONDOWN; 0: none).
    UINT pressed = 0;
    Id pressItem = 0;
    POINT pressAt{};
    // Label editing (comctl_treeview_edit): the "Edit" child over the label and its
    // item; `armed` the item a click on the selected label will edit once the
    // double-click time has passed.
    HWND edit = nullptr;
    Id editItem = 0;
    bool ending = false;
    Id armed = 0;
    Id hot = 0;        // TVS_TRACKSELECT: the item under the pointer
    Id insertMark = 0; // TVM_SETINSERTMARK's item, drawn after it with insertAfter
    bool insertAfter = false;
    std::u16string typed; // the letters typed so far, and when the last came
    LONG typedAt = 0;
};

// What TVN_GETDISPINFOW answers for the callback fields of `mask`.
struct Shown
{
    std::u16string text;
    int image = 0;
    int selectedImage = 0;
    int cChildren = 0;
};

Item* Find(Tree& t, Id id);
bool Alive(const Tree& t);
bool Expanded(const Item& item);
// Every ancestor expanded.
bool Visible(Tree& t, const Item& item);
// The rows shown when everything fits: the walk of the expanded items.
std::vector<Id> Rows(Tree& t);
UINT FullState(const Tree& t, const Item& item);
int ChildrenFlag(const Item& item);
// The item's fields of `mask`, asking TVN_GETDISPINFOW for its callbacks.
Shown Ask(Tree& t, Id id, UINT mask);
LRESULT Notify(Tree& t, UINT code, NMHDR& header);
void Repaint(Tree& t);
int ItemHeight(const Tree& t);

Item* Named(Tree& t, HTREEITEM h); // null with error 87
std::u16string TextOf(Tree& t, Id id);
Tree* StateOf(HWND hwnd);

// Label editing (comctl_treeview_edit).
inline constexpr std::uintptr_t kEditTimer = 0x7EED;
LRESULT EditLabel(Tree& t, HTREEITEM h);
// Ends the editing, with the text unless `cancel`; nothing without one.
void EndEdit(Tree& t, bool cancel);

// Geometry, scrolling and painting (comctl_treeview_paint).
int Level(Tree& t, const Item& item);
// The row's rectangle (client coordinates, scrolled); false for an item not shown.
bool ItemRect(Tree& t, Id id, bool label, RECT& out);
LRESULT HitTest(Tree& t, TVHITTESTINFO* info);
void EnsureVisible(Tree& t, Id id);
void UpdateBars(Tree& t);
LRESULT Scroll(Tree& t, UINT message, WPARAM wParam);
LRESULT Wheel(Tree& t, WPARAM wParam);
void Paint(Tree& t);
// TVM_CREATEDRAGIMAGE: a new list (the caller's) of one image, the item's image and
// label.
HIMAGELIST DragImage(Tree& t, Id id);

} // namespace platform::comctl::tv
