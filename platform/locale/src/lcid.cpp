// The user's locale and the mapping between LCIDs and ICU's locale names.
#include "lcid_internal.h"
#include "locale_table.h"

#include "platform/codepage.h"
#include "platform/syserror.h"

#include <unicode/uloc.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace platform {
namespace {

// Decides which locale stands for the user and maps LCIDs to locale names and back. A pinned LCID,
// shared by the whole process, wins over the one taken from the environment; 0 here means nothing
// is pinned. ResolveLCID replaces the alias LCIDs with that choice, and IsValidLocale and
// LCIDToLocaleName apply it before looking anything up. IcuDataLocale asks the locale table first
// and ICU second, and its empty result is what marks a locale as unknown.
std::atomic<LCID> gPinnedLcid{0};

LCID EnvironmentLcid()
{
    // Read once: getenv is not safe against a concurrent setenv, and the answer
    // must not change under running collators.
    static const LCID lcid = [] {
        const char* value = std::getenv("LC_ALL");
        // An empty LC_ALL counts as unset. LANG may be missing too, and the null then leads to US
        // English.
        if (!value || !*value)
            value = std::getenv("LANG");
        return LCIDFromPosixLocale(value);
    }();
    return lcid;
}

bool IsUserDefaultAlias(LCID lcid)
{
    return lcid == LOCALE_NEUTRAL || lcid == LOCALE_USER_DEFAULT || lcid == LOCALE_SYSTEM_DEFAULT ||
           lcid == LOCALE_CUSTOM_DEFAULT || lcid == LOCALE_CUSTOM_UI_DEFAULT;
}

// ICU's locale for an LCID, or empty. ICU answers "root" for some numbers that
// name no locale; those are unknown here.
std::string IcuLocaleForLcid(LCID lcid)
{
    char buffer[ULOC_FULLNAME_CAPACITY] = {};
    UErrorCode status = U_ZERO_ERROR;
    // The size passed is one less than the buffer, so the zeroed last byte still ends the string
    // for strcmp when the name fills the space exactly.
    int32_t n = uloc_getLocaleForLCID(lcid, buffer, sizeof buffer - 1, &status);
    if (U_FAILURE(status) || n <= 0 || std::strcmp(buffer, "root") == 0)
        return {};
    return std::string(buffer, static_cast<std::size_t>(n));
}

} // namespace

// "de", "DE@euro" and "de_AT.UTF-8" all give German (Germany), while "den" fails on its third
// character and gives US English. The checks run left to right, so a short string is never read
// past its end.
LCID LCIDFromPosixLocale(const char* value)
{
    if (value && (value[0] == 'd' || value[0] == 'D') && (value[1] == 'e' || value[1] == 'E') &&
        (value[2] == '\0' || std::strchr("_-.@", value[2])))
        return kLcidGermanGermany;
    return kLcidEnglishUS;
}

LCID GetUserDefaultLCID()
{
    // Relaxed order is enough because the number stands alone and no other data is published with
    // it.
    LCID pinned = gPinnedLcid.load(std::memory_order_relaxed);
    return pinned ? pinned : EnvironmentLcid();
}

LCID GetSystemDefaultLCID()
{
    return GetUserDefaultLCID();
}

void SetUserDefaultLCID(LCID lcid)
{
    // An alias clears the pin. If it were stored, ResolveLCID would answer an alias with another
    // alias.
    gPinnedLcid.store(IsUserDefaultAlias(lcid) ? 0 : lcid, std::memory_order_relaxed);
}

LCID ResolveLCID(LCID lcid)
{
    return IsUserDefaultAlias(lcid) ? GetUserDefaultLCID() : lcid;
}

bool IsValidLocale(LCID lcid)
{
    return !detail::IcuDataLocale(ResolveLCID(lcid)).empty();
}

std::u16string LCIDToLocaleName(LCID lcid)
{
    lcid = ResolveLCID(lcid);
    if (const detail::TableLocale* table = detail::FindTableLocale(lcid))
        return detail::FindTableItem(*table, LOCALE_SNAME);
    std::string icu = detail::IcuDataLocale(lcid);
    if (icu.empty()) {
        SetLastError(err::InvalidParameter);
        return {};
    }
    char tag[ULOC_FULLNAME_CAPACITY] = {};
    UErrorCode status = U_ZERO_ERROR;
    int32_t n = uloc_toLanguageTag(icu.c_str(), tag, sizeof tag - 1, false, &status);
    if (U_FAILURE(status) || n <= 0) {
        SetLastError(err::InvalidParameter);
        return {};
    }
    return FromUtf8(std::string_view(tag, static_cast<std::size_t>(n)));
}

LCID LocaleNameToLCID(std::u16string_view name)
{
    std::string narrow = ToUtf8(name);
    // Lets "de_DE" parse like "de-DE".
    for (char& c : narrow)
        if (c == '_')
            c = '-';
    if (!narrow.empty() && narrow.size() < ULOC_FULLNAME_CAPACITY) {
        char icu[ULOC_FULLNAME_CAPACITY] = {};
        UErrorCode status = U_ZERO_ERROR;
        int32_t parsed = 0;
        uloc_forLanguageTag(narrow.c_str(), icu, sizeof icu - 1, &parsed, &status);
        // ICU stops at the first malformed part and still reports success, so the parsed length
        // must cover the whole name. "de_DE.UTF-8" is refused this way.
        if (U_SUCCESS(status) && parsed == static_cast<int32_t>(narrow.size())) {
            LCID lcid = uloc_getLCID(icu);
            if (lcid != 0 && !detail::IcuDataLocale(lcid).empty())
                return lcid;
        }
    }
    SetLastError(err::InvalidParameter);
    return 0;
}

namespace detail {

std::string IcuDataLocale(LCID lcid)
{
    if (const TableLocale* table = FindTableLocale(lcid))
        return table->icuLocale;
    // Only the language part goes to ICU: 0x00010407 is looked up as 0x0407, so a different sort
    // order does not change the locale's data.
    return IcuLocaleForLcid(LANGIDFROMLCID(lcid));
}

std::string IcuCollationLocale(LCID lcid)
{
    if (LANGIDFROMLCID(lcid) == LOCALE_INVARIANT)
        return "root";
    // With a sort id, the full LCID goes to ICU so that the name can carry the special sort order.
    // Locales that ICU can't name fall back to the root collation, so the result is never empty.
    if (SORTIDFROMLCID(lcid) != 0) {
        std::string icu = IcuLocaleForLcid(lcid);
        return icu.empty() ? "root" : icu;
    }
    std::string icu = IcuDataLocale(lcid);
    return icu.empty() ? "root" : icu;
}

std::string IcuUserInterfaceLocale()
{
    std::string icu = IcuDataLocale(GetUserDefaultLCID());
    return icu.empty() ? "en_US" : icu;
}

bool UserSpeaksGerman()
{
    // Compares the language without its region, so 0x0407 and 0x0c07 both reduce to 0x07 and count
    // as German.
    return PRIMARYLANGID(LANGIDFROMLCID(GetUserDefaultLCID())) == LANG_GERMAN;
}

} // namespace detail
} // namespace platform
