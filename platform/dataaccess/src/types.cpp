#include "types.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace platform::dataaccess {

namespace {

std::string Normalised(std::u16string_view declared)
{
    // Upper case ASCII without blanks; anything else cannot match a name below.
    std::string out;
    for (char16_t c : declared) {
        if (c == u' ' || c == u'\t' || c == u'\r' || c == u'\n')
            continue;
        if (c >= 0x80) {
            out += '?';
            continue;
        }
        char a = static_cast<char>(c);
        if (a >= 'a' && a <= 'z')
            a = static_cast<char>(a - 'a' + 'A');
        out += a;
    }
    return out;
}

// The first number inside "(...)"; -1 when there is none.
LONG FirstArgument(const std::string& text)
{
    const std::size_t open = text.find('(');
    if (open == std::string::npos)
        return -1;
    LONG value = 0;
    bool digits = false;
    for (std::size_t i = open + 1; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        digits = true;
        if (value > 100000000)
            return 0; // absurd sizes mean no limit
        value = value * 10 + (text[i] - '0');
    }
    return digits ? value : -1;
}

bool Is(const std::string& base, std::initializer_list<const char*> names)
{
    for (const char* name : names)
        if (base == name)
            return true;
    return false;
}

DeclaredType MapDeclaredTypeOnce(std::u16string_view declared)
{
    const std::string text = Normalised(declared);
    const std::string base = text.substr(0, text.find('('));
    const LONG argument = FirstArgument(text);
    if (Is(base, {"VARCHAR", "NVARCHAR", "CHARACTERVARYING", "VARCHAR2", "NVARCHAR2", "CHAR", "NCHAR",
                  "CHARACTER", "NATIONALCHARACTERVARYING"}))
        return {adVarWChar, argument > 0 ? argument : 0};
    if (Is(base, {"TEXT", "NTEXT", "CLOB", "NCLOB", "LONGTEXT", "MEMO"}))
        return {adVarWChar, 0};
    if (Is(base, {"INTEGER", "INT", "INT4", "SMALLINT", "INT2", "TINYINT", "MEDIUMINT", "LONG"}))
        return {adInteger, 4};
    if (Is(base, {"BIGINT", "INT8"}))
        return {adBigInt, 8};
    if (Is(base, {"NUMERIC", "DECIMAL", "NUMBER"}))
        return {adNumeric, argument > 0 ? argument : 0};
    if (Is(base, {"REAL", "DOUBLE", "DOUBLEPRECISION", "FLOAT", "FLOAT4", "FLOAT8"}))
        return {adDouble, 8};
    if (Is(base, {"BOOLEAN", "BOOL", "BIT"}))
        return {adBoolean, 2};
    if (Is(base, {"DATETIME", "TIMESTAMP", "DATE", "TIMESTAMPWITHOUTTIMEZONE", "TIMESTAMPWITHTIMEZONE",
                  "TIMESTAMPTZ", "DATETIME2", "SMALLDATETIME"}) ||
        text.rfind("TIMESTAMP(", 0) == 0)
        return {adDBTimeStamp, 16};
    if (Is(base, {"BLOB", "BYTEA", "VARBINARY", "BINARY", "LONGVARBINARY", "IMAGE", "RAW", "LONGRAW"}))
        return {adLongVarBinary, 0};
    return {adVarWChar, 0};
}

} // namespace

DeclaredType MapDeclaredType(std::u16string_view declared)
{
    // Every cursor asks this for each of its columns, and the statements of a program
    // read the same few declarations again and again: the thread keeps its last
    // answers.
    struct Kept
    {
        std::u16string text;
        DeclaredType type;
    };
    constexpr std::size_t kKept = 8;
    thread_local std::array<Kept, kKept> kept;
    thread_local std::size_t next = 0;
    if (declared.empty())
        return MapDeclaredTypeOnce(declared);
    for (const Kept& entry : kept)
        if (entry.text == declared)
            return entry.type;
    const DeclaredType type = MapDeclaredTypeOnce(declared);
    kept[next] = Kept{std::u16string(declared), type};
    next = (next + 1) % kKept;
    return type;
}

VARTYPE VarTypeOf(DataTypeEnum type)
{
    switch (type) {
    case adSmallInt:
        return VT_I2;
    case adInteger:
        return VT_I4;
    case adSingle:
        return VT_R4;
    case adDouble:
        return VT_R8;
    case adCurrency:
        return VT_CY;
    case adDate:
    case adDBDate:
    case adDBTime:
    case adDBTimeStamp:
        return VT_DATE;
    case adBoolean:
        return VT_BOOL;
    case adDecimal:
    case adNumeric:
        return VT_DECIMAL;
    case adTinyInt:
        return VT_I1;
    case adUnsignedTinyInt:
        return VT_UI1;
    case adBigInt:
        return VT_I8;
    case adBinary:
    case adVarBinary:
    case adLongVarBinary:
        return VT_ARRAY | VT_UI1;
    case adEmpty:
        return VT_EMPTY;
    case adVariant:
        return VT_VARIANT;
    default:
        return VT_BSTR;
    }
}

bool IsTextType(DataTypeEnum type)
{
    return VarTypeOf(type) == VT_BSTR;
}

namespace {

// Days from 1970-01-01 of a proleptic Gregorian date (H. Hinnant's algorithm).
std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d)
{
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

void CivilFromDays(std::int64_t z, int& year, int& month, int& day)
{
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    year = static_cast<int>(static_cast<std::int64_t>(yoe) + era * 400 + (month <= 2));
}

// 1899-12-30, the OLE DATE's day 0, counted from 1970-01-01.
constexpr std::int64_t kOleEpoch = -25569;
constexpr std::int64_t kMsPerDay = 86400000;

int DaysInMonth(int year, int month)
{
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : days[month - 1];
}

} // namespace

