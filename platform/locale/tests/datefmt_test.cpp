// Date and time pictures.
#include "platform/datefmt.h"
#include "platform/syserror.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace platform;

// Drives the date and time formatters through tables of locale, flags, picture and expected text.
// A null picture takes the locale's own one, picked by the flags; any other picture is used as
// given. FormatDate and FormatTime are checked for their text, then the buffer calls for error
// codes, returned lengths and the narrow variants. This shared timestamp has a one-digit day,
// month, minute and second, so padding shows, and an afternoon hour, so 12- and 24-hour output
// differ.
constexpr SYSTEMTIME kFifthOfMarch2004 = {2004, 3, 0, 5, 14, 7, 9, 45}; // a Friday, 14:07:09.045

// The third field, the weekday, stays 0 (Sunday), so a right day name can only come from the date
// itself: 29 February 2000 must give "Dienstag". Nothing is range-checked here, which lets the
// error table pass 30 February or month 13.
SYSTEMTIME Date(int year, int month, int day)
{
    return {static_cast<std::uint16_t>(year),
            static_cast<std::uint16_t>(month),
            0,
            static_cast<std::uint16_t>(day),
            0,
            0,
            0,
            0};
}

// The date part is a valid day, so a rejected value such as Time(24, 0, 0) can only fail because
// of its time.
SYSTEMTIME Time(int hour, int minute, int second)
{
    return {2004,
            3,
            0,
            5,
            static_cast<std::uint16_t>(hour),
            static_cast<std::uint16_t>(minute),
            static_cast<std::uint16_t>(second),
            0};
}

TEST(DateFormat, LocalePicturesAndOwnPictures)
{
    struct Case
    {
        LCID lcid;
        std::uint32_t flags;
        const char16_t* picture;
        SYSTEMTIME date;
        const char16_t* expected;
    };
    // The count of y sets the year's form: 2009 gives "9" for y, 2004 gives "04" for yy, and 800
    // is padded to "0800" for yyyy. In d'''s' the first quote opens a literal, the next two yield
    // one quote, then s is copied and the last quote closes it.
    const Case cases[] = {
        {1031, 0, nullptr, kFifthOfMarch2004, u"05.03.2004"},
        {1031, DATE_SHORTDATE, nullptr, kFifthOfMarch2004, u"05.03.2004"},
        {1031, DATE_LONGDATE, nullptr, kFifthOfMarch2004, u"Freitag, 5. März 2004"},
        {1031, DATE_YEARMONTH, nullptr, kFifthOfMarch2004, u"März 2004"},
        {1033, DATE_SHORTDATE, nullptr, kFifthOfMarch2004, u"3/5/2004"},
        {1033, DATE_LONGDATE, nullptr, kFifthOfMarch2004, u"Friday, March 05, 2004"},
        {1033, DATE_YEARMONTH, nullptr, kFifthOfMarch2004, u"March, 2004"},
        {2057, DATE_SHORTDATE, nullptr, kFifthOfMarch2004, u"05/03/2004"},
        {3079, DATE_LONGDATE, nullptr, Date(2004, 1, 15), u"Donnerstag, 15. Jänner 2004"},
        {1031, 0, u"d.M.yy", kFifthOfMarch2004, u"5.3.04"},
        {1031, 0, u"ddd, dd. MMM yyyy", kFifthOfMarch2004, u"Fr, 05. Mrz 2004"},
        {1033, 0, u"dddd d MMMM y", Date(2009, 11, 1), u"Sunday 1 November 9"},
        {1031, 0, u"'Tag' d 'im Jahr' yyyy", kFifthOfMarch2004, u"Tag 5 im Jahr 2004"},
        {1031, 0, u"d'''s' hh:mm", kFifthOfMarch2004, u"5's hh:mm"}, // '' is a quote; time letters are text
        {1031, 0, u"gg yyyy", kFifthOfMarch2004, u"n. Chr. 2004"},
        {1031, 0, u"dd.MM.yyyy", Date(800, 12, 25), u"25.12.0800"},
        {1031, 0, u"dddd", Date(2000, 2, 29), u"Dienstag"},
        {1049, 0, u"d MMMM yyyy", kFifthOfMarch2004, u"5 марта 2004"}, // genitive next to a day
        {1049, 0, u"MMMM yyyy", kFifthOfMarch2004, u"март 2004"},
    };
    // The row must be taken by reference: &c - cases is its index in the failure message, and a
    // copy would not lie in the array.
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, FormatDate(c.lcid, c.flags, c.date, c.picture)) << (&c - cases);
}

