object Form1: TTestDesignedForm
  Left = 192
  Top = 107
  Width = 435
  Height = 300
  Caption = 'Adressenübersicht'
  Color = clBtnFace
  Font.Charset = DEFAULT_CHARSET
  Font.Color = clWindowText
  Font.Height = -11
  Font.Name = 'MS Sans Serif'
  Font.Style = []
  Icon.Data = {
    0000010001001010}
  OldCreateOrder = False
  PixelsPerInch = 96
  TextHeight = 13
  object Label1: TTestLabel
    Left = 16
    Top = 12
    Caption = 'Straße:'
    OnClick = LabelClick
  end
  object PopupMenu1: TTestMenu
    Left = 360
    Top = 8
  end
end
