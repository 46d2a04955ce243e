' Date and time functions.
Option Explicit
Dim d, r

d = #3/15/2024 14:30:45#
ok Year(d) = 2024 And Month(d) = 3 And Day(d) = 15, "Year, Month, Day"
ok Hour(d) = 14 And Minute(d) = 30 And Second(d) = 45, "Hour, Minute, Second"
ok Weekday(d) = vbFriday And Weekday(d, vbMonday) = 5, "Weekday"
ok WeekdayName(1) = "Sunday" And WeekdayName(2, True) = "Mon" And WeekdayName(1, False, vbMonday) = "Monday", "WeekdayName"
ok MonthName(1) = "January" And MonthName(12, True) = "Dec", "MonthName"
ok IsNull(Year(Null)), "Year(Null)"

' DateAdd across month ends and leap years
ok DateAdd("m", 1, #1/31/2024#) = #2/29/2024#, "one month after 31 January in a leap year"
ok DateAdd("m", 1, #1/31/2023#) = #2/28/2023#, "one month after 31 January"
ok DateAdd("m", -1, #3/31/2024#) = #2/29/2024#, "one month before 31 March"
ok DateAdd("yyyy", 1, #2/29/2024#) = #2/28/2025#, "a year after 29 February"
ok DateAdd("q", 1, #11/30/2023#) = #2/29/2024#, "a quarter"
ok DateAdd("d", 1, #12/31/2023#) = #1/1/2024#, "a day across the year end"
ok DateAdd("ww", 2, #1/1/2024#) = #1/15/2024#, "weeks"
ok DateAdd("h", 25, #1/1/2024#) = #1/2/2024 1:00:00 AM#, "hours"
ok DateAdd("n", -1, #1/1/2024#) = #12/31/2023 11:59:00 PM#, "minutes backwards"
ok DateAdd("s", 90, #1/1/2024#) = #1/1/2024 12:01:30 AM#, "seconds"

' DateDiff counts boundaries
ok DateDiff("d", #1/1/2024#, #3/1/2024#) = 60, "days"
ok DateDiff("m", #1/31/2024#, #2/1/2024#) = 1, "months count boundaries"
ok DateDiff("yyyy", #12/31/2023#, #1/1/2024#) = 1, "years count boundaries"
ok DateDiff("d", #3/1/2024#, #1/1/2024#) = -60, "negative"
ok DateDiff("h", #1/1/2024 10:59:00 PM#, #1/2/2024 12:01:00 AM#) = 2, "hours"
ok DateDiff("n", #1/1/2024#, #1/1/2024 1:00:00 AM#) = 60, "minutes"
ok DateDiff("w", #1/1/2024#, #1/20/2024#) = 2, "weeks of seven days"
ok DateDiff("ww", #1/6/2024#, #1/7/2024#) = 1, "calendar weeks (Sunday starts one)"
ok DateDiff("q", #3/31/2024#, #4/1/2024#) = 1, "quarters"

' DatePart
ok DatePart("yyyy", d) = 2024 And DatePart("q", d) = 1 And DatePart("y", d) = 75, "DatePart"
ok DatePart("ww", #1/1/2024#) = 1 And DatePart("ww", #1/7/2024#) = 2, "week of the year"
ok DatePart("ww", #1/1/2021#, vbMonday, vbFirstFourDays) = 53 And DatePart("ww", #1/4/2021#, vbMonday, vbFirstFourDays) = 1, "first four-day week"

' DateSerial, TimeSerial, DateValue, TimeValue
ok DateSerial(2024, 2, 30) = #3/1/2024#, "DateSerial rolls days over"
ok DateSerial(2024, 13, 1) = #1/1/2025#, "DateSerial rolls months over"
ok DateSerial(2024, 3, 0) = #2/29/2024#, "day 0 is the last day of the month before"
ok DateSerial(99, 1, 1) = #1/1/1999# And DateSerial(29, 1, 1) = #1/1/2029#, "two-digit years"
ok TimeSerial(14, 30, 0) = #2:30:00 PM#, "TimeSerial"
ok TimeSerial(0, 90, 0) = #1:30:00 AM#, "TimeSerial rolls minutes over"
ok DateValue("March 15, 2024") = #3/15/2024#, "DateValue with a month name"
ok DateValue(d) = #3/15/2024#, "DateValue drops the time"
ok TimeValue(d) = #2:30:45 PM#, "TimeValue drops the date"
ok CDate("15 Mar 2024") = #3/15/2024#, "day month-name year"

' FormatDateTime
ok FormatDateTime(d, vbShortDate) = "3/15/2024", "short date"
ok FormatDateTime(d, vbLongDate) = "Friday, March 15, 2024", "long date"
ok FormatDateTime(d, vbLongTime) = "2:30:45 PM", "long time"
ok FormatDateTime(d, vbShortTime) = "14:30", "short time"
ok FormatDateTime(d) = "3/15/2024 2:30:45 PM", "general date"

' now
ok Date = DateValue(Now) Or DateDiff("d", Date, Now) = 0, "Date and Now agree"
ok Timer >= 0 And Timer < 86400, "Timer"
ok IsDate(Time) And Year(Time) = 1899, "Time has no date part"

On Error Resume Next
r = DateAdd("x", 1, d)
ok Err.Number = 5, "an unknown interval"
Err.Clear
r = DateSerial(10000, 1, 1)
ok Err.Number = 5, "a year beyond 9999"
Err.Clear
r = DateAdd("yyyy", 8000, d)
ok Err.Number = 5, "DateAdd beyond 9999"
On Error GoTo 0
