object BogusFrame: TBogusFrame
  object lblName: TFrameLabel
    Caption = 'Name'
  end
  object btnOk: TFrameButton
    Caption = 'OK'
    Bogus = 1
  end
end
