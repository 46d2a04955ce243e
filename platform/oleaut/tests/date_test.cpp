// Dates: the OLE day count, its text forms in English and German, and the
// calendar conversions.
#include "variant_values.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace oleaut_test;

constexpr LCID English = 1033;
constexpr LCID German = 1031;
constexpr double Second = 1.0 / 86400;
const double NewYearsEveLastSecond = 36525 + (23 * 3600 + 59 * 60 + 59) * Second; // 1999-12-31 23:59:59

std::string Text(DATE date, LCID lcid, ULONG flags = 0)
{
    BSTR text = nullptr;
    const HRESULT hr = VarBstrFromDate(date, lcid, flags, &text);
    std::string out = SUCCEEDED(hr) ? Narrow(text) : "error " + std::to_string(hr);
    SysFreeString(text);
    return out;
}

TEST(Dates, WrittenInTheLocalesPictures)
{
    struct
    {
        double date;
        const char* english;
        const char* german;
    } cases[] = {
        {NewYearsEveLastSecond, "12/31/1999 11:59:59 PM", "31.12.1999 23:59:59"},
        {36526, "1/1/2000", "01.01.2000"}, // no time of day: the date alone
        {0.25, "6:00:00 AM", "06:00:00"},  // day 0: the time alone
        {0, "12:00:00 AM", "00:00:00"},
        {-1.25, "12/29/1899 6:00:00 AM", "29.12.1899 06:00:00"},     // the fraction counts forward
        {2.5 - 1e-7, "1/1/1900 12:00:00 PM", "01.01.1900 12:00:00"}, // rounded to the second
        {2958465, "12/31/9999", "31.12.9999"},
        {-657434, "1/1/0100", "01.01.0100"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.english, Text(c.date, English)) << c.date;
        EXPECT_EQ(c.german, Text(c.date, German)) << c.date;
    }
    EXPECT_EQ("12/31/1999", Text(NewYearsEveLastSecond, English, VAR_DATEVALUEONLY));
    EXPECT_EQ("23:59:59", Text(NewYearsEveLastSecond, German, VAR_TIMEVALUEONLY));
    EXPECT_EQ("error " + std::to_string(E_INVALIDARG), Text(2958466, English));
}

TEST(Dates, ReadInTheLocalesOrder)
{
    struct
    {
        const char16_t* text;
        LCID lcid;
        HRESULT result;
        double date;
    } cases[] = {
        {u"12/31/1999 11:59:59 PM", English, S_OK, NewYearsEveLastSecond},
        {u"31.12.1999 23:59:59", German, S_OK, NewYearsEveLastSecond},
        {u"1/2/2000", English, S_OK, 36527},  // January 2
        {u"1.2.2000", German, S_OK, 36557},   // February 1
        {u"1/2/2000", 2057, S_OK, 36557},     // British order: February 1
        {u"13/1/2000", English, S_OK, 36538}, // no month 13: day first
        {u"2000-01-02", German, S_OK, 36527}, // year first
        {u"1 January 2000", English, S_OK, 36526},
        {u"January 1, 2000", German, S_OK, 36526}, // English names in any locale
        {u"5. M\u00e4rz 2000", German, S_OK, 36590},
        {u"5 Mrz 2000", German, S_OK, 36590},
        {u"Jan 1 99", English, S_OK, 36161}, // two-digit years from 1930
        {u"1/1/29", English, S_OK, 47119},   // ... to 2029
        {u"Saturday, January 1, 2000", English, S_OK, 36526},
        {u"10:30", English, S_OK, 0.4375},
        {u"5 PM", English, S_OK, 17.0 / 24},
        {u"12:00 AM", English, S_OK, 0},
        {u"31.12.1899 12:00", German, S_OK, 1.5},
        {u"29.12.1899 06:00", German, S_OK, -1.25},
        {u"2/30/2000", English, DISP_E_TYPEMISMATCH, 0},
        {u"13/13/2000", English, DISP_E_TYPEMISMATCH, 0},
        {u"25:00", English, DISP_E_TYPEMISMATCH, 0},
        {u"13:00 PM", English, DISP_E_TYPEMISMATCH, 0},
        {u"5", English, DISP_E_TYPEMISMATCH, 0},
        {u"hello", English, DISP_E_TYPEMISMATCH, 0},
        {u"", English, DISP_E_TYPEMISMATCH, 0},
        {u"1/1/10000", English, DISP_E_TYPEMISMATCH, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Narrow(c.text, std::char_traits<char16_t>::length(c.text)));
        DATE date = -99;
        EXPECT_EQ(c.result, VarDateFromStr(c.text, c.lcid, 0, &date));
        if (c.result == S_OK) {
            EXPECT_NEAR(c.date, date, 1e-9);
        }
    }
}

TEST(Dates, TextRoundTripsInEveryLocale)
{
    // Besides the two built-in locales, ones whose written dates the reader must
    // take apart in other ways: 2057 puts the day first, 1030 separates hours like
    // days with "." (a time alone would read as a date), 1026 writes "г." after the
    // year, 1052 has designators of two words and 1028 writes the designator
    // before the time.
    for (double date : {NewYearsEveLastSecond, 36526.0, 0.75, -700.5, 2958465.5})
        for (LCID lcid : {English, German, 2057u, 1030u, 1026u, 1052u, 1028u}) {
            BSTR text = nullptr;
            ASSERT_EQ(S_OK, VarBstrFromDate(date, lcid, 0, &text));
            DATE back = 0;
            EXPECT_EQ(S_OK, VarDateFromStr(text, lcid, 0, &back)) << Narrow(text);
            EXPECT_NEAR(date, back, 1e-9) << Narrow(text);
            SysFreeString(text);
        }
}

TEST(Dates, VariantChangeTypeBothWays)
{
    VARIANT date = Date(36526.5);
    VARIANT text;
    VariantInit(&text);
    ASSERT_EQ(S_OK, VariantChangeTypeEx(&text, &date, German, 0, VT_BSTR));
    EXPECT_EQ("01.01.2000 12:00:00", Narrow(text.bstrVal));
    VARIANT back;
    VariantInit(&back);
    ASSERT_EQ(S_OK, VariantChangeTypeEx(&back, &text, German, 0, VT_DATE));
    EXPECT_EQ(36526.5, back.date);
    VariantClear(&text);
}

TEST(Dates, SystemTimeConversions)
{
    SYSTEMTIME st{};
    ASSERT_EQ(1, VariantTimeToSystemTime(-1.25, &st));
    EXPECT_EQ(1899, st.wYear);
    EXPECT_EQ(12, st.wMonth);
    EXPECT_EQ(29, st.wDay);
    EXPECT_EQ(5, st.wDayOfWeek); // a Friday
    EXPECT_EQ(6, st.wHour);

    SYSTEMTIME leap = {2000, 2, 0, 29, 13, 14, 15, 999};
    DOUBLE value = 0;
    ASSERT_EQ(1, SystemTimeToVariantTime(&leap, &value));
    EXPECT_DOUBLE_EQ(36585 + (13 * 3600 + 14 * 60 + 15) * Second, value); // milliseconds ignored

    SYSTEMTIME invalid = {1999, 2, 0, 29, 0, 0, 0, 0};
    EXPECT_EQ(0, SystemTimeToVariantTime(&invalid, &value));
    EXPECT_EQ(0, VariantTimeToSystemTime(3e6, &st));
}

} // namespace
