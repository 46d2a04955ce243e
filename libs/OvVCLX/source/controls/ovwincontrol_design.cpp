#include "ovwincontrol_design.h"

#include <Faulter_Errors.h>

#include <platform/vcl/vcl_sysutils.h>

namespace orvBasePkg {

namespace {

constexpr const char* kFile = "ovwincontrol";

} // namespace

Designer::TPropertyAttributes TPropertyEditorTOvWinControlBorderStyle::GetAttributes()
{
    return {Designer::paValueList, Designer::paRevertable};
}

Vcl::AnsiString TPropertyEditorTOvWinControlBorderStyle::GetValue()
{
    return _GetComponent()->BorderStyle() == Vcl::bsSingle ? "bsSingle" : "bsNone";
}

void TPropertyEditorTOvWinControlBorderStyle::GetValues(const Designer::TGetStrProc& proc)
{
    proc("bsNone");
    proc("bsSingle");
}

void TPropertyEditorTOvWinControlBorderStyle::SetValue(const Vcl::AnsiString& value)
{
    _GetComponent()->_SetBorderStyle(Vcl::AnsiCompareText(value, "bsSingle") == 0 ? Vcl::bsSingle
                                                                                  : Vcl::bsNone);
    Modified();
}

TOvWinControl* TPropertyEditorTOvWinControlBorderStyle::_GetComponent() const
{
    auto* pComp = dynamic_cast<TOvWinControl*>(GetComponent(0));
    if (!pComp)
        Faulter::ThrowAssertException("pComp != NULL", kFile, __LINE__);
    return pComp;
}

} // namespace orvBasePkg
