// What the services of an SQL session share about their owner.
#pragma once

#include <kelmardb_sessionbase.h>

#include <Faulter_Errors.h>

namespace KelmarDB {
namespace Private {

// The owner's thread safety, which a service's count and lock follow; a null owner
// is the assertion error "m_pSession != NULL" of the service's unit.
inline bool OwnerIsThreadSafe(const DBSessionBase* session, const char* file, int line)
{
    if (!session)
        Faulter::ThrowAssertException("m_pSession != NULL", file, line);
    return session->IsThreadSafe();
}

} // namespace Private
} // namespace KelmarDB
