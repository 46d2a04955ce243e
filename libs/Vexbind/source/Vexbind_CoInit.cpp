#include "Vexbind_CoInit.h"

#include <vosk_ComErrors.h>

namespace Vexbind {

CoInit::CoInit(unsigned long flags)
{
    m_hr = CoInitializeEx(nullptr, static_cast<DWORD>(flags));
    vosk::CheckComError(m_hr);
}

CoInit::~CoInit()
{
    if (SUCCEEDED(m_hr))
        CoUninitialize();
}

namespace {

// Like every library of the system that uses COM, this one keeps the thread that
// loads it in an apartment-threaded scope for as long as it is loaded.
const CoInit s_libraryScope(COINIT_APARTMENTTHREADED);

} // namespace
} // namespace Vexbind
