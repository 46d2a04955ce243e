// Registration of the standard controls.
#include "platform/vcl/vcl_stdregister.h"

#include "platform/vcl/stdctrls.h"
#include "platform/vcl/vcl_registry.h"

namespace Vcl {

namespace {

// One a line, in the order the form pages list them.
TClass (*const kClasses[])() = {
    &TLabel::ClassInfo,       // labels
    &TEdit::ClassInfo,        // edits
    &TMemo::ClassInfo,        // memos
    &TButton::ClassInfo,      // buttons
    &TCheckBox::ClassInfo,    // check boxes
    &TRadioButton::ClassInfo, // radio buttons
    &TListBox::ClassInfo,     // list boxes
    &TComboBox::ClassInfo,    // combo boxes
    &TScrollBar::ClassInfo,   // scroll bars
    &TGroupBox::ClassInfo,    // group boxes
};

} // namespace

void RegisterStdControls()
{
    for (auto cls : kClasses)
        RegisterClass(cls());
}

void UnRegisterStdControls()
{
    for (auto cls : kClasses)
        UnRegisterClass(cls());
}

} // namespace Vcl
