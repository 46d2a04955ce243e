// The locale rules of the VARIANT conversions. Everything that depends on the
// locale (which LCID the user's locale is, separators, date order and pictures,
// AM/PM designators, day and month names, how text compares) comes from
// platform/locale; only the boolean words are the automation layer's own, as on
// Windows, where they are its resources rather than locale data.
#include "coerce.h"

#include "platform/chartype.h"
#include "platform/collate.h"
#include "platform/locale.h"

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>

namespace platform::oleaut {

namespace {

struct BooleanWords
{
    LANGID language; // primary language
    const char16_t* trueWord;
    const char16_t* falseWord;
};

// The words VARIANT_LOCALBOOL writes and reads, by primary language; any other
// language has the English words.
constexpr BooleanWords LocalBooleanWords[] = {
    {LANG_GERMAN, u"Wahr", u"Falsch"},
};
constexpr BooleanWords EnglishBooleanWords = {LANG_ENGLISH, u"True", u"False"};

const BooleanWords& BooleanWordsOf(LCID lcid)
{
    const LANGID language = PRIMARYLANGID(LANGIDFROMLCID(lcid));
    for (const BooleanWords& words : LocalBooleanWords)
        if (words.language == language)
            return words;
    return EnglishBooleanWords;
}

DateOrder DateOrderOf(LCID lcid)
{
    std::uint32_t order = 0;
    GetLocaleNumber(lcid, LOCALE_IDATE, order);
    return order == 1 ? DateOrder::DMY : order == 2 ? DateOrder::YMD : DateOrder::MDY;
}

// Characters the date reader takes as separators without help.
bool IsPlainSeparator(char16_t c)
{
    return c == u' ' || c == u'\t' || c == u'/' || c == u'-' || c == u'.' || c == u',' || c == u':';
}

// Adds the literal runs of a picture whose fields are runs of `letters`: quoted
// text and any other character, blanks trimmed, unless the run holds nothing but
// plain separators.
void AddPictureLiterals(std::u16string_view picture, std::u16string_view letters,
                        std::vector<std::u16string>& out)
{
    std::u16string run;
    auto flush = [&] {
        const std::size_t first = run.find_first_not_of(u" \t");
        const std::size_t last = run.find_last_not_of(u" \t");
        if (first != std::u16string::npos) {
            std::u16string literal = run.substr(first, last - first + 1);
            bool plain = true;
            for (char16_t c : literal)
                plain = plain && IsPlainSeparator(c);
            if (!plain && std::find(out.begin(), out.end(), literal) == out.end())
                out.push_back(std::move(literal));
        }
        run.clear();
    };
    bool quoted = false;
    for (std::size_t i = 0; i < picture.size(); ++i) {
        const char16_t c = picture[i];
        if (c == u'\'') {
            if (i + 1 < picture.size() && picture[i + 1] == u'\'') {
                run.push_back(c); // '' stands for one quote, inside quotes or out
                ++i;
            } else
                quoted = !quoted;
        } else if (!quoted && letters.find(c) != std::u16string_view::npos)
            flush();
        else
            run.push_back(c);
    }
    flush();
}

bool IsTimeField(char16_t c)
{
    return c == u'h' || c == u'H' || c == u'm' || c == u's' || c == u't';
}

// A time separator that the date reader takes for a date separator ("." in Danish
// and Finnish) would make a written time read back as a date ("05.02.00" as
// 5 February 2000): such locales write and read their times with ':' where the
// separator stands alone between two fields.
void UseColonForAmbiguousTimes(VarLocale& locale)
{
    const std::u16string separator = locale.timeSeparator;
    const bool ambiguous =
        !separator.empty() && separator != u":" &&
        (separator == locale.dateSeparator || (separator.size() == 1 && IsPlainSeparator(separator[0])));
    if (!ambiguous)
        return;
    const std::u16string& from = locale.timeFormat;
    std::u16string picture;
    bool quoted = false;
    for (std::size_t i = 0; i < from.size();) {
        const std::size_t after = i + separator.size();
        if (!quoted && i > 0 && IsTimeField(from[i - 1]) &&
            from.compare(i, separator.size(), separator) == 0 && after < from.size() &&
            IsTimeField(from[after])) {
            picture.push_back(u':');
            i = after;
            continue;
        }
        const char16_t c = from[i++];
        quoted = quoted != (c == u'\''); // '' toggles twice: one literal quote
        picture.push_back(c);
    }
    locale.timeFormat = std::move(picture);
    locale.timeSeparator = u":";
}

std::unique_ptr<VarLocale> BuildVarLocale(LCID lcid)
{
    auto locale = std::make_unique<VarLocale>();
    locale->lcid = lcid;
    locale->decimal = GetLocaleString(lcid, LOCALE_SDECIMAL);
    locale->thousands = GetLocaleString(lcid, LOCALE_STHOUSAND);
    locale->currency = GetLocaleString(lcid, LOCALE_SCURRENCY);
    locale->order = DateOrderOf(lcid);
    locale->dateSeparator = GetLocaleString(lcid, LOCALE_SDATE);
    locale->timeSeparator = GetLocaleString(lcid, LOCALE_STIME);
    locale->shortDate = GetLocaleString(lcid, LOCALE_SSHORTDATE);
    locale->timeFormat = GetLocaleString(lcid, LOCALE_STIMEFORMAT);
    UseColonForAmbiguousTimes(*locale);
    locale->am = GetLocaleString(lcid, LOCALE_S1159);
    locale->pm = GetLocaleString(lcid, LOCALE_S2359);
    const BooleanWords& words = BooleanWordsOf(lcid);
    locale->trueWord = words.trueWord;
    locale->falseWord = words.falseWord;
    for (LCTYPE day = 0; day < 7; ++day) {
        locale->dayNames[day] = GetLocaleString(lcid, LOCALE_SDAYNAME1 + day);
        locale->dayNames[day + 7] = GetLocaleString(lcid, LOCALE_SABBREVDAYNAME1 + day);
    }
    AddPictureLiterals(locale->shortDate, u"dMyg", locale->pictureLiterals);
    AddPictureLiterals(locale->timeFormat, u"hHmst", locale->pictureLiterals);
    std::stable_sort(locale->pictureLiterals.begin(), locale->pictureLiterals.end(),
                     [](const std::u16string& a, const std::u16string& b) { return a.size() > b.size(); });
    return locale;
}

} // namespace

const VarLocale& GetVarLocale(LCID lcid)
{
    lcid = ResolveLCID(lcid);
    // Conversions come in runs under one locale: the last answer of the thread
    // spares the lock.
    thread_local LCID lastLcid = 0;
    thread_local const VarLocale* last = nullptr;
    if (last && lastLcid == lcid)
        return *last;

    const LCID dataLcid = IsValidLocale(lcid) ? lcid : kLcidEnglishUS;
    // Locale data never changes for an LCID, so each is built once and kept for the
    // life of the process; references handed out stay valid.
    static std::mutex mutex;
    static std::map<LCID, std::unique_ptr<VarLocale>> cache;
    std::lock_guard<std::mutex> lock(mutex);
    auto it = cache.find(dataLcid);
    if (it == cache.end())
        it = cache.emplace(dataLcid, BuildVarLocale(dataLcid)).first;
    lastLcid = lcid;
    last = it->second.get();
    return *last;
}

const VarLocale& EnglishVarLocale()
{
    return GetVarLocale(kLcidEnglishUS);
}

int MonthOf(std::u16string_view word, const VarLocale& locale)
{
    if (const int month = FindMonthName(locale.lcid, word))
        return month;
    return locale.lcid == kLcidEnglishUS ? 0 : FindMonthName(kLcidEnglishUS, word);
}

bool EqualIgnoringCase(std::u16string_view a, std::u16string_view b)
{
    // Simple case folding never changes a text's length in code units.
    if (a.size() != b.size())
        return false;
    return CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(), static_cast<int>(b.size()),
                                true) == CSTR_EQUAL;
}

} // namespace platform::oleaut
