#include "ZEPT_Convert2.h"

namespace ZEPT::Private {

// Chronel's date-time reader is not available yet: until it is, no text reads as a
// date-time and every text gives the empty date-time.
void ReadDateTimeText(Chronel::DateTime& target, const Textura::LightStringT<char>&)
{
    target = Chronel::DateTime();
}

void ReadDateTimeText(Chronel::DateTime& target, const Textura::LightStringT<char16_t>&)
{
    target = Chronel::DateTime();
}

} // namespace ZEPT::Private
