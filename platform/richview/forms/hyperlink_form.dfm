object frmRvHyperlink: TfrmRvHyperlink
  Left = 200
  Top = 150
  BorderStyle = bsDialog
  Caption = 'Hyperlink'
  ClientHeight = 110
  ClientWidth = 330
  Position = poScreenCenter
  object lblText: TLabel
    Left = 8
    Top = 12
    Caption = '&Text:'
    FocusControl = edtText
  end
  object edtText: TEdit
    Left = 70
    Top = 8
    Width = 250
    Height = 22
    TabOrder = 0
  end
  object lblTarget: TLabel
    Left = 8
    Top = 42
    Caption = 'T&arget:'
    FocusControl = edtTarget
  end
  object edtTarget: TEdit
    Left = 70
    Top = 38
    Width = 250
    Height = 22
    TabOrder = 1
  end
  object btnOk: TButton
    Left = 164
    Top = 76
    Width = 75
    Height = 25
    Caption = 'OK'
    Default = True
    ModalResult = 1
    TabOrder = 2
  end
  object btnCancel: TButton
    Left = 245
    Top = 76
    Width = 75
    Height = 25
    Caption = 'Cancel'
    Cancel = True
    ModalResult = 2
    TabOrder = 3
  end
end
