object Form1: TTestDesignedForm
  Caption = 'x'
  object Menu1: TTestMenu
    Left = 8
  end
  object Label1: TTestLabel
    Captoin = 'x'
  end
end
