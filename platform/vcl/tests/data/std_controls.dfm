object Form1: TStdForm
  Left = 0
  Top = 0
  Width = 400
  Height = 300
  object lblUser: TLabel
    Left = 8
    Top = 8
    Width = 86
    Height = 13
    Caption = 'Ben&utzername:'
    FocusControl = edtPassword
  end
  object edtPassword: TEdit
    Left = 120
    Top = 8
    Width = 121
    Height = 22
    Font.Charset = DEFAULT_CHARSET
    Font.Color = clWindowText
    Font.Height = -12
    Font.Name = 'Courier New'
    Font.Style = []
    ParentFont = False
    PasswordChar = '*'
    TabOrder = 0
    OnChange = EditChange
  end
  object memNotes: TMemo
    Left = 8
    Top = 40
    Width = 185
    Height = 89
    Lines.Strings = (
      'eins'
      'zwei'
      'drei')
    TabOrder = 1
  end
  object btnOk: TButton
    Left = 200
    Top = 40
    Width = 75
    Height = 25
    Caption = 'OK'
    Default = True
    ModalResult = 1
    TabOrder = 2
  end
  object btnChange: TButton
    Left = 200
    Top = 70
    Width = 75
    Height = 25
    Caption = #196'&ndern'
    TabOrder = 3
  end
  object chkAll: TCheckBox
    Left = 8
    Top = 140
    Width = 97
    Height = 17
    AllowGrayed = True
    State = cbGrayed
    TabOrder = 4
    OnClick = CheckClick
  end
  object rbA: TRadioButton
    Left = 8
    Top = 160
    Width = 113
    Height = 17
    Checked = True
    TabOrder = 5
    TabStop = True
  end
  object rbB: TRadioButton
    Left = 8
    Top = 180
    Width = 113
    Height = 17
    TabOrder = 6
  end
  object grpMore: TGroupBox
    Left = 200
    Top = 100
    Width = 185
    Height = 105
    Caption = 'Mehr'
    TabOrder = 7
    object rbC: TRadioButton
      Left = 8
      Top = 20
      Width = 113
      Height = 17
      TabOrder = 0
    end
  end
  object lstRows: TListBox
    Left = 8
    Top = 200
    Width = 121
    Height = 97
    Items.Strings = (
      'a'
      'b')
    MultiSelect = True
    Style = lbOwnerDrawVariable
    TabOrder = 8
  end
  object cboChoice: TComboBox
    Left = 140
    Top = 210
    Width = 145
    Height = 21
    Style = csDropDownList
    ItemIndex = 1
    TabOrder = 9
    Text = 'zwei'
    Items.Strings = (
      'eins'
      'zwei'
      'drei')
  end
  object sbVert: TScrollBar
    Left = 300
    Top = 200
    Width = 17
    Height = 80
    Kind = sbVertical
    Max = 50
    Position = 20
    TabOrder = 10
  end
end
