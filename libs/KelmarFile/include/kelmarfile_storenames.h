// The one check of a text that becomes a part of a path inside a store: a
// document type's table name (a folder of "docs" and of "history") or a document
// key's text (a file and a history folder). A text that passes names exactly one
// entry directly inside its folder: it cannot climb out of the storage folder,
// name the folder itself, or collide with the store's marker and lock files.
#pragma once

#include <Textura_String.h>

namespace KelmarFile {

enum class StoreNamePart
{
    TableName,
    DocumentKey,
};

// Refused: the empty text, "." and "..", a text holding "/", "\", a control
// character (NUL included) or an unpaired UTF-16 surrogate, and the store's own
// names ".kelmar", ".kelmarstorage" and ".lock" in any letter case; a key text
// also when it holds ":". Raises "Document key '<text>' cannot name a file or
// folder of the store." ("Table name ..." for a table).
void CheckStoreNamePart(const Textura::StringT<char16_t>& text, StoreNamePart what);

} // namespace KelmarFile
