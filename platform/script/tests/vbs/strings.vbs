' The string functions with edge values.
Option Explicit
Dim r

ok Len("hello") = 5 And Len("") = 0 And Len(12345) = 5, "Len"
ok IsNull(Len(Null)) And Len(Empty) = 0, "Len of Null and Empty"
ok LenB("ab") = 4, "LenB"
ok Left("hello", 2) = "he" And Left("hi", 10) = "hi" And Left("x", 0) = "", "Left"
ok Right("hello", 3) = "llo" And Right("hi", 10) = "hi", "Right"
ok Mid("hello", 2, 3) = "ell", "Mid"
ok Mid("hello", 3) = "llo", "Mid without a length"
ok Mid("hello", 10) = "" And Mid("hello", 4, 10) = "lo", "Mid past the end"
ok IsNull(Mid(Null, 1)), "Mid of Null"
ok InStr("hello", "l") = 3 And InStr("hello", "z") = 0, "InStr"
ok InStr(4, "hello", "l") = 4 And InStr(5, "hello", "l") = 0, "InStr with a start"
ok InStr("hello", "") = 1 And InStr(3, "hello", "") = 3, "InStr of an empty text"
ok InStr(10, "hello", "l") = 0, "InStr starting past the end"
ok InStr(1, "HELLO", "l", vbTextCompare) = 3 And InStr(1, "HELLO", "l", vbBinaryCompare) = 0, "InStr compare modes"
ok IsNull(InStr("a", Null)), "InStr with Null"
ok InStrRev("hello", "l") = 4 And InStrRev("hello", "l", 3) = 3 And InStrRev("hello", "z") = 0, "InStrRev"
ok InStrRev("aXbxc", "x", -1, vbTextCompare) = 4 And InStrRev("aXbxc", "X", 3, vbTextCompare) = 2, "InStrRev ignoring case"
ok InStr(1, "xÄÖü", "öÜ", vbTextCompare) = 3 And InStrRev("xöÖö", "Ö") = 3 And InStrRev("xöÖö", "Ö", -1, vbTextCompare) = 4, "text compares fold letters beyond ASCII"
' a long search goes a few thousand positions at a time: matches across those steps are found
Dim big
big = String(5000, "a") & "b" & String(5000, "a")
ok InStr(big, String(100, "a") & "b") = 4901 And InStr(1, big, String(4200, "A") & "B", vbTextCompare) = 801, "InStr in a long text"
ok InStrRev(big, "b" & String(100, "a")) = 5001 And InStrRev(big, "B" & String(4999, "A"), -1, vbTextCompare) = 5001, "InStrRev in a long text"
ok InStr(String(4090, "x") & String(20, "a") & "b", String(20, "a") & "b") = 4091 And InStrRev("b" & String(20, "a") & String(4090, "x"), "b" & String(20, "a")) = 1, "matches across the steps"
ok InStr(4097, big, "ab") = 5000 And InStrRev(big, "ba", 5001) = 0 And InStrRev(big, "ab", 5001) = 5000, "long searches from a start or to an end"
ok Len(Replace(big, "a", "")) = 1 And UBound(Split(big, "ab")) = 1 And UBound(Split(big & big, "B", -1, vbTextCompare)) = 2, "Replace and Split of a long text"
ok LCase("HeLLo") = "hello" And UCase("HeLLo") = "HELLO", "LCase, UCase"
ok UCase("straße ä") = "STRAßE Ä", "UCase maps one character to one"
ok LTrim("  a  ") = "a  " And RTrim("  a  ") = "  a" And Trim("  a  ") = "a", "trimming"
ok Space(3) = "   " And Space(0) = "", "Space"
ok String(3, "ab") = "aaa" And String(2, 65) = "AA", "String"
ok StrComp("a", "b") = -1 And StrComp("b", "a") = 1 And StrComp("a", "a") = 0, "StrComp"
ok StrComp("A", "a", vbTextCompare) = 0 And StrComp("A", "a") = -1, "StrComp modes"
ok StrReverse("abc") = "cba", "StrReverse"
ok Replace("aaa", "a", "b") = "bbb", "Replace"
ok Replace("abcabc", "b", "X", 1, 1) = "aXcabc", "Replace with a count"
ok Replace("abcabc", "b", "X", 3) = "caXc", "Replace from a start drops what is before it"
ok Replace("ABab", "a", "x", 1, -1, vbTextCompare) = "xBxb", "Replace ignoring case"
ok Replace("abc", "", "x") = "abc", "Replace of an empty text"
ok Asc("A") = 65 And AscW("A") = 65 And Asc(ChrW(8364)) = 128, "Asc, AscW"
ok Chr(65) = "A" And ChrW(8364) = Chr(128), "Chr, ChrW"
' the byte functions count two bytes to a character
ok LeftB("abc", 4) = "ab" And LeftB("abc", 3) = "a" And LeftB("abc", 10) = "abc", "LeftB"
ok RightB("abc", 4) = "bc" And RightB("abc", 1) = "", "RightB"
ok MidB("abcd", 3, 4) = "bc" And MidB("abcd", 5) = "cd" And MidB("abc", 9) = "", "MidB"
ok InStrB("abc", "c") = 5 And InStrB(4, "abcb", "b") = 3 And InStrB(5, "abcb", "b") = 7 And InStrB("abc", "z") = 0, "InStrB"
ok AscB(ChrB(200)) = 200 And LenB(ChrB(65)) = 2, "ChrB and AscB"
ok IsNull(LeftB(Null, 2)) And IsNull(InStrB("a", Null)), "byte functions with Null"
ok Hex(255) = "FF" And Hex(-1) = "FFFF" And Hex(CLng(-1)) = "FFFFFFFF", "Hex"
ok Oct(8) = "10", "Oct"
ok Escape("a b+c/ä") = "a%20b+c/%E4", "Escape"
ok Unescape("a%20b%u20AC") = "a b" & ChrW(8364), "Unescape"
ok "a" & vbCrLf & "b" = "a" & Chr(13) & Chr(10) & "b", "vbCrLf"
ok Len(vbNullChar) = 1 And vbNullString = "", "vbNullChar and vbNullString"

