#include <kelmardoc_xmldatetime.h>

#include <string_view>

namespace KelmarDoc {

namespace {

constexpr LCID kUserLocale = 0x0400;
constexpr LCID kGerman = 1031;

// Exactly `count` decimal digits at `at`, which moves past them.
bool Digits(std::u16string_view text, std::size_t& at, std::size_t count, int& value)
{
    if (text.size() - at < count)
        return false;
    value = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const char16_t c = text[at + i];
        if (c < u'0' || c > u'9')
            return false;
        value = value * 10 + (c - u'0');
    }
    at += count;
    return true;
}

bool Literal(std::u16string_view text, std::size_t& at, char16_t c)
{
    if (at >= text.size() || text[at] != c)
        return false;
    ++at;
    return true;
}

bool LeapYear(int year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

bool ParseIso(std::u16string_view text, Chronel::DateTime& value)
{
    std::size_t at = 0;
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, milliseconds = 0;
    if (!Digits(text, at, 4, year) || !Literal(text, at, u'-') || !Digits(text, at, 2, month) ||
        !Literal(text, at, u'-') || !Digits(text, at, 2, day))
        return false;
    if (at < text.size()) {
        if (!Literal(text, at, u'T') || !Digits(text, at, 2, hour) || !Literal(text, at, u':') ||
            !Digits(text, at, 2, minute))
            return false;
        if (Literal(text, at, u':')) {
            if (!Digits(text, at, 2, second))
                return false;
            if (Literal(text, at, u'.') && !Digits(text, at, 3, milliseconds))
                return false;
        }
        if (at != text.size())
            return false;
    }
    static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (year < 1 || month < 1 || month > 12 || hour > 23 || minute > 59 || second > 59)
        return false;
    const int days = kDays[month - 1] + (month == 2 && LeapYear(year) ? 1 : 0);
    if (day < 1 || day > days)
        return false;
    value.Combine(year, month, day, hour, minute, second, milliseconds);
    return true;
}

} // namespace

Textura::StringT<char16_t> FormatXMLDateTime(const Chronel::DateTime& value)
{
    return value.ToStringW(kUserLocale);
}

bool ParseXMLDateTime(const Textura::LightStringT<char16_t>& text, Chronel::DateTime& value)
{
    const Chronel::DateTime empty;
    value = empty;
    if (text.IsEmpty())
        return false;
    const std::u16string_view units(text.c_str(), static_cast<std::size_t>(text.Length()));
    // An ISO date-time goes first: a locale reader would take its numbers in the
    // locale's order. A bare ISO date goes last, where no locale read it.
    const bool withTime = units.find(u'T') != std::u16string_view::npos;
    if (withTime && ParseIso(units, value))
        return true;
    for (const LCID locale : {kUserLocale, kGerman}) {
        if (value.FromString(text, empty, locale) == Chronel::ReadResults::srOK)
            return true;
    }
    value = empty;
    if (!withTime && ParseIso(units, value))
        return true;
    value = empty;
    return false;
}

} // namespace KelmarDoc
