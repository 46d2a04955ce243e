#include <kelmardoc_xmldatetime.h>

namespace KelmarDoc {

Textura::StringT<char16_t> FormatXMLDateTime(const Chronel::DateTime& value)
{
    return value.ToStringW(0x0400);
}

} // namespace KelmarDoc
