x = ((1 + 2) * -3 ^ 2 \ 4 Mod 5) & "a""b" Is Nothing Eqv Not Null Imp (1 <> 2 Xor 3 >= 4)
