// What the two downloads of this folder share: their rows of the request table, the
// reading of a raw date-time value, and the compression of what they send.
#pragma once

#include <kelmarnetsrv_xmlrequestreader.h>

#include <Chronel_DateTime.h>
#include <Streams_Interfaces.h>
#include <Textura_String.h>
#include <markwell_xmlcontenthandler.h>

namespace KelmarNetSrv {

// "DownloadDefinitionSet" and "DownloadDataLog", added by the server object after the
// rows of the documents folder.
void AddRequestRows_downloads(RequestTable& table);

namespace Downloads_ {

// The value of a date-time as the wire carries it: a signed 64-bit integer, decimal
// unless the text carries a radix prefix; text that does not begin with a number
// gives 0, and what follows the number is ignored.
Chronel::DateTime ReadDateTimeValue(const Markwell::XMLView& text);

// Deflates everything from `in` into `out` as one zlib stream at level 3. A failure
// raises, naming `what` was compressed; what `out` holds then is of no use.
using Compression = void (*)(const Streams::IReadStreamPtr& in, const Streams::IWriteStreamPtr& out,
                             const Textura::StringT<char16_t>& what);
void Compress(const Streams::IReadStreamPtr& in, const Streams::IWriteStreamPtr& out,
              const Textura::StringT<char16_t>& what);
// For tests: installs the compression of both downloads (null: the library's own)
// and answers the one it replaces. Process-wide; set it while no download runs.
Compression SetCompression_(Compression compression);

} // namespace Downloads_
} // namespace KelmarNetSrv
