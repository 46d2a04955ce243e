object ResBroken: TResBroken
  object btnMore: TTestButton
    Width = 60
  end
  object btnOk: TTestButton
    Caption = 'OK'
    Bogus = 1
  end
end
