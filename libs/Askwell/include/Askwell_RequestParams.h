// The parameters a dynamic request cannot do without. A request that comes from
// outside (a client of the document server) may leave any of them out; the handler
// then answers with a text that names the parameter and the request, never with the
// assertion of a condition that only the handler's own code knows.
#pragma once

#include <Askwell_RequestInterfaces.h>
#include <Textura_String.h>

namespace Askwell {

// "Request 'name' of 'uri' needs the parameter 'parameter'." (a plain error).
[[noreturn]] void ThrowMissingParam(const IDynamicRequest& request, const char16_t* parameter);

// The parameter's value; a missing one, or one that holds nothing, raises the error
// above.
QueryValue RequiredParam(const IDynamicRequest& request, const char16_t* parameter);

// The parameter's text (a value of another kind converted, its conversion error
// raised); a missing parameter, or an empty text, raises the error above.
Textura::StringT<char16_t> RequiredTextParam(const IDynamicRequest& request, const char16_t* parameter);

} // namespace Askwell
