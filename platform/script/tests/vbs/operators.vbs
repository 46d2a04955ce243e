' Operators and coercions with Empty, Null, numbers, strings and dates.
Option Explicit
Dim e, n, r

' Empty acts as 0 or "" and takes the other operand's type
ok e + e = 0, "Empty + Empty"
ok TypeName(e + e) = "Integer", "Empty + Empty is Integer"
ok e + 5 = 5 And TypeName(e + 5) = "Integer", "Empty + Integer"
ok e & "x" = "x", "Empty & text"
ok TypeName(e + "a") = "String", "Empty + text stays text"
ok e = 0 And e = "", "Empty equals 0 and """""
ok -e = 0 And TypeName(-e) = "Integer", "negated Empty"

' Null propagates through arithmetic and comparison, not through &
n = Null
ok IsNull(n + 1), "Null + 1"
ok IsNull(n * 0), "Null * 0"
ok IsNull(n = n), "Null = Null"
ok IsNull(n <> 1), "Null <> 1"
ok IsNull(-n), "-Null"
ok n & "a" = "a", "Null & text"
ok IsNull(n & n), "Null & Null"
ok IsNull(Not n), "Not Null"
ok False = (n And False), "Null And False"
ok IsNull(n And True), "Null And True"
ok True = (n Or True), "Null Or True"
ok IsNull(n Or False), "Null Or False"
ok True = (False Imp n), "False Imp Null"
ok IsNull(True Imp n), "True Imp Null"

' result subtypes and overflow promotion
ok TypeName(32767 + 1) = "Long", "Integer overflow becomes Long"
ok TypeName(2147483647 + 1) = "Double", "Long overflow becomes Double"
ok TypeName(CByte(200) + CByte(100)) = "Integer", "Byte overflow becomes Integer"
ok TypeName(CByte(2) * CByte(3)) = "Byte", "Byte * Byte"
ok TypeName(1.5 + 1) = "Double", "Double"
ok TypeName(CSng(1.5) + CLng(1)) = "Double", "Single + Long is Double"
ok TypeName(CSng(1.5) + 1) = "Single", "Single + Integer"
ok TypeName(CCur(1.5) * 2) = "Currency", "Currency * Integer"
ok TypeName(True + True) = "Integer" And True + True = -2, "Boolean arithmetic"
ok TypeName(1 / 2) = "Double" And 1 / 2 = 0.5, "division is Double"
ok 7 \ 2 = 3 And TypeName(7 \ 2) = "Integer", "integer division"
ok 7.5 \ 2 = 4, "integer division rounds its operands to even"
ok -7 Mod 3 = -1, "Mod takes the dividend's sign"
ok 5.5 Mod 3 = 0, "Mod rounds 5.5 to 6"
ok 2 ^ 10 = 1024 And TypeName(2 ^ 2) = "Double", "power"
ok -2 ^ 2 = 4, "unary minus binds more tightly than ^"
ok -3 ^ 2 = 9 And 2 ^ -3 ^ 2 = 2 ^ -6, "-3 ^ 2 is (-3) ^ 2"
ok 2 ^ -1 = 0.5, "negative exponent"
ok 2 + 3 * 4 = 14 And (2 + 3) * 4 = 20, "precedence"
ok 10 - 2 - 3 = 5, "left associative"
ok 1 + 2 & 3 = "33", "& binds looser than +"

' strings in arithmetic
ok "5" + "5" = "55", "text + text joins"
ok "5" + 5 = 10 And TypeName("5" + 5) = "Double", "text + number adds"
ok "5" - "2" = 3, "text - text subtracts"
ok "3" * "4" = 12, "text * text"
ok "1,000" + 0 = 1000, "grouping in a numeric text"
On Error Resume Next
r = "abc" + 1
ok Err.Number = 13, "letters in arithmetic: Type mismatch"
Err.Clear
r = 1 / 0
ok Err.Number = 11, "1 / 0: Division by zero"
Err.Clear
r = 0 / 0
ok Err.Number = 6, "0 / 0: Overflow"
Err.Clear
r = 5 Mod 0
ok Err.Number = 11, "Mod 0: Division by zero"
Err.Clear
r = CInt(40000)
ok Err.Number = 6, "CInt out of range: Overflow"
On Error GoTo 0

' comparisons
ok "a" < "b" And "B" < "a", "binary text order"
ok "abc" = "abc" And Not ("abc" = "ABC"), "case-sensitive equality"
ok 10 > 9 And "10" < "9", "numbers by value, texts by characters"
Dim t, num
t = "10" : num = 10
ok t = 10, "text variable against a numeric literal compares as numbers"
ok Not (t = num), "text variable against a number variable: the number is less"
ok num < t, "a number is less than a text"
ok num = "10", "number variable against a text literal compares as texts"
ok True = -1 And False = 0, "Boolean values"
ok CDate("2024-01-02") > CDate("2024-01-01"), "dates compare by value"
ok True = (1 = 1), "comparison yields Boolean"

' logical operators on numbers are bitwise
ok 8 = (12 And 10), "And"
ok 15 = (12 Or 3), "Or"
ok 6 = (12 Xor 10), "Xor"
ok -1 = (Not 0), "Not 0"
ok False = (Not True), "Not True"
ok TypeName(True And True) = "Boolean", "Boolean And Boolean"
ok TypeName(1 And True) = "Integer", "Integer And Boolean"
ok True = (True Eqv True) And False = (True Eqv False), "Eqv"
ok False = (True Imp False) And True = (False Imp False), "Imp"

' dates
Dim d
d = #1/31/2024#
ok TypeName(d + 1) = "Date" And d + 1 = #2/1/2024#, "date + number is a date"
ok TypeName(d - #1/1/2024#) = "Double" And d - #1/1/2024# = 30, "date - date is Double"
ok TypeName(d - 1) = "Date", "date - number"
ok CStr(#1/2/2003 3:04:05 PM#) = "1/2/2003 3:04:05 PM", "date text"
ok CStr(#12:30:00 PM#) = "12:30:00 PM", "a time alone"
ok CStr(#2/29/2024#) = "2/29/2024", "a date alone"

' object comparison
Dim o1, o2
Set o1 = CreateObject("Scripting.Dictionary")
Set o2 = o1
ok o1 Is o2, "Is: same object"
ok Not (o1 Is CreateObject("Scripting.Dictionary")), "Is: other object"
ok Nothing Is Nothing, "Nothing Is Nothing"

' the spellings the language accepts for comparisons
ok (2 => 1) And (1 => 1) And Not (1 => 2), "=> is >="
ok (1 =< 2) And (1 =< 1) And Not (2 =< 1), "=< is <="
ok (1 >< 2) And Not (1 >< 1), ">< is <>"
r = "no"
If 3 => 3 Then r = "yes"
ok r = "yes", "=> in If"

' & directly before a name beginning with h joins with that name
Dim hi, hello, hx
hi = "there" : hello = "world" : hx = "!"
ok "x" &hi = "xthere", "&hi is & hi"
ok "x" &hello = "xworld", "&hello is & hello"
ok "x" &hx = "x!", "&hx is & hx"
ok "a"&hi&"b" = "athereb", "& hi & without blanks"

' a hex literal takes the smallest type that holds its value
ok VarType(&hFFF) = 2 And &hFFF = 4095, "&hFFF is an Integer"
ok VarType(&hFFF&) = 2 And &hFFF& = 4095, "&hFFF& is an Integer"
ok VarType(&hFFFFFFFE&) = 2 And &hFFFFFFFE& = -2, "&hFFFFFFFE& is the Integer -2"
ok VarType(&hFFFFFFFE) = 2 And &hFFFFFFFE = -2, "&hFFFFFFFE is the Integer -2"
ok VarType(&hFFFF&) = 3 And &hFFFF& = 65535, "&hFFFF& is the Long 65535"
ok VarType(&h8000) = 2 And &h8000 = -32768, "&h8000 is the Integer -32768"
ok VarType(&h10000) = 3 And &h10000 = 65536, "&h10000 is a Long"
ok VarType(&h7FFFFFFF) = 3 And VarType(&h80000000) = 3 And &h80000000 = -2147483648, "&h80000000 is a Long"
ok VarType(&o177777) = 2 And &o177777 = -1 And VarType(&o177777&) = 3, "octal literals likewise"
