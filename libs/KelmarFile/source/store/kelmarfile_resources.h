// The string table of the file back end and the loader of its texts.
#pragma once

#include <Textura_String.h>

namespace KelmarFile {
namespace Private {

enum : unsigned
{
    IDS_SESSION_IS_NOT_CONNECTED = 1003,
    IDS_COULD_NOT_CREATE_DOC_EXISTS = 1011,
    IDS_COULD_NOT_RETRIEVE_LOCK_STATE = 1012,
    IDS_DOCUMENT_KEY_CANNOT_NAME_STORE_PATH = 1100,
    IDS_TABLE_NAME_CANNOT_NAME_STORE_PATH = 1101,
};

// The text of an entry in the current language; a missing entry raises the
// descriptive resource error naming `idText`.
Textura::StringT<char16_t> LoadStringW(unsigned id, const char* idText);

// Writes "<text>" to the debugger output (off unless the process enables it).
void Trace(const char* text);

} // namespace Private
} // namespace KelmarFile
