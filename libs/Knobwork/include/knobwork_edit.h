// Knobwork::Edit: the single-line edit field on the edit base.
#pragma once

#include "knobwork_editbase.h"

namespace Knobwork {

// The single-line edit: 145 x 25 at (0, 0), WS_CHILD | WS_TABSTOP | ES_AUTOHSCROLL.
class Edit : public EditBase
{
public:
    Edit();
    ~Edit() override;

    HRESULT QueryInterface_(REFIID iid, void** object) override;
};

using EditPtr = Holdwell::CoPtr<Edit>;

} // namespace Knobwork

PLATFORM_DEFINE_UUID(Knobwork::Edit, 0xE274AB71, 0x7D54, 0x439D, 0x9A, 0x5C, 0xA1, 0x13, 0x3B, 0xD2, 0x2B,
                     0xBC);
