// The locale settings of the text forms, read once per locale and kept: the
// separators, the short date picture and the month names in both widths. The
// user's default locale is resolved first, so a change of it is seen at once.
#pragma once

#include <Textura_String.h>

#include <platform/wintypes.h>

namespace Chronel {
namespace Private {

template <class C>
struct LocaleTextsT
{
    C sepDate = 0;
    C sepTime = 0;
    Textura::StringT<C> shortDate;
    Textura::StringT<C> longMonths[12];
    Textura::StringT<C> shortMonths[12];
};

struct LocaleTexts
{
    LCID locale = 0; // as resolved
    LocaleTextsT<char> narrow;
    LocaleTextsT<char16_t> wide;
    // Where the locale's short date picture puts the day before the year, and
    // before the month (the first "d" against the first "y" or "M", ignoring case).
    bool dayBeforeYear = true;
    bool dayBeforeMonth = true;

    template <class C>
    const auto& For() const
    {
        if constexpr (sizeof(C) == 1)
            return narrow;
        else
            return wide;
    }
};

// The settings of the locale; valid for the life of the process.
const LocaleTexts& GetLocaleTexts(LCID locale);

} // namespace Private
} // namespace Chronel
