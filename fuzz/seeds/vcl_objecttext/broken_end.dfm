object Form1: TTestDesignedForm
  Caption = 'x'
  object Label1: TTestLabel
    Caption = 'a'
  end
  object Label2: TTestLabel
    Caption = 'b'
    Align = alTop
  end
