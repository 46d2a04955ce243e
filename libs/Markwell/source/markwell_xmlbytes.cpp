#include "markwell_xmlbytes.h"

namespace Markwell {

void SetWidened(Textura::StringT<char16_t>& text, std::string_view bytes)
{
    // A value has at most as many units as bytes; text beyond ASCII has fewer.
    const int n = static_cast<int>(bytes.size());
    text.Alloc(n);
    if (n == 0)
        return;
    const int units = static_cast<int>(platform::xml::WidenUtf8(bytes, text.str()));
    if (units != n)
        text.ReAlloc(units);
}

Textura::StringT<char16_t> WidenedString(std::string_view bytes)
{
    Textura::StringT<char16_t> text;
    SetWidened(text, bytes);
    return text;
}

} // namespace Markwell
