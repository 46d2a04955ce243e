object HostFrame: THostFrame
  inline Inner: TTestFrame
    Left = 10
    Top = 20
    inherited lblName: TFrameLabel
      Caption = 'From the host'
    end
  end
end
