// The string-table entries of persistent documents and the message that lists the
// fields a save refuses.
#pragma once

#include <kelmardoc_document.h>

namespace KelmarDoc {
namespace Private {

enum : unsigned
{
    IDS_INCOMPLETE_DOCUMENT = 1014,
    IDS_LIST_TRUNCATED = 1015,
    IDS_WRONG_DESCRIPTORS = 1022,
};

// The header and two line ends, then a "Block: " line for each change of block and a
// " - " line for each of the first ten entries ("<block key>/<field path>"), then
// "[list truncated]" when there are more.
Document::String BuildFieldListMessage(const Document& document,
                                       const vosk::ArrayT<Document::String>& entries,
                                       const Document::String& header);
// Raises an EmptyRequiredFieldsErrorInfo of that message under the header of the
// entry (filled with the document key), naming the first entry; `entries` is not
// empty.
[[noreturn]] void ThrowFieldListError(const Document& document, const vosk::ArrayT<Document::String>& entries,
                                      unsigned headerID, const char* headerName);

} // namespace Private
} // namespace KelmarDoc
