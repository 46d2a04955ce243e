' Classes: fields, properties, methods, default members, Me, lifetime.
Option Explicit
Dim log
log = ""

Class Account
    Private mBalance
    Public Owner
    Private Sub Class_Initialize()
        mBalance = 0
        log = log & "init;"
    End Sub
    Private Sub Class_Terminate()
        log = log & "term;"
    End Sub
    Public Property Get Balance()
        Balance = mBalance
    End Property
    Public Property Let Balance(v)
        If v < 0 Then Err.Raise 5
        mBalance = v
        If v < 1000 Then Exit Property
        Owner = "rich"
    End Property
    Public Function Deposit(amount)
        mBalance = mBalance + amount
        Deposit = Me.Balance
    End Function
    Public Sub Withdraw(amount)
        Balance = mBalance - amount
    End Sub
End Class

Dim acc
Set acc = New Account
ok log = "init;", "Class_Initialize runs on New"
acc.Owner = "Ann"
ok acc.Deposit(50) = 50, "a method using Me"
acc.Withdraw 20
ok acc.Balance = 30, "a property set from inside through Let"
acc.Balance = 100
ok acc.Balance = 100 And acc.Owner = "Ann", "Property Let and Get; Exit Property"
ok TypeName(acc) = "Account", "TypeName of an instance"
On Error Resume Next
acc.Balance = -1
ok Err.Number = 5 And acc.Balance = 100, "an error raised inside a property"
Err.Clear
Dim r
r = acc.mBalance
ok Err.Number = 438, "a private field is not visible outside"
On Error GoTo 0
Set acc = Nothing
ok log = "init;term;", "Class_Terminate runs when the last reference goes"

' default members and indexed properties
Class Bag
    Private mItems
    Private Sub Class_Initialize()
        Set mItems = CreateObject("Scripting.Dictionary")
    End Sub
    Public Default Property Get Item(key)
        Item = mItems(key)
    End Property
    Public Property Let Item(key, value)
        mItems(key) = value
    End Property
    Public Property Get Count()
        Count = mItems.Count
    End Property
End Class
Dim sack
Set sack = New Bag
sack("a") = 1
sack.Item("b") = 2
ok sack("a") = 1 And sack.Item("b") = 2 And sack.Count = 2, "a default indexed property"

Class Named
    Public Default Function ToString()
        ToString = "named"
    End Function
End Class
Dim nm
Set nm = New Named
ok nm = "named", "an object compares by its default member"
ok "x" & nm = "xnamed", "an object in an expression uses its default member"

' Property Set and objects in fields
Class Holder
    Private mThing
    Public Property Set Thing(o)
        Set mThing = o
    End Property
    Public Property Get Thing()
        Set Thing = mThing
    End Property
End Class
Dim h, p2
Set h = New Holder
Set h.Thing = sack
Set p2 = h.Thing
ok p2 Is sack, "Property Set and Get of an object"

' instances referencing each other are released by the engine
Class Node
    Public Other
End Class
Dim n1, n2
Set n1 = New Node
Set n2 = New Node
Set n1.Other = n2
Set n2.Other = n1
ok n1.Other.Other Is n1, "a cycle of instances"

' New of an unknown class
On Error Resume Next
Set r = New NoSuchClass
ok Err.Number = 506, "Class not defined"
On Error GoTo 0
