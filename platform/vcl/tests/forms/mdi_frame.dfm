object TMdiFrame
  Left = 40
  Top = 30
  Caption = 'F'
  ClientHeight = 400
  ClientWidth = 600
  FormStyle = fsMDIForm
  Menu = mnuMain
  WindowMenu = mnuWindow
  object mnuMain: TMainMenu
    AutoHotkeys = maManual
    object mnuFile: TMenuItem
      Caption = 'Datei'
      GroupIndex = 10
      object mnuQuit: TMenuItem
        Caption = 'Beenden'
      end
    end
    object mnuWindow: TMenuItem
      Caption = 'Fenster'
      GroupIndex = 100
      object mnuCascade: TMenuItem
        Caption = 'Ueberlappend'
      end
    end
  end
end
