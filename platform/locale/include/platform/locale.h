// Windows locale identifiers and locale data.
//
// A locale is named by a Windows locale identifier (LCID): the language id in the
// low 16 bits (primary language in bits 0-9, sub-language in bits 10-15) and a
// sort id in bits 16-19. Three values mean "the user's locale": 0
// (LOCALE_NEUTRAL), LOCALE_USER_DEFAULT (0x400) and LOCALE_SYSTEM_DEFAULT (0x800).
//
// The user's locale is the one pinned with SetUserDefaultLCID (the library that
// reads the system's own language setting pins it); otherwise it comes from the
// environment: LC_ALL, else LANG; a German setting ("de", "de_DE.UTF-8",
// "de_AT" ...) gives 1031, anything else 1033.
//
// Locale data of German and English comes from a compiled-in table of the values
// Windows gives (LCIDs 7, 1031, 2055, 3079 and 9, 1033, 2057); every other valid
// LCID, and every item the table does not hold, is answered from ICU's data for
// the LCID's locale (numbers from ICU's symbols, pictures turned into Windows
// picture letters, code pages by language). ICU's answers are computed once per
// locale and kept.
//
// LOCALE_SLANGUAGE and LOCALE_SCOUNTRY are in the user's language (German names
// for a German user, else English for the table's locales, ICU's names in the
// user's language for the rest).
//
// The functions follow the Windows calls of the same names: text is UTF-16,
// lengths are in code units, a failing call returns 0 and sets the thread's last
// error (platform/syserror.h): 87 for an unknown LCID or a bad argument, 1004 for
// an item or flag that is not supported, 122 when the buffer is too small.
#pragma once

#include "platform/wintypes.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

using ::LANGID;
using ::LCID;
using LCTYPE = std::uint32_t;

inline constexpr LCID LOCALE_NEUTRAL = 0x0000;
inline constexpr LCID LOCALE_INVARIANT = 0x007F;
inline constexpr LCID LOCALE_USER_DEFAULT = 0x0400;
inline constexpr LCID LOCALE_SYSTEM_DEFAULT = 0x0800;
inline constexpr LCID LOCALE_CUSTOM_DEFAULT = 0x0C00;
inline constexpr LCID LOCALE_CUSTOM_UI_DEFAULT = 0x1400;

inline constexpr LCID kLcidGerman = 0x0007;
inline constexpr LCID kLcidEnglish = 0x0009;
inline constexpr LCID kLcidGermanGermany = 0x0407;     // 1031
inline constexpr LCID kLcidEnglishUS = 0x0409;         // 1033
inline constexpr LCID kLcidEnglishUK = 0x0809;         // 2057
inline constexpr LCID kLcidGermanSwitzerland = 0x0807; // 2055
inline constexpr LCID kLcidGermanAustria = 0x0C07;     // 3079
inline constexpr LANGID LANG_GERMAN = 0x07;
inline constexpr LANGID LANG_ENGLISH = 0x09;

constexpr LANGID LANGIDFROMLCID(LCID lcid)
{
    return static_cast<LANGID>(lcid & 0xFFFF);
}
constexpr LANGID PRIMARYLANGID(LANGID lang)
{
    return static_cast<LANGID>(lang & 0x3FF);
}
constexpr std::uint32_t SORTIDFROMLCID(LCID lcid)
{
    return (lcid >> 16) & 0xF;
}

// ---- the user's locale ---------------------------------------------------------

// The user's locale as a concrete LCID (never 0, 0x400 or 0x800).
LCID GetUserDefaultLCID();
// The same: there is no separate system locale.
LCID GetSystemDefaultLCID();
// Pins the user's locale for the whole process (for the library that reads the
// system's language setting, and for tests). 0 returns to the environment.
// Collators and caches are keyed by the concrete LCID, so a change takes effect at
// the next call on every thread.
void SetUserDefaultLCID(LCID lcid);
// The LCID a POSIX locale value (LC_ALL/LANG syntax) stands for: 1031 for German,
// 1033 for anything else, including empty or null.
LCID LCIDFromPosixLocale(const char* value);

// 0, 0x400, 0x800, 0xC00 and 0x1400 resolve to the user's locale; other values are
// returned unchanged (whether valid or not).
LCID ResolveLCID(LCID lcid);
// True when locale data exists for the LCID (after ResolveLCID).
bool IsValidLocale(LCID lcid);

// "de-DE" for 1031; empty (last error 87) for an unknown LCID.
std::u16string LCIDToLocaleName(LCID lcid);
// 1031 for "de-DE" or "de_DE" (ignoring case); 0 (last error 87) when unknown.
LCID LocaleNameToLCID(std::u16string_view name);

