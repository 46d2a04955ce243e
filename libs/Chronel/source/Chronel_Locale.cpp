/*
 * Reads locale settings through the platform's locale calls and hands them out as narrow or wide
 * strings, single characters and month lists. Texts come from LocaleItem, which asks for an item
 * by its number; FirstChar and MonthNames build on it, and the public getters only choose a width
 * and an item. Finding a month by its name goes the other way, through a platform search that both
 * widths share. Nothing is kept between calls, so a repeated request asks the platform again.
 */
#include "Chronel_Locale.h"

#include <platform/locale.h>

namespace Chronel {

namespace {

// Item numbers of the first month; the other eleven are reached by adding to them, which relies on
// the twelve items being consecutive.
constexpr unsigned long kLongMonth1 = platform::LOCALE_SMONTHNAME1;
constexpr unsigned long kShortMonth1 = platform::LOCALE_SABBREVMONTHNAME1;

template <class C>
Textura::StringT<C> LocaleItem(LCID locale, unsigned long item)
{
    const auto lctype = static_cast<platform::LCTYPE>(item);
    Textura::StringT<C> out;
    // Asked once for the length (terminator included), then for the text.
    int needed = 0;
    if constexpr (sizeof(C) == 1)
        needed = platform::GetLocaleInfoA(locale, lctype, nullptr, 0);
    else
        needed = platform::GetLocaleInfoW(locale, lctype, nullptr, 0);
    // 0 means the query failed and 1 means the terminator alone; both end as an empty string, so
    // callers can't tell them apart.
    if (needed <= 1)
        return out;
    // Alloc takes the length without the terminator, the call below the size with it: for "May"
    // needed is 4 and the string gets 3.
    out.Alloc(needed - 1);
    C* chars = out.str();
    // The string keeps room for its terminator, which the call writes.
    int written = 0;
    if constexpr (sizeof(C) == 1)
        written = platform::GetLocaleInfoA(locale, lctype, chars, needed);
    else
        written = platform::GetLocaleInfoW(locale, lctype, chars, needed);
    // If the second call fails, the buffer holds no usable text, so it is dropped.
    if (written <= 0)
        out.Empty();
    return out;
}

template <class C>
C FirstChar(LCID locale, unsigned long item)
{
    const Textura::StringT<C> text = LocaleItem<C>(locale, item);
    // A longer text is cut to its first character: ". " gives '.'. An empty one gives 0.
    return text.IsEmpty() ? C(0) : text[0];
}

template <class C>
vosk::ArrayT<Textura::StringT<C>> MonthNames(LCID locale, unsigned long first)
{
    vosk::ArrayT<Textura::StringT<C>> names;
    names.Reserve(12);
    // An item that can't be read is added as an empty string, so the array has twelve entries and
    // index 0 stays the first month.
    for (unsigned long i = 0; i < 12; ++i)
        names.Add(LocaleItem<C>(locale, first + i));
    return names;
}

} // namespace

Textura::StringT<char> GetLocaleInfoA(LCID locale, unsigned long item)
{
    return LocaleItem<char>(locale, item);
}

Textura::StringT<char16_t> GetLocaleInfoW(LCID locale, unsigned long item)
{
    return LocaleItem<char16_t>(locale, item);
}

void GetLocaleInfoA(Textura::StringT<char>& out, LCID locale, unsigned long item)
{
    out = LocaleItem<char>(locale, item);
}

// The type of out decides the width here, not the A in the name.
void GetLocaleInfoA(Textura::StringT<char16_t>& out, LCID locale, unsigned long item)
{
    out = LocaleItem<char16_t>(locale, item);
}

void GetSepDate(char& sep, LCID locale)
{
    sep = FirstChar<char>(locale, platform::LOCALE_SDATE);
}

void GetSepDate(char16_t& sep, LCID locale)
{
    sep = FirstChar<char16_t>(locale, platform::LOCALE_SDATE);
}

void GetSepTime(char& sep, LCID locale)
{
    sep = FirstChar<char>(locale, platform::LOCALE_STIME);
}

void GetSepTime(char16_t& sep, LCID locale)
{
    sep = FirstChar<char16_t>(locale, platform::LOCALE_STIME);
}

Textura::StringT<char> GetShortDateFormatA(LCID locale)
{
    return LocaleItem<char>(locale, platform::LOCALE_SSHORTDATE);
}

Textura::StringT<char16_t> GetShortDateFormatW(LCID locale)
{
    return LocaleItem<char16_t>(locale, platform::LOCALE_SSHORTDATE);
}

vosk::ArrayT<Textura::StringT<char>> GetLongMonthNamesA(LCID locale)
{
    return MonthNames<char>(locale, kLongMonth1);
}

vosk::ArrayT<Textura::StringT<char16_t>> GetLongMonthNamesW(LCID locale)
{
    return MonthNames<char16_t>(locale, kLongMonth1);
}

vosk::ArrayT<Textura::StringT<char>> GetShortMonthNamesA(LCID locale)
{
    return MonthNames<char>(locale, kShortMonth1);
}

vosk::ArrayT<Textura::StringT<char16_t>> GetShortMonthNamesW(LCID locale)
{
    return MonthNames<char16_t>(locale, kShortMonth1);
}

// month counts from 1, hence the - 1: month 3 reads kLongMonth1 + 2. The range is not checked
// here.
Textura::StringT<char> GetLongMonthNameA(int month, LCID locale)
{
    return LocaleItem<char>(locale, kLongMonth1 - 1 + static_cast<unsigned long>(month));
}

Textura::StringT<char16_t> GetLongMonthNameW(int month, LCID locale)
{
    return LocaleItem<char16_t>(locale, kLongMonth1 - 1 + static_cast<unsigned long>(month));
}

Textura::StringT<char> GetShortMonthNameA(int month, LCID locale)
{
    return LocaleItem<char>(locale, kShortMonth1 - 1 + static_cast<unsigned long>(month));
}

Textura::StringT<char16_t> GetShortMonthNameW(int month, LCID locale)
{
    return LocaleItem<char16_t>(locale, kShortMonth1 - 1 + static_cast<unsigned long>(month));
}

int IndexOfMonthName(const Textura::LightStringT<char16_t>& name, LCID locale)
{
    if (name.IsEmpty())
        return 0;
    return platform::FindMonthName(
        locale, std::u16string_view(name.c_str(), static_cast<std::size_t>(name.Length())), false);
}

int IndexOfMonthName(const Textura::LightStringT<char>& name, LCID locale)
{
    if (name.IsEmpty())
        return 0;
    // Widened so that narrow and wide names go through the same search.
    const Textura::StringT<char16_t> wide(name.c_str(), name.Length());
    return IndexOfMonthName(Textura::LightStringT<char16_t>(wide), locale);
}

int Win95Compat()
{
    return 0;
}

} // namespace Chronel
