#include "ovcontrolcombobox.h"

#include "ovvclx_controlhelpers.h"

#include <platform/keyboard.h>
#include <platform/vcl/vcl_classinfo.h>

namespace orvBasePkg {

namespace {

// Raises a count for the length of a scope, a failure passing included.
struct CountScope
{
    explicit CountScope(std::int32_t& count) : m_count(count) { ++m_count; }
    ~CountScope() { --m_count; }
    CountScope(const CountScope&) = delete;
    CountScope& operator=(const CountScope&) = delete;
    std::int32_t& m_count;
};

} // namespace

// ---- class records ----------------------------------------------------------------------

Vcl::TClass TOvControlComboBox::ClassInfo()
{
    static constexpr Vcl::TClassInfo kClass = {"TOvControlComboBox", &TOvCustomComboBox::ClassInfo};
    return &kClass;
}

Vcl::TClass TOvControlComboBox::ClassType() const
{
    return ClassInfo();
}

Vcl::TClass TOvControlComboBoxAction::ClassInfo()
{
    static constexpr Vcl::TClassInfo kClass = {"TOvControlComboBoxAction", &Vcl::TCustomAction::ClassInfo};
    return &kClass;
}

Vcl::TClass TOvControlComboBoxAction::ClassType() const
{
    return ClassInfo();
}

// ---- life ------------------------------------------------------------------------------

TOvControlComboBox::TOvControlComboBox(Vcl::TComponent* Owner) : TOvCustomComboBox(Owner)
{
    InternalChangeLock.OnExecute.Bind<TOvControlComboBox, &TOvControlComboBox::InternalChangeLock_Execute>(
        this);
}

TOvControlComboBox::~TOvControlComboBox() = default;

void TOvControlComboBox::AfterConstruction()
{
    TOvCustomComboBox::AfterConstruction();
    RefreshItems();
    SetAction(Vcl::Create<TOvControlComboBoxAction>(this, this));
}

TOvControlComboBoxAction::TOvControlComboBoxAction(Vcl::TComponent* Owner, TOvControlComboBox* comboBox)
    : Vcl::TCustomAction(Owner), m_pComboBox(comboBox)
{}

bool TOvControlComboBoxAction::HandlesTarget(Vcl::TObject*)
{
    return true;
}

void TOvControlComboBoxAction::UpdateTarget(Vcl::TObject*)
{
    m_pComboBox->UpdateSelection_();
}

// ---- the list --------------------------------------------------------------------------

void TOvControlComboBox::RefreshItems()
{
    ScreenCursor hourglass(Vcl::crHourGlass);
    const bool designing = ComponentState().Contains(Vcl::csDesigning);
    StringW kept;
    if (!designing && _GetItemIndex() >= 0)
        kept = GetItemText(_GetItemIndex());
    Clear();
    AppendItems();
    if (designing) {
        if (_GetItemCount() > 0)
            _SetItemIndex(0);
        return;
    }
    int index = -1;
    if (kept.IsEmpty() || !FindItemPartial(kept, index))
        index = -1;
    _SetItemIndex(index);
}

void TOvControlComboBox::DoDropDown()
{
    RefreshItems();
    TOvCustomComboBox::DoDropDown();
}

// ---- the target ------------------------------------------------------------------------

void TOvControlComboBox::UpdateSelection_()
{
    InternalChangeLock.Execute(true);
}

void TOvControlComboBox::InternalChangeLock_Execute(const ZEPT::LockEvent*)
{
    if (ComponentState().Contains(Vcl::csDesigning) || IsDroppedDown() || Focused())
        return;
    CountScope updating(SelectionUpdateCount);
    UpdateTargetControl();
    UpdateSelection();
}

bool TOvControlComboBox::NeedsFreeNotification(Vcl::TWinControl* control) const
{
    return control && control != Owner() && control->Owner() != Owner();
}

void TOvControlComboBox::UpdateTargetControl()
{
    Vcl::TWinControl* found = nullptr;
    FindActiveControl(found);
    if (found && found->InheritsFrom(TOvControlComboBox::ClassInfo()))
        return;
    if (found == TargetControl)
        return;
    if (NeedsFreeNotification(TargetControl))
        TargetControl->RemoveFreeNotification(this);
    TargetControl = found;
    if (NeedsFreeNotification(TargetControl))
        TargetControl->FreeNotification(this);
}

void TOvControlComboBox::Notification(Vcl::TComponent* component, Vcl::TOperation operation)
{
    TOvCustomComboBox::Notification(component, operation);
    if (operation == Vcl::opRemove && component == TargetControl)
        TargetControl = nullptr;
}

// ---- choosing --------------------------------------------------------------------------

bool TOvControlComboBox::MayApply() const
{
    return SelectionUpdateCount == 0 && TargetControl && !InternalChangeLock.IsLocked();
}

void TOvControlComboBox::DoSelEndOK()
{
    if (MayApply()) {
        ApplySelection();
        PostFocusToControl(TargetControl);
    }
    TOvCustomComboBox::DoSelEndOK();
}

void TOvControlComboBox::DoSelEndCancel()
{
    if (MayApply())
        PostFocusToControl(TargetControl);
    TOvCustomComboBox::DoSelEndCancel();
}

void TOvControlComboBox::ChoiceKeyDown(std::uint16_t& Key, Vcl::TShiftState Shift)
{
    if (Shift.Empty()) {
        switch (Key) {
        case platform::VK_UP:
        case platform::VK_DOWN:
            if (!InternalChangeLock.IsLocked()) {
                RefreshItems();
                InternalChangeLock.Lock();
            }
            break;
        case platform::VK_RETURN:
            InternalChangeLock.UnLock();
            DoSelEndOK();
            Key = 0;
            break;
        case platform::VK_ESCAPE:
            InternalChangeLock.CancelAndUnLock();
            DoSelEndCancel();
            Key = 0;
            break;
        default:
            break;
        }
    }
    TOvCustomComboBox::KeyDown(Key, Shift);
}

void TOvControlComboBox::ChoiceExit()
{
    InternalChangeLock.UnLock();
    TOvCustomComboBox::DoExit();
}

} // namespace orvBasePkg
