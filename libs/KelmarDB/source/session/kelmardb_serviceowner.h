// What the services of an SQL session share about their owner.
#pragma once

#include <kelmardb_connectionservice.h>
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

// The current connection of the owner's connection service, fetched afresh on every
// call: the document server's services get the calling thread's connection.
inline Holdwell::CoPtr<Tablora::IConnection> OwnerConnection(const DBSessionBase& session)
{
    return session.GetConnectionService_()->GetConnection();
}

} // namespace Private
} // namespace KelmarDB
