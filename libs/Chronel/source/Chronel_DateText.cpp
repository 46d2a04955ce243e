// The text readers of Date over text in memory.
#include "Chronel_Date.h"

#include "Chronel_DateReaders.h"
#include "Chronel_StreamCursor.h"
#include "Chronel_TextCursor.h"

#include <cstring>

namespace Chronel {

namespace Private {

namespace {

// One row of the assignment of the free reader's items. A letter set names the
// classifications an item may have ("*" any, "-" no such item). Rows are tried
// in order.
struct Row
{
    // Sets for up to three items. In the rows below, "?" is a number from 1 to 12, "m" one from 13
    // to 31 and "M" a month name. "*" still needs an item to be there, so "*-" means present or
    // missing.
    const char* first;
    const char* second;
    const char* third;
    // Where the number beside the order is not 0, it equals the length of the order, and the items
    // after that many stay unread: {"Y", 1} takes the first item as the year and leaves the rest.
    Assignment withSeparator; // order nullptr: invalid
    Assignment without;
};

// The null order is what makes AssignItems return false for a row.
constexpr Assignment kInvalid{nullptr, 0};

// The first row that fits decides. The letters "?", "M", "M" pass over {"?", "M", "-"}, which
// wants no third item, and land on {"?", "M", "M"}: invalid with separators; without them the
// first item is the year, the second the month, and the third is left.
constexpr Row kRows[] = {
    {"Y", "Y", "-", {"MY", 0}, {"Y", 1}},
    {"Y", "Y", "*", {"DMY", 0}, {"Y", 1}},
    {"Y", "M", "-", {"YM", 0}, {"YM", 0}},
    {"Y", "M", "m?", {"YMD", 0}, {"YMD", 0}},
    {"Y", "M", "YM", {"DMY", 0}, {"YM", 2}},
    {"Y", "m", "*-", {"DMY", 0}, {"Y", 1}},
    {"Y", "?", "-", {"MY", 0}, {"Y", 1}},
    {"Y", "?", "*", {"DMY", 0}, {"Y", 1}},
    {"M", "M", "*-", kInvalid, kInvalid},
    {"M", "Y", "-", {"MY", 0}, {"MY", 0}},
    {"M", "Y", "*", {"DMY", 0}, {"MY", 2}},
    {"M", "m?", "-", {"MY", 0}, {"MY", 0}},
    {"M", "m?", "M", kInvalid, {"MY", 2}},
    {"M", "m?", "Ym?", {"MDY", 0}, {"MDY", 0}},
    {"m", "Ym", "-", {"MY", 0}, {"Y", 1}},
    {"m", "Ym", "*", {"DMY", 0}, {"Y", 1}},
    {"m", "M", "-", {"YM", 0}, {"YM", 0}},
    {"m", "M", "M", kInvalid, {"YM", 2}},
    {"m", "M", "Ym?", {"DMY", 0}, {"DMY", 0}},
    {"m", "?", "-", {"MY", 0}, {"Y", 1}},
    {"m", "?", "M", kInvalid, {"Y", 1}},
    {"m", "?", "Ym?", {"DMY", 0}, {"DMY", 0}},
    {"?", "Ym", "-", {"MY", 0}, {"MY", 0}},
    {"?", "Y", "*", {"DMY", 0}, {"MY", 2}},
    {"?", "M", "-", {"YM", 0}, {"YM", 0}},
    {"?", "M", "M", kInvalid, {"YM", 2}},
    {"?", "Mm", "Ym?", {"DMY", 0}, {"DMY", 0}},
    // A month after 1-12 and 13-31 without separators: month and year, the name
    // left unread.
    {"?", "m", "M", kInvalid, {"MY", 2}},
    {"?", "?", "Ym?", {"DMY", 0}, {"DMY", 0}},
    {"?", "?", "-M", kInvalid, {"Y", 1}},
};

bool Fits(const char* set, char letter)
{
    // A missing item must be handled before the search below: strchr finds the terminating zero of
    // any string, so letter 0 would fit every set.
    if (letter == 0)
        return std::strchr(set, '-') != nullptr;
    return std::strchr(set, '*') != nullptr || std::strchr(set, letter) != nullptr;
}

} // namespace

// The common end of the readers. The three numbers count only with srOK, and then Copy validates
// them, so a text that reads well but names no existing day, such as 30 February, throws instead
// of returning a result. With another result the date is emptied and does not keep its former
// value.
Date::StreamReadResult Settle(Date& date, Date::StreamReadResult result, int year, int month, int day,
                              Date::CalendarEnum calendar)
{
    if (result == Date::srOK)
        date.Copy(year, month, day, calendar);
    else
        date.Empty();
    return result;
}

bool AssignItems(const char letters[3], int count, bool separator, Assignment& out)
{
    // A single item can only be the year; a month name alone is refused, with `out` left
    // untouched.
    if (count == 1) {
        if (letters[0] == 'M')
            return false;
        out = {"Y", 0};
        return true;
    }
    for (const Row& row : kRows) {
        // letters[2] is looked at only when there are three items; for two, a 0 stands in and fits
        // just the sets with "-".
        if (Fits(row.first, letters[0]) && Fits(row.second, letters[1]) &&
            Fits(row.third, count > 2 ? letters[2] : 0)) {
            // `out` is written even when the row is invalid, so callers may use it only after
            // true.
            out = separator ? row.withSeparator : row.without;
            return out.order != nullptr;
        }
    }
    return false; // every combination has a row
}

} // namespace Private

using namespace Private;

namespace {

// Reads from the start of the text through a cursor of its own; how far it got is not reported to
// the caller.
template <class C>
Date::StreamReadResult ReadFree(Date& date, const Textura::LightStringT<C>& text, Date::CalendarEnum calendar,
                                LCID locale)
{
    MemCursorT<C> in(text);
    int year, month, day;
    const Date::StreamReadResult result = ReadDateItems(in, year, month, day, locale);
    return Settle(date, result, year, month, day, calendar);
}

// Takes no locale, unlike ReadFree, because ReadYMDItems works without one.
template <class C>
Date::StreamReadResult ReadStrict(Date& date, const Textura::LightStringT<C>& text,
                                  Date::CalendarEnum calendar)
{
    MemCursorT<C> in(text);
    int year, month, day;
    const Date::StreamReadResult result = ReadYMDItems(in, year, month, day);
    return Settle(date, result, year, month, day, calendar);
}

} // namespace

Date::StreamReadResult Date::FromString(const Textura::LightStringT<char>& text, CalendarEnum calendar,
                                        LCID locale)
{
    return ReadFree(*this, text, calendar, locale);
}

Date::StreamReadResult Date::FromString(const Textura::LightStringT<char16_t>& text, CalendarEnum calendar,
                                        LCID locale)
{
    return ReadFree(*this, text, calendar, locale);
}

Date::StreamReadResult Date::FromYMDString(const Textura::LightStringT<char>& text, CalendarEnum calendar)
{
    return ReadStrict(*this, text, calendar);
}

Date::StreamReadResult Date::FromYMDString(const Textura::LightStringT<char16_t>& text, CalendarEnum calendar)
{
    return ReadStrict(*this, text, calendar);
}

} // namespace Chronel

