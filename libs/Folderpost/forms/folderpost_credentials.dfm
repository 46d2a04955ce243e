object frmDAVCredentials: TfrmDAVCredentials
  Left = 0
  Top = 0
  BorderIcons = [biSystemMenu]
  BorderStyle = bsDialog
  Caption = 'Edit folder'
  ClientHeight = 204
  ClientWidth = 386
  Color = clBtnFace
  Font.Charset = DEFAULT_CHARSET
  Font.Color = clWindowText
  Font.Height = -11
  Font.Name = 'MS Sans Serif'
  Font.Style = []
  OldCreateOrder = False
  Position = poScreenCenter
  PixelsPerInch = 96
  TextHeight = 13
  object pnlWebDAVSettings: TPanel
    Left = 0
    Top = 0
    Width = 386
    Height = 162
    Align = alClient
    BevelOuter = bvNone
    BorderWidth = 4
    TabOrder = 0
    object GroupBox1: TGroupBox
      Left = 4
      Top = 4
      Width = 378
      Height = 154
      Align = alClient
      Caption = 'Server information'
      TabOrder = 0
      object Label1: TLabel
        Left = 12
        Top = 20
        Width = 81
        Height = 13
        Caption = '&WebDAV folder:'
        FocusControl = edtURL
      end
      object Label2: TLabel
        Left = 12
        Top = 84
        Width = 56
        Height = 13
        Caption = '&User name:'
        FocusControl = edtUsername
      end
      object Label3: TLabel
        Left = 12
        Top = 116
        Width = 49
        Height = 13
        Caption = '&Password:'
        FocusControl = edtPassword
      end
      object edtURL: TEdit
        Left = 104
        Top = 16
        Width = 262
        Height = 21
        Anchors = [akLeft, akTop, akRight]
        TabOrder = 0
        OnChange = edtURLChange
      end
      object chbUseSSL: TCheckBox
        Left = 104
        Top = 48
        Width = 262
        Height = 17
        Anchors = [akLeft, akTop, akRight]
        Caption = 'This server requires an &encrypted connection (SSL)'
        TabOrder = 1
      end
      object edtUsername: TEdit
        Left = 104
        Top = 80
        Width = 262
        Height = 21
        Anchors = [akLeft, akTop, akRight]
        TabOrder = 2
      end
      object edtPassword: TEdit
        Left = 104
        Top = 112
        Width = 262
        Height = 21
        Anchors = [akLeft, akTop, akRight]
        PasswordChar = '*'
        TabOrder = 3
      end
    end
  end
  object pnlControls: TPanel
    Left = 0
    Top = 162
    Width = 386
    Height = 42
    Align = alBottom
    BevelOuter = bvNone
    TabOrder = 1
    object btnOk: TButton
      Left = 222
      Top = 9
      Width = 75
      Height = 25
      Action = actOk
      Anchors = [akTop, akRight]
      Default = True
      TabOrder = 0
    end
    object btnCancel: TButton
      Left = 305
      Top = 9
      Width = 75
      Height = 25
      Action = actCancel
      Anchors = [akTop, akRight]
      Cancel = True
      TabOrder = 1
    end
  end
  object ActionList1: TActionList
    Left = 16
    Top = 168
    object actOk: TAction
      Caption = '&OK'
      OnExecute = actOkExecute
      OnUpdate = actOkUpdate
    end
    object actCancel: TAction
      Caption = '&Cancel'
      OnExecute = actCancelExecute
    end
  end
end
