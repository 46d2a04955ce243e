objekt Form1: TForm
  Caption = 'x'
end
