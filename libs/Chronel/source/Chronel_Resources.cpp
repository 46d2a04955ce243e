/*
 * Holds the library's message and word table in German and English, registers it with the
 * platform's resource layer, and loads entries from it by id. Both loaders pass the module, the
 * id, its name as text and a fixed source label to Textura, which picks the entry.
 * ThrowResourceError builds on the narrow loader and turns an entry into an exception. The ids
 * come from the header's enum, so a new id needs a row in the table as well.
 */
#include "Chronel_Resources.h"

#include <Faulter_Errors.h>
#include <Textura_Resources.h>

#include <platform/resources.h>

namespace Chronel {
namespace Private {

namespace {

// The time-span words are the same in both languages: the long form of a span is
// read back by the same words, and logs are read by programs as well as people.
constexpr platform::ResourceString kStrings[] = {
    {IDS_ERR_DATE_NOINPUT, u"Hier wird ein Datum erwartet", u"Date is expected here"},
    {IDS_ERR_DATE_FORMAT_INCOMPLETE, u"Das Datumsformat ist unvollst\u00E4ndig",
     u"Date format is incomplete"},
    {IDS_ERR_DATE_FORMAT_INVALID, u"Das Datumsformat ist ung\u00FCltig", u"Date format is invalid"},
    {IDS_ERR_DATE_FORMAT_AMBIGUOUS, u"Das Datumsformat ist mehrdeutig", u"Date format is ambiguous"},
    {IDS_ERR_DATE_MONTH_INVALID, u"Es gibt keinen Monat mit der Nummer %d",
     u"There is no month with number %d"},
    {IDS_ERR_DATE_MONTH_DAY_INVALID, u"%s hat keinen Tag %d", u"%s does not contain day %d"},
    {IDS_ERR_DATE_INVALID_FEB_29, u"Das Jahr %d ist kein Schaltjahr, daher hat %s %d keinen Tag 29",
     u"Year %d is not a leap year, therefore %s %d does not contain day 29"},
    {IDS_ERR_DATETIME_COPY_FROM_SYSTEMTIME,
     u"SYSTEMTIME( %04d/%02d/%02d %02d:%02d:%02d:%03d ) ist kein g\u00FCltiges Datum mit Uhrzeit",
     u"Could not convert SYSTEMTIME( %04d/%02d/%02d %02d:%02d:%02d:%03d ) to valid date/time"},
    {IDS_ERR_DATETIME_READFROMSTREAM_NOINPUT, u"Datum/Uhrzeit konnte nicht aus dem Datenstrom gelesen werden",
     u"Could not read date/time from stream"},
    {IDS_ERR_DATETIME_READFROMSTREAM_INCOMPLETE_FORMAT,
     u"Datum/Uhrzeit konnte nicht aus dem Datenstrom gelesen werden - das Format ist unvollst\u00E4ndig",
     u"Could not read date/time from stream - format is incomplete"},
    {IDS_ERR_DATETIME_READFROMSTREAM_INVALID_FORMAT,
     u"Datum/Uhrzeit konnte nicht aus dem Datenstrom gelesen werden - das Format ist ung\u00FCltig",
     u"Could not read date/time from stream - format is invalid"},
    {IDS_ERR_DATETIME_READFROMSTREAM_AMBIGUOUS_FORMAT,
     u"Datum/Uhrzeit konnte nicht aus dem Datenstrom gelesen werden - das Format ist mehrdeutig",
     u"Could not read date/time from stream - format is ambiguous"},
    {IDS_TIMESPAN_DAY, u"Day", u"Day"},
    {IDS_TIMESPAN_DAYS, u"Days", u"Days"},
    {IDS_TIMESPAN_HOUR, u"Hour", u"Hour"},
    {IDS_TIMESPAN_HOURS, u"Hours", u"Hours"},
    {IDS_TIMESPAN_LESS_THAN_MSEC, u"< 1 msec", u"< 1 msec"},
    {IDS_TIMESPAN_MIN, u"min", u"min"},
    {IDS_TIMESPAN_SEC, u"sec", u"sec"},
    {IDS_TIMESPAN_MSEC, u"msec", u"msec"},
};
// Nothing refers to this object by name; it exists for what its constructor does with the table.
// Code in another source file that loads a string during its own static initialisation can't count
// on this having run, since the order between files is not fixed.
const platform::ResourceRegistration kResources(kStrings, platform::kLangIdEnglish);

// Both loaders pass this same label for every id, so it does not tell which caller asked.
constexpr const char* kSource = "source\\chronel_timespan";

} // namespace

// The module macro is expanded in this source file, not in the header's LoadStringT, so the
// template's callers elsewhere still go through the module named here.
Textura::StringT<char> LoadStringA(unsigned id, const char* idText)
{
    return Textura::_DbgLoadResStrFromModuleA(PLATFORM_THIS_MODULE(), id, idText, kSource, 0);
}

Textura::StringT<char16_t> LoadStringW(unsigned id, const char* idText)
{
    return Textura::_DbgLoadResStrFromModuleW(PLATFORM_THIS_MODULE(), id, idText, kSource, 0);
}

// The entry is passed on as loaded, with placeholders such as %d left in place. The header
// declares this function noreturn, so it depends on ThrowException_ never coming back.
void ThrowResourceError(unsigned id)
{
    const Textura::StringT<char> text = LoadStringA(id, "id");
    Faulter::ThrowException_(text.c_str(), text.Length());
}

} // namespace Private
} // namespace Chronel
