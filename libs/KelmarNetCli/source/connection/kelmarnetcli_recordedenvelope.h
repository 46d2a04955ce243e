// The answer's envelope in a record of its text, for the readers that build documents
// from such a record instead of the parse.
#pragma once

#include <kelmardoc_xmlrecording.h>
#include <kelmarnetcli_xmlresponsereader.h>

namespace KelmarNetCli {

// Whether the record begins with the start of a successful "Response" that answers
// `reader`'s request, as the response reader takes it: only the request id and the
// result, no namespace declaration.
bool IsSuccessEnvelope(const KelmarDoc::Private::XMLRecording& recording, const XMLResponseReader& reader);

} // namespace KelmarNetCli
