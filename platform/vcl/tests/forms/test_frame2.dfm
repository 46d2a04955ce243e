inherited TestFrame2: TTestFrame2
  Height = 160
  inherited lblName: TFrameLabel
    Caption = 'Full name'
  end
  object btnCancel: TFrameButton
    Left = 60
    Top = 72
    Caption = 'Cancel'
    TabOrder = 2
  end
end
