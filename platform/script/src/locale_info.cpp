#include "locale_info.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace platform::script {

namespace {

#define EN_MONTHS                                                                                            \
    {                                                                                                        \
        u"January", u"February", u"March", u"April", u"May", u"June", u"July", u"August", u"September",      \
            u"October", u"November", u"December"                                                             \
    }
#define EN_MONTHS_SHORT                                                                                      \
    {                                                                                                        \
        u"Jan", u"Feb", u"Mar", u"Apr", u"May", u"Jun", u"Jul", u"Aug", u"Sep", u"Oct", u"Nov", u"Dec"       \
    }
#define EN_DAYS                                                                                              \
    {                                                                                                        \
        u"Sunday", u"Monday", u"Tuesday", u"Wednesday", u"Thursday", u"Friday", u"Saturday"                  \
    }
#define EN_DAYS_SHORT                                                                                        \
    {                                                                                                        \
        u"Sun", u"Mon", u"Tue", u"Wed", u"Thu", u"Fri", u"Sat"                                               \
    }
#define DE_MONTHS                                                                                            \
    {                                                                                                        \
        u"Januar", u"Februar", u"M\u00e4rz", u"April", u"Mai", u"Juni", u"Juli", u"August", u"September",    \
            u"Oktober", u"November", u"Dezember"                                                             \
    }
#define DE_MONTHS_SHORT                                                                                      \
    {                                                                                                        \
        u"Jan", u"Feb", u"M\u00e4r", u"Apr", u"Mai", u"Jun", u"Jul", u"Aug", u"Sep", u"Okt", u"Nov", u"Dez"  \
    }
#define DE_DAYS                                                                                              \
    {                                                                                                        \
        u"Sonntag", u"Montag", u"Dienstag", u"Mittwoch", u"Donnerstag", u"Freitag", u"Samstag"               \
    }
#define DE_DAYS_SHORT                                                                                        \
    {                                                                                                        \
        u"So", u"Mo", u"Di", u"Mi", u"Do", u"Fr", u"Sa"                                                      \
    }

const Locale kLocales[] = {
    {1033, u'.', u',', DateOrder::MonthDayYear, u"M/d/yyyy", u"dddd, MMMM d, yyyy", u"h:mm:ss tt", u"HH:mm",
     u"AM", u"PM", EN_MONTHS, EN_MONTHS_SHORT, EN_DAYS, EN_DAYS_SHORT, u"True", u"False", u"$", 0, 0},
    {1031, u',', u'.', DateOrder::DayMonthYear, u"dd.MM.yyyy", u"dddd, d. MMMM yyyy", u"HH:mm:ss", u"HH:mm",
     u"", u"", DE_MONTHS, DE_MONTHS_SHORT, DE_DAYS, DE_DAYS_SHORT, u"Wahr", u"Falsch", u"\u20ac", 3, 8},
    {2057, u'.', u',', DateOrder::DayMonthYear, u"dd/MM/yyyy", u"dd MMMM yyyy", u"HH:mm:ss", u"HH:mm", u"AM",
     u"PM", EN_MONTHS, EN_MONTHS_SHORT, EN_DAYS, EN_DAYS_SHORT, u"True", u"False", u"\u00a3", 0, 1},
    {2055, u'.', u'\'', DateOrder::DayMonthYear, u"dd.MM.yyyy", u"dddd, d. MMMM yyyy", u"HH:mm:ss", u"HH:mm",
     u"", u"", DE_MONTHS, DE_MONTHS_SHORT, DE_DAYS, DE_DAYS_SHORT, u"Wahr", u"Falsch", u"CHF", 2, 2},
    {3079,
     u',',
     u'.',
     DateOrder::DayMonthYear,
     u"dd.MM.yyyy",
     u"dddd, dd. MMMM yyyy",
     u"HH:mm:ss",
     u"HH:mm",
     u"",
     u"",
     {u"J\u00e4nner", u"Februar", u"M\u00e4rz", u"April", u"Mai", u"Juni", u"Juli", u"August", u"September",
      u"Oktober", u"November", u"Dezember"},
     {u"J\u00e4n", u"Feb", u"M\u00e4r", u"Apr", u"Mai", u"Jun", u"Jul", u"Aug", u"Sep", u"Okt", u"Nov",
      u"Dez"},
     DE_DAYS,
     DE_DAYS_SHORT,
     u"Wahr",
     u"Falsch",
     u"\u20ac",
     2,
     9},
};

const Locale* Find(std::uint32_t lcid)
{
    for (const Locale& l : kLocales)
        if (l.lcid == lcid)
            return &l;
    return nullptr;
}

} // namespace

bool IsKnownLcid(std::uint32_t lcid)
{
    return Find(lcid) != nullptr;
}

const Locale& LocaleFor(std::uint32_t lcid)
{
    if (const Locale* l = Find(lcid))
        return *l;
    if ((lcid & 0x3FF) == 7)
        return *Find(1031);
    return *Find(1033);
}

std::uint32_t UserDefaultLcid()
{
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* v = std::getenv(name);
        if (v && *v)
            return std::strncmp(v, "de", 2) == 0 ? 1031 : 1033;
    }
    return 1033;
}

std::uint32_t LcidFromName(std::u16string_view name)
{
    struct Entry
    {
        std::u16string_view name;
        std::uint32_t lcid;
    };
    static constexpr Entry kNames[] = {{u"en-us", 1033}, {u"en", 1033},    {u"english", 1033},
                                       {u"de-de", 1031}, {u"de", 1031},    {u"german", 1031},
                                       {u"en-gb", 2057}, {u"de-ch", 2055}, {u"de-at", 3079}};
    std::u16string lower;
    for (char16_t c : name)
        lower.push_back(c >= u'A' && c <= u'Z' ? char16_t(c + 32) : (c == u'_' ? u'-' : c));
    for (const Entry& e : kNames)
        if (e.name == lower)
            return e.lcid;
    return 0;
}

} // namespace platform::script
