// Registration of the standard controls.
#include "platform/vcl/vcl_stdregister.h"

#include "platform/vcl/stdctrls.h"
#include "platform/vcl/vcl_registry.h"

namespace Vcl {

namespace {

TClass (*const kClasses[])() = {
    &TLabel::ClassInfo,    &TEdit::ClassInfo,        &TMemo::ClassInfo,     &TButton::ClassInfo,
    &TCheckBox::ClassInfo, &TRadioButton::ClassInfo, &TGroupBox::ClassInfo,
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
