// The client key generator: one per key type, holding one range of block keys that
// the server reserved for this client (the closed interval from the current to the
// last key) and handing its keys out one by one. Only the network key service makes
// and uses it.
#pragma once

#include <kelmardoc_remotekeyservice.h>

#include <Holdwell_CoPtr.h>
#include <Textura_String.h>
#include <vosk_ServiceEnvironment.h>

namespace KelmarNetCli {

// A generator without range for `keyType`; it reserves its first range at its first
// GenerateKey. It keeps `environment` without a reference and finds the session and
// the connection provider there each time it needs them.
Holdwell::CoPtr<KelmarDoc::IClientKeyGenerator>
CreateClientKeyGenerator(vosk::IServiceEnvironment* environment, const Textura::StringT<char16_t>& keyType);

} // namespace KelmarNetCli
