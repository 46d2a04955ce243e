// Internal helpers of the DOM and XSLT units: moving text between the string
// library and the XML layer, and raising the layer's errors as the system's own.
#pragma once

#include "markwell_xmlspec.h"

#include <Textura_String.h>
#include <platform/xmldom.h>

#include <string>
#include <string_view>

namespace Markwell::Private {

inline std::u16string_view View(const Textura::LightStringT<char16_t>& s)
{
    return s.IsEmpty() ? std::u16string_view()
                       : std::u16string_view(s.c_str(), static_cast<std::size_t>(s.Length()));
}

inline Textura::StringT<char16_t> Str(std::u16string_view s)
{
    return Textura::StringT<char16_t>(s.data(), static_cast<int>(s.size()));
}

// Raises the leading error's text as it is.
[[noreturn]] void RaiseXmlError(const platform::xml::XmlError& error);

// Loads an input given as file name, text or bytes into `document`. `what` is
// "xml" or "xsl" for the messages. Returns whether the load succeeded; a missing
// file and an unsupported kind raise.
bool LoadSpec(platform::xml::Document& document, const XMLSpec& source,
              const platform::xml::LoadOptions& options, const char* what, bool acceptStream);

} // namespace Markwell::Private
