// The class library's common controls unit: the tree view (vcl_treeview.h), the list
// view (vcl_listview.h), the rich edit (vcl_richedit.h), the progress bar
// (vcl_progressbar.h), the status bar (vcl_statusbar.h), the tab and page controls
// (vcl_tabcontrol.h, vcl_pagecontrol.h), the tool bar (vcl_toolbar.h), the hint
// window (vcl_hintwindow.h) and the bars' registration (vcl_barregister.h).
#pragma once

#include "platform/vcl/vcl_barregister.h"
#include "platform/vcl/vcl_coolbar.h"
#include "platform/vcl/vcl_hintwindow.h"
#include "platform/vcl/vcl_listview.h"
#include "platform/vcl/vcl_pagecontrol.h"
#include "platform/vcl/vcl_pagescroller.h"
#include "platform/vcl/vcl_progressbar.h"
#include "platform/vcl/vcl_richedit.h"
#include "platform/vcl/vcl_statusbar.h"
#include "platform/vcl/vcl_tabcontrol.h"
#include "platform/vcl/vcl_toolbar.h"
#include "platform/vcl/vcl_treeview.h"
