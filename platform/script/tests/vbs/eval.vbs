' Eval, Execute, ExecuteGlobal, GetRef and implicit variables (no Option Explicit).
Dim r

ok Eval("1 + 2 * 3") = 7, "Eval"
x = 10
ok Eval("x * 2") = 20, "Eval sees globals"
ok Eval("x = 10") = True, "Eval of = compares"
Execute "x = 11"
ok x = 11, "Execute assigns"
ExecuteGlobal "Function Tripled(v) : Tripled = v * 3 : End Function"
ok Tripled(3) = 9, "ExecuteGlobal defines a function"

Function UsesLocal()
    Dim secret
    secret = 5
    UsesLocal = Eval("secret + 1")
    Execute "secret = 41"
    UsesLocal = UsesLocal + secret
End Function
ok UsesLocal() = 47, "Eval and Execute see the procedure's locals"

Sub Handler(v)
    r = "handled " & v
End Sub
Set h = GetRef("Handler")
h "now"
ok r = "handled now", "GetRef"

implicitGlobal = 3
ok implicitGlobal = 3, "an undeclared variable at the top level is a global"
Sub MakeLocal()
    someLocal = 5
End Sub
MakeLocal
ok IsEmpty(someLocal), "an undeclared variable in a procedure is its own"
ok IsEmpty(neverSet), "reading an undeclared variable gives Empty"

ok ScriptEngine = "VBScript" And ScriptEngineMajorVersion = 5, "ScriptEngine"
ok MsgBox("test message", vbOKCancel) = vbOK, "MsgBox without a user interface answers OK"
ok InputBox("prompt", , "given") = "given", "InputBox without a user interface answers its default text"

On Error Resume Next
r = Eval("1 +")
ok Err.Number = 1023 And Err.Description = "Expected expression", "a syntax error in Eval"

' code run again and again, and procedures replaced while they run
On Error GoTo 0
counter = 0
For i = 1 To 2000
    Execute "counter = counter + 1"
Next
ok counter = 2000, "Execute in a loop"
Dim stillRunning, replacedRan
Sub Replaceable()
    ExecuteGlobal "Sub Replaceable() : replacedRan = True : End Sub"
    stillRunning = True
End Sub
Replaceable
ok stillRunning, "a procedure that replaces itself finishes"
Replaceable
ok replacedRan, "the replacement runs next time"

' undeclared names in a procedure: its own variables, unless a global of the name exists
Dim lateSeen
Sub UsesImplicit()
    lateName = 1
    lateName = lateName + 1
    lateSeen = lateName
    ExecuteGlobal "Dim lateName : lateName = 40"
    lateName = lateName + 2
End Sub
UsesImplicit
ok lateSeen = 2, "an undeclared name is the procedure's own variable"
ok lateName = 42, "once a global of the name exists, the name is the global"
Function CountsImplicitly(n)
    implicitTotal = 0
    For implicitIndex = 1 To n
        implicitTotal = implicitTotal + implicitIndex
    Next
    CountsImplicitly = implicitTotal
End Function
ok CountsImplicitly(100) = 5050 And IsEmpty(implicitTotal) And IsEmpty(implicitIndex), "implicit locals in a loop stay local"
