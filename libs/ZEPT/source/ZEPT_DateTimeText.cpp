#include "ZEPT_Convert2.h"

namespace ZEPT::Private {

// The read result is not looked at: a text that does not read leaves the default.
void ReadDateTimeText(Chronel::DateTime& target, const Textura::LightStringT<char>& text)
{
    target.FromString(text, Chronel::DateTime(), 1024);
}

void ReadDateTimeText(Chronel::DateTime& target, const Textura::LightStringT<char16_t>& text)
{
    target.FromString(text, Chronel::DateTime(), 1024);
}

} // namespace ZEPT::Private
