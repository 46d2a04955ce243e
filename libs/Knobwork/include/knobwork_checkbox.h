// Knobwork::CheckBox: a three-state check box on a "Button" window of style
// BS_3STATE, the box left or right of its caption (the control's text). The box never
// changes its state by itself: its owner calls Toggle when the parent hears
// BN_CLICKED. A read-only box is a disabled window.
#pragma once

#include "knobwork_control.h"

namespace Knobwork {

class CheckBox : public Control
{
public:
    enum AlignmentEnum : int
    {
        taLeftText = 0,  // the caption left of the box
        taRightText = 1, // the caption right of the box
    };
    enum StateEnum : int
    {
        stUnchecked = 0,
        stChecked = 1,
        stGrayed = 2,
    };

    CheckBox();

    HRESULT QueryInterface_(REFIID iid, void** object) override;
    ~CheckBox() override;
    // At least 32 wide and as high as the font or 16, whichever is more (with the
    // border's edges); exactly that high with automatic size.
    bool CanResize(int& width, int& height) override;
    StringW GetWindowClassName() const override { return u"Button"; }
    // The base's restore (caption, enabled and so read-only), then the check state.
    void RestoreControlState() override;

    bool _GetChecked() const { return m_State == stChecked; }
    void _SetChecked(bool checked) { _SetState(checked ? stChecked : stUnchecked); }
    StateEnum _GetState() const { return m_State; }
    // A changed state is stored, shown and reported (OnChange).
    void _SetState(StateEnum state);
    // Unchecked becomes checked; checked and grayed become unchecked.
    void Toggle();
    bool _GetAllowGrayed() const { return m_bAllowGrayed; }
    void _SetAllowGrayed(bool allow);
    bool _GetReadOnly() const { return m_bReadOnly; }
    void _SetReadOnly(bool readOnly);
    AlignmentEnum _GetAlignment() const { return m_Alignment; }
    void _SetAlignment(AlignmentEnum alignment);

    // BS_LEFTTEXT in the window style (the window is made again when it exists).
    void SetAlignmentToControl(AlignmentEnum alignment);
    // BM_SETCHECK when the window exists.
    void SetStateToControl(StateEnum state);

private:
    AlignmentEnum m_Alignment = taRightText;
    StateEnum m_State = stUnchecked;
    bool m_bAllowGrayed = false;
    bool m_bReadOnly = false;
};

using CheckBoxPtr = Holdwell::CoPtr<CheckBox>;

} // namespace Knobwork

PLATFORM_DEFINE_UUID(Knobwork::CheckBox, 0xE910F9ED, 0x82CB, 0x449C, 0xBB, 0x71, 0xE9, 0x6D, 0xF6, 0x56, 0x92,
                     0x68);
