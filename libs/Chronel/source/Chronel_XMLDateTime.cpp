#include "Chronel_XMLDateTime.h"

#include "Chronel_LocaleCache.h"
#include "Chronel_SystemTime.h"

#include <Textura_Functions.h>

#include <cstddef>
#include <cstring>
#include <type_traits>

namespace Chronel {

namespace {

// A cursor over the ISO text; every reader consumes only what it accepts.
class IsoCursor
{
public:
    IsoCursor(const char16_t* p, const char16_t* end) : m_p(p), m_end(end) {}

    bool AtEnd() const { return m_p == m_end; }
    bool Take(char16_t c)
    {
        if (m_p == m_end || *m_p != c)
            return false;
        ++m_p;
        return true;
    }
    bool TakeAny(const char16_t* set, char16_t& taken)
    {
        for (const char16_t* s = set; *s; ++s) {
            if (Take(*s)) {
                taken = *s;
                return true;
            }
        }
        return false;
    }
    // Exactly `count` decimal digits.
    bool Digits(int count, int& value)
    {
        if (m_end - m_p < count)
            return false;
        int v = 0;
        for (int i = 0; i < count; ++i) {
            if (m_p[i] < u'0' || m_p[i] > u'9')
                return false;
            v = v * 10 + (m_p[i] - u'0');
        }
        m_p += count;
        value = v;
        return true;
    }
    // One or more digits of a fraction: the first three as milliseconds.
    bool Fraction(int& milliseconds)
    {
        int digits = 0, value = 0;
        for (; m_p != m_end && *m_p >= u'0' && *m_p <= u'9'; ++m_p, ++digits) {
            if (digits < 3)
                value = value * 10 + (*m_p - u'0');
        }
        for (int i = digits; i < 3; ++i)
            value *= 10;
        milliseconds = value;
        return digits > 0;
    }

private:
    const char16_t* m_p;
    const char16_t* m_end;
};

enum class IsoShape
{
    None,     // not ISO 8601
    Date,     // the date alone
    DateTime, // date, "T" and time
};

// Reads the whole text as ISO 8601 (extended form); srOK only for a valid moment.
IsoShape ReadIso(const char16_t* begin, const char16_t* end, DateTime& value,
                 DateTime::StreamReadResult& result)
{
    while (begin != end && Textura::IsSpace(*begin))
        ++begin;
    while (end != begin && Textura::IsSpace(end[-1]))
        --end;
    IsoCursor in(begin, end);
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, ms = 0;
    if (!in.Digits(4, year) || !in.Take(u'-') || !in.Digits(2, month) || !in.Take(u'-') || !in.Digits(2, day))
        return IsoShape::None;
    IsoShape shape = IsoShape::Date;
    int zoneMinutes = 0;
    bool zoned = false;
    if (in.Take(u'T')) {
        shape = IsoShape::DateTime;
        if (!in.Digits(2, hour) || !in.Take(u':') || !in.Digits(2, minute))
            return IsoShape::None;
        if (in.Take(u':')) {
            if (!in.Digits(2, second))
                return IsoShape::None;
            if ((in.Take(u'.') || in.Take(u',')) && !in.Fraction(ms))
                return IsoShape::None;
        }
        char16_t sign = 0;
        if (in.Take(u'Z')) {
            zoned = true;
        } else if (in.TakeAny(u"+-", sign)) {
            int zh = 0, zm = 0;
            if (!in.Digits(2, zh))
                return IsoShape::None;
            in.Take(u':');
            if (!in.AtEnd() && !in.Digits(2, zm))
                return IsoShape::None;
            if (zh > 23 || zm > 59)
                return IsoShape::None;
            zoned = true;
            zoneMinutes = (sign == u'-' ? -1 : 1) * (zh * 60 + zm);
        }
    }
    if (!in.AtEnd())
        return IsoShape::None;
    SYSTEMTIME parts{};
    Combine(parts, year, month, day, hour, minute, second, ms);
    if (hour > 23 || minute > 59 || second > 59 || !IsValidDateTime(parts)) {
        result = DateTime::srInvalidFormat;
        return shape;
    }
    DateTime moment;
    moment.Combine(year, month, day, hour, minute, second, ms);
    if (zoned) {
        const std::int64_t offset = static_cast<std::int64_t>(zoneMinutes) * 60 * 10'000'000;
        if (moment.GetValue() < offset) { // before 1601 in UTC
            result = DateTime::srInvalidFormat;
            return shape;
        }
        moment.Add(TimeSpan(-offset));
        moment.UTCToLocal();
    }
    value = moment;
    result = DateTime::srOK;
    return shape;
}

// The readers of the user's locale form take UTF-16 units or ASCII bytes alike.
template <class Unit>
bool IsDigitUnit(Unit c)
{
    return static_cast<unsigned>(c) - u'0' < 10u;
}

// The items of that form are read from a copy of the text ended by a unit that none of
// them takes (0, which is no digit and no separator), so that no step asks where the
// text ends: the end is the first unit that does not fit. A text holding that unit
// fails where it stands, as it would at its end.
//
// A day or month of the user's locale form at p: one or two digits, a number of at
// least 1 that is read alike in every radix that the locale reader's radix detection
// could pick (no leading zero but in "0d", which is d in octal and decimal alike), and
// no digit after it.
template <class Unit>
bool DateItem(const Unit*& p, int& value)
{
    if (!IsDigitUnit(*p))
        return false;
    int v = *p++ - u'0';
    if (IsDigitUnit(*p)) {
        v = v * 10 + (*p++ - u'0');
        if (IsDigitUnit(*p))
            return false;
    }
    if (v == 0)
        return false;
    value = v;
    return true;
}

// The year of that form: four digits, the first not 0, and no digit after them.
template <class Unit>
bool YearItem(const Unit*& p, int& value)
{
    if (p[0] == u'0' || !IsDigitUnit(p[0]) || !IsDigitUnit(p[1]) || !IsDigitUnit(p[2]) ||
        !IsDigitUnit(p[3]) || IsDigitUnit(p[4]))
        return false;
    value = (p[0] - u'0') * 1000 + (p[1] - u'0') * 100 + (p[2] - u'0') * 10 + (p[3] - u'0');
    p += 4;
    return true;
}

// A time field of that form: one to `most` digits (more are caught by what must
// follow them).
template <class Unit>
bool TimeField(const Unit*& p, int most, int& value)
{
    int v = 0, n = 0;
    for (; n < most && IsDigitUnit(*p); ++p, ++n)
        v = v * 10 + (*p - u'0');
    value = v;
    return n > 0;
}

// The shortest and the longest text of that form: "d/m/yyyy", "dd/mm/yyyy hh:mm:ss:mmm".
constexpr std::ptrdiff_t kShortestUserForm = 8;
constexpr std::ptrdiff_t kLongestUserForm = 23;

// Copies the n units of a text of that form's length into `to`, which has room for
// kLongestUserForm, as two or three blocks that may overlap.
template <class Unit>
void CopyUserForm(Unit* to, const Unit* from, std::ptrdiff_t n)
{
    const auto bytes = static_cast<std::size_t>(n) * sizeof(Unit);
    auto* out = reinterpret_cast<char*>(to);
    const auto* in = reinterpret_cast<const char*>(from);
    const auto block = [&](std::size_t offset, auto size) {
        char x[decltype(size)::value];
        std::memcpy(x, in + offset, sizeof x);
        std::memcpy(out + offset, x, sizeof x);
    };
    using Eight = std::integral_constant<std::size_t, 8>;
    using Sixteen = std::integral_constant<std::size_t, 16>;
    if (bytes <= 16) {
        block(0, Eight());
        block(bytes - 8, Eight());
    } else {
        block(0, Sixteen());
        if (bytes > 32)
            block(16, Sixteen());
        block(bytes - 16, Sixteen());
    }
}

// The form the user's locale writes date-times in as a rule: "d/m/yyyy h:mm:ss[:ms]" with
// "/" or "." between the date items (in the locale's order, or where a day above 12
// tells), a four-digit year, a single space and the time with ":" as the locale's
// separator, and nothing around it; or the date alone, as midnight is written. Read here with the locale
// reader's very result; false for any other text, which then takes the general way. No ISO text has this form
// (that begins with four digits and "-"), so the order of the forms is kept. The
// ticks of the fields are worked out in place, where the ranges checked above are known.
template <class Unit>
[[gnu::flatten]] bool ReadUserLocaleForm(const Unit* text, const Unit* textEnd, DateTime& value)
{
    const std::ptrdiff_t n = textEnd - text;
    if (n < kShortestUserForm || n > kLongestUserForm)
        return false;
    Unit copy[kLongestUserForm + 1] = {};
    CopyUserForm(copy, text, n);
    const Unit* p = copy;
    const Unit* const end = copy + n;
    int first = 0, second = 0, year = 0;
    if (!DateItem(p, first) || (*p != u'/' && *p != u'.'))
        return false;
    const Unit separator = *p++;
    if (!DateItem(p, second) || *p++ != separator || !YearItem(p, year))
        return false;
    // Day and month up to 31, not both above 12: the locale reader's assignment
    // without ambiguity or failure.
    if (first > 31 || second > 31 || (first > 12 && second > 12))
        return false;
    // The time: nothing, or hour and minute, then the second and the millisecond if
    // any, as the locale writer puts them (the locale reader takes an hour alone as no
    // time at all).
    int hour = 0, minute = 0, seconds = 0, milliseconds = 0;
    if (p != end) {
        if (*p++ != u' ' || !TimeField(p, 2, hour) || *p++ != u':' || !TimeField(p, 2, minute))
            return false;
        if (p != end && (*p++ != u':' || !TimeField(p, 2, seconds)))
            return false;
        if (p != end && (*p++ != u':' || !TimeField(p, 3, milliseconds)))
            return false;
        if (p != end)
            return false;
    }
    if (hour > 23 || minute > 59 || seconds > 59)
        return false;
    const Private::LocaleTexts& texts = Private::GetLocaleTexts(1024);
    if (texts.wide.sepTime != u':')
        return false;
    const bool dayFirst = first > 12 || (second <= 12 && texts.dayBeforeMonth);
    std::uint64_t ticks = 0;
    if (!Private::FieldsToTicks(year, dayFirst ? second : first, dayFirst ? first : second, hour, minute, seconds,
                                milliseconds, ticks))
        return false;
    value.Copy(FILETIME{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)});
    return true;
}

} // namespace

