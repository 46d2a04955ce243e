' FormatNumber, FormatCurrency, FormatPercent and the locale.
Option Explicit

ok FormatNumber(1234.5) = "1,234.50", "FormatNumber"
ok FormatNumber(1234.5, 0) = "1,235", "FormatNumber rounds half away from zero"
ok FormatNumber(0.125, 2) = "0.13", "FormatNumber rounds the decimal value"
ok FormatNumber(-1234.567, 1) = "-1,234.6", "negative"
ok FormatNumber(-5, 0, , vbTrue) = "(5)", "parentheses"
ok FormatNumber(0.5, 2, vbFalse) = ".50", "without the leading zero"
ok FormatNumber(1234567, 0, , , vbFalse) = "1234567", "without grouping"
ok FormatCurrency(1234.5) = "$1,234.50", "FormatCurrency"
ok FormatCurrency(-1) = "($1.00)", "negative currency"
ok FormatPercent(0.256) = "25.60%", "FormatPercent"
ok FormatPercent(1, 0) = "100%", "FormatPercent without decimals"

' German
ok GetLocale() = 1033, "the test runs in English"
Dim old
old = SetLocale(1031)
ok old = 1033 And GetLocale() = 1031, "SetLocale"
ok CStr(1.5) = "1,5", "decimal comma"
ok CDbl("1,5") = 1.5, "reading a decimal comma"
ok CStr(True) = "Wahr", "Boolean text"
ok FormatNumber(1234.5) = "1.234,50", "German FormatNumber"
ok FormatCurrency(1234.5) = "1.234,50 " & ChrW(8364), "German FormatCurrency"
ok CStr(#3/15/2024 2:30:45 PM#) = "15.03.2024 14:30:45", "German date text"
ok CDate("15.03.2024") = #3/15/2024#, "reading a German date"
ok FormatDateTime(#3/15/2024#, vbLongDate) = "Freitag, 15. M" & ChrW(228) & "rz 2024", "German long date"
ok MonthName(3) = "M" & ChrW(228) & "rz" And WeekdayName(1) = "Sonntag", "German names"
SetLocale "en-us"
ok GetLocale() = 1033 And CStr(1.5) = "1.5", "back to English"
