// The design-time editor of a TOvWinControl's BorderStyle: a value list of the two
// styles the control knows. The library defines and exports it; the design packages
// register it (RegisterPropertyEditor), this library registers nothing.
//
// Main thread only, as the designer.
#pragma once

#include "ovwincontrol.h"

#include <platform/designer/designeditors.h>

namespace orvBasePkg {

class TPropertyEditorTOvWinControlBorderStyle : public Designer::TPropertyEditor
{
public:
    using Designer::TPropertyEditor::TPropertyEditor;

    Designer::TPropertyAttributes GetAttributes() override;
    bool AutoFill() override { return true; }
    // "bsSingle" for bsSingle, "bsNone" for everything else.
    Vcl::AnsiString GetValue() override;
    // "bsNone", then "bsSingle".
    void GetValues(const Designer::TGetStrProc& proc) override;
    // bsSingle for "bsSingle" in any case; any other text is bsNone.
    void SetValue(const Vcl::AnsiString& value) override;

protected:
    // The first edited component; a component of another class is a programming error.
    TOvWinControl* _GetComponent() const;
};

} // namespace orvBasePkg
