Class Bag
    Private m
    Private Sub Class_Initialize() : Set m = CreateObject("Scripting.Dictionary") : End Sub
    Public Default Property Get Item(k) : Item = m(k) : End Property
    Public Property Let Item(k, v) : m(k) = v : End Property
    Public Property Set Child(o) : Set m("c") = o : End Property
End Class
Dim b : Set b = New Bag
With b
    .Item("x") = &HFF + &O17 + 1.5E3
End With
