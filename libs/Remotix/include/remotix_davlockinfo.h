// DAVLockInfo: the record of one WebDAV write lock, owned by value by whoever holds
// the lock. A session's Lock fills LockToken, Unlock empties it, RefreshLock and the
// uploads send it.
#pragma once

#include "remotix_interfaces.h"

#include <cstdint>

namespace Remotix {

class DAVLockInfo
{
public:
    DAVLockInfo(Holdwell::CoPtrC<IDAVCredentials> credentials, DAVDepthType depth, DAVLockScope scope,
                const String& owner, long timeout);

    // A new reference to the credentials.
    Holdwell::CoPtrC<IDAVCredentials> GetCredentials() const { return Credentials; }
    // Other credentials (another object, whatever its values) drop the token: it belongs
    // to the lock of the old credentials' resource.
    void SetCredentials(Holdwell::CoPtrC<IDAVCredentials> credentials);

    Holdwell::CoPtrC<IDAVCredentials> Credentials;
    DAVDepthType Depth;
    DAVLockScope Scope;
    std::int32_t Reserved = 0; // read by nothing here
    String LockToken;          // as the server sent it; empty while no lock is held
    String Owner;
    std::int32_t Timeout; // seconds; 0 or less: infinite
};

// The "Depth" header text of a depth ("0", "1", "Infinity"); empty for a value
// outside the three.
String DepthText(DAVDepthType depth);
Textura::StringT<char> DepthTextA(DAVDepthType depth);
// The depth a text names; false when none does.
bool DepthFromText(const String& text, DAVDepthType& depth);
bool DepthFromText(const Textura::StringT<char>& text, DAVDepthType& depth);

} // namespace Remotix
