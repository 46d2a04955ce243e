// TOvCheckBox: the three-state check box over Knobwork's check box. Alignment, state,
// the grayed permission and the read-only flag live in the native box, whose window
// never toggles itself: a click (BN_CLICKED) toggles it here, unchecked to checked
// and checked or grayed to unchecked, so only the program sets the grayed state. A
// read-only box is a disabled native button; ReadOnly reads the flag last set.
//
// Main thread only.
#pragma once

#include "ovstandardcontrolbase.h"

#include <Textura_String.h>

#include <knobwork_checkbox.h>

namespace orvBasePkg {

class TOvCheckBox : public TOvStandardControlBase
{
public:
    enum AlignmentEnum : int
    {
        taLeftText = 0, // the caption left of the box
        taRightText = 1,
    };
    enum StateEnum : int
    {
        stUnchecked = 0,
        stChecked = 1,
        stGrayed = 2,
    };

    explicit TOvCheckBox(Vcl::TComponent* Owner);
    ~TOvCheckBox() override;

    static Vcl::TClass ClassInfo();
    Vcl::TClass ClassType() const override;

    void Dispatch(Vcl::TMessage& Message) override;
    // The caption follows the name while, as narrow text, it equals the old one.
    void SetName(const Vcl::AnsiString& name) override;

    virtual AlignmentEnum GetDefaultAlignment() const;
    virtual bool GetDefaultAllowGrayed() const;
    virtual StateEnum GetDefaultState() const;

    void InitControlProperties() override;
    bool _GetReadOnly() const override;
    void _SetReadOnly(bool value) override;

    Textura::StringT<char16_t> GetCaption() const;
    void SetCaption(const Textura::StringT<char16_t>& caption);
    Vcl::WideString _GetCaption() const;
    void _SetCaption(const Vcl::WideString value);
    bool _IsCaptionStored() const;
    void Toggle();
    AlignmentEnum _GetAlignment() const;
    void _SetAlignment(AlignmentEnum value);
    bool _GetAllowGrayed() const;
    void _SetAllowGrayed(bool value);
    StateEnum _GetState() const;
    void _SetState(StateEnum value);
    // A grayed box reads false.
    bool _GetChecked() const;
    void _SetChecked(bool value);
    bool _IsAlignmentStored() const;
    bool _IsAllowGrayedStored() const;
    bool _IsStateStored() const;

protected:
    void CreateControl() override;
    Holdwell::CoPtr<Knobwork::CheckBox> GetCheckBox_() const;

    void CNCtlColorBtn(Vcl::TMessage& Message);
    void CMEnabledChanged(Vcl::TMessage& Message);
};

extern const Vcl::TTypeInfo kTOvCheckBoxAlignmentEnumTypeInfo;
extern const Vcl::TTypeInfo kTOvCheckBoxStateEnumTypeInfo;

} // namespace orvBasePkg
