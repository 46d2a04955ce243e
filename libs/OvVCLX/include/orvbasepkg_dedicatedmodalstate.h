// The dedicated modal state: a form shown modally blocks only its parent form, which
// is coloured as inactive, while the application's other windows stay usable; the
// modal form stays on top, and closing the parent cancels the modal form.
//
//     auto state = orvBasePkg::Create_DedicatedModalState();
//     state->Enter(dialog, owner);
//     dialog->ShowModal();
//     state->Leave();
//
// While entered, the state hooks the modal form's WindowProc and OnShortCut and the
// parent's OnClose; Leave (also run by the parent's OnClose, and by the state's last
// release) puts the three back. The forms must outlive the entered state.
//
// Main thread only.
#pragma once

#include <Holdwell_CoPtr.h>

#include <platform/com.h>
#include <platform/vcl/vcl_forms.h>

namespace orvBasePkg {

struct IDedicatedModalState : public IUnknown
{
    // Both forms must be given (assertions "pModalForm != NULL", "pParentForm !=
    // NULL", checked before anything changes). Entering again overwrites what the state
    // remembered without putting it back first.
    virtual void Enter(Vcl::TForm* pModalForm, Vcl::TForm* pParentForm) = 0;
    // Does nothing for a part that is not entered. The parent, unless it is being
    // destroyed, gets its colour back, is enabled, brought to the front and focused.
    virtual void Leave() = 0;

protected:
    ~IDedicatedModalState() = default;
};

// A new state, not entered.
Holdwell::CoPtr<IDedicatedModalState> Create_DedicatedModalState();

} // namespace orvBasePkg

PLATFORM_DEFINE_UUID(orvBasePkg::IDedicatedModalState, 0x65AE64D7, 0x0129, 0x43E6, 0x93, 0xB5, 0x42, 0xB6,
                     0xC8, 0xB7, 0x49, 0xEE);
