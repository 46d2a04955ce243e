#include <kelmardoc_xmldatetime.h>

#include <Chronel_DisplayText.h>
#include <Chronel_XMLDateTime.h>

#include <platform/locale.h>

#include <array>
#include <cstddef>
#include <cstdint>

namespace KelmarDoc {

namespace {

constexpr LCID kUserLocale = 0x0400;

// The texts a thread made last, each with the locale it was made in: the blocks of a
// document, and documents written one after the other, mostly share their few dates.
// The text of a date is the same for as long as the user's locale is; a text made in
// another locale is never taken. The units are kept in place, so that a text is lent
// without a string of its own.
struct Made
{
    Chronel::DateTime value;
    LCID locale = 0;
    int length = 0;
    std::uint64_t lent = 0; // when the text was lent last, 0 for never
    char16_t units[Chronel::kDisplayTextRoom] = {};
};

// A new text goes where the text lent longest ago lies, so that one lent just now,
// whether made or found, stays in place until four others have been made.
struct MadeTexts
{
    static constexpr std::size_t kKept = 4;
    std::array<Made, kKept> made;
    std::uint64_t lendings = 0;
};

// The calling thread's texts. KelmarDoc is loaded with the programs that use it,
// never later with dlopen: its thread's texts sit in the static block, reached
// without a call.
MadeTexts& ThreadTexts()
{
    [[gnu::tls_model("initial-exec")]] constinit thread_local MadeTexts texts;
    return texts;
}

} // namespace

Textura::LightStringT<char16_t> XMLDateTimeText(const Chronel::DateTime& value)
{
    MadeTexts& texts = ThreadTexts();
    const LCID locale = platform::GetUserDefaultLCID();
    Made* oldest = &texts.made[0];
    for (Made& known : texts.made) {
        if (known.locale == locale && known.value == value) {
            known.lent = ++texts.lendings;
            return Textura::LightStringT<char16_t>(known.units, known.length);
        }
        if (known.lent < oldest->lent)
            oldest = &known;
    }
    Made& fresh = *oldest;
    // Taken only once it holds the text: a format that raises leaves no entry of it.
    fresh.locale = 0;
    fresh.length = Chronel::PutDisplayText(value, kUserLocale, fresh.units);
    fresh.value = value;
    fresh.locale = locale;
    fresh.lent = ++texts.lendings;
    return Textura::LightStringT<char16_t>(fresh.units, fresh.length);
}

Textura::StringT<char16_t> FormatXMLDateTime(const Chronel::DateTime& value)
{
    return Textura::StringT<char16_t>(XMLDateTimeText(value));
}

bool ParseXMLDateTime(const Textura::LightStringT<char16_t>& text, Chronel::DateTime& value)
{
    // The fallback of forms is the one every XML exchange shares; an empty text is
    // no date, not an error of the text.
    if (text.IsEmpty()) {
        value = Chronel::DateTime();
        return false;
    }
    return Chronel::ParseXMLDateTime(text, value) == Chronel::ReadResults::srOK;
}

} // namespace KelmarDoc
