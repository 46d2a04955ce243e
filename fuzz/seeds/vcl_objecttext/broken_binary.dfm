object Form1: TTestDesignedForm
  Caption = 'x'
  Font.Name = 'Arial'
  Icon.Data = {0A1}
end
