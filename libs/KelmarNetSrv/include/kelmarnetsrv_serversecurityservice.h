// The security service of the server session: the SQL store's security service (the
// effective document permissions, the users and groups, the discarding of its cache)
// with the control of logons by authentication method on top. The service keeps the
// names of the methods a logon may use; only for those does it hand out the method's
// authentication guard.
//
// Names compare ignoring letter case and are held once. The set is never empty:
// "UserLogon" after construction and after every SetAuthenticationMethods whose list
// is empty. A listed name that names no method is held like any other; asking for
// its guard raises the store's unknown-method error (no code).
//
// Threads: any number of logons ask for guards at once while the host may change the
// methods of a running server. The set is guarded by a reader/writer lock: guards are
// handed out under the reading side, a new set is built outside the lock and swapped
// in under the writing side, so every logon sees the old or the new set whole.
#pragma once

#include <kelmardb_securityservice.h>

#include <kelmardoc_lockownership.h>

#include <Holdwell_CoPtr.h>
#include <Loomer_MTRefObject.h>
#include <Textura_String.h>
#include <vosk_Arrays.h>
#include <vosk_HashTables.h>
#include <vosk_Iterators.h>

#include <shared_mutex>

namespace KelmarNetSrv {

class ServerSession;

class ServerSecurityService : public Loomer::ThreadSafeRefObject, public KelmarDB::DBSecurityServiceBase
{
public:
    using String = Textura::StringT<char16_t>;

    // Over the session, with "UserLogon" allowed.
    explicit ServerSecurityService(ServerSession* session);
    ~ServerSecurityService() override;

    // The names the iterator yields replace the allowed methods; none: "UserLogon".
    void SetAuthenticationMethods(vosk::IteratorT_<String> methods);
    // A new guard of an allowed method over the session's user service. A name
    // outside the set: code 26 "Authentication method '<name>' unknown or not
    // allowed.". "WindowsLogon" gets the guard that refuses every credential: the
    // server's clients come over the network, which identifies nobody.
    Holdwell::CoPtr<KelmarDoc::IAuthenticationGuard> GetAuthGuardByName(const String& name) const;
    // Whether the name is allowed.
    bool IsAuthenticationMethodAllowed(const String& name) const;
    // The allowed names, in no particular order.
    vosk::ArrayT<String> GetAuthenticationMethods() const;

private:
    // Hash of the capitalised name; equal when of one length and equal ignoring case.
    struct MethodNameTraits
    {
        static int HashValue(const String& name);
        static bool Equal(const String& a, const String& b);
    };
    using MethodSet = vosk::HashTableT<String, MethodNameTraits>;

    mutable std::shared_mutex m_MethodsLock;
    MethodSet m_AuthenticationMethods;
};

} // namespace KelmarNetSrv
