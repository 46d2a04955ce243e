// The interface objects of TOvEditBase. The five interface objects count on the
// control's IUnknown (an AggregatedUnknown on it); the events listener counts itself
// and is bound to the native edit, whose notices it hands on to the listeners of the
// control's own edit control object.
#pragma once

#include "oveditbase.h"

namespace orvBasePkg {

template <class I>
Holdwell::CoPtr<I> TOvEditBase::NativeInterface_(int line) const
{
    return Holdwell::CoPtr<I>(Holdwell::CoPtr<Knobwork::EditBase>(&Native_(line), true));
}

namespace OvEditBase_Impl {

ClipboardServer* Create_ClipboardServer(TOvEditBase* pOwner);
ClipboardClient* Create_ClipboardClient(TOvEditBase* pOwner);
EditControlEvents* Create_EditControlEvents(TOvEditBase* pOwner);
EditControl* Create_EditControl(TOvEditBase* pOwner);
TextSelection* Create_TextSelection(TOvEditBase* pOwner);
UndoControl* Create_UndoControl(TOvEditBase* pOwner);

Knobwork::IClipboardServer* AsInterface(ClipboardServer* p);
Knobwork::IClipboardClient* AsInterface(ClipboardClient* p);
Knobwork::IEditControlEvents* AsInterface(EditControlEvents* p);
Knobwork::IEditControl* AsInterface(EditControl* p);
Knobwork::ITextSelection* AsInterface(TextSelection* p);
Knobwork::IUndoControl* AsInterface(UndoControl* p);

// Calls LeaveControl(code) on every listener bound to the edit control object when
// the call starts and still bound when its turn comes.
void NotifyLeaveControl(EditControl* p, int code);

} // namespace OvEditBase_Impl
} // namespace orvBasePkg