// ---- locale items (GetLocaleInfo) ----------------------------------------------

// Item flags, or'ed to the item number.
inline constexpr LCTYPE LOCALE_NOUSEROVERRIDE = 0x80000000; // accepted; there are no user overrides
inline constexpr LCTYPE LOCALE_USE_CP_ACP = 0x40000000;     // narrow forms: convert with code page 1252
inline constexpr LCTYPE LOCALE_RETURN_NUMBER = 0x20000000;  // numeric items as a 32-bit number
inline constexpr LCTYPE LOCALE_RETURN_GENITIVE_NAMES = 0x10000000; // month names as used next to a day

inline constexpr LCTYPE LOCALE_ILANGUAGE = 0x0001;       // language id, 4 hex digits ("0407")
inline constexpr LCTYPE LOCALE_SLANGUAGE = 0x0002;       // display name in the user's language
inline constexpr LCTYPE LOCALE_SABBREVLANGNAME = 0x0003; // "DEU", "ENU"
inline constexpr LCTYPE LOCALE_SNATIVELANGNAME = 0x0004; // "Deutsch"
inline constexpr LCTYPE LOCALE_ICOUNTRY = 0x0005;        // telephone country code
inline constexpr LCTYPE LOCALE_SCOUNTRY = 0x0006;        // country in the user's language
inline constexpr LCTYPE LOCALE_SABBREVCTRYNAME = 0x0007; // "DEU", "USA"
inline constexpr LCTYPE LOCALE_SNATIVECTRYNAME = 0x0008; // "Deutschland"
inline constexpr LCTYPE LOCALE_IDEFAULTLANGUAGE = 0x0009;
inline constexpr LCTYPE LOCALE_IDEFAULTCOUNTRY = 0x000A;
inline constexpr LCTYPE LOCALE_IDEFAULTCODEPAGE = 0x000B; // OEM code page ("850")
inline constexpr LCTYPE LOCALE_SLIST = 0x000C;            // list separator
inline constexpr LCTYPE LOCALE_IMEASURE = 0x000D;         // 0 metric, 1 US
inline constexpr LCTYPE LOCALE_SDECIMAL = 0x000E;
inline constexpr LCTYPE LOCALE_STHOUSAND = 0x000F;
inline constexpr LCTYPE LOCALE_SGROUPING = 0x0010; // "3;0"
inline constexpr LCTYPE LOCALE_IDIGITS = 0x0011;
inline constexpr LCTYPE LOCALE_ILZERO = 0x0012;
inline constexpr LCTYPE LOCALE_SNATIVEDIGITS = 0x0013;
inline constexpr LCTYPE LOCALE_SCURRENCY = 0x0014;
inline constexpr LCTYPE LOCALE_SINTLSYMBOL = 0x0015;
inline constexpr LCTYPE LOCALE_SMONDECIMALSEP = 0x0016;
inline constexpr LCTYPE LOCALE_SMONTHOUSANDSEP = 0x0017;
inline constexpr LCTYPE LOCALE_SMONGROUPING = 0x0018;
inline constexpr LCTYPE LOCALE_ICURRDIGITS = 0x0019;
inline constexpr LCTYPE LOCALE_IINTLCURRDIGITS = 0x001A;
inline constexpr LCTYPE LOCALE_SDATE = 0x001D;      // date separator
inline constexpr LCTYPE LOCALE_STIME = 0x001E;      // time separator
inline constexpr LCTYPE LOCALE_SSHORTDATE = 0x001F; // short-date picture ("dd.MM.yyyy")
inline constexpr LCTYPE LOCALE_SLONGDATE = 0x0020;  // long-date picture
inline constexpr LCTYPE LOCALE_IDATE = 0x0021;      // short-date order: 0 MDY, 1 DMY, 2 YMD
inline constexpr LCTYPE LOCALE_ILDATE = 0x0022;     // long-date order
inline constexpr LCTYPE LOCALE_ITIME = 0x0023;      // 0 12-hour, 1 24-hour clock
inline constexpr LCTYPE LOCALE_ICENTURY = 0x0024;
inline constexpr LCTYPE LOCALE_ITLZERO = 0x0025;
inline constexpr LCTYPE LOCALE_IDAYLZERO = 0x0026;
inline constexpr LCTYPE LOCALE_IMONLZERO = 0x0027;
inline constexpr LCTYPE LOCALE_S1159 = 0x0028;     // AM marker
inline constexpr LCTYPE LOCALE_S2359 = 0x0029;     // PM marker
inline constexpr LCTYPE LOCALE_SDAYNAME1 = 0x002A; // Monday; SDAYNAME1 + 6 is Sunday
inline constexpr LCTYPE LOCALE_SABBREVDAYNAME1 = 0x0031;
inline constexpr LCTYPE LOCALE_SMONTHNAME1 = 0x0038; // January; SMONTHNAME1 + 11 is December
inline constexpr LCTYPE LOCALE_SABBREVMONTHNAME1 = 0x0044;
inline constexpr LCTYPE LOCALE_SPOSITIVESIGN = 0x0050;
inline constexpr LCTYPE LOCALE_SNEGATIVESIGN = 0x0051;
inline constexpr LCTYPE LOCALE_SISO639LANGNAME = 0x0059;  // "de"
inline constexpr LCTYPE LOCALE_SISO3166CTRYNAME = 0x005A; // "DE"
inline constexpr LCTYPE LOCALE_SNAME = 0x005C;            // "de-DE"
inline constexpr LCTYPE LOCALE_SSHORTESTDAYNAME1 = 0x0060;
inline constexpr LCTYPE LOCALE_SENGLISHDISPLAYNAME = 0x0072;
inline constexpr LCTYPE LOCALE_SNATIVEDISPLAYNAME = 0x0073;
inline constexpr LCTYPE LOCALE_SSHORTTIME = 0x0079;
inline constexpr LCTYPE LOCALE_SENGLANGUAGE = 0x1001;         // "German"
inline constexpr LCTYPE LOCALE_SENGCOUNTRY = 0x1002;          // "Germany"
inline constexpr LCTYPE LOCALE_STIMEFORMAT = 0x1003;          // time picture ("HH:mm:ss")
inline constexpr LCTYPE LOCALE_IDEFAULTANSICODEPAGE = 0x1004; // "1252"
inline constexpr LCTYPE LOCALE_ITIMEMARKPOSN = 0x1005;
inline constexpr LCTYPE LOCALE_SYEARMONTH = 0x1006;
inline constexpr LCTYPE LOCALE_ICALENDARTYPE = 0x1009;
inline constexpr LCTYPE LOCALE_IFIRSTDAYOFWEEK = 0x100C; // 0 Monday ... 6 Sunday
// Week 1 of a year: 0 the week of 1 January, 1 the first full week, 2 the first
// week with four days.
inline constexpr LCTYPE LOCALE_IFIRSTWEEKOFYEAR = 0x100D;
inline constexpr LCTYPE LOCALE_SMONTHNAME13 = 0x100E;
inline constexpr LCTYPE LOCALE_SABBREVMONTHNAME13 = 0x100F;
inline constexpr LCTYPE LOCALE_INEGNUMBER = 0x1010;
inline constexpr LCTYPE LOCALE_IDEFAULTMACCODEPAGE = 0x1011;

