object frmMessageBox: TfrmMessageBox
  Left = 0
  Top = 0
  BorderStyle = bsDialog
  Caption = '\'
  ClientHeight = 96
  ClientWidth = 649
  Color = clBtnFace
  Constraints.MinHeight = 123
  Constraints.MinWidth = 200
  Font.Charset = DEFAULT_CHARSET
  Font.Color = clWindowText
  Font.Height = -11
  Font.Name = 'Arial'
  Font.Style = []
  FormStyle = fsStayOnTop
  KeyPreview = True
  OldCreateOrder = False
  Position = poMainFormCenter
  OnKeyDown = FormKeyDown
  PixelsPerInch = 96
  TextHeight = 14
  object Image1: TImage
    Left = 14
    Top = 7
    Width = 37
    Height = 38
    Transparent = True
  end
  object memMessage: TOvMemo
    Left = 58
    Top = 6
    Width = 585
    Height = 54
    Anchors = [akLeft, akTop, akRight, akBottom]
    Color = clBtnFace
    ReadOnly = True
    ReadOnlyControlColor = clBtnFace
    ShowBorder = False
    TabOrder = 0
    OnKeyDown = memMessageKeyDown
  end
  object btnOk: TButton
    Left = 8
    Top = 59
    Width = 76
    Height = 22
    Anchors = [akLeft, akBottom]
    Caption = 'OK'
    ModalResult = 1
    TabOrder = 2
    Visible = False
  end
  object cbDontShowAgain: TCheckBox
    Left = 243
    Top = 38
    Width = 195
    Height = 15
    Anchors = [akBottom]
    Caption = 'Don'#39't show this message again'
    TabOrder = 1
    Visible = False
  end
  object btnCancel: TButton
    Left = 88
    Top = 59
    Width = 76
    Height = 22
    Anchors = [akLeft, akBottom]
    Caption = 'Cancel'
    ModalResult = 2
    TabOrder = 3
    Visible = False
  end
  object btnAbort: TButton
    Left = 168
    Top = 59
    Width = 76
    Height = 22
    Anchors = [akLeft, akBottom]
    Caption = 'Abort'
    ModalResult = 3
    TabOrder = 4
    Visible = False
  end
  object btnRetry: TButton
    Left = 248
    Top = 59
    Width = 76
    Height = 22
    Anchors = [akLeft, akBottom]
    Caption = 'Retry'
    ModalResult = 4
    TabOrder = 5
    Visible = False
  end
  object btnIgnore: TButton
    Left = 328
    Top = 59
    Width = 76
    Height = 22
    Anchors = [akLeft, akBottom]
    Caption = 'Ignore'
    ModalResult = 5
    TabOrder = 6
    Visible = False
  end
  object btnYes: TButton
    Left = 408
    Top = 59
    Width = 76
    Height = 22
    Anchors = [akLeft, akBottom]
    Caption = 'Yes'
    ModalResult = 6
    TabOrder = 7
    Visible = False
  end
  object btnNo: TButton
    Left = 488
    Top = 59
    Width = 76
    Height = 22
    Anchors = [akLeft, akBottom]
    Caption = 'No'
    ModalResult = 7
    TabOrder = 8
    Visible = False
  end
end
