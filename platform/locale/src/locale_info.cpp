// GetLocaleInfo and the month names of the date readers: the table first, ICU for
// the rest.
#include "lcid_internal.h"
#include "locale_icu.h"
#include "locale_internal.h"
#include "locale_table.h"

#include "platform/chartype.h"
#include "platform/codepage.h"
#include "platform/syserror.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>

namespace platform {
namespace {

// Answers locale queries in two stages: the public calls strip modifier flags and resolve the
// LCID, then LookUpLocaleItem picks the value from the compiled-in table or from ICU's cached
// data. Values travel as UTF-16 text and become a number or code-page text only when written to
// the caller's buffer. Month names for reading dates take the same lookup, but are folded and
// cached per LCID. The functions in detail expect a plain item id, so the flags below must be
// removed before they are called.
constexpr LCTYPE kItemFlags =
    LOCALE_NOUSEROVERRIDE | LOCALE_USE_CP_ACP | LOCALE_RETURN_NUMBER | LOCALE_RETURN_GENITIVE_NAMES;

bool IsNumericItem(LCTYPE item)
{
    static constexpr LCTYPE kNumeric[] = {
        LOCALE_ILANGUAGE,
        LOCALE_ICOUNTRY,
        LOCALE_IDEFAULTLANGUAGE,
        LOCALE_IDEFAULTCOUNTRY,
        LOCALE_IDEFAULTCODEPAGE,
        LOCALE_IDEFAULTANSICODEPAGE,
        LOCALE_IDEFAULTMACCODEPAGE,
        LOCALE_IMEASURE,
        LOCALE_IDIGITS,
        LOCALE_ILZERO,
        LOCALE_ICURRDIGITS,
        LOCALE_IINTLCURRDIGITS,
        LOCALE_IDATE,
        LOCALE_ILDATE,
        LOCALE_ITIME,
        LOCALE_ICENTURY,
        LOCALE_ITLZERO,
        LOCALE_IDAYLZERO,
        LOCALE_IMONLZERO,
        LOCALE_ITIMEMARKPOSN,
        LOCALE_ICALENDARTYPE,
        LOCALE_IFIRSTDAYOFWEEK,
        LOCALE_IFIRSTWEEKOFYEAR,
        LOCALE_INEGNUMBER,
    };
    // A list of its own is needed because the text alone doesn't tell: LOCALE_SNATIVEDIGITS may
    // consist of digits and still isn't a number.
    return std::find(std::begin(kNumeric), std::end(kNumeric), item) != std::end(kNumeric);
}

// A numeric item's text as a number: hexadecimal for the language ids.
bool ParseNumber(LCTYPE item, const std::u16string& text, std::uint32_t& value)
{
    unsigned base = (item == LOCALE_ILANGUAGE || item == LOCALE_IDEFAULTLANGUAGE) ? 16 : 10;
    // Eight digits are the most that surely fit 32 bits in either base: ffffffff in hexadecimal,
    // 99999999 in decimal. "0407" as a language id gives 0x407 (1031), while "1252" as a code page
    // is read as decimal.
    if (text.empty() || text.size() > 8)
        return false;
    value = 0;
    for (char16_t c : text) {
        unsigned digit;
        if (c >= u'0' && c <= u'9')
            digit = c - u'0';
        else if (base == 16 && c >= u'a' && c <= u'f')
            digit = c - u'a' + 10;
        else if (base == 16 && c >= u'A' && c <= u'F')
            digit = c - u'A' + 10;
        else
            return false;
        value = value * base + digit;
    }
    return true;
}

bool IsMonthNameItem(LCTYPE item)
{
    // Covers the twelve long names only; for other items the genitive flag is ignored.
    return (item >= LOCALE_SMONTHNAME1 && item < LOCALE_SMONTHNAME1 + 12);
}

// The folded month spellings of one LCID, built once.
struct MonthTable
{
    std::vector<MonthSpelling> spellings;
    // Runs parallel to spellings: folded[i] belongs to spellings[i], so both must grow together,
    // as AddSpelling does.
    std::vector<std::u16string> folded;
};

void AddSpelling(MonthTable& table, int month, MonthNameKindEnum kind, const std::u16string& text)
{
    if (text.empty())
        return;
    std::u16string folded = FoldCase(text);
    // Only alternatives are checked for duplicates. Long and abbreviated names are both kept even
    // when equal, as with English "May", so that a caller finds each kind.
    if (kind == MonthNameKindEnum::Alternative &&
        std::find(table.folded.begin(), table.folded.end(), folded) != table.folded.end())
        return;
    table.spellings.push_back({month, kind, text});
    table.folded.push_back(std::move(folded));
}

std::unique_ptr<MonthTable> BuildMonthTable(LCID lcid)
{
    // The item names go in before the alternatives. FindMonthName relies on this order to stop at
    // the first alternative, and AddSpelling to drop alternatives that repeat a name. The LCID
    // must already be resolved and valid.
    auto table = std::make_unique<MonthTable>();
    for (int m = 1; m <= 12; ++m) {
        std::u16string text;
        if (detail::LookUpLocaleItem(lcid, LOCALE_SMONTHNAME1 + m - 1, text) == 0)
            AddSpelling(*table, m, MonthNameKindEnum::Long, text);
        if (detail::LookUpLocaleItem(lcid, LOCALE_SABBREVMONTHNAME1 + m - 1, text) == 0)
            AddSpelling(*table, m, MonthNameKindEnum::Abbreviated, text);
    }
    if (const detail::TableLocale* locale = detail::FindTableLocale(lcid)) {
        for (const detail::TableMonthAlternative& alternative : detail::TableMonthAlternatives(*locale))
            AddSpelling(*table, alternative.month, MonthNameKindEnum::Alternative, alternative.text);
    } else {
        const detail::IcuLocaleData& data = detail::GetIcuLocaleData(detail::IcuDataLocale(lcid));
        for (const MonthSpelling& alternative : data.monthAlternatives)
            AddSpelling(*table, alternative.month, MonthNameKindEnum::Alternative, alternative.text);
    }
    return table;
}

// nullptr for an unknown LCID.
const MonthTable* GetMonthTable(LCID lcid)
{
    // Resolving first gives LCIDs that stand for the same locale one cache entry. Entries are
    // never erased, so the returned pointer stays valid after the lock is released.
    lcid = ResolveLCID(lcid);
    if (!IsValidLocale(lcid))
        return nullptr;
    static std::mutex mutex;
    static std::map<LCID, std::unique_ptr<MonthTable>> cache;
    std::lock_guard<std::mutex> lock(mutex);
    auto it = cache.find(lcid);
    if (it == cache.end())
        it = cache.emplace(lcid, BuildMonthTable(lcid)).first;
    return it->second.get();
}

} // namespace

namespace detail {

// Expects a resolved LCID and an item without flags. An LCID with no ICU data gives
// InvalidParameter, an item found in neither source InvalidFlags, and value is then left
// unchanged.
std::uint32_t LookUpLocaleItem(LCID lcid, LCTYPE item, std::u16string& value)
{
    std::string icuLocale = IcuDataLocale(lcid);
    if (icuLocale.empty())
        return err::InvalidParameter;
    const TableLocale* table = FindTableLocale(lcid);
    // These two names depend on the user's language as well as on the LCID, so they are settled
    // before the per-locale data is searched.
    if (item == LOCALE_SLANGUAGE || item == LOCALE_SCOUNTRY) {
        bool language = item == LOCALE_SLANGUAGE;
        if (table) {
            bool german = UserSpeaksGerman();
            value = language ? (german ? table->languageGerman : table->languageEnglish)
                             : (german ? table->countryGerman : table->countryEnglish);
        } else {
            std::string ui = IcuUserInterfaceLocale();
            value = language ? IcuDisplayName(icuLocale, ui) : IcuDisplayCountry(icuLocale, ui);
        }
        return err::Success;
    }
    if (table) {
        // Null means the table lacks the item and ICU is asked instead; an empty text is an answer
        // and is returned as it is.
        if (const char16_t* text = FindTableItem(*table, item)) {
            value = text;
            return err::Success;
        }
    }
    const IcuLocaleData& data = GetIcuLocaleData(icuLocale);
    auto it = data.items.find(item);
    if (it == data.items.end())
        return err::InvalidFlags;
    value = it->second;
    return err::Success;
}

std::uint32_t AnsiCodePage(LCID lcid)
{
    std::u16string text;
    std::uint32_t codePage = 0;
    // Locales without an ANSI code page, such as Hindi, report 0. They get 1252 here, as does an
    // unknown LCID, so callers have a code page to encode with.
    if (LookUpLocaleItem(ResolveLCID(lcid), LOCALE_IDEFAULTANSICODEPAGE, text) != 0 ||
        !ParseNumber(LOCALE_IDEFAULTANSICODEPAGE, text, codePage) || codePage == 0)
        return kCp1252;
    return codePage;
}

std::u16string MonthNameNextToDay(LCID lcid, int month)
{
    lcid = ResolveLCID(lcid);
    if (FindTableLocale(lcid))
        return FindTableItem(*FindTableLocale(lcid), LOCALE_SMONTHNAME1 + month - 1);
    std::string icuLocale = IcuDataLocale(lcid);
    if (icuLocale.empty())
        return {};
    // The month must be 1 to 12, as the index isn't checked; ItemText ensures this through
    // IsMonthNameItem.
    return GetIcuLocaleData(icuLocale).monthsWithDay[month - 1];
}

std::u16string EraName(LCID lcid)
{
    lcid = ResolveLCID(lcid);
    if (const TableLocale* table = FindTableLocale(lcid))
        return TableEra(*table);
    std::string icuLocale = IcuDataLocale(lcid);
    return icuLocale.empty() ? std::u16string() : GetIcuLocaleData(icuLocale).era;
}

} // namespace detail

namespace {

// The item's text for the public calls, with the flag bits handled; 0 or an error code.
std::uint32_t ItemText(LCID lcid, LCTYPE lctype, std::u16string& value)
{
    LCTYPE item = lctype & ~kItemFlags;
    lcid = ResolveLCID(lcid);
    if ((lctype & LOCALE_RETURN_GENITIVE_NAMES) && IsMonthNameItem(item)) {
        // Checked here because MonthNameNextToDay answers an unknown LCID with an empty text,
        // which would look like success.
        if (!IsValidLocale(lcid))
            return err::InvalidParameter;
        value = detail::MonthNameNextToDay(lcid, static_cast<int>(item - LOCALE_SMONTHNAME1 + 1));
        return err::Success;
    }
    return detail::LookUpLocaleItem(lcid, item, value);
}

// Writes a number the way LOCALE_RETURN_NUMBER does: the 32-bit value's bytes,
// little-endian, into the caller's buffer.
int WriteNumber(LCTYPE lctype, const std::u16string& text, void* data, int room, int unitSize)
{
    LCTYPE item = lctype & ~kItemFlags;
    std::uint32_t value = 0;
    if (!IsNumericItem(item) || !ParseNumber(item, text, value)) {
        SetLastError(err::InvalidFlags);
        return 0;
    }
    // The size is counted in the caller's characters: 4 for char, 2 for char16_t. A room of 0 asks
    // for this count and writes nothing.
    int units = static_cast<int>(sizeof value) / unitSize;
    if (room == 0)
        return units;
    if (room < units) {
        SetLastError(err::InsufficientBuffer);
        return 0;
    }
    // 1031 (0x407) is written as 07 04 00 00.
    unsigned char bytes[4] = {static_cast<unsigned char>(value), static_cast<unsigned char>(value >> 8),
                              static_cast<unsigned char>(value >> 16),
                              static_cast<unsigned char>(value >> 24)};
    std::memcpy(data, bytes, sizeof bytes);
    return units;
}

// GetLocaleInfoW and GetLocaleInfoA; narrow turns the item's text into the
// caller's characters.
template <class Char, class Narrow>
int GetLocaleInfoT(LCID lcid, LCTYPE item, Char* data, int cchData, Narrow narrow)
{
    if (!detail::CheckOutBuffer(data, cchData))
        return 0;
    std::u16string value;
    if (std::uint32_t error = ItemText(lcid, item, value)) {
        SetLastError(error);
        return 0;
    }
    // Numbers leave before narrow is called, since their raw bytes must not pass through a code
    // page conversion.
    if (item & LOCALE_RETURN_NUMBER)
        return WriteNumber(item, value, data, cchData, sizeof(Char));
    auto text = narrow(value);
    return detail::CopyOut<Char>(text, data, cchData);
}

} // namespace

int GetLocaleInfoW(LCID lcid, LCTYPE item, char16_t* data, int cchData)
{
    return GetLocaleInfoT(lcid, item, data, cchData, [](const std::u16string& value) { return value; });
}

int GetLocaleInfoA(LCID lcid, LCTYPE item, char* data, int cchData)
{
    // The code page follows the LCID, not the system: a Russian LCID gives 1251 unless
    // LOCALE_USE_CP_ACP asks for the fixed one.
    std::uint32_t codePage = (item & LOCALE_USE_CP_ACP) ? kCp1252 : detail::AnsiCodePage(lcid);
    return GetLocaleInfoT(lcid, item, data, cchData,
                          [codePage](const std::u16string& value) { return Encode(codePage, value); });
}

std::u16string GetLocaleString(LCID lcid, LCTYPE item)
{
    std::u16string value;
    // The number flag is removed because the result is text either way. An empty result isn't
    // proof of failure: the positive sign from ICU is empty too.
    if (std::uint32_t error = ItemText(lcid, item & ~LOCALE_RETURN_NUMBER, value)) {
        SetLastError(error);
        return {};
    }
    return value;
}

bool GetLocaleNumber(LCID lcid, LCTYPE item, std::uint32_t& value)
{
    char16_t units[2];
    if (GetLocaleInfoW(lcid, item | LOCALE_RETURN_NUMBER, units, 2) != 2)
        return false;
    // The low half comes first: 65001 (0xFDE9) arrives as 0xFDE9 and 0. On failure value keeps
    // what it held.
    value = static_cast<std::uint32_t>(units[0]) | (static_cast<std::uint32_t>(units[1]) << 16);
    return true;
}

std::vector<MonthSpelling> GetMonthSpellings(LCID lcid)
{
    const MonthTable* table = GetMonthTable(lcid);
    if (!table) {
        SetLastError(err::InvalidParameter);
        return {};
    }
    // Returns a copy, so the caller can change it without touching the cached table.
    return table->spellings;
}

int FindMonthName(LCID lcid, std::u16string_view text, bool withAlternatives)
{
    const MonthTable* table = GetMonthTable(lcid);
    if (!table || text.empty())
        return 0;
    // Compares whole names without regard to case; a mere beginning of a name doesn't match. The
    // result is 1 to 12, or 0 for no match, empty text or an unknown LCID, and unlike
    // GetMonthSpellings this sets no error itself.
    std::u16string folded = FoldCase(text);
    for (std::size_t i = 0; i < table->spellings.size(); ++i) {
        if (!withAlternatives && table->spellings[i].kind == MonthNameKindEnum::Alternative)
            break; // alternatives come last
        if (table->folded[i] == folded)
            return table->spellings[i].month;
    }
    return 0;
}

} // namespace platform
