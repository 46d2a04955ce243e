// The write request of the calling thread on a connection's lock, held for a scope;
// nothing on a connection built without the lock.
#pragma once

#include <Loomer_ReadWriteSync.h>

#include <platform/thread.h>

#include <optional>

namespace Tablora {
namespace Private {

// The calling thread's id as the lock's client id. Every statement asks for it, so
// the thread keeps it: trivially made, and in the initial thread storage (Tablora is
// loaded with the programs that use it), reading it costs one load.
inline int CallingThreadId()
{
    constinit thread_local int t_id __attribute__((tls_model("initial-exec"))) = 0;
    if (t_id == 0)
        t_id = static_cast<int>(platform::GetCurrentThreadId());
    return t_id;
}

class WriteLock
{
public:
    explicit WriteLock(Loomer::ReadWriteSync* sync)
    {
        if (sync)
            m_request.emplace(sync, CallingThreadId());
    }
    WriteLock(const WriteLock&) = delete;
    WriteLock& operator=(const WriteLock&) = delete;

private:
    std::optional<Loomer::WriteRequest> m_request;
};

} // namespace Private
} // namespace Tablora
