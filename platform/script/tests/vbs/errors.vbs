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
Err.Clear
Err.Raise vbObjectError + 7
ok Err.Number = vbObjectError + 7, "Err.Raise with vbObjectError"
ok Err.Description = "Unknown runtime error", "no text for an unknown number"
Err.Clear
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
ok Err.Number = 424, "a method of Nothing: Object required"
Err.Clear
r = CreateObject("No.Such.Object")
ok Err.Number = 429, "ActiveX component can't create object"
Err.Clear
r = NoSuchFunction(1)
ok Err.Number = 13, "calling an undefined function"
On Error GoTo 0

' member access on Nothing needs an object: call, read, assignment and Set
Dim none
Set none = Nothing
On Error Resume Next
Err.Clear
r = none.Count
ok Err.Number = 424 And Err.Description = "Object required", "reading a property of Nothing"
Err.Clear
none.Count = 1
ok Err.Number = 424, "assigning a property of Nothing"
Err.Clear
Set none.Item = Nothing
ok Err.Number = 424, "Set on a property of Nothing"
Err.Clear
r = none.Item(1)
ok Err.Number = 424, "calling a method of Nothing"
Err.Clear
r = "unchanged"
With 42
    r = .Value
End With
ok Err.Number = 424 And r = "unchanged", "With on a value that is no object"
Err.Clear

' Err.Raise: the number's range, HRESULTs of the Win32 and control facilities
Err.Raise 0
ok Err.Number = 5, "Err.Raise 0 is an invalid procedure call"
Err.Clear
Err.Raise 65536
ok Err.Number = 5, "Err.Raise beyond 65535 that is no HRESULT"
Err.Clear
Err.Raise 65535
ok Err.Number = 65535, "Err.Raise 65535"
Err.Clear
Err.Raise &H8007000E
ok Err.Number = 7 And Err.Description = "Out of memory", "E_OUTOFMEMORY is error 7"
Err.Clear
Err.Raise &H80070057
ok Err.Number = 5, "E_INVALIDARG is error 5"
Err.Clear
Err.Raise &H800A000B
ok Err.Number = 11 And Err.Description = "Division by zero", "a control-facility HRESULT is its number"
Err.Clear
Err.Raise &H80040005
ok Err.Number = &H80040005, "an HRESULT of another facility stays as it is"
Err.Clear

' a later Err.Raise without source or description keeps those of the one before
Err.Raise 1000, "FirstSource", "first text"
Err.Raise 1001
ok Err.Number = 1001 And Err.Source = "FirstSource" And Err.Description = "first text", "source and description kept"
Err.Raise 1002, "SecondSource"
ok Err.Source = "SecondSource" And Err.Description = "first text", "a new source, the description kept"
Err.Clear
Err.Raise 1003
ok Err.Source = "Microsoft VBScript runtime error" And Err.Description = "Unknown runtime error", "after Clear: the defaults"
On Error GoTo 0
