#include "Chronel_XMLDateTime.h"

#include "Chronel_LocaleCache.h"
#include "Chronel_SystemTime.h"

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

// A number of one to `most` decimal digits at p, as the date items of the user's
// locale are written; false unless the number is at least 1 and is read alike in
// every radix that the locale reader's radix detection could pick: no leading zero
// but in "0d", which is d in octal and decimal alike.
bool PlainItem(const char16_t*& p, const char16_t* end, int most, int& value)
{
    int v = 0, n = 0;
    for (; p != end && n < most && *p >= u'0' && *p <= u'9'; ++p, ++n)
        v = v * 10 + (*p - u'0');
    if (n == 0 || v == 0 || (p != end && *p >= u'0' && *p <= u'9'))
        return false;
    if (p[-n] == u'0' && n != 2)
        return false;
    value = v;
    return true;
}

// The form the user's locale writes date-times in as a rule: "d/m/yyyy h:mm:ss[:ms]" with
// "/" or "." between the date items (in the locale's order, or where a day above 12
// tells), a four-digit year, a single space and the time with ":" as the locale's
// separator, and nothing around it; or the date alone, as midnight is written. Read here with the locale
// reader's very result; false for any other text, which then takes the general way. No ISO text has this form
// (that begins with four digits and "-"), so the order of the forms is kept.
bool ReadUserLocaleForm(const char16_t* p, const char16_t* end, DateTime& value)
{
    int items[3] = {};
    char16_t separator = 0;
    for (int i = 0; i < 3; ++i) {
        if (i > 0) {
            if (p == end || (*p != u'/' && *p != u'.') || (i == 2 && *p != separator))
                return false;
            separator = *p++;
        }
        if (!PlainItem(p, end, i == 2 ? 4 : 2, items[i]))
            return false;
    }
    // A year of four digits, day and month up to 31, not both above 12: the locale
    // reader's assignment without ambiguity or failure.
    if (items[2] < 1000 || items[0] > 31 || items[1] > 31 || (items[0] > 12 && items[1] > 12))
        return false;
    // The time: nothing, or hour and minute, then the second and the millisecond if
    // any, as the locale writer puts them (the locale reader takes an hour alone as no
    // time at all).
    int time[4] = {};
    int fields = 0;
    if (p != end) {
        if (*p++ != u' ')
            return false;
        for (; fields < 4 && p != end; ++fields) {
            if (fields > 0 && *p++ != u':')
                return false;
            const int most = fields == 3 ? 3 : 2;
            int v = 0, n = 0;
            for (; p != end && n < most && *p >= u'0' && *p <= u'9'; ++p, ++n)
                v = v * 10 + (*p - u'0');
            if (n == 0)
                return false;
            time[fields] = v;
        }
        if (fields < 2)
            return false;
    }
    if (p != end || time[0] > 23 || time[1] > 59 || time[2] > 59)
        return false;
    const Private::LocaleTexts& texts = Private::GetLocaleTexts(1024);
    if (texts.wide.sepTime != u':')
        return false;
    const bool dayFirst = items[0] > 12 || (items[1] <= 12 && texts.dayBeforeMonth);
    std::uint64_t ticks = 0;
    if (!Private::FieldsToTicks(items[2], dayFirst ? items[1] : items[0], dayFirst ? items[0] : items[1],
                                time[0], time[1], time[2], time[3], ticks))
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

} // namespace Chronel
