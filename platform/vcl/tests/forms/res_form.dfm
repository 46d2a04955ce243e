object ResForm: TResForm
  object btnOk: TTestButton
    Caption = 'OK'
    Width = 75
    OnClick = btnOkClick
  end
end
