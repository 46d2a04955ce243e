// The authentication guards under the file back end's name: the document layer's
// guards (kelmardoc_authguards.h), with the same names, behaviour and texts. The file
// session's own logon checks no credentials and does not call them.
#pragma once

#include <kelmardoc_authguards.h>

#include <Holdwell_CoPtr.h>
#include <KelmarUser_Interfaces.h>
#include <Textura_String.h>
#include <vosk_ServiceEnvironment.h>

namespace KelmarFile {

// KelmarDoc::CreateAuthGuardByName.
KelmarDoc::AuthGuardPtr CreateAuthGuardByName(const Textura::StringT<char16_t>& method,
                                              Holdwell::CoPtr<KelmarUser::IUserService> users);

// KelmarDoc::CheckLogonCredential.
bool CheckLogonCredential(vosk::IServiceEnvironment* services, const Textura::StringT<char16_t>& method,
                          const Textura::StringT<char16_t>& userName,
                          const Textura::StringT<char16_t>& password);

} // namespace KelmarFile