std::optional<DATE> DateFromParts(const DateParts& p)
{
    if (p.year < 100 || p.year > 9999 || p.month < 1 || p.month > 12 || p.day < 1 ||
        p.day > DaysInMonth(p.year, p.month) || p.hour < 0 || p.hour > 23 || p.minute < 0 || p.minute > 59 ||
        p.second < 0 || p.second > 59 || p.millisecond < 0 || p.millisecond > 999)
        return std::nullopt;
    const std::int64_t day =
        DaysFromCivil(p.year, static_cast<unsigned>(p.month), static_cast<unsigned>(p.day)) - kOleEpoch;
    const double fraction =
        static_cast<double>(((p.hour * 60 + p.minute) * 60 + p.second) * 1000 + p.millisecond) / kMsPerDay;
    // Before day 0 the fraction counts forward from the day's start all the same.
    return day >= 0 ? static_cast<double>(day) + fraction : static_cast<double>(day) - fraction;
}

std::optional<DateParts> PartsFromDate(DATE date)
{
    if (!std::isfinite(date) || date < -657434.0 || date >= 2958466.0)
        return std::nullopt;
    double whole = std::trunc(date);
    // Rounded half away from zero, as std::llround rounds, without its call: the
    // product lies in 0 .. one day's milliseconds, where the fraction left by the
    // truncation is exact.
    const double exact = std::fabs(date - whole) * kMsPerDay;
    std::int64_t ms = static_cast<std::int64_t>(exact);
    ms += exact - static_cast<double>(ms) >= 0.5 ? 1 : 0;
    if (ms >= kMsPerDay) {
        ms -= kMsPerDay;
        whole += date >= 0 ? 1 : -1;
    }
    DateParts p;
    CivilFromDays(static_cast<std::int64_t>(whole) + kOleEpoch, p.year, p.month, p.day);
    p.millisecond = static_cast<int>(ms % 1000);
    p.second = static_cast<int>(ms / 1000 % 60);
    p.minute = static_cast<int>(ms / 60000 % 60);
    p.hour = static_cast<int>(ms / 3600000);
    if (p.year > 9999)
        return std::nullopt;
    return p;
}

std::size_t DateToChars(DATE date, char (&out)[kDateTextLength])
{
    const auto p = PartsFromDate(date);
    if (!p)
        return 0;
    // Every part is in range here (the year 100..9999): fixed places, zero-padded,
    // each but the last followed by its separator ("YYYY-MM-DD hh:mm:ss.fff"). The
    // places are written one by one: a loop over the parts costs a bound parameter
    // more than the rest of its binding. Two digits at a time come from a table, which
    // takes fewer instructions (and cache lines of code) than a division each.
    static constexpr char kPairs[] =
        "0001020304050607080910111213141516171819202122232425262728293031323334353637383940414243444546474849"
        "505152535455565758596061626364656667686970717273747576777879808182838485868788899091929394959697989"
        "9";
    const auto two = [&out](std::size_t at, int part) {
        std::memcpy(out + at, kPairs + 2 * static_cast<unsigned>(part), 2);
    };
    const auto year = static_cast<unsigned>(p->year);
    two(0, static_cast<int>(year / 100));
    two(2, static_cast<int>(year % 100));
    out[4] = '-';
    two(5, p->month);
    out[7] = '-';
    two(8, p->day);
    out[10] = ' ';
    two(11, p->hour);
    out[13] = ':';
    two(14, p->minute);
    out[16] = ':';
    two(17, p->second);
    out[19] = '.';
    const auto millisecond = static_cast<unsigned>(p->millisecond);
    out[20] = static_cast<char>('0' + millisecond / 100);
    two(21, static_cast<int>(millisecond % 100));
    return kDateTextLength;
}

std::u16string DateToText(DATE date)
{
    char text[kDateTextLength];
    const std::size_t length = DateToChars(date, text);
    return std::u16string(text, text + length);
}

std::optional<DATE> DateFromText(std::u16string_view text)
{
    std::size_t i = 0;
    auto number = [&](std::size_t width, int& out) {
        out = 0;
        for (std::size_t n = 0; n < width; ++n, ++i) {
            if (i >= text.size() || text[i] < u'0' || text[i] > u'9')
                return false;
            out = out * 10 + (text[i] - u'0');
        }
        return true;
    };
    auto expect = [&](char16_t c) {
        if (i >= text.size() || text[i] != c)
            return false;
        ++i;
        return true;
    };
    DateParts p;
    if (!number(4, p.year) || !expect(u'-') || !number(2, p.month) || !expect(u'-') || !number(2, p.day))
        return std::nullopt;
    if (i < text.size()) {
        if (text[i] != u' ' && text[i] != u'T')
            return std::nullopt;
        ++i;
        if (!number(2, p.hour) || !expect(u':') || !number(2, p.minute))
            return std::nullopt;
        if (i < text.size()) {
            if (!expect(u':') || !number(2, p.second))
                return std::nullopt;
            if (i < text.size()) {
                if (!expect(u'.'))
                    return std::nullopt;
                int digits = 0, fraction = 0;
                for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i, ++digits)
                    if (digits < 3)
                        fraction = fraction * 10 + (text[i] - u'0');
                if (digits == 0 || digits > 9 || i != text.size())
                    return std::nullopt;
                for (int d = digits; d < 3; ++d)
                    fraction *= 10;
                p.millisecond = fraction;
            }
        }
    }
    return DateFromParts(p);
}

} // namespace platform::dataaccess
