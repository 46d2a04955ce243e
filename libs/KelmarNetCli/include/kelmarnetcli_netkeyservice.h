// The network key service: the key generator of a client session. It keeps one client
// key generator per key type (made on first use, types compared exactly), refuses a
// generated key whose document is already stored, keeps locked keys from being given
// back, and gives every range it has not used up back to the server before logoff.
//
// One object answers KelmarDoc::IKeyGenerator (its main face),
// KelmarDoc::IRemoteKeyService and KelmarDef::ILogonEvents. MarkKeyUsed does nothing:
// the server marks keys used when it saves them.
#pragma once

#include <kelmardoc_remotekeyservice.h>

#include <Holdwell_CoPtr.h>
#include <vosk_ServiceEnvironment.h>

namespace KelmarNetCli {

// One per session, made by the session's environment, which owns it: the service
// keeps the environment without a reference.
Holdwell::CoPtr<KelmarDoc::IRemoteKeyService> CreateNetKeyService(vosk::IServiceEnvironment* environment);

} // namespace KelmarNetCli