On Error Resume Next
r = Mid("abc", 0)
ok Err.Number = 5, "Mid from 0"
Err.Clear
r = Left("abc", -1)
ok Err.Number = 5, "Left with a negative length"
Err.Clear
r = Space(-1)
ok Err.Number = 5, "Space(-1)"
Err.Clear
r = Asc("")
ok Err.Number = 5, "Asc of an empty text"
Err.Clear
r = Chr(256)
ok Err.Number = 5, "Chr(256)"
Err.Clear
r = InStr(0, "abc", "a")
ok Err.Number = 5, "InStr from 0"
Err.Clear
r = MidB("abc", 0)
ok Err.Number = 5, "MidB from 0"
Err.Clear
r = LeftB("abc", -2)
ok Err.Number = 5, "LeftB with a negative length"
Err.Clear
r = Space(100000000)
ok Err.Number = 14, "a text beyond the limit"
On Error GoTo 0

' building a long text stays cheap and right
Dim s, i
s = ""
For i = 1 To 1000
    s = s & "x"
Next
ok Len(s) = 1000, "appending in a loop"
Dim t
t = s
s = s & "y"
ok Len(t) = 1000 And Len(s) = 1001, "a shared text is not changed by appending"

' compare modes other than binary and text, and Null where a number is needed
Dim cmpErr
On Error Resume Next
Err.Clear
cmpErr = InStr(1, "abc", "b", 2)
ok Err.Number = 5, "InStr with compare mode 2"
Err.Clear
cmpErr = InStr(1, "abc", "b", -1)
ok Err.Number = 5, "InStr with compare mode -1"
Err.Clear
cmpErr = Replace("abc", "b", "x", 1, -1, 2)
ok Err.Number = 5, "Replace with compare mode 2"
Err.Clear
cmpErr = InStrRev("abc", "b", Null)
ok Err.Number = 94, "InStrRev with a Null start"
Err.Clear
cmpErr = InStrRev("abc", "b", -1, Null)
ok Err.Number = 94, "InStrRev with a Null compare mode"
Err.Clear
cmpErr = InStrRev(Null, "b")
ok Err.Number = 94, "InStrRev of a Null text"
Err.Clear
cmpErr = InStrRev("abc", Null)
ok Err.Number = 94, "InStrRev with a Null text to find"
Err.Clear
cmpErr = Replace(Null, "b", "x")
ok Err.Number = 94, "Replace of a Null text"
Err.Clear
cmpErr = Replace("abc", Null, "x")
ok Err.Number = 94, "Replace with a Null text to find"
Err.Clear
cmpErr = Replace("abc", "b", Null)
ok Err.Number = 94, "Replace with a Null replacement"
Err.Clear
cmpErr = Replace("abc", "b", "x", Null)
ok Err.Number = 94, "Replace with a Null start"
Err.Clear
cmpErr = Replace("abc", "b", "x", 1, Null)
ok Err.Number = 94, "Replace with a Null count"
Err.Clear
cmpErr = Replace("abc", "b", "x", 1, -1, Null)
ok Err.Number = 94, "Replace with a Null compare mode"
Err.Clear
On Error GoTo 0
ok InStr(1, "aBc", "b", 1) = 2 And InStr(1, "aBc", "b", 0) = 0, "InStr with modes 0 and 1"
ok Replace("aBc", "b", "x", 1, -1, 1) = "axc", "Replace with mode 1"

' a chain of & onto the variable it assigns appends in place and means what it says
Dim chain, kept, piece
chain = "ab"
chain = chain & "-" & chain & "-" & Len(chain)
ok chain = "ab-ab-2", "pieces that read the variable see its value before the statement"
kept = chain
chain = chain & "+" & 1.5 & Null & True
ok chain = "ab-ab-2+1.5True" And kept = "ab-ab-2", "a copy taken before keeps its value"
chain = Empty
chain = chain & "x" & 1
ok chain = "x1" And TypeName(chain) = "String", "a chain onto Empty"
chain = 12
chain = chain & 3 & "4"
ok chain = "1234", "a chain onto a number"
chain = "start"
On Error Resume Next
chain = chain & "more" & Array(1) & "end"
ok Err.Number = 13 And chain = "start", "a piece that cannot be text leaves the variable as it was"
Err.Clear
On Error GoTo 0
chain = ""
For piece = 1 To 2000
    chain = chain & piece Mod 10 & ","
Next
ok Len(chain) = 4000 And Left(chain, 6) = "1,2,3," And Right(chain, 4) = "9,0,", "a long chain built in a loop"
Function Built(n)
    Dim i, s
    s = ""
    For i = 1 To n
        s = s & "<" & i & ">"
    Next
    Built = s
End Function
ok Built(3) = "<1><2><3>", "a chain on a local"
