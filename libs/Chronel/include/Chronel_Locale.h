// Locale settings that the date and time text forms depend on, read from the
// locale layer (platform/locale.h) for a Windows locale identifier (1024 is the
// user's default locale, 1031 German (Germany), 7 German).
//
// Every function reads the setting anew; an unknown locale or item gives empty
// texts (and a separator of 0). The text forms themselves go through a cache per
// locale (Chronel_LocaleCache.h).
#pragma once

#include <Textura_LightString.h>
#include <Textura_String.h>
#include <vosk_Arrays.h>

#include <platform/wintypes.h>

namespace Chronel {

using ::LCID;

Textura::StringT<char> GetLocaleInfoA(LCID locale, unsigned long item);
Textura::StringT<char16_t> GetLocaleInfoW(LCID locale, unsigned long item);
void GetLocaleInfoA(Textura::StringT<char>& out, LCID locale, unsigned long item);
// Fills a wide string; named after the system call whose narrow name it carries.
void GetLocaleInfoA(Textura::StringT<char16_t>& out, LCID locale, unsigned long item);

// The first character of the date (LOCALE_SDATE) or time (LOCALE_STIME) separator.
void GetSepDate(char& sep, LCID locale);
void GetSepDate(char16_t& sep, LCID locale);
void GetSepTime(char& sep, LCID locale);
void GetSepTime(char16_t& sep, LCID locale);

// The short date picture (LOCALE_SSHORTDATE), such as "dd.MM.yyyy".
Textura::StringT<char> GetShortDateFormatA(LCID locale);
Textura::StringT<char16_t> GetShortDateFormatW(LCID locale);

// The twelve long or abbreviated month names, January first.
vosk::ArrayT<Textura::StringT<char>> GetLongMonthNamesA(LCID locale);
vosk::ArrayT<Textura::StringT<char16_t>> GetLongMonthNamesW(LCID locale);
vosk::ArrayT<Textura::StringT<char>> GetShortMonthNamesA(LCID locale);
vosk::ArrayT<Textura::StringT<char16_t>> GetShortMonthNamesW(LCID locale);

// The name of month 1 to 12 (not checked).
Textura::StringT<char> GetLongMonthNameA(int month, LCID locale);
Textura::StringT<char16_t> GetLongMonthNameW(int month, LCID locale);
Textura::StringT<char> GetShortMonthNameA(int month, LCID locale);
Textura::StringT<char16_t> GetShortMonthNameW(int month, LCID locale);

// The month 1 to 12 whose long or abbreviated name is the whole of `name`, letter
// case ignored (simple case folding); 0 when none is.
int IndexOfMonthName(const Textura::LightStringT<char>& name, LCID locale);
int IndexOfMonthName(const Textura::LightStringT<char16_t>& name, LCID locale);

// Does nothing; returns 0.
int Win95Compat();

} // namespace Chronel
