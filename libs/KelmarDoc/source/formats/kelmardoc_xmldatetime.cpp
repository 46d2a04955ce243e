#include <kelmardoc_xmldatetime.h>

#include <Chronel_XMLDateTime.h>

namespace KelmarDoc {

namespace {

constexpr LCID kUserLocale = 0x0400;

} // namespace

Textura::StringT<char16_t> FormatXMLDateTime(const Chronel::DateTime& value)
{
    return value.ToStringW(kUserLocale);
}

bool ParseXMLDateTime(const Textura::LightStringT<char16_t>& text, Chronel::DateTime& value)
{
    // The fallback of forms is the one every XML exchange shares; an empty text is
    // no date, not an error of the text.
    if (text.IsEmpty()) {
        value = Chronel::DateTime();
        return false;
    }
    return Chronel::ParseXMLDateTime(text, value) == Chronel::ReadResults::srOK;
}

} // namespace KelmarDoc
