/*
 * Checks the text parsers of the data access layer against tables of inputs and expected results:
 * connection strings with their masked and ODBC forms, declared column types, date texts, and
 * search and sort criteria. Most tests loop over an array of cases and put the input in the
 * failure message, so a new case is usually one more row. The malformed cases compare the whole
 * error text, which fixes both its wording and its position, counted from 1. The date tests also
 * write dates as text and read them back.
 */
#include "connstring.h"
#include "criteria.h"
#include "types.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

using namespace platform::dataaccess;

namespace {

// Cuts each UTF-16 unit down to one char, which is enough for the ASCII inputs here, as the result
// only labels failures.
std::string Narrow(std::u16string_view text)
{
    return std::string(text.begin(), text.end());
}

} // namespace

TEST(ConnectionStringTest, PairsQuotesAndBraces)
{
    struct Case
    {
        const char16_t* text;
        const char16_t* key;
        std::optional<std::u16string> value;
    };
    // Inside quotes or braces, ';' and '=' are plain text and a doubled closing mark stands for
    // one. In {a;b}}} the first two closing braces give one '}' and the third ends the value:
    // a;b}. Blanks around keys and values are dropped, those within a value stay, and empty pairs
    // are skipped. Keys ignore case and the later of two equal ones wins, so A finds 2.
    const Case cases[] = {
        {u"Provider=SQLite;Data Source=:memory:", u"data source", u":memory:"},
        {u"  Data Source = a b ;;", u"Data Source", u"a b"},
        {u"Password=\"x;y=\"\"z\"\"\"", u"password", u"x;y=\"z\""},
        {u"Password='it''s'", u"Password", u"it's"},
        {u"PWD={a;b}}}", u"PWD", u"a;b}"},
        {u"A=1;a=2", u"A", u"2"},
        {u"A=1", u"B", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Narrow(c.text));
        const auto parsed = ConnectionString::Parse(c.text);
        // Stops the test here, because the next line dereferences the result.
        ASSERT_TRUE(parsed);
        EXPECT_EQ(parsed->Find(c.key), c.value);
    }
}

TEST(ConnectionStringTest, MalformedTextsNameWhatAndWhere)
{
    struct Case
    {
        const char16_t* text;
        const char16_t* error;
    };
    // An unterminated value is reported at its opening quote, character 3 of A='open, and stray
    // text at its own first character, the y at 7.
    const Case cases[] = {
        {u"Provider", u"Expected '=' after a key at position 1"},
        {u"A=1;=2", u"Missing key at position 5"},
        {u"A='open", u"Unterminated quoted value at position 3"},
        {u"A='x' y", u"Unexpected text after a quoted value at position 7"},
    };
    for (const auto& c : cases) {
        std::u16string error;
        EXPECT_FALSE(ConnectionString::Parse(c.text, &error));
        EXPECT_EQ(error, c.error) << Narrow(c.text);
    }
}

