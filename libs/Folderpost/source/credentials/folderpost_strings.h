// The ids of the library's string table and bitmaps (folderpost_resources.cpp), read
// from the library's own module.
#pragma once

#include <Textura_String.h>

namespace Folderpost::Private {

enum : unsigned
{
    IDS_CONFIRM_DELETE_LOCATION_FMT = 1000,
    IDS_MSGBOX_CAPTION_ATTENTION = 1001,
    IDS_FORM_IMPORT_DIALOG_CAPTION = 1002,
    IDS_FORM_IMPORT_DIALOG_TITLE = 1003,
    IDS_FORM_IMPORT_DIALOG_DESCRIPTION = 1004,
    IDS_BUTTON_OPEN_CAPTION = 1005,
    IDS_BUTTON_SAVE_CAPTION = 1006,
    IDS_FORM_EXPORT_DIALOG_CAPTION = 1007,
    IDS_FORM_EXPORT_DIALOG_TITLE = 1008,
    IDS_FORM_EXPORT_DIALOG_DESCRIPTION = 1009,
    IDS_CONFIRM_OVERWRITE_LOCATION_FMT = 1010,
    IDS_INFORMATION_CAPTION = 1011,
    IDS_INFORMATION_CAPTION_FMT = 1012,
    IDS_WEBDAVCOLLECTIONS = 1013,
    IDS_PASSWORD_NOT_DECRYPTED_FMT = 1014,
    IDS_PROPERTY_CREATIONDATE = 1100,
    IDS_PROPERTY_DISPLAYNAME = 1101,
    IDS_PROPERTY_CONTENTTYPE = 1102,
    IDS_PROPERTY_SIZE = 1103,
};

// 16 x 16, magenta transparent. The tree's: network root, folder with globe (a
// location), closed folder, open folder, red ball (an error).
enum : unsigned
{
    IDB_TREE_FIRST = 20000,
    IDB_TREE_COUNT = 5,
    // The actions' images in ImageList order: view menu, information, new, delete,
    // edit.
    IDB_ACTION_FIRST = 20100,
    IDB_ACTION_COUNT = 5,
};

// The text of `id` in the thread's language; a missing id raises the loader's error.
Textura::StringT<char16_t> LoadLibraryString(unsigned id);

} // namespace Folderpost::Private
