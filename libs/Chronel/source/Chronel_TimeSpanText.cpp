/*
 * Turns time spans into text and back, in a long form with unit words and a short form with the
 * locale's time separator. Both writers split the tick count into parts and append to a standard
 * string, which LongText and ShortText convert for the string methods and the stream writers
 * alike. Reading wraps memory text or a stream in a cursor and hands it to the shared span
 * readers. The code is written once as templates and made available for char and char16_t.
 */
#include "Chronel_TimeSpan.h"

#include "Chronel_Resources.h"
#include "Chronel_SpanText.h"
#include "Chronel_StreamCursor.h"
#include "Chronel_TextCursor.h"
#include "Chronel_TextHelpers.h"

#include <limits>

namespace Chronel {
namespace Private {

namespace {

// The texts are matched to the members of SpanWordsT by position, so the order here has to follow
// the order there.
template <class C>
SpanWordsT<C> LoadWords()
{
    return {LoadStringT<C>(IDS_TIMESPAN_DAY, "resourseId"),
            LoadStringT<C>(IDS_TIMESPAN_DAYS, "resourseId"),
            LoadStringT<C>(IDS_TIMESPAN_HOUR, "resourseId"),
            LoadStringT<C>(IDS_TIMESPAN_HOURS, "resourseId"),
            LoadStringT<C>(IDS_TIMESPAN_LESS_THAN_MSEC, "((1000) + 16)"),
            LoadStringT<C>(IDS_TIMESPAN_MIN, "((1000) + 17)"),
            LoadStringT<C>(IDS_TIMESPAN_SEC, "((1000) + 18)"),
            LoadStringT<C>(IDS_TIMESPAN_MSEC, "((1000) + 19)")};
}

// The magnitude of a negative span. The most negative count has none in 64 bits;
// one tick less writes the same text (the forms stop at milliseconds).
std::int64_t Magnitude(std::int64_t ticks)
{
    return ticks == std::numeric_limits<std::int64_t>::min() ? std::numeric_limits<std::int64_t>::max()
                                                             : -ticks;
}

// The parts of a span as the texts show them: there is no unit above days, and milliseconds may
// carry a fraction, which the writers cut off.
struct SpanParts
{
    int days, hours, minutes, seconds;
    double milliseconds;
};

// Both callers deal with negative counts first, so the parts are never negative here.
SpanParts SplitForText(std::int64_t ticks)
{
    SpanParts p{};
    int weeks = 0;
    TimeSpan(ticks).Split(weeks, p.days, p.hours, p.minutes, p.seconds, p.milliseconds);
    // Weeks are folded into days, so 10 days, split as 1 week and 3 days, is written as 10. Even
    // the longest span stays near 10.7 million days, well within an int.
    p.days += 7 * weeks;
    return p;
}

// Appends the long form: number and word pairs from days down, separated by single spaces. Leading
// and trailing zero units are left out.
template <class C>
void WriteLong(std::basic_string<C>& out, std::int64_t ticks, bool noMilliseconds)
{
    // The argument is a dummy whose type picks the overload for the character type.
    const SpanWordsT<C>& words = SpanWords(C());
    if (ticks < 0) {
        out.push_back(C('-'));
        out.push_back(C('('));
        // Goes one level deep at most, since Magnitude never returns a negative count. Minus 1.5
        // seconds becomes the text of 1.5 seconds inside "-(" and ")".
        WriteLong(out, Magnitude(ticks), false);
        out.push_back(C(')'));
        return;
    }
    // Zero and anything else under 10,000 ticks has no whole millisecond to show and gets a fixed
    // text instead. Past this point at least one part is 1 or more.
    if (ticks < TimeSpan::kTicksPerMillisecond) {
        PutText(out, words.lessThanMsec);
        return;
    }
    const SpanParts p = SplitForText(ticks);
    const int counts[4] = {p.days, p.hours, p.minutes, p.seconds};
    const Textura::StringT<C>* names[4] = {p.days == 1 ? &words.day : &words.days,
                                           p.hours == 1 ? &words.hour : &words.hours, &words.min, &words.sec};
    // Set by the first pair written; it controls both the space between pairs and whether a zero
    // unit may appear.
    bool written = false;
    const auto put = [&](long long number, const Textura::StringT<C>& word) {
        if (written)
            out.push_back(C(' '));
        PutNumber(out, number, 0);
        out.push_back(C(' '));
        PutText(out, word);
        written = true;
    };
    // A zero unit is written only between larger and smaller parts that are not zero. For 1 day
    // and 5 minutes, hours are written as 0 because minutes follow, while seconds are skipped
    // because nothing comes after them.
    for (int i = 0; i < 4; ++i) {
        bool laterAboveZero = p.milliseconds > 0.0;
        for (int j = i + 1; j < 4; ++j)
            laterAboveZero = laterAboveZero || counts[j] > 0;
        if (counts[i] > 0 || (written && laterAboveZero))
            put(counts[i], *names[i]);
    }
    // With nothing written yet the span is under a second, so its milliseconds appear even if
    // noMilliseconds is set: 250 ms still gives 250 rather than an empty text.
    if (!written || (!noMilliseconds && p.milliseconds > 0.0))
        put(static_cast<long long>(p.milliseconds), words.msec);
}

// Appends the short form: the days if there are any, then hours, minutes, seconds and milliseconds
// at fixed widths. With ":" as separator, 25 hours, 1 minute, 2 seconds and 3 ms end in
// "01:01:02:003" after the single day.
template <class C>
void WriteShort(std::basic_string<C>& out, std::int64_t ticks, LCID lcid)
{
    if (ticks < 0) {
        out.push_back(C('-'));
        out.push_back(C('('));
        WriteShort(out, Magnitude(ticks), lcid);
        out.push_back(C(')'));
        return;
    }
    const C separator = GetLocaleTexts(lcid).For<C>().sepTime;
    const SpanWordsT<C>& words = SpanWords(C());
    const SpanParts p = SplitForText(ticks);
    // Days are left out when zero, but the time fields are not: an empty span reads "00:00:00:000"
    // with ":" as separator.
    if (p.days > 0) {
        PutNumber(out, p.days, 0);
        out.push_back(C(' '));
        PutText(out, p.days == 1 ? words.day : words.days);
        out.push_back(C(' '));
    }
    PutNumber(out, p.hours, 2);
    out.push_back(separator);
    PutNumber(out, p.minutes, 2);
    out.push_back(separator);
    PutNumber(out, p.seconds, 2);
    out.push_back(separator);
    // The same separator also stands before the milliseconds, whose fraction the cast drops: 1.9
    // is written as "001".
    PutNumber(out, static_cast<long long>(p.milliseconds), 3);
}

} // namespace

// The texts are the same in every language and cannot change while the program
// runs, so they are loaded once.
const SpanWordsT<char>& SpanWords(char)
{
    // Initialised on the first call; the language makes threads that arrive meanwhile wait until
    // the words are complete.
    static const SpanWordsT<char> words = LoadWords<char>();
    return words;
}

const SpanWordsT<char16_t>& SpanWords(char16_t)
{
    static const SpanWordsT<char16_t> words = LoadWords<char16_t>();
    return words;
}

// These four overloads give code outside the unnamed namespace access to the writer templates, one
// for each string type.
void WriteSpanLong(std::string& out, std::int64_t ticks, bool noMilliseconds)
{
    WriteLong(out, ticks, noMilliseconds);
}

void WriteSpanLong(std::u16string& out, std::int64_t ticks, bool noMilliseconds)
{
    WriteLong(out, ticks, noMilliseconds);
}

void WriteSpanShort(std::string& out, std::int64_t ticks, LCID lcid)
{
    WriteShort(out, ticks, lcid);
}

void WriteSpanShort(std::u16string& out, std::int64_t ticks, LCID lcid)
{
    WriteShort(out, ticks, lcid);
}

} // namespace Private

using namespace Private;

namespace {

// The type of `out` selects the WriteSpanLong overload, so C alone decides the character type
// throughout.
template <class C>
Textura::StringT<C> LongText(std::int64_t ticks, bool noMilliseconds)
{
    std::basic_string<C> out;
    WriteSpanLong(out, ticks, noMilliseconds);
    return ToString(out);
}

template <class C>
Textura::StringT<C> ShortText(std::int64_t ticks, LCID lcid)
{
    std::basic_string<C> out;
    WriteSpanShort(out, ticks, lcid);
    return ToString(out);
}

// Nothing is returned, so a caller can recognise a failed read only by finding the default value.
// The default is assigned after the attempt, replacing whatever the reader left in the span.
template <class C>
void ReadText(TimeSpan& span, const Textura::LightStringT<C>& text, const TimeSpan& defaultValue, LCID lcid)
{
    MemCursorT<C> in(text);
    if (!ReadSpan(in, span, lcid))
        span = defaultValue;
}

} // namespace

// The locale is unnamed because the long form does not depend on it; only the short form needs
// one, for its separator.
Textura::StringT<char> TimeSpan::ToStringA(LCID) const
{
    return LongText<char>(m_ticks, false);
}

Textura::StringT<char16_t> TimeSpan::ToStringW(LCID) const
{
    return LongText<char16_t>(m_ticks, false);
}

Textura::StringT<char> TimeSpan::ToStringANoMilliseconds(LCID) const
{
    return LongText<char>(m_ticks, true);
}

Textura::StringT<char16_t> TimeSpan::ToStringWNoMilliseconds(LCID) const
{
    return LongText<char16_t>(m_ticks, true);
}

Textura::StringT<char> TimeSpan::ToShortStringA(LCID lcid) const
{
    return ShortText<char>(m_ticks, lcid);
}

Textura::StringT<char16_t> TimeSpan::ToShortStringW(LCID lcid) const
{
    return ShortText<char16_t>(m_ticks, lcid);
}

void TimeSpan::FromString(const Textura::LightStringT<char>& text, const TimeSpan& defaultValue, LCID lcid)
{
    ReadText(*this, text, defaultValue, lcid);
}

void TimeSpan::FromString(const Textura::LightStringT<char16_t>& text, const TimeSpan& defaultValue,
                          LCID lcid)
{
    ReadText(*this, text, defaultValue, lcid);
}

} // namespace Chronel