TEST(ConnectionStringTest, PasswordsAreMaskedWhereverTheyStand)
{
    struct Case
    {
        const char16_t* text;
        const char16_t* masked;
    };
    // The mask replaces the whole value with its quotes or braces, while the blanks around it
    // stay. In PWD={p;w}}d} the inner ';' must not end the value, or the rest of the password
    // would show.
    const Case cases[] = {
        {u"Provider=SQLite;Data Source=x", u"Provider=SQLite;Data Source=x"},
        {u"DSN=a;UID=u;PWD=secret", u"DSN=a;UID=u;PWD=***"},
        {u"password = 'a;b' ; x=1", u"password = *** ; x=1"},
        {u"PWD={p;w}}d};Server=s", u"PWD=***;Server=s"},
        {u"Password=a;Password=b", u"Password=***;Password=***"},
        // Past a malformed pair nothing can be told apart: it is hidden whole.
        {u"x=1;Password='unterminated;y=2", u"x=1;***"},
        {u"Password", u"***"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MaskConnectionString(c.text), c.masked) << Narrow(c.text);
}

TEST(ConnectionStringTest, ProviderAndOdbcForm)
{
    struct Case
    {
        const char16_t* text;
        ProviderKind kind;
        const char16_t* odbc;
    };
    // The ODBC form leaves out Provider and renames User ID to UID and Password to PWD. Where both
    // spellings occur, the ODBC one wins whatever the order: UID=a comes before User ID=b, PWD=q
    // after Password=p, and the result has a and q. A trailing x without '=' makes the whole
    // string malformed.
    const Case cases[] = {
        {u"Provider=sqlite;Data Source=f", ProviderKind::SQLite, nullptr},
        {u"Driver={PostgreSQL Unicode};Database=d;User ID=u;Password=p;x", ProviderKind::Unknown, nullptr},
        {u"Driver={PostgreSQL Unicode};Database=d;User ID=u;Password=p", ProviderKind::ODBC,
         u"Driver=PostgreSQL Unicode;Database=d;UID=u;PWD=p;"},
        {u"Provider=MSDASQL;DSN=k;UID=a;User ID=b;Password=p;PWD=q", ProviderKind::ODBC,
         u"DSN=k;UID=a;PWD=q;"},
        {u"DSN=k;PWD=a;b}c", ProviderKind::Unknown, nullptr},
        {u"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=x.mdb", ProviderKind::Unknown, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Narrow(c.text));
        const auto parsed = ConnectionString::Parse(c.text);
        // A text that does not parse has no provider to ask for; its row must say Unknown, so that
        // an unexpected parse failure is still caught.
        if (!parsed) {
            EXPECT_EQ(c.kind, ProviderKind::Unknown);
            continue;
        }
        EXPECT_EQ(ProviderOf(*parsed), c.kind);
        // A null here means that the row makes no claim about the ODBC form.
        if (c.odbc) {
            EXPECT_EQ(OdbcConnectionString(*parsed), c.odbc);
        }
    }
    // The value holds a ';', a '}' and a blank at its end, so it has to be written in braces with
    // the '}' doubled, or it would not read back the same.
    const auto braced = ConnectionString::Parse(u"DSN=k;PWD='a;b}c '");
    ASSERT_TRUE(braced);
    EXPECT_EQ(OdbcConnectionString(*braced), u"DSN=k;PWD={a;b}}c };");
    // A value beginning with a quote would read back as a quoted value.
    const auto quoted = ConnectionString::Parse(u"DSN=k;PWD={'q}");
    ASSERT_TRUE(quoted);
    EXPECT_EQ(OdbcConnectionString(*quoted), u"DSN=k;PWD={'q};");
}

TEST(DeclaredTypeTest, OneTableMapsEveryDialectsNames)
{
    struct Case
    {
        const char16_t* declared;
        DataTypeEnum type;
        LONG size;
    };
    // The size of NUMERIC(10,2) is its precision, 10; the scale is not kept. A length too large
    // for a 32-bit LONG, as in the last row, counts as no limit and gives 0.
    const Case cases[] = {
        {u"VARCHAR(40)", adVarWChar, 40},
        {u"nvarchar ( 7 )", adVarWChar, 7},
        {u"character varying(12)", adVarWChar, 12},
        {u"TEXT", adVarWChar, 0},
        {u"VARCHAR", adVarWChar, 0},
        {u"INTEGER", adInteger, 4},
        {u"int", adInteger, 4},
        {u"BIGINT", adBigInt, 8},
        {u"NUMERIC(10,2)", adNumeric, 10},
        {u"NUMERIC", adNumeric, 0},
        {u"REAL", adDouble, 8},
        {u"double precision", adDouble, 8},
        {u"FLOAT", adDouble, 8},
        {u"BOOLEAN", adBoolean, 2},
        {u"DATETIME", adDBTimeStamp, 16},
        {u"timestamp without time zone", adDBTimeStamp, 16},
        {u"TIMESTAMP(3)", adDBTimeStamp, 16},
        {u"DATE", adDBTimeStamp, 16},
        {u"BLOB", adLongVarBinary, 0},
        {u"bytea", adLongVarBinary, 0},
        {u"", adVarWChar, 0},
        {u"GEOMETRY", adVarWChar, 0},
        {u"VARCHAR(99999999999)", adVarWChar, 0},
    };
    // Read again backwards, the recent ones are answered from what the thread kept,
    // the older ones anew: both give the same.
    const auto check = [](const Case& c) {
        const DeclaredType type = MapDeclaredType(c.declared);
        EXPECT_EQ(type.type, c.type) << Narrow(c.declared);
        EXPECT_EQ(type.size, c.size) << Narrow(c.declared);
    };
    std::for_each(std::begin(cases), std::end(cases), check);
    std::for_each(std::rbegin(cases), std::rend(cases), check);
}

TEST(DateTextTest, ReadsTheStoredFormsAndRefusesTheRest)
{
    // Day 45356 is 2024-03-05, and 14:02:11.25 is 50531.25 seconds, or about 0.58485 of a day.
    const DATE expected = 45356.0 + (14 * 3600 + 2 * 60 + 11.25) / 86400.0;
    EXPECT_EQ(DateToText(expected), u"2024-03-05 14:02:11.250");
    struct Case
    {
        const char16_t* text;
        std::optional<DATE> date;
    };
    // Digits past the millisecond are cut, not rounded: .250999 must give .250, since .251 would
    // be about 1.2e-8 of a day off and the tolerance is 1e-9. Before day 0 the time still counts
    // away from zero, so -1.25 is 06:00 on day -1, 1899-12-29. Year 99 lies below the earliest
    // year, 100.
    const Case cases[] = {
        {u"2024-03-05 14:02:11.250", expected},
        {u"2024-03-05T14:02:11.25", expected},
        {u"2024-03-05 14:02:11.250999", expected},
        {u"2024-03-05", 45356.0},
        {u"1899-12-29 06:00", -1.25},
        {u"2023-02-29", std::nullopt},
        {u"2024-03-05 24:00", std::nullopt},
        {u"2024-3-5", std::nullopt},
        {u"2024-03-05 14:02:11.", std::nullopt},
        {u"0099-12-31", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto date = DateFromText(c.text);
        // Comparing has_value first makes sure that both sides hold a date where they are
        // dereferenced below.
        ASSERT_EQ(date.has_value(), c.date.has_value()) << Narrow(c.text);
        if (date) {
            EXPECT_NEAR(*date, *c.date, 1e-9) << Narrow(c.text);
        }
    }
    // Both ends of the range are included: -657434 is 0100-01-01 and 2958465.5 is noon on
    // 9999-12-31. Text keeps whole milliseconds, so a date may come back up to half of one away.
    for (DATE d : {-657434.0, -1.25, 0.0, 45356.999988, 2958465.5})
        EXPECT_NEAR(*DateFromText(DateToText(d)), d, 0.0005 / 86400) << d;
    EXPECT_EQ(DateToText(2958466.0), u"");
}

TEST(DateTextTest, WritesEveryPartZeroPaddedAtItsPlace)
{
    struct Case
    {
        DateParts parts;
        const char16_t* text;
    };
    // The rows put short numbers into each field, such as year 100, month 1 and millisecond 7, so
    // that a missing leading zero would shift the text.
    const Case cases[] = {
        {{100, 1, 1, 0, 0, 0, 0}, u"0100-01-01 00:00:00.000"},
        {{999, 2, 3, 4, 5, 6, 7}, u"0999-02-03 04:05:06.007"},
        {{1899, 12, 30, 0, 0, 0, 90}, u"1899-12-30 00:00:00.090"},
        {{2026, 12, 20, 21, 35, 40, 779}, u"2026-12-20 21:35:40.779"},
        {{9999, 12, 31, 23, 59, 59, 999}, u"9999-12-31 23:59:59.999"},
    };
    for (const Case& c : cases) {
        const DATE date = *DateFromParts(c.parts);
        EXPECT_EQ(DateToText(date), c.text) << Narrow(c.text);
        // The buffer has exactly the 23 characters and no terminator, so the string below is built
        // from a range.
        char chars[kDateTextLength];
        ASSERT_EQ(DateToChars(date, chars), kDateTextLength);
        EXPECT_EQ(std::u16string(chars, chars + kDateTextLength), c.text);
    }
    // These are the first day past 9999-12-31 and the last one before 0100-01-01.
    char chars[kDateTextLength];
    EXPECT_EQ(DateToChars(2958466.0, chars), 0u);
    EXPECT_EQ(DateToChars(-657435.0, chars), 0u);
}

// A moment between two milliseconds is written as the nearer one, a moment half way
// as the later one (as std::llround rounds the day's milliseconds), also where that
// is the next day's first: moments on both sides of every half millisecond of a day's
// last second and first, before and after day 0.
TEST(DateTextTest, WritesTheNearestMillisecond)
{
    constexpr double kMsPerDay = 86400000.0;
    for (const double day : {45356.0, -2.0}) {
        for (const double ms : {0.0, 1.0, 499.0, 86399000.0, 86399998.0, 86399999.0}) {
            for (const double offset : {0.5, 0.4999999, 0.5000001, 0.0, 0.999}) {
                const double fraction = (ms + offset) / kMsPerDay;
                // On a negative day the time is subtracted: -2.25 is 06:00 on day -2.
                const DATE date = day >= 0 ? day + fraction : day - fraction;
                // The expected value is worked out from the DATE itself, not from ms + offset.
                // Near 45356 neighbouring doubles lie about 0.0006 ms apart, so a sum meant to be
                // exactly half way may land slightly to either side.
                const double whole = std::trunc(date);
                std::int64_t rounded = std::llround(std::fabs(date - whole) * kMsPerDay);
                double expectedDay = whole;
                // On day 45356, 86399999 + 0.999 rounds to 86400000, a full day, which leaves 0 ms
                // on day 45357.
                if (rounded >= static_cast<std::int64_t>(kMsPerDay)) {
                    rounded -= static_cast<std::int64_t>(kMsPerDay);
                    expectedDay += date >= 0 ? 1 : -1;
                }
                const DATE expected =
                    expectedDay >= 0 ? expectedDay + rounded / kMsPerDay : expectedDay - rounded / kMsPerDay;
                const std::u16string text = DateToText(date);
                ASSERT_EQ(text.size(), kDateTextLength) << date;
                ASSERT_TRUE(DateFromText(text)) << Narrow(text);
                // 1e-10 of a day is less than 0.01 ms, so a text that is one millisecond off
                // fails.
                EXPECT_NEAR(*DateFromText(text), expected, 1e-10)
                    << Narrow(text) << " " << ms << "+" << offset;
            }
        }
    }
}

TEST(CriteriaTest, MalformedCriteriaNameWhatAndWhere)
{
    struct Case
    {
        const char16_t* text;
        const char16_t* error;
    };
    // Where the text ends too soon, the position is one past its end: 2 for "n" and 5 for "n = ".
    // A bad date is reported where the value starts, but the LIKE error points just behind its
    // operand, at 9 for the 3 that is character 8.
    const Case cases[] = {
        {u"", u"Expected a field name at position 1"},
        {u"n", u"Expected a comparison operator at position 2"},
        {u"n = ", u"Expected a value at position 5"},
        {u"n = 1 XOR m = 2", u"Expected AND or OR at position 7"},
        {u"n LIKE 3", u"LIKE needs a quoted text at position 9"},
        {u"d = #2024-13-01#", u"Invalid date value at position 5"},
        {u"[n = 1", u"Unterminated field name at position 1"},
    };
    for (const auto& c : cases) {
        std::u16string error;
        EXPECT_FALSE(ParseCriteria(c.text, &error)) << Narrow(c.text);
        EXPECT_EQ(error, c.error) << Narrow(c.text);
    }
    std::u16string error;
    // After a field and its direction only a comma or the end may follow; the b is character 8.
    EXPECT_FALSE(ParseSort(u"a DESC b", &error));
    EXPECT_EQ(error, u"Expected ',' at position 8");
}
