object Form1: TTestRoot
  Tag = 0
  Left = -1
  Top = 127
  Width = 128
  Height = 40000
  Big = 1099511627776
  Ratio = 0.1
  Distance = 1.5E3
  Scale = 0.25s
  Price = 1.5c
  Stamp = 36526d
  Caption = 'Z'#252'rich '#8364#13#10'x'
  Title = 'it''s '#228' and '#8364
  Wide = #1046#1091#1082' '#228#8364
  Hint = 
    'aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa' +
    'aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa'
  Align = alClient
  PopupMenu = Form2.PopupMenu1
  Enabled = True
  Visible = False
  Menu = nil
  Value = Null
  Anchors = []
  Full = [akLeft, akTop, akRight, akBottom]
  Items.Strings = (
    'first'
    #228'b'
    '')
  Columns = <
    item
      Width = 40
      Caption = 'x'
    end
    item [1]
      Width = 60
    end>
  Picture.Data = {
    000102030405060708090A0B0C0D0E0F101112131415161718191A1B1C1D1E1F
    2021222324252627}
  OnClick = Button1Click
  object Panel1: TTestPanel
    Caption = 'outer'
    object Button1: TTestButton
      Tag = 3
    end
    object TTestMenu
    end
  end
  inherited Label2: TTestLabel [2]
    Caption = 'inherited'
  end
  inline Frame1: TTestFrame
    object Edit1: TTestEdit
    end
  end
end
