// The class library's common controls unit: the tree view (vcl_treeview.h), the rich
// edit (vcl_richedit.h), the progress bar (vcl_progressbar.h) and the status bar
// (vcl_statusbar.h).
#pragma once

#include "platform/vcl/vcl_progressbar.h"
#include "platform/vcl/vcl_richedit.h"
#include "platform/vcl/vcl_statusbar.h"
#include "platform/vcl/vcl_treeview.h"
