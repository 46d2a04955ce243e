' Sub and Function: ByVal/ByRef, Exit, recursion, return values.
Option Explicit
Dim x, y, r

Function Factorial(n)
    If n <= 1 Then
        Factorial = 1
        Exit Function
    End If
    Factorial = n * Factorial(n - 1)
End Function
ok Factorial(10) = 3628800, "recursion"

Function Accumulate(n)
    Dim i
    Accumulate = 0
    For i = 1 To n
        Accumulate = Accumulate + i
    Next
End Function
ok Accumulate(4) = 10, "the function name holds the result"

Function NoResult()
End Function
ok IsEmpty(NoResult()), "a function that sets nothing returns Empty"

Sub Swap(a, b)
    Dim t
    t = a : a = b : b = t
End Sub
x = 1 : y = 2
Swap x, y
ok x = 2 And y = 1, "ByRef is the default"

Sub Touch(ByVal a, ByRef b)
    a = a + 100
    b = b + 100
End Sub
x = 1 : y = 1
Touch x, y
ok x = 1 And y = 101, "ByVal and ByRef"
Touch (x), (y)
ok y = 101, "parenthesised arguments pass by value"
Touch x, y + 0
ok y = 101, "an expression passes by value"

Sub EarlyExit(ByRef v)
    v = 1
    Exit Sub
    v = 2
End Sub
EarlyExit r
ok r = 1, "Exit Sub"

Function Twice(v)
    Twice = v * 2
End Function
ok Twice(Twice(3)) = 12, "nested calls"
r = Twice(4) + Twice(5)
ok r = 18, "calls in expressions"

' locals are fresh on every call; globals are shared
Dim counter
counter = 0
Sub Bump()
    Dim local
    local = local + 1
    counter = counter + local
End Sub
Bump : Bump : Bump
ok counter = 3, "locals start Empty on each call"

' a procedure defined after its use
ok Later() = "later", "procedures are known before the code runs"
Function Later()
    Later = "later"
End Function

' wrong argument count
On Error Resume Next
r = Twice(1, 2)
ok Err.Number = 450, "wrong number of arguments"
Err.Clear
Twice
ok Err.Number = 450, "no arguments for a Function that takes one"
On Error GoTo 0

' an array argument by reference, and by value
Sub Fill(arr)
    arr(0) = "filled"
End Sub
Dim list(1)
Fill list
ok list(0) = "filled", "an array passed by reference"
Sub FillCopy(ByVal arr)
    arr(1) = "changed"
End Sub
FillCopy list
ok IsEmpty(list(1)), "an array passed ByVal is a copy"


' an array element passed by reference
Dim cells()
ReDim cells(2)
cells(1) = 10
Sub AddOne(ByRef v)
    v = v + 1
End Sub
AddOne cells(1)
ok cells(1) = 11, "an array element passed by reference"
AddOne (cells(1))
ok cells(1) = 11, "a parenthesised element passes by value"
Sub Shrink(ByRef v)
    ReDim cells(0)
    v = 99
End Sub
ReDim cells(2)
Shrink cells(2)
ok UBound(cells) = 0, "an element whose array shrank during the call goes nowhere"
