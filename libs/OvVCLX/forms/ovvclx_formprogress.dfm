object frmProgress: TfrmProgress
  Left = 0
  Top = 0
  BorderIcons = []
  BorderStyle = bsDialog
  Caption = 'Progress'
  ClientHeight = 223
  ClientWidth = 382
  Constraints.MinWidth = 390
  Font.Charset = DEFAULT_CHARSET
  Font.Color = clWindowText
  Font.Height = -11
  Font.Name = 'Arial'
  Font.Style = []
  FormStyle = fsStayOnTop
  OldCreateOrder = False
  Position = poOwnerFormCenter
  OnClose = FormClose
  OnCloseQuery = FormCloseQuery
  OnKeyDown = FormKeyDown
  OnShow = FormShow
  PixelsPerInch = 96
  TextHeight = 14
  object Panel1: TPanel
    Left = 0
    Top = 0
    Width = 382
    Height = 21
    Align = alTop
    BevelOuter = bvNone
    TabOrder = 0
    object pnlNotes: TPanel
      Left = 0
      Top = 4
      Width = 382
      Height = 17
      Align = alBottom
      BevelOuter = bvNone
      Constraints.MinHeight = 15
      TabOrder = 0
      object lblProgressNotes: TLabel
        Left = 5
        Top = 0
        Width = 9
        Height = 14
        Caption = '   '
      end
    end
  end
  object pnlInfo: TPanel
    Left = 0
    Top = 21
    Width = 382
    Height = 38
    Align = alTop
    BevelOuter = bvNone
    TabOrder = 1
    object ProgressBar: TProgressBar
      Left = 5
      Top = 4
      Width = 371
      Height = 21
      Anchors = [akLeft, akTop, akRight]
      Min = 0
      Max = 100
      TabOrder = 0
    end
    object btnClose: TButton
      Left = 300
      Top = 2
      Width = 75
      Height = 25
      Anchors = [akTop, akRight]
      Cancel = True
      Caption = 'Close'
      Default = True
      ModalResult = 2
      TabOrder = 1
      Visible = False
      OnClick = btnCloseClick
    end
    object btnAbort: TButton
      Left = 300
      Top = 2
      Width = 75
      Height = 25
      Anchors = [akTop, akRight]
      Cancel = True
      Caption = 'Cancel'
      TabOrder = 2
      TabStop = False
      Visible = False
      OnClick = btnAbortClick
      OnKeyDown = btnAbortKeyDown
    end
  end
  object pnlErrors: TPanel
    Left = 0
    Top = 59
    Width = 382
    Height = 164
    Align = alClient
    BevelOuter = bvNone
    TabOrder = 2
    Visible = False
    object Label2: TLabel
      Left = 0
      Top = 0
      Width = 382
      Height = 14
      Align = alTop
      Caption = ' Errors in data-set:'
      Font.Charset = DEFAULT_CHARSET
      Font.Color = clRed
      Font.Height = -11
      Font.Name = 'Arial'
      Font.Style = []
      ParentFont = False
    end
    object lvwErrors: TListView
      Left = 0
      Top = 14
      Width = 382
      Height = 150
      Align = alClient
      Columns = <
        item
          AutoSize = True
          Caption = 'Error'
        end
        item
          Alignment = taRightJustify
          Caption = 'Document'
          Width = -2
        end>
      ReadOnly = True
      RowSelect = True
      TabOrder = 0
      ViewStyle = vsReport
      OnDblClick = lvwErrorsDblClick
    end
  end
end