// ---- text streams ------------------------------------------------------------------

namespace Chronel {

using namespace Private;

// An empty date writes nothing at all, not even a placeholder. The character width of the stream
// selects the narrow or the wide text at compile time.
template <class C>
void Date::WriteTo_(Holdwell::CoPtr<Streams::TextWriteStreamT<C>> stream, LCID locale) const
{
    if (IsEmpty())
        return;
    // Written whole: the stream's radix, fill and width apply to numbers only, so
    // they need neither setting nor restoring.
    if constexpr (sizeof(C) == 1)
        stream->WriteString(ToStringA(locale));
    else
        stream->WriteString(ToStringW(locale));
}

// ReadT_ delivers only the numbers; the date changes in Settle, after the reading is over.
template <class C>
Date::StreamReadResult Date::ReadT(Holdwell::CoPtr<Streams::TextReadStreamT<C>> stream, CalendarEnum calendar,
                                   LCID locale)
{
    int year, month, day;
    const Date::StreamReadResult result = ReadT_(stream, year, month, day, locale);
    return Settle(*this, result, year, month, day, calendar);
}

template <class C>
Date::StreamReadResult Date::ReadT_(Holdwell::CoPtr<Streams::TextReadStreamT<C>> stream, int& year,
                                    int& month, int& day, LCID locale)
{
    // The pointer must hold a stream, as it is dereferenced at once. The cursor lets the same
    // ReadDateItems serve streams and text in memory.
    StreamCursorT<C> in(*stream);
    return ReadDateItems(in, year, month, day, locale);
}

// The stream counterpart of FromYMDString, with the same handling of results through Settle.
template <class C>
Date::StreamReadResult Date::ReadYMD_T(Holdwell::CoPtr<Streams::TextReadStreamT<C>> stream,
                                       CalendarEnum calendar)
{
    int year, month, day;
    const Date::StreamReadResult result = ReadYMD_T_(stream, year, month, day);
    return Settle(*this, result, year, month, day, calendar);
}

template <class C>
Date::StreamReadResult Date::ReadYMD_T_(Holdwell::CoPtr<Streams::TextReadStreamT<C>> stream, int& year,
                                        int& month, int& day)
{
    // Fills the caller's three numbers and leaves this date alone, so their check against the
    // calendar is up to the caller.
    StreamCursorT<C> in(*stream);
    return ReadYMDItems(in, year, month, day);
}

// The templates are defined in this source, so other sources can link only to the forms
// instantiated here. A new stream template of Date needs a line in this macro, and a further
// character type its own use of it.
#define CHRONEL_DATE_STREAM_FORMS(C)                                                                         \
    template void Date::WriteTo_<C>(Holdwell::CoPtr<Streams::TextWriteStreamT<C>>, LCID) const;              \
    template Date::StreamReadResult Date::ReadT<C>(Holdwell::CoPtr<Streams::TextReadStreamT<C>>,             \
                                                   CalendarEnum, LCID);                                      \
    template Date::StreamReadResult Date::ReadT_<C>(Holdwell::CoPtr<Streams::TextReadStreamT<C>>, int&,      \
                                                    int&, int&, LCID);                                       \
    template Date::StreamReadResult Date::ReadYMD_T<C>(Holdwell::CoPtr<Streams::TextReadStreamT<C>>,         \
                                                       CalendarEnum);                                        \
    template Date::StreamReadResult Date::ReadYMD_T_<C>(Holdwell::CoPtr<Streams::TextReadStreamT<C>>, int&,  \
                                                        int&, int&);
CHRONEL_DATE_STREAM_FORMS(char)
CHRONEL_DATE_STREAM_FORMS(char16_t)
#undef CHRONEL_DATE_STREAM_FORMS

} // namespace Chronel
