// The built-in table descriptions of the SQL back end, compiled into the library as
// data resources of ASCII XML text, each with the root "Tables":
//
//   | id   | content                                                          |
//   |------|------------------------------------------------------------------|
//   | 1037 | the service tables every store has (after an XML declaration)    |
//   | 1038 | "DefaultDocumentTable": what every document table starts with    |
//   | 1039 | "DefaultHistoryTable": what every history table starts with      |
#pragma once

#include <Textura_String.h>

namespace KelmarDB_SqlScriptGen {

enum : long
{
    IDR_SQLSCRIPTGEN_SERVICETABLES = 1037,
    IDR_SQLSCRIPTGEN_DEFAULTDOCUMENTTABLE = 1038,
    IDR_SQLSCRIPTGEN_DEFAULTHISTORYTABLE = 1039,
};

// The description's bytes from this library's module, widened from the ANSI code
// page. A resource the library lacks raises the resource-loading error.
Textura::StringT<char16_t> LoadTableDescription(long resourceId);

} // namespace KelmarDB_SqlScriptGen
