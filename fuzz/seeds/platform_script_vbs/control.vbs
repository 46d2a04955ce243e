On Error Resume Next
Dim d, n
d = #3/15/2024 2:30:00 PM#
Select Case Weekday(d)
    Case 1, 7 : n = "weekend"
    Case Else
        n = "day " & _
            Day(d)
End Select
Do
    n = n & "."
Loop Until Len(n) > 20
While False : Wend
If Err.Number <> 0 Then Err.Clear
On Error GoTo 0
