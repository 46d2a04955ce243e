// What the two edit dialogs share: the memo their constructors add, and the form's
// end when the function that showed it returns.
#pragma once

#include "ovmemo.h"

#include <platform/vcl/forms.h>

namespace orvBasePkg::Private {

// A memo owned by `form`, filling its client area, as the form's active control.
inline TOvMemo* AddClientMemo(Vcl::TForm* form)
{
    TOvMemo* memo = Vcl::Create<TOvMemo>(form);
    memo->SetParent(form);
    memo->SetAlign(Vcl::alClient);
    form->SetActiveControl(memo);
    return memo;
}

// Frees a form made for one call, whether the call returns or raises. Freeing it
// also takes it out of its owner's list.
template <class T>
class FreeAtExit
{
public:
    explicit FreeAtExit(Vcl::TComponent* form) : m_pForm(static_cast<T*>(form)) {}
    ~FreeAtExit() { m_pForm->Free(); }
    FreeAtExit(const FreeAtExit&) = delete;
    FreeAtExit& operator=(const FreeAtExit&) = delete;
    T* operator->() const noexcept { return m_pForm; }

private:
    T* m_pForm;
};

} // namespace orvBasePkg::Private
