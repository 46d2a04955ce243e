' Conversion and type functions.
Option Explicit
Dim r

ok CInt(2.5) = 2 And CInt(3.5) = 4 And CInt(-2.5) = -2 And CInt(2.6) = 3, "CInt rounds half to even"
ok CLng(1.5) = 2 And CLng(2.5) = 2 And CLng("  42 ") = 42, "CLng"
ok CByte(255) = 255 And TypeName(CByte(1)) = "Byte", "CByte"
ok CDbl("1.5") = 1.5 And TypeName(CDbl(1)) = "Double", "CDbl"
ok CSng(1.5) = 1.5 And TypeName(CSng(1)) = "Single", "CSng"
ok CCur(1.23456) = 1.2346 And TypeName(CCur(1)) = "Currency", "CCur keeps four decimals"
ok CBool(1) = True And CBool(0) = False And CBool("True") And Not CBool("false") And CBool("5"), "CBool"
ok CStr(1.5) = "1.5" And CStr(True) = "True" And CStr(Empty) = "", "CStr"
ok CStr(1E+20) = "1E+20" And CStr(0.00001) = "1E-05" And CStr(0.0001) = "0.0001", "CStr of small and large numbers"
ok CStr(1 / 3) = "0.333333333333333", "fifteen digits"
ok CDate("1/31/2024") = #1/31/2024#, "CDate"
ok CInt("&HFF") = 255 And CLng("&H10") = 16, "hex texts"
ok CInt(True) = -1 And CInt(Empty) = 0, "CInt of Boolean and Empty"
ok CByte(True) = 255 And CByte(False) = 0 And TypeName(CByte(True)) = "Byte", "CByte of True"

' "#TRUE#" and "#FALSE#" are Boolean texts wherever a text is taken as a Boolean
ok CBool("#TRUE#") And Not CBool("#FALSE#") And CBool("#true#"), "CBool of #TRUE# and #FALSE#"
ok True = (Not "#FALSE#") And False = (Not "#TRUE#"), "Not of #TRUE# and #FALSE#"
r = "no"
If "#TRUE#" Then r = "yes"
ok r = "yes", "If #TRUE#"
r = "no"
If Not "#FALSE#" Then r = "yes"
ok r = "yes", "If Not #FALSE#"
r = 0
Do While "#TRUE#"
    r = r + 1
    If r = 3 Then Exit Do
Loop
ok r = 3, "Do While #TRUE#"
ok True = ("#TRUE#" And True) And False = ("#FALSE#" Or False), "And and Or take #TRUE# and #FALSE#"

' Round keeps a Boolean a Boolean
ok TypeName(Round(True)) = "Boolean" And Round(True) = True And Round(False) = False, "Round of a Boolean"

On Error Resume Next
r = CInt(32768)
ok Err.Number = 6, "CInt overflow"
Err.Clear
r = CByte(-1)
ok Err.Number = 6, "CByte overflow"
Err.Clear
r = CInt(Null)
ok Err.Number = 94, "CInt(Null)"
Err.Clear
r = CStr(Null)
ok Err.Number = 94, "CStr(Null)"
Err.Clear
r = CDbl("abc")
ok Err.Number = 13, "CDbl of letters"
Err.Clear
r = CBool("maybe")
ok Err.Number = 13, "CBool of other text"
Err.Clear
r = CDate("not a date")
ok Err.Number = 13, "CDate of other text"
Err.Clear
r = CBool("#TRUE")
ok Err.Number = 13, "CBool of a half-written #TRUE#"
On Error GoTo 0

' type tests
ok IsNumeric(1) And IsNumeric("1.5") And IsNumeric(" 2 ") And IsNumeric(Empty) And IsNumeric(True), "IsNumeric true"
ok Not IsNumeric("abc") And Not IsNumeric("") And Not IsNumeric(Null) And Not IsNumeric("1.2.3"), "IsNumeric false"
ok IsDate("1/1/2024") And IsDate(#1/1/2024#) And Not IsDate("abc") And Not IsDate(5), "IsDate"
ok IsEmpty(Empty) And Not IsEmpty(0) And IsNull(Null) And Not IsNull(Empty), "IsEmpty, IsNull"
ok IsObject(Nothing) And IsObject(CreateObject("Scripting.Dictionary")) And Not IsObject(1), "IsObject"
ok IsArray(Array()) And Not IsArray("a"), "IsArray"

Dim names, values, i
values = Array(Empty, Null, CInt(1), CLng(1), CSng(1), CDbl(1), CCur(1), #1/1/2000#, "s", True, CByte(1), Nothing)
names = Array("Empty", "Null", "Integer", "Long", "Single", "Double", "Currency", "Date", "String", "Boolean", "Byte", "Nothing")
Dim types
types = Array(0, 1, 2, 3, 4, 5, 6, 7, 8, 11, 17, 9)
For i = 0 To UBound(names)
    ok TypeName(values(i)) = names(i), "TypeName " & names(i)
    ok VarType(values(i)) = types(i), "VarType " & names(i)
Next
ok TypeName(1) = "Integer" And TypeName(100000) = "Long" And TypeName(1.5) = "Double", "literal subtypes"
ok TypeName(&HFFFF) = "Integer" And &HFFFF = -1 And &HFFFF& = 65535, "hex literals"
ok &O17 = 15, "octal literal"
ok VarType(Array()) = vbArray + vbVariant, "VarType of an array"
