#include <kelmarfile_authguards.h>

namespace KelmarFile {

KelmarDoc::AuthGuardPtr CreateAuthGuardByName(const Textura::StringT<char16_t>& method,
                                              Holdwell::CoPtr<KelmarUser::IUserService> users)
{
    return KelmarDoc::CreateAuthGuardByName(method, std::move(users));
}

bool CheckLogonCredential(vosk::IServiceEnvironment* services, const Textura::StringT<char16_t>& method,
                          const Textura::StringT<char16_t>& userName,
                          const Textura::StringT<char16_t>& password)
{
    return KelmarDoc::CheckLogonCredential(services, method, userName, password);
}

} // namespace KelmarFile
