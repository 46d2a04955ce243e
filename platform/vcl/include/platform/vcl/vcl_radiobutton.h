// TRadioButton over the native "Button" class with BS_RADIOBUTTON.
//
// The radio buttons with the same Parent are a group: checking one unchecks the
// others, and only the checked one is a tab stop. BN_CLICKED checks the button, so a
// button that gets the focus by the keyboard, or as the ActiveControl of a form being
// shown, is checked (the native class clicks it); a press that focuses it brings one
// click (see TButtonControl).
//
// Threads: the user-interface thread only.
#pragma once

#include "platform/vcl/vcl_checkbox.h"

namespace Vcl {

class TRadioButton : public TButtonControl
{
public:
    // 113 x 17.
    explicit TRadioButton(TComponent* owner);

    static TClass ClassInfo();
    TClass ClassType() const override;

    TLeftRight Alignment() const noexcept { return m_alignment; }
    void SetAlignment(TLeftRight value);
    bool Checked() const noexcept { return m_checked; }
    // True unchecks the group's other buttons, makes this one the group's tab stop,
    // sends BM_SETCHECK and calls Click; false only unchecks.
    void SetChecked(bool value);

protected:
    bool ButtonChecked_() const override { return Checked(); }
    void SetButtonChecked_(bool value) override { SetChecked(value); }
    void CreateParams(TCreateParams& params) override;
    void CreateWnd() override;
    void CNCommand(TMessage& message);
    void CMDialogChar(TMessage& message);

private:
    TLeftRight m_alignment = taRightJustify;
    bool m_checked = false;
};

} // namespace Vcl
