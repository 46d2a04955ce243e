// The stand-in's string table: the class library's English texts with their German
// translations, compiled into the stand-in's own module.
#pragma once

#include "platform/vcl/vcl_exceptions.h"
#include "platform/vcl/vcl_sysutils.h"

#include <Textura_Resources.h>

namespace Vcl::Private {

enum ResourceId : unsigned
{
    // The graphics unit's texts (vcl_graphicstexts.cpp).
    IDS_INVALID_INTEGER = 1201,
    IDS_NO_CANVAS_HANDLE,
    IDS_OUT_OF_RESOURCES,
    IDS_INVALID_BITMAP,
    IDS_INVALID_ICON,
    IDS_UNKNOWN_EXTENSION,
    IDS_CHANGE_ICON_SIZE,
    IDS_SCANLINE_INDEX,
    IDS_BITMAPS,
    IDS_ICONS,

    // The image lists' texts (vcl_imagelist.cpp).
    IDS_IMAGE_INDEX = 1301,
    IDS_IMAGE_READ,
    IDS_IMAGE_WRITE,
    IDS_INSERT_IMAGE,
    IDS_REPLACE_IMAGE,
    IDS_INVALID_IMAGE_LIST,

    // The controls' texts (vcl_wincontrol.cpp).
    IDS_PARENT_REQUIRED = 1401,
    IDS_CONTROL_PARENT_SELF,

    // The forms' texts (vcl_form_focus.cpp).
    IDS_CANNOT_FOCUS = 1501,
    IDS_CANNOT_DRAG_FORM, // vcl_drag.cpp

    // Modal showing (vcl_modal.cpp).
    IDS_CANNOT_SHOW_MODAL = 1801,

    // The standard controls' texts (vcl_itemstrings.cpp, vcl_scrollbar.cpp).
    IDS_INSERT_LINE_ERROR = 2201,
    IDS_SCROLLBAR_RANGE,

    // The common controls' texts (vcl_progressbar.cpp).
    IDS_PROGRESSBAR_RANGE = 2701,

    // The multiple-document forms' texts (vcl_mdi.cpp).
    IDS_NO_MDI_FORM = 2801,
    IDS_MDI_CHILD_NOT_VISIBLE,
    IDS_MDI_SELECT_WINDOW,

    // The drag cursors' masks, bitmaps (vcl_cursors.cpp).
    IDB_DRAG_CURSOR = 1601,
    IDB_MULTIDRAG_CURSOR,
    IDB_NODROP_CURSOR,

    // The clipboard's texts (vcl_clipbrd.cpp).
    IDS_CANNOT_OPEN_CLIPBOARD = 2101,
    IDS_UNSUPPORTED_CLIPBOARD,
    // The dialogs' texts (vcl_dialogs.cpp).
    IDS_OPEN_TITLE = 2111,
    IDS_SAVE_AS_TITLE,
    IDS_PATH_NOT_FOUND,
    IDS_FILE_NOT_FOUND,
    IDS_CREATE_PROMPT,
    IDS_READ_ONLY_FILE,
    IDS_OVERWRITE_PROMPT,
    IDS_NAME_NOT_NARROW,
    // The message-box form's buttons and caption (vcl_msgform.cpp).
    IDS_MSG_OK = 2121,
    IDS_MSG_CANCEL,
    IDS_MSG_ABORT,
    IDS_MSG_RETRY,
    IDS_MSG_IGNORE,
    IDS_MSG_YES,
    IDS_MSG_NO,
    IDS_MSG_TRY_AGAIN,
    IDS_MSG_CONTINUE,
    IDS_MSG_ERROR_CAPTION,

    // The grids' texts (vcl_grids.cpp).
    IDS_FIXED_COL_TOO_BIG = 2601,
    IDS_FIXED_ROW_TOO_BIG,

    // The tree view's texts (vcl_treeview_nodes.cpp).
    IDS_INVALID_TREE_INDEX = 2001,
    IDS_INVALID_TREE_DATA,
    IDS_MOVE_INTO_ITSELF,
    // The short-cuts' texts (vcl_shortcuts.cpp).
    IDS_SC_SHIFT = 1901,
    IDS_SC_CTRL,
    IDS_SC_ALT,
    IDS_SC_BKSP,
    IDS_SC_TAB,
    IDS_SC_ESC,
    IDS_SC_ENTER,
    IDS_SC_SPACE,
    IDS_SC_PGUP,
    IDS_SC_PGDN,
    IDS_SC_END,
    IDS_SC_HOME,
    IDS_SC_LEFT,
    IDS_SC_UP,
    IDS_SC_RIGHT,
    IDS_SC_DOWN,
    IDS_SC_INS,
    IDS_SC_DEL,

    // The extended controls' texts (vcl_extctrlstexts.cpp).
    IDS_NO_TIMERS = 2501,
    IDS_IMAGE_NOT_BITMAP,

    // The menus' texts (vcl_menuitem.cpp).
    IDS_MENU_REINSERTED = 1951,
    IDS_MENU_INDEX_ERROR,
    IDS_MENU_NOT_FOUND,

    // The localisation kit's texts (vcl_reslang.cpp).
    IDS_RESLANG_CAPTION = 3001,
    IDS_RESLANG_OK,
    IDS_RESLANG_CANCEL,
    IDS_RESLANG_UNAVAILABLE,

    IDS_OPERATION_ABORTED = 1001,
    IDS_OS_ERROR,
    IDS_UNKNOWN_OS_ERROR,
    IDS_ASSIGN_ERROR,
    IDS_READ_ONLY_PROPERTY,
    IDS_INVALID_PROPERTY_VALUE,
    IDS_INVALID_PROPERTY_ELEMENT,
    IDS_UNKNOWN_PROPERTY,
    IDS_INVALID_PROPERTY_TYPE,
    IDS_INVALID_NAME,
    IDS_DUPLICATE_NAME,
    IDS_CLASS_NOT_FOUND,
    IDS_DUPLICATE_CLASS,
    IDS_LIST_INDEX_ERROR,
    IDS_DUPLICATE_STRING,
    IDS_SORTED_LIST_ERROR,
    IDS_INVALID_CAST,
    IDS_READ_ERROR,
    IDS_WRITE_ERROR,
    IDS_SEEK_ERROR,
    IDS_SEEK_NOT_IMPLEMENTED,
    IDS_MEMORY_STREAM_ERROR,
    IDS_FOPEN_ERROR,
    IDS_FCREATE_ERROR,
    IDS_RES_NOT_FOUND,
    IDS_CANT_WRITE_RESOURCE_STREAM,
    IDS_INVALID_STREAM_FORMAT,
    IDS_INVALID_PROPERTY_PATH,
    IDS_PROPERTY_READ_ERROR,
    IDS_ANCESTOR_NOT_FOUND,
    IDS_PARSE_ERROR,
    IDS_IDENTIFIER_EXPECTED,
    IDS_STRING_EXPECTED,
    IDS_NUMBER_EXPECTED,
    IDS_CHAR_EXPECTED,
    IDS_SYMBOL_EXPECTED,
    IDS_INVALID_BINARY,
    IDS_INVALID_STRING,
};

// The text in the current language.
AnsiString ResText(ResourceId id);

// Raises E with the text of `id`, formatted with the arguments when there are any.
template <class E, class... A>
[[noreturn]] void ErrRes(ResourceId id, const A&... args)
{
    RaiseText<E>(ResText(id), args...);
}

} // namespace Vcl::Private