DateTime::StreamReadResult ParseXMLDateTime(const Textura::LightStringT<char16_t>& text, DateTime& value)
{
    const char16_t* begin = text.c_str();
    const char16_t* end = begin + text.Length();
    if (ReadUserLocaleForm(begin, end, value))
        return DateTime::srOK;
    DateTime::StreamReadResult iso = DateTime::srInvalidFormat;
    DateTime isoValue;
    const IsoShape shape = text.Length() > 0 ? ReadIso(begin, end, isoValue, iso) : IsoShape::None;
    if (shape == IsoShape::DateTime && iso == DateTime::srOK) {
        value = isoValue;
        return iso;
    }
    const DateTime::StreamReadResult user = value.FromString(text, DateTime(), 1024);
    if (user == DateTime::srOK || value.FromString(text, DateTime(), 1031) == DateTime::srOK)
        return DateTime::srOK;
    if (shape != IsoShape::None && iso == DateTime::srOK) {
        value = isoValue;
        return iso;
    }
    value = DateTime();
    return user;
}

DateTime::StreamReadResult ParseXMLDateTime(const Textura::LightStringT<char>& text, DateTime& value)
{
    const char* begin = text.c_str();
    if (ReadUserLocaleForm(begin, begin + text.Length(), value))
        return DateTime::srOK;
    // Any other text takes the general way, as its UTF-16 text.
    Textura::StringT<char16_t> wide;
    wide.Alloc(text.Length());
    if (text.Length() > 0) {
        char16_t* units = wide.str();
        for (int i = 0; i < text.Length(); ++i)
            units[i] = static_cast<unsigned char>(begin[i]);
    }
    return ParseXMLDateTime(wide, value);
}

} // namespace Chronel
