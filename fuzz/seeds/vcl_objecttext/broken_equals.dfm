object Form1: TTestDesignedForm
  object Label1: TTestLabel
    Caption 'x'
  end
end
