#include "markwell_conversionjob.h"

#include <Textura_NumberText.h>

namespace Markwell {

bool ReadJobFlag(const Textura::LightStringT<char16_t>& text, bool fallback)
{
    if (text.IsEmpty())
        return fallback;
    Textura::StringIteratorT<char16_t> it(text.c_str(), text.Length());
    bool value = fallback;
    return it.GetBool(value) ? value : fallback;
}

} // namespace Markwell
