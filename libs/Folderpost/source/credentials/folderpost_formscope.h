// The end of a form made for one call of an entry point.
#pragma once

#include <platform/vcl/classes.h>

namespace Folderpost::Private {

// Frees the form when the call returns or raises; freeing it also takes it out of its
// owner's list.
class FreeAtExit
{
public:
    explicit FreeAtExit(Vcl::TComponent* form) : m_pForm(form) {}
    ~FreeAtExit() { m_pForm->Free(); }
    FreeAtExit(const FreeAtExit&) = delete;
    FreeAtExit& operator=(const FreeAtExit&) = delete;

private:
    Vcl::TComponent* m_pForm;
};

} // namespace Folderpost::Private