TEST(TimeFormat, LocalePicturesAndFlags)
{
    struct Case
    {
        LCID lcid;
        std::uint32_t flags;
        const char16_t* picture;
        SYSTEMTIME time;
        const char16_t* expected;
    };
    // On the 12-hour clock hour 0 and hour 12 both print as 12, told apart by AM and PM. Dropping
    // a part also drops its separator: without seconds "2:07:09 PM" becomes "2:07 PM", and without
    // the marker "tt hh:mm" leaves no leading space.
    const Case cases[] = {
        {1031, 0, nullptr, kFifthOfMarch2004, u"14:07:09"},
        {1033, 0, nullptr, kFifthOfMarch2004, u"2:07:09 PM"},
        {1033, TIME_FORCE24HOURFORMAT | TIME_NOTIMEMARKER, nullptr, kFifthOfMarch2004, u"14:07:09"},
        {1033, TIME_NOSECONDS, nullptr, kFifthOfMarch2004, u"2:07 PM"},
        {1033, TIME_NOMINUTESORSECONDS, nullptr, kFifthOfMarch2004, u"2 PM"},
        {1033, 0, nullptr, Time(0, 0, 0), u"12:00:00 AM"},
        {1033, 0, nullptr, Time(12, 30, 0), u"12:30:00 PM"},
        {1031, TIME_FORCE24HOURFORMAT | TIME_NOTIMEMARKER, nullptr, Time(9, 5, 3), u"09:05:03"},
        {1033, TIME_NOTIMEMARKER, u"tt hh:mm", kFifthOfMarch2004, u"02:07"},
        {1033, 0, u"h t", kFifthOfMarch2004, u"2 P"},
        {1031, 0, u"HH' Uhr 'mm", kFifthOfMarch2004, u"14 Uhr 07"},
        {1031, 0, u"H:m:s", Time(7, 5, 3), u"7:5:3"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, FormatTime(c.lcid, c.flags, c.time, c.picture)) << (&c - cases);
}

TEST(DateTimeFormat, ErrorsAndBuffers)
{
    struct Bad
    {
        // A plain function pointer suffices because the lambdas below capture nothing.
        int (*call)(char16_t*, int);
        std::uint32_t error;
    };
    const Bad bad[] = {
        {[](char16_t* o, int n) { return GetDateFormatW(1031, 0, Date(2004, 2, 30), nullptr, o, n); },
         err::InvalidParameter},
        {[](char16_t* o, int n) { return GetDateFormatW(1031, 0, Date(2003, 2, 29), nullptr, o, n); },
         err::InvalidParameter},
        {[](char16_t* o, int n) { return GetDateFormatW(1031, 0, Date(2004, 13, 1), nullptr, o, n); },
         err::InvalidParameter},
        {[](char16_t* o, int n) { return GetDateFormatW(1031, 0, Date(0, 1, 1), nullptr, o, n); },
         err::InvalidParameter},
        {[](char16_t* o, int n) { return GetDateFormatW(0x1234, 0, kFifthOfMarch2004, nullptr, o, n); },
         err::InvalidParameter},
        {[](char16_t* o, int n) {
             // The flag picks one of the locale's pictures, so it conflicts with a picture of the
             // caller's own, even a valid one.
             return GetDateFormatW(1031, DATE_LONGDATE, kFifthOfMarch2004, u"d", o, n);
         },
         err::InvalidFlags},
        {[](char16_t* o, int n) {
             return GetDateFormatW(1031, DATE_LONGDATE | DATE_SHORTDATE, kFifthOfMarch2004, nullptr, o, n);
         },
         err::InvalidFlags},
        {[](char16_t* o, int n) { return GetTimeFormatW(1031, 0, Time(24, 0, 0), nullptr, o, n); },
         err::InvalidParameter},
        {[](char16_t* o, int n) { return GetTimeFormatW(1031, 0x100, kFifthOfMarch2004, nullptr, o, n); },
         err::InvalidFlags},
        {[](char16_t* o, int n) { return GetTimeFormatW(1031, 0, kFifthOfMarch2004, nullptr, o, 5); },
         err::InsufficientBuffer},
    };
    char16_t buffer[64];
    for (const Bad& b : bad) {
        // Several rows in a row expect the same code, so without this reset a call that sets no
        // error would pass on the previous row's value.
        SetLastError(0);
        EXPECT_EQ(0, b.call(buffer, 64)) << (&b - bad);
        EXPECT_EQ(b.error, GetLastError()) << (&b - bad);
    }
    // Lengths include the terminator: "05.03.2004" is 10 units, so 11. Size 0 only asks for the
    // length, and a buffer of exactly 11 is enough.
    EXPECT_EQ(11, GetDateFormatW(1031, 0, kFifthOfMarch2004, nullptr, nullptr, 0));
    ASSERT_EQ(11, GetDateFormatW(1031, 0, kFifthOfMarch2004, nullptr, buffer, 11));
    EXPECT_EQ(std::u16string(u"05.03.2004"), buffer);

    char narrow[64];
    // The narrow text is in the locale's ANSI code page, where ä is the single byte E4: 21
    // characters and the terminator make 22. In UTF-8 it would be 23.
    ASSERT_EQ(22, GetDateFormatA(1031, DATE_LONGDATE, kFifthOfMarch2004, nullptr, narrow, 64));
    EXPECT_EQ(std::string("Freitag, 5. M\xE4rz 2004"), narrow);
    ASSERT_EQ(9, GetTimeFormatA(1031, 0, kFifthOfMarch2004, "HH:mm:ss", narrow, 64));
    EXPECT_EQ(std::string("14:07:09"), narrow);
}

} // namespace
