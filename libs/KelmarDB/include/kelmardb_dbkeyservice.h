// The local key service of the SQL store: the session's key generator
// (KelmarDoc::IKeyGenerator) and the back end's own key service
// (KelmarDoc::ILocalKeyService) in one object, which also listens to the session's
// logon events (KelmarDef::ILogonEvents).
#pragma once

#include <kelmardoc_keyservice.h>

#include <Holdwell_CoPtr.h>
#include <vosk_ServiceEnvironment.h>

namespace KelmarDB {

// A new local key service on the session's environment, which outlives it and is
// not counted. The environment offers the connection provider, the client agent,
// the user service and the session (ISession); the request-based key service
// (KelmarDoc::IKeyService) is optional.
Holdwell::CoPtr<KelmarDoc::ILocalKeyService> CreateKeyService(vosk::IServiceEnvironment* environment);

} // namespace KelmarDB
