// The class library's common controls unit: the tree view (vcl_treeview.h).
#pragma once

#include "platform/vcl/vcl_treeview.h"
