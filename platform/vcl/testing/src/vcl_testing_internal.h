// What the driver's sources share.
#pragma once

#include <platform/vcl/testing.h>

#include <string>

namespace Vcl::Testing::Private {

// A narrow string of the class library as a standard one (its empty string may have
// no characters at all).
inline std::string Str(const AnsiString& s)
{
    return s.c_str() ? std::string(s.c_str(), std::size_t(s.Length())) : std::string();
}
std::string Utf8(const std::u16string& text);
std::string ClassNameOf(TObject* object);
// "frmLogin (class TfrmLogin)".
std::string Described(TComponent* component);

} // namespace Vcl::Testing::Private
