// The WebDAV client's entry points: credentials, elements, collections and sessions.
#pragma once

#include "remotix_interfaces.h"

namespace Remotix {

// The URL is written back by the URL parser with "http" when it has no protocol; the
// flag then sets the protocol ("https" or "http"). An empty URL stays empty and makes
// the flag false.
Holdwell::CoPtr<IDAVCredentials> CreateDAVCredentials(const String& url, const String& userName,
                                                      const String& password, bool useSSL);
// A copy; empty credentials give empty texts and false.
Holdwell::CoPtr<IDAVCredentials> CreateDAVCredentials(Holdwell::CoPtrC<IDAVCredentials> credentials);
// As CreateDAVCredentials, except that a path that does not end in "/" is kept so:
// the credentials of a listed file, whose name may have no extension ("README").
Holdwell::CoPtr<IDAVCredentials> CreateDAVElementCredentials(const String& url, const String& userName,
                                                             const String& password, bool useSSL);

// properties: empty, or an object answering IDAVPropertyCollection.
Holdwell::CoPtr<IDAVObject> CreateDAVElement(Holdwell::CoPtrC<IDAVCredentials> credentials,
                                             Holdwell::CoPtr<IUnknown> properties);
Holdwell::CoPtr<IDAVCollection> CreateDAVCollection(Holdwell::CoPtrC<IDAVCredentials> credentials,
                                                    Holdwell::CoPtr<IUnknown> properties);
Holdwell::CoPtr<IDAVSession> CreateDAVSession(Holdwell::CoPtrC<IDAVCredentials> credentials);

} // namespace Remotix
