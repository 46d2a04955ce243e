object Form1: TTestDesignedForm
  Left = 0
  Top = 0
  Caption = 'x'
  Width = )
end
