// COM failures as the system's errors, and the system's errors as COM error
// information for the callers of its automation objects.
#pragma once

#include "Vexbind_COMID.h"

#include <Textura_LightString.h>

#include <platform/com.h>

namespace Vexbind {

// Raise REGDB_E_CLASSNOTREG (the error carries that code) with the message
// "Class not registered\r\nCLSID: " and the class: its identifier text, or the
// GUIDEx name.
[[noreturn]] void ThrowComClassNotRegistered(const GUID& clsid);
[[noreturn]] void ThrowComClassNotRegistered(const GUIDEx& clsid);

// Installs a COM error object with these fields as the calling thread's error
// information. Raises nothing: a failure to create the object is returned (a
// failure code); otherwise the result is the count the creation reference's
// release reports, which callers ignore.
long SetComErrorInfo(const Textura::LightStringT<char16_t>& description,
                     const Textura::LightStringT<char16_t>& source, const GUID& iid,
                     const Textura::LightStringT<char16_t>& helpFile, unsigned long helpContext);

} // namespace Vexbind
