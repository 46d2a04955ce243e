// The security service over dynamic requests to "Kelmar/SecurityService".
//
// The client half is a store of the security facade (ISecurityServiceImpl) that turns
// every call into one request through its environment's Askwell::IDynamicRequestService
// and reads the reply into the caller's values; it keeps nothing between calls.
//
// The server half is the request handler that the document server binds under
// "Kelmar/SecurityService": it reads each request, calls its store once and writes
// the results. It answers only a logged-on client (the environment's
// KelmarUser::IClientAgent names a user; otherwise code 17), and a batch of changes
// only when the client may change every list and owner it names (otherwise code 18,
// with the reason). A request without a parameter it needs ("DocKey" of the list and
// owner requests, "TableName", "UserID"; an empty or blank value counts as none) is
// refused with the text that names it; "DocKey" of
// "UpdateEffectiveUserDocumentPermissions" is optional (none: every document).
#pragma once

#include <KelmarSecurity_SecurityService.h>

#include <Askwell_RequestInterfaces.h>
#include <Holdwell_CoPtr.h>

namespace vosk {
struct IServiceEnvironment;
}

namespace KelmarSecurityTransport {

// The service URI and the XML namespace of its requests.
extern const Textura::StringT<char16_t> kSecurityServiceURI;
extern const Textura::StringT<char16_t> kSecurityServiceNamespace;

// The client half over `environment`, which owns the facade that holds the result and
// so outlives it. Nothing is looked up before the first call.
Holdwell::CoPtr<KelmarSecurity::ISecurityServiceImpl>
Create_SecurityServiceImpl(vosk::IServiceEnvironment* environment);

// The server half answering with `impl`; `environment` (not counted) outlives it and
// offers the client agent, and for batches the security facade, the user service and
// the definition set the access checks ask.
Holdwell::CoPtr<Askwell::IDynamicRequestHandler>
CreateDynamicRequestHandler_SecurityService(vosk::IServiceEnvironment* environment,
                                            Holdwell::CoPtr<KelmarSecurity::ISecurityServiceImpl> impl);

} // namespace KelmarSecurityTransport
