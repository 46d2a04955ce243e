// The locale rules of the VARIANT conversions, in one place: separators, date
// order and pictures, AM/PM designators, boolean words and month names of the
// locales the system runs in, and how text compares.
#include "coerce.h"

#include <unicode/uchar.h>
#include <unicode/utf16.h>

#include <cstdlib>
#include <cstring>

namespace platform::oleaut {

namespace {

constexpr const char16_t* EnglishMonths[] = {u"January",   u"February", u"March",    u"April",
                                             u"May",       u"June",     u"July",     u"August",
                                             u"September", u"October",  u"November", u"December"};
constexpr const char16_t* EnglishMonthAbbrev[] = {u"Jan", u"Feb", u"Mar", u"Apr", u"May", u"Jun",
                                                  u"Jul", u"Aug", u"Sep", u"Oct", u"Nov", u"Dec"};
constexpr const char16_t* EnglishMonthExtra[] = {u"Sept=9", nullptr};
constexpr const char16_t* EnglishDays[] = {u"Sunday", u"Monday",   u"Tuesday", u"Wednesday", u"Thursday",
                                           u"Friday", u"Saturday", u"Sun",     u"Mon",       u"Tue",
                                           u"Wed",    u"Thu",      u"Fri",     u"Sat"};

constexpr const char16_t* GermanMonths[] = {u"Januar",    u"Februar", u"M\u00e4rz", u"April",
                                            u"Mai",       u"Juni",    u"Juli",      u"August",
                                            u"September", u"Oktober", u"November",  u"Dezember"};
constexpr const char16_t* GermanMonthAbbrev[] = {u"Jan", u"Feb", u"Mrz", u"Apr", u"Mai", u"Jun",
                                                 u"Jul", u"Aug", u"Sep", u"Okt", u"Nov", u"Dez"};
constexpr const char16_t* GermanMonthExtra[] = {u"M\u00e4r=3", u"Sept=9", u"J\u00e4n=1", u"J\u00e4nner=1",
                                                nullptr};
constexpr const char16_t* GermanDays[] = {u"Sonntag", u"Montag",  u"Dienstag", u"Mittwoch", u"Donnerstag",
                                          u"Freitag", u"Samstag", u"So",       u"Mo",       u"Di",
                                          u"Mi",      u"Do",      u"Fr",       u"Sa"};

constexpr VarLocale English = {1033,
                               u'.',
                               u',',
                               u"$",
                               DateOrder::MDY,
                               u'/',
                               u':',
                               u"M/d/yyyy",
                               u"h:mm:ss tt",
                               u"AM",
                               u"PM",
                               u"True",
                               u"False",
                               EnglishMonths,
                               EnglishMonthAbbrev,
                               EnglishMonthExtra,
                               EnglishDays};

constexpr VarLocale German = {1031,
                              u',',
                              u'.',
                              u"\u20ac",
                              DateOrder::DMY,
                              u'.',
                              u':',
                              u"dd.MM.yyyy",
                              u"HH:mm:ss",
                              u"",
                              u"",
                              u"Wahr",
                              u"Falsch",
                              GermanMonths,
                              GermanMonthAbbrev,
                              GermanMonthExtra,
                              GermanDays};

constexpr LCID LocaleUserDefault = 0x0400;
constexpr LCID LocaleSystemDefault = 0x0800;
constexpr LCID LangGerman = 0x07;

// The user's language from the environment: German when LC_ALL or LANG names it.
LCID UserLcid()
{
    const char* name = std::getenv("LC_ALL");
    if (!name || !*name)
        name = std::getenv("LANG");
    return name && std::strncmp(name, "de", 2) == 0 ? 1031 : 1033;
}

char32_t FoldedAt(const char16_t* text, std::size_t length, std::size_t& i)
{
    UChar32 c;
    U16_NEXT(text, i, length, c);
    return static_cast<char32_t>(u_foldCase(c, U_FOLD_CASE_DEFAULT));
}

} // namespace

const VarLocale& EnglishVarLocale()
{
    return English;
}

const VarLocale& GetVarLocale(LCID lcid)
{
    if (lcid == 0 || lcid == LocaleUserDefault || lcid == LocaleSystemDefault)
        lcid = UserLcid();
    return (lcid & 0x3FF) == LangGerman ? German : English;
}

int CompareText(LCID, bool ignoreCase, const char16_t* a, std::size_t aLength, const char16_t* b,
                std::size_t bLength)
{
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < aLength && j < bLength) {
        char32_t x;
        char32_t y;
        if (ignoreCase) {
            x = FoldedAt(a, aLength, i);
            y = FoldedAt(b, bLength, j);
        } else {
            x = a[i++];
            y = b[j++];
        }
        if (x != y)
            return x < y ? -1 : 1;
    }
    if (i < aLength)
        return 1;
    return j < bLength ? -1 : 0;
}

bool EqualIgnoringCase(const char16_t* a, std::size_t aLength, const char16_t* b, std::size_t bLength)
{
    return CompareText(0, true, a, aLength, b, bLength) == 0;
}

} // namespace platform::oleaut
