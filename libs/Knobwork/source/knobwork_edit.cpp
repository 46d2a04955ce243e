#include "knobwork_edit.h"

namespace Knobwork {

Edit::Edit()
{
    SetBounds(0, 0, 145, 25);
    SetWindowStyle(platform::WS_CHILD | platform::WS_TABSTOP | platform::ES_AUTOHSCROLL);
}

Edit::~Edit() = default;

HRESULT Edit::QueryInterface_(REFIID iid, void** object)
{
    if (Holdwell::AnswerInterface<Edit>(iid, this, object))
        return S_OK;
    return EditBase::QueryInterface_(iid, object);
}

} // namespace Knobwork
