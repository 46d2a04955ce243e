#include "Chronel_XMLDateTime.h"

#include <Textura_Functions.h>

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

} // namespace

DateTime::StreamReadResult ParseXMLDateTime(const Textura::LightStringT<char16_t>& text, DateTime& value)
{
    const char16_t* begin = text.c_str();
    const char16_t* end = begin + text.Length();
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

} // namespace Chronel
