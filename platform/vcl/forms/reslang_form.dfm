object frmResourceLanguage: TfrmResourceLanguage
  Left = 200
  Top = 150
  BorderStyle = bsDialog
  Caption = 'Language'
  ClientHeight = 150
  ClientWidth = 250
  Position = poScreenCenter
  object lstLanguages: TListBox
    Left = 8
    Top = 8
    Width = 234
    Height = 100
    TabOrder = 0
  end
  object btnOk: TButton
    Left = 86
    Top = 116
    Width = 75
    Height = 25
    Caption = 'OK'
    Default = True
    ModalResult = 1
    TabOrder = 1
  end
  object btnCancel: TButton
    Left = 167
    Top = 116
    Width = 75
    Height = 25
    Caption = 'Cancel'
    Cancel = True
    ModalResult = 2
    TabOrder = 2
  end
end
