// The SQL store behind the security facade: the access-control lists of documents
// ("DOCUMENT_PERMISSIONS2") and of tables ("TABLE_PERMISSIONS2"), the owners in the
// documents' own tables, and the optional table of effective user permissions
// ("EFFECTIVE_USER_PERMISSION"), kept up to date by every write.
//
// The store keeps nothing but the environment: each call asks it for the connection
// provider, the definition set, the user service and the facade, and runs all its
// statements on the calling thread's connection.
#pragma once

#include <KelmarSecurity_SecurityService.h>

#include <Holdwell_CoPtr.h>

namespace vosk {
struct IServiceEnvironment;
}

namespace KelmarSecurityBackend {

// A new store over `environment`, which must outlive it.
Holdwell::CoPtr<KelmarSecurity::ISecurityServiceImpl>
Create_SecurityServiceImpl(vosk::IServiceEnvironment* environment);

} // namespace KelmarSecurityBackend
