x = (&h01or&h02) + &hFFor&h100 - &h0Cxor&o17 Mod -3 ^ 2 ^ -1
y = "x" &hello & &hFF& & &o17or&o20 & -(1 + 2) ^ 2
