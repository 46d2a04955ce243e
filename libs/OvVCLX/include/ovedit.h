// TOvEdit: the library's single-line text edit, a TOvEditBase over a native
// Knobwork::Edit; 100 x 21 and sized to its font by default.
//
// Main thread only.
#pragma once

#include "oveditbase.h"

#include <knobwork_edit.h>

namespace orvBasePkg {

class TOvEdit : public TOvEditBase
{
public:
    explicit TOvEdit(Vcl::TComponent* Owner);
    ~TOvEdit() override;

    static Vcl::TClass ClassInfo();
    Vcl::TClass ClassType() const override;

    // Empty without a native control.
    Holdwell::CoPtr<Knobwork::Edit> GetEdit_() const;

    bool GetDefaultAutoSize() const override;
    int GetDefaultHeight() const override;
    int GetDefaultWidth() const override;

protected:
    void CreateControl() override;
};

namespace Ovedit {
void Register();
} // namespace Ovedit

} // namespace orvBasePkg