// ---- text streams ------------------------------------------------------------------

namespace Chronel {

using namespace Private;

// The forms are written whole: the stream's radix, fill and width apply to
// numbers only, so they need neither setting nor restoring.
template <class C>
void TimeSpan::WriteLongFormat(Holdwell::CoPtr<Streams::TextWriteStreamT<C>> stream, LCID,
                               bool noMilliseconds) const
{
    stream->WriteString(LongText<C>(m_ticks, noMilliseconds));
}

template <class C>
void TimeSpan::WriteShortFormat(Holdwell::CoPtr<Streams::TextWriteStreamT<C>> stream, LCID lcid) const
{
    stream->WriteString(ShortText<C>(m_ticks, lcid));
}

// Unlike FromString, the stream readers report failure through `ok` and put no default value in
// the span.
template <class C>
void TimeSpan::Read(Holdwell::CoPtr<Streams::TextReadStreamT<C>> stream, bool& ok, LCID lcid)
{
    StreamCursorT<C> in(*stream);
    ok = ReadSpan(in, *this, lcid);
}

template <class C>
void TimeSpan::ReadLongFormat(Holdwell::CoPtr<Streams::TextReadStreamT<C>> stream, bool& ok, LCID)
{
    StreamCursorT<C> in(*stream);
    ok = ReadSpanLong(in, *this);
}

// Passes the locale on, as the separator of the short form comes from it.
template <class C>
void TimeSpan::ReadShortFormat(Holdwell::CoPtr<Streams::TextReadStreamT<C>> stream, bool& ok, LCID lcid)
{
    StreamCursorT<C> in(*stream);
    ok = ReadSpanShort(in, *this, lcid);
}

// The bodies of these member templates are in a source file, so other translation units can link
// only to the instantiations listed here. A new stream method needs a line in this macro.
#define CHRONEL_SPAN_STREAM_FORMS(C)                                                                         \
    template void TimeSpan::WriteLongFormat<C>(Holdwell::CoPtr<Streams::TextWriteStreamT<C>>, LCID, bool)    \
        const;                                                                                               \
    template void TimeSpan::WriteShortFormat<C>(Holdwell::CoPtr<Streams::TextWriteStreamT<C>>, LCID) const;  \
    template void TimeSpan::Read<C>(Holdwell::CoPtr<Streams::TextReadStreamT<C>>, bool&, LCID);              \
    template void TimeSpan::ReadLongFormat<C>(Holdwell::CoPtr<Streams::TextReadStreamT<C>>, bool&, LCID);    \
    template void TimeSpan::ReadShortFormat<C>(Holdwell::CoPtr<Streams::TextReadStreamT<C>>, bool&, LCID);
// A further character type would need its own line here and its own overloads of SpanWords,
// WriteSpanLong and WriteSpanShort.
CHRONEL_SPAN_STREAM_FORMS(char)
CHRONEL_SPAN_STREAM_FORMS(char16_t)
#undef CHRONEL_SPAN_STREAM_FORMS

} // namespace Chronel
