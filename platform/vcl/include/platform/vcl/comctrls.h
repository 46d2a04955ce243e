// The class library's common controls unit: the tree view (vcl_treeview.h), the list
// view (vcl_listview.h) and the
// rich edit (vcl_richedit.h).
#pragma once

#include "platform/vcl/vcl_listview.h"
#include "platform/vcl/vcl_richedit.h"
#include "platform/vcl/vcl_treeview.h"
