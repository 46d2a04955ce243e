object ScrollFrame: TScrollFrame
  Width = 100
  Height = 100
  VertScrollBar.Visible = False
  object btnFar: TFrameButton
    Left = 0
    Top = 300
  end
end
