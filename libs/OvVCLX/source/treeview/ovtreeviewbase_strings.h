// The tree view base's strings and bitmaps (ovtreeviewbase_resources.cpp); the edit
// commands' captions and pictures are the edits' own (base/ovvclx_strings.h).
#pragma once

#include "base/ovvclx_strings.h"

namespace orvBasePkg::TreeViewRes {

enum : unsigned
{
    IDS_MSG_COPY = 1009,
    IDS_MSG_COPY_EX = 1010,
    IDS_MSG_CUT = 1011,
    IDS_MSG_CUT_EX = 1012,
    IDS_MSG_DELETE = 1013,
    IDS_MSG_DELETE_EX = 1014,
    IDS_CUT = Private::IDS_CUT,
    IDS_COPY = Private::IDS_COPY,
    IDS_PASTE = Private::IDS_PASTE,
    IDS_DELETE = Private::IDS_DELETE,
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
    IDB_DELETE = Private::IDB_EDIT_DELETE,
    IDB_CUT = Private::IDB_EDIT_CUT,
    IDB_COPY = Private::IDB_EDIT_COPY,
    IDB_PASTE = Private::IDB_EDIT_PASTE,
};

} // namespace orvBasePkg::TreeViewRes
