' Math functions.
Option Explicit
Dim r

ok Abs(-5) = 5 And Abs(5.5) = 5.5 And TypeName(Abs(CInt(-3))) = "Integer" And IsNull(Abs(Null)), "Abs"
ok Fix(-2.5) = -2 And Int(-2.5) = -3 And Fix(2.7) = 2 And Int(2.7) = 2, "Fix and Int"
ok TypeName(Int(CInt(3))) = "Integer" And TypeName(Int("2.5")) = "Double", "Fix and Int keep the subtype"
ok Round(2.5) = 2 And Round(3.5) = 4 And Round(-2.5) = -2, "Round half to even"
ok Round(1.2345, 2) = 1.23 And Round(2.675, 2) = 2.68 And Round(1.005, 2) = 1, "Round to decimals"
ok Sgn(-3) = -1 And Sgn(0) = 0 And Sgn(2.5) = 1, "Sgn"
ok Sqr(16) = 4, "Sqr"
ok Abs(Exp(1) - 2.71828182845905) < 1E-12 And Abs(Log(Exp(2)) - 2) < 1E-12, "Exp and Log"
ok Abs(Atn(1) * 4 - 3.14159265358979) < 1E-12, "Atn"
ok Abs(Sin(0)) < 1E-15 And Abs(Cos(0) - 1) < 1E-15 And Abs(Tan(0)) < 1E-15, "Sin Cos Tan"
ok RGB(255, 0, 0) = vbRed And RGB(0, 0, 255) = &HFF0000, "RGB"

Dim i, ok1
ok1 = True
For i = 1 To 100
    r = Rnd
    If r < 0 Or r >= 1 Then ok1 = False
Next
ok ok1 And TypeName(Rnd) = "Single", "Rnd in [0, 1)"
Rnd -1
Randomize 42
r = Rnd
Rnd -1
Randomize 42
ok Rnd = r, "a seeded sequence repeats"

On Error Resume Next
r = Sqr(-1)
ok Err.Number = 5, "Sqr of a negative number"
Err.Clear
r = Log(0)
ok Err.Number = 5, "Log(0)"
Err.Clear
r = Exp(1000)
ok Err.Number = 6, "Exp overflow"
Err.Clear
r = Round(1.5, -1)
ok Err.Number = 5, "Round to negative decimals"
Err.Clear
r = Sgn(Null)
ok Err.Number = 94, "Sgn(Null)"
On Error GoTo 0
