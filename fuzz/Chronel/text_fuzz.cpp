// Dates, date-times, spans and time stamps typed by users or read from files:
// every reader must stay inside the text and report bad text by its result (the
// date readers may raise their validation errors, nothing else), the readers on
// text in memory and on a text stream must agree, and what reads as a date-time
// or span must read back the same from the text written for it.
//
// Input: one byte choosing the locale (German, English (US), English (UK)), then
// the text, read once as narrow bytes and once as UTF-16 units.
#include <Chronel_Date.h>
#include <Chronel_DateReaders.h>
#include <Chronel_DateTime.h>
#include <Chronel_TextCursor.h>
#include <Chronel_TimeSpan.h>
#include <Chronel_XMLDateTime.h>

#include <Faulter_Errors.h>
#include <Streams_MemTypedStreams.h>

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

constexpr LCID kLocales[] = {1031, 1033, 2057};

template <class C>
void ReadAll(const C* text, int n, LCID locale)
{
    const Textura::LightStringT<C> view(text, n);
    Chronel::Date date;
    try {
        date.FromString(view, Chronel::Date::calAuto, locale);
    } catch (const Faulter::InformativeException&) { // a month or day out of range
    }
    try {
        date.FromYMDString(view, Chronel::Date::calGregorian);
    } catch (const Faulter::InformativeException&) {
    }

    Chronel::DateTime value;
    SYSTEMTIME parts{};
    if (value.FromString(view, Chronel::DateTime(), locale) == Chronel::DateTime::srOK &&
        (value.CopyTo(parts), parts.wYear <= 9999)) { // the display form ends at 9999
        Chronel::DateTime back;
        if (back.FromString(value.ToStringW(locale), Chronel::DateTime(), locale) !=
                Chronel::DateTime::srOK ||
            back != value)
            std::abort();
    }
    try {
        value.FromTimeStamp(view);
    } catch (const Faulter::InformativeException&) { // a stamp that names no moment
    }

    // The same readers on a text stream.
    Holdwell::CoPtr<Streams::TextReadStreamT<C>> stream;
    stream = Streams::MemTextReadStreamT<C>::Create(text, text + n);
    Chronel::DateTime fromStream;
    Chronel::DateTime::StreamReadResult result = Chronel::DateTime::srOK;
    fromStream.ReadT(stream, result, locale);
    Chronel::DateTime fromText;
    if (fromText.FromString(view, Chronel::DateTime(), locale) != result || fromText != fromStream)
        std::abort();
    stream = Streams::MemTextReadStreamT<C>::Create(text, text + n);
    int y1, m1, d1, y2, m2, d2;
    Chronel::Private::MemCursorT<C> cursor(text, n);
    if (Chronel::Date::ReadT_(stream, y1, m1, d1, locale) !=
            Chronel::Private::ReadDateItems(cursor, y2, m2, d2, locale) ||
        y1 != y2 || m1 != m2 || d1 != d2 || stream->PosChar64() != cursor.GetPos())
        std::abort();

    Chronel::TimeSpan span(12345);
    span.FromString(view, Chronel::TimeSpan(12345), locale);
    Chronel::TimeSpan back;
    back.FromString(span.ToStringW(locale), Chronel::TimeSpan(-1), locale);
    // The long form drops what lies below a millisecond.
    if (back.GetAsTicks() / 10'000 != span.GetAsTicks() / 10'000 && span.GetAsTicks() >= 10'000)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1 || size > 4096)
        return 0;
    const LCID locale = kLocales[data[0] % 3];
    const char* text = reinterpret_cast<const char*>(data + 1);
    const int n = static_cast<int>(size - 1);
    ReadAll(text, n, locale);
    std::u16string wide;
    for (int i = 0; i + 1 < n; i += 2)
        wide.push_back(static_cast<char16_t>(static_cast<std::uint8_t>(text[i]) |
                                             (static_cast<std::uint8_t>(text[i + 1]) << 8)));
    ReadAll(wide.data(), static_cast<int>(wide.size()), locale);
    // The exchange reader: a failure leaves the empty date-time.
    const Textura::LightStringT<char16_t> view(wide.data(), static_cast<int>(wide.size()));
    Chronel::DateTime exchanged;
    const bool read = Chronel::ParseXMLDateTime(view, exchanged) == Chronel::DateTime::srOK;
    if (!read && !exchanged.IsEmpty())
        std::abort();
    // The reader of bytes reads each byte as the unit of its number, its common form
    // straight from the bytes: the same result and date-time as that UTF-16 text.
    const std::u16string units(data + 1, data + size);
    Chronel::DateTime fromUnits, fromBytes;
    if (Chronel::ParseXMLDateTime(Textura::LightStringT<char>(text, n), fromBytes) !=
            Chronel::ParseXMLDateTime(
                Textura::LightStringT<char16_t>(units.data(), static_cast<int>(units.size())), fromUnits) ||
        fromBytes != fromUnits || fromBytes.IsEmpty() != fromUnits.IsEmpty())
        std::abort();
    // Without a "T" no ISO date-time comes first: what the user's locale reads, the
    // exchange reader reads alike (whichever way it takes).
    Chronel::DateTime user;
    if (wide.find(u'T') == std::u16string::npos &&
        user.FromString(view, Chronel::DateTime(), 1024) == Chronel::DateTime::srOK &&
        (!read || user != exchanged))
        std::abort();
    return 0;
}
