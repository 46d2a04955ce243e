inherited ResForm2: TResForm2
  inherited btnOk: TTestButton
    Caption = 'Fine'
  end
  object btnMore: TTestButton
    Width = 60
  end
end
