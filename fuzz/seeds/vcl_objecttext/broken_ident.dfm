object Form1: TTestDesignedForm
  Caption = 'x'
  Font.Name = 'Arial'
  object Label1: TTestLabel
    Caption = 'a'
    Hint = 'b'
    Enabled = False
    Align = alSideways
  end
end
