' Arrays: fixed and dynamic, several dimensions, ReDim Preserve, value semantics.
Option Explicit
Dim a(3), b, m(2, 3), i, j, r

ok UBound(a) = 3 And LBound(a) = 0, "Dim a(3) has four elements"
ok IsEmpty(a(0)), "elements start Empty"
a(2) = "two"
ok a(2) = "two", "element assignment"
ok TypeName(a) = "Variant()" And VarType(a) = 8204 And IsArray(a), "array type"

For i = 0 To 2
    For j = 0 To 3
        m(i, j) = i * 10 + j
    Next
Next
ok m(2, 3) = 23 And UBound(m, 1) = 2 And UBound(m, 2) = 3, "two dimensions"
r = 0
For Each i In m
    r = r + 1
Next
ok r = 12, "For Each visits every element of a matrix"

' value semantics: assignment copies
b = a
b(2) = "changed"
ok a(2) = "two" And b(2) = "changed", "assigning an array copies it"

' dynamic arrays
Dim d()
ReDim d(1)
d(0) = "a" : d(1) = "b"
ReDim Preserve d(3)
ok UBound(d) = 3 And d(0) = "a" And d(1) = "b" And IsEmpty(d(3)), "ReDim Preserve keeps elements"
ReDim Preserve d(0)
ok UBound(d) = 0 And d(0) = "a", "ReDim Preserve shrinks"
ReDim d(2)
ok IsEmpty(d(0)), "ReDim without Preserve clears"
ReDim e(5)
ok UBound(e) = 5, "ReDim declares an undeclared array"
Dim grid()
ReDim grid(1, 1)
grid(1, 1) = "x"
ReDim Preserve grid(1, 3)
ok grid(1, 1) = "x" And UBound(grid, 2) = 3, "ReDim Preserve of the last dimension"

On Error Resume Next
ReDim Preserve grid(2, 3)
ok Err.Number = 9, "ReDim Preserve cannot change another dimension"
Err.Clear
ReDim a(5)
ok Err.Number = 10, "a fixed array cannot be resized"
Err.Clear
r = a(4)
ok Err.Number = 9, "index past the end"
Err.Clear
r = a(-1)
ok Err.Number = 9, "negative index"
Err.Clear
r = m(1)
ok Err.Number = 9, "wrong number of indexes"
Err.Clear
r = UBound(a, 2)
ok Err.Number = 9, "UBound of a missing dimension"
Err.Clear
r = UBound(5)
ok Err.Number = 13, "UBound of no array"
Err.Clear
ReDim huge(100000, 100000)
ok Err.Number = 7, "an array beyond the limit is refused"
On Error GoTo 0

' Array, Split, Join, Filter
b = Array(1, "two", 3.5)
ok UBound(b) = 2 And b(1) = "two", "Array()"
b = Array()
ok UBound(b) = -1, "an empty Array()"
b = Split("a,b,,c", ",")
ok UBound(b) = 3 And b(2) = "" And b(3) = "c", "Split keeps empty parts"
b = Split("a b c")
ok UBound(b) = 2, "Split on blanks by default"
b = Split("a,b,c", ",", 2)
ok UBound(b) = 1 And b(1) = "b,c", "Split with a limit"
b = Split("")
ok UBound(b) = -1, "Split of an empty text"
b = Split("aXbxc", "x", -1, vbTextCompare)
ok UBound(b) = 2, "Split ignoring case"
ok Join(Array("a", "b", "c"), "-") = "a-b-c", "Join"
ok Join(Array("a", "b")) = "a b", "Join with a blank"
b = Filter(Array("apple", "banana", "cherry"), "an")
ok UBound(b) = 0 And b(0) = "banana", "Filter"
b = Filter(Array("apple", "banana", "cherry"), "an", False)
ok UBound(b) = 1 And b(1) = "cherry", "Filter excluding"

' arrays inside arrays
Dim outer(1)
outer(0) = Array(1, 2, 3)
ok outer(0)(2) = 3, "an element of a nested array"
outer(0)(1) = 20
ok outer(0)(1) = 20, "assignment to a nested element"
