// CoInit: the COM scope of a thread. Construct one at the start of a thread body or
// of a block that calls COM and let it end with the block; scopes nest, and each
// successful construction is undone by its destruction.
#pragma once

#include <platform/comapi.h>

namespace Vexbind {

class CoInit
{
public:
    // Opens a scope in the given model (every caller of the system passes
    // COINIT_APARTMENTTHREADED). A refusal, such as RPC_E_CHANGED_MODE on a thread
    // already in the other model, raises and opens nothing.
    explicit CoInit(unsigned long flags = COINIT_APARTMENTTHREADED);
    // Closes the scope when it was opened (S_OK, or S_FALSE for a nested one).
    ~CoInit();

    CoInit(const CoInit&) = delete;
    CoInit& operator=(const CoInit&) = delete;

    // S_OK for the thread's first scope, S_FALSE for a nested one.
    HRESULT GetResult() const noexcept { return m_hr; }

private:
    HRESULT m_hr = E_INVALIDARG; // until CoInitializeEx has answered
};

} // namespace Vexbind
