// The write request of the calling thread on a connection's lock, held for a scope;
// nothing on a connection built without the lock.
#pragma once

#include <Loomer_ReadWriteSync.h>

#include <platform/thread.h>

#include <optional>

namespace Tablora {
namespace Private {

class WriteLock
{
public:
    explicit WriteLock(Loomer::ReadWriteSync* sync)
    {
        if (sync)
            m_request.emplace(sync, static_cast<int>(platform::GetCurrentThreadId()));
    }
    WriteLock(const WriteLock&) = delete;
    WriteLock& operator=(const WriteLock&) = delete;

private:
    std::optional<Loomer::WriteRequest> m_request;
};

} // namespace Private
} // namespace Tablora
