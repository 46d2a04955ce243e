// The state of a "SysListView32" window and what its units share: the items,
// columns and their notices (comctl_listview), the geometry, scrolling and painting
// (comctl_listview_paint).
#pragma once

#include "comctl_internal.h"

#include <cstdint>
#include <string>
#include <vector>

namespace platform::comctl::lv {

constexpr UINT kStoredState =
    LVIS_FOCUSED | LVIS_SELECTED | LVIS_CUT | LVIS_DROPHILITED | LVIS_OVERLAYMASK | LVIS_STATEIMAGEMASK;
constexpr int kPadding = 2;       // each side of a label's text and before a row's first image
constexpr int kHeaderPadding = 6; // each side of a header item's text
constexpr int kListGap = 8;       // list and small-icon cells: beyond the widest label and the image
constexpr int kCheckBox = 16;
inline constexpr std::uintptr_t kEditTimer = 0x7EED; // the cell of a check box without a state image list

struct Item
{
    std::u16string text;
    bool textCallback = false;
    int image = 0;
    LPARAM lParam = 0;
    UINT state = 0;
    std::vector<std::u16string> sub; // by sub-item number; [0] unused
    std::vector<bool> subCallback;   // the sub-item's text is asked by LVN_GETDISPINFOW
    std::vector<int> subImage;       // the sub-item's small image, -1 none
};

struct Column
{
    int fmt = LVCFMT_LEFT;
    int subItem = 0;
};

struct List
{
    HWND hwnd = nullptr;
    HWND header = nullptr;
    std::vector<Item> items;
    std::vector<Column> columns; // their texts and widths are the header's
    HIMAGELIST normal = nullptr, small = nullptr, stateImages = nullptr;
    DWORD exStyle = 0;
    HFONT font = nullptr;
    bool focused = false;
    bool redraw = true;
    bool placing = false;
    // The style the header and bars were last placed for: a change of the view (or of
    // LVS_NOCOLUMNHEADER) through SetWindowLongPtrW places them again at the next paint.
    DWORD placedFor = 0;
    int top = 0;          // report: the first row shown; list: the first column's first item
    int scrollX = 0;      // pixels across (report, list columns) or down (icon views)
    int listWidth = 0;    // LVM_SETCOLUMNWIDTH's in list view; 0: the widest label's
    int widestLabel = -1; // the widest label's text width, -1 until measured
    int wheel = 0;        // the wheel's turn not yet scrolled
    int anchor = -1;      // where Shift extends from
    int hot = -1;         // the item under the pointer, with LVS_EX_TRACKSELECT
    // The mouse: the item a button went down on, where, and which button.
    UINT pressed = 0;
    int pressItem = -1;
    POINT pressAt{};
    bool pressArms = false; // on the label of the item focused and selected before it
    // Label editing: the "Edit" child and its item; `armed` the item a click on the
    // focused selected label will edit once the double-click time has passed.
    HWND edit = nullptr;
    int editItem = -1;
    bool ending = false;
    int armed = -1;
    std::u16string typed; // the letters typed so far, and when the last came
    LONG typedAt = 0;
};

List* StateOf(HWND hwnd);
bool Alive(const List& l);
DWORD Style(const List& l);
DWORD View(const List& l);
RECT Client(const List& l);
LRESULT Notify(List& l, UINT code, NMHDR& header);
void Repaint(List& l);
int Count(const List& l);
bool Valid(const List& l, int i); // else error 87

// The item's text (sub-item 0) or a sub-item's, asking LVN_GETDISPINFOW for a callback.
std::u16string TextOf(List& l, int i, int subItem);
int ImageOf(List& l, int i);
// A sub-item's small image (subItem > 0), -1 for none.
int SubImageOf(const List& l, int i, int subItem);
UINT StateImage(const Item& item);
// The header's width of column i (0 out of range).
int ColumnWidth(const List& l, int i);
std::u16string ColumnText(const List& l, int i);

// Changes item i's state bits of `mask` (i = -1: every item, in index order), with
// the pair of notices for each item that changes; the focus leaves the item that had
// it and LVS_SINGLESEL's selection the items that had it, first and in index order.
// Answers FALSE when a notice refused or the list went.
bool SetState(List& l, int i, UINT state, UINT mask);

// Label editing (comctl_listview_edit): the edit's window, null when refused.
LRESULT EditLabel(List& l, int i);
void EndEdit(List& l, bool cancel);

// Geometry, scrolling and painting (comctl_listview_paint).
int RowHeight(const List& l);
int HeaderHeight(const List& l);
// Places the header for the view and the client width.
void LayoutHeader(List& l);
int CellWidth(List& l); // list and small-icon views
bool ItemRect(List& l, int i, int code, RECT& out);
bool SubItemRect(List& l, int i, int column, int code, RECT& out);
LRESULT HitTest(List& l, LVHITTESTINFO* info, bool subItems);
void EnsureVisible(List& l, int i, bool partial);
int TopIndex(List& l);
int CountPerPage(List& l);
LRESULT ScrollBy(List& l, int dx, int dy);
void UpdateBars(List& l);
LRESULT Scroll(List& l, UINT message, WPARAM wParam);
LRESULT Wheel(List& l, WPARAM wParam);
void Paint(List& l);
// LVSCW_AUTOSIZE and LVSCW_AUTOSIZE_USEHEADER of column i.
int AutoWidth(List& l, int i, bool useHeader);

} // namespace platform::comctl::lv
