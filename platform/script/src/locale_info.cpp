/*
 * Builds a record of separators, date order, names and currency layout for an LCID from the
 * platform's locale data and hands it out by reference. LocaleFor settles which LCID to use, then
 * looks in a mutex-guarded cache and runs Build on a miss. Records are not evicted or rebuilt
 * here, so a returned reference stays good until static destruction.
 */
#include "locale_info.h"

#include "platform/bstr.h"
#include "platform/locale.h"
#include "platform/variant.h"

#include <map>
#include <memory>
#include <mutex>

namespace platform::script {

namespace {

std::u16string BoolText(std::uint32_t lcid, bool value)
{
    BSTR text = nullptr;
    std::u16string out = value ? u"True" : u"False";
    // The English literal stays when the conversion fails or yields no string. VAR_LOCALBOOL asks
    // for the locale's own words, and freeing a null BSTR afterwards is harmless.
    if (SUCCEEDED(VarBstrFromBool(value ? VARIANT_TRUE : VARIANT_FALSE, lcid, VAR_LOCALBOOL, &text)) && text)
        out.assign(text, SysStringLen(text));
    SysFreeString(text);
    return out;
}

// Where the currency symbol goes; the locale data has no item for it.
void CurrencyPattern(std::uint32_t lcid, Locale& l)
{
    switch (lcid) {
    case 2057:
        l.currencyPositive = 0;
        l.currencyNegative = 1;
        return;
    case 2055:
        l.currencyPositive = 2;
        l.currencyNegative = 2;
        return;
    case 3079:
        l.currencyPositive = 2;
        l.currencyNegative = 9;
        return;
    default:
        // 2055 and 3079 have German as primary language too, so without their own cases above they
        // would get 3 and 8 here.
        bool german = platform::PRIMARYLANGID(platform::LANGIDFROMLCID(lcid)) == platform::LANG_GERMAN;
        l.currencyPositive = german ? 3 : 0;
        l.currencyNegative = german ? 8 : 0;
        return;
    }
}

std::unique_ptr<Locale> Build(std::uint32_t lcid)
{
    auto l = std::make_unique<Locale>();
    l->lcid = lcid;
    auto item = [lcid](platform::LCTYPE t) { return platform::GetLocaleString(lcid, t); };
    std::u16string dec = item(platform::LOCALE_SDECIMAL), grp = item(platform::LOCALE_STHOUSAND);
    l->decimal = dec.empty() ? u'.' : dec[0];
    l->group = grp.empty() ? u',' : grp[0];
    std::uint32_t order = 0;
    platform::GetLocaleNumber(lcid, platform::LOCALE_IDATE, order);
    l->dateOrder = order == 1   ? DateOrder::DayMonthYear
                   : order == 2 ? DateOrder::YearMonthDay
                                : DateOrder::MonthDayYear;
    l->am = item(platform::LOCALE_S1159);
    l->pm = item(platform::LOCALE_S2359);
    for (int m = 0; m < 12; ++m) {
        l->months[m] = item(platform::LOCALE_SMONTHNAME1 + m);
        l->monthsShort[m] = item(platform::LOCALE_SABBREVMONTHNAME1 + m);
    }
    // The locale data counts days from Monday; scripts count from Sunday.
    for (int d = 0; d < 7; ++d) {
        // Sunday, d = 0, reads offset 6, the last name; Monday, d = 1, reads offset 0.
        int fromMonday = (d + 6) % 7;
        l->days[d] = item(platform::LOCALE_SDAYNAME1 + fromMonday);
        l->daysShort[d] = item(platform::LOCALE_SABBREVDAYNAME1 + fromMonday);
    }
    l->trueText = BoolText(lcid, true);
    l->falseText = BoolText(lcid, false);
    l->currency = item(platform::LOCALE_SCURRENCY);
    // Starts as Sunday in a count where 0 is Monday, so mondayFirst stays false unless the lookup
    // writes 0.
    std::uint32_t firstDay = 6;
    platform::GetLocaleNumber(lcid, platform::LOCALE_IFIRSTDAYOFWEEK, firstDay);
    l->mondayFirst = firstDay == 0;
    CurrencyPattern(lcid, *l);
    return l;
}

} // namespace

bool IsKnownLcid(std::uint32_t lcid)
{
    return lcid != 0 && platform::IsValidLocale(lcid);
}

const Locale& LocaleFor(std::uint32_t lcid)
{
    static std::mutex mutex;
    static std::map<std::uint32_t, std::unique_ptr<Locale>> cache;
    lcid = platform::ResolveLCID(lcid);
    if (!platform::IsValidLocale(lcid))
        lcid = platform::GetUserDefaultLCID();
    std::lock_guard<std::mutex> lock(mutex);
    // A null slot means a new LCID, or one whose Build threw earlier and is now tried again. The
    // lock is held through Build, so two threads cannot build the same record.
    auto& slot = cache[lcid];
    if (!slot)
        slot = Build(lcid);
    return *slot;
}

std::uint32_t UserDefaultLcid()
{
    return platform::GetUserDefaultLCID();
}

std::uint32_t LcidFromName(std::u16string_view name)
{
    std::uint32_t lcid = platform::LocaleNameToLCID(name);
    // A bare language means its main country, as SetLocale "de" does.
    if (lcid == platform::kLcidGerman)
        return platform::kLcidGermanGermany;
    if (lcid == platform::kLcidEnglish)
        return platform::kLcidEnglishUS;
    return lcid;
}

} // namespace platform::script
