// TCustomCheckBox and TCheckBox over the native "Button" class with BS_3STATE.
//
// The control moves its own state (not the native BS_AUTO3STATE cycle): a click
// toggles from cbUnchecked to cbGrayed with AllowGrayed, else to cbChecked; from
// cbChecked to cbUnchecked; from cbGrayed to cbChecked. Every change of State, by
// the user or by code, sends BM_SETCHECK and calls Click (OnClick), except while the
// component is loading.
//
// Threads: the user-interface thread only.
#pragma once

#include "platform/vcl/vcl_buttons_std.h"

namespace Vcl {

enum class TCheckBoxState
{
    cbUnchecked,
    cbChecked,
    cbGrayed
};
using enum TCheckBoxState;
extern const TTypeInfo kTCheckBoxStateTypeInfo;

// A check box's or radio button's caption side: taRightJustify puts the box left of
// the caption, taLeftJustify (BS_LEFTTEXT) right of it.
using TLeftRight = TAlignment;
extern const TTypeInfo kTLeftRightTypeInfo;

class TCustomCheckBox : public TButtonControl
{
public:
    // 97 x 17, a tab stop.
    explicit TCustomCheckBox(TComponent* owner);

    static TClass ClassInfo();
    TClass ClassType() const override;

    TLeftRight Alignment() const noexcept { return m_alignment; }
    void SetAlignment(TLeftRight value);
    bool AllowGrayed() const noexcept { return m_allowGrayed; }
    void SetAllowGrayed(bool value) { m_allowGrayed = value; }
    TCheckBoxState State() const noexcept { return m_state; }
    void SetState(TCheckBoxState value);
    bool Checked() const noexcept { return m_state == cbChecked; }
    void SetChecked(bool value) { SetState(value ? cbChecked : cbUnchecked); }

protected:
    bool ButtonChecked_() const override { return Checked(); }
    void SetButtonChecked_(bool value) override { SetChecked(value); }
    virtual void Toggle();
    void CreateParams(TCreateParams& params) override;
    void CreateWnd() override;
    void CNCommand(TMessage& message);
    void CMDialogChar(TMessage& message);

private:
    TLeftRight m_alignment = taRightJustify;
    bool m_allowGrayed = false;
    TCheckBoxState m_state = cbUnchecked;
};

class TCheckBox : public TCustomCheckBox
{
public:
    using TCustomCheckBox::TCustomCheckBox;
    static TClass ClassInfo();
    TClass ClassType() const override;
};

} // namespace Vcl
