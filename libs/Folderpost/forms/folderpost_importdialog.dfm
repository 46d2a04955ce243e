object frmDAVImport: TfrmDAVImport
  Left = 0
  Top = 0
  Width = 521
  Height = 551
  ActiveControl = tvDAV
  Caption = 'WebDAV import'
  Color = clBtnFace
  Constraints.MinHeight = 300
  Constraints.MinWidth = 520
  Font.Charset = DEFAULT_CHARSET
  Font.Color = clWindowText
  Font.Height = -11
  Font.Name = 'Arial'
  Font.Style = []
  HelpContext = 104
  OldCreateOrder = False
  Position = poMainFormCenter
  ShowHint = True
  OnShow = FormShow
  PixelsPerInch = 96
  TextHeight = 14
  object pnlTop: TPanel
    Left = 0
    Top = 0
    Width = 513
    Height = 49
    Align = alTop
    BevelOuter = bvNone
    Color = clWhite
    TabOrder = 0
    object lblFormTitle: TLabel
      Left = 12
      Top = 8
      Width = 160
      Height = 14
      Caption = 'Import from WebDAV location'
      Font.Charset = DEFAULT_CHARSET
      Font.Color = clWindowText
      Font.Height = -11
      Font.Name = 'Arial'
      Font.Style = [fsBold]
      ParentFont = False
    end
    object lblFormDescription: TLabel
      Left = 24
      Top = 26
      Width = 400
      Height = 14
      Caption = 'Operationen mit WebDAV Diensten. Bitte WebDAV Verzeichnis und Datei angeben.'
    end
    object Panel2: TPanel
      Left = 473
      Top = 0
      Width = 40
      Height = 49
      Align = alRight
      BevelOuter = bvNone
      Color = clWhite
      TabOrder = 0
      object imgHeader: TImage
        Left = 4
        Top = 8
        Width = 32
        Height = 32
        Stretch = True
        Transparent = True
      end
    end
  end
  object Bevel2: TBevel
    Left = 0
    Top = 49
    Width = 513
    Height = 2
    Align = alTop
    Shape = bsTopLine
  end
  object Splitter1: TSplitter
    Left = 201
    Top = 51
    Width = 3
    Height = 396
    Beveled = True
  end
  object pnlDAVTree: TPanel
    Left = 0
    Top = 51
    Width = 201
    Height = 396
    Align = alLeft
    BevelOuter = bvNone
    BorderWidth = 4
    Constraints.MinWidth = 201
    TabOrder = 1
    object Panel3: TPanel
      Left = 4
      Top = 4
      Width = 193
      Height = 25
      Align = alTop
      BevelOuter = bvNone
      TabOrder = 0
      object lblDAVTree: TLabel
        Left = 0
        Top = 6
        Width = 120
        Height = 14
        Caption = 'Please select We&bDAV folder:'
        FocusControl = tvDAV
      end
      object pnlDAVOperations: TToolBar
        Left = 114
        Top = 0
        Width = 79
        Height = 25
        Align = alNone
        Anchors = [akTop, akRight]
        ButtonHeight = 24
        ButtonWidth = 25
        EdgeBorders = []
        Flat = True
        Images = ImageList
        TabOrder = 0
        object btnDAVLocation_New: TToolButton
          Left = 0
          Top = 0
          Action = actNewDAV
        end
        object btnDAVLocation_Edit: TToolButton
          Left = 25
          Top = 0
          Action = actEditDAV
        end
        object btnDAVLocation_Delete: TToolButton
          Left = 50
          Top = 0
          Action = actDeleteDAV
        end
      end
    end
    object tvDAV: TVirtualTreeView
      Left = 4
      Top = 29
      Width = 193
      Height = 363
      Align = alClient
      HideSelection = False
      TabOrder = 1
      OnGetTreeViewImages = tvDAVGetTreeViewImages
      OnQueryChildNodes = tvDAVQueryChildNodes
      OnSelectNode = tvDAVSelectNode
    end
  end
  object pnlRight: TPanel
    Left = 204
    Top = 51
    Width = 309
    Height = 396
    Align = alClient
    BevelOuter = bvNone
    BorderWidth = 4
    Constraints.MinWidth = 200
    TabOrder = 2
    object splitterInfoPanel: TSplitter
      Left = 4
      Top = 246
      Width = 301
      Height = 3
      Cursor = crVSplit
      Align = alBottom
      Color = clBtnShadow
      ParentColor = False
    end
    object ToolBar: TToolBar
      Left = 4
      Top = 4
      Width = 301
      Height = 22
      AutoSize = True
      EdgeBorders = []
      Flat = True
      Images = ImageList
      TabOrder = 0
      Wrapable = False
      object ToolButton3: TToolButton
        Left = 0
        Top = 0
        Action = actShowFileInfo
        Style = tbsCheck
      end
      object tbtnViewFormats: TToolButton
        Left = 23
        Top = 0
        Action = actView
        DropdownMenu = pmnuViewFormats
        Style = tbsDropDown
      end
    end
    object lvElements: TListView
      Left = 4
      Top = 26
      Width = 301
      Height = 220
      Align = alClient
      Columns = <
        item
          Caption = 'Name'
          Width = 180
        end
        item
          Alignment = taRightJustify
          Caption = 'Size'
          Width = 70
        end
        item
          Caption = 'Lock owner'
          Width = 70
        end>
      HideSelection = False
      LargeImages = imagesFileExt
      ReadOnly = True
      RowSelect = True
      SmallImages = imagesFileExt
      SortType = stText
      TabOrder = 1
      ViewStyle = vsReport
      OnCustomDrawItem = lvElementsCustomDrawItem
      OnDblClick = lvElementsDblClick
      OnSelectItem = lvElementsSelectItem
    end
    object pnlImageInfo: TPanel
      Left = 4
      Top = 249
      Width = 301
      Height = 143
      Align = alBottom
      BevelOuter = bvNone
      TabOrder = 2
      object captionFileInfo: TOvCaptionBar
        Left = 0
        Top = 0
        Width = 301
        Height = 16
        Align = alTop
        Caption = 'Information'
        Style = cbsToolWin
      end
      object lvProps: TListView
        Left = 0
        Top = 16
        Width = 301
        Height = 73
        Align = alClient
        Columns = <
          item
            Caption = 'Property'
            Width = 150
          end
          item
            Caption = 'Value'
            Width = -2
          end>
        ReadOnly = True
        RowSelect = True
        TabOrder = 0
        ViewStyle = vsReport
      end
      object edtProps: TOvMemo
        Left = 0
        Top = 89
        Width = 301
        Height = 54
        Align = alBottom
        Text = 'Debug memo'
        Visible = False
      end
    end
  end
  object pnlButton: TPanel
    Left = 0
    Top = 447
    Width = 513
    Height = 74
    Align = alBottom
    BevelOuter = bvNone
    TabOrder = 3
    object lblFileName: TLabel
      Left = 12
      Top = 12
      Width = 54
      Height = 14
      Caption = 'File &name:'
      FocusControl = edtFileName
    end
    object lblFileFilter: TLabel
      Left = 12
      Top = 44
      Width = 70
      Height = 14
      Caption = 'File of &types:'
      FocusControl = cbFileFilter
    end
    object edtFileName: TEdit
      Left = 96
      Top = 8
      Width = 313
      Height = 22
      Anchors = [akLeft, akTop, akRight]
      TabOrder = 0
      OnChange = edtFileNameChange
    end
    object cbFileFilter: TOvComboBox
      Left = 96
      Top = 40
      Width = 313
      Height = 22
      Anchors = [akLeft, akTop, akRight]
      TabOrder = 1
      OnChange = cbFileFilterChange
    end
    object btnOk: TButton
      Left = 424
      Top = 7
      Width = 80
      Height = 25
      Action = actFinish
      Anchors = [akTop, akRight]
      Default = True
      TabOrder = 2
    end
    object btnCancel: TButton
      Left = 424
      Top = 39
      Width = 80
      Height = 25
      Action = actCancel
      Anchors = [akTop, akRight]
      Cancel = True
      TabOrder = 3
    end
  end
  object ActionList1: TActionList
    Images = ImageList
    Left = 16
    Top = 96
    object actFinish: TAction
      Caption = '&Open'
      OnExecute = actFinishExecute
      OnUpdate = actFinishUpdate
    end
    object actCancel: TAction
      Caption = '&Cancel'
      OnExecute = actCancelExecute
    end
    object actNewDAV: TAction
      Caption = 'New folder'
      Hint = 'Create new WebDAV folder'
      ImageIndex = 2
      ShortCut = 16429
      OnExecute = actNewDAVExecute
      OnUpdate = actNewDAVUpdate
    end
    object actEditDAV: TAction
      Caption = 'Edit folder'
      Hint = 'Edit WebDAV folder'
      ImageIndex = 4
      ShortCut = 16397
      OnExecute = actEditDAVExecute
      OnUpdate = actEditDAVUpdate
    end
    object actDeleteDAV: TAction
      Caption = 'Delete folder'
      Hint = 'WebDAV folder deletion'
      ImageIndex = 3
      ShortCut = 16430
      OnExecute = actDeleteDAVExecute
      OnUpdate = actEditDAVUpdate
    end
    object actShowFileInfo: TAction
      Caption = 'Information'
      Hint = 'Display file info'
      ImageIndex = 1
      OnExecute = actShowFileInfoExecute
      OnUpdate = actShowFileInfoUpdate
    end
    object actVew_Icon: TAction
      Category = 'FileView'
      Caption = 'Icons'
      OnExecute = actVew_IconExecute
      OnUpdate = actVew_IconUpdate
    end
    object actView_SmallIcon: TAction
      Category = 'FileView'
      Caption = 'Small icons'
      OnExecute = actView_SmallIconExecute
      OnUpdate = actView_SmallIconUpdate
    end
    object actView_List: TAction
      Category = 'FileView'
      Caption = 'List'
      OnExecute = actView_ListExecute
      OnUpdate = actView_ListUpdate
    end
    object actView_Detailed: TAction
      Category = 'FileView'
      Caption = 'Details'
      OnExecute = actView_DetailedExecute
      OnUpdate = actView_DetailedUpdate
    end
    object actView: TAction
      AutoCheck = True
      Caption = 'View'
      Hint = 'View menu'
      ImageIndex = 0
      OnExecute = actViewExecute
      OnUpdate = actViewUpdate
    end
  end
  object pmnuViewFormats: TPopupMenu
    Left = 48
    Top = 96
    object mnuViewIcon: TMenuItem
      Action = actVew_Icon
    end
    object mnuViewSmallIcon: TMenuItem
      Action = actView_SmallIcon
    end
    object mnuViewList: TMenuItem
      Action = actView_List
    end
    object mnuViewDetailed: TMenuItem
      Action = actView_Detailed
    end
  end
  object ImageList: TImageList
    Left = 80
    Top = 96
  end
  object imagesFileExt: TImageList
    Left = 112
    Top = 96
  end
end
