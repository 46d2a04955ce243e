' Error handling: On Error Resume Next, Err, Err.Raise, errors from procedures.
Option Explicit
Dim r

On Error Resume Next
r = 1 / 0
ok Err.Number = 11, "Err.Number"
ok Err.Description = "Division by zero", "Err.Description"
ok Err.Source = "Microsoft VBScript runtime error", "Err.Source"
ok Err = 11, "Number is Err's default"
Err.Clear
ok Err.Number = 0 And Err.Description = "", "Err.Clear"

r = "unchanged"
r = CLng("x")
ok r = "unchanged", "the failing statement is skipped"

Err.Raise 1234, "MySource", "my text"
ok Err.Number = 1234 And Err.Source = "MySource" And Err.Description = "my text", "Err.Raise"
Err.Raise vbObjectError + 7
ok Err.Number = vbObjectError + 7, "Err.Raise with vbObjectError"
ok Err.Description = "Unknown runtime error", "no text for an unknown number"
Err.Raise 9
ok Err.Description = "Subscript out of range", "the text of a known number"

Sub Fails()
    Dim x
    x = 1 / 0
    r = "not reached"
End Sub
r = ""
Err.Clear
Fails
ok Err.Number = 11 And r = "", "an error leaves the procedure without a handler"

Sub Handles()
    On Error Resume Next
    Dim x
    x = 1 / 0
    r = "went on"
End Sub
Err.Clear
Handles
ok r = "went on", "a procedure with its own handler goes on"

' an error in an If condition goes on with the statement after it, inside the If
r = "before"
If 1 / 0 = 1 Then
    r = "inside"
End If
ok r = "inside", "an error in an If condition"

On Error GoTo 0
ok Err.Number = 0, "On Error GoTo 0 clears Err"

' an undefined variable under Option Explicit
On Error Resume Next
r = undefinedName + 1
ok Err.Number = 500, "Variable is undefined"
Err.Clear
r = Nothing
ok Err.Number = 91, "assignment of Nothing without Set"
Err.Clear
Dim o
o.Method
ok Err.Number = 424, "Object required"
Err.Clear
Set o = CreateObject("Scripting.Dictionary")
o.NoSuchMethod
ok Err.Number = 438, "Object doesn't support this property or method"
Err.Clear
Set o = Nothing
o.Add 1, 2
ok Err.Number = 91, "Object variable not set"
Err.Clear
r = CreateObject("No.Such.Object")
ok Err.Number = 429, "ActiveX component can't create object"
Err.Clear
r = NoSuchFunction(1)
ok Err.Number = 13, "calling an undefined function"
On Error GoTo 0
