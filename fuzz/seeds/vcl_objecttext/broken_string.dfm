object Form1: TTestDesignedForm
  Caption = 'abc
end
