' Every statement form.
Option Explicit
Dim i, j, r, s, count

' block If with ElseIf and Else
Function Classify(v)
    If v < 0 Then
        Classify = "negative"
    ElseIf v = 0 Then
        Classify = "zero"
    ElseIf v < 10 Then
        Classify = "small"
    Else
        Classify = "large"
    End If
End Function
ok Classify(-1) = "negative" And Classify(0) = "zero" And Classify(5) = "small" And Classify(50) = "large", "If/ElseIf/Else"

' one-line If, with Else and several statements
r = 0
If r = 0 Then r = 1 : s = "a" Else r = 2 : s = "b"
ok r = 1 And s = "a", "one-line If with colons"
If r = 0 Then r = 5 Else r = 7
ok r = 7, "one-line Else"
If r = 7 Then If s = "a" Then r = 8
ok r = 8, "nested one-line If"
If Null Then r = 0 Else r = 9
ok r = 9, "a Null condition is false"

' Select Case with lists and Case Else
Function Kind(v)
    Select Case v
        Case 1, 2, 3
            Kind = "low"
        Case "x", "y"
            Kind = "letter"
        Case 4: Kind = "four"
        Case Else
            Kind = "other"
    End Select
End Function
ok Kind(2) = "low" And Kind("y") = "letter" And Kind(4) = "four" And Kind(9) = "other", "Select Case"
Select Case True
    Case 1 > 2
        r = "no"
    Case 2 > 1
        r = "yes"
End Select
ok r = "yes", "Select Case True"
r = "none"
Select Case 5
    Case 1
        r = "one"
End Select
ok r = "none", "no case matches"

' For with Step, downwards, and a loop variable changed inside
s = ""
For i = 10 To 1 Step -3
    s = s & i & ","
Next
ok s = "10,7,4,1,", "For Step -3"
count = 0
For i = 1 To 2 Step 0.5
    count = count + 1
Next
ok count = 3 And i = 2.5, "fractional step; the variable ends past the limit"
count = 0
For i = 5 To 1
    count = count + 1
Next
ok count = 0 And i = 5, "a loop that never runs"
count = 0
For i = 1 To 10
    If i = 3 Then Exit For
    count = count + 1
Next
ok count = 2 And i = 3, "Exit For"
s = ""
For i = 1 To 3
    For j = 1 To 3
        If j = 2 Then Exit For
        s = s & i & j & " "
    Next
Next
ok s = "11 21 31 ", "Exit For leaves the inner loop only"

' For Each over an array and a collection
s = ""
For Each r In Array("a", "b", "c")
    s = s & r
Next
ok s = "abc", "For Each over an array"
Dim dict
Set dict = CreateObject("Scripting.Dictionary")
dict.Add "k1", 1 : dict.Add "k2", 2
s = ""
For Each r In dict
    s = s & r & "=" & dict(r) & ";"
Next
ok s = "k1=1;k2=2;", "For Each over a dictionary gives its keys"

' Do loops with While/Until at either end
i = 0
Do While i < 5
    i = i + 1
Loop
ok i = 5, "Do While"
i = 0
Do Until i >= 3
    i = i + 1
Loop
ok i = 3, "Do Until"
i = 10
Do
    i = i + 1
Loop While i < 5
ok i = 11, "Do ... Loop While runs once"
i = 0
Do
    i = i + 1
Loop Until i = 4
ok i = 4, "Do ... Loop Until"
i = 0
Do
    i = i + 1
    If i = 7 Then Exit Do
Loop
ok i = 7, "Exit Do"
i = 0
While i < 3
    i = i + 1
Wend
ok i = 3, "While/Wend"
i = 0
Do
    While True
        i = i + 1
        If i > 2 Then Exit Do
    Wend
Loop
ok i = 3, "Exit Do from inside While/Wend"

' With, nested
Class Point
    Public X, Y
End Class
Dim p
Set p = New Point
With p
    .X = 1
    .Y = .X + 1
End With
ok p.X = 1 And p.Y = 2, "With"
With p
    .X = 5
    With New Point
        .X = 6
        ok .X = 6, "an inner With names its own object"
    End With
    ok .X = 5, "the outer With's object again after the inner one"
End With

' Call with and without parentheses
Sub SetTo(ByRef target, value)
    target = value
End Sub
Call SetTo(r, 11)
ok r = 11, "Call with parentheses passes by reference"
SetTo r, 12
ok r = 12, "a call without parentheses"

' Public and Private variables at the top level
Public shared
Private own
shared = 1 : own = 2
ok shared + own = 3, "Public and Private variables"

' Const
Const Pi = 3.14159, Greeting = "hello", Neg = -5
ok Pi > 3 And Greeting = "hello" And Neg = -5, "Const"

' line continuation and colons
r = 1 + _
    2 + _
    3
ok r = 6, "line continuation"
r = 1: r = r + 1: r = r * 10
ok r = 20, "colons"

' Erase, ReDim
Dim a()
ReDim a(2)
a(0) = "x"
ReDim Preserve a(4)
ok UBound(a) = 4 And a(0) = "x", "ReDim Preserve"
Dim fixed(2)
fixed(1) = "x"
Erase fixed
ok UBound(fixed) = 2 And IsEmpty(fixed(1)), "Erase empties a fixed array's elements"
Erase a
On Error Resume Next
r = UBound(a)
ok Err.Number = 9, "Erase leaves a dynamic array without elements"
On Error GoTo 0

Rem a comment statement
ok True, "Rem" ' and a trailing comment
