// The time-span text forms as templates: the writers build the text, the readers
// work on a cursor (Chronel_TextCursor.h).
//
//   long form   1 Day 2 Hours 3 min 4 sec 5 msec      (below 1 ms: "< 1 msec")
//   short form  1 Day 02:03:04:005                    (":" is the locale's time separator)
//   negative    -(<the form of the absolute value>)
#pragma once

#include "Chronel_LocaleCache.h"
#include "Chronel_TimeSpan.h"

#include <Textura_String.h>

#include <cstdint>
#include <string>

namespace Chronel {
namespace Private {

// The words of the forms, from the string table.
template <class C>
struct SpanWordsT
{
    Textura::StringT<C> day, days, hour, hours, lessThanMsec, min, sec, msec;
};

const SpanWordsT<char>& SpanWords(char);
const SpanWordsT<char16_t>& SpanWords(char16_t);

void WriteSpanLong(std::string& out, std::int64_t ticks, bool noMilliseconds);
void WriteSpanLong(std::u16string& out, std::int64_t ticks, bool noMilliseconds);
void WriteSpanShort(std::string& out, std::int64_t ticks, LCID lcid);
void WriteSpanShort(std::u16string& out, std::int64_t ticks, LCID lcid);

// "-(" nests at most this deep when read; deeper text is not a span (a hostile
// text of a million "-(" must not exhaust the stack).
inline constexpr int kMaxSpanNesting = 64;

template <class Cursor>
bool MatchWord(Cursor& in, const Textura::StringT<typename Cursor::CharType>& word)
{
    return in.Match(word.c_str(), word.Length());
}

// A number and one of the two words: "2 Days", "1 Day". The cursor is back where
// it was when there is none.
template <class Cursor>
bool ReadCountWith(Cursor& in, const Textura::StringT<typename Cursor::CharType>& plural,
                   const Textura::StringT<typename Cursor::CharType>& singular, int& value)
{
    const std::int64_t start = in.GetPos();
    int number = 0;
    if (in.ReadInt(number, 10)) {
        in.SkipSpaces();
        if (MatchWord(in, plural) || MatchWord(in, singular)) {
            value = number;
            return true;
        }
    }
    in.SetPos(start);
    return false;
}

template <class Cursor>
bool ReadSpanLong(Cursor& in, TimeSpan& span)
{
    using C = typename Cursor::CharType;
    const SpanWordsT<C>& words = SpanWords(C());
    if (in.AtEnd())
        return false;
    const std::int64_t start = in.GetPos();
    int parts[5] = {}; // days, hours, minutes, seconds, milliseconds
    unsigned seen = 0;
    while (!in.AtEnd() && seen != 0x1F) {
        const std::int64_t save = in.GetPos();
        int part = -1;
        int value = 0;
        if (ReadCountWith(in, words.days, words.day, value)) {
            part = 0;
        } else if (ReadCountWith(in, words.hours, words.hour, value)) {
            part = 1;
        } else {
            if (!in.ReadInt(value, 10)) {
                in.SetPos(save);
                break;
            }
            in.SkipSpaces();
            if (MatchWord(in, words.min))
                part = 2;
            else if (MatchWord(in, words.sec))
                part = 3;
            else if (MatchWord(in, words.msec))
                part = 4;
            else {
                in.SetPos(save);
                break;
            }
        }
        parts[part] = value;
        seen |= 1u << part;
    }
    if (seen == 0) {
        in.SetPos(start);
        return false;
    }
    span.Combine(0, parts[0], parts[1], parts[2], parts[3], parts[4]);
    return true;
}

template <class Cursor>
bool ReadSpanShort(Cursor& in, TimeSpan& span, LCID lcid)
{
    using C = typename Cursor::CharType;
    if (in.AtEnd())
        return false;
    const SpanWordsT<C>& words = SpanWords(C());
    const C separator = GetLocaleTexts(lcid).For<C>().sepTime;
    const std::int64_t start = in.GetPos();
    int days = 0;
    if (ReadCountWith(in, words.days, words.day, days))
        in.SkipSpaces();
    int clock[4] = {};
    for (int i = 0; i < 4; ++i) {
        if ((i > 0 && !in.Match(separator)) || !in.ReadInt(clock[i], 10)) {
            in.SetPos(start);
            return false;
        }
    }
    span.Combine(0, days, clock[0], clock[1], clock[2], clock[3]);
    return true;
}

template <class Cursor>
bool ReadSpan(Cursor& in, TimeSpan& span, LCID lcid, int depth = 0)
{
    using C = typename Cursor::CharType;
    if (in.AtEnd())
        return false;
    const std::int64_t first = in.GetPos();
    in.SkipSpaces();
    if (in.AtEnd()) {
        in.SetPos(first);
        return false;
    }
    const std::int64_t second = in.GetPos();
    static constexpr C kOpen[] = {C('-'), C('(')};
    if (depth < kMaxSpanNesting && in.Match(kOpen, 2)) {
        TimeSpan inner;
        if (ReadSpan(in, inner, lcid, depth + 1)) {
            in.SkipSpaces();
            if (in.Match(C(')'))) {
                span = -inner;
                return true;
            }
        }
    }
    in.SetPos(second);
    if (MatchWord(in, SpanWords(C()).lessThanMsec)) {
        span.Empty();
        return true;
    }
    // The short form first: it needs three separators, which no long form has,
    // and read second it would lose the clock of "1 Day 02:03:04:005" to the
    // long reader, which stops after "1 Day".
    if (ReadSpanShort(in, span, lcid) || ReadSpanLong(in, span))
        return true;
    in.SetPos(first);
    return false;
}

} // namespace Private
} // namespace Chronel
