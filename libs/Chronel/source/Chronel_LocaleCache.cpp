#include "Chronel_LocaleCache.h"

#include "Chronel_Locale.h"

#include <platform/locale.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <string_view>
#include <unordered_map>

namespace Chronel {
namespace Private {

namespace {

int FirstIndexIC(const Textura::StringT<char16_t>& text, char16_t lower)
{
    for (int i = 0; i < text.Length(); ++i)
        if (text[i] == lower || text[i] == lower - (u'a' - u'A'))
            return i;
    return -1;
}

// The steps of a simple picture's pieces, and the most units they write: a field
// of a run of one is written in as many digits as it has, of two in two; a year of
// one or two letters is the year of the century, of more the year in four digits.
std::vector<PictureStep> Steps(const std::vector<PicturePiece>& pieces, std::size_t& bound)
{
    std::vector<PictureStep> steps;
    bound = 0;
    for (const PicturePiece& piece : pieces) {
        if (piece.letter == 0) {
            bound += piece.text.size();
            for (std::size_t at = 0; at < piece.text.size(); at += PictureStep::kUnits) {
                PictureStep step;
                step.count = static_cast<std::uint8_t>(std::min(PictureStep::kUnits, piece.text.size() - at));
                std::copy_n(piece.text.data() + at, step.count, step.units);
                steps.push_back(step);
            }
            continue;
        }
        bound += 4;
        PictureStep step;
        step.kind = piece.run >= 2 ? PictureStep::padded : PictureStep::digits;
        switch (piece.letter) {
        case u'd':
            step.field = PictureStep::day;
            break;
        case u'M':
            step.field = PictureStep::month;
            break;
        case u'y':
            step.field = PictureStep::yearOfCentury;
            if (piece.run > 2)
                step.kind = PictureStep::year;
            break;
        case u'h':
        case u'H':
            step.field = PictureStep::hour;
            break;
        case u'm':
            step.field = PictureStep::minute;
            break;
        default: // s
            step.field = PictureStep::second;
            break;
        }
        steps.push_back(step);
    }
    return steps;
}

// The pieces of a picture; `numeric` names the letters that may stand as fields
// of a simple picture. Time pictures lose their AM/PM marker fields ("t") with
// the literal text before them (after them, for one that opens the picture), as
// the locale layer drops them.
CompiledPicture Compile(const Textura::StringT<char16_t>& picture, std::u16string_view letters, bool time)
{
    CompiledPicture out;
    out.simple = !picture.IsEmpty();
    std::vector<PicturePiece> pieces;
    for (int i = 0; i < picture.Length();) {
        const char16_t c = picture[i];
        if (c == u'\'' || c > 0x7F)
            out.simple = false;
        if (letters.find(c) == std::u16string_view::npos) {
            if (pieces.empty() || pieces.back().letter != 0)
                pieces.push_back({0, 0, {}});
            pieces.back().text += c;
            ++i;
            continue;
        }
        int run = 1;
        while (i + run < picture.Length() && picture[i + run] == c)
            ++run;
        pieces.push_back({c, run, {}});
        i += run;
    }
    for (std::size_t i = 0; time && i < pieces.size();) {
        if (pieces[i].letter != u't') {
            ++i;
            continue;
        }
        auto at = pieces.begin() + static_cast<std::ptrdiff_t>(i);
        if (i > 0 && pieces[i - 1].letter == 0) {
            pieces.erase(at - 1, at + 1);
            --i;
        } else if (i + 1 < pieces.size() && pieces[i + 1].letter == 0) {
            pieces.erase(at, at + 2);
        } else {
            pieces.erase(at);
        }
    }
    for (const PicturePiece& piece : pieces)
        if (piece.letter == u'g' || (piece.letter != u'y' && piece.letter != 0 && piece.run > 2))
            out.simple = false;
    if (out.simple)
        out.steps = Steps(pieces, out.bound);
    return out;
}

bool Before(int a, int b)
{
    return a >= 0 && (b < 0 || a < b);
}

Textura::StringT<char> ShortDate(char, LCID locale)
{
    return GetShortDateFormatA(locale);
}

Textura::StringT<char16_t> ShortDate(char16_t, LCID locale)
{
    return GetShortDateFormatW(locale);
}

Textura::StringT<char> MonthName(char, bool longName, int month, LCID locale)
{
    return longName ? GetLongMonthNameA(month, locale) : GetShortMonthNameA(month, locale);
}

Textura::StringT<char16_t> MonthName(char16_t, bool longName, int month, LCID locale)
{
    return longName ? GetLongMonthNameW(month, locale) : GetShortMonthNameW(month, locale);
}

template <class C>
void Fill(LocaleTextsT<C>& texts, LCID locale)
{
    GetSepDate(texts.sepDate, locale);
    GetSepTime(texts.sepTime, locale);
    texts.shortDate = ShortDate(C(), locale);
    for (int m = 0; m < 12; ++m) {
        texts.longMonths[m] = MonthName(C(), true, m + 1, locale);
        texts.shortMonths[m] = MonthName(C(), false, m + 1, locale);
    }
}

std::unique_ptr<LocaleTexts> Load(LCID locale)
{
    auto texts = std::make_unique<LocaleTexts>();
    texts->locale = locale;
    Fill(texts->wide, locale);
    Fill(texts->narrow, locale);
    // The order of the locale asked for, so that its display texts read back
    // whatever the user's own locale is.
    const Textura::StringT<char16_t>& order = texts->wide.shortDate;
    const int d = FirstIndexIC(order, u'd');
    texts->datePicture =
        Compile(locale == 1031 ? Textura::StringT<char16_t>(u"dd.MM.yyyy") : order, u"dMyg", false);
    texts->timePicture = Compile(GetLocaleInfoW(locale, platform::LOCALE_STIMEFORMAT), u"hHmst", true);
    texts->dayBeforeYear = Before(d, FirstIndexIC(order, u'y'));
    texts->dayBeforeMonth = Before(d, FirstIndexIC(order, u'm'));
    return texts;
}

} // namespace

const LocaleTexts& GetLocaleTexts(LCID locale)
{
    const LCID resolved = platform::ResolveLCID(locale);
    // Entries stay for the life of the process.
    const std::uint64_t key = resolved;
    // Chronel is loaded with the programs that use it, never later with dlopen: the
    // initial-exec model reaches the last entry with one load from the thread pointer
    // instead of a call for the address of each (every date-time a reader reads asks).
    [[gnu::tls_model("initial-exec")]] constinit thread_local std::uint64_t lastKey = ~0ull;
    [[gnu::tls_model("initial-exec")]] constinit thread_local const LocaleTexts* last = nullptr;
    if (last && key == lastKey)
        return *last;

    // Unknown locales share one entry without texts, so the table holds at most
    // the locales that exist.
    static const LocaleTexts unknown;
    if (!platform::IsValidLocale(resolved))
        return unknown;
    static std::mutex lock;
    static std::unordered_map<std::uint64_t, std::unique_ptr<LocaleTexts>> cache;
    std::lock_guard<std::mutex> guard(lock);
    auto found = cache.find(key);
    if (found == cache.end())
        found = cache.emplace(key, Load(resolved)).first;
    lastKey = key;
    last = found->second.get();
    return *last;
}

} // namespace Private
} // namespace Chronel
