object frmLogin: TfrmLogin
  Left = 200
  Top = 150
  Caption = 'Login'
  ClientHeight = 120
  ClientWidth = 260
  object edtUser: TTestEdit
    Left = 10
    Top = 10
    Width = 160
    Height = 22
    TabOrder = 0
  end
  object edtPassword: TTestEdit
    Left = 10
    Top = 40
    Width = 160
    Height = 22
    PasswordChar = True
    TabOrder = 1
  end
  object btnOk: TTestButton
    Left = 90
    Top = 85
    Anchors = [akRight, akBottom]
    Caption = 'OK'
    TabOrder = 2
    OnClick = btnOkClick
  end
  object btnCancel: TTestButton
    Left = 175
    Top = 85
    Caption = 'Cancel'
    TabOrder = 3
    OnClick = btnCancelClick
  end
end
