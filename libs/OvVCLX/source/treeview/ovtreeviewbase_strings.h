// The tree view base's strings and bitmaps (ovtreeviewbase_resources.cpp), with the
// edit commands' captions and pictures it shares with the edits.
#pragma once

namespace orvBasePkg::TreeViewRes {

enum : unsigned
{
    IDS_MSG_COPY = 1009,
    IDS_MSG_COPY_EX = 1010,
    IDS_MSG_CUT = 1011,
    IDS_MSG_CUT_EX = 1012,
    IDS_MSG_DELETE = 1013,
    IDS_MSG_DELETE_EX = 1014,
    IDS_CUT = 1033,
    IDS_COPY = 1034,
    IDS_PASTE = 1035,
    IDS_DELETE = 1036,
    IDS_TO_FIRST_ROW = 1041,
    IDS_TO_PREV_ROW = 1042,
    IDS_TO_NEXT_ROW = 1043,
    IDS_TO_LAST_ROW = 1044,
};

// 16 x 16 on clFuchsia.
enum : unsigned
{
    IDB_FIRST_ROW = 1001,
    IDB_PREV_ROW = 1002,
    IDB_NEXT_ROW = 1003,
    IDB_LAST_ROW = 1004,
    IDB_DELETE = 1005,
    IDB_CUT = 1008,
    IDB_COPY = 1009,
    IDB_PASTE = 1010,
};

} // namespace orvBasePkg::TreeViewRes
