Option Explicit
Dim a(3), i, s
Function Twice(ByVal v)
    Twice = v * 2
End Function
Sub Fill(ByRef arr)
    For i = LBound(arr) To UBound(arr) Step 1
        arr(i) = Twice(i) & ":" & Mid("abc", i + 1, 1)
    Next
End Sub
Fill a
ReDim Preserve a(5)
For Each s In a
    If IsEmpty(s) Then Exit For Else s = s & "!"
Next
