object frmStringEdit: TfrmStringEdit
  Left = 236
  Top = 107
  Width = 401
  Height = 280
  BorderIcons = [biSystemMenu]
  Caption = 'frmStringEdit'
  Color = clBtnFace
  Font.Charset = DEFAULT_CHARSET
  Font.Color = clWindowText
  Font.Height = -11
  Font.Name = 'Arial'
  Font.Style = []
  KeyPreview = True
  OldCreateOrder = False
  Position = poScreenCenter
  OnKeyPress = FormKeyPress
  PixelsPerInch = 96
  TextHeight = 14
  object Panel1: TPanel
    Left = 0
    Top = 212
    Width = 393
    Height = 41
    Align = alBottom
    BevelOuter = bvNone
    TabOrder = 0
    object btnOK: TButton
      Left = 227
      Top = 8
      Width = 75
      Height = 25
      Action = actOK
      Anchors = [akTop, akRight]
      TabOrder = 0
    end
    object btnCancel: TButton
      Left = 311
      Top = 8
      Width = 75
      Height = 25
      Action = actCancel
      Anchors = [akTop, akRight]
      Cancel = True
      TabOrder = 1
    end
  end
  object ActionList: TActionList
    Left = 16
    Top = 16
    object actOK: TAction
      Caption = '&OK'
      OnExecute = actOKExecute
    end
    object actCancel: TAction
      Caption = '&Cancel'
      OnExecute = actCancelExecute
    end
  end
end
