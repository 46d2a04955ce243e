inherited TestDialog2: TTestDialog2
  Caption = 'Second dialog'
  inherited btnOk: TFrameButton
    Caption = 'Fine'
  end
end
