object TMdiDoc
  Left = 0
  Top = 0
  Width = 240
  Height = 160
  FormStyle = fsMDIChild
  Position = poDefault
  Menu = mnuDoc
  object mnuDoc: TMainMenu
    AutoHotkeys = maManual
    object mnuFindbuch: TMenuItem
      Caption = 'Findbuch'
      GroupIndex = 40
      object mnuFind: TMenuItem
        Caption = 'Suchen'
        OnClick = FindClick
      end
    end
    object mnuBlock: TMenuItem
      Caption = 'Block'
      GroupIndex = 50
      object mnuBlockNew: TMenuItem
        Caption = 'Neu'
      end
    end
  end
end
