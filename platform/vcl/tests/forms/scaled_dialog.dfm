object ScaledDialog: TScaledDialog
  PixelsPerInch = 120
  TextHeight = 13
  object btnOk: TFrameButton
    Width = 100
  end
end
