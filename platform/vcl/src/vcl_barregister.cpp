// Registration of the bars, tabs and pages.
#include "platform/vcl/vcl_barregister.h"

#include "platform/vcl/comctrls.h"
#include "platform/vcl/vcl_controlbar.h"
#include "platform/vcl/vcl_registry.h"

namespace Vcl {

namespace {

// Registers and unregisters ten control classes from one table, so the two loops cover the same
// set. The table holds the ClassInfo functions, not their results, so a class record is fetched
// when a loop runs.
TClass (*const kClasses[])() = {
    &TToolBar::ClassInfo,  &TToolButton::ClassInfo, &TTabControl::ClassInfo,  &TPageControl::ClassInfo,
    &TTabSheet::ClassInfo, &TStatusBar::ClassInfo,  &TProgressBar::ClassInfo, &TPageScroller::ClassInfo,
    &TCoolBar::ClassInfo,  &TControlBar::ClassInfo,
};

} // namespace

void RegisterBarControls()
{
    for (auto cls : kClasses)
        RegisterClass(cls());
}

void UnRegisterBarControls()
{
    for (auto cls : kClasses)
        UnRegisterClass(cls());
}

} // namespace Vcl
