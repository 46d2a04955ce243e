// COM results as the system's errors. Every HRESULT of a COM or OLE automation call
// goes through CheckComError, so that an operation ends at its first failing call.
#pragma once

#include <Textura_String.h>

#include <platform/com.h>

namespace vosk {

// Returns `hr` when it is a success code (S_OK, S_FALSE ...). A failure code raises
// an error of the system's family whose code is `hr` and whose message is
// GetMessageFromComError(hr).
HRESULT CheckComError(HRESULT hr);

// The English system text of `hr` without a line end: the COM and automation texts
// for their codes, the system error text for a Windows code wrapped as HRESULT
// (facility 7), and "Unknown error 0x8XXXXXXX" for a code without text.
Textura::StringT<char16_t> GetMessageFromComError(HRESULT hr);

} // namespace vosk
