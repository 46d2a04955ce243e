object frmMain: TfrmMain
  Left = 50
  Top = 50
  Caption = 'Main'
  ClientHeight = 200
  ClientWidth = 300
  object btnLogin: TTestButton
    Left = 10
    Top = 10
    Caption = 'Login'
    TabOrder = 0
    OnClick = btnLoginClick
  end
  object pnlFace: TTestPanel
    Left = 10
    Top = 50
    Width = 60
    Height = 40
    Color = clBtnFace
    Cursor = crHandPoint
  end
  object blkRed: TTestBlock
    Left = 100
    Top = 50
    Width = 10
    Height = 10
    Color = clRed
  end
  object edtCity: TTestEdit
    Left = 10
    Top = 100
    TabOrder = 2
  end
  object pnlTarget: TTestPanel
    Left = 150
    Top = 100
    Width = 60
    Height = 40
    Color = clBlue
  end
end
