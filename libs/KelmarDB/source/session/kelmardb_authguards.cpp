#include <kelmardb_authguards.h>

namespace KelmarDB {

AuthGuardPtr CreateAuthGuardByName(const String& method, UserServicePtr users)
{
    return KelmarDoc::CreateAuthGuardByName(method, std::move(users));
}

bool CheckLogonCredential(vosk::IServiceEnvironment* services, const String& method, const String& userName,
                          const String& password)
{
    return KelmarDoc::CheckLogonCredential(services, method, userName, password);
}

} // namespace KelmarDB
