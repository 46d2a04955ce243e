' Scripting.Dictionary and VBScript.RegExp.
Option Explicit
Dim d, k, r, re, m, ms

Set d = CreateObject("Scripting.Dictionary")
d.Add "one", 1
d.Add 2, "two"
d("three") = 3
ok d.Count = 3, "Count"
ok d("one") = 1 And d.Item(2) = "two", "Item"
ok d.Exists("three") And Not d.Exists("THREE"), "Exists is exact by default"
ok d.Exists(2) And d.Exists(CLng(2)) And d.Exists(2.0) And Not d.Exists("2"), "numeric keys by value"
k = d.Keys
ok UBound(k) = 2 And k(0) = "one" And k(2) = "three", "Keys in insertion order"
ok d.Items()(1) = "two", "Items"
d.Key("one") = "uno"
ok d.Exists("uno") And Not d.Exists("one"), "renaming a key"
d.Remove "uno"
ok d.Count = 2, "Remove"
r = d("missing")
ok d.Count = 3 And IsEmpty(r), "reading a missing key adds it"
d.RemoveAll
ok d.Count = 0, "RemoveAll"
d.CompareMode = vbTextCompare
d.Add "Key", 1
ok d.Exists("KEY"), "text compare mode"
Set d("self") = d
ok d("self") Is d, "a dictionary holding itself (the engine breaks the cycle)"
On Error Resume Next
d.Add "key", 2
ok Err.Number = 457, "adding an existing key"
Err.Clear
d.Remove "nothing here"
ok Err.Number = 32811, "removing a missing key"
Err.Clear
d.CompareMode = vbBinaryCompare
ok Err.Number = 5, "CompareMode of a dictionary with items"
On Error GoTo 0

Set re = New RegExp
re.Pattern = "^(\w+)@(\w+)\.com$"
ok re.Test("joe@example.com") And Not re.Test("nope"), "Test"
re.IgnoreCase = True
ok re.Test("JOE@EXAMPLE.COM"), "IgnoreCase"
Set m = re.Execute("joe@example.com")
ok m.Count = 1 And m(0).FirstIndex = 0 And m(0).Length = 15, "Execute"
ok m(0).SubMatches(0) = "joe" And m(0).SubMatches(1) = "example" And m(0).SubMatches.Count = 2, "SubMatches"

re.Pattern = "a"
re.Global = False
ok re.Replace("banana", "o") = "bonana", "Replace without Global"
re.Global = True
ok re.Replace("banana", "o") = "bonono", "Replace with Global"
re.Pattern = "(\w)(\d)"
ok re.Replace("a1 b2", "$2$1") = "1a 2b", "groups in the replacement"
ok re.Replace("a1", "[$&][$$]") = "[a1][$]", "$& and $$"
re.Pattern = "x*"
ok re.Replace("abc", "-") = "-a-b-c-", "empty matches advance"
Set ms = re.Execute("abc")
ok ms.Count = 4, "empty matches are counted"
re.Pattern = "\u0041\x42"
ok re.Test("AB"), "\u and \x escapes"
re.Pattern = "end$"
ok Not re.Test("end" & vbLf), "$ only at the very end"
re.Multiline = True
ok re.Test("end" & vbLf & "x"), "Multiline"
re.Multiline = False
re.Pattern = "(a)|b"
Set ms = re.Execute("b")
ok IsEmpty(ms(0).SubMatches(0)), "a group that took no part is Empty"
r = 0
re.Pattern = "\d"
For Each m In re.Execute("1a2b3")
    r = r + CInt(m.Value)
Next
ok r = 6, "For Each over matches"

re.Pattern = "(unclosed"
On Error Resume Next
r = re.Test("x")
ok Err.Number = 5017 And Err.Description = "Syntax error in regular expression", "an invalid pattern"
ok Hex(Err.Number) = "1399", "its number"
On Error GoTo 0

' Replace takes a replacement that is no text as its number text
re.Pattern = "b"
re.Global = True
ok re.Replace("abcb", True) = "a-1c-1", "a Boolean replacement"
ok re.Replace("abc", 12) = "a12c", "a number replacement"

' the message box constants
ok vbMsgBoxHelpButton = 16384 And vbMsgBoxSetForeground = 65536, "vbMsgBoxHelpButton, vbMsgBoxSetForeground"
ok vbMsgBoxRight = 524288 And vbMsgBoxRtlReading = 1048576, "vbMsgBoxRight, vbMsgBoxRtlReading"
