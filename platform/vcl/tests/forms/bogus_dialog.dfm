object TestDialog: TBogusDialog
  Caption = 'Test dialog'
  ClientHeight = 200
  ClientWidth = 300
  OnCreate = FormCreate
  object btnOk: TFrameButton
    Bogus = 1
    Top = 40
    Caption = 'OK'
    TabOrder = 1
    OnClick = btnOkClick
  end
  object lblName: TFrameLabel
    Left = 8
    Top = 8
    Caption = 'Name'
  end
  object edtName: TFrameEdit
    Left = 60
    Top = 8
    TabOrder = 0
  end
end
