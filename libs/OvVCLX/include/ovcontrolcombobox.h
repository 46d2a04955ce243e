// TOvControlComboBox: the base of the tool-bar combo boxes that work on another
// control of the form, the target: the control that has the focus while the box has
// not. At each idle action update (through its own action, TOvControlComboBoxAction,
// whose update reaches every target) the box takes the focused control as target and
// shows its value; a choice is applied to the target and the focus posted back to it.
// What the list holds, how the value is read and how it is applied are the three
// abstract operations of the descendants.
//
// Moving between two control combo boxes keeps the target, so a name box and a size
// box next to each other work on the same editor. A choice that ends while the
// selection is being shown, or while a descendant holds InternalChangeLock, is
// neither applied nor followed by a focus change.
//
// Main thread only.
#pragma once

#include "ovcombobox.h"

#include <ZEPT_Locks.h>

#include <platform/vcl/vcl_actions.h>

#include <cstdint>

namespace orvBasePkg {

class TOvControlComboBox : public TOvCustomComboBox
{
public:
    explicit TOvControlComboBox(Vcl::TComponent* Owner);
    ~TOvControlComboBox() override;

    static Vcl::TClass ClassInfo();
    Vcl::TClass ClassType() const override;

    void AfterConstruction() override;

    // Empties the list, refills it (AppendItems) and chooses again the item that
    // begins with the text of the one chosen before (at design time the first item).
    void RefreshItems();
    // Shows the target's value now, or when InternalChangeLock is released.
    void UpdateSelection_();
    void InternalChangeLock_Execute(const ZEPT::LockEvent* pSender);
    // The focused control becomes the target, unless it is a control combo box.
    void UpdateTargetControl();

    Vcl::TWinControl* GetTargetControl() const { return TargetControl; }
    int GetSelectionUpdateCount() const { return SelectionUpdateCount; }

    // ---- the descendants' duties ----
    virtual void AppendItems() = 0;     // fills the empty list
    virtual void ApplySelection() = 0;  // applies the chosen or typed entry to the target
    virtual void UpdateSelection() = 0; // shows the target's value, enables the box or not

    ZEPT::LockEvent InternalChangeLock;

protected:
    void Notification(Vcl::TComponent* component, Vcl::TOperation operation) override;
    void DoDropDown() override;
    void DoSelEndCancel() override;
    void DoSelEndOK() override;

    // The descendants' keyboard choice, shift state empty: the first Up or Down
    // refreshes the list and takes InternalChangeLock once; Return releases it and
    // ends the choice (DoSelEndOK); Escape drops the held-back update and cancels
    // (DoSelEndCancel); both set the key to 0. Then the inherited KeyDown.
    void ChoiceKeyDown(std::uint16_t& Key, Vcl::TShiftState Shift);
    // Leaving the box releases InternalChangeLock, then the inherited DoExit.
    void ChoiceExit();

    std::int32_t SelectionUpdateCount = 0;
    Vcl::TWinControl* TargetControl = nullptr;

private:
    // The target's free notification is needed only when the owner does not free it
    // together with the box.
    bool NeedsFreeNotification(Vcl::TWinControl* control) const;
    bool MayApply() const;
};

// The box's action: its idle update asks the box to show the target's value.
class TOvControlComboBoxAction : public Vcl::TCustomAction
{
public:
    TOvControlComboBoxAction(Vcl::TComponent* Owner, TOvControlComboBox* comboBox);

    static Vcl::TClass ClassInfo();
    Vcl::TClass ClassType() const override;

    bool HandlesTarget(Vcl::TObject* target) override;
    void UpdateTarget(Vcl::TObject* target) override;

private:
    TOvControlComboBox* m_pComboBox;
};

} // namespace orvBasePkg
