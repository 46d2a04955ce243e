// The authentication guards under the SQL back end's name: the document layer's
// guards (kelmardoc_authguards.h), with the same names, behaviour and texts.
#pragma once

#include <kelmardoc_authguards.h>

#include <Holdwell_CoPtr.h>
#include <KelmarUser_Interfaces.h>
#include <Textura_String.h>
#include <vosk_ServiceEnvironment.h>

namespace KelmarDB {

using String = Textura::StringT<char16_t>;
using AuthGuardPtr = KelmarDoc::AuthGuardPtr;
using UserServicePtr = Holdwell::CoPtr<KelmarUser::IUserService>;

using KelmarDoc::AGForbidLogon;
using KelmarDoc::AGUserLogon;
using KelmarDoc::AGWindowsLogon;
using KelmarDoc::AuthGuardBase;

// KelmarDoc::CreateAuthGuardByName.
AuthGuardPtr CreateAuthGuardByName(const String& method, UserServicePtr users);

// KelmarDoc::CheckLogonCredential.
bool CheckLogonCredential(vosk::IServiceEnvironment* services, const String& method, const String& userName,
                          const String& password);

} // namespace KelmarDB
