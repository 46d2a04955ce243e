object Form1: TTestDesignedForm
  Caption = 'x'
  object Label1: TTestLabel
    Caption = 'a'
  end
  object X: TNope
  end
end
