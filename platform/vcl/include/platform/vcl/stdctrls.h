// The class library's standard controls: labels, edits, memos, buttons, check boxes,
// radio buttons, group boxes, list boxes, combo boxes and scroll bars.
#pragma once

#include "platform/vcl/vcl_accel.h"
#include "platform/vcl/vcl_buttons_std.h"
#include "platform/vcl/vcl_checkbox.h"
#include "platform/vcl/vcl_combobox.h"
#include "platform/vcl/vcl_edit.h"
#include "platform/vcl/vcl_groupbox.h"
#include "platform/vcl/vcl_label.h"
#include "platform/vcl/vcl_listbox.h"
#include "platform/vcl/vcl_memo.h"
#include "platform/vcl/vcl_radiobutton.h"
#include "platform/vcl/vcl_scrollbar.h"
#include "platform/vcl/vcl_stdregister.h"