// Copies the item's text with its terminating zero into data and returns the
// number of code units written (terminator included). With cchData 0 data may be
// null and the needed count is returned. With LOCALE_RETURN_NUMBER a numeric item
// ("I" items) is written as one 32-bit number into data[0] (low half) and data[1]
// (high half) and 2 is returned.
int GetLocaleInfoW(LCID lcid, LCTYPE item, char16_t* data, int cchData);
// The same in the locale's ANSI code page (1252 with LOCALE_USE_CP_ACP);
// characters that code page lacks become '?'. Counts are bytes.
int GetLocaleInfoA(LCID lcid, LCTYPE item, char* data, int cchData);

// The item's text; empty when GetLocaleInfoW fails (the last error tells why).
std::u16string GetLocaleString(LCID lcid, LCTYPE item);
// A numeric item; false (and the last error set) when it has none.
bool GetLocaleNumber(LCID lcid, LCTYPE item, std::uint32_t& value);

// ---- month names for the date readers ------------------------------------------

enum class MonthNameKindEnum : std::uint8_t
{
    Long,        // LOCALE_SMONTHNAME1 + m - 1
    Abbreviated, // LOCALE_SABBREVMONTHNAME1 + m - 1
    Alternative  // other spellings people write: "Mär" and "Mrz", "Jän", "Sept" ...
};

struct MonthSpelling
{
    int month; // 1 to 12
    MonthNameKindEnum kind;
    std::u16string text;
};

// Every spelling of the twelve month names that a date reader of the locale
// accepts: first the long and the abbreviated name of each month (January first,
// long before abbreviated), then the alternative spellings. An alternative that
// equals a long or abbreviated name (ignoring case) is not repeated. Empty for an
// unknown LCID.
std::vector<MonthSpelling> GetMonthSpellings(LCID lcid);

// The month (1 to 12) that the whole of text names in the locale, comparing with
// simple case folding; 0 when none does. Alternatives count only when asked for.
int FindMonthName(LCID lcid, std::u16string_view text, bool withAlternatives = true);

} // namespace platform
